#pragma once
// Backup staging: an item's files are copied out of the firmware into a staging folder of
// their own, keeping their firmware-relative paths, for the archiver to pack.
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class PathResolver;
}

namespace ops {

// A file of the firmware that could not be staged, and why.
struct MissedFile {
    QString path;   // firmware-relative, as the batch named it
    QString reason; // the system's reason
};

struct StagedBatch {
    int existing = 0; // entries naming a file the firmware holds
    int staged = 0;   // of those, the files now in the staging folder
    QList<MissedFile> missed;
    QStringList sources; // a dry run: the firmware files that would be staged
};

// Staging for real, or a dry run that only finds the files it would copy and creates nothing.
enum class StageMode { Copy, DryRun };

// Stages every entry of `batch` (firmware-relative, starting with '\') below `stagingFolder`,
// copying from `firmwareFolder` under the letter case the firmware really uses, without
// replacing a staged file that already exists (the earlier copy is the one archived). Entries
// the firmware lacks leave only their folder behind; files it holds that cannot be copied (no
// staging folder, unreadable, disk full) are reported with the reason.
StagedBatch stageBatch(const QStringList& batch, const QString& firmwareFolder, const QString& stagingFolder,
                       platform::PathResolver& resolver, StageMode mode = StageMode::Copy);

// Every file below the firmware folder `relativeFolder` (firmware-relative, any letter case),
// firmware-relative with '\' in its real spelling, sorted; links are not followed. Empty when
// the folder is missing.
QStringList filesBelowFolder(const QString& firmwareFolder, const QString& relativeFolder,
                             platform::PathResolver& resolver);

} // namespace ops
