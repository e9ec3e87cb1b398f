/*
 * Turns the reports of the command layer into Outcomes, each holding tab-separated text lines, a
 * JSON object and a list of failures, and prints nothing of its results itself. The commands that
 * change the firmware or the backups share one path: open a log record unless it is a dry run, do
 * or plan the work, translate the report, then close the record. Backup and restore drive a run
 * object that must be given its lock, started and waited for before its report is read, while the
 * others call a function that returns the finished report. A failure is added to the Outcome
 * beside whatever was found, so partial results still reach the caller. Text and JSON are built
 * side by side from the same report, so a change to one usually needs its counterpart in the
 * other.
 */
#include "cli/Commands.h"

#include "catalogue/Catalogue.h"
#include "cli/Progress.h"
#include "commands/ActionLog.h"
#include "commands/Backup.h"
#include "commands/Collect.h"
#include "commands/Delete.h"
#include "commands/Guard.h"
#include "commands/Restore.h"
#include "commands/Scan.h"
#include "commands/Survey.h"
#include "commands/Verify.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <optional>

namespace cli {

namespace {

// The records of a command that ran (not a dry run) go into the action log, which the window
// writes too: the started one before the command touches anything, the result after. A log
// that cannot be written is one more failure of the run, after the work.
template <class Report>
void recordInLog(Outcome& outcome, std::optional<commands::CommandRecord>& record, const Report& report) {
    // An empty record is how a dry run arrives here, so callers can call this without testing
    // dryRun again.
    if (!record)
        return;
    // A result from finish() means the log could not be written. It becomes a failure on the
    // Outcome and leaves the lines and JSON gathered so far untouched.
    if (const auto failure = record->finish(report))
        outcome.fail(failure->file(),
                     QStringLiteral("the action log could not be written: ") + failure->reason());
}

// Returns an empty optional for a dry run, which recordInLog later takes as nothing to close.
// Callers must call this before the work begins, because constructing the record is what puts the
// start into the log.
std::optional<commands::CommandRecord> startRecord(const commands::Locations& where, const QString& command,
                                                    const commands::ItemSet& items, bool dryRun) {
    std::optional<commands::CommandRecord> record;
    // The record is built in place inside the optional, so there is no temporary record that would
    // have to be moved or copied.
    if (!dryRun)
        record.emplace(where, command, items);
    return record;
}

// The item is an index into kCatalogue and is not range-checked, so it must be below
// kCatalogue.size(). The result is the name used for an item in the text lines and the JSON alike.
QString nameOf(std::size_t item) {
    return platform::toQString(catalogue::kCatalogue[item].archiveName);
}

// Lets callers pass a report's optional failure straight through; an empty one adds nothing.
void failOn(Outcome& outcome, const std::optional<platform::FileError>& failure) {
    if (failure)
        outcome.fail(failure->file(), failure->reason());
}

QJsonArray jsonArray(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}

// Files other programs need: a line ends in TAB "protected: needed by ..." (cut -f1 gives the
// path alone), and the JSON document carries them as "protected".
QString neededBy(const commands::ProtectedFile& file) {
    return QStringLiteral("needed by ") + commands::describeUsers(file.neededBy);
}

// The leading tab makes the mark a column of its own, so it can be appended directly to a path or
// to a line that ends in one.
QString protectedMark(const commands::ProtectedFile& file) {
    return QStringLiteral("\tprotected: ") + neededBy(file);
}

// Keeps the order of the files given, and yields an empty array rather than no value when there
// are none.
QJsonArray jsonProtected(const QList<commands::ProtectedFile>& files) {
    QJsonArray array;
    for (const commands::ProtectedFile& file : files)
        array.append(QJsonObject{{QStringLiteral("path"), file.path},
                                 {QStringLiteral("needed_by"), commands::describeUsers(file.neededBy)}});
    return array;
}

// The guard's verdict on `paths`, a table that cannot be read counted as a failure.
QHash<QString, commands::ProtectedFile> guardOf(Outcome& outcome, const commands::Locations& where,
                                                const QStringList& paths, const commands::ItemSet& items,
                                                QJsonArray& json) {
    // The items go in beside the paths, so the verdict depends on the selection as well as on the
    // files themselves.
    const commands::GuardReport guard = commands::findProtected(where, paths, items);
    failOn(outcome, guard.failure);
    // Callers look files up by path while they walk their own lists, so a hash spares them a
    // search through guard.files for each entry. Should a path occur twice, the later entry wins
    // here, while the JSON array keeps both.
    QHash<QString, commands::ProtectedFile> byPath;
    for (const commands::ProtectedFile& file : guard.files)
        byPath.insert(file.path, file);
    // The caller's array is replaced, not extended.
    json = jsonProtected(guard.files);
    return byPath;
}

// Runs a command that goes on after its start, showing its steps until it has finished.
void follow(commands::CommandRun& run, Progress& progress, const QString& what) {
    QObject::connect(&run, &commands::CommandRun::progress, &run,
                     [&](int done, int total) { progress.show(done, total, what); });
}

} // namespace

// Needs no firmware folder, as everything comes from the built-in catalogue. The loop runs by
// index because nameOf() takes one, and the output keeps the catalogue's order.
Outcome listItems() {
    Outcome outcome{QStringLiteral("items")};
    QJsonArray items;
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
        const QString name = nameOf(i);
        const QString caption = platform::toQString(catalogue::kCatalogue[i].englishName);
        outcome.lines.append(name + QLatin1Char('\t') + caption);
        items.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("caption"), caption}});
    }
    outcome.json.insert(QStringLiteral("items"), items);
    return outcome;
}

