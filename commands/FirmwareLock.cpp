#include "commands/FirmwareLock.h"

#include "platform/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace commands {

namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(100);

QString whoWeAre(const QString& command) {
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("romsweep");
    return QStringLiteral("%1 (%2, pid %3)").arg(command, program).arg(::getpid());
}

QString readHolder(int fd) {
    char buffer[512];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    const QString text = got > 0 ? QString::fromUtf8(buffer, got).trimmed() : QString();
    // Taken a moment ago and not yet signed.
    return text.isEmpty() ? QStringLiteral("another command") : text;
}

// Makes `folder` and its missing parents, for the user alone.
bool makeFolders(const QByteArray& folder) {
    struct stat info;
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makeFolders(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

QString firmwareLockFile(const QString& locksFolder, const QString& firmware) {
    struct stat info;
    if (locksFolder.isEmpty() || ::stat(QFile::encodeName(firmware).constData(), &info) != 0)
        return {};
    return locksFolder + QStringLiteral("/firmware-%1-%2.lock")
                             .arg(quint64(info.st_dev), 0, 16)
                             .arg(quint64(info.st_ino));
}

FirmwareLock::FirmwareLock(FirmwareLock&& other) noexcept {
    *this = std::move(other);
}

FirmwareLock& FirmwareLock::operator=(FirmwareLock&& other) noexcept {
    if (this != &other) {
        release();
        m_status = std::exchange(other.m_status, Status::None);
        m_fd = std::exchange(other.m_fd, -1);
        m_file = std::move(other.m_file);
        m_holder = std::move(other.m_holder);
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

FirmwareLock::~FirmwareLock() {
    release();
}

void FirmwareLock::release() {
    if (m_fd >= 0) {
        // Removed while still held: whoever opened it meanwhile sees it is gone and opens anew.
        if (m_status == Status::Held)
            ::unlink(QFile::encodeName(m_file).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_status == Status::Held)
        m_status = Status::None;
}

QString FirmwareLock::message(const QString& firmware) const {
    switch (m_status) {
    case Status::Busy:
        return QStringLiteral("%1 is busy: %2 is running on it").arg(firmware, m_holder);
    case Status::Failed:
        return QStringLiteral("%1 cannot be locked for this command: %2").arg(firmware, m_reason);
    case Status::None:
    case Status::Held:
        break;
    }
    return {};
}

FirmwareLock FirmwareLock::take(const Locations& where, const QString& command, double waitSeconds) {
    FirmwareLock lock;
    const auto fail = [&lock](const QString& file, int error) {
        lock.m_status = Status::Failed;
        lock.m_reason = file + QStringLiteral(": ") + platform::systemReason(error);
        return std::move(lock);
    };
    lock.m_file = firmwareLockFile(where.locks, where.firmware);
    if (lock.m_file.isEmpty()) {
        lock.m_status = Status::Failed;
        lock.m_reason = where.locks.isEmpty() ? QStringLiteral("no folder for locks is known")
                                              : where.firmware + QStringLiteral(": ") + platform::systemReason(errno);
        return lock;
    }
    const QByteArray file = QFile::encodeName(lock.m_file);
    if (!makeFolders(QFile::encodeName(where.locks)))
        return fail(where.locks, errno);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(qint64(qMax(0.0, waitSeconds) * 1000));
    for (;;) {
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return fail(lock.m_file, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat opened, named;
            if (::fstat(fd, &opened) != 0 || ::stat(file.constData(), &named) != 0 ||
                opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
                ::close(fd); // released and removed by its last holder meanwhile
                continue;
            }
            const QByteArray who = whoWeAre(command).toUtf8() + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, who.constData(), size_t(who.size()), 0) != who.size()) {
                const int error = errno;
                ::close(fd);
                return fail(lock.m_file, error);
            }
            lock.m_fd = fd;
            lock.m_status = Status::Held;
            return lock;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            return fail(lock.m_file, error);
        }
        lock.m_holder = readHolder(fd);
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.m_status = Status::Busy;
            return lock;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
}

} // namespace commands
