#include "platform/TextFile.h"

#include "platform/FileError.h"
#include "platform/Paths.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

QString decodeText(const QByteArray& bytes) {
    auto startsWith = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char c : mark)
            if (static_cast<unsigned char>(bytes[i++]) != c)
                return false;
        return true;
    };
    if (startsWith({0xFF, 0xFE})) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (startsWith({0xFE, 0xFF})) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        QStringDecoder decoder(QStringConverter::Utf8);
        return decoder.decode(QByteArrayView(bytes).sliced(3));
    }
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QStringList readTextLines(const QString& path) {
    QFile file(toNative(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(absoluteNative(path), file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(absoluteNative(path), file.errorString(), QStringLiteral("Cannot read file"));
    return splitLines(decodeText(bytes));
}

void writeAnsiLines(const QString& path, const QStringList& lines) {
    QSaveFile file(toNative(path));
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(absoluteNative(path), file.errorString(), QStringLiteral("Cannot create file"));
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(absoluteNative(path), file.errorString(), QStringLiteral("Cannot write file"));
}

} // namespace platform
