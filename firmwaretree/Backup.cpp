#include "firmwaretree/Backup.h"

#include "firmwaretree/RemoveFolder.h"
#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/StopRequest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>

namespace firmwaretree {

namespace {

// Creates a folder with every missing parent; the system's reason when that fails.
QString makeFolders(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

const QString kRunPrefix = QStringLiteral("run-");
const QString kLockName = QStringLiteral("/.lock");

// Opens (creating it when asked) and locks a lock file. Not open when that fails, with the
// errno value in `error`: EWOULDBLOCK, for a lock that must not wait, when another holds it.
platform::FileDescriptor lockFile(const QString& path, bool create, bool wait, int& error) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (create ? O_CREAT : 0);
    platform::FileDescriptor fd(::open(QFile::encodeName(path).constData(), flags, 0600));
    error = fd.isOpen() ? 0 : errno;
    while (fd.isOpen() && ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) < 0) {
        if (errno != EINTR) {
            error = errno;
            fd = platform::FileDescriptor();
        }
    }
    return fd;
}

// Removes the run folders below `parent` that no living run holds (called under the parent's
// lock, so none of them is being made right now).
void sweepAbandonedRuns(const QString& parent) {
    const QStringList runs = QDir(parent).entryList({kRunPrefix + QLatin1Char('*')},
                                                    QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : runs) {
        const QString folder = parent + QLatin1Char('/') + name;
        int error = 0;
        const platform::FileDescriptor lock = lockFile(folder + kLockName, false, false, error);
        // No lock file: the run died between making its folder and locking it.
        if (lock.isOpen() || error == ENOENT)
            RemoveFolder(folder);
    }
}

bool isWithinFirmware(const QString& path, const QString& firmwareOnDisk) {
    return !path.isEmpty() && !firmwareOnDisk.isEmpty() && path.startsWith(firmwareOnDisk + QLatin1Char('/'));
}

// Why a firmware file is not staged because of a symbolic link, or an empty text.
QString linkReason(const platform::FileStatus& status, const QString& firmwareOnDisk,
                   platform::PathResolver& resolver) {
    if (status.isLink)
        return QStringLiteral("a symbolic link; Backup does not follow links");
    if (resolver.linkOnTheWay(firmwareOnDisk, status.path))
        return QStringLiteral("reached through a symbolic link; Backup does not follow links");
    return {};
}

} // namespace

StagedBatch stageBatch(const QStringList& batch, const QString& firmwareFolder, const QString& stagingFolder,
                       platform::PathResolver& resolver, StageMode mode) {
    StagedBatch result;
    const QString staging = platform::toNative(stagingFolder);
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    platform::LinkFreeOpener firmwareFiles(firmwareOnDisk);
    QSet<QString> seen; // firmware files already met in this batch
    for (const QString& entry : batch) {
        if (platform::stopRequested()) {
            result.stopped = true;
            break;
        }
        const QString source = resolver.resolve(platform::firmwarePath(firmwareFolder, entry));
        // Staged under the name the firmware really uses, so Return brings back the file with
        // the letter case it had, not the list's spelling.
        QString relative = platform::toNative(entry);
        if (isWithinFirmware(source, firmwareOnDisk))
            relative = source.mid(firmwareOnDisk.size());
        const qsizetype lastSlash = relative.lastIndexOf(QLatin1Char('/'));
        const QString folderPart = lastSlash <= 0 ? QStringLiteral("/") : relative.left(lastSlash);
        const QString folderError = mode == StageMode::Copy ? makeFolders(staging + folderPart) : QString();
        const auto status = source.isEmpty() ? std::nullopt : resolver.status(source);
        // A link of any kind is named below (Delete removes it); a folder or nothing: nothing to keep.
        if (!status || !(status->isFile || status->isLink))
            continue;
        if (seen.contains(source))
            continue; // named twice (a list line and a fixed folder): one copy
        seen.insert(source);
        ++result.existing;
        // A link would bring in whatever it points at, perhaps from outside the firmware.
        if (const QString link = linkReason(*status, firmwareOnDisk, resolver); !link.isEmpty()) {
            result.missed.append({entry, link});
            continue;
        }
        if (mode == StageMode::DryRun) {
            result.sources.append(source);
            continue;
        }
        if (!folderError.isEmpty()) {
            result.missed.append({entry, folderError});
            continue;
        }
        // The folder is new and this batch's own: a file already there was put by someone
        // else, and archiving it would keep that instead of the firmware's file. The source is
        // opened folder by folder from the firmware's, so a link put on the way meanwhile is not
        // followed either.
        int error = 0;
        struct stat staged {};
        const QString target = staging + relative;
        bool copied = false;
        if (isWithinFirmware(source, firmwareOnDisk)) {
            const platform::FileDescriptor opened = firmwareFiles.open(source.mid(firmwareOnDisk.size()));
            error = opened.isOpen() ? 0 : errno;
            copied = opened.isOpen() && platform::copyFileNoReplace(opened.get(), target, &error);
        } else {
            copied = platform::copyFileNoReplace(source, target, &error);
        }
        if (!copied) {
            result.missed.append({entry, platform::systemReason(error)});
            continue;
        }
        if (::stat(QFile::encodeName(target).constData(), &staged) < 0) {
            result.missed.append({entry, platform::systemReason(errno)});
            continue;
        }
        ++result.staged;
        result.files.append({relative.mid(1), qint64(staged.st_size)});
    }
    return result;
}