// Prints just the names of the items found, one to a line. A scan failure is added next to them,
// so a non-empty list does not by itself mean that the scan was complete.
Outcome scan(const commands::Locations& where) {
    Outcome outcome{QStringLiteral("scan")};
    const commands::ScanReport report = commands::scanPresence(where);
    QStringList found;
    for (std::size_t item : report.found().indices())
        found.append(nameOf(item));
    failOn(outcome, report.failure);
    outcome.lines = found;
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("found"), jsonArray(found));
    return outcome;
}

// Collects the files first and asks the guard about those paths second, because each line needs
// the verdict before it can be written.
Outcome list(const commands::Locations& where, const commands::ItemSet& items) {
    Outcome outcome{QStringLiteral("list")};
    const commands::CollectReport report = commands::collectSelected(where, items);
    QJsonArray protectedJson;
    // Has to come before the loop below: it fills protectedJson and yields the lookup that decides
    // which lines are marked.
    const auto guarded = guardOf(outcome, where, report.paths(), items, protectedJson);
    QJsonArray entries;
    for (const commands::ListEntry& entry : report.entries) {
        const auto found = guarded.constFind(entry.path);
        // An unprotected file gives the bare path and a protected one the path plus its mark. The
        // JSON entries carry no mark, so a reader of the JSON matches their path against the
        // separate "protected" array.
        outcome.lines.append(found == guarded.cend() ? entry.path : entry.path + protectedMark(*found));
        entries.append(
            QJsonObject{{QStringLiteral("item"), nameOf(entry.item)}, {QStringLiteral("path"), entry.path}});
    }
    failOn(outcome, report.failure);
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("entries"), entries);
    outcome.json.insert(QStringLiteral("protected"), protectedJson);
    return outcome;
}

