#pragma once
// Delete as a command: the removal list's files, then the fixed folders of the ticked items.
#include "catalogue/Selection.h"
#include "commands/Firmware.h"
#include "commands/Guard.h"
#include "commands/Locations.h"
#include "firmwaretree/Delete.h"
#include "platform/FileError.h"

#include <optional>

namespace commands {

// What Delete does with listed files that other programs need (see Guard.h).
enum class ProtectedChoice { Keep, Delete };

struct DeleteReport : firmwaretree::DeleteReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was deleted
    // A list file or a table of the guard that could not be read; nothing was deleted.
    std::optional<platform::FileError> failure;
    // The signal that stopped the walk before every entry was visited, or 0.
    int stoppedBy = 0;
    // Listed files other programs need: left in place (Keep), or deleted on request (in
    // `deleted` too). A dry run fills them the same way.
    QList<ProtectedFile> protectedKept;
    QList<ProtectedFile> protectedDeleted;
};

// Deletes the file each line of `lines` names (full paths) and then the fixed folders of the
// items ticked in `selection`, never touching anything outside `where.firmware`. Lines naming
// files other programs need are kept unless `choice` says Delete. Nothing is done when the
// firmware folder is not an existing folder or the guard's tables cannot be read.
DeleteReport deleteListed(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                          ProtectedChoice choice = ProtectedChoice::Keep);
// The same after the front end has asked about the files other programs need: `guard` is
// findProtected(where, lines, selection) as the question showed it, so the lines are not
// looked at twice. The caller holds the firmware's lock from that look until this returns.
DeleteReport deleteListed(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                          const GuardReport& guard, ProtectedChoice choice);

// The lines through the guard (`selection` the ticked items whose own packages do not count),
// then deleted, and the fixed folders of the items ticked in `folders` removed; the firmware
// folder is not checked here.
DeleteReport deleteGuarded(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                           const catalogue::Selection& folders, firmwaretree::DeleteMode mode,
                           const firmwaretree::DeleteProgress& progress, ProtectedChoice choice);

// Delete of the items in `selection` without a removal list: the entries Add lists for them,
// then as deleteListed. A list file that cannot be read stops it before anything is deleted. A
// dry run reports what would be deleted and removed, and changes nothing.
DeleteReport deleteSelected(const Locations& where, const catalogue::Selection& selection,
                            firmwaretree::DeleteMode mode = firmwaretree::DeleteMode::Delete,
                            const firmwaretree::DeleteProgress& progress = {},
                            ProtectedChoice choice = ProtectedChoice::Keep);

} // namespace commands
