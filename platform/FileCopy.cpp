/*
 * Copies a regular file into a newly created one, through the kernel where possible and otherwise
 * by a read and write loop. Both advance the same descriptor offsets, so the loop carries on where
 * the kernel copy stopped.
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
    // Also reached once `size` bytes are copied, or when `size` is 0: reading to the end picks up
    // bytes added since fstat.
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
        // A write may take less than asked: if 40000 of 65536 bytes go out, the next pass writes
        // the other 25536.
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
    const auto fail = [error](int reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    Fd in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat info;
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode))
        return fail(EISDIR);
    // O_EXCL checks and creates in one step, so an existing target gives EEXIST and never reaches
    // the unlink below.
    Fd out{::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777)};
    if (out.fd < 0)
        return fail(errno);
    if (!copyContents(in.fd, out.fd, info.st_size)) {
        // Saved first, since unlink may overwrite errno.
        const int reason = errno;
        ::unlink(to.constData());
        return fail(reason);
    }
    if (error)
        *error = 0;
    return true;
}

} // namespace platform
