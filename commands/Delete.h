#pragma once
// Delete as a command: the removal list's files, then the fixed folders of the ticked items.
#include "catalogue/Selection.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "ops/Delete.h"

namespace commands {

struct DeleteReport : ops::DeleteReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was deleted
};

// Deletes the file each line of `lines` names (full paths) and then the fixed folders of the
// items ticked in `selection`, never touching anything outside `where.firmware`. Nothing is
// done when the firmware folder is not an existing folder.
DeleteReport deleteListed(const Locations& where, const QStringList& lines,
                          const catalogue::Selection& selection);

} // namespace commands
