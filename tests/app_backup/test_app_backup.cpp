// Backup and Return through the main window, with the real archiver: staging, one archive per
// ticked item, the restore order, missing archives, failures of the archiver, and a whole
// Backup, Delete, Return cycle on a demo firmware.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "commands/ActionLog.h"
#include "commands/Archiver.h"
#include "commands/CommandRun.h"
#include "firmwaretree/Backup.h"
#include "firmwaretree/Restore.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// Main window plus fixed message texts, so that a test can compare a box by its exact wording
// whatever the interface language would have shown.
struct Forms : testkit::AppForms {
    Forms() {
        form1->MsgNoPath = QStringLiteral("no path");
        form1->MsgDone = QStringLiteral("done");
        form1->MsgPackageNotFound = QStringLiteral("not found");
        form1->MsgDeleteSetWiz = QStringLiteral("wizard?");
        form1->MsgDeleteBrowser = QStringLiteral("browser?");
        form1->MsgListEmpty = QStringLiteral("empty list");
        // The %1 takes the firmware path: for /tmp/a/my firmware the box reads "missing: /tmp/a/my
        // firmware", which the folder tests rebuild by plain concatenation.
        form1->MsgFirmwareMissing = QStringLiteral("missing: %1");
        form1->MsgFirmwareNotFolder = QStringLiteral("no folder: %1");
    }
    // Runs before the base class is torn down, so form1 still exists here. A failed QCOMPARE
    // returns from the test early, and this wait keeps the window from being destroyed under a
    // command that is still running.
    ~Forms() { form1->waitForCommand(); }
    // Adds ticks and leaves other boxes as they are; a test that needs a box cleared has to call
    // setChecked(false) itself.
    void tick(std::initializer_list<int> boxes) {
        for (int box : boxes)
            form1->CheckBox(box)->setChecked(true);
    }
};

// Everything in a folder, hidden entries included, sorted.
QStringList entriesOf(const QString& folder) {
    // Without QDir::Hidden the staging folder's .lock would be left out and the tests that expect
    // it would fail.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The entries a list file names, firmware-relative with '/', without the leading separator.
QStringList listEntries(const QString& listFile) {
    // The result is sorted so that it can be compared with an archive's names whatever order the
    // list file has. A line \sys\bin\x.dll ends up as sys/bin/x.dll.
    QStringList entries;
    // List files end their lines with CR LF; splitting on both characters keeps a stray CR out of
    // the names. Blank lines are skipped, as they would become empty entries.
    const QStringList lines =
        QString::fromLatin1(testkit::readFile(listFile)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        entries.append(platform::toNative(line).mid(1));
    entries.sort();
    return entries;
}

} // namespace

// QtTest calls init() before and cleanup() after every test row, so each one starts with a new
// program folder and a new current folder. Only the scripted dialogs live as long as the class,
// and init() resets them.
class TestAppBackup : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandLinesKeepNamesWhole();
    void emptyPathStagesNothing();
    void firmwareThatIsNoFolderShowsOneBox_data();
    void firmwareThatIsNoFolderShowsOneBox();
    void nothingTickedStartsNoArchiver();
    void eachItemGetsItsOwnArchive();
    void lightIsArchivedFromTheDarkList();
    void itemWithoutFilesIsNoFailure();
    void restoreVisitsItsOwnOrderAndNamesMissingArchives();
    void helpIsRestoredToo();
    void missingArchiverIsReported();
    void failingArchiverIsReported();
    void closeWaitsForArchivers();
    void closeLeavesOtherRunsStaging();
    void startNamesUnfinishedCommandsOnce();
    void backupDeleteReturnRestoresEveryFile();

  private:
    void makeFirmware(const QStringList& options = {});
    // Records every box the program shows and supplies the queued answers. It is installed by
    // address once, so it has to outlive all windows.
    testkit::ScriptedDialogs m_dialogs;
    // Stands in for the folder of the executable: the archiver, the guard tables, temp/ and
    // romsweep.log are looked for here.
    std::unique_ptr<QTemporaryDir> m_exe;
    // While it exists, relative paths such as back/filebrowser.rsis in the tests and in the
    // program resolve inside it.
    std::unique_ptr<testkit::ScratchFolder> m_cwd;
    // Just a path after init(). Nothing exists there until makeFirmware() or a test creates it,
    // and the test for a missing firmware relies on that.
    QString m_firmware;
};

