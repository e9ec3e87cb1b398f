#include "archiver/ArchiveLock.h"

#include "archiver/Common.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace archiver {

QString ArchiveLock::lockPathFor(const QString& nativeArchivePath) {
    return joinPath(folderOf(nativeArchivePath),
                    QLatin1Char('.') + nameOf(nativeArchivePath) + QStringLiteral(".lock"));
}

ArchiveLock::ArchiveLock(const QString& nativeArchivePath, Mode mode) {
    const QString lockPath = lockPathFor(nativeArchivePath);
    const int flags = (mode == Mode::Exclusive ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    m_fd = ::open(encoded(lockPath).constData(), flags, 0666);
    if (m_fd < 0) {
        if (mode == Mode::Shared)
            return;
        throw Failure(ExitFatal,
                      QStringLiteral("cannot create the lock file \"%1\": %2").arg(lockPath, systemReason()));
    }
    int result;
    do
        result = ::flock(m_fd, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const QString reason = systemReason();
        ::close(m_fd);
        m_fd = -1;
        if (mode == Mode::Exclusive)
            throw Failure(ExitFatal, QStringLiteral("cannot lock \"%1\": %2").arg(lockPath, reason));
    }
}

ArchiveLock::~ArchiveLock() {
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace archiver
