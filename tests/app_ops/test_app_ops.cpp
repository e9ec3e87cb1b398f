// Delete and Calculate through the real main window, with scripted message boxes, on a small
// firmware and SISDel fixture in a scratch folder that is also the current folder.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "commands/Firmware.h"
#include "commands/FirmwareLock.h"
#include "platform/Paths.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// Fixed texts that init() puts into the window's message fields, so expected messages can be
// compared word for word.
const QString kDone = QStringLiteral("Done!");
const QString kListEmpty = QStringLiteral("List to remove empty!");
const QString kNoPath = QStringLiteral("Do not enter the path to the firmware!");
const QString kWillBeFreed = QStringLiteral("Will be freed:");

using testkit::kFixedOnDisk;

bool exists(const QString& path) {
    return QFileInfo(path).exists();
}

// Expected sizes are written with a point, while the window shows them with the system's decimal
// sign: "2.000" becomes "2,000" where that sign is a comma. The argument is const, so the
// replacement is made in a copy.
QString shownNumber(const QString& fixedWithPoint) {
    QString text = fixedWithPoint;
    return text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of one that
// has a _data() slot. Every row therefore gets a new window and a new scratch folder, while the
// executable folder and the dialog script object last for the whole run.
class TestAppOps : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteGuards_data();
    void deleteGuards();
    void deleteMissingFilesChangesNothing();
    void deleteFolderLineStaysAndIsReported();
    void deleteFixedFolders_data();
    void deleteFixedFolders();
    void deleteOutsideEntriesPassedOverAndReported();
    void busyFirmwareIsRefused_data();
    void busyFirmwareIsRefused();
    void firmwareNameThatCannotBeKeptIsRefused();
    void deleteAsksAboutFilesOthersNeed_data();
    void deleteAsksAboutFilesOthersNeed();
    void listMarksFilesOthersNeed();

    void calculate_data();
    void calculate();
    void calculateWithoutPathKeepsResult();
    void calculateStopsAtUnreadableList();

  private:
    // Gives the path without creating anything; init() makes the folder, and `m_scratch` must be
    // set before this is called.
    QString fw() const { return m_scratch->file(QStringLiteral("fw")); }
    // Opens a list file of `lines` (firmware-relative) as the user would.
    void openList(const QByteArray& lines) {
        testkit::writeFile(m_scratch->path(), QStringLiteral("mine.txt"), lines);
        // The answer has to be queued before the click, because the click opens the file dialog
        // and takes it. Set Edit1 before calling openList() too: the lines arrive in the list with
        // the firmware path in front.
        m_dialogs.answerFile(m_scratch->file(QStringLiteral("mine.txt")));
        m_form1->SpeedButton2->click();
    }
    // Ticks boxes and leaves the others alone; a test that needs a box cleared has to do that
    // itself. Since the window is new for each row, no ticks carry over from the row before.
    void tick(const QList<int>& boxes) {
        for (int box : boxes)
            m_form1->CheckBox(box)->setChecked(true);
    }
    void clickDelete() { m_form1->SpeedButton4->click(); }
    void clickCalculate() { m_form1->Button2->click(); }

    // Members are destroyed in reverse order, so the window goes first, then the scratch folder,
    // and the dialog object that the platform layer points to goes last.
    testkit::ScriptedDialogs m_dialogs;
    QTemporaryDir m_exeFolder;
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    std::unique_ptr<TForm1> m_form1;
};

void TestAppOps::initTestCase() {
    // The firmware locks of this test's own.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_exeFolder.filePath(QStringLiteral("run"))));
    // The platform layer receives a plain pointer here, once for the run. That is why init()
    // resets this same object rather than making a new one.
    platform::setDialogs(&m_dialogs);
    testkit::installGuardTables(m_exeFolder.path());
    // The program takes this folder for its own: the guard tables are read from it and
    // romsweep.log is written to it. It is shared by all tests, so a log left there is seen by
    // later ones.
    platform::setExecutableFolderForTesting(m_exeFolder.path());
}

