#pragma once
// Return as a command: for each ticked row of the restore table, the item's archive is
// unpacked into the firmware folder, or reported missing.
#include "catalogue/Selection.h"
#include "commands/Archiver.h"
#include "commands/CommandRun.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "commands/Selection.h"

#include <QList>

namespace commands {

enum class RestoreOutcome {
    Pending,   // the archiver has not ended yet
    Missing,   // no archive file for the item
    Extracted, // its files are back in the firmware
    Failed,    // see archiverMessage
};

struct RestoreItemReport {
    std::size_t item = 0; // catalogue index
    QString archiveName;
    QString archive; // its path
    RestoreOutcome outcome = RestoreOutcome::Pending;
    QString archiverMessage; // when Failed: every line the archiver wrote, one a line
};

struct RestoreReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was done
    QList<RestoreItemReport> items;                 // the ticked rows, in restore-table order

    bool ok() const; // every archive found and extracted
};

// The text of the error box listing every archive the archiver failed on, with its message;
// empty when none failed. Missing archives are not in it: each has a box of its own.
QString describeRestoreFailures(const RestoreReport& report);

// One Return under way. start() starts an archiver per archive found and returns at once;
// finished() comes once every archiver has ended (before start() returns when none runs).
// The firmware folder is never created: a firmware path that is no folder does nothing.
class RestoreRun : public CommandRun {
    Q_OBJECT
  public:
    RestoreRun(Locations where, ItemSet selection, QObject* parent = nullptr);

    void start();
    // Returns when every archiver has ended, without an event loop.
    void runHere();
    const RestoreReport& report() const { return m_report; }
    int runningArchivers() const { return m_archivers.running(); }

  private:
    void archiverEnded(int id, const ArchiverResult& result);
    void finishWhenIdle();

    const Locations m_where;
    const ItemSet m_selection;
    RestoreReport m_report;
    ArchiverRuns m_archivers;
    bool m_started = false;
    int m_extracting = 0;
    int m_ended = 0;
};

// What Return would do, touching nothing: the ticked rows in restore-table order, each archive
// found (Pending) or Missing.
RestoreReport planRestore(const Locations& where, const catalogue::Selection& selection);

// Return from start to end: returns when every archiver has ended.
RestoreReport runRestore(const Locations& where, const catalogue::Selection& selection);

} // namespace commands
