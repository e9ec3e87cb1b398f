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
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

// The name in a "[name]" line (blanks inside the brackets dropped), or nullopt for any other line.
std::optional<QStringView> sectionName(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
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
    if (isComment(line) || sectionName(line))
        return -1;
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at < 0 || line.first(at).trimmed().isEmpty())
        return -1;
    return at;
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString cleanValue(QStringView raw) {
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
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        magnitude = std::min<qint64>(magnitude * 10 + (text[i].unicode() - u'0'), qint64(1) << 40);
    if (i == digitsStart)
        return std::nullopt;
    const qint64 value = negative ? -magnitude : magnitude;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    const QString native = toNative(m_path);
    if (!QFileInfo::exists(native))
        return;
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadError = file.errorString();
        return;
    }
    // Remember the encoding so that a save writes the file back the way it came.
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = QStringConverter::Utf16LE;
        m_byteOrderMark = QByteArray("\xFF\xFE", 2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_encoding = QStringConverter::Utf16BE;
        m_byteOrderMark = QByteArray("\xFE\xFF", 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = QStringConverter::Utf8;
        m_byteOrderMark = QByteArray("\xEF\xBB\xBF", 3);
    }
    const QString text = decodeText(bytes);
    qsizetype br = 0;
    while (br < text.size() && text.at(br) != QLatin1Char('\r') && text.at(br) != QLatin1Char('\n'))
        ++br;
    if (br < text.size()) {
        if (text.at(br) == QLatin1Char('\n'))
            m_lineBreak = QStringLiteral("\n");
        else if (br + 1 < text.size() && text.at(br + 1) == QLatin1Char('\n'))
            m_lineBreak = QStringLiteral("\r\n");
        else
            m_lineBreak = QStringLiteral("\r");
    }
    m_lines = splitLines(text);
}

IniFile::Entry IniFile::find(const QString& section, const QString& key) const {
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        if (const auto name = sectionName(line)) {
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
    const QString value = cleanValue(QStringView(m_lines.at(entry.line)).sliced(entry.valueStart));
    return leadingNumber(value).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value) {
    auto refuse = [this](const QString& reason) {
        throw FileError(absoluteNative(m_path), reason, QStringLiteral("Cannot write file"));
    };
    auto hasBreak = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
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
        m_lines[entry.line] =
            QStringView(line).first(entry.valueStart - 1).trimmed().toString() + QLatin1Char('=') + stored;
        return;
    }
    const QString newLine = key.trimmed() + QLatin1Char('=') + stored;
    // A new key goes after the last key of the first section of that name.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (const auto name = sectionName(m_lines.at(i))) {
            if (insertAt >= 0)
                break;
            inSection = sameName(*name, section);
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (inSection && equalsSign(m_lines.at(i)) >= 0)
            insertAt = i + 1;
    }
    if (insertAt >= 0) {
        m_lines.insert(insertAt, newLine);
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.constLast().trimmed().isEmpty())
        m_lines.append(QString());
    m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
    m_lines.append(newLine);
}

void IniFile::setBool(const QString& section, const QString& key, bool value) {
    setString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::save() const {
    const QString shown = absoluteNative(m_path);
    if (!m_loadError.isEmpty())
        throw FileError(shown, m_loadError, QStringLiteral("Cannot read file"));
    QString text;
    for (const QString& line : m_lines)
        text += line + m_lineBreak;
    QStringEncoder encoder(m_encoding);
    const QByteArray bytes = m_byteOrderMark + QByteArray(encoder.encode(text));
    if (encoder.hasError())
        throw FileError(shown, QStringLiteral("The text cannot be written in the file's encoding."),
                        QStringLiteral("Cannot write file"));
    QSaveFile file(toNative(m_path));
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(shown, file.errorString(), QStringLiteral("Cannot create file"));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(shown, file.errorString(), QStringLiteral("Cannot write file"));
}

} // namespace platform
