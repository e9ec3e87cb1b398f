#include "ops/Backup.h"

#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QDirIterator>
#include <filesystem>
#include <system_error>

namespace ops {

namespace {

// Creates a folder with every missing parent; the system's reason when that fails.
QString makeFolders(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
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
    for (const QString& entry : batch) {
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
        if (!status || !status->isFile)
            continue; // the firmware lacks it: nothing to keep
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
        // Opened folder by folder from the firmware's, so a link put on the way meanwhile is
        // not followed either.
        int error = 0;
        bool copied = false;
        if (isWithinFirmware(source, firmwareOnDisk)) {
            const platform::FileDescriptor opened = firmwareFiles.open(source.mid(firmwareOnDisk.size()));
            error = opened.isOpen() ? 0 : errno;
            copied = opened.isOpen() && platform::copyFileNoReplace(opened.get(), staging + relative, &error);
        } else {
            copied = platform::copyFileNoReplace(source, staging + relative, &error);
        }
        if (copied || error == EEXIST)
            ++result.staged;
        else
            result.missed.append({entry, platform::systemReason(error)});
    }
    return result;
}

QStringList filesBelowFolder(const QString& firmwareFolder, const QString& relativeFolder,
                             platform::PathResolver& resolver) {
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    const QString folder = resolver.resolve(platform::firmwarePath(firmwareFolder, relativeFolder));
    if (firmwareOnDisk.isEmpty() || folder.isEmpty() || !folder.startsWith(firmwareOnDisk + QLatin1Char('/')))
        return {};
    const auto status = resolver.status(folder);
    if (!status || status->isLink || !status->isDirectory)
        return {}; // a link is never followed out of the firmware

    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString relative = it.next().mid(firmwareOnDisk.size());
        relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
        files.append(relative);
    }
    files.sort();
    return files;
}

} // namespace ops
