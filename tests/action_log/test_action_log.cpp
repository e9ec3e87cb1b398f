// The action log: what a record looks like, appending, rotation, and logs that cannot be written.
#include "catalogue/Catalogue.h"
#include "commands/ActionLog.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// The second file name holds a line break, so that the tests can see how it is kept from splitting
// a log line.
commands::LogRecord deleteRecord(const QString& firmware) {
    commands::LogRecord record;
    record.command = QStringLiteral("Delete");
    record.firmware = firmware;
    record.items = {QStringLiteral("My Nokia"), QStringLiteral("zip_manager")};
    record.counts = QStringLiteral("2 files deleted");
    record.lines = {{QStringLiteral("deleted"), firmware + QStringLiteral("/sys/bin/a.exe")},
                    {QStringLiteral("deleted"), firmware + QStringLiteral("/sys/bin/odd\nname.exe")}};
    return record;
}

} // namespace

// Qt Test runs each private slot as a test; one whose name ends in _data fills a table, and the
// slot of the same name without it runs once per row. The tests that write files do so in a
// QTemporaryDir of their own, so none sees a log left by another.
class TestActionLog : public QObject {
    Q_OBJECT
  private slots:
    void recordIsOneStampedLinePerFact();
    void recordsAreAppendedInOrder();
    void rotationKeepsOneOldFile();
    void unwritableLogIsReported_data();
    void unwritableLogIsReported();
    void fullDiskLeavesNoHalfRecord();
    void deleteRecordGivesEveryFailureItsReason();
    void deleteRecordNamesFilesOthersNeed_data();
    void deleteRecordNamesFilesOthersNeed();
    void backupAndReturnRecordsNameEveryArchive();
    void commandWritesStartedRecordThenResult();
    void unfinishedCommandsAreNamedOnce_data();
    void unfinishedCommandsAreNamedOnce();
};

void TestActionLog::recordIsOneStampedLinePerFact() {
    // A fixed offset of 3600 seconds, not a named or local zone, gives "+01:00" on every machine.
    const QDateTime when(QDate(2026, 12, 16), QTime(10, 1, 2), QTimeZone(3600));
    const QString text = QString::fromUtf8(commands::formatRecord(deleteRecord(QStringLiteral("/fw")), when));
    const QString head = QStringLiteral("2026-12-16 10:01:02 +01:00 Delete ");
    // Every line repeats the stamp and the command, the break in the second file name appears as a
    // backslash and an "n", and an empty line closes the record.
    QCOMPARE(text, head + QStringLiteral("firmware: /fw\n") +               //
                       head + QStringLiteral("item: My Nokia\n") +          //
                       head + QStringLiteral("item: zip_manager\n") +       //
                       head + QStringLiteral("counts: 2 files deleted\n") + //
                       head + QStringLiteral("deleted: /fw/sys/bin/a.exe\n") + head +
                       QStringLiteral("deleted: /fw/sys/bin/odd\\nname.exe\n") + QStringLiteral("\n"));

    // A negative offset that is no whole number of hours: -19800 seconds must come out as -05:30,
    // with one sign for hours and minutes together.
    const QDateTime west(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(5 * 3600 + 30 * 60)));
    QVERIFY(commands::formatRecord(deleteRecord(QStringLiteral("/fw")), west)
                .startsWith("2026-01-02 03:04:05 -05:30 Delete firmware: /fw\n"));
}

void TestActionLog::recordsAreAppendedInOrder() {
    QTemporaryDir dir;
    // The log's folder is made when it is missing (the installed layout's config folder).
    const QString log = dir.filePath(QStringLiteral("config/romsweep/romsweep.log"));
    // appendToLog and writeRecord return the failure, or nothing when all went well, so the
    // negation asserts success.
    QVERIFY(!commands::appendToLog(log, "first\n"));
    QVERIFY(!commands::writeRecord(log, deleteRecord(QStringLiteral("/fw/Ü"))));
    const QByteArray text = testkit::readFile(log);
    // The bytes given to appendToLog stand in the log as they were, and the record follows them.
    QVERIFY(text.startsWith("first\n"));
    QVERIFY(QString::fromUtf8(text).contains(QStringLiteral(" Delete firmware: /fw/Ü\n")));
    QVERIFY(text.endsWith("\n\n"));
    QVERIFY(!QFileInfo::exists(log + QStringLiteral(".1")));
}

