#pragma once
// Texts between Qt and the standard library.
#include <QHash>
#include <QString>
#include <cstddef>
#include <string_view>

namespace platform {

// The constant tables hold their texts as UTF-8 string views; this turns one into a QString.
inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Qt's hash of a text, for the standard unordered containers: their nodes stay put as others
// are added, so pointers into them may be kept.
struct QStringHash {
    std::size_t operator()(const QString& text) const noexcept { return qHash(text); }
};

} // namespace platform
