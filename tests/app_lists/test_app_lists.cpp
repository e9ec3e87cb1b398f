// The main window's list side, driven through its real controls: the presence scan and its
// callers, select-all and the OVI Maps option, Add with its two questions, and Save, Open
// and Clear of the removal list.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// The position of a pair in this string is the zero-based filter index that answerFile takes: 0
// for text files, 1 for APP and 2 for everything. Save and Open must both pass exactly this text,
// as their tests compare it whole.
const QString kFilter = QStringLiteral("文本文件 (*.txt)|*.txt|APP(*.app)|*.app|所有文件 (*.*)|*.*");

// Gives the two Add questions short fixed texts, so that a test can tell from the recorded dialogs
// which one was asked and in what order.
struct Forms : testkit::AppForms {
    Forms() {
        form1->MsgDeleteSetWiz = QStringLiteral("wizard?");
        form1->MsgDeleteBrowser = QStringLiteral("browser?");
    }
};

// The entries that the fixture's fixed list of `name` gives without language codes.
QStringList fixedEntries(const QString& fw, const QString& name) {
    // The order counts, because callers compare whole row lists: for Drawing the rows are
    // sys/bin/Drawing.exe and then resource/apps/Drawing.mif. The entries are only names below the
    // folder; no file has to exist there.
    return {fw + "/sys/bin/" + name + ".exe", fw + "/resource/apps/" + name + ".mif"};
}

// Walks the catalogue's items only, so select-all (29) and the OVI Maps option (38) do not show up
// in the result even when they are ticked.
QList<int> tickedBoxes(const TForm1& form) {
    QList<int> boxes;
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        if (form.isTicked(item.checkBox))
            boxes.append(item.checkBox);
    // Catalogue order differs from box order: Drawing (box 6) comes before FileBrowser (box 2).
    // Sorting lets the tests write their expected boxes in ascending order.
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// Ticks or unticks the items one by one without going through select-all, whose own state
// therefore stays out of the test.
void setAll(TForm1& form, bool ticked) {
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.setTicked(item.checkBox, ticked);
}

} // namespace

class TestAppLists : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanTicksWhatTheFirmwareHolds();
    void scanVisitsItemsInScanOrder();
    void scanStopsAtMissingListFromPathDialog();
    void scanFailureAtStartStillShowsWindow();
    void scanOfOviMapsRulesTheOption();
    void selectAllAndTheOptionRule();

    void addTwiceListsTwoEqualBlocks();
    void addQuestions_data();
    void addQuestions();
    void addStoppedByMissingListKeepsWhatItGathered();

    void saveWritesTheList_data();
    void saveWritesTheList();
    void saveNothingOrCancelled();
    void saveFailureKeepsTheList();
    void open_data();
    void open();
    void saveThenOpenGivesTheSameRows();
    void openFailures();
    void clear();

  private:
    // Registered by address for the whole run, so it has to outlive the windows. It records the
    // dialogs shown and hands out the answers queued beforehand.
    testkit::ScriptedDialogs m_dialogs;
    QTemporaryDir m_exeFolder;
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    // Declared after the scratch folder, so that even without cleanup() the windows would be
    // destroyed before the folder they work on. The pointer is set only between init() and
    // cleanup().
    std::unique_ptr<Forms> m_forms;
    TForm1* form() { return m_forms->form1.get(); }
};

// Runs once, before the first window exists, so every dialog goes to the script instead of waiting
// for a user, and the program's own folder is a temporary one.
void TestAppLists::initTestCase() {
    platform::setDialogs(&m_dialogs);
    platform::setExecutableFolderForTesting(m_exeFolder.path());
}

// QtTest calls this before each test and each data row, so rows share no ticks, list entries or
// answers. The lists are written before the windows are built, and a test that needs a list
// missing or changed alters it afterwards.
void TestAppLists::init() {
    m_dialogs.reset();
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    testkit::writeCatalogueLists(m_scratch->path(), testkit::ListNaming::ByListFile);
    m_forms = std::make_unique<Forms>();
}

void TestAppLists::cleanup() {
    // The windows go first, while the folder they were using still exists.
    m_forms.reset();
    m_scratch.reset();
    // Comes last because a failing QVERIFY2 returns at once and would skip the resets above. Being
    // here, it covers every test without each one checking for itself.
    QVERIFY2(m_dialogs.unanswered() == 0, "a dialog had no scripted answer");
}

