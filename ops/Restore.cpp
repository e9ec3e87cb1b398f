/*
 * Restores ticked items by starting WinRAR on each one's archive. RestoreSelected walks the table
 * in its order and hands each ticked row to RestoreItem, which checks for the archive before
 * launching. A missing archive costs one error box, and the loop goes on to the next row.
 */
#include "ops/Restore.h"

#include "ops/Backup.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/ProgramLauncher.h"
#include "platform/Strings.h"

namespace ops {

QStringList extractArguments(const QString& archiveName, const QString& firmwareFolder) {
    // Each list element is one argument, so paths with spaces need no quotes here, unlike in
    // extractParameterText.
    return {QStringLiteral("x"), QStringLiteral("-o+"), archivePath(archiveName), firmwareFolder};
}

QString extractParameterText(const QString& archiveName, const QString& firmwareFolder) {
    return QStringLiteral("x -o+ \"") + archivePath(archiveName) + QStringLiteral("\" \"") + firmwareFolder +
           QLatin1Char('"');
}

void RestoreItem(const QString& archiveName, const QString& firmwareFolder, const QString& packageNotFound,
                 platform::Dialogs& dialogs, platform::ProgramLauncher& launcher) {
    // The check takes the native form of the path, while the launcher is given archivePath's
    // result unconverted.
    if (!platform::existsAsFile(platform::toNative(archivePath(archiveName)))) {
        dialogs.error(archiveName + QStringLiteral(".rsis - ") + packageNotFound);
        return;
    }
    launcher.start(QStringLiteral("WinRAR.exe"), extractArguments(archiveName, firmwareFolder),
                   archivePath(archiveName));
}

void RestoreSelected(const catalogue::Selection& selection, const QString& firmwareFolder,
                     const QString& packageNotFound, platform::Dialogs& dialogs,
                     platform::ProgramLauncher& launcher) {
    for (const RestoreRow& row : kRestoreTable)
        if (selection.isTicked(row.checkBox))
            RestoreItem(platform::toQString(row.archiveName), firmwareFolder, packageNotFound, dialogs,
                        launcher);
}

} // namespace ops
