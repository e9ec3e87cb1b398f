/*
 * Copies regular files into newly created targets, and opens files below a root folder without
 * passing through symbolic links. Copying by path opens the source and hands its descriptor to the
 * other overload, which checks the file type, creates the target and moves the bytes. The opener
 * yields descriptors fit for that overload and keeps the last folder open between calls. Failures
 * are passed on through errno, so it is saved before a later call can overwrite it.
 */
#include "platform/FileCopy.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool copyContents(int from, int to, off_t size) {
    off_t left = size;
    while (left > 0) {
        // Null offsets make the call advance both descriptors' own positions, so the loop below
        // carries on exactly where this one stopped.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            return true; // the file shrank while it was copied
        if (errno == EINTR)
            continue;
        break; // not supported between these file systems: copy by hand
    }
    // Also reached after a full copy, where the first read normally returns 0, and for a file
    // whose reported size is 0. A real error from above, such as a full disk, comes up again here
    // with its errno.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                return false;
            if (put > 0)
                done += put;
        }
    }
}

} // namespace

bool copyFileNoReplace(const QString& source, const QString& target, int* error) {
    const FileDescriptor in(
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!in.isOpen()) {
        if (error)
            *error = errno;
        return false;
    }
    return copyFileNoReplace(in.get(), target, error);
}

bool copyFileNoReplace(int source, const QString& target, int* error) {
    const auto fail = [error](int reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray to = QFile::encodeName(target);
    struct stat info;
    if (source < 0 || ::fstat(source, &info) != 0)
        return fail(source < 0 ? EBADF : errno);
    // Non-blocking opening lets a FIFO or device get this far; like a folder, it is refused with
    // EISDIR.
    if (!S_ISREG(info.st_mode))
        return fail(EISDIR);
    // O_EXCL guarantees that this call created the target, so the unlink after a failed copy
    // cannot remove an earlier file.
    const FileDescriptor out(
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (!out.isOpen())
        return fail(errno);
    if (!copyContents(source, out.get(), info.st_size)) {
        const int reason = errno;
        ::unlink(to.constData());
        return fail(reason);
    }
    if (error)
        *error = 0;
    return true;
}

FileDescriptor LinkFreeOpener::open(const QString& relative) {
    const qsizetype start = relative.startsWith(QLatin1Char('/')) ? 1 : 0;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    // "/sys/bin/x.dll" gives start 1, slash 8 and folder "sys/bin"; "/x.dll" and "x.dll" both give
    // an empty folder, meaning the root.
    const QString folder = slash >= start ? relative.mid(start, slash - start) : QString();
    const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
    if (!m_rootFolder.isOpen()) {
        m_rootFolder = FileDescriptor(
            ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_rootFolder.isOpen())
            return FileDescriptor();
    }
    if (!m_last.isOpen() || folder != m_lastFolder) {
        // Dropped before the walk, so a failed walk leaves no open folder that could be matched
        // with an outdated m_lastFolder.
        m_last = FileDescriptor();
        // A duplicate, because the walk closes each folder it leaves and the root must stay open.
        FileDescriptor at(::dup(m_rootFolder.get()));
        for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (!at.isOpen())
                return FileDescriptor();
            const QByteArray encoded = QFile::encodeName(part);
            FileDescriptor next(::openat(at.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.isOpen()) {
                // With O_DIRECTORY a link can fail as ENOTDIR, so the entry itself is examined to
                // report ELOOP.
                const int reason = errno;
                struct stat info;
                const bool link = ::fstatat(at.get(), encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  S_ISLNK(info.st_mode);
                errno = link ? ELOOP : reason;
                return FileDescriptor();
            }
            at = std::move(next);
        }
        if (!at.isOpen())
            return FileDescriptor();
        m_last = std::move(at);
        m_lastFolder = folder;
    }
    // Non-blocking, so a FIFO in a file's place does not wait for a writer.
    return FileDescriptor(::openat(m_last.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

} // namespace platform