void TestActionLog::rotationKeepsOneOldFile() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("romsweep.log"));
    // A log just at the limit (sparse, so the test stays small): the next record would pass it.
    QFile full(log);
    QVERIFY(full.open(QIODevice::WriteOnly));
    QVERIFY(full.resize(commands::kLogLimit));
    full.close();

    QVERIFY(!commands::appendToLog(log, "second\n"));
    // The moved file still has its full size, and the new log starts with the record that would
    // have passed the limit.
    QCOMPARE(QFileInfo(log + QStringLiteral(".1")).size(), commands::kLogLimit);
    QCOMPARE(testkit::readFile(log), QByteArray("second\n"));

    // Below the limit nothing moves.
    QVERIFY(!commands::appendToLog(log, "third\n"));
    QCOMPARE(testkit::readFile(log), QByteArray("second\nthird\n"));

    // The next rotation replaces the old file: one old file is kept, never more.
    QVERIFY(!commands::appendToLog(log, "fourth\n", 16));
    QCOMPARE(testkit::readFile(log + QStringLiteral(".1")), QByteArray("second\nthird\n"));
    QCOMPARE(testkit::readFile(log), QByteArray("fourth\n"));
    // Hidden files are listed too, so that anything else a rotation left behind would fail the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("romsweep.log"), QStringLiteral("romsweep.log.1")}));

    // One record larger than the limit: the old log is kept as .1 and the record is written
    // whole into the fresh log, which is not rotated again.
    const QByteArray large = QByteArray(40, 'L') + '\n';
    // The log has 7 bytes and the record 41: together they pass 16, and so does the record alone.
    QVERIFY(!commands::appendToLog(log, large, 16));
    QCOMPARE(testkit::readFile(log + QStringLiteral(".1")), QByteArray("fourth\n"));
    QCOMPARE(testkit::readFile(log), large);
}

// Both rows block the log by what stands in its way and not by permissions, which would not stop a
// test run as root.
void TestActionLog::unwritableLogIsReported_data() {
    QTest::addColumn<QString>("blocker"); // made as a folder, or a plain file when it ends in "!"
    QTest::addColumn<QString>("log");
    QTest::newRow("log is a folder") << QStringLiteral("romsweep.log") << QStringLiteral("romsweep.log");
    // The log's folder cannot be made, because a plain file already has the name "config".
    QTest::newRow("file in the folder path")
        << QStringLiteral("config!") << QStringLiteral("config/romsweep.log");
}

void TestActionLog::unwritableLogIsReported() {
    QFETCH(QString, blocker);
    QFETCH(QString, log);
    QTemporaryDir dir;
    // The "!" is only a mark in the table: "config!" makes a file named "config".
    if (blocker.endsWith(QLatin1Char('!')))
        testkit::writeFile(dir.path(), blocker.chopped(1), "not a folder");
    else
        QVERIFY(QDir(dir.path()).mkpath(blocker));

    const QString path = dir.filePath(log);
    const auto failure = commands::writeRecord(path, deleteRecord(QStringLiteral("/fw")));
    QVERIFY(failure);
    // The failure names the log itself, also when the obstacle is a folder further up its path.
    QCOMPARE(failure->file(), path);
    QVERIFY(!failure->reason().isEmpty());
    QVERIFY(failure->message().contains(path));
}

void TestActionLog::fullDiskLeavesNoHalfRecord() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("romsweep.log"));
    QVERIFY(!commands::appendToLog(log, "kept\n"));

    // A file-size limit a few bytes past the log stands in for a full disk.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; while it is
    // ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again. The log has 5 bytes,
    // which leaves room for 7 of the record's 35.
    small.rlim_cur = 12;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = commands::appendToLog(log, "a record longer than the room left\n");
    // The limit and the handler are put back before the result is checked: a failing check returns
    // at once, and the tests after it would run under the limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(failure);
    QCOMPARE(failure->file(), log);
    // The part of the record that did fit must be gone again, leaving the log as it was before the
    // call.
    QCOMPARE(testkit::readFile(log), QByteArray("kept\n"));
}