void TestAppOps::init() {
    m_dialogs.reset();
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    m_form1 = std::make_unique<TForm1>();
    m_form1->setForm2(new TForm2(m_form1.get()));
    // Texts set by hand, so the tests don't depend on a language being loaded. A test that calls
    // Lang() afterwards replaces them with the built-in English ones, and one that then still
    // compares with kDone relies on both being "Done!".
    m_form1->MsgDone = kDone;
    m_form1->MsgListEmpty = kListEmpty;
    m_form1->MsgNoPath = kNoPath;
    m_form1->LblWillBeFreed = kWillBeFreed;
    // Creates the empty firmware folder, so a test that writes no files still has an existing path
    // to enter.
    QDir().mkpath(fw());
}

void TestAppOps::cleanup() {
    // A script that runs out shows up here, after the test body. On failure QVERIFY2 returns at
    // once, and the two resets are then left to the assignments in the next init().
    QVERIFY2(m_dialogs.unanswered() == 0, "a dialog had no scripted answer");
    // The window is destroyed while the folder it worked in still exists.
    m_form1.reset();
    m_scratch.reset();
}

void TestAppOps::deleteGuards_data() {
    QTest::addColumn<bool>("withList");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<QString>("message");
    // The list is tested first: with both empty only its message shows.
    QTest::newRow("empty list, empty path") << false << false << kListEmpty;
    QTest::newRow("empty list") << false << true << kListEmpty;
    QTest::newRow("empty path") << true << false << kNoPath;
}

void TestAppOps::deleteGuards() {
    QFETCH(bool, withList);
    QFETCH(bool, withPath);
    QFETCH(QString, message);
    testkit::writeFile(fw(), QStringLiteral("sys/bin/a.dll"));
    // Box 17 makes Delete remove whole folders, as the Help row of deleteFixedFolders_data()
    // shows. With it ticked, a refused Delete has to spare the folder tree as well as the listed
    // file.
    tick({17});
    testkit::writeFile(fw(), QStringLiteral("resource/xhtml/index.htm"));
    if (withList)
        m_form1->ListBox1Lines->appendLines({fw() + QStringLiteral("/sys/bin/a.dll")});
    if (withPath)
        m_form1->Edit1->setText(fw());
    clickDelete();
    // Exactly one box: a refusal ends the command, so no "Done!" may follow it.
    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(m_dialogs.shown().at(0).kind, Kind::Error);
    QCOMPARE(m_dialogs.shown().at(0).text, message);
    // The comparison is with the full list of files in order, so a file that was lost, added or
    // renamed would fail it.
    QCOMPARE(testkit::filesBelow(fw()),
             (QStringList{QStringLiteral("resource/xhtml/index.htm"), QStringLiteral("sys/bin/a.dll")}));
}

// A listed file that is already absent counts as done, whether its folder exists (sys/bin) or not
// (nowhere). Delete ends with the ordinary information box and reports no failure.
void TestAppOps::deleteMissingFilesChangesNothing() {
    testkit::writeFile(fw(), QStringLiteral("sys/bin/kept.dll"));
    const QStringList lines = {fw() + QStringLiteral("/sys/bin/gone1.dll"),
                               fw() + QStringLiteral("/nowhere/gone2.rsc")};
    m_form1->ListBox1Lines->appendLines(lines);
    m_form1->Edit1->setText(fw());
    clickDelete();
    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(m_dialogs.shown().at(0).kind, Kind::Information);
    QCOMPARE(m_dialogs.shown().at(0).text, kDone);
    QCOMPARE(testkit::filesBelow(fw()), QStringList{QStringLiteral("sys/bin/kept.dll")});
    // A second Delete visits the same lines again and ends the same way.
    clickDelete();
    QCOMPARE(m_dialogs.texts(Kind::Information), (QStringList{kDone, kDone}));
    // Delete leaves its list as it is, which is why the second run above finds the same two lines
    // to visit.
    QCOMPARE(m_form1->ListBox1Lines->lines(), lines);
}

