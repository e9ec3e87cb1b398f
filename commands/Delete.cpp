#include "commands/Delete.h"

#include "commands/Collect.h"
#include "platform/StopRequest.h"

namespace commands {

DeleteReport deleteListed(const Locations& where, const QStringList& lines,
                          const catalogue::Selection& selection) {
    DeleteReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware == FirmwareCheck::Usable)
        static_cast<ops::DeleteReport&>(report) = ops::DeleteListed(lines, where.firmware, selection);
    if (report.stopped)
        report.stoppedBy = platform::stopSignal();
    return report;
}

DeleteReport deleteSelected(const Locations& where, const catalogue::Selection& selection,
                            ops::DeleteMode mode, const ops::DeleteProgress& progress) {
    DeleteReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    const CollectReport listed = collectSelected(where, selection);
    if (listed.failure) {
        report.failure = listed.failure;
        return report;
    }
    static_cast<ops::DeleteReport&>(report) =
        ops::DeleteListed(listed.paths(), where.firmware, selection, mode, progress);
    if (report.stopped)
        report.stoppedBy = platform::stopSignal();
    return report;
}

} // namespace commands