// Produces a line per protected file, a line per item, then the total and the megabytes, in that
// order.
Outcome measure(const commands::Locations& where, const commands::ItemSet& items) {
    Outcome outcome{QStringLiteral("measure")};
    const commands::MeasureReport report = commands::measureSelected(where, items);
    failOn(outcome, report.failure);
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    // Without a measurement the JSON holds "firmware" but no "items", "total" or "protected" key,
    // so a missing measurement cannot be mistaken for a size of zero.
    if (!report.measured())
        return outcome;
    // Files other programs need lead, so the last line stays the megabytes.
    QJsonArray protectedJson;
    // The guard is asked directly here rather than through guardOf(), since the files are listed
    // by themselves and no lookup by path is needed.
    const commands::GuardReport guard = commands::findProtected(where, report.entries, items);
    failOn(outcome, guard.failure);
    for (const commands::ProtectedFile& file : guard.files)
        outcome.lines.append(QStringLiteral("protected\t") + file.path + QLatin1Char('\t') + neededBy(file));
    outcome.json.insert(QStringLiteral("protected"), jsonProtected(guard.files));
    QJsonArray sizes;
    qint64 files = 0;
    for (const commands::ItemSize& size : report.items) {
        // Cast to the signed 64-bit type that QJsonValue accepts for integers.
        const qint64 bytes = qint64(size.bytes);
        outcome.lines.append(QStringLiteral("%1\t%2\t%3").arg(nameOf(size.item)).arg(bytes).arg(size.files));
        sizes.append(QJsonObject{{QStringLiteral("item"), nameOf(size.item)},
                                 {QStringLiteral("bytes"), bytes},
                                 {QStringLiteral("files"), size.files}});
        // The report supplies the byte total, but the file total is added up here: items with 3
        // and 4 files give "total", the bytes, and 7.
        files += size.files;
    }
    const qint64 total = qint64(report.totalBytes);
    // The decimal sign follows the system locale, in the JSON too, where this value is a string. A
    // program that needs to calculate should read the "bytes" number instead.
    const QString megabytes = report.megabytes(QLocale::system().decimalPoint());
    outcome.lines.append(QStringLiteral("total\t%1\t%2").arg(total).arg(files));
    outcome.lines.append(megabytes + QStringLiteral(" MB"));
    outcome.json.insert(QStringLiteral("items"), sizes);
    outcome.json.insert(QStringLiteral("total"), QJsonObject{{QStringLiteral("bytes"), total},
                                                             {QStringLiteral("files"), files},
                                                             {QStringLiteral("megabytes"), megabytes}});
    return outcome;
}

