#include "commands/Restore.h"

#include "catalogue/Catalogue.h"
#include "firmwaretree/Restore.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

#include <QHash>
#include <atomic>
#include <vector>

namespace commands {

namespace {
constexpr int kListingThreads = 4;
constexpr qsizetype kHalfWrittenShown = 5;
}

// A row still Pending counts against success, so a plan with archives to extract is not ok; a
// usable folder with no rows is.
bool RestoreReport::ok() const {
    return firmware == FirmwareCheck::Usable &&
           std::all_of(items.begin(), items.end(), [](const RestoreItemReport& item) {
               return item.outcome == RestoreOutcome::Extracted;
           });
}

QString describeRestoreFailures(const RestoreReport& report) {
    QString failed;
    for (const RestoreItemReport& item : report.items) {
        if (item.outcome != RestoreOutcome::Failed)
            continue;
        for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
            failed += QStringLiteral("\n%1: %2").arg(item.archive, line);
        const qsizetype torn = item.mayBeHalfWritten.size();
        if (torn == 0)
            continue;
        failed += QStringLiteral("\nIt was stopped while writing; these files may be half written:");
        for (qsizetype i = 0; i < torn && i < kHalfWrittenShown; ++i)
            failed += QStringLiteral("\n  ") + item.mayBeHalfWritten.at(i);
        if (torn > kHalfWrittenShown)
            failed += QStringLiteral("\n  ... and %1 more (all in the log)").arg(torn - kHalfWrittenShown);
    }
    return failed.isEmpty() ? QString() : QStringLiteral("The archiver failed on:") + failed;
}

RestoreRun::RestoreRun(Locations where, ItemSet selection, QObject* parent)
    : ArchiverCommandRun(std::move(where), selection, parent) {}

RestoreRun::~RestoreRun() {
    if (m_worker.joinable())
        m_worker.join();
}

RestoreReport planRestore(const Locations& where, const catalogue::Selection& selection) {
    RestoreReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    for (int box : firmwaretree::kRestoreOrder) {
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

void RestoreRun::plan() {
    m_report = planRestore(m_where, m_selection);
    m_after.resize(m_report.items.size());
    m_launched.fill(false, m_report.items.size());
    for (const RestoreItemReport& item : std::as_const(m_report.items))
        m_extracting += item.outcome == RestoreOutcome::Pending;
    step(0, m_extracting);
}

QList<ArchiveListing> RestoreRun::listArchives() const {
    // A few at once: each listing is a process that mostly waits for its start and the disk.
    QList<ArchiveListing> listings(m_report.items.size());
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < listings.size(); i = next++)
            if (m_report.items.at(i).outcome == RestoreOutcome::Pending)
                listings[i] = listArchive(m_where, m_report.items.at(i).archive);
    };
    std::vector<std::thread> helpers;
    for (int n = 1; n < kListingThreads && n < m_extracting; ++n)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return listings;
}

void RestoreRun::listed(const QList<ArchiveListing>& listings) {
    m_listings = listings;
    // Each archive waits for the last earlier one that holds a file it holds too (letter case
    // folded, as the firmware's file system is taken to ignore it); so every file is written by
    // one archiver at a time, the later archive's copy last.
    QHash<QString, qsizetype> lastHolder;
    for (qsizetype i = 0; i < m_report.items.size(); ++i) {
        RestoreItemReport& item = m_report.items[i];
        if (item.outcome != RestoreOutcome::Pending)
            continue;
        const ArchiveListing& listing = m_listings.at(i);
        if (!listing.ok) { // what cannot be listed cannot be extracted either
            item.outcome = RestoreOutcome::Failed;
            item.archiverMessage = listing.message;
            ++m_ended;
            continue;
        }
        for (const ArchiveEntry& entry : listing.entries) {
            if (entry.type == 'd')
                continue;
            const QString name = entry.name.toCaseFolded();
            const auto holder = lastHolder.constFind(name);
            if (holder != lastHolder.cend() && !m_after[i].contains(*holder))
                m_after[i].append(*holder);
            lastHolder.insert(name, i);
        }
    }
    step(m_ended, m_extracting);
    startReady();
}

void RestoreRun::start() {
    hold(); // until the archives are listed and the first ones started
    plan();
    if (m_extracting == 0) { // every archive missing: the report is complete now
        listed(QList<ArchiveListing>(m_report.items.size()));
        release();
        return;
    }
    m_worker = std::thread([this] {
        const QList<ArchiveListing> listings = listArchives();
        QMetaObject::invokeMethod(
            this,
            [this, listings] {
                if (m_worker.joinable())
                    m_worker.join();
                listed(listings);
                release();
            },
            Qt::QueuedConnection);
    });
}

void RestoreRun::runHere() {
    hold();
    plan();
    listed(listArchives());
    release();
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
    item.archiverMessage = result.allLines().join(QLatin1Char('\n'));
    if (result.crashed) // killed in the middle of a file: any file of the archive may be torn
        for (const ArchiveEntry& entry : m_listings.value(id).entries)
            if (entry.type != 'd')
                item.mayBeHalfWritten.append(m_where.firmware + QLatin1Char('/') + entry.name);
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