// A line that names a folder isn't taken as an order to delete the tree below it. The folder
// stays, and the line is counted as one that could not be deleted.
void TestAppOps::deleteFolderLineStaysAndIsReported() {
    testkit::writeFile(fw(), QStringLiteral("private/10202be9/settings.cre"));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/a.dll"));
    const QString folderLine = fw() + QStringLiteral("/private/10202be9");
    m_form1->ListBox1Lines->appendLines({folderLine, fw() + QStringLiteral("/sys/bin/a.dll")});
    m_form1->Edit1->setText(fw());
    clickDelete();
    // With a failure to report, the closing box changes kind: one error box that still begins with
    // "Done!" takes the place of the information box.
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).startsWith(kDone), qPrintable(errors.at(0)));
    QVERIFY2(errors.at(0).contains(QStringLiteral("1 entry could not be deleted:\n") + folderLine),
             qPrintable(errors.at(0)));
    // a.dll comes after the folder line in the list and is gone, so one failed entry doesn't stop
    // the run.
    QCOMPARE(testkit::filesBelow(fw()), QStringList{QStringLiteral("private/10202be9/settings.cre")});
}

void TestAppOps::deleteFixedFolders_data() {
    QTest::addColumn<QList<int>>("ticked");
    // Row numbers count from 1 in the order of kFixedOnDisk, so a change of order in that table
    // changes what these rows mean.
    QTest::addColumn<QList<int>>("removedRows"); // numbered from 1
    QTest::newRow("Adobe Reader and Quick Office") << QList<int>{7, 8} << QList<int>{1, 2, 3, 4, 5, 6};
    // Compared with the row above, this shows that folders 1, 2, 3 and 6 stay when box 8 is ticked
    // without box 7.
    QTest::newRow("Quick Office alone") << QList<int>{8} << QList<int>{4, 5};
    QTest::newRow("Help") << QList<int>{17} << QList<int>{7, 8};
}

void TestAppOps::deleteFixedFolders() {
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, removedRows);
    // Each fixed folder gets a file one level further down, so Delete has to remove a tree that
    // isn't empty, not just an empty folder.
    for (const QString& folder : kFixedOnDisk)
        testkit::writeFile(fw(), folder + QStringLiteral("/sub/file.dat"));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/listed.dll"));
    tick(ticked);
    // As an opened list file gives them: the firmware folder and a line with '\'; the fixed
    // folders are named nowhere in it.
    const QStringList lines = {fw() + QStringLiteral("\\sys\\bin\\listed.dll"),
                               fw() + QStringLiteral("\\sys\\bin\\gone.dll")};
    m_form1->ListBox1Lines->appendLines(lines);
    m_form1->Edit1->setText(fw());
    clickDelete();
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{kDone});
    // The line was written with '\' but the file on disk has '/' in its path, so this passes only
    // if Delete converts the separators. The list itself must keep the '\', as the comparison
    // below checks.
    QVERIFY(!exists(fw() + QStringLiteral("/sys/bin/listed.dll")));
    // `!=` joins both directions in one check. With box 8 ticked, row 4 gives exists = false and
    // removed = true, which passes; row 1 gives true and false, which passes too. A folder wrongly
    // kept or wrongly removed makes the two sides equal.
    for (int row = 1; row <= kFixedOnDisk.size(); ++row)
        QVERIFY2(exists(fw() + QLatin1Char('/') + kFixedOnDisk.at(row - 1)) != removedRows.contains(row),
                 qPrintable(kFixedOnDisk.at(row - 1)));
    // The list, the ticks and the path field stay as they were.
    QCOMPARE(m_form1->ListBox1Lines->lines(), lines);
    for (int box : {7, 8, 17})
        QCOMPARE(m_form1->CheckBox(box)->isChecked(), ticked.contains(box));
    QCOMPARE(m_form1->Edit1->text(), fw());
}