// Writes the archives, or in a dry run only plans them, and reports both through the same loop.
// The lock is taken by value, so the caller has to move or hand over its own.
Outcome backup(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
               Progress& progress, commands::FirmwareLock lock) {
    Outcome outcome{QStringLiteral("backup")};
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("dryRun"), dryRun);
    // Stands before the run is started so that the log shows the start even if the work does not
    // come to its end.
    auto record = startRecord(where, QStringLiteral("Backup"), items, dryRun);
    commands::BackupRun run(where, items);
    // Hand the lock over before start(), so that the run has it from its first step. This also
    // happens in a dry run, where the run object is never started.
    run.holdLock(std::move(lock));
    // Declared outside the branch because the report reference below may refer to it until the end
    // of the function.
    commands::BackupReport planned;
    if (dryRun) {
        planned = commands::planBackup(where, items);
    } else {
        follow(run, progress, QStringLiteral("backup"));
        run.start();
        run.wait();
        progress.clear();
    }
    // From here on both modes are read alike. For a real run this is valid only after wait() has
    // returned; reading it earlier could show items still in progress.
    const commands::BackupReport& report = dryRun ? planned : run.report();
    QJsonArray reports;
    for (const commands::BackupItemReport& item : report.items) {
        QString outcomeText;
        // The text chosen here goes into the JSON in both modes. Failed and Stopped also add
        // failures, whereas NothingToKeep is an ordinary result and adds none.
        switch (item.outcome) {
        case commands::ArchiveOutcome::Written:
            outcomeText = QStringLiteral("written");
            break;
        case commands::ArchiveOutcome::NothingToKeep:
            outcomeText = QStringLiteral("nothing to keep");
            break;
        case commands::ArchiveOutcome::Failed:
            outcomeText = QStringLiteral("failed");
            // Each line of the message becomes a failure of its own, so "a\nb" gives two. An empty
            // message splits into one empty string, so the item still counts as failed.
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                outcome.fail(item.archive, line);
            break;
        case commands::ArchiveOutcome::Pending: // staged nothing in a dry run
            outcomeText = QStringLiteral("would write");
            break;
        case commands::ArchiveOutcome::Stopped:
            outcomeText = QStringLiteral("stopped");
            // The item did not fail by itself: the run was ended by a signal, which is held once
            // for the whole report and not for each item.
            outcome.fail(item.archive, QStringLiteral("not archived: stopped by %1; the archive is as it was")
                                           .arg(platform::signalName(report.stoppedBy)));
            break;
        }
        // Missed files are reported whatever the outcome, so an archive that was written can still
        // come with failures. The folder and the path are joined without adding a separator, so
        // one of them has to bring it. The JSON below keeps the path as the report gives it.
        for (const firmwaretree::MissedFile& missed : item.missed)
            outcome.fail(where.firmware + platform::toNative(missed.path), missed.reason);
        if (dryRun) {
            outcome.lines.append(QStringLiteral("%1\twould write %2 from %3 files")
                                     .arg(nameOf(item.item), item.archive)
                                     .arg(item.files.size()));
            for (const QString& file : item.files)
                outcome.lines.append(QStringLiteral("  ") + file);
        } else {
            // With 3 files staged and 5 existing this reads "3 of 5 files", which shows at a
            // glance that an archive is incomplete.
            outcome.lines.append(QStringLiteral("%1\t%2\t%3 of %4 files\t%5")
                                     .arg(nameOf(item.item), outcomeText)
                                     .arg(item.staged)
                                     .arg(item.existing)
                                     .arg(item.archive));
        }
        QJsonObject json{
            {QStringLiteral("item"), nameOf(item.item)}, {QStringLiteral("archive"), item.archive},
            {QStringLiteral("outcome"), outcomeText},    {QStringLiteral("existing"), item.existing},
            {QStringLiteral("staged"), item.staged},     {QStringLiteral("message"), item.archiverMessage}};
        QJsonArray missed;
        for (const firmwaretree::MissedFile& file : item.missed)
            missed.append(
                QJsonObject{{QStringLiteral("path"), file.path}, {QStringLiteral("reason"), file.reason}});
        json.insert(QStringLiteral("missed"), missed);
        // The file names are listed only for a dry run; after a real run the JSON carries the
        // counts and the missed files.
        if (dryRun)
            json.insert(QStringLiteral("files"), jsonArray(item.files));
        reports.append(json);
    }
    failOn(outcome, report.failure);
    // Comes after the report's own failures have been added, so a log that could not be written is
    // listed behind them.
    recordInLog(outcome, record, report);
    outcome.json.insert(QStringLiteral("items"), reports);
    return outcome;
}

