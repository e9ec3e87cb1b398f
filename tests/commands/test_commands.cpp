// The command operations run without any window: each report checked against the disk, with
// the list, backup and staging folders placed where the Locations say, away from the current
// folder.
#include "catalogue/Catalogue.h"
#include "commands/Backup.h"
#include "commands/Collect.h"
#include "commands/Delete.h"
#include "commands/FirmwareLock.h"
#include "commands/ItemNames.h"
#include "commands/Restore.h"
#include "commands/Scan.h"
#include "commands/Selection.h"
#include "lists/Collect.h"
#include "commands/ActionLog.h"
#include "platform/Paths.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"
#include "support/TestKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using commands::FirmwareCheck;

namespace {

// Places in catalogue::kCatalogue, which the reports carry in their item fields. They are not
// check box numbers: FileBrowser is index 7 but box 2, and ZIP Manager is index 8 but box 1.
constexpr std::size_t kFileBrowser = 7; // catalogue indices
constexpr std::size_t kZipManager = 8;

// Takes check box numbers, not catalogue indices. The order given here does not decide the order
// of a report: itemsOf({1, 2}) names ZIP Manager first, yet collecting and backing up list
// FileBrowser first, as the catalogue does.
commands::ItemSet itemsOf(std::initializer_list<int> boxes) {
    commands::ItemSet set;
    for (int box : boxes)
        set.setTicked(box, true);
    return set;
}

// Maps each file's path, relative to the folder, to its bytes. Two snapshots are equal when the
// same spellings hold the same contents, so an added, lost, renamed or altered file shows up in
// one QCOMPARE. Folders get no entry of their own.
QHash<QString, QByteArray> snapshot(const QString& folder) {
    QHash<QString, QByteArray> files;
    for (const QString& file : testkit::filesBelow(folder))
        files.insert(file, testkit::readFile(folder + QLatin1Char('/') + file));
    return files;
}

} // namespace

// Qt Test runs every private slot as a test, apart from init, cleanup and the slots ending in
// _data, which fill the rows for the test of the same name. init and cleanup surround each test
// and each row, so no row sees files left by another.
class TestCommands : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void findsItemsByEitherNameIgnoringCase_data();
    void findsItemsByEitherNameIgnoringCase();
    void scanReportsFoundItemsAndStopsAtUnreadableList();
    void collectTagsEntriesWithTheirItems();
    void measureSumsPerItem();
    void measureOfALongListCountsEveryEntryOnce();
    void firmwareThatIsNoFolderStopsEveryCommand_data();
    void firmwareThatIsNoFolderStopsEveryCommand();
    void deleteReportsWhatItDeleted();
    void guardFlagsLibrariesOthersLink_data();
    void guardFlagsLibrariesOthersLink();
    void deleteKeepsFilesOthersNeedUnlessAsked_data();
    void deleteKeepsFilesOthersNeedUnlessAsked();
    void unreadableGuardTableDeletesNothing_data();
    void unreadableGuardTableDeletesNothing();
    void backupWritesOneArchivePerItemWhereLocationsSay();
    void backupReportsFilesItCouldNotStage_data();
    void backupReportsFilesItCouldNotStage();
    void backupAndMeasureNeverFollowLinks();
    void backupNamesTheLinksOfFixedFolders();
    void firmwareLockIsOneWriterWhateverTheSpelling();
    void startedBackupIsWatchedThroughItsHandle();
    void backupArchivesTheFirmwareNotALeftover();
    void stopEndsBackupAfterTheItemInHand();
    void stopBeforeDeleteLeavesARecordThatSaysSo();
    void backupIsWrittenOnlyWhenTheArchiveHoldsWhatWasStaged_data();
    void backupIsWrittenOnlyWhenTheArchiveHoldsWhatWasStaged();
    void overlappingArchivesTakeTurnsTheLaterWins();
    void returnStoppedBetweenArchivesStartsNoMore();
    void killedArchiverNamesFilesThatMayBeHalfWritten();
    void cycleBringsBackTheFixedFolders_data();
    void cycleBringsBackTheFixedFolders();
    void restoreGathersEveryArchiverFailure();
    void dryRunsForetellTheRunAndTouchNothing();
    void itemsAreFoundByTheirEnglishCaption();

  private:
    // FileBrowser and ZIP Manager files in a firmware that carries the codes 01 and 16.
    void writeSmallFirmware();
    // An archiver in front of the real one: `script` is shell run before the real archiver's
    // command; "$1" is the command (a, x, l), REAL the real archiver, LOG a file in the scratch
    // folder. Returns its path.
    QString wrappedArchiver(const QString& script);
    // Packs `files` (name, bytes) into <backups>/<archiveName>.rsis with the real archiver.
    void makeArchive(const QString& archiveName, const QList<std::pair<QString, QByteArray>>& files);
    // Held by pointer so that init can make a new folder for every test and cleanup can drop it.
    // It is null between tests, so the helpers below work only while a test runs.
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    // A test may change these paths freely, since init assigns the whole value again before the
    // next one.
    commands::Locations m_where;
};

void TestCommands::init() {
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    // The scratch folder must exist first, as the locations are built inside it.
    m_where = testkit::scratchLocations(*m_scratch, QStringLiteral(ARCHIVER));
    // The commands refuse a firmware that is no folder, so nearly every test here depends on this.
    // When a check in init fails, Qt Test does not run the test function.
    QVERIFY(QFileInfo(m_where.firmware).isDir());
}

void TestCommands::cleanup() {
    // Runs after a failed test too, so a failure leaves no scratch folder object behind. m_where
    // still names paths in the old folder until init replaces it.
    m_scratch.reset();
}

// The script text comes before the final exec, so it can act and let the real archiver go on, or
// exit and keep it from running at all. Because exec replaces the shell, the caller gets the real
// archiver's own exit code. The paths stand in single quotes and so must not contain one.
QString TestCommands::wrappedArchiver(const QString& script) {
    const QString path = m_scratch->file(QStringLiteral("archiver.sh"));
    // The three texts go in with one arg() call, which fills the markers in a single pass. With
    // chained calls, a percent sign followed by a digit inside a path or the script could be taken
    // for a marker.
    testkit::writeFile(m_scratch->path(), QStringLiteral("archiver.sh"),
                       (QStringLiteral("#!/bin/sh\nREAL='%1'\nLOG='%2'\n%3\nexec \"$REAL\" \"$@\"\n")
                            .arg(QStringLiteral(ARCHIVER), m_scratch->file(QStringLiteral("archiver.log")), script))
                           .toUtf8());
    // The commands start this file as a program, so it needs the execute right, which a newly
    // written file does not have.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestCommands::makeArchive(const QString& archiveName, const QList<std::pair<QString, QByteArray>>& files) {
    // Each archive is packed from a folder of its own, so two archives in one test can hold the
    // same file name with different bytes.
    const QString staging = m_scratch->file(QStringLiteral("pack/") + archiveName);
    for (const auto& [name, bytes] : files)
        testkit::writeFile(staging, name, bytes);
    // The backups folder has to be made here, because no backup has run yet to create it. A failed
    // check in this helper returns from the helper alone; the calling test carries on but is
    // marked as failed.
    QVERIFY(QDir().mkpath(m_where.backups));
    QProcess archiver;
    archiver.start(QStringLiteral(ARCHIVER), {QStringLiteral("a"), QStringLiteral("-o+"), QStringLiteral("-ep1"),
                                              QStringLiteral("-r"), QStringLiteral("-dw"),
                                              commands::archivePath(m_where, archiveName),
                                              staging + QStringLiteral("/*")});
    // The wait has to come before exitCode(), which means nothing while the process is running.
    // The limit of 30 seconds keeps a hanging archiver from blocking the whole run.
    QVERIFY(archiver.waitForFinished(30000));
    QVERIFY2(archiver.exitCode() == 0, archiver.readAllStandardError().constData());
}

// The sizes differ so that sums can be told apart: FileBrowser has 1000 bytes, ZIP Manager 300 +
// 50 = 350. The .mif files of both items and zip_manager.r16 are listed but left out here, which
// gives the tests entries with no file on disk.
void TestCommands::writeSmallFirmware() {
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/filebrowser.exe"), QByteArray(1000, 'f'));
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(300, 'z'));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/zip_manager.r01"),
                       QByteArray(50, 'l'));
    // The endings of the avkon files tell which language codes the firmware carries. With r01 and
    // r16 present, ZIP Manager's language list yields zip_manager.r01 and zip_manager.r16, whether
    // or not those files exist.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/avkon.r16"));
}

void TestCommands::findsItemsByEitherNameIgnoringCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("box"); // 0: no item
    QTest::newRow("archive name") << "zip_manager" << 1;
    QTest::newRow("caption") << "ZIP Manager" << 1;
    // The name is compared whole, with its spaces and plus sign, and only the letter case may
    // differ.
    QTest::newRow("other case") << "tts + MESSAGE reader" << 19;
    QTest::newRow("caption unlike archive") << "ovi music" << 5;
    QTest::newRow("Light is its own item") << "light" << 24;
    // Part of a name is no match: "zip" begins both "zip_manager" and "ZIP Manager" and still
    // finds nothing.
    QTest::newRow("unknown") << "zip" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestCommands::findsItemsByEitherNameIgnoringCase() {
    QFETCH(QString, name);
    QFETCH(int, box);
    const auto index = commands::findItem(name);
    // The condition asks whether an item was found, not whether its index is above zero. The row's
    // 0 can stand for "no item" because the result is turned into a check box number first.
    QCOMPARE(index ? catalogue::kCatalogue[*index].checkBox : 0, box);
}