void TestAppOps::deleteOutsideEntriesPassedOverAndReported() {
    testkit::writeFile(m_scratch->path(), QStringLiteral("outside/victim.dll"));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/inside.dll"));
    // Two lines of a list made while the path field was empty, and one that climbs out.
    const QString climbing = fw() + QStringLiteral("/sys/../../outside/victim.dll");
    m_form1->ListBox1Lines->appendLines({QStringLiteral("/sys/bin/romsweep_absent.dll"),
                                         QStringLiteral("/resource/apps/romsweep_absent.rsc"), climbing,
                                         fw() + QStringLiteral("/sys/bin/inside.dll")});
    m_form1->Edit1->setText(fw());
    clickDelete();
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The three are the two lines without the firmware path and the climbing one. The first two
    // name absent files, yet they are reported, unlike absent files inside the firmware, which
    // pass silently.
    QVERIFY2(errors.at(0).contains(QStringLiteral("3 entries were passed over")), qPrintable(errors.at(0)));
    QVERIFY(errors.at(0).contains(climbing));
    QVERIFY(errors.at(0).contains(fw()));
    QVERIFY(exists(m_scratch->file(QStringLiteral("outside/victim.dll"))));
    // The entry inside the firmware is still deleted, although it stands after the three that were
    // passed over.
    QVERIFY(!exists(fw() + QStringLiteral("/sys/bin/inside.dll")));
}

void TestAppOps::busyFirmwareIsRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Delete") << "Delete";
    QTest::newRow("Backup") << "Backup";
    QTest::newRow("Return") << "Return";
}

// Each of the three commands must be turned away while another holder has the firmware folder,
// leaving the firmware file and the backup archive with their old contents.
void TestAppOps::busyFirmwareIsRefused() {
    QFETCH(QString, command);
    // Together the list, the firmware file, the archive and the tick on box 2 give all three
    // commands something to work on, so a command that does nothing does so because of the lock
    // and not for want of input.
    testkit::writeFile(m_scratch->path(), QStringLiteral("SISDel/filebrowser.txt"), "\\sys\\bin\\a.dll\r\n");
    testkit::writeFile(fw(), QStringLiteral("sys/bin/a.dll"), "kept");
    testkit::writeFile(m_scratch->path(), QStringLiteral("back/filebrowser.rsis"), "an archive");
    tick({2});
    m_form1->ListBox1Lines->appendLines({fw() + QStringLiteral("/sys/bin/a.dll")});
    m_form1->Edit1->setText(fw());
    // Another program works on the same folder, named another way.
    commands::Locations other = m_form1->locations();
    // The sys folder exists by now, so "sys/.." leads to fw itself. The lock must recognise the
    // folder and not compare path texts.
    other.firmware = fw() + QStringLiteral("/sys/..");
    // `held` stays in scope until the test ends, so the lock is still taken when the button is
    // clicked. Holder and window are in one process here, and the command must be refused all the
    // same.
    const commands::FirmwareLock held = commands::FirmwareLock::take(other, QStringLiteral("Return"));
    QVERIFY2(held.held(), qPrintable(held.reason()));

    (command == QLatin1String("Delete") ? static_cast<QAbstractButton*>(m_form1->SpeedButton4)
     : command == QLatin1String("Backup") ? static_cast<QAbstractButton*>(m_form1->Button4)
                                          : static_cast<QAbstractButton*>(m_form1->Button1))
        ->click();
    // The message gives the path as typed in the window, and then the holder's command, program
    // name and process id. arg() applies to the literal alone, so a '%' in the scratch path can't
    // upset it.
    const QString expected = fw() + QStringLiteral(" is busy: Return (test_app_ops, pid %1) is running on it")
                                        .arg(QCoreApplication::applicationPid());
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{expected});
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
    QCOMPARE(testkit::filesBelow(fw()), QStringList{QStringLiteral("sys/bin/a.dll")});
    // The contents are compared as well as the names, since a rewritten file would keep its name.
    QCOMPARE(testkit::readFile(fw() + QStringLiteral("/sys/bin/a.dll")), QByteArray("kept"));
    QCOMPARE(testkit::readFile(m_scratch->file(QStringLiteral("back/filebrowser.rsis"))), QByteArray("an archive"));
    // Every control is usable again for when the other command has ended.
    QVERIFY(m_form1->SpeedButton4->isEnabled() && m_form1->Button4->isEnabled() && m_form1->Button1->isEnabled());
}