// One matching line of an item's fixed list is enough to tick its box. Box 6 (Drawing) is found by
// its .mif, box 9 (OVI Maps) by NOKIAMAPS.EXE and box 24 (Light) by Dark.exe, while Podcasting,
// Calculator and Search stay unticked.
void TestAppLists::scanTicksWhatTheFirmwareHolds() {
    const QString fw = m_scratch->file("fw");
    testkit::writeFile(fw, "RESOURCE/Apps/drawing.MIF");           // a later line, other letter case
    QDir().mkpath(fw + "/sys/bin/podcasting.exe");                 // a folder does not count
    testkit::writeFile(m_scratch->path(), "SISDel\\Calc.txt", ""); // an empty list
    testkit::writeFile(fw, "sys/bin/Calc.exe");
    testkit::writeFile(fw, "sys/bin/NOKIAMAPS.EXE");
    testkit::writeFile(fw, "sys/bin/Dark.exe");         // in the list of the Light box
    testkit::writeFile(fw, "RESOURCE/APPS/search.r01"); // language lists play no part
    testkit::writeFile(fw, "RESOURCE/APPS/search");

    // The user's own ticks and select-all's state are overwritten, resp. kept.
    form()->CheckBox(29)->click();
    // Starting with all 46 ticked shows that the scan clears the boxes of absent items as well as
    // setting those of present ones.
    QCOMPARE(tickedBoxes(*form()).size(), 46);
    form()->Edit1->setText(fw);
    form()->CheckApps();
    QCOMPARE(tickedBoxes(*form()), (QList<int>{6, 9, 24}));
    QVERIFY(form()->CheckBox(29)->isChecked());
    QVERIFY(form()->CheckBox(38)->isEnabled());

    // The same folder scanned again gives the same ticks.
    form()->CheckApps();
    QCOMPARE(tickedBoxes(*form()), (QList<int>{6, 9, 24}));
    // Unticking select-all unticks the scan's ticks as well.
    form()->CheckBox(29)->click();
    QVERIFY(tickedBoxes(*form()).isEmpty());
    // No error box appears although one list is empty: an empty list just matches nothing, whereas
    // a missing list stops the scan.
    QVERIFY(m_dialogs.shown().isEmpty());
}

// The order is observed from outside through the boxes' toggled signals. That signal comes only on
// a change, so each item must be present and its box unticked beforehand, or its step would leave
// no trace.
void TestAppLists::scanVisitsItemsInScanOrder() {
    // clang-format off
    const QStringList scanOrder = {
        "About", "Settings wizard", "Podcasting", "Ovi Music", "Drawing",
        "Adobe Reader", "Quick Office", "OVI Maps", "FileBrowser", "ZIP Manager",
        "Search", "Ovi store", "Active notes", "Chat", "Help",
        "My Nokia", "Notes", "Ovi Sync", "Message reader", "Voice commands",
        "Converter", "Operator menu", "Welcome", "Share Online", "Light",
        "Dark", "White", "Radio", "Calculator", "Dictionary",
        "Voice recorder", "E-Mail", "Nokia Browser", "Ovi Contacts", "Slide to Unlock",
        "Accessory setup", "Phone switch", "Online Support", "Image print", "Image Editor",
        "Video Call", "Conversation", "Speed dial", "Pink", "Blue",
        "SW update"};
    // clang-format on
    // Every item present, every box unticked: each box is ticked as its step is reached.
    const QString fw = m_scratch->file("fw");
    // Derives a file that each item's list names: a list SISDel\zip_manager.txt gives the base
    // name zip_manager and so sys/bin/zip_manager.exe. toNative has to come first, since QFileInfo
    // would not split at backslashes on a system that separates folders with slashes.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        const QString listName =
            QFileInfo(platform::toNative(platform::toQString(item.fixedList))).completeBaseName();
        testkit::writeFile(fw, "sys/bin/" + listName + ".exe");
    }
    setAll(*form(), false);
    QStringList ticked;
    QObject listener; // ends the connections with the test
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        const QString name = platform::toQString(item.englishName);
        // The name is captured by value because it ends with the loop pass. The list is captured
        // by reference, which holds because listener is declared after it and so is destroyed
        // first, taking the connections with it.
        connect(form()->CheckBox(item.checkBox), &QCheckBox::toggled, &listener, [&ticked, name](bool on) {
            if (on)
                ticked.append(name);
        });
    }
    form()->Edit1->setText(fw);
    form()->CheckApps();
    QCOMPARE(ticked, scanOrder);
    QVERIFY(m_dialogs.shown().isEmpty());
}