void TestCommands::scanReportsFoundItemsAndStopsAtUnreadableList() {
    writeSmallFirmware();
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/Calc.mif"));
    commands::ScanReport report = commands::scanPresence(m_where);
    QVERIFY(!report.failure);
    // Every item of the scan counts as tested, found or not: 46 were tested and 3 of them have
    // files in this firmware.
    QCOMPARE(report.tested.size(), 46);
    QCOMPARE(report.found(), itemsOf({2, 1, 34})); // FileBrowser, ZIP Manager, Calculator

    // ZIP Manager is step 10 of the scan: the nine before it are tested, it and the rest not.
    QVERIFY(QFile::remove(m_where.lists + QStringLiteral("/zip_manager.txt")));
    // Scans the same firmware again with one list gone. Calculator's file is still on disk but is
    // no longer reported, because its step comes after the one that failed.
    report = commands::scanPresence(m_where);
    QVERIFY(report.failure);
    QVERIFY2(report.failure->file().endsWith(QStringLiteral("data/SISDel/zip_manager.txt")),
             qPrintable(report.failure->file()));
    // A failure does not empty the report: the nine finished steps stay, and FileBrowser, which is
    // among them, is still found.
    QCOMPARE(report.tested.size(), 9);
    QCOMPARE(report.found(), itemsOf({2}));
}

void TestCommands::collectTagsEntriesWithTheirItems() {
    writeSmallFirmware();
    const QString fw = m_where.firmware;
    const commands::ItemSet both = itemsOf({1, 2});
    // Collecting reads the lists and does not ask whether a file exists: filebrowser.mif and
    // zip_manager.r16 are in the result although writeSmallFirmware never writes them.
    commands::CollectReport report = commands::collectSelected(m_where, both);
    QVERIFY(!report.failure);
    // The order is part of the check. Items come in catalogue order, and within an item the fixed
    // list comes before the language files, which follow the codes 01 and 16.
    QCOMPARE(report.paths(),
             (QStringList{fw + "/sys/bin/filebrowser.exe", fw + "/resource/apps/filebrowser.mif",
                          fw + "/sys/bin/zip_manager.exe", fw + "/resource/apps/zip_manager.mif",
                          fw + "/resource/apps/zip_manager.r01", fw + "/resource/apps/zip_manager.r16"}));
    QList<std::size_t> tags;
    for (const commands::ListEntry& entry : report.entries)
        tags.append(entry.item);
    QCOMPARE(tags, (QList<std::size_t>{kFileBrowser, kFileBrowser, kZipManager, kZipManager, kZipManager,
                                       kZipManager}));

    // A language list that cannot be read: what came before stays, tagged with its own item.
    QVERIFY(QFile::remove(m_where.lists + QStringLiteral("/lang/zip_manager.txt")));
    report = commands::collectSelected(m_where, both);
    QVERIFY(report.failure);
    // Four entries are left of six: both of FileBrowser's and the two from ZIP Manager's fixed
    // list. The two that the language list would have added are missing.
    QCOMPARE(report.entries.size(), 4);
    QCOMPARE(report.entries.last().item, kZipManager);
    QCOMPARE(report.entries.last().path, fw + "/resource/apps/zip_manager.mif");
}

void TestCommands::measureSumsPerItem() {
    writeSmallFirmware();
    // Notes names FileBrowser's program too: a file named by two items counts twice.
    testkit::writeFile(m_where.lists, QStringLiteral("Notes.app"), "\\sys\\bin\\filebrowser.exe\r\n");
    // Box 15 is Notes and box 16 is My Nokia. Notes now shares FileBrowser's program, and My Nokia
    // has no file in this firmware.
    const commands::MeasureReport report = commands::measureSelected(m_where, itemsOf({1, 2, 15, 16}));
    QVERIFY(report.measured());
    // 1000 for FileBrowser, 350 for ZIP Manager, 0 for My Nokia and 1000 again for Notes make
    // 2350, although the disk holds just 1350 bytes of these files.
    QCOMPARE(report.totalBytes, 2350.0);
    QCOMPARE(report.items.size(), 4); // My Nokia is ticked but holds nothing
    QCOMPARE(report.items[0].item, kFileBrowser);
    QCOMPARE(report.items[0].bytes, 1000.0);
    QCOMPARE(report.items[0].files, 1);
    // entries counts the listed lines and files counts those found on disk. FileBrowser lists a
    // program and an icon, but the icon is absent, so it has 2 entries and 1 file.
    QCOMPARE(report.items[0].entries, 2);
    QCOMPARE(report.items[1].item, kZipManager);
    QCOMPARE(report.items[1].bytes, 350.0);
    QCOMPARE(report.items[1].files, 2);
    QCOMPARE(report.items[1].entries, 4);
    QCOMPARE(report.items[2].files, 0); // My Nokia comes before Notes in the catalogue
    QCOMPARE(report.items[2].bytes, 0.0);
    QCOMPARE(report.items[3].bytes, 1000.0);
    QCOMPARE(report.items[3].files, 1);
    // 2350 bytes are a little over 0.002 megabytes and are shown with three decimals. The argument
    // is the decimal mark to put into the text.
    QCOMPARE(report.megabytes(QStringLiteral(".")), QStringLiteral("0.002"));
}

// A list long enough to be measured on several threads: every entry is counted once, with its
// own item, whichever thread measured it.
void TestCommands::measureOfALongListCountsEveryEntryOnce() {
    // box serves only to keep the file names of the two lists apart, as in f1_5.dat and f2_5.dat;
    // it plays no part in the selection, which ticks both items below. Both counts are odd, so an
    // even number of threads cannot share them out equally.
    const struct {
        std::size_t item;
        int box;
        int entries;
    } lists[] = {{kFileBrowser, 1, 7001}, {kZipManager, 2, 5003}};
    double expectedTotal = 0;
    QList<double> expectedBytes;
    QList<int> expectedFiles;
    for (const auto& list : lists) {
        QByteArray text;
        double bytes = 0;
        int files = 0;
        for (int i = 0; i < list.entries; ++i) {
            const QString name = QStringLiteral("f%1_%2.dat").arg(list.box).arg(i);
            // The remainder of i by 5 spreads the files over the folders many0 to many4. The list
            // writes the folder as "data" and the disk has "Data", so each match must ignore
            // letter case in the folder too.
            text += QStringLiteral("\\data\\many%1\\%2\r\n").arg(i % 5).arg(name).toLatin1();
            if (i % 3 == 0)
                continue; // listed, not on disk
            // Every other file on disk in another letter case.
            const QString onDisk = i % 2 ? name.toUpper() : name;
            // Sizes run from 1 to 7 bytes, so a file counted twice or given to the wrong item
            // changes the sums. For i = 5 the list says \data\many0\f1_5.dat, while the disk holds
            // Data/many0/F1_5.DAT with 6 bytes.
            testkit::writeFile(m_where.firmware, QStringLiteral("Data/many%1/%2").arg(i % 5).arg(onDisk),
                               QByteArray(i % 7 + 1, 'x'));
            bytes += i % 7 + 1;
            ++files;
        }
        // The item's own fixed list in the scratch folder is overwritten, at the path the program
        // itself works out for it. The path is then split into folder and name because writeFile
        // takes the two apart.
        const QFileInfo listFile(
            lists::catalogueListPath(m_where.lists, catalogue::kCatalogue[list.item].fixedList));
        testkit::writeFile(listFile.path(), listFile.fileName(), text);
        expectedBytes.append(bytes);
        expectedFiles.append(files);
        expectedTotal += bytes;
    }
    const commands::MeasureReport report = commands::measureSelected(m_where, itemsOf({1, 2}));
    QVERIFY(report.measured());
    // The lines of the two lists account for the whole count of 12004. This firmware has no avkon
    // file and so no language code, and the language lists add nothing.
    QCOMPARE(report.entries.size(), 7001 + 5003);
    QCOMPARE(report.totalBytes, expectedTotal);
    QCOMPARE(report.items.size(), 2);
    // Reports follow catalogue order, and lists[] is written in that same order, so one index
    // serves for both.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(report.items[i].item, lists[i].item);
        QCOMPARE(report.items[i].entries, lists[i].entries);
        QCOMPARE(report.items[i].files, expectedFiles[i]);
        QCOMPARE(report.items[i].bytes, expectedBytes[i]);
    }
}

void TestCommands::firmwareThatIsNoFolderStopsEveryCommand_data() {
    QTest::addColumn<bool>("plainFile");
    QTest::newRow("missing") << false;
    QTest::newRow("plain file") << true;
}