void TestAppBackup::initTestCase() {
    platform::setDialogs(&m_dialogs);
}

void TestAppBackup::init() {
    m_dialogs.reset();
    // A program folder holding the archiver, and a current folder holding SISDel/ and back/.
    m_exe = std::make_unique<QTemporaryDir>();
    // A link is enough, and removing it in a test leaves the built archiver untouched.
    QVERIFY(QFile::link(QStringLiteral(ARCHIVER), m_exe->path() + QStringLiteral("/romsweep-archiver")));
    testkit::installGuardTables(m_exe->path());
    platform::setExecutableFolderForTesting(m_exe->path());
    m_cwd = std::make_unique<testkit::ScratchFolder>();
    QProcess copy;
    // The lists are copied into the current folder because the program and makeFirmware() both
    // read them from SISDel there.
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-r"), QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel"), m_cwd->path()});
    QVERIFY(copy.waitForFinished() && copy.exitCode() == 0);
    // The space in the name means every command line that carries this path must pass it as a
    // single argument.
    m_firmware = m_cwd->path() + QStringLiteral("/my firmware");
}

void TestAppBackup::cleanup() {
    // An answer that was queued but never asked for counts as a failure, so a test also proves
    // that the expected questions really came up.
    QCOMPARE(m_dialogs.unanswered(), 0);
    m_cwd.reset();
    m_exe.reset();
}

// Builds the demo firmware at m_firmware from the lists in the current folder, so init() must have
// run. The options are appended to the generator's arguments; with --items only the named items
// get files.
void TestAppBackup::makeFirmware(const QStringList& options) {
    QProcess generator;
    generator.start(QStringLiteral(MAKE_DEMO_FIRMWARE),
                    QStringList{QStringLiteral("--lists"), m_cwd->path() + QStringLiteral("/SISDel"),
                                QStringLiteral("--out"), m_firmware} +
                        options);
    // False when the generator could not be started as well as when it takes longer than 60
    // seconds.
    QVERIFY(generator.waitForFinished(60000));
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
}

// Compares the argument lists alone and starts no process. Each path must stay one list element,
// with no quotes added, though firmware, backup folder, staging folder and item name all contain
// spaces.
void TestAppBackup::commandLinesKeepNamesWhole() {
    commands::Locations where;
    where.firmware = QStringLiteral("/home/u/my fw");
    where.backups = QStringLiteral("/home/u/rom sweep/back");
    where.staging = QStringLiteral("/opt/rom sweep/temp");
    QCOMPARE(commands::addArguments(where, QStringLiteral("My Nokia")),
             (QStringList{"a", "-o+", "-ep1", "-r", "-dw", "/home/u/rom sweep/back/My Nokia.rsis",
                          "/opt/rom sweep/temp/My Nokia/*"}));
    // The target is the firmware folder itself: the names in the archive are relative to it, so
    // extracting puts each file back in its place.
    QCOMPARE(commands::extractArguments(where, QStringLiteral("OVI Sync")),
             (QStringList{"x", "-o+", "/home/u/rom sweep/back/OVI Sync.rsis", "/home/u/my fw"}));
}

void TestAppBackup::emptyPathStagesNothing() {
    Forms forms;
    // Boxes are ticked so that the empty path is the one thing that can stop the backup.
    forms.tick({2, 1});
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{QStringLiteral("no path")});
    QCOMPARE(m_dialogs.shown().size(), 1);
    QVERIFY(!forms.form1->runningCommand());
    // The path has to be checked before staging begins, or the temp folder would already exist
    // here.
    QVERIFY(!QDir(m_exe->path() + QStringLiteral("/temp")).exists());
}

// Four buttons times two states gives eight rows, named for example "Button2, missing" and
// "Button4, plain file".
void TestAppBackup::firmwareThatIsNoFolderShowsOneBox_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("plainFile");
    for (const char* button : {"Button2", "Button4", "SpeedButton4", "Button1"}) {
        QTest::addRow("%s, missing", button) << QString::fromLatin1(button) << false;
        QTest::addRow("%s, plain file", button) << QString::fromLatin1(button) << true;
    }
}