// Deletes the selected files, or shows what would be deleted. The two flags are independent:
// verified picks the function that does the work, and deleteProtected is passed on to either one.
Outcome deleteItems(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                    bool deleteProtected, bool verified, Progress& progress) {
    Outcome outcome{QStringLiteral("delete")};
    auto record = startRecord(where, QStringLiteral("Delete"), items, dryRun);
    const firmwaretree::DeleteMode mode = dryRun ? firmwaretree::DeleteMode::DryRun : firmwaretree::DeleteMode::Delete;
    // Captures progress by reference, which holds because the callback is used only by the calls
    // below, within this function.
    const auto shown = [&](int done, int total) { progress.show(done, total, QStringLiteral("delete")); };
    const commands::ProtectedChoice choice =
        deleteProtected ? commands::ProtectedChoice::Delete : commands::ProtectedChoice::Keep;
    // VerifiedDeleteReport extends DeleteReport, so one variable serves both ways of deleting. The
    // plain way assigns only the base part and leaves the list of kept files empty.
    commands::VerifiedDeleteReport checked;
    if (verified)
        checked = commands::deleteVerified(where, items, mode, shown, choice);
    else
        static_cast<commands::DeleteReport&>(checked) = commands::deleteSelected(where, items, mode, shown, choice);
    // Everything common to both ways is read through the base part. The log is given this
    // reference too, so the files a verified delete kept are reported only at the end, from
    // checked.
    const commands::DeleteReport& report = checked;
    progress.clear();
    // Used by the dry run to mark those of the deleted files that other programs need; a real run
    // lists them on lines of their own instead.
    QHash<QString, commands::ProtectedFile> deletedProtected;
    for (const commands::ProtectedFile& file : report.protectedDeleted)
        deletedProtected.insert(file.path, file);
    // A dry run shows protected files that would be kept as plain lines. A real run turns the same
    // list into failures.
    if (dryRun) {
        for (const QString& file : report.deleted) {
            const auto found = deletedProtected.constFind(file);
            outcome.lines.append(QStringLiteral("would delete\t") + file +
                                 (found == deletedProtected.cend() ? QString() : protectedMark(*found)));
        }
        for (const commands::ProtectedFile& file : report.protectedKept)
            outcome.lines.append(QStringLiteral("would keep\t") + file.path + protectedMark(file));
        for (const QString& folder : report.removedFolders)
            outcome.lines.append(QStringLiteral("would remove\t") + folder);
    } else {
        // A real run prints the number of files and not their paths; the full list is in the JSON
        // under "deleted".
        outcome.lines.append(QStringLiteral("deleted\t%1 files").arg(report.deleted.size()));
        for (const commands::ProtectedFile& file : report.protectedDeleted)
            outcome.lines.append(QStringLiteral("deleted protected\t") + file.path + QLatin1Char('\t') +
                                 neededBy(file));
        for (const QString& folder : report.removedFolders)
            outcome.lines.append(QStringLiteral("removed\t") + folder);
        // Kept on purpose, and still a reason for a script to stop and look.
        for (const commands::ProtectedFile& file : report.protectedKept)
            outcome.fail(file.path, QStringLiteral("kept: other programs need it (") + neededBy(file) +
                                        QStringLiteral("); --delete-protected deletes it too"));
    }
    // The reasons are a parallel list matched by index. value(i) gives an empty string when there
    // is no reason at that index, where at(i) would require one to exist.
    for (qsizetype i = 0; i < report.notDeleted.size(); ++i)
        outcome.fail(report.notDeleted.at(i),
                     QStringLiteral("could not be deleted: ") + report.notDeletedReasons.value(i));
    for (const QString& path : report.outside)
        outcome.fail(path, QStringLiteral("lies outside the firmware folder; passed over"));
    failOn(outcome, report.failure);
    // stoppedBy counts as false unless a signal ended the work, and the message states how far it
    // had come.
    if (report.stoppedBy)
        outcome.fail(where.firmware, QStringLiteral("stopped by %1 after %2 files were deleted; the rest were not")
                                         .arg(platform::signalName(report.stoppedBy))
                                         .arg(report.deleted.size()));
    recordInLog(outcome, record, report);
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("dryRun"), dryRun);
    outcome.json.insert(QStringLiteral("deleted"), jsonArray(report.deleted));
    outcome.json.insert(QStringLiteral("removedFolders"), jsonArray(report.removedFolders));
    outcome.json.insert(QStringLiteral("notDeleted"), jsonArray(report.notDeleted));
    outcome.json.insert(QStringLiteral("outside"), jsonArray(report.outside));
    outcome.json.insert(QStringLiteral("deleteProtected"), deleteProtected);
    // Which files this key names depends on "deleteProtected" written just above it: true means
    // the protected files deleted, false those kept. Readers need both keys.
    outcome.json.insert(QStringLiteral("protected"),
                        jsonProtected(deleteProtected ? report.protectedDeleted : report.protectedKept));
    // The "kept" key exists only for a verified delete, even if its list is empty. Each kept file
    // is a failure, and unlike the protected files above, this holds in a dry run as well.
    if (verified) {
        QStringList kept;
        for (const commands::KeptFile& file : checked.kept) {
            outcome.fail(file.path, file.reason);
            kept.append(file.path);
        }
        outcome.json.insert(QStringLiteral("kept"), jsonArray(kept));
    }
    return outcome;
}

