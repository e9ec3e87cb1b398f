#include "commands/Delete.h"

#include "commands/Collect.h"
#include "platform/StopRequest.h"

#include <QSet>

namespace commands {

namespace {

// The lines `guard` has looked at deleted, those it protects kept unless `choice` says Delete.
DeleteReport deleteAfterGuard(const Locations& where, const QStringList& lines, const GuardReport& guard,
                              const catalogue::Selection& folders, firmwaretree::DeleteMode mode,
                              const firmwaretree::DeleteProgress& progress, ProtectedChoice choice) {
    DeleteReport report;
    if (guard.failure) {
        report.failure = guard.failure;
        return report;
    }
    QStringList toDelete = lines;
    if (choice == ProtectedChoice::Keep && !guard.files.isEmpty()) {
        QSet<QString> kept;
        for (const ProtectedFile& file : guard.files)
            kept.insert(file.path);
        toDelete.removeIf([&](const QString& line) { return kept.contains(line); });
    }
    static_cast<firmwaretree::DeleteReport&>(report) =
        firmwaretree::DeleteListed(toDelete, where.firmware, folders, mode, progress);
    if (report.stopped)
        report.stoppedBy = platform::stopSignal();
    if (choice == ProtectedChoice::Keep) {
        report.protectedKept = guard.files;
    } else {
        const QSet<QString> deleted(report.deleted.cbegin(), report.deleted.cend());
        for (const ProtectedFile& file : guard.files)
            if (deleted.contains(file.path))
                report.protectedDeleted.append(file);
    }
    return report;
}

} // namespace

DeleteReport deleteGuarded(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                           const catalogue::Selection& folders, firmwaretree::DeleteMode mode,
                           const firmwaretree::DeleteProgress& progress, ProtectedChoice choice) {
    return deleteAfterGuard(where, lines, findProtected(where, lines, ItemSet::copyOf(selection)), folders, mode,
                            progress, choice);
}

DeleteReport deleteListed(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                          ProtectedChoice choice) {
    return deleteListed(where, lines, selection, findProtected(where, lines, ItemSet::copyOf(selection)), choice);
}

DeleteReport deleteListed(const Locations& where, const QStringList& lines, const catalogue::Selection& selection,
                          const GuardReport& guard, ProtectedChoice choice) {
    DeleteReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    report = deleteAfterGuard(where, lines, guard, selection, firmwaretree::DeleteMode::Delete, {}, choice);
    return report;
}

DeleteReport deleteSelected(const Locations& where, const catalogue::Selection& selection,
                            firmwaretree::DeleteMode mode, const firmwaretree::DeleteProgress& progress, ProtectedChoice choice) {
    DeleteReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    const CollectReport listed = collectSelected(where, selection);
    if (listed.failure) {
        report.failure = listed.failure;
        return report;
    }
    return deleteGuarded(where, listed.paths(), selection, selection, mode, progress, choice);
}

} // namespace commands