void TestCommands::firmwareThatIsNoFolderStopsEveryCommand() {
    QFETCH(bool, plainFile);
    // Nothing exists at this path unless the next step writes a plain file there, which gives the
    // two cases: Missing and NotAFolder.
    const QString fw = m_scratch->file(QStringLiteral("not here"));
    if (plainFile)
        testkit::writeFile(m_scratch->path(), QStringLiteral("not here"), "a file");
    // Gives Restore an archive for one of the selected items, so its empty result comes from the
    // firmware check and not from a lack of backups.
    testkit::writeFile(m_where.backups, QStringLiteral("filebrowser.rsis"), "kept as it is");
    // Only the firmware path changes, and only in a copy. The other folders stay usable, so
    // nothing but the firmware can be the reason for a refusal.
    commands::Locations where = m_where;
    where.firmware = fw;
    const FirmwareCheck expected = plainFile ? FirmwareCheck::NotAFolder : FirmwareCheck::Missing;
    const commands::ItemSet selection = itemsOf({2, 7, 8, 17});
    // Taken once all the setup is written and before the first command, so any difference later
    // was made by a command.
    const QHash<QString, QByteArray> before = snapshot(m_scratch->path());

    QCOMPARE(commands::checkFirmwareFolder(fw), expected);
    QCOMPARE(commands::measureSelected(where, selection).firmware, expected);
    QCOMPARE(commands::deleteListed(where, {fw + QStringLiteral("/x")}, selection).firmware, expected);
    const commands::BackupReport backup = commands::runBackup(where, selection);
    QCOMPARE(backup.firmware, expected);
    // An empty list shows that the check comes before any item is looked at; with a later check
    // the items would appear here with failures of their own.
    QVERIFY(backup.items.isEmpty());
    const commands::RestoreReport restore = commands::runRestore(where, selection);
    QCOMPARE(restore.firmware, expected);
    QVERIFY(restore.items.isEmpty());

    // Covers the whole scratch folder, so it also notices a new archive, log or lock file and any
    // change to the existing backup.
    QCOMPARE(snapshot(m_scratch->path()), before);
    // In the missing case no command may create the firmware folder just because it was named. A
    // Restore into a folder made that way would look like a success.
    QCOMPARE(QFileInfo(fw).isDir(), false);
    // The snapshot sees files alone, so an empty staging folder has to be asked for separately.
    QVERIFY(!QFileInfo::exists(m_where.staging));
}

void TestCommands::guardFlagsLibrariesOthersLink_data() {
    QTest::addColumn<QString>("onDisk"); // firmware-relative; empty: nothing
    QTest::addColumn<QString>("line");   // firmware-relative
    QTest::addColumn<int>("ticked");     // a catalogue box, or 0
    QTest::addColumn<QString>("neededBy"); // a name among its users; empty: not protected
    QTest::addColumn<QString>("notNeededBy");
    const QString newService = QStringLiteral("sys/bin/NewService.dll");
    const QString recorderUtils = QStringLiteral("sys/bin/voicerecorderutils.dll");
    const int voiceRecorder = 35;
    // The New File Service client ships with Voice recorder, yet Camera and the message editors
    // link it: removing Voice recorder must not take it.
    QTest::newRow("another item's program links it") << newService << newService << voiceRecorder
                                                     << "Camera" << "Voice recorder";
    QTest::newRow("the platform links it") << "sys/bin/euser.dll" << "sys/bin/euser.dll" << voiceRecorder << "Phone"
                                           << "Voice recorder";
    // The counterpart of the next row: the same library is free to go while Voice recorder is
    // ticked, because the programs that link it go too, and is protected once Voice recorder
    // stays.
    QTest::newRow("only the item's own programs link it")
        << recorderUtils << recorderUtils << voiceRecorder << "" << "";
    QTest::newRow("its item is not ticked") << recorderUtils << recorderUtils << 0 << "Voice recorder" << "";
    // Converter has no public package of its own; its program is named in the table.
    QTest::newRow("an item without a package: its own program links it")
        << "sys/bin/converterengine.dll" << "sys/bin/converterengine.dll" << 23 << "" << "";
    QTest::newRow("an item without a package, not ticked")
        << "sys/bin/converterengine.dll" << "sys/bin/converterengine.dll" << 0 << "Converter" << "";
    QTest::newRow("letter case ignored") << "sys/bin/newservice.dll" << "SYS/Bin/NEWSERVICE.DLL" << 0 << "Camera"
                                         << "";
    QTest::newRow("the firmware lacks it") << "" << newService << 0 << "" << "";
    // The file name matches a known library, but it lies outside sys/bin, and a library is looked
    // up there alone.
    QTest::newRow("not among the programs") << "resource/NewService.dll" << "resource/NewService.dll" << 0 << ""
                                            << "";
    QTest::newRow("nobody links it") << "sys/bin/private.dll" << "sys/bin/private.dll" << 0 << "" << "";
    // A file of this name does exist at that place, since the test writes one beside the firmware.
    // The row therefore passes because of where the path leads, not because the file is missing.
    QTest::newRow("outside the firmware") << "" << "../sys/bin/NewService.dll" << 0 << "" << "";
}

void TestCommands::guardFlagsLibrariesOthersLink() {
    QFETCH(QString, onDisk);
    QFETCH(QString, line);
    QFETCH(int, ticked);
    QFETCH(QString, neededBy);
    QFETCH(QString, notNeededBy);
    if (!onDisk.isEmpty())
        testkit::writeFile(m_where.firmware, onDisk);
    testkit::writeFile(m_scratch->path(), QStringLiteral("sys/bin/NewService.dll")); // beside the firmware
    // Listed along with the file under test and linked by nobody. Its presence shows that the
    // guard picks out single files: the report must hold one entry, not two.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/app.exe"));
    commands::ItemSet items;
    // Rows with 0 pass through here as well and count on box 0 ticking no item.
    items.setTicked(ticked, true);
    const QString listed = m_where.firmware + QLatin1Char('/') + line;
    const commands::GuardReport report =
        commands::findProtected(m_where, {m_where.firmware + QStringLiteral("/sys/bin/app.exe"), listed}, items);
    QVERIFY(!report.failure);
    // An empty neededBy means that the file is not protected, so the report must name nothing and
    // the checks on its users have no entry to look at.
    if (neededBy.isEmpty()) {
        QCOMPARE(report.files.size(), 0);
        return;
    }
    QCOMPARE(report.files.size(), 1);
    // The path comes back exactly as it was listed. In the letter case row that is
    // SYS/Bin/NEWSERVICE.DLL, although the file on disk is spelt sys/bin/newservice.dll.
    QCOMPARE(report.files.at(0).path, listed);
    QVERIFY2(report.files.at(0).neededBy.contains(neededBy), qPrintable(report.files.at(0).neededBy.join(u',')));
    // The ticked item must not appear among the users. Its programs are about to be deleted, so
    // naming it as a reason to keep the file would mislead.
    QVERIFY(notNeededBy.isEmpty() || !report.files.at(0).neededBy.contains(notNeededBy));
}

void TestCommands::deleteKeepsFilesOthersNeedUnlessAsked_data() {
    QTest::addColumn<bool>("deleteThemToo");
    QTest::newRow("kept by default") << false;
    QTest::newRow("deleted when asked") << true;
}

void TestCommands::deleteKeepsFilesOthersNeedUnlessAsked() {
    QFETCH(bool, deleteThemToo);
    const QString fw = m_where.firmware;
    for (const char* file : {"sys/bin/NewService.dll", "sys/bin/voicerecorderutils.dll", "sys/bin/voicerecorder.exe"})
        testkit::writeFile(fw, QLatin1String(file));
    const QString newService = fw + QStringLiteral("/sys/bin/NewService.dll");
    // Voice recorder's files, its service library named twice as two Adds list it.
    const QStringList lines{newService, fw + QStringLiteral("/sys/bin/voicerecorderutils.dll"),
                            fw + QStringLiteral("/sys/bin/voicerecorder.exe"), newService};
    const commands::DeleteReport report = commands::deleteListed(
        m_where, lines, itemsOf({35}),
        deleteThemToo ? commands::ProtectedChoice::Delete : commands::ProtectedChoice::Keep);
    QVERIFY(!report.failure);
    // Keeping a protected file is a normal result and not a failure, so the report is clean in
    // both rows.
    QVERIFY(report.clean());
    const QList<commands::ProtectedFile>& named = deleteThemToo ? report.protectedDeleted : report.protectedKept;
    // Two lines name the library, but it is reported once.
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.at(0).path, newService);
    QVERIFY(named.at(0).neededBy.contains(QStringLiteral("message editors")));
    QVERIFY((deleteThemToo ? report.protectedKept : report.protectedDeleted).isEmpty());
    QCOMPARE(testkit::filesBelow(fw),
             deleteThemToo ? QStringList() : QStringList{QStringLiteral("sys/bin/NewService.dll")});
    // Four lines name three different files. All three go when asked for; by default
    // NewService.dll stays and two go.
    QCOMPARE(report.deleted.size(), deleteThemToo ? 3 : 2);
}

void TestCommands::unreadableGuardTableDeletesNothing_data() {
    QTest::addColumn<QByteArray>("users"); // library-users.tsv; empty: no tables at all
    QTest::addColumn<QString>("named");    // the file the failure names
    // The test writes no guard folder at all here. The users table is the one reported, so it is
    // missed before the table of item packages.
    QTest::newRow("no tables") << QByteArray() << "library-users.tsv";
    // The line starting with # is a heading. The row after it has two fields where three are
    // needed, and one such row makes the whole table unusable instead of being skipped.
    QTest::newRow("a short row") << QByteArray("# library\tpackage\tneeded by\nnewservice.dll\tapp.camera\n")
                                 << "library-users.tsv";
    QTest::newRow("an empty field") << QByteArray("newservice.dll\t\tCamera\n") << "library-users.tsv";
    // The users table is sound in this row, so reading goes on to the second table, which does not
    // exist.
    QTest::newRow("no item packages") << QByteArray("newservice.dll\tapp.camera\tCamera\n")
                                      << "item-packages.tsv";
}