// Compares the firmware with the archives and changes neither, so it takes no lock and opens no
// log record.
Outcome verify(const commands::Locations& where, const commands::ItemSet& items) {
    Outcome outcome{QStringLiteral("verify")};
    const commands::VerifyReport report = commands::verifySelected(where, items);
    failOn(outcome, report.failure);
    QJsonArray reports;
    for (const commands::ItemVerification& item : report.items) {
        // The order matters: a missing archive is named as such before any read error is
        // considered, and the counts are printed only when neither applies. "no backup" is not a
        // failure in itself; one follows below if the item's lists hold files.
        if (item.archiveMissing)
            outcome.lines.append(QStringLiteral("%1\tno backup\t%2").arg(nameOf(item.item), item.archive));
        else if (!item.archiveError.isEmpty())
            outcome.lines.append(QStringLiteral("%1\tbackup unreadable\t%2").arg(nameOf(item.item), item.archive));
        else
            outcome.lines.append(QStringLiteral("%1\t%2 same, %3 differ, %4 not in backup, %5 only in backup\t%6")
                                     .arg(nameOf(item.item))
                                     .arg(item.same)
                                     .arg(item.differs.size())
                                     .arg(item.notInBackup.size())
                                     .arg(item.onlyInBackup.size())
                                     .arg(item.archive));
        // The paths follow their item's summary line and do not repeat its name, so the order of
        // the lines is what ties them to the item.
        for (const QString& path : item.differs)
            outcome.lines.append(QStringLiteral("differs\t") + path);
        for (const QString& path : item.notInBackup)
            outcome.lines.append(QStringLiteral("not in backup\t") + path);
        for (const QString& path : item.onlyInBackup)
            outcome.lines.append(QStringLiteral("only in backup\t") + path);

        // The summary line says only that the backup is unreadable; the reason goes into the
        // failure.
        if (!item.archiveError.isEmpty())
            outcome.fail(item.archive, item.archiveError);
        for (const commands::CheckedFile& file : item.unreadable)
            outcome.fail(file.path, QStringLiteral("could not be read to compare it: ") + file.reason);
        // Counts the files whose present content the archive does not hold. With 2 that differ and
        // 1 not in the backup the message says 3 files. Files found only in the backup are left
        // out, since the firmware holds nothing there that could be lost, and unreadable files
        // have failures of their own.
        const qsizetype unsafe = item.differs.size() + item.notInBackup.size();
        if (unsafe > 0)
            outcome.fail(item.archive,
                         unsafe == 1 ? QStringLiteral("1 file the firmware holds is not in it unchanged")
                                     : QStringLiteral("%1 files the firmware holds are not in it unchanged")
                                           .arg(unsafe));
        reports.append(QJsonObject{{QStringLiteral("item"), nameOf(item.item)},
                                   {QStringLiteral("archive"), item.archive},
                                   {QStringLiteral("archive_missing"), item.archiveMissing},
                                   {QStringLiteral("same"), item.same},
                                   {QStringLiteral("differs"), jsonArray(item.differs)},
                                   {QStringLiteral("not_in_backup"), jsonArray(item.notInBackup)},
                                   {QStringLiteral("only_in_backup"), jsonArray(item.onlyInBackup)}});
    }
    outcome.json.insert(QStringLiteral("items"), reports);
    return outcome;
}