// A folder whose name is not valid UTF-8 reaches the window as U+FFFD, the same text as
// another folder's name: neither is touched.
void TestAppOps::firmwareNameThatCannotBeKeptIsRefused() {
    const QByteArray root = QFile::encodeName(m_scratch->path());
    for (const QByteArray& name : {QByteArray("/n\xe9"), QByteArray("/n\xef\xbf\xbd")}) {
        // Made with the system calls, because a path that passes through QString can't carry the
        // lone E9 byte.
        QCOMPARE(::mkdir(QByteArray(root + name).constData(), 0755), 0);
        QCOMPARE(::mkdir(QByteArray(root + name + "/sys").constData(), 0755), 0);
        const int file = ::open(QByteArray(root + name + "/sys/a.dll").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(file >= 0);
        ::close(file);
    }
    struct stat info;
    // Confirms that the file system holds the folder under its raw name before the test relies on
    // it.
    QCOMPARE(::stat(QByteArray(root + "/n\xe9/sys").constData(), &info), 0);
    const QString shown = m_scratch->path() + QStringLiteral("/n\uFFFD");
    m_form1->ListBox1Lines->appendLines({shown + QStringLiteral("/sys/a.dll")});
    m_form1->Edit1->setText(shown);
    clickDelete();
    // The whole list of errors is compared, so the refusal has to be the one error shown.
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{commands::notExactMessage(shown)});
    // Both files are checked: encoding the shown text again would lead to this folder, while the
    // user may have meant the other.
    QCOMPARE(::stat(QByteArray(root + "/n\xef\xbf\xbd/sys/a.dll").constData(), &info), 0);
    QCOMPARE(::stat(QByteArray(root + "/n\xe9/sys/a.dll").constData(), &info), 0);
}

void TestAppOps::deleteAsksAboutFilesOthersNeed_data() {
    using Choice = testkit::ScriptedDialogs::Choice;
    // The choice travels through the table as an int and is cast back to the enum when the answer
    // is queued.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("closing"); // the last box; empty: none
    QTest::addColumn<QString>("logged");  // the log line naming the library; empty: no record
    QTest::addColumn<bool>("markedAfter"); // the library's line still marked as needed
    const QString newService = QStringLiteral("sys/bin/NewService.dll");
    // zipman.exe is missing from the files left: keeping the needed library doesn't hold back the
    // rest of the list.
    QTest::newRow("keep them, the default")
        << int(Choice::Default) << QStringList{newService}
        << kDone + QStringLiteral("\n\n1 listed files that other programs need were kept.") << "Delete kept: "
        << true;
    QTest::newRow("delete them too") << int(Choice::Other) << QStringList() << kDone
                                     << "Delete deleted though needed: " << false;
    // Cancel gives up the whole Delete, so zipman.exe, which no other program needs, stays too. No
    // closing box follows and nothing is logged.
    QTest::newRow("cancel") << int(Choice::Cancel) << QStringList{newService, QStringLiteral("sys/bin/zipman.exe")}
                            << QString() << QString() << true;
}

