#include "commands/Restore.h"

#include "catalogue/Catalogue.h"
#include "ops/Restore.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

namespace commands {

bool RestoreReport::ok() const {
    return firmware == FirmwareCheck::Usable &&
           std::all_of(items.begin(), items.end(), [](const RestoreItemReport& item) {
               return item.outcome == RestoreOutcome::Extracted;
           });
}

QString describeRestoreFailures(const RestoreReport& report) {
    QString failed;
    for (const RestoreItemReport& item : report.items)
        if (item.outcome == RestoreOutcome::Failed)
            failed += QStringLiteral("\n%1: %2").arg(item.archive, item.archiverMessage);
    return failed.isEmpty() ? QString() : QStringLiteral("The archiver failed on:") + failed;
}

RestoreRun::RestoreRun(Locations where, ItemSet selection, QObject* parent)
    : ArchiverCommandRun(std::move(where), selection, parent) {}

RestoreReport planRestore(const Locations& where, const catalogue::Selection& selection) {
    RestoreReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    for (int box : ops::kRestoreOrder) {
        if (!selection.isTicked(box))
            continue;
        RestoreItemReport item;
        item.item = *catalogue::indexOfBox(box);
        item.archiveName = platform::toQString(catalogue::kCatalogue[item.item].archiveName);
        item.archive = archivePath(where, item.archiveName);
        item.outcome =
            platform::existsAsFile(item.archive) ? RestoreOutcome::Pending : RestoreOutcome::Missing;
        report.items.append(item);
    }
    return report;
}

void RestoreRun::start() {
    hold();
    m_report = planRestore(m_where, m_selection);
    m_after.resize(m_report.items.size());
    m_launched.fill(false, m_report.items.size());
    for (const RestoreItemReport& item : std::as_const(m_report.items))
        m_extracting += item.outcome == RestoreOutcome::Pending;
    step(0, m_extracting);
    startReady();
    release();
}

void RestoreRun::runHere() {
    start();
    waitForArchivers();
}

void RestoreRun::startReady() {
    for (qsizetype i = 0; i < m_report.items.size(); ++i) {
        RestoreItemReport& item = m_report.items[i];
        if (item.outcome != RestoreOutcome::Pending || m_launched[i])
            continue;
        if (platform::stopRequested()) {
            item.outcome = RestoreOutcome::Stopped;
            continue;
        }
        const bool ready = std::all_of(m_after[i].begin(), m_after[i].end(), [this](qsizetype earlier) {
            const RestoreOutcome outcome = m_report.items.at(earlier).outcome;
            return outcome != RestoreOutcome::Pending;
        });
        if (!ready)
            continue;
        m_launched[i] = true;
        startArchiver(int(i), extractArguments(m_where, item.archiveName));
    }
}

void RestoreRun::archiverEnded(int id, const ArchiverResult& result) {
    RestoreItemReport& item = m_report.items[id];
    item.outcome = result.succeeded() ? RestoreOutcome::Extracted : RestoreOutcome::Failed;
    item.archiverMessage = result.message;
    ++m_ended;
    step(m_ended, m_extracting);
    startReady();
}

void RestoreRun::beforeFinish() {
    for (const RestoreItemReport& item : std::as_const(m_report.items))
        if (item.outcome == RestoreOutcome::Stopped)
            m_report.stoppedBy = platform::stopSignal();
}

RestoreReport runRestore(const Locations& where, const catalogue::Selection& selection) {
    RestoreRun run(where, ItemSet::copyOf(selection));
    run.runHere();
    return run.report();
}

} // namespace commands