void TestAppBackup::firmwareThatIsNoFolderShowsOneBox() {
    QFETCH(QString, button);
    QFETCH(bool, plainFile);
    if (plainFile)
        testkit::writeFile(m_cwd->path(), QStringLiteral("my firmware"), "not a folder");
    // Gives Return an archive for box 2, so it cannot stop at a missing archive instead of at the
    // firmware folder.
    testkit::writeFile(m_cwd->path(), QStringLiteral("back/filebrowser.rsis"), "an archive");
    // Taken after both files are written and before the window exists, so any file the click adds
    // or removes shows up in the comparison below.
    const QStringList before = testkit::filesBelow(m_cwd->path());
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    // Puts a line in the list directly, so a button that works on the list cannot stop because the
    // list is empty.
    forms.form1->ListBox1Lines->appendLines({m_firmware + QStringLiteral("/sys/bin/x.dll")});
    forms.tick({2, 7, 8, 17});
    const QString label = forms.form1->Label4->text();
    // The row holds the button's object name, which is how findChild() reaches it.
    QTest::mouseClick(forms.form1->findChild<QWidget*>(button), Qt::LeftButton);
    forms.form1->waitForCommand();
    // Counts boxes of every kind, so a "done" after the error, or a second error for another
    // ticked item, fails the test.
    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(
        m_dialogs.texts(Kind::Error),
        QStringList{(plainFile ? QStringLiteral("no folder: ") : QStringLiteral("missing: ")) + m_firmware});
    QCOMPARE(testkit::filesBelow(m_cwd->path()), before);
    // The program must not create the firmware folder: a missing one stays missing and a plain
    // file stays a file.
    QCOMPARE(QFileInfo(m_firmware).isDir(), false);
    QVERIFY(!QDir(m_exe->path() + QStringLiteral("/temp")).exists());
    QCOMPARE(forms.form1->Label4->text(), label);
}

void TestAppBackup::nothingTickedStartsNoArchiver() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{QStringLiteral("done")});
    // With nothing ticked the backup folder is not even created, although the run still ends with
    // "done".
    QVERIFY(!QDir(QStringLiteral("back")).exists());
}

void TestAppBackup::eachItemGetsItsOwnArchive() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser,zip_manager,search")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({2, 1}); // FileBrowser and ZIP Manager; Search stays unticked
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    // "Done!" only once the archivers have ended.
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
    forms.form1->waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{QStringLiteral("done")});
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    QCOMPARE(testkit::archiveNames(QStringLiteral("back/filebrowser.rsis")),
             listEntries(QStringLiteral("SISDel/filebrowser.txt")));
    // ZIP Manager has two lists: plain files, and language files given as stems. Each stem is
    // expanded with eight codes, so a stem a/b adds a/b.r01, a/b.r02 and so on up to a/b.r31.
    QStringList zipManager = listEntries(QStringLiteral("SISDel/zip_manager.txt"));
    for (const QString& line : listEntries(QStringLiteral("SISDel/lang/zip_manager.txt")))
        for (const char* code : {"01", "02", "03", "05", "13", "16", "29", "31"})
            zipManager.append(line + QStringLiteral(".r") + QLatin1String(code));
    // The expanded names were appended behind the sorted ones, so the whole list has to be sorted
    // again before the comparison.
    zipManager.sort();
    QCOMPARE(testkit::archiveNames(QStringLiteral("back/zip_manager.rsis")), zipManager);
    QVERIFY(!QFile::exists(QStringLiteral("back/search.rsis")));
    // The run's staging folder is gone; only the lock runs take turns on stays.
    QCOMPARE(testkit::filesBelow(m_exe->path() + QStringLiteral("/temp")), QStringList{QStringLiteral(".lock")});
}

// The firmware holds files of both themes, so the archive's contents show which list was read: the
// archive takes its name from the ticked box but its files from Dark.txt.
void TestAppBackup::lightIsArchivedFromTheDarkList() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("Light,Dark")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({24}); // "Light"
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    QCOMPARE(QDir(QStringLiteral("back")).entryList({QStringLiteral("*.rsis")}),
             QStringList{QStringLiteral("Light.rsis")});
    QCOMPARE(testkit::archiveNames(QStringLiteral("back/Light.rsis")),
             listEntries(QStringLiteral("SISDel/Themes/Dark.txt")));
}

