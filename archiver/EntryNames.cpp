/*
 * Turns the names an archive stores into path components, and into forms for comparing and showing
 * them. One path works on decoded text (normalizedName, then foldedName), the other on raw bytes
 * (storedComponents, then checkStoredName), and both drop empty and "." components.
 * checkStoredName tests the raw start of the name before it splits, because splitting loses a
 * leading separator. The functions keep no state between calls.
 */
#include "archiver/EntryNames.h"

#include <QStringDecoder>
#include <algorithm>

namespace archiver {

namespace {

// The text is already decoded, so a '\\' here is a whole character and can be replaced without the
// two-byte test storedComponents needs.
QStringList components(const QString& stored) {
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts;
}

bool isUtf8(const QByteArray& bytes) {
    if (isAscii(bytes))
        return true;
    // decode() only returns a lazy object: the conversion to QString does the decoding, so
    // hasError() means nothing until `text` exists. Stateless makes a sequence cut off at the end
    // count as an error instead of being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; });
}

// In a name that is not UTF-8 a byte from 0x81 up starts a two-byte character, and its second
// byte is never a separator.
QByteArrayList storedComponents(const QByteArray& stored) {
    const bool utf8 = isUtf8(stored);
    QByteArrayList parts;
    QByteArray part;
    auto endPart = [&] {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
        part.clear();
    };
    // The bytes 61 83 5C 5C 62 give two components, 61 83 5C and 62: the first 5C is taken
    // together with 83, the second separates. A lead byte followed by a byte below 0x40 stands
    // alone, so a '/' after it still separates.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto byte = static_cast<unsigned char>(stored.at(i));
        if (byte == '/' || byte == '\\') {
            endPart();
        } else if (!utf8 && byte >= 0x81 && byte <= 0xFE && i + 1 < stored.size() &&
                   static_cast<unsigned char>(stored.at(i + 1)) >= 0x40 && stored.at(i + 1) != 0x7F) {
            part.append(stored.at(i)); // lead and trail byte of one character
            part.append(stored.at(++i));
        } else {
            part.append(stored.at(i));
        }
    }
    // The last component has no separator after it to end it.
    endPart();
    return parts;
}

QString normalizedName(const QString& stored) {
    return components(stored).join(QLatin1Char('/'));
}

QString foldedName(const QString& stored) {
    return normalizedName(stored).toCaseFolded();
}

CheckedName checkStoredName(const QByteArray& stored) {
    CheckedName checked;
    if (stored.startsWith('/') || stored.startsWith('\\')) {
        checked.refusal = QStringLiteral("absolute name");
        return checked;
    }
    // The limit to 128 is needed because QChar::isLetter also accepts Latin-1 letters.
    if (stored.size() >= 2 && stored.at(1) == ':' && QChar::isLetter(uchar(stored.at(0))) &&
        uchar(stored.at(0)) < 128) {
        checked.refusal = QStringLiteral("name with a drive letter");
        return checked;
    }
    const QByteArrayList parts = storedComponents(stored);
    if (parts.contains(QByteArrayLiteral(".."))) {
        checked.refusal = QStringLiteral("name with a \"..\" component");
        return checked;
    }
    if (parts.isEmpty()) {
        // ExtractCommand.cpp compares this exact text to let a "./" folder entry pass, so both
        // places must change together.
        checked.refusal = QStringLiteral("empty name");
        return checked;
    }
    checked.parts = parts;
    return checked;
}

// Every name of a listed folder passes here: an ASCII name (nearly all of them) is folded byte
// by byte, and one without capitals is its own folded form, shared rather than copied.
QByteArray foldedBytes(const QByteArray& name) {
    if (!isAscii(name) && isUtf8(name))
        return QString::fromUtf8(name).toLower().toUtf8();
    const auto isCapital = [](char byte) { return byte >= 'A' && byte <= 'Z'; };
    if (std::none_of(name.begin(), name.end(), isCapital))
        return name;
    QByteArray folded = name;
    for (char& byte : folded)
        if (isCapital(byte))
            byte = char(byte - 'A' + 'a');
    return folded;
}

QString printableBytes(const QByteArray& name) {
    if (isUtf8(name))
        return QString::fromUtf8(name);
    QString text;
    for (const char byte : name) {
        if (uchar(byte) < 0x80 && uchar(byte) >= 0x20)
            text += QLatin1Char(byte);
        else
            text += QStringLiteral("\\x%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace archiver
