#include "commands/Backup.h"

#include "catalogue/Catalogue.h"
#include "commands/ArchiveEntries.h"
#include "lists/Collect.h"
#include "firmwaretree/Delete.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

#include <QHash>

namespace commands {

namespace {

constexpr int kMissedShown = 5;

// Whether the archive holds every file staged for it, each with the size it was staged with;
// empty when it does, else what is wrong.
QString checkArchived(const ArchiveListing& listing, const QList<firmwaretree::StagedFile>& staged) {
    if (!listing.ok)
        return QStringLiteral("The archive could not be checked: ") + listing.message;
    QHash<QString, qint64> sizes;
    for (const ArchiveEntry& entry : listing.entries)
        if (entry.type == 'f')
            sizes.insert(entry.name, entry.size);
    QStringList wrong;
    for (const firmwaretree::StagedFile& file : staged) {
        const auto size = sizes.constFind(file.name);
        if (size == sizes.cend())
            wrong.append(QStringLiteral("%1 is missing").arg(file.name));
        else if (*size != file.size)
            wrong.append(
                QStringLiteral("%1 holds %2 bytes where %3 were staged").arg(file.name).arg(*size).arg(file.size));
    }
    if (wrong.isEmpty())
        return {};
    return QStringLiteral("The archive does not hold what was staged (%1 of %2 files): %3")
        .arg(wrong.size())
        .arg(staged.size())
        .arg(wrong.mid(0, kMissedShown).join(QStringLiteral("; ")));
}

std::size_t itemOfArchive(const QString& archiveName) {
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
        if (platform::toQString(catalogue::kCatalogue[i].archiveName) == archiveName)
            return i;
    return 0; // the walk only names archives of the catalogue
}

} // namespace

// An item still Pending passes, so a dry run, where no archiver sets an outcome, can be ok.
bool BackupReport::ok() const {
    if (firmware != FirmwareCheck::Usable || failure)
        return false;
    return std::all_of(items.begin(), items.end(), [](const BackupItemReport& item) { return item.ok(); });
}

QString describeBackupFailures(const BackupReport& report) {
    QStringList parts;
    for (const BackupItemReport& item : report.items) {
        if (item.missed.isEmpty())
            continue;
        const qsizetype n = item.missed.size();
        QString text =
            n == 1 ? QStringLiteral("%1: 1 file could not be backed up:").arg(item.archiveName)
                   : QStringLiteral("%1: %2 files could not be backed up:").arg(item.archiveName).arg(n);
        for (qsizetype i = 0; i < n && i < kMissedShown; ++i)
            text += QStringLiteral("\n%1 (%2)").arg(item.missed.at(i).path, item.missed.at(i).reason);
        if (n > kMissedShown)
            text += QStringLiteral("\n... and %1 more").arg(n - kMissedShown);
        parts.append(text);
    }
    QString failed;
    for (const BackupItemReport& item : report.items)
        if (item.outcome == ArchiveOutcome::Failed)
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                failed += QStringLiteral("\n%1: %2").arg(item.archive, line);
    if (!failed.isEmpty())
        parts.append(QStringLiteral("The archiver failed on:") + failed);
    return parts.join(QStringLiteral("\n\n"));
}

BackupRun::BackupRun(Locations where, ItemSet selection, QObject* parent)
    : ArchiverCommandRun(std::move(where), selection, parent) {}

BackupRun::~BackupRun() {
    if (m_worker.joinable())
        m_worker.join();
    m_checks.waitForDone();
}

std::optional<platform::FileError> BackupRun::stageAll(const std::function<void(BackupItemReport)>& staged,
                                                       firmwaretree::StageMode mode) const {
    const QString& firmware = m_where.firmware;
    QStringList batch;
    lists::Collector* walk = nullptr;
    auto backupItem = [&](const QString& archiveName) {
        BackupItemReport item;
        item.item = itemOfArchive(archiveName);
        item.archiveName = archiveName;
        item.archive = archivePath(m_where, archiveName);
        // The fixed folders Delete removes for this item go into its archive too, so Return
        // brings back everything Delete took.
        if (platform::stopRequested()) { // the items after the one in hand are not staged
            batch.clear();
            item.outcome = ArchiveOutcome::Stopped;
            staged(std::move(item));
            return;
        }
        const int box = catalogue::kCatalogue[item.item].checkBox;
        for (const firmwaretree::FixedFolder& folder : firmwaretree::kFixedFolders)
            if (firmwaretree::backedUpWith(folder, box, m_selection))
                batch.append(
                    firmwaretree::filesBelowFolder(firmware, platform::toQString(folder.relative), walk->resolver()));
        const firmwaretree::StagedBatch result = firmwaretree::stageBatch(
            batch, firmware, m_where.staging + QLatin1Char('/') + archiveName, walk->resolver(), mode);
        batch.clear();
        item.existing = result.existing;
        item.staged = result.staged;
        item.missed = result.missed;
        item.files = result.sources;
        item.stagedFiles = result.files;
        if (result.stopped)
            item.outcome = ArchiveOutcome::Stopped;
        staged(std::move(item));
    };
    lists::Collector collector(firmware, lists::memoTargets(&batch, backupItem), m_where.lists);
    walk = &collector;
    try {
        collector.CollectSelected(m_selection, lists::cmBackup);
    } catch (const platform::FileError& error) {
        return error;
    }
    return std::nullopt;
}

bool BackupRun::prepare() {
    m_report.firmware = checkFirmwareFolder(m_where.firmware);
    if (m_report.firmware != FirmwareCheck::Usable)
        return false;
    m_staging = std::make_unique<firmwaretree::RunStaging>(m_where.staging);
    if (m_staging->failure()) {
        m_report.failure = m_staging->failure();
        return false;
    }
    // Every command line built from here on names the run's own folder.
    m_where.staging = m_staging->folder();
    return true;
}

void BackupRun::start() {
    m_checkAside = true;
    hold(); // until the staging is over
    if (!prepare()) {
        release();
        return;
    }
    step(0, 2 * m_selection.size());
    m_worker = std::thread([this] {
        const auto failure = stageAll([this](BackupItemReport item) {
            QMetaObject::invokeMethod(
                this, [this, item] { itemStaged(item); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, failure] { stagingDone(failure); }, Qt::QueuedConnection);
    });
}

void BackupRun::runHere() {
    hold();
    if (prepare()) {
        stagingDone(stageAll([this](BackupItemReport item) { itemStaged(std::move(item)); }));
        waitForArchivers();
    } else {
        release();
    }
}

void BackupRun::planHere() {
    m_report.firmware = checkFirmwareFolder(m_where.firmware);
    if (m_report.firmware == FirmwareCheck::Usable)
        m_report.failure = stageAll([this](BackupItemReport item) { m_report.items.append(std::move(item)); },
                                    firmwaretree::StageMode::DryRun);
    finish();
}

void BackupRun::itemStaged(BackupItemReport item) {
    const int id = int(m_report.items.size());
    const QString archiveName = item.archiveName;
    const bool stopped = item.outcome == ArchiveOutcome::Stopped;
    m_report.items.append(std::move(item));
    step(int(m_report.items.size()) + m_archived, 2 * m_selection.size());
    if (stopped)
        return; // half an item's files would make an archive that lacks the rest
    startArchiver(id, addArguments(m_where, archiveName));
}

void BackupRun::stagingDone(std::optional<platform::FileError> failure) {
    if (m_worker.joinable())
        m_worker.join();
    m_report.failure = std::move(failure);
    release();
}

void BackupRun::archiverEnded(int id, const ArchiverResult& result) {
    if (result.succeeded()) {
        // Written only once the archive is seen to hold what was staged. Listing it takes a
        // process: aside, when the caller's thread must stay free.
        const QString archive = m_report.items.at(id).archive;
        if (!m_checkAside) {
            archiveChecked(id, checkArchived(listArchive(m_where, archive), m_report.items.at(id).stagedFiles));
            return;
        }
        hold();
        m_checks.start([this, id, archive, staged = m_report.items.at(id).stagedFiles] {
            const QString unlike = checkArchived(listArchive(m_where, archive), staged);
            QMetaObject::invokeMethod(
                this,
                [this, id, unlike] {
                    archiveChecked(id, unlike);
                    release();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    BackupItemReport& item = m_report.items[id];
    if (result.started && !result.crashed && result.exitCode == kArchiverNothingToAdd &&
             item.existing == 0)
        item.outcome = ArchiveOutcome::NothingToKeep; // nothing to keep is no failure
    else {
        item.outcome = ArchiveOutcome::Failed;
        item.archiverMessage =
            result.message.isEmpty() ? QStringLiteral("The archiver found nothing to add.")
                                     : result.allLines().join(QLatin1Char('\n'));
    }
    ++m_archived;
    step(int(m_report.items.size()) + m_archived, 2 * m_selection.size());
}

void BackupRun::archiveChecked(int id, const QString& unlike) {
    BackupItemReport& item = m_report.items[id];
    item.outcome = unlike.isEmpty() ? ArchiveOutcome::Written : ArchiveOutcome::Failed;
    item.archiverMessage = unlike;
    ++m_archived;
    step(int(m_report.items.size()) + m_archived, 2 * m_selection.size());
}

void BackupRun::beforeFinish() {
    const bool stopped = std::any_of(m_report.items.begin(), m_report.items.end(), [](const auto& item) {
        return item.outcome == ArchiveOutcome::Stopped;
    });
    if (stopped)
        m_report.stoppedBy = platform::stopSignal();
    m_staging.reset(); // the archivers are done with it
}

// No archiver is left running when `run` is destroyed, since runHere() waits for them all.
BackupReport runBackup(const Locations& where, const catalogue::Selection& selection) {
    BackupRun run(where, ItemSet::copyOf(selection));
    run.runHere();
    return run.report();
}

BackupReport planBackup(const Locations& where, const catalogue::Selection& selection) {
    BackupRun run(where, ItemSet::copyOf(selection));
    run.planHere();
    return run.report();
}

} // namespace commands