// Follows the same course as backup(), and in a dry run adds a comparison of each archive with the
// files it would write.
Outcome restore(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                Progress& progress, commands::FirmwareLock lock) {
    Outcome outcome{QStringLiteral("restore")};
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("dryRun"), dryRun);
    // The log knows this command as "Return", while the Outcome is named "restore".
    auto record = startRecord(where, QStringLiteral("Return"), items, dryRun);
    commands::RestoreRun run(where, items);
    // As in backup(), the lock must be with the run before start().
    run.holdLock(std::move(lock));
    commands::RestoreReport planned;
    if (dryRun) {
        planned = commands::planRestore(where, items);
    } else {
        follow(run, progress, QStringLiteral("restore"));
        run.start();
        run.wait();
        progress.clear();
    }
    const commands::RestoreReport& report = dryRun ? planned : run.report();
    // A dry run also names what each archive would write.
    const commands::RestorePreview preview = dryRun ? commands::previewRestore(where, items) : commands::RestorePreview();
    QJsonArray reports;
    // Goes by index because the dry run pairs each item with the preview entry at the same
    // position.
    for (qsizetype i = 0; i < report.items.size(); ++i) {
        const commands::RestoreItemReport& item = report.items.at(i);
        QString outcomeText;
        // A missing archive is a failure in a dry run too, so a restore that lacks a backup shows
        // up before anything is written.
        switch (item.outcome) {
        case commands::RestoreOutcome::Extracted:
            outcomeText = QStringLiteral("extracted");
            break;
        case commands::RestoreOutcome::Pending: // found, and not extracted in a dry run
            outcomeText = QStringLiteral("would extract");
            break;
        case commands::RestoreOutcome::Missing:
            outcomeText = QStringLiteral("missing");
            outcome.fail(item.archive, QStringLiteral("no such archive"));
            break;
        case commands::RestoreOutcome::Failed:
            outcomeText = QStringLiteral("failed");
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                outcome.fail(item.archive, line);
            // These paths are failures besides the archiver's own message, as each names a file in
            // the firmware whose content can no longer be relied on.
            for (const QString& path : item.mayBeHalfWritten)
                outcome.fail(path, QStringLiteral("may be half written: the archiver of %1 was stopped")
                                       .arg(item.archive));
            break;
        case commands::RestoreOutcome::Stopped:
            outcomeText = QStringLiteral("stopped");
            outcome.fail(item.archive, QStringLiteral("not extracted: stopped by %1").arg(platform::signalName(report.stoppedBy)));
            break;
        }
        // Only archives that were, or would be, extracted get a line. The remaining outcomes reach
        // the user as failures, and the JSON below holds them all.
        if (item.outcome == commands::RestoreOutcome::Extracted ||
            item.outcome == commands::RestoreOutcome::Pending)
            outcome.lines.append(
                QStringLiteral("%1\t%2\t%3").arg(nameOf(item.item), outcomeText, item.archive));
        QJsonObject json{{QStringLiteral("item"), nameOf(item.item)},
                         {QStringLiteral("archive"), item.archive},
                         {QStringLiteral("outcome"), outcomeText},
                         {QStringLiteral("message"), item.archiverMessage}};
        // The preview visits the same archives in the same order.
        if (dryRun && i < preview.items.size() && preview.items.at(i).archive == item.archive &&
            !preview.items.at(i).missing) {
            // Reached only if the entry exists, names this very archive and did not find it
            // missing. Otherwise the JSON object has no "create", "overwrite" or "same" key, which
            // prevents one archive's files from being shown under another.
            const commands::ArchivePreview& writes = preview.items.at(i);
            for (const QString& path : writes.create)
                outcome.lines.append(QStringLiteral("create ") + path);
            for (const QString& path : writes.overwrite)
                outcome.lines.append(QStringLiteral("overwrite ") + path);
            outcome.lines.append(QStringLiteral("same %1").arg(writes.same));
            // An archive that was found may still be unreadable; this makes the dry run report it
            // as a failure.
            if (!writes.archiveError.isEmpty())
                outcome.fail(writes.archive, writes.archiveError);
            for (const commands::CheckedFile& file : writes.unreadable)
                outcome.fail(file.path, QStringLiteral("could not be read to compare it: ") + file.reason);
            // Refused names are failures and appear in none of the three JSON keys below.
            for (const QString& name : writes.refused)
                outcome.fail(writes.archive, QStringLiteral("holds \"%1\", which Return refuses as it lies outside the firmware").arg(name));
            json.insert(QStringLiteral("create"), jsonArray(writes.create));
            json.insert(QStringLiteral("overwrite"), jsonArray(writes.overwrite));
            json.insert(QStringLiteral("same"), writes.same);
        }
        reports.append(json);
    }
    // Does nothing after a dry run, whose record is empty.
    recordInLog(outcome, record, report);
    outcome.json.insert(QStringLiteral("items"), reports);
    return outcome;
}

