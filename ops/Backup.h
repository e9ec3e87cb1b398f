#pragma once
// Backup: each ticked item's files are staged under temp/<name>/ beside the executable,
// keeping their firmware-relative paths, and handed to the archiver, one archive per item.
#include <QString>
#include <QStringList>

namespace platform {
class PathResolver;
class ProgramLauncher;
} // namespace platform

namespace ops {

// The archive of an item: back\<name>.rsis, relative to the current folder.
QString archivePath(const QString& archiveName);

// The archiver's add command for an item, as the argument list the program is started with,
// and as the Windows parameter text it stands for (shown in reports).
QStringList addArguments(const QString& archiveName, const QString& exeFolder);
QString addParameterText(const QString& archiveName, const QString& exeFolder);

// Stages every entry of `batch` (firmware-relative, starting with '\') under
// <exeFolder>/temp/<archiveName>/, copying from `firmwareFolder` under the letter case the
// firmware really uses, without replacing a staged file that already exists; entries the
// firmware lacks leave only their folder behind. Then
// starts the archiver and empties `batch`.
void BackupItem(const QString& archiveName, QStringList& batch, const QString& firmwareFolder,
                platform::PathResolver& resolver, platform::ProgramLauncher& launcher);

} // namespace ops