// Drives two OK clicks in the path dialog: the first fails at a missing list and must leave the
// dialog open, the second succeeds once the list is back and must close it.
void TestAppLists::scanStopsAtMissingListFromPathDialog() {
    const QString fw = m_scratch->file("empty-fw");
    QDir().mkpath(fw);
    QFile::remove(m_scratch->file("SISDel/zip_manager.txt"));
    // Guards the step arithmetic below: index 9 is the tenth step, so nine steps are done before
    // the scan reaches the removed list.
    QCOMPARE(catalogue::kScanOrder[9], int(*catalogue::indexOfBox(1))); // step 10 is ZIP Manager
    // The firmware is empty, so a step that runs unticks its box. With everything ticked first,
    // the boxes still ticked show which steps were not reached.
    setAll(*form(), true);

    // Start-up without a folder on the command line: the path dialog asks for one.
    TForm2* dialog = m_forms->form2;
    QList<bool> tickedAfterFailure;
    bool openAfterFailure = false, closedAfterRepair = false;
    QString pathAfterFailure;
    // showMainWindow waits on the dialog, so the clicks must come from a timer that fires inside
    // that wait. The locals captured by reference are still alive then, and they are read after
    // the call returns.
    QTimer::singleShot(0, dialog, [&] {
        // The backslash at the end is deliberate: the main window's folder field is expected to
        // hold the path without it.
        dialog->Edit1->setText(fw + "\\");
        dialog->Button1->click();
        for (int index : catalogue::kScanOrder)
            tickedAfterFailure.append(form()->isTicked(catalogue::kCatalogue[std::size_t(index)].checkBox));
        openAfterFailure = dialog->isVisible();
        pathAfterFailure = form()->Edit1->text();
        // With the list back, OK scans everything and closes the dialog.
        testkit::writeFile(m_scratch->path(), "SISDel\\zip_manager.txt", "\\sys\\bin\\zip.exe\r\n");
        dialog->Button1->click();
        closedAfterRepair = !dialog->isVisible();
        // Closes a dialog that wrongly stayed open, so that the test fails at its check below
        // instead of hanging in showMainWindow.
        if (!closedAfterRepair)
            dialog->reject();
    });
    form()->showMainWindow({QStringLiteral("romsweep")});

    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(m_dialogs.shown().first().kind, Kind::Error);
    QVERIFY2(m_dialogs.shown().first().text.contains(m_scratch->file("SISDel/zip_manager.txt")),
             qPrintable(m_dialogs.shown().first().text));
    QCOMPARE(tickedAfterFailure.size(), 46);
    // Steps 0 to 8 must read false and 9 to 45 true. At step 8 both sides are false, at step 9
    // both are true.
    for (int step = 0; step < 46; ++step) // steps 1-9 new (unticked), the rest as before
        QVERIFY2(tickedAfterFailure.at(step) == (step >= 9), qPrintable(QString("step %1").arg(step + 1)));
    QVERIFY(openAfterFailure);
    QCOMPARE(pathAfterFailure, fw);
    QVERIFY(closedAfterRepair);
    QVERIFY(tickedBoxes(*form()).isEmpty());
    QVERIFY(form()->isVisible());
}

void TestAppLists::scanFailureAtStartStillShowsWindow() {
    const QString fw = m_scratch->file("fw");
    testkit::writeFile(fw, "sys/bin/about.exe");
    // Blue is step 45 of 46, so the scan gets through almost everything before it fails, and the
    // tick it gave About at step 1 must survive.
    QFile::remove(m_scratch->file("SISDel/Themes/Blue.txt"));
    form()->showMainWindow({QStringLiteral("romsweep"), QStringLiteral("-"), fw});
    // The start-up work may still be pending when showMainWindow returns. QTRY_VERIFY keeps the
    // event loop running until it ends; a plain check could come too early.
    QTRY_VERIFY(!form()->startUpPending());
    QVERIFY(form()->isVisible());
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs.texts(Kind::Error).first().contains(m_scratch->file("SISDel/Themes/Blue.txt")));
    QCOMPARE(tickedBoxes(*form()), QList<int>{13}); // About, scanned before Blue
}