RunStaging::RunStaging(const QString& parent) : m_parent(platform::toNative(parent)) {
    if (const QString error = makeFolders(m_parent); !error.isEmpty()) {
        m_failure.emplace(m_parent, error, QStringLiteral("Cannot make the staging folder"));
        return;
    }
    int error = 0;
    const platform::FileDescriptor turn = lockFile(m_parent + kLockName, true, true, error);
    if (!turn.isOpen()) {
        m_failure.emplace(m_parent + kLockName, platform::systemReason(error),
                          QStringLiteral("Cannot lock the staging folder"));
        return;
    }
    sweepAbandonedRuns(m_parent);
    QByteArray pattern = QFile::encodeName(m_parent + QLatin1Char('/') + kRunPrefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_failure.emplace(m_parent, platform::systemReason(errno), QStringLiteral("Cannot make the staging folder"));
        return;
    }
    const QString folder = QFile::decodeName(pattern);
    m_lock = lockFile(folder + kLockName, true, false, error);
    if (!m_lock.isOpen()) {
        m_failure.emplace(folder + kLockName, platform::systemReason(error),
                          QStringLiteral("Cannot lock the staging folder"));
        RemoveFolder(folder);
        return;
    }
    m_folder = folder;
}

RunStaging::~RunStaging() {
    if (m_folder.isEmpty())
        return;
    // Under the parent's lock, so a sweep never meets the folder half removed, lock file gone.
    int error = 0;
    const platform::FileDescriptor turn = lockFile(m_parent + kLockName, true, true, error);
    RemoveFolder(m_folder);
}

QStringList filesBelowFolder(const QString& firmwareFolder, const QString& relativeFolder,
                             platform::PathResolver& resolver) {
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    const QString folder = resolver.resolve(platform::firmwarePath(firmwareFolder, relativeFolder));
    if (firmwareOnDisk.isEmpty() || folder.isEmpty() || !folder.startsWith(firmwareOnDisk + QLatin1Char('/')))
        return {};
    const auto relativeOf = [&](const QString& path) {
        QString relative = path.mid(firmwareOnDisk.size());
        relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return relative;
    };
    // Links are listed, never followed: staging names each as not backed up, as Delete's
    // removal of the folder takes them.
    const auto status = resolver.status(folder);
    if (!status)
        return {};
    if (status->isLink)
        return {relativeOf(folder)};
    if (!status->isDirectory)
        return {};

    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            continue; // walked into
        files.append(relativeOf(path));
    }
    files.sort();
    return files;
}

} // namespace firmwaretree
