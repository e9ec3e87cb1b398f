#pragma once
// Return as a command: for each ticked row of the restore table, the item's archive is
// unpacked into the firmware folder, or reported missing.
#include "catalogue/Selection.h"
#include "commands/ArchiveEntries.h"
#include "commands/Archiver.h"
#include "commands/CommandRun.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "commands/Selection.h"

#include <QList>
#include <thread>

namespace commands {

enum class RestoreOutcome {
    Pending,   // the archiver has not ended yet
    Missing,   // no archive file for the item
    Extracted, // its files are back in the firmware
    Failed,    // see archiverMessage
    Stopped,   // a stop came before its archiver started; the firmware is as it was for it
};

struct RestoreItemReport {
    std::size_t item = 0; // catalogue index
    QString archiveName;
    QString archive; // its path
    RestoreOutcome outcome = RestoreOutcome::Pending;
    QString archiverMessage; // when Failed: every line the archiver wrote, one a line
    // When its archiver was killed: the firmware files the archive holds, any of which may be
    // half written.
    QStringList mayBeHalfWritten;
};

struct RestoreReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was done
    QList<RestoreItemReport> items;                 // the ticked rows, in restore-table order
    // The signal that stopped the run before every archive was extracted, or 0.
    int stoppedBy = 0;

    bool ok() const; // every archive found and extracted
};

// The text of the error box listing every archive the archiver failed on, with its message;
// empty when none failed. Missing archives are not in it: each has a box of its own.
QString describeRestoreFailures(const RestoreReport& report);

// One Return under way. start() lists the archives found and starts their archivers, and
// returns at once; finished() comes once every archiver has ended (before start() returns when
// no archive is found).
// Archives that hold a file in common are never extracted at the same time: the later one in
// restore-table order waits until the earlier has ended, so its copy wins whole. A stop asked
// of the process starts no more archivers and waits for those at work.
// The firmware folder is never created: a firmware path that is no folder does nothing.
class RestoreRun : public ArchiverCommandRun {
    Q_OBJECT
  public:
    RestoreRun(Locations where, ItemSet selection, QObject* parent = nullptr);
    ~RestoreRun() override; // waits for the listing thread; archivers keep running

    // Lists the archives on a thread of its own, so the caller's thread stays free, then starts
    // the archivers.
    void start();
    // Returns when every archiver has ended, without an event loop.
    void runHere();
    const RestoreReport& report() const { return m_report; }

  private:
    // The ticked rows, each archive found or missing.
    void plan();
    // The archives found, listed (in the order of m_report.items; empty for a missing one).
    QList<ArchiveListing> listArchives() const;
    // Orders the archives by the files they share, then starts what may start.
    void listed(const QList<ArchiveListing>& listings);
    // Starts every archive whose earlier overlapping archives have all ended.
    void startReady();
    void archiverEnded(int id, const ArchiverResult& result) override;
    void beforeFinish() override;

    RestoreReport m_report;
    // Per item: the earlier items (indices into m_report.items) it must wait for.
    QList<QList<qsizetype>> m_after;
    QList<bool> m_launched; // per item: its archiver has been started
    QList<ArchiveListing> m_listings;
    std::thread m_worker;
    int m_extracting = 0;
    int m_ended = 0;
};

// What Return would do, touching nothing: the ticked rows in restore-table order, each archive
// found (Pending) or Missing.
RestoreReport planRestore(const Locations& where, const catalogue::Selection& selection);

// Return from start to end: returns when every archiver has ended.
RestoreReport runRestore(const Locations& where, const catalogue::Selection& selection);

} // namespace commands