// The option follows the OVI Maps box in both directions: scanning a firmware with maps enables
// it, and scanning one without maps afterwards disables it again. Both scans start from the folder
// button, whose answer must be queued before the click.
void TestAppLists::scanOfOviMapsRulesTheOption() {
    const QString withMaps = m_scratch->file("fw1"), without = m_scratch->file("fw2");
    testkit::writeFile(withMaps, "resource/apps/NokiaMaps.mif");
    testkit::writeFile(without, "sys/bin/email.exe");
    QVERIFY(!form()->CheckBox(38)->isEnabled());

    m_dialogs.answerFolder(withMaps);
    form()->Button3->click();
    QCOMPARE(form()->Edit1->text(), withMaps);
    QCOMPARE(tickedBoxes(*form()), QList<int>{9});
    QVERIFY(form()->CheckBox(38)->isEnabled());

    m_dialogs.answerFolder(without);
    form()->Button3->click();
    QCOMPARE(tickedBoxes(*form()), QList<int>{37});
    QVERIFY(!form()->CheckBox(38)->isEnabled());
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 0);
}

// The option is enabled exactly while OVI Maps is ticked, however the tick came about. Disabling
// does not clear it, so code reading the option cannot take a tick to mean that it is enabled.
void TestAppLists::selectAllAndTheOptionRule() {
    QCheckBox* selectAll = form()->CheckBox(29);
    QCheckBox* option = form()->CheckBox(38);
    QCheckBox* maps = form()->CheckBox(9);
    QVERIFY(!option->isEnabled()); // at start

    selectAll->click();
    QCOMPARE(tickedBoxes(*form()).size(), 46);
    QVERIFY(option->isEnabled());
    QVERIFY(!option->isChecked());

    selectAll->click();
    QVERIFY(tickedBoxes(*form()).isEmpty());
    QVERIFY(!option->isEnabled());

    // OVI Maps already ticked: select-all leaves the option enabled.
    maps->click();
    QVERIFY(option->isEnabled());
    selectAll->click();
    QVERIFY(option->isEnabled());
    QCOMPARE(tickedBoxes(*form()).size(), 46);

    // The option ticked, then OVI Maps unticked: disabled and still ticked.
    option->click();
    QVERIFY(option->isChecked());
    maps->click();
    QVERIFY(!option->isEnabled());
    QVERIFY(option->isChecked());
    QVERIFY(selectAll->isChecked()); // single changes leave select-all alone

    // The option plays no part in what Add lists.
    form()->Edit1->setText(m_scratch->file("fw"));
    // The settings wizard and the browser are both ticked, so Add asks two questions. OK to both
    // keeps the two items in the list.
    m_dialogs.answerOkCancel(true);
    m_dialogs.answerOkCancel(true);
    form()->SpeedButton5->click();
    const QStringList withOption = form()->ListBox1Lines->lines();
    form()->ListBox1Lines->clear();
    // setChecked works on the disabled box, whereas click() would do nothing here because OVI Maps
    // is unticked.
    option->setChecked(false);
    m_dialogs.answerOkCancel(true);
    m_dialogs.answerOkCancel(true);
    form()->SpeedButton5->click();
    QCOMPARE(form()->ListBox1Lines->lines(), withOption);
    // 46 items less the unticked OVI Maps leave 45, with two entries each: 90 rows. The folder has
    // no language code, so no language entries are added.
    QCOMPARE(withOption.size(), 45 * 2);
}

void TestAppLists::addTwiceListsTwoEqualBlocks() {
    const QString fw = m_scratch->file("fw");
    // This file gives the firmware the language code 01, which is where the Drawing.r01 entry
    // expected below comes from.
    testkit::writeFile(fw, "resource/avkon.r01");
    form()->Edit1->setText(fw);
    form()->setTicked(2, true); // FileBrowser, catalogue #8
    form()->setTicked(6, true); // Drawing, catalogue #4
    QSignalSpy inserted(form()->ListBox1Lines, &QAbstractItemModel::rowsInserted);

    form()->SpeedButton5->click();
    // FileBrowser was ticked first, yet Drawing is expected first: Add follows the catalogue, not
    // the order of ticking. Within an item the fixed entries come before the language ones.
    const QStringList block = fixedEntries(fw, "Drawing") + QStringList{fw + "/resource/apps/Drawing.r01"} +
                              fixedEntries(fw, "filebrowser");
    QCOMPARE(form()->ListBox1Lines->lines(), block);
    form()->SpeedButton5->click();
    // Add appends without removing duplicates, so a second click doubles the rows.
    QCOMPARE(form()->ListBox1Lines->lines(), block + block);
    QCOMPARE(inserted.count(), 2); // one insertion per Add
    QVERIFY(m_dialogs.shown().isEmpty());
}

