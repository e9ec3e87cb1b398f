/*
 * Reads whole regular files into memory under a size limit, decodes and splits them, and writes
 * lines back with CR LF endings. Reading is a chain: readRegularFile gives the bytes, decodeText
 * the text, splitLines the lines. Both writers encode through ansiLines and differ in how the
 * finished file gets its name: one replaces an existing file, the other refuses to. Failures to
 * read or write are thrown as FileError with the absolute path.
 */
#include "platform/TextFile.h"

#include "platform/FileError.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString decodeText(const QByteArray& bytes) {
    auto startsWith = [&bytes](std::initializer_list<unsigned char> mark) {
        // The length is compared first, so the loop cannot index past the end of a file shorter
        // than the mark.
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
            // CR LF is one break: in "a\r\nb" the CR at 1 ends "a", the LF at 2 is skipped and the
            // next line starts at 3.
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // "a\n" leaves start at 2, the size, and adds nothing here; "a\nb" still has "b" to add.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

namespace {

// Why an object that is no regular file cannot be read as one; empty for a regular file.
QString notRegularReason(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a regular file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe (FIFO), not a regular file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a regular file.");
    return QStringLiteral("It is not a regular file.");
}

QString tooLargeReason(qint64 maxBytes) {
    return QStringLiteral("The file is larger than %1 MB.").arg(maxBytes / (1024 * 1024));
}

// Closes the descriptor on every way out of readRegularFile, also when refuse throws.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray readRegularFile(const QString& path, qint64 maxBytes) {
    const QString shown = absoluteNative(path);
    const QByteArray encoded = QFile::encodeName(toNative(path));
    // Throws and so never returns: the code after each call can rely on the refused condition
    // being ruled out.
    auto refuse = [&shown](const QString& reason, const char* action) {
        throw FileError(shown, reason, QLatin1String(action));
    };
    auto check = [&](const struct stat& info) {
        if (const QString reason = notRegularReason(info.st_mode); !reason.isEmpty())
            refuse(reason, "Cannot open file");
        if (qint64(info.st_size) > maxBytes)
            refuse(tooLargeReason(maxBytes), "Cannot read file");
    };
    // The kind is checked before the open, which would block on a FIFO without a writer, and
    // again on the opened descriptor, in case the name was replaced in between.
    struct stat info;
    if (::stat(encoded.constData(), &info) != 0)
        refuse(systemReason(errno), "Cannot open file");
    check(info);
    Descriptor file;
    // O_NONBLOCK keeps this from hanging if a FIFO took the name after stat, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    file.fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        refuse(systemReason(errno), "Cannot open file");
    if (::fstat(file.fd, &info) != 0)
        refuse(systemReason(errno), "Cannot read file");
    check(info);

    // A file that grows while it is read is cut off at the limit, never read on without end.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    // The buffer has one byte more than the reported size: a file of 10 bytes fills 10 of 11, and
    // the next read returns 0 without any growth.
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                refuse(tooLargeReason(maxBytes), "Cannot read file");
            // Grows to at least 4096 bytes, then by doubling, up to maxBytes + 1; that last byte
            // tells a file over the limit from one exactly at it. The new size is larger than
            // total, so the read is never asked for 0 bytes, which would look like the end of the
            // file.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(2 * total, 4096))));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got == 0)
            break;
        if (got < 0) {
            // A signal came before any data was read; the same read is tried again.
            if (errno == EINTR)
                continue;
            refuse(systemReason(errno), "Cannot read file");
        }
        total += got;
    }
    if (total > maxBytes)
        refuse(tooLargeReason(maxBytes), "Cannot read file");
    bytes.truncate(qsizetype(total));
    return bytes;
}

QStringList readTextLines(const QString& path) {
    return splitLines(decodeText(readRegularFile(path, kMaxListFileBytes)));
}

namespace {

// Every line followed by CR LF, in the system code page.
QByteArray ansiLines(const QStringList& lines) {
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

void writeAnsiLines(const QString& path, const QStringList& lines) {
    QSaveFile file(toNative(path));
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(absoluteNative(path), file.errorString(), QStringLiteral("Cannot create file"));
    const QByteArray bytes = ansiLines(lines);
    // A short write skips commit(), and QSaveFile then discards its temporary file and leaves the
    // old one as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(absoluteNative(path), file.errorString(), QStringLiteral("Cannot write file"));
}

void writeNewAnsiLines(const QString& path, const QStringList& lines) {
    const QString shown = absoluteNative(path);
    const QString native = toNative(path);
    auto refuse = [&shown](const QString& reason) {
        throw FileError(shown, reason, QStringLiteral("Cannot create file"));
    };
    struct stat info;
    // lstat does not follow links, so a dangling link counts as an existing name too. This is only
    // the early answer; the move below refuses a name that appears later.
    if (::lstat(QFile::encodeName(native).constData(), &info) == 0)
        refuse(QStringLiteral("The file exists already; it is not replaced."));
    // Written beside its name and moved there only when complete: a failure leaves no part.
    const QFileInfo target(native);
    // The temporary file lies in the target's own folder because neither a rename nor a hard link
    // can cross file systems.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open())
        refuse(file.errorString());
    const QByteArray bytes = ansiLines(lines);
    if (file.write(bytes) != bytes.size() || !file.flush())
        refuse(file.errorString());
    // flush() only hands the bytes to the kernel; fsync puts them on disk before the file gets its
    // final name.
    if (::fsync(file.handle()) != 0)
        refuse(systemReason(errno));
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(native);
    // The check for an existing name and the move are one step in the kernel, so no other program
    // can slip a file in between.
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link refuses an existing name too.
        moved = ::link(from.constData(), to.constData());
    }
    if (moved != 0)
        refuse(errno == EEXIST ? QStringLiteral("The file exists already; it is not replaced.")
                               : systemReason(errno));
    // The temporary name is removed when `file` goes; after a rename it names nothing.
}

} // namespace platform
