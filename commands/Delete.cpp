#include "commands/Delete.h"

namespace commands {

DeleteReport deleteListed(const Locations& where, const QStringList& lines,
                          const catalogue::Selection& selection) {
    DeleteReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware == FirmwareCheck::Usable)
        static_cast<ops::DeleteReport&>(report) = ops::DeleteListed(lines, where.firmware, selection);
    return report;
}

} // namespace commands
