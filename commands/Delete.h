#pragma once
// Delete as a command: the removal list's files, then the fixed folders of the ticked items.
#include "catalogue/Selection.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "ops/Delete.h"
#include "platform/FileError.h"

#include <optional>

namespace commands {

struct DeleteReport : ops::DeleteReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was deleted
    // deleteSelected: a list file that could not be read; nothing was deleted.
    std::optional<platform::FileError> failure;
    // The signal that stopped the walk before every entry was visited, or 0.
    int stoppedBy = 0;
};

// Deletes the file each line of `lines` names (full paths) and then the fixed folders of the
// items ticked in `selection`, never touching anything outside `where.firmware`. Nothing is
// done when the firmware folder is not an existing folder.
DeleteReport deleteListed(const Locations& where, const QStringList& lines,
                          const catalogue::Selection& selection);

// Delete of the items in `selection` without a removal list: the entries Add lists for them,
// then deleteListed. A list file that cannot be read stops it before anything is deleted. A
// dry run reports what would be deleted and removed, and changes nothing.
DeleteReport deleteSelected(const Locations& where, const catalogue::Selection& selection,
                            ops::DeleteMode mode = ops::DeleteMode::Delete,
                            const ops::DeleteProgress& progress = {});

} // namespace commands
