#pragma once
// Backup staging: an item's files are copied out of the firmware into a staging folder of
// their own, keeping their firmware-relative paths, for the archiver to pack.
#include "platform/FileDescriptor.h"
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class PathResolver;
}

namespace firmwaretree {

// A file of the firmware that could not be staged, and why.
struct MissedFile {
    QString path;   // firmware-relative, as the batch named it
    QString reason; // the system's reason
};

// A file now in the staging folder: its name as the archive stores it ('/' between
// components, no leading '/') and its size.
struct StagedFile {
    QString name;
    qint64 size = 0;
};

struct StagedBatch {
    int existing = 0; // files of the firmware the entries name, each counted once
    int staged = 0;   // of those, the files now in the staging folder
    QList<MissedFile> missed;
    QList<StagedFile> files; // the staged ones
    QStringList sources;     // a dry run: the firmware files that would be staged
    bool stopped = false;    // a stop was asked before every entry was visited
};

// Staging for real, or a dry run that only finds the files it would copy and creates nothing.
enum class StageMode { Copy, DryRun };

// Stages every entry of `batch` (firmware-relative, starting with '\') below `stagingFolder`,
// copying from `firmwareFolder` under the letter case the firmware really uses. Entries that
// name one file twice stage it once; entries the firmware lacks leave only their folder behind;
// files it holds that cannot be copied (no staging folder, unreadable, disk full, a staged file
// already there that this batch did not write) are reported with the reason. A stop asked of
// the process ends the batch between two files.
StagedBatch stageBatch(const QStringList& batch, const QString& firmwareFolder, const QString& stagingFolder,
                       platform::PathResolver& resolver, StageMode mode = StageMode::Copy);

// Every file below the firmware folder `relativeFolder` (firmware-relative, any letter case),
// firmware-relative with '\' in its real spelling, sorted; links are listed as files, never
// followed (the folder itself when it is one). Empty when the folder is missing.
QStringList filesBelowFolder(const QString& firmwareFolder, const QString& relativeFolder,
                             platform::PathResolver& resolver);

// The staging folder of one Backup, <parent>/run-XXXXXX, made new and empty for it and removed
// with everything in it when the object goes. While the object lives it holds a lock on
// <folder>/.lock, which tells every other process (a window, another command line) that the
// folder is in use. Making one first removes the run folders of `parent` whose lock nobody
// holds: what a run that crashed left behind. Sweeping and making take turns under a lock on
// <parent>/.lock, so a folder is never swept between its making and its locking.
class RunStaging {
  public:
    explicit RunStaging(const QString& parent);
    ~RunStaging();
    RunStaging(const RunStaging&) = delete;
    RunStaging& operator=(const RunStaging&) = delete;

    // The run's folder; empty when it could not be made (see failure()).
    const QString& folder() const { return m_folder; }
    // Why the folder could not be made, naming it with the system's reason.
    const std::optional<platform::FileError>& failure() const { return m_failure; }

  private:
    QString m_parent;
    QString m_folder;
    platform::FileDescriptor m_lock;
    std::optional<platform::FileError> m_failure;
};

} // namespace firmwaretree