// Reports what the firmware holds, per catalogue item and per application outside the catalogue,
// and writes lists for the latter only if a folder is given.
Outcome survey(const commands::Locations& where, const std::optional<QString>& listFolder) {
    Outcome outcome{QStringLiteral("survey")};
    const commands::SurveyReport report = commands::surveyFirmware(where);
    // A survey can have several failures, unlike the single optional one that failOn() handles,
    // and its findings are still reported after them.
    for (const platform::FileError& failure : report.failures)
        outcome.fail(failure.file(), failure.reason());
    outcome.lines.append(QStringLiteral("firmware\t%1\t%2 files\t%3 bytes")
                             .arg(where.firmware)
                             .arg(report.files)
                             .arg(report.bytes));
    outcome.lines.append(QStringLiteral("languages\t") + report.languages.join(QLatin1Char(' ')));
    QJsonArray items;
    for (const commands::ItemContents& item : report.items) {
        const QString name = nameOf(item.item);
        outcome.lines.append(QStringLiteral("item\t%1\t%2 files\t%3 bytes\t%4 stale")
                                 .arg(name)
                                 .arg(item.files.size())
                                 .arg(item.bytes())
                                 .arg(item.stale.size()));
        QJsonArray stale;
        // The item's line above gives only the number of stale lines; here each one follows with
        // the list it stands in.
        for (const commands::StaleLine& line : item.stale) {
            // The overload with three strings replaces all markers in one pass, so a "%2" inside a
            // listed line stays as it is.
            outcome.lines.append(QStringLiteral("stale\t%1\t%2\t%3").arg(name, line.list, line.line));
            stale.append(QJsonObject{{QStringLiteral("list"), line.list}, {QStringLiteral("line"), line.line}});
        }
        // "files" is a number here and in "total", but an array of paths and sizes under
        // "unknown_applications".
        items.append(QJsonObject{{QStringLiteral("item"), name},
                                 {QStringLiteral("files"), item.files.size()},
                                 {QStringLiteral("bytes"), item.bytes()},
                                 {QStringLiteral("stale"), stale}});
    }
    QJsonArray applications;
    for (const commands::ApplicationFiles& application : report.unknownApplications) {
        outcome.lines.append(QStringLiteral("application\t%1\t%2 files\t%3 bytes")
                                 .arg(application.name)
                                 .arg(application.files.size())
                                 .arg(application.bytes()));
        QJsonArray files;
        for (const commands::FoundFile& file : application.files) {
            outcome.lines.append(QStringLiteral("file\t%1\t%2\t%3").arg(application.name, file.path).arg(file.bytes));
            files.append(QJsonObject{{QStringLiteral("path"), file.path}, {QStringLiteral("bytes"), file.bytes}});
        }
        applications.append(QJsonObject{{QStringLiteral("name"), application.name},
                                        {QStringLiteral("files"), files},
                                        {QStringLiteral("bytes"), application.bytes()}});
    }
    outcome.json.insert(QStringLiteral("firmware"), where.firmware);
    outcome.json.insert(QStringLiteral("total"), QJsonObject{{QStringLiteral("files"), report.files},
                                                             {QStringLiteral("bytes"), report.bytes}});
    outcome.json.insert(QStringLiteral("languages"), jsonArray(report.languages));
    outcome.json.insert(QStringLiteral("items"), items);
    outcome.json.insert(QStringLiteral("unknown_applications"), applications);
    // The "written" key appears only when a folder was given. Lists that were written and those
    // that failed are both reported, so one failure does not hide the others' success.
    if (listFolder) {
        const commands::ListWriteReport written =
            commands::writeApplicationLists(*listFolder, where.firmware, report.unknownApplications);
        for (const QString& list : written.written)
            outcome.lines.append(QStringLiteral("written\t") + list);
        for (const platform::FileError& failure : written.failures)
            outcome.fail(failure.file(), failure.reason());
        outcome.json.insert(QStringLiteral("written"), jsonArray(written.written));
    }
    return outcome;
}

} // namespace cli