// Box 3 is the settings wizard and box 36 the browser, the two items that need a confirmation.
// Cancel unticks that item and leaves it out, but Add goes on with the rest.
void TestAppLists::addQuestions_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<int>>("tickedAfter");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("nothing ticked") << QList<int>{} << QList<bool>{} << QStringList{} << QList<int>{}
                                    << QStringList{};
    QTest::newRow("wizard, Cancel") << QList<int>{3} << QList<bool>{false} << QStringList{"wizard?"}
                                    << QList<int>{} << QStringList{};
    QTest::newRow("wizard, OK") << QList<int>{3} << QList<bool>{true} << QStringList{"wizard?"}
                                << QList<int>{3} << QStringList{"settingwizard"};
    QTest::newRow("both, OK then Cancel")
        << QList<int>{3, 9, 36} << QList<bool>{true, false} << QStringList{"wizard?", "browser?"}
        << QList<int>{3, 9} << QStringList{"settingwizard", "NokiaMaps"};
    // The first Cancel does not end Add: box 3 is unticked, the browser question still comes, and
    // only the browser's two entries are listed.
    QTest::newRow("both, Cancel then OK")
        << QList<int>{3, 36} << QList<bool>{false, true} << QStringList{"wizard?", "browser?"}
        << QList<int>{36} << QStringList{"browser"};
    QTest::newRow("browser with maps and e-mail, OK")
        << QList<int>{9, 36, 37} << QList<bool>{true} << QStringList{"browser?"} << QList<int>{9, 36, 37}
        << QStringList{"NokiaMaps", "email", "browser"};
    QTest::newRow("other items ask nothing")
        << QList<int>{1, 2, 24} << QList<bool>{} << QStringList{} << QList<int>{1, 2, 24}
        << QStringList{"filebrowser", "zip_manager", "Dark"}; // the Light box's list is Dark.txt
}

void TestAppLists::addQuestions() {
    QFETCH(QList<int>, ticked);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QList<int>, tickedAfter);
    QFETCH(QStringList, listed);
    const QString fw = m_scratch->file("fw"); // carries no language code
    form()->Edit1->setText(fw);
    for (int box : ticked)
        form()->setTicked(box, true);
    for (bool answer : answers)
        m_dialogs.answerOkCancel(answer);

    form()->SpeedButton5->click();
    QCOMPARE(m_dialogs.texts(Kind::ErrorOkCancel), questions);
    // Counts dialogs of every kind, so an unexpected error or message box fails the row too.
    QCOMPARE(m_dialogs.shown().size(), questions.size());
    QCOMPARE(tickedBoxes(*form()), tickedAfter);
    QStringList expected;
    for (const QString& name : listed)
        expected += fixedEntries(fw, name);
    QCOMPARE(form()->ListBox1Lines->lines(), expected);
}

// The catalogue order is Drawing, ZIP Manager, Search. The error at the second keeps the first
// one's entries, and Search is not reached even though its list is fine.
void TestAppLists::addStoppedByMissingListKeepsWhatItGathered() {
    const QString fw = m_scratch->file("fw");
    form()->Edit1->setText(fw);
    form()->ListBox1Lines->appendLines({"earlier"});
    form()->setTicked(6, true);  // Drawing
    form()->setTicked(1, true);  // ZIP Manager, after Drawing
    form()->setTicked(11, true); // Search, after ZIP Manager
    QFile::remove(m_scratch->file("SISDel/zip_manager.txt"));
    // Created after the "earlier" row went in, so the count of 1 is Add's own insertion.
    QSignalSpy inserted(form()->ListBox1Lines, &QAbstractItemModel::rowsInserted);

    form()->SpeedButton5->click();
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs.texts(Kind::Error).first().contains(m_scratch->file("SISDel/zip_manager.txt")));
    QCOMPARE(form()->ListBox1Lines->lines(), QStringList{"earlier"} + fixedEntries(fw, "Drawing"));
    QCOMPARE(inserted.count(), 1);
}