void TestAppBackup::itemWithoutFilesIsNoFailure() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({16}); // "My Nokia": none of its files in this firmware
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    // An item that stages no file gets no archive at all, not an empty one, and the run still
    // counts as done.
    QVERIFY(!QFile::exists(QStringLiteral("back/My Nokia.rsis")));
    QCOMPARE(entriesOf(m_exe->path() + QStringLiteral("/temp")), QStringList{QStringLiteral(".lock")});
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{QStringLiteral("done")});
}

void TestAppBackup::restoreVisitsItsOwnOrderAndNamesMissingArchives() {
    // An empty folder is enough to pass the check of the firmware path, which leaves the missing
    // archives as the only thing to report.
    QVERIFY(QDir().mkpath(m_firmware));
    // The restore table: each box with its archive name, in the order Return visits them.
    const QList<std::pair<int, QString>> restoreTable = {
        {2, "filebrowser"},    {18, "activenotes"},
        {14, "Chat"},          {6, "Drawing"},
        {5, "musicshop"},      {4, "podcasting"},
        {21, "OVI Sync"},      {15, "Notes"},
        {3, "settingwizard"},  {32, "Radio"},
        {33, "dictionary"},    {34, "Calc"},
        {11, "search"},        {36, "browser"},
        {37, "email"},         {35, "voicerecorder"},
        {20, "VOICECOMMANDS"}, {40, "SlideUnlock"},
        {41, "Accessery"},     {25, "Operator Menu"},
        {1, "zip_manager"},    {8, "quickoffice"},
        {7, "adobereader"},    {26, "Welcome2"},
        {16, "My Nokia"},      {13, "about"},
        {39, "OviContact"},    {42, "Switch"},
        {49, "Speeddial"},     {19, "TTS + Message Reader"},
        {43, "OnlineSupport"}, {9, "NokiaMaps"},
        {12, "ovi_store"},     {22, "share online_sbaeo"},
        {45, "ImageEditor"},   {48, "Conversation"},
        {23, "Converter"},     {44, "ImagePrint"},
        {46, "VideoCall"},     {30, "ApplicationUpdate"},
        {10, "Pink"},          {50, "Blue"},
        {24, "Light"},         {27, "Dark"},
        {28, "White"},         {17, "help"}, // Backup writes it, so Return reads it back
    };
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    // No archives at all: every ticked row says so, in table order.
    QStringList missing;
    for (const auto& [box, archive] : restoreTable) {
        forms.tick({box});
        missing.append(archive + ".rsis - not found");
    }
    QTest::mouseClick(forms.form1->Button1, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::Error), missing);
    QCOMPARE(m_dialogs.shown().last().kind, Kind::Information);
    // One error for each ticked row, plus the closing information box. Missing archives do not cut
    // the run short.
    QCOMPARE(m_dialogs.shown().size(), restoreTable.size() + 1);

    // Each box restores its own archive only.
    for (const auto& [box, archive] : restoreTable) {
        m_dialogs.reset();
        // Sets every box, so the one from the previous round is cleared; tick() could not do that.
        for (const auto& row : restoreTable)
            forms.form1->CheckBox(row.first)->setChecked(row.first == box);
        QTest::mouseClick(forms.form1->Button1, Qt::LeftButton);
        QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{archive + ".rsis - not found"});
    }

    m_dialogs.reset();
    // A box is still ticked from the loop, so a run that ignored the empty path would also
    // complain about its archive.
    forms.form1->Edit1->clear();
    QTest::mouseClick(forms.form1->Button1, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{QStringLiteral("no path")});
    QCOMPARE(m_dialogs.shown().size(), 1);
}