void TestActionLog::deleteRecordGivesEveryFailureItsReason() {
    QTemporaryDir dir;
    const QString fw = dir.filePath(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/a.exe"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/plugins/p.dll")); // a folder named as a file
    testkit::writeFile(fw, QStringLiteral("resource/xhtml/page.htm"));
    testkit::writeFile(dir.path(), QStringLiteral("outside.txt"));
    commands::Locations where;
    where.firmware = fw;
    where.guard = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard");
    commands::ItemSet items;
    // No line of the list names anything under resource/xhtml; the removal of that folder expected
    // below comes from this ticked box.
    items.setTicked(catalogue::kHelpBox, true);
    const QStringList lines = {fw + QStringLiteral("/sys/bin/a.exe"), fw + QStringLiteral("/sys/bin/plugins"),
                               fw + QStringLiteral("/../outside.txt"),
                               fw + QStringLiteral("/sys/bin/gone.exe")};
    const commands::DeleteReport report = commands::deleteListed(where, lines, items);

    const commands::LogRecord record = commands::logRecord(where, items, report);
    QCOMPARE(record.command, QStringLiteral("Delete"));
    QCOMPARE(record.items, QStringList{QStringLiteral("help")});
    // The four listed paths give three of these numbers: a.exe is deleted, plugins is not, and
    // outside.txt lies outside. gone.exe does not exist on disk and is counted nowhere.
    QCOMPARE(record.counts,
             QStringLiteral("1 files deleted, 1 not deleted, 1 outside the firmware, 1 folders removed"));
    using Line = std::pair<QString, QString>;
    // What was done comes before what failed, and each failed line carries its reason. gone.exe
    // has no line either.
    QCOMPARE(record.lines,
             (QList<Line>{
                 {QStringLiteral("deleted"), lines.at(0)},
                 {QStringLiteral("removed"), fw + QStringLiteral("/resource/xhtml")},
                 {QStringLiteral("failed"), lines.at(1) + QStringLiteral(": Is a directory")},
                 {QStringLiteral("failed"), lines.at(2) + QStringLiteral(": outside the firmware folder")},
             }));
    // The path begins with the firmware folder but leaves it through "..", so comparing beginnings
    // alone would have let this file be deleted.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("outside.txt"))));
}

// One needed file is tried with both choices: it must be counted and named as kept in one row and
// as deleted in the other.
void TestActionLog::deleteRecordNamesFilesOthersNeed_data() {
    QTest::addColumn<bool>("deleteThemToo");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("counts");
    QTest::newRow("kept") << false << "kept" << "; 1 files other programs need kept, 0 deleted";
    QTest::newRow("deleted") << true << "deleted though needed" << "; 0 files other programs need kept, 1 deleted";
}

