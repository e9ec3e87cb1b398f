#pragma once
// Text files as the program reads and writes them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {

// Decodes text with byte-order-mark detection (UTF-16 LE, UTF-16 BE, UTF-8; without a mark
// the system code page, which on Linux is the locale's encoding). The mark is not part of the
// text.
QString decodeText(const QByteArray& bytes);

// Splits text into lines: CR LF, a lone CR and a lone LF each end a line; a break at the very
// end starts no further line; an empty text has no lines.
QStringList splitLines(const QString& text);

// The largest list file and the largest INI file (language files, config.ini) read.
constexpr qint64 kMaxListFileBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxIniFileBytes = 16 * 1024 * 1024;

// The whole content of the regular file at `path` ('\' or '/'). Anything else (a folder, a
// FIFO, a device, a link to one) and a file over `maxBytes` are refused before any read, so
// a pipe without a writer or /dev/zero can neither block nor exhaust memory. Throws FileError
// naming the file and the reason.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// Reads the list file at `path` ('\' or '/') into lines by the two rules above, through
// readRegularFile() with kMaxListFileBytes. Throws FileError naming the file and the reason.
QStringList readTextLines(const QString& path);

// Writes every line followed by CR LF in the system code page, replacing the file whole:
// the old file stays untouched until the new one is complete. Throws FileError on failure.
void writeAnsiLines(const QString& path, const QStringList& lines);
// The same lines written to a new file: refused when `path` names anything already (nothing
// there is replaced), and the file appears under its name only once complete and on disk.
// Throws FileError naming the file and the reason.
void writeNewAnsiLines(const QString& path, const QStringList& lines);

} // namespace platform
