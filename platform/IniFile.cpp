/*
 * Reads and edits an INI file as a list of lines, keeping the original bytes of each line beside
 * its decoded text. The constructor detects the encoding from a byte-order mark, splits the bytes
 * at line breaks and fills the two lists, which must stay in step by index. Reads and setString
 * locate a key by scanning the text through find, with no separate index to maintain. Edits mark
 * lines as changed in memory, and save() encodes just those, copying the bytes of the others. A
 * load error leaves the object empty but usable, and save() then throws.
 */
#include "platform/IniFile.h"

#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool hasQuotePair(QStringView text) {
    // The length test keeps a lone quote from counting as its own partner.
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

// The name in a "[name]" line (blanks inside the brackets dropped), or nullopt for any other line.
std::optional<QStringView> sectionName(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // The last ']' closes the name, so "[a]b]" names "a]b", and text after it is ignored. "[]"
    // gives an empty name, which is still a section line, unlike nullopt.
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return std::nullopt;
    return trimmed.sliced(1, close - 1).trimmed();
}

bool isComment(QStringView line) {
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// The position of '=' in a key line, or -1 for lines that hold no key.
qsizetype equalsSign(QStringView line) {
    // Section lines are ruled out first, so "[a]=1" is a header and not a key.
    if (isComment(line) || sectionName(line))
        return -1;
    // The first '=' ends the key: "a=b=c" is key "a" with value "b=c". A line such as "=x" has no
    // key and is skipped.
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at < 0 || line.first(at).trimmed().isEmpty())
        return -1;
    return at;
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString cleanValue(QStringView raw) {
    // The order matters: blanks outside the quotes go first, then one pair of quotes, and the cut
    // comes last. Blanks inside the quotes survive, and the quotes do not count towards the length
    // limit.
    QStringView value = raw.trimmed();
    if (hasQuotePair(value))
        value = value.sliced(1, value.size() - 2);
    return value.first(std::min<qsizetype>(value.size(), IniFile::kMaxValueLength)).toString();
}

// The leading whole number of `text` (optional sign, then digits), clamped to int.
std::optional<int> leadingNumber(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype digitsStart = i;
    qint64 magnitude = 0;
    // The cap at 2^40 keeps a long run of digits from overflowing qint64, yet lies far beyond int,
    // so the clamp below still ends at the int limit. "-12ab" gives -12, and a sign without digits
    // gives nullopt.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        magnitude = std::min<qint64>(magnitude * 10 + (text[i].unicode() - u'0'), qint64(1) << 40);
    if (i == digitsStart)
        return std::nullopt;
    const qint64 value = negative ? -magnitude : magnitude;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    // A missing file is no load error: the object stays empty with the default encoding and "\r\n"
    // breaks, and save() may create the file.
    if (!QFileInfo::exists(toNative(m_path)))
        return;
    QByteArray bytes;
    try {
        bytes = readRegularFile(m_path, kMaxIniFileBytes);
    } catch (const FileError& error) {
        m_loadError = error;
        return;
    }
    // Remember the encoding so that a save writes the file back the way it came.
    qsizetype unit = 1;
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = QStringConverter::Utf16LE;
        m_byteOrderMark = QByteArray("\xFF\xFE", 2);
        unit = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_encoding = QStringConverter::Utf16BE;
        m_byteOrderMark = QByteArray("\xFE\xFF", 2);
        unit = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = QStringConverter::Utf8;
        m_byteOrderMark = QByteArray("\xEF\xBB\xBF", 3);
    }
    // Lines are split on the bytes, so a save can write every line it did not change back
    // byte for byte, whatever those bytes are.
    const QByteArrayView body = QByteArrayView(bytes).sliced(m_byteOrderMark.size());
    const bool bigEndian = m_encoding == QStringConverter::Utf16BE;
    // Line breaks are looked for in whole units: in UTF-16 LE the bytes 41 0A are the character
    // 0x0A41, not a line feed. For two-byte units `i` must stay below `whole`, or body[i + 1]
    // would lie past the end.
    auto unitAt = [&](qsizetype i) -> char16_t {
        if (unit == 1)
            return char16_t(static_cast<unsigned char>(body[i]));
        const auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
        return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    QStringDecoder decoder(m_encoding);
    bool breakSeen = false;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype whole = body.size() - body.size() % unit; // an odd last byte stays in the text
    while (i < whole) {
        const char16_t c = unitAt(i);
        if (c != u'\r' && c != u'\n') {
            i += unit;
            continue;
        }
        qsizetype end = i + unit;
        // "\r\n" is taken as one break, otherwise it would produce an extra empty line.
        if (c == u'\r' && end < whole && unitAt(end) == u'\n')
            end += unit;
        // The first break in the file decides which one new lines get; existing lines keep their
        // own even when the file mixes them.
        if (!breakSeen) {
            breakSeen = true;
            m_lineBreak = end - i == 2 * unit ? QStringLiteral("\r\n")
                          : c == u'\n'        ? QStringLiteral("\n")
                                              : QStringLiteral("\r");
        }
        appendRead(decoder, body.sliced(start, i - start), body.sliced(i, end - i));
        start = i = end;
    }
    // Text after the final break is a line without one. A file that ends in a break adds no empty
    // line here.
    if (start < body.size())
        appendRead(decoder, body.sliced(start), {});
    // An odd last byte of UTF-16 text is no character: the line is written out whole, so
    // whatever follows it stays in step.
    if (whole < body.size())
        m_stored.last().changed = true;
}

void IniFile::appendRead(QStringDecoder& decoder, QByteArrayView bytes, QByteArrayView lineBreak) {
    // Each line is decoded afresh, so an incomplete sequence at the end of one cannot spill into
    // the next.
    decoder.resetState();
    m_lines.append(decoder.decode(bytes));
    m_stored.append({bytes.toByteArray(), lineBreak.toByteArray(), false});
}

void IniFile::replaceLine(qsizetype index, const QString& text) {
    // The text and the changed mark go together; without the mark save() would write the old
    // bytes. The stored line break is kept.
    m_lines[index] = text;
    m_stored[index].changed = true;
}

void IniFile::insertLine(qsizetype index, const QString& text) {
    m_lines.insert(index, text);
    // A default StoredLine is already marked as changed and has no break of its own, so save()
    // encodes the text and adds the file's usual break.
    m_stored.insert(index, StoredLine{});
}

IniFile::Entry IniFile::find(const QString& sectionAsked, const QString& keyAsked) const {
    // Names are matched without the blanks around them, as they are written.
    const QStringView section = QStringView(sectionAsked).trimmed();
    const QStringView key = QStringView(keyAsked).trimmed();
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        if (const auto name = sectionName(line)) {
            // Set anew at every header, so repeated sections of one name are all searched and the
            // first matching key wins. Keys above the first header are never found.
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype at = equalsSign(line);
        if (at >= 0 && sameName(QStringView(line).first(at).trimmed(), key))
            return {i, at + 1};
    }
    return {};
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const Entry entry = find(section, key);
    if (entry.line < 0)
        return defaultValue;
    return cleanValue(QStringView(m_lines.at(entry.line)).sliced(entry.valueStart));
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const Entry entry = find(section, key);
    if (entry.line < 0)
        return defaultValue;
    // The value is cleaned first, so a quoted "12" also reads as 12.
    const QString value = cleanValue(QStringView(m_lines.at(entry.line)).sliced(entry.valueStart));
    return leadingNumber(value).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    // The default travels as 1 or 0, so a value like "yes" comes back as the default while "2" is
    // true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value) {
    auto refuse = [this](const QString& reason) {
        throw FileError(absoluteNative(m_path), reason, QStringLiteral("Cannot write file"));
    };
    auto hasBreak = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
    // The checks run before any change, so a refused call leaves the loaded text as it was. They
    // reject names that would read back differently, such as a key holding '=' or starting like a
    // comment or a section.
    if (section.trimmed().isEmpty() || hasBreak(section) || section.contains(QLatin1Char(']')))
        refuse(QStringLiteral("Invalid section name \"%1\".").arg(section));
    if (key.trimmed().isEmpty() || hasBreak(key) || key.contains(QLatin1Char('=')) ||
        key.trimmed().startsWith(QLatin1Char(';')) || key.trimmed().startsWith(QLatin1Char('[')))
        refuse(QStringLiteral("Invalid key name \"%1\".").arg(key));
    if (hasBreak(value))
        refuse(QStringLiteral("The value of %1 contains a line break.").arg(key));
    if (value.size() > kMaxValueLength)
        refuse(QStringLiteral("The value of %1 is longer than %2 characters.").arg(key).arg(kMaxValueLength));

    // Quotes keep blanks at the ends, and a value that is itself quoted, as they are.
    const bool quote = value != value.trimmed() || hasQuotePair(value);
    const QString stored = quote ? QLatin1Char('"') + value + QLatin1Char('"') : value;

    const Entry entry = find(section, key);
    if (entry.line >= 0) {
        const QString& line = m_lines.at(entry.line);
        // valueStart - 1 is the position of '='. The key keeps its spelling from the file but
        // loses the blanks around it: "  Key = old" becomes "Key=new".
        replaceLine(entry.line, QStringView(line).first(entry.valueStart - 1).trimmed().toString() +
                                    QLatin1Char('=') + stored);
        return;
    }
    const QString newLine = key.trimmed() + QLatin1Char('=') + stored;
    // A new key goes after the last key of the first section of that name.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (const auto name = sectionName(m_lines.at(i))) {
            // The next header ends the search once the section was found, so a later section of
            // the same name is not used.
            if (insertAt >= 0)
                break;
            inSection = sameName(*name, QStringView(section).trimmed());
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        // Only key lines move the position, so blank lines and comments at the section's end stay
        // below the new key. For "[A]", "x=1", "", "[B]" the new key is inserted at index 2,
        // before the blank line.
        if (inSection && equalsSign(m_lines.at(i)) >= 0)
            insertAt = i + 1;
    }
    if (insertAt >= 0) {
        insertLine(insertAt, newLine);
        return;
    }
    // A new section is set apart by one blank line, unless the file is empty or already ends in
    // one.
    if (!m_lines.isEmpty() && !m_lines.constLast().trimmed().isEmpty())
        insertLine(m_lines.size(), QString());
    insertLine(m_lines.size(), QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
    insertLine(m_lines.size(), newLine);
}

void IniFile::setBool(const QString& section, const QString& key, bool value) {
    setString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::save() const {
    const QString shown = absoluteNative(m_path);
    // Writing now would replace the unreadable file with only the edits made since loading.
    if (m_loadError)
        throw FileError(shown, m_loadError->reason(), QStringLiteral("Cannot read file"));
    QStringEncoder encoder(m_encoding);
    const QByteArray lineBreak = encoder.encode(m_lineBreak);
    QByteArray bytes = m_byteOrderMark;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const StoredLine& stored = m_stored.at(i);
        const bool changed = stored.changed;
        bytes += changed ? QByteArray(encoder.encode(m_lines.at(i))) : stored.bytes;
        // Only a last line that came without a break keeps going without one.
        const bool last = i + 1 == m_lines.size();
        // A line's own break comes first. A file "a=1" without a final break gets one after that
        // line as soon as a key is added below it, or when the line itself is changed.
        bytes += !stored.lineBreak.isEmpty() ? stored.lineBreak : changed || !last ? lineBreak : QByteArray();
    }
    // Checked before the file is opened, so text that cannot be encoded leaves the disk untouched.
    if (encoder.hasError())
        throw FileError(shown, QStringLiteral("The text cannot be written in the file's encoding."),
                        QStringLiteral("Cannot write file"));
    QSaveFile file(toNative(m_path));
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(shown, file.errorString(), QStringLiteral("Cannot create file"));
    // QSaveFile writes to a temporary file and puts it in place only in commit(); leaving by the
    // exception before that discards it.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(shown, file.errorString(), QStringLiteral("Cannot write file"));
}

} // namespace platform