void TestAppOps::deleteAsksAboutFilesOthersNeed() {
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QFETCH(QString, closing);
    QFETCH(QString, logged);
    QFETCH(bool, markedAfter);
    m_form1->Lang(); // the built-in English texts
    testkit::writeFile(fw(), QStringLiteral("sys/bin/NewService.dll"));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/zipman.exe"));
    // The path comes before openList(), so that the opened lines point into the firmware folder
    // and can be matched to files there.
    m_form1->Edit1->setText(fw());
    openList("\\sys\\bin\\NewService.dll\r\n\\sys\\bin\\zipman.exe\r\n");
    m_dialogs.answerChoice(testkit::ScriptedDialogs::Choice(answer));
    clickDelete();

    const auto& shown = m_dialogs.shown();
    // `shown` also counts the file dialog from openList(), so the warning is at index 1 and the
    // closing box, if there is one, at index 2.
    QCOMPARE(shown.size(), closing.isEmpty() ? 2 : 3); // Open's dialog, the warning, the last box
    QCOMPARE(shown.at(1).kind, Kind::WarningChoice);
    const QString warning = shown.at(1).text;
    QVERIFY2(warning.contains(fw() + QStringLiteral("/sys/bin/NewService.dll\n    needed by ")), qPrintable(warning));
    for (const char* user : {"Camera", "message editors", "Chat"})
        QVERIFY2(warning.contains(QLatin1String(user)), qPrintable(warning));
    // The warning names just the files that others need; listing zipman.exe as well would make the
    // question misleading.
    QVERIFY(!warning.contains(QStringLiteral("zipman")));
    QCOMPARE(shown.at(1).buttons, (QStringList{QStringLiteral("Keep them, delete the rest"),
                                               QStringLiteral("Delete them too"), QStringLiteral("Cancel")}));
    if (!closing.isEmpty()) {
        QCOMPARE(shown.at(2).kind, Kind::Information);
        QCOMPARE(shown.at(2).text, closing);
    }
    QCOMPARE(testkit::filesBelow(fw()), left);
    // The marks follow what is left: a library deleted on request is no longer the firmware's.
    QVERIFY(!m_form1->ListBox1Lines->isMarked(1));
    QCOMPARE(m_form1->ListBox1Lines->isMarked(0), markedAfter);
    const QString log = QString::fromUtf8(testkit::readFile(m_exeFolder.filePath(QStringLiteral("romsweep.log"))));
    if (logged.isEmpty())
        QVERIFY2(!log.contains(QStringLiteral(" Delete ")), qPrintable(log));
    else
        QVERIFY2(log.contains(logged + fw() + QStringLiteral("/sys/bin/NewService.dll: needed by ")), qPrintable(log));
    // The log is in the executable folder, which outlives the row. Left there, the lines of an
    // earlier row would break the cancel row, which expects no " Delete " in it.
    QFile::remove(m_exeFolder.filePath(QStringLiteral("romsweep.log")));
}

