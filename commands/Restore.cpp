#include "commands/Restore.h"

#include "catalogue/Catalogue.h"
#include "ops/Restore.h"
#include "platform/FileSystem.h"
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
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                failed += QStringLiteral("\n%1: %2").arg(item.archive, line);
    return failed.isEmpty() ? QString() : QStringLiteral("The archiver failed on:") + failed;
}

RestoreRun::RestoreRun(Locations where, ItemSet selection, QObject* parent)
    : CommandRun(parent), m_where(std::move(where)), m_selection(selection),
      m_archivers(archiverProgram(m_where)) {
    connect(&m_archivers, &ArchiverRuns::finished, this, &RestoreRun::archiverEnded);
}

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
    m_report = planRestore(m_where, m_selection);
    for (qsizetype i = 0; i < m_report.items.size(); ++i) {
        if (m_report.items.at(i).outcome != RestoreOutcome::Pending)
            continue;
        ++m_extracting;
        m_archivers.start(int(i), extractArguments(m_where, m_report.items.at(i).archiveName));
    }
    m_started = true;
    step(m_ended, m_extracting);
    finishWhenIdle();
}

void RestoreRun::runHere() {
    start();
    m_archivers.waitForAll();
}

void RestoreRun::archiverEnded(int id, const ArchiverResult& result) {
    RestoreItemReport& item = m_report.items[id];
    item.outcome = result.succeeded() ? RestoreOutcome::Extracted : RestoreOutcome::Failed;
    item.archiverMessage = result.allLines().join(QLatin1Char('\n'));
    ++m_ended;
    if (m_started)
        step(m_ended, m_extracting);
    finishWhenIdle();
}

void RestoreRun::finishWhenIdle() {
    if (m_started && m_archivers.running() == 0)
        finish();
}

RestoreReport runRestore(const Locations& where, const catalogue::Selection& selection) {
    RestoreRun run(where, ItemSet::copyOf(selection));
    run.runHere();
    return run.report();
}

} // namespace commands