void TestActionLog::deleteRecordNamesFilesOthersNeed() {
    QFETCH(bool, deleteThemToo);
    QFETCH(QString, kind);
    QFETCH(QString, counts);
    QTemporaryDir dir;
    const QString fw = dir.filePath(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/NewService.dll"));
    commands::Locations where;
    where.firmware = fw;
    where.guard = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard");
    const QString line = fw + QStringLiteral("/sys/bin/NewService.dll");
    const commands::DeleteReport report =
        commands::deleteListed(where, {line}, commands::ItemSet(),
                               deleteThemToo ? commands::ProtectedChoice::Delete : commands::ProtectedChoice::Keep);
    const commands::LogRecord record = commands::logRecord(where, commands::ItemSet(), report);
    // Only the end of the counts is compared, as the part before it is not the subject here.
    QVERIFY2(record.counts.endsWith(counts), qPrintable(record.counts));
    // Every user named, so the log answers what a deletion broke.
    const auto named = std::find_if(record.lines.cbegin(), record.lines.cend(),
                                    [&](const auto& entry) { return entry.first == kind; });
    // Has to come before the uses of named below, which would otherwise dereference the end of the
    // list.
    QVERIFY(named != record.lines.cend());
    QVERIFY2(named->second.startsWith(line + QStringLiteral(": needed by ")), qPrintable(named->second));
    // The user's name is also the message, so a failure tells which one the line lacks.
    for (const char* user : {"Camera", "Chat", "message editors", "Voice recorder"})
        QVERIFY2(named->second.contains(QLatin1String(user)), user);
    // The disk must agree with the record: the file is still there when kept and gone when
    // deleted.
    QCOMPARE(QFile::exists(line), !deleteThemToo);
}

void TestActionLog::backupAndReturnRecordsNameEveryArchive() {
    commands::Locations where;
    where.firmware = QStringLiteral("/fw");
    using Line = std::pair<QString, QString>;

    // The reports are filled in by hand, with paths that need not exist, so this tests only how
    // logRecord turns them into counts and lines.
    commands::BackupReport backup;
    commands::BackupItemReport written;
    written.archive = QStringLiteral("/back/Chat.rsis");
    written.existing = written.staged = 3;
    written.outcome = commands::ArchiveOutcome::Written;
    // A copy, so three existing files and the outcome Written carry over; only the differences are
    // set below.
    commands::BackupItemReport missed = written;
    missed.archive = QStringLiteral("/back/Notes.rsis");
    missed.staged = 2;
    missed.missed = {{QStringLiteral("\\sys\\bin\\notes.exe"), QStringLiteral("Permission denied")}};
    commands::BackupItemReport empty;
    empty.archive = QStringLiteral("/back/about.rsis");
    empty.outcome = commands::ArchiveOutcome::NothingToKeep;
    backup.items = {written, missed, empty};
    backup.failure =
        platform::FileError(QStringLiteral("/lists/x.txt"), QStringLiteral("No such file or directory"));
    const commands::LogRecord backupRecord = commands::logRecord(where, {}, backup);
    // Chat and Notes are the two written archives, and their files add up to 3 + 2 staged of 3 +
    // 3. The list that could not be read is not among the failed archives; it only gets a line of
    // its own.
    QCOMPARE(backupRecord.counts,
             QStringLiteral("2 archives written, 1 with nothing to keep, 0 failed; 5 of 6 files staged"));
    // A missed file follows the line of its archive, and its path, held with '\' and without the
    // firmware folder, is written in full with '/'. The failure of the whole command comes last.
    QCOMPARE(backupRecord.lines,
             (QList<Line>{
                 {QStringLiteral("written"), QStringLiteral("/back/Chat.rsis (3 files)")},
                 {QStringLiteral("written"), QStringLiteral("/back/Notes.rsis (2 files)")},
                 {QStringLiteral("failed"), QStringLiteral("/fw/sys/bin/notes.exe: Permission denied")},
                 {QStringLiteral("nothing to keep"), QStringLiteral("/back/about.rsis")},
                 {QStringLiteral("failed"), QStringLiteral("/lists/x.txt: No such file or directory")},
             }));

    commands::RestoreReport restore;
    restore.items = {
        {0, QStringLiteral("a"), QStringLiteral("/back/a.rsis"), commands::RestoreOutcome::Missing, {}, {}},
        {1, QStringLiteral("b"), QStringLiteral("/back/b.rsis"), commands::RestoreOutcome::Failed,
         QStringLiteral("not an archive"), {}},
        {2, QStringLiteral("c"), QStringLiteral("/back/c.rsis"), commands::RestoreOutcome::Extracted, {}, {}}};
    const commands::LogRecord restoreRecord = commands::logRecord(where, {}, restore);
    QCOMPARE(restoreRecord.command, QStringLiteral("Return"));
    QCOMPARE(restoreRecord.counts, QStringLiteral("1 archives extracted, 1 missing, 1 failed"));
    // The lines keep the order of the items. Missing and Failed are both logged as "failed" and
    // told apart by the reason: a fixed text for the first, the item's own for the second.
    QCOMPARE(restoreRecord.lines,
             (QList<Line>{
                 {QStringLiteral("failed"), QStringLiteral("/back/a.rsis: no such archive")},
                 {QStringLiteral("failed"), QStringLiteral("/back/b.rsis: not an archive")},
                 {QStringLiteral("extracted"), QStringLiteral("/back/c.rsis")},
             }));
}

void TestActionLog::commandWritesStartedRecordThenResult() {
    QTemporaryDir dir;
    commands::Locations where;
    where.firmware = QStringLiteral("/fw");
    where.log = dir.filePath(QStringLiteral("romsweep.log"));
    commands::ItemSet items;
    items.setTicked(catalogue::kHelpBox, true);
    // Constructing the object already writes the started record; finish() below adds the result.
    commands::CommandRecord record(where, QStringLiteral("Return"), items);
    // Before the command does anything, the log names it, its firmware, items and run.
    const QStringList started = QString::fromUtf8(testkit::readFile(where.log)).split(QLatin1Char('\n'));
    // Three facts, the empty line that closes the record, and the empty text that split() gives
    // after the last line break.
    QCOMPARE(started.size(), 5);
    QVERIFY(started.at(0).endsWith(QStringLiteral(" Return firmware: /fw")));
    QVERIFY(started.at(1).endsWith(QStringLiteral(" Return item: help")));
    // Section 1 is what follows the separator, which is the run's id; it is empty if the line does
    // not hold the separator.
    const QString run = started.at(2).section(QStringLiteral(" Return started: "), 1);
    QVERIFY2(!run.isEmpty() && started.at(3).isEmpty(), qPrintable(started.join(QLatin1Char('|'))));
    // This process is still at work: no notice for its own run.
    QVERIFY(commands::runIsAlive(run));
    // The log has a start without a result at this point, so the empty list depends on the run
    // being recognised as alive.
    QCOMPARE(commands::unfinishedCommands(where.log), QList<commands::UnfinishedCommand>());

    QVERIFY(!record.finish(commands::RestoreReport{}));
    const QString text = QString::fromUtf8(testkit::readFile(where.log));
    // The result repeats the id of the started record, this time under "run".
    QVERIFY2(text.contains(QStringLiteral(" Return run: ") + run + QStringLiteral("\n")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral(" Return counts: 0 archives extracted, 0 missing, 0 failed\n\n")));
    // Another run gets another id.
    QVERIFY(commands::newRunId() != run);
}

void TestActionLog::unfinishedCommandsAreNamedOnce_data() {
    // Records as "<log> <command> <firmware> <end>": log "old" (the rotated log.1) or "new";
    // end "killed" (started by a process that is gone), "running" (started by this process),
    // "done" (a result) or "stopped" (a result that says it was stopped).
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("notices"); // "<command> <firmware>"
    QTest::newRow("killed") << QStringList{"new Return /fw killed"} << QStringList{"Return /fw"};
    QTest::newRow("finished") << QStringList{"new Return /fw running", "new Return /fw done"} << QStringList{};
    // The result has a different run id from the killed start and still settles it: a later good
    // run of the same command on the same firmware is enough.
    QTest::newRow("run again after a crash")
        << QStringList{"new Delete /fw killed", "new Delete /fw done"} << QStringList{};
    QTest::newRow("still running") << QStringList{"new Backup /fw running"} << QStringList{};
    // There is no started record here; a result with a "stopped" line is enough for a notice.
    QTest::newRow("stopped by a signal") << QStringList{"new Delete /fw stopped"} << QStringList{"Delete /fw"};
    // Return on /a is settled neither by Delete on /a nor by Return on /b: command and firmware
    // must both match.
    QTest::newRow("each command and firmware on its own")
        << QStringList{"new Return /a killed", "new Delete /a done", "new Return /b done", "new Backup /b killed"}
        << QStringList{"Return /a", "Backup /b"};
    // The last record decides, so an earlier success does not hide a later crash.
    QTest::newRow("crash after a good run")
        << QStringList{"new Return /fw done", "new Return /fw killed"} << QStringList{"Return /fw"};
    // The rotated log has to count as the older one, so that the result in the new log settles the
    // start in it.
    QTest::newRow("rotated between start and result")
        << QStringList{"old Return /fw killed", "new Return /fw done"} << QStringList{};
    QTest::newRow("started in the rotated log only")
        << QStringList{"old Backup /fw killed", "new Delete /fw done"} << QStringList{"Backup /fw"};
    // Delete on /b was killed twice but is named once, and its second record puts it after Return
    // on /a.
    QTest::newRow("in the order of their last records")
        << QStringList{"new Delete /b killed", "new Return /a killed", "new Delete /b killed"}
        << QStringList{"Return /a", "Delete /b"};
}

void TestActionLog::unfinishedCommandsAreNamedOnce() {
    QFETCH(QStringList, records);
    QFETCH(QStringList, notices);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("romsweep.log"));
    // A process number above any the system hands out: that run's process is gone.
    const QString killed = QStringLiteral("999999999.1.1");
    for (const QString& line : std::as_const(records)) {
        // Split at every space into exactly four fields, so none of them may contain one: "old
        // Backup /fw killed" gives the log, the command, the firmware and the end.
        const QStringList parts = line.split(QLatin1Char(' '));
        commands::LogRecord record;
        record.command = parts.at(1);
        record.firmware = parts.at(2);
        record.items = {QStringLiteral("Calc")};
        const QString end = parts.at(3);
        record.started = end == QLatin1String("killed") || end == QLatin1String("running");
        // newRunId() gives an id of this process, which is alive for the whole test; that is what
        // makes a "running" record differ from a "killed" one.
        record.run = end == QLatin1String("killed") ? killed : commands::newRunId();
        record.counts = QStringLiteral("...");
        if (end == QLatin1String("stopped"))
            record.lines = {{QStringLiteral("stopped"), QStringLiteral("by SIGTERM")}};
        // The rotated file is written directly, so no row has to fill a log up to its limit.
        const QString file = parts.at(0) == QLatin1String("old") ? log + QStringLiteral(".1") : log;
        QVERIFY(!commands::writeRecord(file, record));
    }
    // Put in the form of the notices column, so that the comparison covers the order and the
    // number of notices as well as their content.
    QStringList said;
    for (const commands::UnfinishedCommand& command : commands::unfinishedCommands(log))
        said.append(command.command + QLatin1Char(' ') + command.firmware);
    QCOMPARE(said, notices);
    QCOMPARE(commands::unfinishedNotice({QStringLiteral("Return"), QStringLiteral("/home/me/fw")}),
             QStringLiteral("The last Return on /home/me/fw did not finish: run it again"));
}

// The guiless main makes a QCoreApplication, so the test runs without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestActionLog)
#include "test_action_log.moc"