void TestAppBackup::helpIsRestoredToo() {
    // Backup writes back\help.rsis, so Return reads it back.
    makeFirmware({QStringLiteral("--items"), QStringLiteral("help")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({17});
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    // Takes one file of the item as a sample, reads it, then deletes it, so that Return alone can
    // bring it back.
    const QString one =
        m_firmware + QLatin1Char('/') + listEntries(QStringLiteral("SISDel/help.app")).first();
    const QByteArray before = testkit::readFile(one);
    QVERIFY(QFile::remove(one));
    // Drops the backup's "done", so the checks below see only what Return shows.
    m_dialogs.reset();
    QTest::mouseClick(forms.form1->Button1, Qt::LeftButton);
    forms.form1->waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    QCOMPARE(testkit::readFile(one), before);
    QVERIFY(std::find(firmwaretree::kRestoreOrder.begin(), firmwaretree::kRestoreOrder.end(), 17) != firmwaretree::kRestoreOrder.end());
}

void TestAppBackup::missingArchiverIsReported() {
    QVERIFY(QFile::remove(m_exe->path() + QStringLiteral("/romsweep-archiver")));
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser")});
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({2});
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The message has to name the full path where the archiver was expected, so the user can tell
    // what is missing.
    QVERIFY2(errors.first().contains(m_exe->path() + QStringLiteral("/romsweep-archiver")),
             qPrintable(errors.first()));
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
}

void TestAppBackup::failingArchiverIsReported() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser")});
    // A plain file named back blocks the folder of that name, so the archive cannot be written
    // although staging succeeds.
    testkit::writeFile(m_cwd->path(), QStringLiteral("back"), "a file where the backup folder should be");
    Forms forms;
    forms.form1->Edit1->setText(m_firmware);
    forms.tick({2});
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    forms.form1->waitForCommand();
    // One box for the failed archive, and no "Done!" after it.
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
    QVERIFY2(m_dialogs.texts(Kind::Error).first().contains(QStringLiteral("back/filebrowser.rsis")),
             qPrintable(m_dialogs.texts(Kind::Error).first()));
}

void TestAppBackup::closeWaitsForArchivers() {
    // The archivers have to be still at work when close() is called below; the filler gives them
    // more data to pack.
    makeFirmware({QStringLiteral("--filler"), QStringLiteral("10"), QStringLiteral("--size-kib"),
                  QStringLiteral("256")});
    Forms forms;
    // A window that was never shown would already be invisible, and the wait for it to disappear
    // would pass at once.
    forms.form1->show();
    forms.form1->Edit1->setText(m_firmware);
    forms.form1->CheckBox(catalogue::kSelectAllBox)->setChecked(true);
    QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
    QVERIFY(forms.form1->runningCommand());
    // close() returns false when the window refuses the close event. The request is remembered:
    // the window stays with "waiting" in its title and closes by itself when the command ends.
    QVERIFY(!forms.form1->close());
    QVERIFY(forms.form1->isVisible());
    QVERIFY(forms.form1->windowTitle().contains(QStringLiteral("waiting")));
    QTRY_VERIFY_WITH_TIMEOUT(!forms.form1->isVisible(), 120000);
    QCOMPARE(entriesOf(m_exe->path() + QStringLiteral("/temp")), QStringList{QStringLiteral(".lock")});
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    // Closing must not cut the backup short, so every catalogue item has to have its archive by
    // the time the window is gone.
    for (const auto& item : catalogue::kCatalogue)
        QVERIFY2(QFile::exists(QStringLiteral("back/") + platform::toQString(item.archiveName) +
                               QStringLiteral(".rsis")),
                 item.englishName.data());
}

void TestAppBackup::closeLeavesOtherRunsStaging() {
    makeFirmware({QStringLiteral("--items"), QStringLiteral("filebrowser")});
    // A command-line backup at work beside the window, in the same staging folder.
    const QString temp = m_exe->path() + QStringLiteral("/temp");
    // Lives until the end of the test and so keeps its own run folder under temp/ while the window
    // works beside it.
    const firmwaretree::RunStaging other(temp);
    QVERIFY(!other.failure());
    testkit::writeFile(other.folder(), QStringLiteral("Calc/sys/bin/calc.exe"), "being archived");
    {
        Forms forms;
        forms.form1->Edit1->setText(m_firmware);
        forms.tick({2});
        QTest::mouseClick(forms.form1->Button4, Qt::LeftButton);
        forms.form1->waitForCommand();
        QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{QStringLiteral("done")});
        QVERIFY(forms.form1->close());
    }
    // The window removed its own run folder and nothing of the other run.
    QCOMPARE(testkit::readFile(other.folder() + QStringLiteral("/Calc/sys/bin/calc.exe")),
             QByteArray("being archived"));
    // Sorted by name, with the lock first. A leftover folder of the window's own run would appear
    // as a third entry.
    QCOMPARE(entriesOf(temp), (QStringList{QStringLiteral(".lock"), QFileInfo(other.folder()).fileName()}));
}