// Every entry ends in CR LF, the last one included, and text is UTF-8 without a byte order mark. A
// name without an extension gets .txt under filter 0 but stays bare under filter 2.
void TestAppLists::saveWritesTheList_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one entry") << QStringList{"/fw/sys/bin/demo.exe"} << "out.txt" << 0 << "out.txt"
                               << QByteArray("/fw/sys/bin/demo.exe\r\n");
    QTest::newRow("two entries, non-ASCII")
        << QStringList{"/fw/a.dll", "/fw/Справка.r01"} << "out.txt" << 0 << "out.txt"
        << QString("/fw/a.dll\r\n/fw/Справка.r01\r\n").toUtf8();
    QTest::newRow("bare name, text files")
        << QStringList{"x"} << "out" << 0 << "out.txt" << QByteArray("x\r\n");
    QTest::newRow("bare name, all files") << QStringList{"x"} << "out" << 2 << "out" << QByteArray("x\r\n");
    QTest::newRow("other extension kept")
        << QStringList{"x"} << "out.app" << 0 << "out.app" << QByteArray("x\r\n");
    QTest::newRow("existing file replaced")
        << QStringList{"x"} << "old.txt" << 0 << "old.txt" << QByteArray("x\r\n");
}

void TestAppLists::saveWritesTheList() {
    QFETCH(QStringList, entries);
    QFETCH(QString, typed);
    QFETCH(int, filterIndex);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);
    const QString out = m_scratch->file("out");
    // Longer than the replacement "x", so any old bytes left behind would show in the comparison.
    testkit::writeFile(out, "old.txt", "an older and longer list\r\n");
    form()->ListBox1Lines->appendLines(entries);
    m_dialogs.answerFile(out + "/" + typed, filterIndex);

    form()->SpeedButton1->click();
    QCOMPARE(m_dialogs.texts(Kind::SaveFile), QStringList{kFilter});
    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(testkit::readFile(out + "/" + written), bytes);
    // Looks for stray files such as a temporary copy. In the row that replaces old.txt the
    // remainder is empty; in the others it must be just the written file.
    QStringList files = testkit::filesBelow(out);
    files.removeAll("old.txt");
    QVERIFY(files.isEmpty() || files == QStringList{written});
    QCOMPARE(form()->ListBox1Lines->lines(), entries);
}

void TestAppLists::saveNothingOrCancelled() {
    // An empty list shows no dialog and writes nothing.
    form()->SpeedButton1->click();
    QVERIFY(m_dialogs.shown().isEmpty());
    // Cancelled: nothing written.
    form()->ListBox1Lines->appendLines({"x"});
    // An empty file name stands for Cancel in the scripted dialogs.
    m_dialogs.answerFile(QString());
    const QStringList before = testkit::filesBelow(m_scratch->path());
    form()->SpeedButton1->click();
    QCOMPARE(m_dialogs.texts(Kind::SaveFile).size(), 1);
    QCOMPARE(testkit::filesBelow(m_scratch->path()), before);
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 0);
}

void TestAppLists::saveFailureKeepsTheList() {
    form()->ListBox1Lines->appendLines({"a", "b"});
    // The parent folders do not exist, so the save has to fail, and it must not create them.
    const QString target = m_scratch->file("no/such/folder/out.txt");
    m_dialogs.answerFile(target);
    form()->SpeedButton1->click();
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs.texts(Kind::Error).first().contains(target));
    QCOMPARE(form()->ListBox1Lines->lines(), (QStringList{"a", "b"}));
    QVERIFY(!QFile::exists(target));
}

void TestAppLists::open_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The last line needs no line ending. The backslashes become slashes and the path is put below
    // the folder: \sys\bin\demo.exe under /data/fw gives /data/fw/sys/bin/demo.exe.
    QTest::newRow("one line") << QByteArray("\\sys\\bin\\demo.exe") << "/data/fw" << QStringList{}
                              << QStringList{"/data/fw/sys/bin/demo.exe"};
    QTest::newRow("final CR LF, after existing entries")
        << QByteArray("\\a.dll\r\n\\b.dll\r\n") << "/data/fw" << QStringList{"keep"}
        << QStringList{"keep", "/data/fw/a.dll", "/data/fw/b.dll"};
    QTest::newRow("empty file") << QByteArray() << "/data/fw" << QStringList{"keep"} << QStringList{"keep"};
    // The length is given because the literal contains zero bytes, at which the plain constructor
    // would stop. The ten bytes are the little-endian mark and four characters: backslash, x, CR
    // and LF. With no folder set, the row is /x.
    QTest::newRow("UTF-16 file, empty folder field")
        << QByteArray("\xFF\xFE\\\0x\0\r\0\n\0", 10) << "" << QStringList{} << QStringList{"/x"};
}

