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

// Asks the processor to fetch `text` into its cache. A long list's paths lie all over the
// memory: fetching the next one while the system works on this one saves waiting for it.
inline void prefetch(const QString& text) {
    const char* data = reinterpret_cast<const char*>(text.constData());
    const qsizetype bytes = text.size() * qsizetype(sizeof(QChar));
    for (qsizetype at = 0; at < bytes; at += 64)
        __builtin_prefetch(data + at);
}

} // namespace platform