void TestAppBackup::startNamesUnfinishedCommandsOnce() {
    QVERIFY(QDir().mkpath(m_firmware));
    const QString log = m_exe->path() + QStringLiteral("/romsweep.log");
    // Started by processes that are gone, with no result.
    for (const auto& [command, firmware] :
         {std::pair{QStringLiteral("Return"), m_firmware}, std::pair{QStringLiteral("Backup"), QStringLiteral("/other fw")}}) {
        commands::LogRecord started;
        started.command = command;
        started.firmware = firmware;
        started.run = QStringLiteral("999999999.1.1");
        started.started = true;
        // writeRecord() returns a failure, so false here means the record was written.
        QVERIFY(!commands::writeRecord(log, started));
    }
    const QString returnNotice = QStringLiteral("The last Return on %1 did not finish: run it again").arg(m_firmware);
    const QString backupNotice = QStringLiteral("The last Backup on /other fw did not finish: run it again");
    {
        Forms forms;
        forms.form1->showMainWindow({QStringLiteral("romsweep"), QStringLiteral("--"), m_firmware});
        // The notices are compared only once the start-up work is over, since it goes on after
        // showMainWindow() returns.
        QTRY_VERIFY(!forms.form1->startUpPending());
        // Both notices share one box, one per line, in the order of their records in the log.
        QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{returnNotice + QLatin1Char('\n') + backupNotice});
        // Return run again (its archive is missing, but it ran to its end).
        m_dialogs.reset();
        forms.tick({2});
        QTest::mouseClick(forms.form1->Button1, Qt::LeftButton);
        forms.form1->waitForCommand();
        QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
        QVERIFY(m_dialogs.texts(Kind::Error).first().startsWith(QStringLiteral("filebrowser.rsis - ")));
    }
    m_dialogs.reset();
    Forms next;
    next.form1->showMainWindow({QStringLiteral("romsweep"), QStringLiteral("--"), m_firmware});
    QTRY_VERIFY(!next.form1->startUpPending());
    // Return has since run to its end on this firmware, so its notice is gone. The Backup on the
    // other firmware was not repeated and is still named: two notices before, one now.
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{backupNotice});
}

void TestAppBackup::backupDeleteReturnRestoresEveryFile() {
    makeFirmware({QStringLiteral("--recase-every"), QStringLiteral("4")});
    const QStringList everything = testkit::filesBelow(m_firmware);
    // Contents are kept in memory by relative path, because Delete changes the firmware folder
    // itself.
    QHash<QString, QByteArray> before;
    for (const QString& file : everything)
        before.insert(file, testkit::readFile(m_firmware + QLatin1Char('/') + file));

    Forms forms;
    TForm1& form = *forms.form1;
    form.Edit1->setText(m_firmware);
    form.CheckBox(catalogue::kSelectAllBox)->setChecked(true);
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    form.waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());

    // Answers are queued before the clicks, as the questions come up while a click is being
    // handled. All three must be used, or cleanup() fails.
    m_dialogs.answerOkCancel(true);
    m_dialogs.answerOkCancel(true);
    // Listed files other programs need go too: Return brings every file back.
    m_dialogs.answerChoice(testkit::ScriptedDialogs::Choice::Other);
    QTest::mouseClick(form.SpeedButton5, Qt::LeftButton);
    QTest::mouseClick(form.SpeedButton4, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    const QStringList afterDelete = testkit::filesBelow(m_firmware);
    // Makes sure Delete really took files; otherwise the comparison after Return would prove
    // nothing. Of 100 files, at most 49 may remain.
    QVERIFY(afterDelete.size() < everything.size() / 2);

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    // Every file that Delete took is back, byte for byte, where it was, the fixed folders of
    // Adobe Reader, Quick Office and Help included.
    const QStringList afterReturn = testkit::filesBelow(m_firmware);
    // The names are compared with their case, so a file that comes back as X.DLL instead of x.dll
    // is reported as lost.
    for (const QString& file : everything) {
        QVERIFY2(afterReturn.contains(file), qPrintable(file));
        QCOMPARE(testkit::readFile(m_firmware + QLatin1Char('/') + file), before.value(file));
    }
    // The other direction: a file restored to a wrong folder or under another case would be an
    // extra one here.
    for (const QString& file : afterReturn)
        QVERIFY2(before.contains(file), qPrintable(QStringLiteral("new file after Return: ") + file));
}

QTEST_MAIN(TestAppBackup)
#include "test_app_backup.moc"
