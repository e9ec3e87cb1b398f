#include "archiver/ArchiveLock.h"

#include "archiver/Common.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

namespace {

int lockWaiting(int fd, int operation) {
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// Whether `fd` is still the file that `path` names; false once a releasing archiver removed it.
bool stillUnderName(int fd, const std::string& path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

std::string ArchiveLock::lockPathFor(const std::string& nativeArchivePath) {
    return joinPath(folderOf(nativeArchivePath), "." + nameOf(nativeArchivePath) + ".lock");
}

ArchiveLock::ArchiveLock(const std::string& nativeArchivePath, Mode mode)
    : m_lockPath(lockPathFor(nativeArchivePath)) {
    const int flags = (mode == Mode::Exclusive ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    for (;;) {
        m_fd = ::open(m_lockPath.c_str(), flags, 0666);
        if (m_fd < 0) {
            if (mode == Mode::Shared)
                return;
            throw Failure(ExitFatal, "cannot create the lock file \"" + m_lockPath + "\": " + systemReason());
        }
        if (lockWaiting(m_fd, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
            const std::string reason = systemReason();
            ::close(m_fd);
            m_fd = -1;
            if (mode == Mode::Exclusive)
                throw Failure(ExitFatal, "cannot lock \"" + m_lockPath + "\": " + reason);
            return;
        }
        if (stillUnderName(m_fd, m_lockPath))
            return;
        ::close(m_fd); // the holder before us removed this file: lock the current one
    }
}

ArchiveLock::~ArchiveLock() {
    if (m_fd < 0)
        return;
    // Only the sole holder may remove the file. A shared holder asks for the exclusive lock
    // without waiting; when another archiver holds or awaits the lock, that one removes it.
    // The name is checked again because turning a shared lock into an exclusive one is not
    // atomic: a writer may have had its turn, and removed the file, in between.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && stillUnderName(m_fd, m_lockPath))
        ::unlink(m_lockPath.c_str());
    ::close(m_fd); // closing releases the lock
}

} // namespace archiver
