#pragma once
// The constant tables hold their texts as UTF-8 string views; this turns one into a QString.
#include <QString>
#include <string_view>

namespace platform {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace platform