void TestAppOps::listMarksFilesOthersNeed() {
    m_form1->Lang();
    for (const char* file : {"sys/bin/NewService.dll", "sys/bin/voicerecorderutils.dll", "sys/bin/zipman.exe"})
        testkit::writeFile(fw(), QLatin1String(file));
    m_form1->Edit1->setText(fw());
    openList("\\sys\\bin\\NewService.dll\r\n\\sys\\bin\\voicerecorderutils.dll\r\n\\sys\\bin\\zipman.exe\r\n");
    const LineListModel& list = *m_form1->ListBox1Lines;
    // Asks the model by role, as a view would, so the test covers what the user sees and not just
    // isMarked().
    auto tooltip = [&](int row) { return list.data(list.index(row), Qt::ToolTipRole).toString(); };
    QCOMPARE(list.rowCount(), 3);
    QVERIFY2(tooltip(0).startsWith(QStringLiteral("Needed by ")) && tooltip(0).contains(QStringLiteral("Camera")),
             qPrintable(tooltip(0)));
    QVERIFY(list.data(list.index(0), Qt::ForegroundRole).isValid());
    // Voice recorder is not ticked: its own library is still what its program needs.
    QVERIFY2(tooltip(1).contains(QStringLiteral("Voice recorder")), qPrintable(tooltip(1)));
    QVERIFY(!list.isMarked(2));
    // An unmarked row returns no colour at all, so a view falls back to its normal text colour.
    QVERIFY(!list.data(list.index(2), Qt::ForegroundRole).isValid());
    QVERIFY(tooltip(2).isEmpty());

    // Ticked, its own library goes with it; the service library others link stays marked.
    m_form1->CheckBox(35)->setChecked(true);
    // QTRY_VERIFY keeps the event loop running while it waits, so the marks may be refreshed some
    // time after the tick instead of inside setChecked().
    QTRY_VERIFY(!list.isMarked(1));
    QVERIFY(list.isMarked(0));
    m_form1->CheckBox(35)->setChecked(false);
    // Unticking has to bring the mark back: it is worked out from the present ticks, not removed
    // for good.
    QTRY_VERIFY(list.isMarked(1));
    // The saved list file stays plain lines.
    QCOMPARE(list.lines(), (QStringList{fw() + QStringLiteral("/sys/bin/NewService.dll"),
                                        fw() + QStringLiteral("/sys/bin/voicerecorderutils.dll"),
                                        fw() + QStringLiteral("/sys/bin/zipman.exe")}));
}

void TestAppOps::calculate_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("number");
    // FileBrowser (2): two files of 1 MiB. Pink (10): one of them again and a missing one.
    // ZIP Manager (1): 0.5 MiB, and a language list of one 0.25 MiB file per code carried.
    QTest::newRow("nothing ticked") << "fw" << QList<int>{} << "0.000";
    QTest::newRow("two 1 MiB files") << "fw" << QList<int>{2} << "2.000";
    // 2 MiB for box 2 plus 1 MiB for fb1.dll again through box 10; the missing pink.skn adds
    // nothing.
    QTest::newRow("a file named by two items counts twice") << "fw" << QList<int>{2, 10} << "3.000";
    // 0.5 MiB for zip.exe plus 0.25 MiB each for codes 01 and 16 makes 1.000.
    QTest::newRow("language list once per carried code") << "fw" << QList<int>{1} << "1.000";
    QTest::newRow("everything") << "fw" << QList<int>{1, 2, 10} << "4.000";
    // Absent files add zero and raise no error, so an existing but empty firmware folder gives
    // 0.000.
    QTest::newRow("firmware holding none of the files") << "other" << QList<int>{1, 2, 10} << "0.000";
}