void TestCommands::unreadableGuardTableDeletesNothing() {
    QFETCH(QByteArray, users);
    QFETCH(QString, named);
    // Points away from the tables that the other tests use, to a folder that holds just what the
    // row supplies.
    m_where.guard = m_scratch->file(QStringLiteral("guard"));
    if (!users.isEmpty())
        testkit::writeFile(m_where.guard, QStringLiteral("library-users.tsv"), users);
    const QString fw = m_where.firmware;
    testkit::writeFile(fw, QStringLiteral("sys/bin/NewService.dll"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/zip_manager.exe"));
    // The unprotected program stands first on purpose for the check: were the tables read only
    // when a library came up, zip_manager.exe would already be gone by then.
    const QStringList lines{fw + QStringLiteral("/sys/bin/zip_manager.exe"), fw + QStringLiteral("/sys/bin/NewService.dll")};
    const commands::DeleteReport report = commands::deleteListed(m_where, lines, itemsOf({1}));
    QVERIFY(report.failure);
    QCOMPARE(report.failure->file(), m_where.guard + QLatin1Char('/') + named);
    // With no usable table nobody can say what is protected, so nothing is deleted, not even files
    // that have no other user.
    QVERIFY(report.deleted.isEmpty());
    QCOMPARE(testkit::filesBelow(fw),
             (QStringList{QStringLiteral("sys/bin/NewService.dll"), QStringLiteral("sys/bin/zip_manager.exe")}));
    // The command line's Delete stops the same way.
    QVERIFY(commands::deleteSelected(m_where, itemsOf({1}), firmwaretree::DeleteMode::Delete).failure);
    QCOMPARE(testkit::filesBelow(fw).size(), 2);
}

void TestCommands::deleteReportsWhatItDeleted() {
    const QString fw = m_where.firmware;
    testkit::writeFile(fw, QStringLiteral("sys/bin/a.dll"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/B.DLL"));
    testkit::writeFile(fw, QStringLiteral("sub/keep.txt"));
    testkit::writeFile(fw, QStringLiteral("resource/XHTML/index.html"));
    // Each line meets a different case: a plain file, a file that is not there, a file in another
    // letter case, a folder, and a path outside the firmware.
    const QStringList lines = {fw + "/sys/bin/a.dll", fw + "/sys/bin/missing.dll", fw + "/sys/bin/b.dll",
                               fw + "/sub", m_scratch->file(QStringLiteral("data/SISDel/Calc.txt"))};
    // Box 17 is Help, whose fixed folders are removed along with the listed lines. That is why
    // resource/XHTML goes although no line names it.
    const commands::DeleteReport report = commands::deleteListed(m_where, lines, itemsOf({17}));
    QCOMPARE(report.firmware, FirmwareCheck::Usable);
    // B.DLL was found through the line b.dll and is reported as the line spells it. missing.dll
    // appears in none of the lists: a file already absent is neither deleted nor a failure.
    QCOMPARE(report.deleted, (QStringList{fw + "/sys/bin/a.dll", fw + "/sys/bin/b.dll"}));
    // A line is meant to name a file. A folder under that name is left in place with its contents
    // and reported.
    QCOMPARE(report.notDeleted, QStringList{fw + "/sub"});
    QCOMPARE(report.outside, QStringList{lines.last()});
    // The removed folder is reported as the disk spells it, XHTML, in contrast to the deleted
    // files, which keep the spelling of their lines.
    QCOMPARE(report.removedFolders, QStringList{fw + "/resource/XHTML"});
    QCOMPARE(testkit::filesBelow(fw), QStringList{QStringLiteral("sub/keep.txt")});
    QVERIFY(QFile::exists(lines.last()));
}

void TestCommands::backupWritesOneArchivePerItemWhereLocationsSay() {
    writeSmallFirmware();
    const commands::BackupReport report = commands::runBackup(m_where, itemsOf({1, 2, 15}));
    // The second argument is printed when the check fails, so the log then tells which item went
    // wrong and why.
    QVERIFY2(report.ok(), qPrintable(commands::describeBackupFailures(report)));
    QCOMPARE(report.items.size(), 3);
    const commands::BackupItemReport& browser = report.items[0];
    QCOMPARE(browser.archiveName, QStringLiteral("filebrowser"));
    QCOMPARE(browser.archive, m_where.backups + QStringLiteral("/filebrowser.rsis"));
    // existing counts the listed files found in the firmware, and staged counts those copied for
    // the archiver. FileBrowser lists two files, but its icon is absent here, so both numbers are
    // 1.
    QCOMPARE(browser.existing, 1);
    QCOMPARE(browser.staged, 1);
    QCOMPARE(browser.outcome, commands::ArchiveOutcome::Written);
    QCOMPARE(testkit::archiveNames(browser.archive), QStringList{QStringLiteral("sys/bin/filebrowser.exe")});
    QCOMPARE(report.items[1].archiveName, QStringLiteral("zip_manager"));
    QCOMPARE(report.items[1].staged, 2);
    // The language file found through code 01 is packed beside the program. The names are relative
    // to the firmware and use forward slashes.
    QCOMPARE(testkit::archiveNames(report.items[1].archive),
             (QStringList{"resource/apps/zip_manager.r01", "sys/bin/zip_manager.exe"}));
    // Notes holds no file in this firmware: no archive, and no failure either.
    QCOMPARE(report.items[2].existing, 0);
    QCOMPARE(report.items[2].outcome, commands::ArchiveOutcome::NothingToKeep);
    QVERIFY(!QFileInfo::exists(report.items[2].archive));
    // The run removed its staging folder; only the lock runs take turns on stays.
    QCOMPARE(testkit::filesBelow(m_where.staging), QStringList{QStringLiteral(".lock")});
    // The scratch folder itself must not gain a "back" folder, since the archives belong in the
    // backups folder that m_where names.
    QVERIFY(!QFileInfo::exists(m_scratch->file(QStringLiteral("back"))));
}

void TestCommands::backupReportsFilesItCouldNotStage_data() {
    QTest::addColumn<qint64>("sizeLimit"); // bytes a file may grow to; 0: no limit, staging blocked
    QTest::addColumn<QStringList>("expected");
    const QString program = QStringLiteral("\\sys\\bin\\filebrowser.exe");
    const QString icon = QStringLiteral("\\resource\\apps\\filebrowser.mif");
    QTest::newRow("staging folder blocked by a file") << qint64(0) << QStringList{program, icon};
    // The program has 4096 bytes and cannot be copied under a limit of 1024, while the icon with
    // its 10 bytes can. The small archive made of the icon alone must stay below the limit as
    // well.
    QTest::newRow("disk full") << qint64(1024) << QStringList{program};
    // The staging folder exists, but no file fits in it.
    QTest::newRow("every file over the size limit") << qint64(5) << QStringList{program, icon};
}

void TestCommands::backupReportsFilesItCouldNotStage() {
    QFETCH(qint64, sizeLimit);
    QFETCH(QStringList, expected);
    // The row with 0 takes the other branch, where a plain file stands in the way of the staging
    // folder.
    const bool diskFull = sizeLimit > 0;
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/filebrowser.exe"), QByteArray(4096, 'f'));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/filebrowser.mif"),
                       QByteArray(10, 'm'));
    commands::BackupReport report;
    if (diskFull) {
        // Files may grow to 1 KiB only, for this process and the archiver it starts.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Growing a file past the limit raises SIGXFSZ, which ends a process by default. With the
        // signal ignored, the write fails with an error that the backup can report, and a started
        // archiver inherits the ignored signal.
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // set again without special rights.
        rlimit small = old;
        small.rlim_cur = rlim_t(sizeLimit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        report = commands::runBackup(m_where, itemsOf({2}));
        // The limit is lifted before any result is checked, because a failing check leaves the
        // function and would hold all later tests to the small size. The old signal handler comes
        // back after that, when no write can hit the limit any more.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        testkit::writeFile(m_scratch->path(), QStringLiteral("cache/temp"), "a file where staging goes");
        report = commands::runBackup(m_where, itemsOf({2}));
        // No folder to stage in: the failure names it, and nothing is archived.
        QVERIFY(!report.ok());
        QVERIFY(report.failure);
        QCOMPARE(report.failure->file(), m_where.staging);
        QVERIFY2(report.failure->message().contains(m_where.staging), qPrintable(report.failure->message()));
        // Without a staging folder no item is started. This differs from the size limit rows,
        // where the folder exists and the item is reported with the files it missed.
        QCOMPARE(report.items.size(), 0);
        QVERIFY(!QFileInfo::exists(m_where.backups));
        return;
    }
    QVERIFY(!report.ok());
    QCOMPARE(report.items.size(), 1);
    const commands::BackupItemReport& item = report.items.first();
    QCOMPARE(item.existing, 2);
    QStringList missed;
    for (const firmwaretree::MissedFile& file : item.missed) {
        QVERIFY2(!file.reason.isEmpty(), qPrintable(file.path));
        missed.append(file.path);
    }
    QCOMPARE(missed, expected);
    // Each existing file is either staged or missed. With a limit of 1024 that leaves 2 - 1 = 1
    // staged, with a limit of 5 it leaves 2 - 2 = 0.
    QCOMPARE(item.staged, 2 - int(expected.size()));
    const QString text = commands::describeBackupFailures(report);
    // The text stops at "file", so it fits both "1 file" and "2 files".
    QVERIFY2(text.contains(QStringLiteral("filebrowser: %1 file").arg(expected.size())), qPrintable(text));
    QVERIFY2(text.contains(item.missed.first().path + QStringLiteral(" (") + item.missed.first().reason),
             qPrintable(text));
    if (item.staged == 0) {
        // Nothing could be staged although the files exist: the archiver's "nothing to add"
        // is no success here, and no "nothing to keep" either.
        QCOMPARE(item.outcome, commands::ArchiveOutcome::Failed);
        QVERIFY(text.contains(item.archive));
        QVERIFY(!QFileInfo::exists(item.archive));
    } else {
        // An archive with some of the files is still written and counts as Written. The missed
        // file shows in item.missed and in report.ok(), so a caller must not judge a backup by the
        // outcome alone.
        QCOMPARE(item.outcome, commands::ArchiveOutcome::Written);
    }
}

void TestCommands::backupAndMeasureNeverFollowLinks() {
    const QString outside = m_scratch->file(QStringLiteral("outside"));
    testkit::writeFile(outside, QStringLiteral("secret.exe"), "outside the firmware");
    testkit::writeFile(outside, QStringLiteral("fb/data.bin"), "outside too");
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/filebrowser.exe"), QByteArray(100, 'f'));
    // QFile::link does not create the folders above a new link, so they have to be there first.
    QVERIFY(QDir().mkpath(m_where.firmware + QStringLiteral("/resource/apps")));
    // A listed name that is a link, and a listed file below a folder that is one.
    QVERIFY(QFile::link(outside + QStringLiteral("/secret.exe"),
                        m_where.firmware + QStringLiteral("/resource/apps/filebrowser.mif")));
    // The link is the folder private itself. The listed file below it, private/fb/data.bin, is an
    // ordinary file that can be reached only through the link, so the check must look at every
    // folder on the way and not just at the last name.
    QVERIFY(QFile::link(outside, m_where.firmware + QStringLiteral("/private")));
    // Replaces FileBrowser's list so that it names one real file, one link and one file behind a
    // linked folder.
    testkit::writeFile(m_where.lists, QStringLiteral("filebrowser.txt"),
                       "\\sys\\bin\\filebrowser.exe\r\n\\resource\\apps\\filebrowser.mif\r\n"
                       "\\private\\fb\\data.bin\r\n");

    const commands::BackupReport report = commands::runBackup(m_where, itemsOf({2}));
    QVERIFY(!report.ok());
    const commands::BackupItemReport& item = report.items.value(0);
    // Links count as existing, since something does stand at the listed name. They turn into
    // missed files instead of vanishing from the report as absent ones do.
    QCOMPARE(item.existing, 3);
    QCOMPARE(item.staged, 1);
    QStringList missed;
    for (const firmwaretree::MissedFile& file : item.missed) {
        QVERIFY2(file.reason.contains(QStringLiteral("symbolic link")), qPrintable(file.reason));
        missed.append(file.path);
    }
    QCOMPARE(missed, (QStringList{"\\resource\\apps\\filebrowser.mif", "\\private\\fb\\data.bin"}));
    QCOMPARE(item.outcome, commands::ArchiveOutcome::Written);
    // The contents of the archive are read back, because the counts alone would not show that
    // bytes from outside had been packed.
    QCOMPARE(testkit::archiveNames(item.archive), QStringList{QStringLiteral("sys/bin/filebrowser.exe")});
    QVERIFY(commands::describeBackupFailures(report).contains(QStringLiteral("filebrowser: 2 files")));

    // The estimate counts exactly the files Backup keeps.
    const commands::MeasureReport measured = commands::measureSelected(m_where, itemsOf({2}));
    // Measuring must pass over the same two links, or the estimate would include files that no
    // archive holds. What remains is the one real program of 100 bytes.
    QCOMPARE(measured.items.value(0).files, item.staged);
    QCOMPARE(measured.items.value(0).bytes, 100.0);
}

void TestCommands::backupNamesTheLinksOfFixedFolders() {
    const QString outside = m_scratch->file(QStringLiteral("outside"));
    testkit::writeFile(outside, QStringLiteral("docs/index.xml"), "outside the firmware");
    // Help's lists name nothing here: only its fixed folders are backed up.
    testkit::writeFile(m_where.lists, QStringLiteral("help.app"), "");
    testkit::writeFile(m_where.lists, QStringLiteral("lang/help.txt"), "");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/applicationhelps/01/helps.xml"), "help");
    // \Resource\xhtml is itself a link out; in \Resource\applicationhelps a link to a folder and
    // one to a file. Delete removes the links, so Backup names each one it does not pack.
    const QString help = m_where.firmware + QStringLiteral("/resource/applicationhelps/01/");
    QVERIFY(QFile::link(outside + QStringLiteral("/docs"), m_where.firmware + QStringLiteral("/resource/xhtml")));
    QVERIFY(QFile::link(outside + QStringLiteral("/docs"), help + QStringLiteral("linked")));
    QVERIFY(QFile::link(outside + QStringLiteral("/docs/index.xml"), help + QStringLiteral("index.xml")));

    // With both lists empty, whatever the report holds comes from walking the fixed folders.
    const commands::BackupReport report = commands::runBackup(m_where, itemsOf({catalogue::kHelpBox}));
    QVERIFY(!report.ok());
    const commands::BackupItemReport& item = report.items.value(0);
    QStringList missed;
    for (const firmwaretree::MissedFile& file : item.missed) {
        QVERIFY2(file.reason.contains(QStringLiteral("symbolic link")), qPrintable(file.reason));
        missed.append(file.path);
    }
    // A folder is walked in no fixed order, so the names are sorted before they are compared.
    missed.sort();
    // A link to a folder is named once, as itself. The index.xml behind "linked" is not listed,
    // because the walk does not enter the link.
    QCOMPARE(missed, (QStringList{"\\resource\\applicationhelps\\01\\index.xml",
                                  "\\resource\\applicationhelps\\01\\linked", "\\resource\\xhtml"}));
    QCOMPARE(item.staged, 1);
    QCOMPARE(testkit::archiveNames(item.archive), QStringList{QStringLiteral("resource/applicationhelps/01/helps.xml")});
    // The linked folder outside keeps its file: the backup neither removes it nor adds anything
    // next to it.
    QCOMPARE(testkit::filesBelow(outside), QStringList{QStringLiteral("docs/index.xml")});
}

void TestCommands::firmwareLockIsOneWriterWhateverTheSpelling() {
    using commands::FirmwareLock;
    // A folder of its own for the locks lets the last check ask that it be empty.
    m_where.locks = m_scratch->file(QStringLiteral("locks"));
    FirmwareLock first = FirmwareLock::take(m_where, QStringLiteral("Backup"));
    QVERIFY2(first.held(), qPrintable(first.reason()));
    // The text another command sees: the command's name, then the program and its process id. It
    // lets the user find the process that is in the way.
    const QString holder = QStringLiteral("Backup (test_commands, pid %1)").arg(QCoreApplication::applicationPid());
    // A second path to the same firmware. A lock named after the path as it was typed would treat
    // the two as different folders.
    QVERIFY(QFile::link(m_where.firmware, m_scratch->file(QStringLiteral("fw-link"))));
    // A symbolic link, a relative path and a path ending in a dot all lead to one folder. The
    // relative "fw" does so only while the scratch folder is the current folder.
    for (const QString& spelling : QStringList{m_scratch->file(QStringLiteral("fw-link")), QStringLiteral("fw"),
                                               m_where.firmware + QStringLiteral("/.")}) {
        commands::Locations other = m_where;
        other.firmware = spelling;
        const FirmwareLock second = FirmwareLock::take(other, QStringLiteral("Delete"));
        // Both locks are taken in one process, so a lock must also refuse a second holder in the
        // same program and not just in another one. The refusal comes back as a status, without
        // waiting.
        QCOMPARE(second.status(), FirmwareLock::Status::Busy);
        QCOMPARE(second.holder(), holder);
        // The message repeats the spelling that the caller used, so the user recognises the
        // folder, while the holder's text comes from the lock.
        QCOMPARE(second.message(spelling), spelling + QStringLiteral(" is busy: ") + holder +
                                               QStringLiteral(" is running on it"));
    }
    // Another firmware is free meanwhile.
    commands::Locations elsewhere = m_where;
    elsewhere.firmware = m_scratch->file(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(elsewhere.firmware));
    // The lock is a temporary and is let go at the end of the statement.
    QVERIFY(FirmwareLock::take(elsewhere, QStringLiteral("Delete")).held());
    // Released, it is free for the next command, and its file is gone.
    first.release();
    {
        // The block ends the life of this lock, so it too is released before the folder of lock
        // files is listed.
        const FirmwareLock next = FirmwareLock::take(m_where, QStringLiteral("Return"));
        QVERIFY(next.held());
    }
    QCOMPARE(QDir(m_where.locks).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCommands::startedBackupIsWatchedThroughItsHandle() {
    writeSmallFirmware();
    commands::BackupRun run(m_where, itemsOf({1, 2}));
    // The spies are connected before start(), as a signal sent earlier than the connection would
    // go uncounted.
    QSignalSpy finished(&run, &commands::CommandRun::finished);
    QSignalSpy progress(&run, &commands::CommandRun::progress);
    run.start();
    // Staging and archivers go on after start() returns; the report fills as they end.
    QVERIFY(!run.isFinished());
    // The report may be read only after this; before it, items may still be waiting for their
    // archiver.
    run.wait();
    QVERIFY(run.isFinished());
    QCOMPARE(finished.count(), 1);
    // Each item counts for two steps, its staging and its archive, so two items end at 4 of 4.
    QCOMPARE(progress.last(), (QList<QVariant>{4, 4}));
    QVERIFY2(run.report().ok(), qPrintable(commands::describeBackupFailures(run.report())));
    QCOMPARE(run.report().items.size(), 2);
    for (const commands::BackupItemReport& item : run.report().items)
        QVERIFY2(QFile::exists(item.archive), qPrintable(item.archive));
}

void TestCommands::backupArchivesTheFirmwareNotALeftover() {
    writeSmallFirmware();
    // Copies of an older firmware file, left where earlier runs staged and then crashed.
    for (const QString& leftover : {QStringLiteral("filebrowser"), QStringLiteral("run-crashed/filebrowser"),
                                    QStringLiteral("cli-999999/filebrowser")})
        testkit::writeFile(m_where.staging, leftover + QStringLiteral("/sys/bin/filebrowser.exe"), "old copy");
    // The lock file marks the folder as one made by a run. No process holds it, so the run is dead
    // and its folder may be cleared away. The folder cli-999999 has no such file.
    testkit::writeFile(m_where.staging, QStringLiteral("run-crashed/.lock"), "");
    const commands::BackupReport report = commands::runBackup(m_where, itemsOf({2}));
    QVERIFY2(report.ok(), qPrintable(commands::describeBackupFailures(report)));
    QCOMPARE(report.items.first().staged, 1);
    const QString archive = report.items.first().archive;
    QProcess unzip;
    // Another program reads the archive, so the check does not lean on the archiver that wrote it.
    // With -p the file's bytes go to standard output.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("sys/bin/filebrowser.exe")});
    QVERIFY(unzip.waitForFinished(30000));
    // The firmware's file is 1000 bytes of f, while each leftover holds the text "old copy". A
    // single leftover mixed into the staging would show here.
    QCOMPARE(unzip.readAllStandardOutput(), QByteArray(1000, 'f'));
    // The crashed run's folder is gone; what no run owns by a lock is left alone.
    QVERIFY(!QFileInfo::exists(m_where.staging + QStringLiteral("/run-crashed")));
    QVERIFY(QFileInfo::exists(m_where.staging + QStringLiteral("/cli-999999")));
}

void TestCommands::stopEndsBackupAfterTheItemInHand() {
    writeSmallFirmware();
    // FileBrowser comes first in catalogue order; the stop comes once it is staged.
    commands::BackupRun run(m_where, itemsOf({1, 2}));
    // The first step of progress is the staging of FileBrowser, so the request arrives with that
    // item half done. The slot runs inside runHere(), on the same thread.
    QObject::connect(&run, &commands::CommandRun::progress, &run, [](int done, int) {
        if (done == 1)
            platform::requestStop(SIGTERM);
    });
    run.runHere();
    // A stop request belongs to the whole process. Left set, it would stop the commands of every
    // later test, so it is cleared before the first check that could leave the function.
    platform::clearStopRequest();
    const commands::BackupReport& report = run.report();
    QCOMPARE(report.items.size(), 2);
    QCOMPARE(report.items[0].archiveName, QStringLiteral("filebrowser"));
    // The item in hand is carried through to a whole archive; the stop takes effect before the
    // next item begins.
    QCOMPARE(report.items[0].outcome, commands::ArchiveOutcome::Written);
    QCOMPARE(report.items[1].outcome, commands::ArchiveOutcome::Stopped);
    QCOMPARE(report.stoppedBy, SIGTERM);
    // No item failed, yet a stopped run is not ok, since part of the selection has no new backup.
    QVERIFY(!report.ok());
    QVERIFY(!QFileInfo::exists(report.items[1].archive));
    QCOMPARE(testkit::filesBelow(m_where.staging), QStringList{QStringLiteral(".lock")});
    // The log names each archive that was not made and the signal that stopped it, so the record
    // alone tells which backups are still the earlier ones.
    const commands::LogRecord record = commands::logRecord(m_where, itemsOf({1, 2}), report);
    QVERIFY(record.lines.contains(std::pair<QString, QString>(
        QStringLiteral("stopped"),
        report.items[1].archive + QStringLiteral(": not archived by SIGTERM; the archive is as it was"))));
}

void TestCommands::stopBeforeDeleteLeavesARecordThatSaysSo() {
    writeSmallFirmware();
    m_where.log = m_scratch->file(QStringLiteral("config/romsweep.log"));
    const QStringList before = testkit::filesBelow(m_where.firmware);
    // The record is opened before the stop and before the Delete. Its entry is then in the log
    // even when the command does nothing or the process dies halfway.
    commands::CommandRecord record(m_where, QStringLiteral("Delete"), itemsOf({1, 2}));
    platform::requestStop(SIGINT);
    // The request is already set when Delete starts, so it must be noticed before the first file
    // goes.
    const commands::DeleteReport report = commands::deleteSelected(m_where, itemsOf({1, 2}));
    platform::clearStopRequest();
    QCOMPARE(report.stoppedBy, SIGINT);
    QCOMPARE(testkit::filesBelow(m_where.firmware), before);
    // finish() answers false for a stopped command, and the entry stays open in the log, where
    // unfinishedCommands() finds it.
    QVERIFY(!record.finish(report));
    // The next start says the Delete did not finish.
    QCOMPARE(commands::unfinishedCommands(m_where.log),
             (QList<commands::UnfinishedCommand>{{QStringLiteral("Delete"), m_where.firmware}}));
}

void TestCommands::backupIsWrittenOnlyWhenTheArchiveHoldsWhatWasStaged_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // The script leaves with success before the real archiver is reached, so no archive exists.
    // Other commands still reach the real one, and the later look into the archive fails.
    QTest::newRow("archiver says done, writes nothing")
        << QStringLiteral("[ \"$1\" = a ] && exit 0") << QStringLiteral("could not be checked");
    QTest::newRow("archiver loses a file")
        << QStringLiteral("[ \"$1\" = a ] && rm \"${7%/\\*}/sys/bin/zip_manager.exe\"")
        << QStringLiteral("sys/bin/zip_manager.exe is missing");
    // The same trick shortens the staged file to the single byte x. Its name is still in the
    // archive, so only comparing sizes, 1 against 300, reveals the loss.
    QTest::newRow("archiver keeps a shorter copy")
        << QStringLiteral("[ \"$1\" = a ] && printf x > \"${7%/\\*}/sys/bin/zip_manager.exe\"")
        << QStringLiteral("sys/bin/zip_manager.exe holds 1 bytes where 300 were staged");
}

void TestCommands::backupIsWrittenOnlyWhenTheArchiveHoldsWhatWasStaged() {
    QFETCH(QString, script);
    QFETCH(QString, reason);
    writeSmallFirmware();
    m_where.archiver = wrappedArchiver(script);
    const commands::BackupReport report = commands::runBackup(m_where, itemsOf({1}));
    QCOMPARE(report.items.size(), 1);
    const commands::BackupItemReport& item = report.items.first();
    // The archiver ended with success in every row, so its exit code is not enough. The outcome
    // depends on comparing the archive's contents with what was staged.
    QCOMPARE(item.outcome, commands::ArchiveOutcome::Failed);
    QVERIFY2(item.archiverMessage.contains(reason), qPrintable(item.archiverMessage));
    QVERIFY(!report.ok());
    QVERIFY2(commands::describeBackupFailures(report).contains(item.archive),
             qPrintable(commands::describeBackupFailures(report)));
}

void TestCommands::overlappingArchivesTakeTurnsTheLaterWins() {
    // FileBrowser (restored first), Calculator, ZIP Manager (last): FileBrowser and ZIP Manager
    // hold one file in common and another under two spellings; Calculator shares nothing.
    makeArchive(QStringLiteral("filebrowser"), {{"sys/bin/shared.dll", QByteArray(3 << 20, 'o')},
                                               {"resource/apps/Common.mif", "fb"},
                                               {"sys/bin/filebrowser.exe", "fb"}});
    // The second spelling of Common.mif must count as the same file, or the two archives would
    // seem to share less than they do. The 3 MiB library has the same size in both and differs in
    // its bytes.
    makeArchive(QStringLiteral("zip_manager"), {{"sys/bin/shared.dll", QByteArray(3 << 20, 'n')},
                                               {"RESOURCE/APPS/common.mif", "zm"},
                                               {"sys/bin/zip_manager.exe", "zm"}});
    makeArchive(QStringLiteral("Calc"), {{"sys/bin/calc.exe", "calc"}});
    // Each extraction says when it starts and ends, and takes long enough to be seen beside another.
    m_where.archiver = wrappedArchiver(QStringLiteral(
        "if [ \"$1\" = x ]; then n=$(basename \"$3\" .rsis); echo \"start $n\" >> \"$LOG\"; sleep 0.3;\n"
        "\"$REAL\" \"$@\"; rc=$?; echo \"end $n\" >> \"$LOG\"; exit $rc; fi"));
    // The wrapper logs a start and an end around each extraction and passes on the real exit code,
    // so its delays and log lines do not change the result.
    const commands::RestoreReport report = commands::runRestore(m_where, itemsOf({1, 2, 34}));
    QVERIFY2(report.ok(), qPrintable(commands::describeRestoreFailures(report)));
    const QStringList events =
        QString::fromUtf8(testkit::readFile(m_scratch->file(QStringLiteral("archiver.log")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three archives give a start and an end each. The count is checked first because indexOf()
    // returns -1 for a missing line, and -1 would pass the comparisons of order below.
    QCOMPARE(events.size(), 6);
    // ZIP Manager only after FileBrowser has ended; Calculator beside FileBrowser.
    QVERIFY2(events.indexOf(QStringLiteral("end filebrowser")) < events.indexOf(QStringLiteral("start zip_manager")),
             qPrintable(events.join(QLatin1Char(','))));
    QVERIFY2(events.indexOf(QStringLiteral("start Calc")) < events.indexOf(QStringLiteral("end filebrowser")),
             qPrintable(events.join(QLatin1Char(','))));
    // The later archive's copy, whole.
    QCOMPARE(testkit::readFile(m_where.firmware + QStringLiteral("/sys/bin/shared.dll")), QByteArray(3 << 20, 'n'));
}

void TestCommands::returnStoppedBetweenArchivesStartsNoMore() {
    makeArchive(QStringLiteral("filebrowser"), {{"sys/bin/shared.dll", "old"}});
    makeArchive(QStringLiteral("zip_manager"), {{"sys/bin/shared.dll", "new"}});
    makeArchive(QStringLiteral("Calc"), {{"sys/bin/calc.exe", "calc"}});
    commands::RestoreRun run(m_where, itemsOf({1, 2, 34}));
    // The stop comes when the first archiver ends; ZIP Manager waits for FileBrowser.
    QObject::connect(&run, &commands::CommandRun::progress, &run, [](int done, int) {
        // Either FileBrowser or Calculator may end first, as they run side by side. ZIP Manager is
        // held back in both cases: it cannot start before FileBrowser has ended, and by then the
        // stop is set.
        if (done == 1)
            platform::requestStop(SIGTERM);
    });
    run.runHere();
    platform::clearStopRequest();
    const commands::RestoreReport& report = run.report();
    // An archive that was never started keeps its place in the report. Nothing is checked about
    // Calculator, whose timing beside FileBrowser is not fixed.
    QCOMPARE(report.items.size(), 3);
    QCOMPARE(report.items[2].archiveName, QStringLiteral("zip_manager"));
    QCOMPARE(report.items[2].outcome, commands::RestoreOutcome::Stopped);
    QCOMPARE(report.stoppedBy, SIGTERM);
    // FileBrowser's copy is in place and ZIP Manager's never replaced it, which shows that the
    // extraction did not begin.
    QCOMPARE(testkit::readFile(m_where.firmware + QStringLiteral("/sys/bin/shared.dll")), QByteArray("old"));
    const commands::LogRecord record = commands::logRecord(m_where, itemsOf({1, 2, 34}), report);
    QVERIFY(record.lines.contains(std::pair<QString, QString>(
        QStringLiteral("stopped"), report.items[2].archive + QStringLiteral(": not extracted by SIGTERM"))));
}

void TestCommands::killedArchiverNamesFilesThatMayBeHalfWritten() {
    makeArchive(QStringLiteral("filebrowser"), {{"sys/bin/filebrowser.exe", "fb"}, {"resource/apps/fb.mif", "m"}});
    // The shell kills itself at the command x, before the real archiver runs. Other commands get
    // through, so the names inside the archive can still be listed.
    m_where.archiver = wrappedArchiver(QStringLiteral("[ \"$1\" = x ] && kill -9 $$"));
    const commands::RestoreReport report = commands::runRestore(m_where, itemsOf({2}));
    QCOMPARE(report.items.size(), 1);
    const commands::RestoreItemReport& item = report.items.first();
    QCOMPARE(item.outcome, commands::RestoreOutcome::Failed);
    // How far a killed archiver got cannot be known, so every file of the archive is named, even
    // though nothing was written in this test. The sort makes the check independent of the
    // archive's order.
    QStringList named = item.mayBeHalfWritten;
    named.sort();
    QCOMPARE(named, (QStringList{m_where.firmware + "/resource/apps/fb.mif", m_where.firmware + "/sys/bin/filebrowser.exe"}));
    const QString text = commands::describeRestoreFailures(report);
    // The description gives each path a line of its own, indented by two spaces, which is also
    // what the loop below looks for.
    QVERIFY2(text.contains(QStringLiteral("may be half written:\n  ")), qPrintable(text));
    for (const QString& path : std::as_const(named))
        QVERIFY2(text.contains(QStringLiteral("\n  ") + path), qPrintable(text));
    const commands::LogRecord record = commands::logRecord(m_where, itemsOf({2}), report);
    QVERIFY(record.lines.contains(std::pair<QString, QString>(
        QStringLiteral("failed"), m_where.firmware + QStringLiteral("/sys/bin/filebrowser.exe: may be half written: "
                                                                  "the archiver of ") + item.archive + QStringLiteral(" was stopped"))));
}

void TestCommands::cycleBringsBackTheFixedFolders_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<QList<int>>("boxes");
    QTest::newRow("Adobe Reader") << "adobereader" << QList<int>{catalogue::kAdobeReaderBox};
    QTest::newRow("Quick Office") << "quickoffice" << QList<int>{catalogue::kQuickOfficeBox};
    QTest::newRow("Help") << "help" << QList<int>{catalogue::kHelpBox};
    // The two items share a folder, so this row checks that it is archived once and still comes
    // back after both items are deleted.
    QTest::newRow("Adobe Reader and Quick Office")
        << "adobereader,quickoffice" << QList<int>{catalogue::kAdobeReaderBox, catalogue::kQuickOfficeBox};
}

void TestCommands::cycleBringsBackTheFixedFolders() {
    QFETCH(QString, items);
    QFETCH(QList<int>, boxes);
    // A copy, because these rows use the lists the program ships with and a generated firmware in
    // place of the scratch ones.
    commands::Locations where = m_where;
    where.lists = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel");
    where.firmware = m_scratch->file(QStringLiteral("demo"));
    QProcess generator;
    // The generator builds a firmware out of the same lists that the commands read, and changes
    // the letter case of some names so that the matching is tested as well.
    generator.start(QStringLiteral(MAKE_DEMO_FIRMWARE),
                    {QStringLiteral("--lists"), where.lists, QStringLiteral("--out"), where.firmware,
                     QStringLiteral("--items"), items, QStringLiteral("--recase-every"),
                     QStringLiteral("3")});
    QVERIFY(generator.waitForFinished(60000));
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
    commands::ItemSet selection;
    for (int box : boxes)
        selection.setTicked(box, true);
    // Keys keep the exact spelling, so a file that came back in another letter case would count as
    // lost and as added.
    const QHash<QString, QByteArray> before = snapshot(where.firmware);

    const commands::BackupReport backup = commands::runBackup(where, selection);
    QVERIFY2(backup.ok(), qPrintable(commands::describeBackupFailures(backup)));
    // The listed paths are gathered while the files are still there, then handed to Delete as a
    // window or a user would pass them on.
    const commands::CollectReport listed = commands::collectSelected(where, selection);
    const commands::DeleteReport removed = commands::deleteListed(where, listed.paths(), selection);
    QVERIFY(removed.clean());
    // Without this the cycle could pass though no fixed folder was touched. Together with the
    // smaller file count, it shows that there was something for Restore to bring back.
    QVERIFY(!removed.removedFolders.isEmpty());
    QVERIFY(testkit::filesBelow(where.firmware).size() < before.size());
    const commands::RestoreReport restore = commands::runRestore(where, selection);
    QVERIFY2(restore.ok(), qPrintable(commands::describeRestoreFailures(restore)));

    QCOMPARE(snapshot(where.firmware), before);
    // Only the row with two items has a shared folder to ask about.
    if (boxes.size() == 2) {
        // The folder both share goes with Quick Office, and only there.
        const auto holdsShared = [&](const QString& archive) {
            const QStringList names = testkit::archiveNames(commands::archivePath(where, archive));
            return std::any_of(names.begin(), names.end(), [](const QString& n) {
                return n.startsWith(QLatin1String("system/data/quickoffice/"), Qt::CaseInsensitive);
            });
        };
        // The equal snapshots do not show which archive brought the files back, so both archives
        // are opened and looked into.
        QVERIFY(holdsShared(QStringLiteral("quickoffice")));
        QVERIFY(!holdsShared(QStringLiteral("adobereader")));
    }
}

void TestCommands::restoreGathersEveryArchiverFailure() {
    testkit::writeFile(m_where.backups, QStringLiteral("filebrowser.rsis"), "not an archive");
    testkit::writeFile(m_where.backups, QStringLiteral("zip_manager.rsis"), "not one either");
    // Box 15, Notes, has no archive at all, which sets a missing backup beside two damaged ones.
    const commands::RestoreReport report = commands::runRestore(m_where, itemsOf({1, 2, 15}));
    QVERIFY(!report.ok());
    // Restore-table order: FileBrowser (row 1), Notes (row 8), ZIP Manager (row 21).
    QCOMPARE(report.items.size(), 3);
    QCOMPARE(report.items[0].archiveName, QStringLiteral("filebrowser"));
    // The failure of the first archive does not end the run: the second damaged archive is tried
    // and reported as well.
    QCOMPARE(report.items[0].outcome, commands::RestoreOutcome::Failed);
    QCOMPARE(report.items[1].archiveName, QStringLiteral("Notes"));
    QCOMPARE(report.items[1].outcome, commands::RestoreOutcome::Missing);
    QCOMPARE(report.items[2].archiveName, QStringLiteral("zip_manager"));
    QCOMPARE(report.items[2].outcome, commands::RestoreOutcome::Failed);
    const QString text = commands::describeRestoreFailures(report);
    for (int i : {0, 2}) {
        QVERIFY(!report.items[i].archiverMessage.isEmpty());
        QVERIFY2(
            text.contains(report.items[i].archive + QStringLiteral(": ") + report.items[i].archiverMessage),
            qPrintable(text));
    }
    // A missing archive is an ordinary result and is left out of the failure text.
    QVERIFY(!text.contains(QStringLiteral("Notes")));
    QCOMPARE(testkit::filesBelow(m_where.firmware), QStringList());
}

void TestCommands::dryRunsForetellTheRunAndTouchNothing() {
    writeSmallFirmware();
    const QString fw = m_where.firmware;
    testkit::writeFile(fw, QStringLiteral("resource/xhtml/index.html"));
    testkit::writeFile(
        fw, QStringLiteral("resource/apps/filebrowser.mif/inner")); // a folder where a file is listed
    const commands::ItemSet items = itemsOf({1, 2, 15, 17});        // ZIP Manager, FileBrowser, Notes, Help
    // The snapshot holds files alone, so the names of folders and hidden entries are gathered too.
    // A dry run that made an empty backups or staging folder, or a lock file, would be caught by
    // this.
    auto everything = [&] {
        QStringList entries;
        QDirIterator it(m_scratch->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
        entries.sort();
        return std::make_pair(entries, snapshot(m_scratch->path()));
    };
    const auto before = everything();

    // The plan names the archives and files of a backup without staging anything.
    const commands::BackupReport backup = commands::planBackup(m_where, items);
    QCOMPARE(backup.items.size(), 4); // catalogue order: FileBrowser, ZIP Manager, Help, Notes
    QCOMPARE(backup.items[1].archive, m_where.backups + QStringLiteral("/zip_manager.rsis"));
    QCOMPARE(backup.items[1].files,
             (QStringList{fw + "/sys/bin/zip_manager.exe", fw + "/resource/apps/zip_manager.r01"}));
    // The plan counts the files it found, 2 for ZIP Manager, but staged stays 0 and the outcome is
    // Pending, because nothing has been copied yet.
    QCOMPARE(backup.items[1].existing, 2);
    QCOMPARE(backup.items[1].staged, 0);
    QCOMPARE(backup.items[1].outcome, commands::ArchiveOutcome::Pending);
    // Help's file is found by looking through its fixed folder.
    QCOMPARE(backup.items[2].files, QStringList{fw + "/resource/xhtml/index.html"});
    QCOMPARE(backup.items[3].files, QStringList()); // Notes: nothing in this firmware

    const commands::RestoreReport restore = commands::planRestore(m_where, items);
    QCOMPARE(restore.items.size(), 4);
    QCOMPARE(restore.items[0].archiveName, QStringLiteral("filebrowser")); // restore-table order
    // No backup has been made so far, so Restore has nothing to extract for any of the four items.
    for (const commands::RestoreItemReport& item : restore.items)
        QCOMPARE(item.outcome, commands::RestoreOutcome::Missing);

    const commands::DeleteReport planned = commands::deleteSelected(m_where, items, firmwaretree::DeleteMode::DryRun);
    // Compared after all three plans, so one check covers the lot.
    QCOMPARE(everything(), before);

    // What the dry runs foretold is what the runs do.
    QVERIFY(commands::runBackup(m_where, items).ok());
    // The plan changes with the disk: the three items that now have archives are Pending, and
    // Notes, which had no files to keep, is still Missing.
    for (const commands::RestoreItemReport& item : commands::planRestore(m_where, items).items)
        QCOMPARE(item.outcome, item.archiveName == QLatin1String("Notes")
                                   ? commands::RestoreOutcome::Missing
                                   : commands::RestoreOutcome::Pending);
    // The default mode deletes. It works on the same files that the dry run saw, as the backup in
    // between left the firmware alone.
    const commands::DeleteReport done = commands::deleteSelected(m_where, items);
    QVERIFY(!done.failure);
    QCOMPARE(planned.deleted, done.deleted);
    QCOMPARE(planned.notDeleted, done.notDeleted);
    QCOMPARE(planned.removedFolders, done.removedFolders);
    // The three are filebrowser.exe, zip_manager.exe and zip_manager.r01. Help's index.html is not
    // among them, because it goes with its folder and is reported through removedFolders.
    QCOMPARE(done.deleted.size(), 3);
    QCOMPARE(done.notDeleted.size(), 1);
    // The listed name is a folder here, so it is reported as not deleted, and the dry run must
    // have foretold that as well.
    QVERIFY(done.notDeleted.first().endsWith(QStringLiteral("/resource/apps/filebrowser.mif")));
    QCOMPARE(done.removedFolders, QStringList{fw + "/resource/xhtml"});
}

void TestCommands::itemsAreFoundByTheirEnglishCaption() {
    using Items = QList<std::size_t>;
    // The shipped files: the English one calls FileBrowser "File manager".
    m_where.languages = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/lang");
    const commands::LanguageCaptions shipped = commands::languageCaptions(m_where);
    QCOMPARE(shipped.files.size(), 2);
    QVERIFY(shipped.refused.isEmpty());
    QCOMPARE(commands::itemsNamed(u"file MANAGER", shipped), Items{kFileBrowser});
    QCOMPARE(commands::itemsNamed(u"ZIP manager", shipped), Items{kZipManager});
    // Both captions end in "manager", but a part of a caption names no item.
    QCOMPARE(commands::itemsNamed(u"manager", shipped), Items{});
    // Without language files the archive and English names still name the items.
    m_where.languages = m_scratch->file(QStringLiteral("no-lang"));
    const commands::LanguageCaptions none = commands::languageCaptions(m_where);
    QCOMPARE(commands::itemsNamed(u"FileBrowser", none), Items{kFileBrowser});
    // "File manager" is known from the English language file alone, so it means nothing without
    // that file.
    QCOMPARE(commands::itemsNamed(u"File manager", none), Items{});
    // Files that give one caption to two items: both are named, in catalogue order. A stable
    // name wins over any caption, and an empty caption names nothing.
    testkit::writeFile(m_where.languages, QStringLiteral("en.lng"),
                       "[AppCheck]\r\nZIP Manager=Tools\r\nFileBrowser=zip_manager\r\nLight=\r\n");
    // With both files read, "tools" is ZIP Manager in the English file and FileBrowser in this
    // one. Captions from all the files count together, not just those of one language.
    testkit::writeFile(m_where.languages, QStringLiteral("ch.lng"), "[AppCheck]\r\nFileBrowser=tools\r\n");
    const commands::LanguageCaptions disagreeing = commands::languageCaptions(m_where);
    QCOMPARE(commands::itemsNamed(u"TOOLS", disagreeing), (Items{kFileBrowser, kZipManager}));
    // The English file gives FileBrowser the caption zip_manager. That is also ZIP Manager's
    // stable name, so the caption is passed over and one item is named.
    QCOMPARE(commands::itemsNamed(u"zip_manager", disagreeing), Items{kZipManager});
    // Light has an empty caption in the English file. A blank name must not match it, or a stray
    // space could select an item.
    QCOMPARE(commands::itemsNamed(u" ", disagreeing), Items{});
    // A refused file is named, and its captions name nothing.
    QVERIFY(QFile::remove(m_where.languages + QStringLiteral("/ch.lng")));
    // A folder in the place of ch.lng is there but cannot be read as a file, which works as a
    // refusal whatever rights the user has. A missing file, by contrast, is not reported.
    QVERIFY(QDir().mkdir(m_where.languages + QStringLiteral("/ch.lng")));
    const commands::LanguageCaptions refused = commands::languageCaptions(m_where);
    QCOMPARE(refused.refused.size(), 1);
    QCOMPARE(refused.refused.first().file(), m_where.languages + QStringLiteral("/ch.lng"));
    // FileBrowser was called "tools" in the refused file alone, so only ZIP Manager is left. The
    // English file goes on working beside the refused one.
    QCOMPARE(commands::itemsNamed(u"tools", refused), Items{kZipManager});
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
