#include "ops/Backup.h"

#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/ProgramLauncher.h"

#include <QDir>

namespace ops {

QString archivePath(const QString& archiveName) {
    return QStringLiteral("back\\") + archiveName + QStringLiteral(".rsis");
}

namespace {
constexpr int kArchiverNothingToAdd = 10;

QString stagingPattern(const QString& archiveName, const QString& exeFolder) {
    return exeFolder + QStringLiteral("\\temp\\") + archiveName + QStringLiteral("\\*");
}
} // namespace

QStringList addArguments(const QString& archiveName, const QString& exeFolder) {
    return {QStringLiteral("a"),
            QStringLiteral("-o+"),
            QStringLiteral("-ep1"),
            QStringLiteral("-r"),
            QStringLiteral("-dw"),
            archivePath(archiveName),
            stagingPattern(archiveName, exeFolder)};
}

QString addParameterText(const QString& archiveName, const QString& exeFolder) {
    return QStringLiteral("a -o+ -ep1 -r -dw \"") + archivePath(archiveName) + QStringLiteral("\" \"") +
           stagingPattern(archiveName, exeFolder) + QLatin1Char('"');
}

void BackupItem(const QString& archiveName, QStringList& batch, const QString& firmwareFolder,
                platform::PathResolver& resolver, platform::ProgramLauncher& launcher) {
    const QString exeFolder = platform::executableFolder();
    const QString staging = exeFolder + QStringLiteral("/temp/") + archiveName;
    const QString firmwareOnDisk = resolver.resolve(firmwareFolder);
    for (const QString& entry : std::as_const(batch)) {
        const QString source = resolver.resolve(firmwareFolder + entry);
        // Staged under the name the firmware really uses, so Return brings back the file with
        // the letter case it had, not the list's spelling.
        QString relative = platform::toNative(entry);
        if (!source.isEmpty() && !firmwareOnDisk.isEmpty() &&
            source.startsWith(firmwareOnDisk + QLatin1Char('/')))
            relative = source.mid(firmwareOnDisk.size());
        const qsizetype lastSlash = relative.lastIndexOf(QLatin1Char('/'));
        const QString folderPart = lastSlash <= 0 ? QStringLiteral("/") : relative.left(lastSlash);
        QDir().mkpath(staging + folderPart);
        const QString target = staging + relative;
        // An existing staged copy is kept: the earlier copy is the one archived.
        if (!source.isEmpty())
            platform::copyFileNoReplace(source, target);
    }
    // The archiver ends with code 10 when the firmware held none of the item's files: there is
    // nothing to keep, which is no failure.
    launcher.start(QStringLiteral("WinRAR.exe"), addArguments(archiveName, exeFolder),
                   archivePath(archiveName), {0, kArchiverNothingToAdd});
    batch.clear();
}

} // namespace ops