void TestAppOps::calculate() {
    QFETCH(QString, firmware);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, number);
    const QString root = m_scratch->path();
    // The second line is in mixed case while the file on disk is in lower case. The 2.000 row
    // holds only if the lookup ignores case.
    testkit::writeFile(root, QStringLiteral("SISDel/filebrowser.txt"),
                       "\\sys\\bin\\fb1.dll\r\n\\Sys\\Bin\\FB2.DLL\r\n");
    testkit::writeFile(root, QStringLiteral("SISDel/Themes/Pink.txt"),
                       "\\sys\\bin\\fb1.dll\r\n\\resource\\skins\\pink.skn\r\n");
    testkit::writeFile(root, QStringLiteral("SISDel/zip_manager.txt"), "\\sys\\bin\\zip.exe\r\n");
    // A language list names files without their ending; ".r" and the code are added for each
    // language the firmware carries.
    testkit::writeFile(root, QStringLiteral("SISDel/lang/zip_manager.txt"), "\\resource\\apps\\zip\r\n");
    testkit::writeFile(fw(), QStringLiteral("sys/bin/fb1.dll"), QByteArray(1048576, '1'));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/fb2.dll"), QByteArray(1048576, '2'));
    testkit::writeFile(fw(), QStringLiteral("sys/bin/zip.exe"), QByteArray(524288, 'z'));
    // Two empty avkon files are what marks codes 01 and 16 as carried. Being empty, they could not
    // change the sum even if they were counted.
    testkit::writeFile(fw(), QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(fw(), QStringLiteral("resource/avkon.r16"));
    for (const char* code : {"01", "16"})
        testkit::writeFile(fw(), QStringLiteral("resource/apps/zip.r") + QLatin1String(code),
                           QByteArray(262144, 'l'));
    // Not carried: the firmware has no avkon.r02.
    testkit::writeFile(fw(), QStringLiteral("resource/apps/zip.r02"), QByteArray(1048576, 'n'));
    QDir().mkpath(m_scratch->file(QStringLiteral("other")));

    tick(ticked);
    // Calculate works from the ticked items, not from the removal list. This line must neither
    // count nor be changed.
    const QStringList removal = {QStringLiteral("/elsewhere/unrelated.dll")};
    m_form1->ListBox1Lines->appendLines(removal);
    // Stale content, to show that Calculate starts Memo3 afresh instead of adding to it.
    m_form1->Memo3 = QStringList{QStringLiteral("left over")};
    m_form1->Edit1->setText(m_scratch->file(firmware));
    clickCalculate();
    QCOMPARE(m_dialogs.shown().size(), 0);
    QCOMPARE(m_form1->Label4->text(),
             kWillBeFreed + QLatin1Char(' ') + shownNumber(number) + QStringLiteral(" MB"));
    // The result is longer than the bare label text, so the label must have grown to show it
    // whole.
    QVERIFY(m_form1->Label4->width() >= m_form1->Label4->sizeHint().width());
    QVERIFY(!m_form1->Memo3.contains(QStringLiteral("left over")));
    QCOMPARE(m_form1->ListBox1Lines->lines(), removal);
}

void TestAppOps::calculateWithoutPathKeepsResult() {
    // This list ends its line with a bare '\n', where the others use "\r\n"; both must be read.
    testkit::writeFile(m_scratch->path(), QStringLiteral("SISDel/filebrowser.txt"), "\\a.bin\n");
    testkit::writeFile(fw(), QStringLiteral("a.bin"), QByteArray(524288, 'a'));
    tick({2});
    m_form1->Edit1->setText(fw());
    clickCalculate();
    const QString result =
        kWillBeFreed + QLatin1Char(' ') + shownNumber(QStringLiteral("0.500")) + QStringLiteral(" MB");
    QCOMPARE(m_form1->Label4->text(), result);
    const QStringList memo3 = m_form1->Memo3;
    // Memo3 holds the full paths that were counted, with '/' in place of the '\' of the list file.
    QCOMPARE(memo3, QStringList{fw() + QStringLiteral("/a.bin")});

    // With the path gone, Calculate has to refuse before it touches anything: the old label and
    // the old Memo3 both survive the error.
    m_form1->Edit1->clear();
    clickCalculate();
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList{kNoPath});
    QCOMPARE(m_form1->Label4->text(), result);
    QCOMPARE(m_form1->Memo3, memo3);
}

// A ticked item whose list file can't be read ends the calculation with one error that names the
// file. The label keeps its earlier text, so no partial sum is shown as a result.
void TestAppOps::calculateStopsAtUnreadableList() {
    m_form1->Label4->setText(QStringLiteral("previous"));
    tick({2}); // SISDel\filebrowser.txt does not exist
    m_form1->Edit1->setText(fw());
    clickCalculate();
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).contains(QStringLiteral("filebrowser.txt")), qPrintable(errors.at(0)));
    QCOMPARE(m_form1->Label4->text(), QStringLiteral("previous"));
}

// Supplies main() with the application object that the windows need. The class is declared in this
// .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestAppOps)
#include "test_app_ops.moc"