void TestAppLists::open() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, folder);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    testkit::writeFile(m_scratch->path(), "chosen.txt", bytes);
    form()->Edit1->setText(folder);
    form()->ListBox1Lines->appendLines(before);
    m_dialogs.answerFile(m_scratch->file("chosen.txt"));
    form()->SpeedButton2->click();
    QCOMPARE(m_dialogs.texts(Kind::OpenFile), QStringList{kFilter});
    QCOMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(form()->ListBox1Lines->lines(), after);
}

// The saved lines already hold full paths below the firmware folder, so Open must not put the
// folder in front a second time. Clear comes in between, so the rows can only come from the file.
void TestAppLists::saveThenOpenGivesTheSameRows() {
    const QString fw = m_scratch->file("fw");
    form()->Edit1->setText(fw);
    form()->setTicked(6, true); // Drawing
    form()->SpeedButton5->click();
    const QStringList rows = form()->ListBox1Lines->lines();
    QCOMPARE(rows, fixedEntries(fw, "Drawing"));
    m_dialogs.answerFile(m_scratch->file("saved"), 0);
    form()->SpeedButton1->click();
    form()->SpeedButton3->click();
    QVERIFY(form()->ListBox1Lines->lines().isEmpty());

    // The name typed was "saved" under filter 0, so the file on disk is saved.txt.
    m_dialogs.answerFile(m_scratch->file("saved.txt"));
    form()->SpeedButton2->click();
    QCOMPARE(form()->ListBox1Lines->lines(), rows);
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 0);
}

void TestAppLists::openFailures() {
    form()->ListBox1Lines->appendLines({"keep"});
    // Cancelled.
    m_dialogs.answerFile(QString());
    form()->SpeedButton2->click();
    // A typed name of a file that does not exist.
    const QString missing = m_scratch->file("typo.txt");
    m_dialogs.answerFile(missing);
    form()->SpeedButton2->click();
    // A line leading out of the firmware folder.
    testkit::writeFile(m_scratch->path(), "bad.txt", "\\ok.dll\r\n\\..\\..\\etc\\passwd\r\n");
    m_dialogs.answerFile(m_scratch->file("bad.txt"));
    form()->SpeedButton2->click();

    const QStringList errors = m_dialogs.texts(Kind::Error);
    // Three attempts but two errors, because cancelling is silent.
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.at(0).contains(missing), qPrintable(errors.at(0)));
    QVERIFY2(errors.at(1).contains(m_scratch->file("bad.txt")) && errors.at(1).contains("Line 2"),
             qPrintable(errors.at(1)));
    // The bad file's first line, \ok.dll, was valid, yet it is not listed: one refused line
    // rejects the whole file.
    QCOMPARE(form()->ListBox1Lines->lines(), QStringList{"keep"});
}

// Clear empties only the list; the working lines in Memo3, the size label and the ticks stay. On
// an empty list it must not even reset the model.
void TestAppLists::clear() {
    QSignalSpy reset(form()->ListBox1Lines, &QAbstractItemModel::modelReset);
    form()->SpeedButton3->click(); // empty: nothing happens
    QCOMPARE(reset.count(), 0);

    form()->ListBox1Lines->appendLines({"a", "b"});
    form()->Memo3 = QStringList{"work"};
    form()->Label4->setText("Will be freed: 1.000 MB");
    form()->setTicked(6, true);
    form()->SpeedButton3->click();
    QVERIFY(form()->ListBox1Lines->lines().isEmpty());
    QCOMPARE(form()->Memo3, QStringList{"work"});
    QCOMPARE(form()->Label4->text(), QString("Will be freed: 1.000 MB"));
    QCOMPARE(tickedBoxes(*form()), QList<int>{6});
    // After Clear, Save shows no dialog.
    form()->SpeedButton1->click();
    QVERIFY(m_dialogs.shown().isEmpty());
}

// Supplies main() with an application object, which must exist before any widget is built.
QTEST_MAIN(TestAppLists)
#include "test_app_lists.moc"
