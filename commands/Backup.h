#pragma once
// Backup as a command: each ticked item's files (and the fixed folders Delete removes for it)
// are staged below the staging folder and packed by the archiver into an archive of the
// item's own, <backups>/<name>.rsis.
#include "catalogue/Selection.h"
#include "commands/Archiver.h"
#include "commands/CommandRun.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "commands/Selection.h"
#include "firmwaretree/Backup.h"
#include "platform/FileError.h"

#include <QList>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <thread>

namespace commands {

enum class ArchiveOutcome {
    Pending,       // the archiver has not ended yet
    Written,       // the archive holds the item's files
    NothingToKeep, // the firmware holds none of the item's files; no archive needed
    Failed,        // see archiverMessage
    Stopped,       // a stop came before the item was staged whole; its archive is as it was
};

struct BackupItemReport {
    std::size_t item = 0; // catalogue index
    QString archiveName;
    QString archive;               // its path
    int existing = 0;              // files of the item the firmware holds
    int staged = 0;                // of those, the files staged for the archiver
    QList<firmwaretree::MissedFile> missed; // the others, with the reason
    ArchiveOutcome outcome = ArchiveOutcome::Pending;
    QString archiverMessage;            // when Failed: every line the archiver wrote, one a line
    QStringList files;                  // a dry run: the firmware files that would be staged
    QList<firmwaretree::StagedFile> stagedFiles; // what the archive must hold once written

    bool ok() const {
        return missed.isEmpty() && outcome != ArchiveOutcome::Failed && outcome != ArchiveOutcome::Stopped;
    }
};

struct BackupReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was done
    QList<BackupItemReport> items;                  // in catalogue order
    // A list file that could not be read stopped the walk at its item, which got no archive;
    // or the staging folder could not be made, and nothing was staged.
    std::optional<platform::FileError> failure;
    // The signal that stopped the run before every item was archived, or 0.
    int stoppedBy = 0;

    // Every file kept and every archive written.
    bool ok() const;
};

// The text of the error box after a Backup that was not ok: each item with files it could
// not stage (how many, the first few with their reasons), then every archive that failed with
// the archiver's message. Empty when there is nothing to say.
QString describeBackupFailures(const BackupReport& report);

// One Backup under way. start() stages on a thread of its own, so the caller's thread stays
// free, and starts each item's archiver as soon as the item is staged; finished() comes once
// every archiver has ended. The run stages in a folder of its own below `where.staging`,
// removed when it finishes. A stop asked of the process ends the staging between two files;
// the item in hand gets no archive, the archivers already started are waited for.
class BackupRun : public ArchiverCommandRun {
    Q_OBJECT
  public:
    BackupRun(Locations where, ItemSet selection, QObject* parent = nullptr);
    ~BackupRun() override; // waits for the staging thread; archivers keep running

    void start();
    // Stages and archives on the calling thread and returns when everything has ended.
    void runHere();
    // A dry run on the calling thread: the report names each item's archive and the files that
    // would be staged for it; nothing is created and no archiver starts.
    void planHere();
    const BackupReport& report() const { return m_report; }

  private:
    // The walk: stages each ticked item and hands it to `staged`; a list that cannot be read
    // ends it. Reads only the members fixed at construction, so it may run on another thread.
    std::optional<platform::FileError> stageAll(const std::function<void(BackupItemReport)>& staged,
                                                firmwaretree::StageMode mode = firmwaretree::StageMode::Copy) const;
    // Checks the firmware and makes the run's staging folder; false when the run cannot go on.
    bool prepare();
    void itemStaged(BackupItemReport item);
    void stagingDone(std::optional<platform::FileError> failure);
    void archiverEnded(int id, const ArchiverResult& result) override;
    // The archive of item `id` is written; `unlike` says how it differs from what was staged.
    void archiveChecked(int id, const QString& unlike);
    void beforeFinish() override;

    BackupReport m_report;
    std::unique_ptr<firmwaretree::RunStaging> m_staging;
    std::thread m_worker;
    QThreadPool m_checks;      // lists written archives off the caller's thread
    bool m_checkAside = false; // start(): the caller's thread must stay free
    int m_archived = 0;
};

// Backup from start to end: returns when every archiver has ended.
BackupReport runBackup(const Locations& where, const catalogue::Selection& selection);
// What Backup would stage for each item, touching nothing (BackupRun::planHere).
BackupReport planBackup(const Locations& where, const catalogue::Selection& selection);

} // namespace commands
