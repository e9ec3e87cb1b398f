/*
 * Copies a batch of firmware files into a staging tree, and lists a folder's files in the form
 * such a batch takes. Both jobs resolve names through the caller's PathResolver to get the
 * spelling on disk, then cut the resolved firmware folder off the front to get the relative path.
 * A file that fails is recorded and the loop goes on, so the caller must look at the result to
 * learn of failures.
 */
#include "ops/Backup.h"

#include "platform/FileCopy.h"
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

} // namespace

StagedBatch stageBatch(const QStringList& batch, const QString& firmwareFolder, const QString& stagingFolder,
                       platform::PathResolver& resolver, StageMode mode) {
    StagedBatch result;
    const QString staging = platform::toNative(stagingFolder);
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    for (const QString& entry : batch) {
        const QString source = resolver.resolve(firmwareFolder + entry);
        // Staged under the name the firmware really uses, so Return brings back the file with
        // the letter case it had, not the list's spelling.
        QString relative = platform::toNative(entry);
        // With the firmware at "/fw", the entry "\resource\a.txt" found as "/fw/Resource/A.txt"
        // becomes "/Resource/A.txt"; the leading slash stays, so it can be appended to the staging
        // folder.
        if (!source.isEmpty() && !firmwareOnDisk.isEmpty() &&
            source.startsWith(firmwareOnDisk + QLatin1Char('/')))
            relative = source.mid(firmwareOnDisk.size());
        const qsizetype lastSlash = relative.lastIndexOf(QLatin1Char('/'));
        const QString folderPart = lastSlash <= 0 ? QStringLiteral("/") : relative.left(lastSlash);
        // A failure here is held back until the file is known to exist, since an absent file is
        // not a miss.
        const QString folderError = mode == StageMode::Copy ? makeFolders(staging + folderPart) : QString();
        const auto status = source.isEmpty() ? std::nullopt : resolver.status(source);
        if (!status || !status->isFile)
            continue; // the firmware lacks it: nothing to keep
        // In Copy mode this equals staged plus the missed entries; a dry run leaves both of those
        // empty.
        ++result.existing;
        if (mode == StageMode::DryRun) {
            result.sources.append(source);
            continue;
        }
        if (!folderError.isEmpty()) {
            result.missed.append({entry, folderError});
            continue;
        }
        int error = 0;
        if (platform::copyFileNoReplace(source, staging + relative, &error) || error == EEXIST)
            ++result.staged;
        else
            result.missed.append({entry, platform::systemReason(error)});
    }
    return result;
}

QStringList filesBelowFolder(const QString& firmwareFolder, const QString& relativeFolder,
                             platform::PathResolver& resolver) {
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    const QString folder = resolver.resolve(firmwareFolder + relativeFolder);
    // The added slash keeps "/fw2" from passing as part of "/fw", and also turns down the firmware
    // folder itself.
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
    // QDirIterator promises no order, so sorting makes the result repeatable.
    files.sort();
    return files;
}

} // namespace ops
