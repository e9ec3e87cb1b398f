#pragma once
// Private-profile INI files with the Windows rules, for config.ini and the language files:
//  - a missing file, section or key reads as the default;
//  - section and key names match regardless of letter case;
//  - blanks around a value are dropped, then one matching pair of single or double quotes;
//  - a key with an empty value reads as an empty text, not the default;
//  - a value is cut at 2047 characters;
//  - a file that starts with the UTF-16 LE byte-order mark is UTF-16, any other is 8-bit text
//    in the system code page.
// Writing replaces a key in place, keeps every other line of the file byte for byte (bytes
// that are no valid text included), creates a missing file or section, keeps the file's
// encoding and line breaks, and replaces the file whole, so a failure never leaves half a file.
// Only regular files up to kMaxIniFileBytes are read; anything else reads as an empty file
// that save() refuses to overwrite, and loadError() says why.
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace platform {

class IniFile {
  public:
    // The longest value a read returns; anything beyond is cut.
    static constexpr int kMaxValueLength = 2047;

    // Loads the file at `path` ('\' or '/') now. Loading never fails: a missing or unreadable
    // file (a folder, a FIFO, a device, one too large) reads as an empty one, without a
    // blocking read; a later save() reports why it was unreadable.
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // Why a file that exists was read as an empty one (not a regular file, too large, a read
    // error), naming it; nullopt when it was read, or when there is no file.
    const std::optional<FileError>& loadError() const { return m_loadError; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Whole numbers: leading digits with an optional sign count ("12ab" is 12); a value that
    // does not start with a number (a word, an empty text) gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Non-zero is true, zero is false, anything that is not a number gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Changes the loaded text; save() writes it. A value that would not read back exactly
    // (a line break in it, or longer than kMaxValueLength) throws FileError naming the file.
    void setString(const QString& section, const QString& key, const QString& value);
    // Booleans are written as "1" and "0".
    void setBool(const QString& section, const QString& key, bool value);

    // Writes the file whole, atomically. Throws FileError naming the file and the reason; the
    // file on disk is then untouched. A file that existed but could not be read is never
    // overwritten.
    void save() const;

  private:
    struct Entry {
        qsizetype line = -1;      // index in m_lines, -1 when absent
        qsizetype valueStart = 0; // offset of the text after '='
    };
    Entry find(const QString& section, const QString& key) const;

    // A line as read: its bytes and the bytes of the break after it (empty for a last line
    // without one). A changed or new line is written from its text.
    struct StoredLine {
        QByteArray bytes;
        QByteArray lineBreak;
        bool changed = true;
    };
    void appendRead(QStringDecoder& decoder, QByteArrayView bytes, QByteArrayView lineBreak);
    void replaceLine(qsizetype index, const QString& text);
    void insertLine(qsizetype index, const QString& text);

    QString m_path;
    QStringList m_lines;        // the text of each line, without its break
    QList<StoredLine> m_stored; // in step with m_lines
    QStringConverter::Encoding m_encoding = QStringConverter::System;
    QByteArray m_byteOrderMark;
    QString m_lineBreak = QStringLiteral("\r\n");
    std::optional<FileError> m_loadError;
};

} // namespace platform
