// The main window and the path dialog as built: controls in their places, the catalogue, the
// collapse toggle, the command line, start-up and close.
#include "app/CommandLine.h"
#include "app/DesignStyle.h"
#include "app/LineListModel.h"
#include "app/QtDialogs.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "firmwaretree/Backup.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

using Forms = testkit::AppForms;

// Pixels of a grab whose colour is clearly red: the maroon text of an enabled control.
int reddishPixels(const QImage& image) {
    // A pixel counts when red leads both green and blue by more than 40. Full maroon (128, 0, 0)
    // leads by 128, while grey text has equal channels and leads by 0, so it is never counted. The
    // comparison yields a bool that adds 0 or 1.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() - c.green() > 40 && c.red() - c.blue() > 40;
        }
    return count;
}

// The names of the controls that Tab visits from the first one until it comes round again.
QStringList tabCycle(QWidget* first) {
    // The window must be active before this call, because focusWidget() returns null while no
    // window of the application has the focus; the list would then come back empty.
    first->setFocus(Qt::TabFocusReason);
    QStringList names;
    // The bound of 100 steps ends the walk if the focus gets caught in a loop that never returns
    // to the first control.
    for (int step = 0; step < 100; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // At step 0 the focused control is normally the first one itself, so coming back to it
        // only counts as the end from step 1 on.
        if (!focused || (step > 0 && focused == first))
            break;
        names.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return names;
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each data row of each test. A slot
// ending in _data supplies the rows for the slot of the same name. The two members are shared by
// all tests, so a test that leaves something in them has to clear it again.
class TestAppShell : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowControlsAtDesignPlaces_data();
    void mainWindowControlsAtDesignPlaces();
    void labelsAtDesignPlaces_data();
    void labelsAtDesignPlaces();
    void mainWindowFrame();
    void catalogueBoxesAtDesignPlaces();
    void catalogueTableMatchesTheDesign();
    void pathDialogControlsAtDesignPlaces();
    void toggleCollapsesAndExpands();
    void commandLineFolder_data();
    void commandLineFolder();
    void folderFromCommandLineSkipsTheDialog();
    void closeLeavesStagingOfOtherRuns();
    void disabledOptionBoxLooksDisabled_data();
    void disabledOptionBoxLooksDisabled();
    void tabFollowsTheDesign_data();
    void tabFollowsTheDesign();
    void messageBoxIsWideEnoughForItsTitle_data();
    void messageBoxIsWideEnoughForItsTitle();

  private:
    // Its address is handed to the platform layer for the whole run, so it has to live as long as
    // the test object rather than a single test.
    testkit::ScriptedDialogs m_dialogs;
    // The temporary folder is deleted with the test object. Until then files written by one test
    // are seen by the next, which is why some tests remove theirs at the end.
    QTemporaryDir m_exeFolder;
};

// The look is applied before the first form exists, and before any _data slot reads the
// application palette.
void TestAppShell::initTestCase() {
    applyDesignLook();
    platform::setDialogs(&m_dialogs);
    platform::setExecutableFolderForTesting(m_exeFolder.path());
}

// Answers and recorded messages from the previous row are dropped, so each row starts from an
// empty script.
void TestAppShell::init() {
    m_dialogs.reset();
}

// A failure here is charged to the row that just ran, even when its own checks passed: a dialog
// nobody expected is an error in itself.
void TestAppShell::cleanup() {
    QVERIFY2(m_dialogs.unanswered() == 0, "a dialog had no scripted answer");
}

void TestAppShell::mainWindowControlsAtDesignPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Places in the expanded window.
    QTest::newRow("Bevel1") << "Bevel1" << QRect(4, 8, 657, 265);
    // The left edges of the tall lines, 107, 225, 328, 415 and 476, are the column ends that
    // catalogueBoxesAtDesignPlaces uses as limits for the check boxes.
    QTest::newRow("Bevel2") << "Bevel2" << QRect(107, 8, 2, 265);
    QTest::newRow("Bevel3") << "Bevel3" << QRect(225, 8, 2, 265);
    QTest::newRow("Bevel4") << "Bevel4" << QRect(328, 8, 2, 265);
    QTest::newRow("Bevel5") << "Bevel5" << QRect(415, 8, 2, 265);
    QTest::newRow("Bevel6") << "Bevel6" << QRect(476, 8, 2, 265);
    QTest::newRow("Bevel9") << "Bevel9" << QRect(243, 29, 2, 25);
    QTest::newRow("Bevel8") << "Bevel8" << QRect(476, 47, 181, 2);
    QTest::newRow("Bevel7") << "Bevel7" << QRect(479, 131, 178, 2);
    QTest::newRow("Bevel10") << "Bevel10" << QRect(476, 187, 181, 2);
    QTest::newRow("CheckBox29") << "CheckBox29" << QRect(488, 19, 121, 17);
    QTest::newRow("Button2") << "Button2" << QRect(484, 73, 75, 25);
    QTest::newRow("Button4") << "Button4" << QRect(484, 156, 75, 25);
    QTest::newRow("Button1") << "Button1" << QRect(574, 156, 75, 25);
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(484, 215, 101, 21);
    // The list ends at 45 + 616 = 661, the same right edge as Bevel1 at 4 + 657. In a window 665
    // wide that leaves 4 pixels on both sides.
    QTest::newRow("ListBox1") << "ListBox1" << QRect(45, 296, 616, 138);
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(4, 307, 35, 35);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(4, 348, 35, 35);
    QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(4, 389, 35, 35);
    QTest::newRow("SpeedButton5") << "SpeedButton5" << QRect(45, 442, 35, 35);
    QTest::newRow("Edit1") << "Edit1" << QRect(86, 458, 257, 21);
    QTest::newRow("Button3") << "Button3" << QRect(347, 456, 28, 21);
    QTest::newRow("SpeedButton4") << "SpeedButton4" << QRect(381, 442, 35, 35);
    QTest::newRow("SpeedButton6") << "SpeedButton6" << QRect(634, 442, 23, 20);
}

void TestAppShell::mainWindowControlsAtDesignPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TForm1 form;
    // The table holds the expanded places only, so a form that starts collapsed is first expanded
    // through the toggle's own handler; otherwise the bottom row would sit 163 pixels higher.
    if (!form.PanelExpanded)
        form.SpeedButton6Click();
    // The lookup goes by object name, so each control has to carry its name as a string too. A
    // failed QVERIFY2 leaves the function, so a null pointer is not followed.
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
}

void TestAppShell::labelsAtDesignPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("colour");
    // The plain colour is read from the palette when the rows are built, which is after
    // initTestCase has applied the look. Label4 is thus compared with the text colour in force and
    // not with a fixed value.
    const QColor maroon(0x80, 0, 0), navy(0, 0, 0x80),
        plain = QApplication::palette().color(QPalette::WindowText);
    QTest::newRow("Label2") << "Label2" << QPoint(422, 17) << true << 11 << navy;
    QTest::newRow("Label6") << "Label6" << QPoint(483, 54) << true << 11 << maroon;
    QTest::newRow("Label4") << "Label4" << QPoint(484, 104) << true << 11 << plain;
    QTest::newRow("Label7") << "Label7" << QPoint(481, 137) << true << 11 << maroon;
    QTest::newRow("Label8") << "Label8" << QPoint(484, 196) << true << 11 << maroon;
    QTest::newRow("Label3") << "Label3" << QPoint(45, 276) << true << 13 << maroon;
    QTest::newRow("Label1") << "Label1" << QPoint(147, 440) << true << 12 << maroon;
}

void TestAppShell::labelsAtDesignPlaces() {
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    QFETCH(bool, bold);
    QFETCH(int, pixelSize);
    QFETCH(QColor, colour);
    TForm1 form;
    if (!form.PanelExpanded)
        form.SpeedButton6Click();
    auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label);
    // Only the top left corner is compared; the table says nothing about label sizes.
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->font().bold(), bold);
    // pixelSize() returns -1 for a font that was set in points, so this also demands that the size
    // was given in pixels.
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
}

void TestAppShell::mainWindowFrame() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Romsweep 2.1"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.width(), 665);
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 11);
    // The order matters: index 0 is Chinese and index 1 English, and
    // disabledOptionBoxLooksDisabled selects the language by these indexes.
    QCOMPARE(form.ComboBox1->count(), 2);
    QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("简体中文"));
    QCOMPARE(form.ComboBox1->itemText(1), QStringLiteral("English"));
    QCOMPARE(form.Button3->text(), QStringLiteral("..."));
    QVERIFY(form.Edit1->text().isEmpty());
    // Created with nothing ticked and the option box disabled.
    for (const auto& item : catalogue::kCatalogue)
        QVERIFY(!form.CheckBox(item.checkBox)->isChecked());
    // The option box is not an entry of the catalogue, so the loop above does not reach it.
    QVERIFY(!form.CheckBox(catalogue::kOptionBox)->isEnabled());
    // SpeedButton6 is left out because it shows "+" or "-" as text, which
    // toggleCollapsesAndExpands checks.
    for (int n : {1, 2, 3, 4, 5})
        QVERIFY(!form.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(n))->icon().isNull());
}

void TestAppShell::catalogueBoxesAtDesignPlaces() {
    TForm1 form;
    // Column ends: the separator lines.
    auto columnEnd = [](int left) {
        // The first separator to the right of the box wins. A left edge of 243 is not below 107 or
        // 225 but is below 328, so that column ends at 328; from 415 on the end is 476.
        return left < 107 ? 107 : left < 225 ? 225 : left < 328 ? 328 : left < 415 ? 415 : 476;
    };
    for (const auto& item : catalogue::kCatalogue) {
        QCheckBox* box = form.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(item.checkBox));
        QVERIFY2(box, item.englishName.data());
        // The accessor by number and the lookup by object name must lead to the same widget.
        QCOMPARE(box, form.CheckBox(item.checkBox));
        QCOMPARE(box->pos(), QPoint(item.left, item.top));
        QCOMPARE(box->height(), 17);
        // A box may be wider than designed to fit its caption, but not past its column's
        // separator. Where the design itself crosses the separator, the designed right edge is the
        // limit: left 230 and width 120 would allow 350 instead of 328.
        QVERIFY(box->width() >= item.width);
        QVERIFY(box->x() + box->width() <= std::max(item.left + item.width, columnEnd(item.left)));
        QCOMPARE(box->text(), platform::toQString(item.designCaption));
        // The caption is never clipped.
        QVERIFY2(captionWidth(box) <= box->width(), item.englishName.data());
    }
    // The option box beneath OVI Maps.
    QCheckBox* option = form.CheckBox(catalogue::kOptionBox);
    QCOMPARE(option->pos(), QPoint(243, 39));
    QCOMPARE(option->height(), 17);
    // With its left edge at 243 and the column ending at 328, the width can only lie between 80
    // and 85.
    QVERIFY(option->width() >= 80 && option->x() + option->width() <= 328);
    QCOMPARE(option->text(), QStringLiteral("версия 3.06"));
    const QStringList hinted{QStringLiteral("CheckBox18"), QStringLiteral("CheckBox19"),
                             QStringLiteral("CheckBox20"), QStringLiteral("CheckBox37")};
    // The comparison works both ways: the four listed boxes must have a hint and every other box,
    // including those outside the catalogue, must have none.
    for (QCheckBox* box : form.findChildren<QCheckBox*>())
        QCOMPARE(!box->toolTip().isEmpty(), hinted.contains(box->objectName()));
    QCOMPARE(form.CheckBox(20)->toolTip(), QStringLiteral("Голосовые команды"));
    QCOMPARE(form.CheckBox(19)->toolTip(), QStringLiteral("Чтение сообщений"));
    QCOMPARE(form.CheckBox(18)->toolTip(), QStringLiteral("Активные заметки"));
    QCOMPARE(form.CheckBox(37)->toolTip(), QStringLiteral("Электронная почта"));
    // 46 catalogue boxes, the option box and CheckBox29 make 48.
    QCOMPARE(form.findChildren<QCheckBox*>().size(), 48);
}

// The expected table is written out in full and compared by position, so reordering the catalogue
// fails the test just as a changed name does. A new entry needs a row here at the same place, and
// the counts of 46 below must grow with it.
void TestAppShell::catalogueTableMatchesTheDesign() {
    // English name | box | fixed list | language list | archive name, in catalogue order.
    const char* rows[] = {
        "Settings wizard|3|SISDel\\settingwizard.txt|settingwizard|settingwizard",
        "Podcasting|4|SISDel\\podcasting.txt|podcasting|podcasting",
        "Ovi Music|5|SISDel\\musicshop.txt|musicshop|musicshop",
        "Drawing|6|SISDel\\Drawing.txt|Drawing|Drawing",
        "Adobe Reader|7|SISDel\\adobereader.txt|adobereader|adobereader",
        "Quick Office|8|SISDel\\quickoffice.txt|quickoffice|quickoffice",
        "OVI Maps|9|SISDel\\NokiaMaps.txt|NokiaMaps|NokiaMaps",
        "FileBrowser|2|SISDel\\filebrowser.txt||filebrowser",
        "ZIP Manager|1|SISDel\\zip_manager.txt|zip_manager|zip_manager",
        "Search|11|SISDel\\search.txt|search|search",
        "Ovi store|12|SISDel\\ovi_store.txt|ovi_store|ovi_store",
        "Calculator|34|SISDel\\Calc.txt|Calc|Calc",
        "Radio|32|SISDel\\Radio.txt|Radio|Radio",
        "Dictionary|33|SISDel\\dictionary.txt|dictionary|dictionary",
        "Voice recorder|35|SISDel\\voicerecorder.txt|voicerecorder|voicerecorder",
        "E-Mail|37|SISDel\\email.txt|email|email",
        "Nokia Browser|36|SISDel\\browser.txt|browser|browser",
        "Ovi Contacts|39|SISDel\\OviContact.txt|OviContact|OviContact",
        "Slide to Unlock|40|SISDel\\SlideUnlock.txt|SlideUnlock|SlideUnlock",
        "Accessory setup|41|SISDel\\Accessery.txt|Accessery|Accessery",
        "Phone switch|42|SISDel\\Switch.txt|Switch|Switch",
        "Online Support|43|SISDel\\OnlineSupport.txt|OnlineSupport|OnlineSupport",
        "Image print|44|SISDel\\ImagePrint.txt|ImagePrint|ImagePrint",
        "Image Editor|45|SISDel\\ImageEditor.txt|ImageEditor|ImageEditor",
        "Video Call|46|SISDel\\VideoCall.txt|VideoCall|VideoCall",
        "Conversation|48|SISDel\\Conversation.txt|Conversation|Conversation",
        "Speed dial|49|SISDel\\Speeddial.txt|Speeddial|Speeddial",
        "About|13|SISDel\\about.app|about|about",
        "Active notes|18|SISDel\\activenotes.app|activenotes|activenotes",
        "Chat|14|SISDel\\Chat.app|Chat|Chat",
        "Help|17|SISDel\\help.app|help|help",
        "My Nokia|16|SISDel\\My Nokia.app|My Nokia|My Nokia",
        "Notes|15|SISDel\\Notes.app|Notes|Notes",
        "Ovi Sync|21|SISDel\\OVI Sync.app|OVI Sync|OVI Sync",
        "Message reader|19|SISDel\\TTS + Message Reader.app|TTS + Message Reader|TTS + Message Reader",
        "Voice commands|20|SISDel\\VOICECOMMANDS.app|VOICECOMMANDS|VOICECOMMANDS",
        "Share Online|22|SISDel\\share online_sbaeo.app|share online_sbaeo|share online_sbaeo",
        "Converter|23|SISDel\\Converter.app|Converter|Converter",
        "Operator menu|25|SISDel\\Operator Menu.app|Operator Menu|Operator Menu",
        "Welcome|26|SISDel\\Welcome2.app|Welcome2|Welcome2",
        "SW update|30|SISDel\\ApplicationUpdate.txt|ApplicationUpdate|ApplicationUpdate",
        "Light|24|SISDel\\Themes\\Dark.txt||Light",
        "Dark|27|SISDel\\Themes\\Light.txt||Dark",
        "White|28|SISDel\\Themes\\White.txt||White",
        "Pink|10|SISDel\\Themes\\Pink.txt||Pink",
        "Blue|50|SISDel\\Themes\\Blue.txt||Blue",
    };
    // The sizes are compared first because the loop indexes the catalogue with the row number and
    // would run past its end if the table were longer.
    QCOMPARE(std::size(rows), catalogue::kCatalogue.size());
    QSet<int> boxes;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // split() keeps empty parts, so a row without a language list, such as FileBrowser with
        // its "||", still gives five fields and the archive name stays at f[4].
        const QStringList f = QString::fromUtf8(rows[i]).split(QLatin1Char('|'));
        const auto& item = catalogue::kCatalogue[i];
        QCOMPARE(platform::toQString(item.englishName), f[0]);
        QCOMPARE(item.checkBox, f[1].toInt());
        QCOMPARE(platform::toQString(item.fixedList), f[2]);
        QCOMPARE(platform::toQString(item.langList), f[3]);
        QCOMPARE(platform::toQString(item.archiveName), f[4]);
        // The lookup by box number must be the inverse of the table: box 3 gives index 0, box 4
        // gives index 1.
        QCOMPARE(catalogue::indexOfBox(item.checkBox), std::optional<std::size_t>(i));
        boxes.insert(item.checkBox);
    }
    // A set drops duplicates, so 46 members mean that no two entries share a box number.
    QCOMPARE(boxes.size(), 46);
    QVERIFY(!boxes.contains(29) && !boxes.contains(38) && !boxes.contains(31) && !boxes.contains(47));
    // The scan visits every item once, About first and SW update last.
    QSet<int> scanned(catalogue::kScanOrder.begin(), catalogue::kScanOrder.end());
    // The entries of the scan order are indexes into the catalogue and not box numbers. Were one
    // repeated in place of another, the set would hold fewer than 46.
    QCOMPARE(scanned.size(), 46);
    QCOMPARE(platform::toQString(catalogue::kCatalogue[catalogue::kScanOrder.front()].englishName),
             QStringLiteral("About"));
    QCOMPARE(platform::toQString(catalogue::kCatalogue[catalogue::kScanOrder[9]].englishName),
             QStringLiteral("ZIP Manager"));
    QCOMPARE(platform::toQString(catalogue::kCatalogue[catalogue::kScanOrder.back()].englishName),
             QStringLiteral("SW update"));
}

void TestAppShell::pathDialogControlsAtDesignPlaces() {
    Forms forms;
    TForm2& dialog = *forms.form2;
    QCOMPARE(dialog.size(), QSize(219, 109));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.Label1->pos(), QPoint(8, 18));
    QCOMPARE(dialog.Edit1->geometry(), QRect(7, 40, 171, 21));
    QCOMPARE(dialog.Button2->geometry(), QRect(178, 40, 36, 21));
    QCOMPARE(dialog.Button1->geometry(), QRect(63, 76, 75, 25));
    QCOMPARE(dialog.Button1->text(), QStringLiteral("ОК"));
    QCOMPARE(dialog.Button2->text(), QStringLiteral("..."));
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in the edit
    // field would then press one of them. Both buttons must have this switched off.
    QVERIFY(!dialog.Button1->autoDefault() && !dialog.Button2->autoDefault());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    // Building the forms must not bring the dialog up; it is shown next because its place on the
    // screen is only checked for a visible window.
    QVERIFY(dialog.isHidden());
    dialog.show();
    // The frame is used so that the title bar counts as part of the window. The Manhattan length
    // adds the horizontal and vertical offsets, and the allowance of 4 pixels absorbs rounding
    // when odd sizes are halved.
    const QPoint offCentre =
        dialog.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 4, "the path dialog is centred on the screen");
    dialog.hide();
}

void TestAppShell::toggleCollapsesAndExpands() {
    Forms forms;
    TForm1& form = *forms.form1;
    // Two lines go into the list so that the end of the test can show that collapsing hides the
    // list without emptying it.
    form.ListBox1Lines->appendLines({QStringLiteral("/fw/a"), QStringLiteral("/fw/b")});
    const QList<QWidget*> panel{form.SpeedButton1, form.SpeedButton2, form.SpeedButton3, form.ListBox1,
                                form.Label3};
    const QList<QWidget*> bottom{form.Label1,       form.Edit1,        form.Button3, form.SpeedButton4,
                                 form.SpeedButton5, form.SpeedButton6, form.Label5};
    // The tops are read afresh at each call and kept in the order of the bottom list, so the
    // results can be compared by index.
    auto bottomTops = [&] {
        QList<int> tops;
        for (QWidget* w : bottom)
            tops.append(w->y());
        return tops;
    };
    if (!form.PanelExpanded)
        form.SpeedButton6Click();
    const QList<int> expandedTops = bottomTops();
    // Label1 comes first in the list, and its designed top is 440. This ties the relative checks
    // below to a known place.
    QCOMPARE(expandedTops.first(), 440);

    QTest::mouseClick(form.SpeedButton6, Qt::LeftButton);
    QVERIFY(!form.PanelExpanded);
    // The collapsed height is the expanded 485 less the 163 pixels by which the bottom row moves
    // up.
    QCOMPARE(form.height(), 322);
    QCOMPARE(form.SpeedButton6->text(), QStringLiteral("+"));
    // isHidden() reads the widget's own hidden flag, so the check holds whether or not the window
    // itself is on the screen.
    for (QWidget* w : panel)
        QVERIFY(w->isHidden());
    // Every control of the bottom row moves by the same amount; Label1 goes from 440 to 277.
    for (qsizetype i = 0; i < bottom.size(); ++i)
        QCOMPARE(bottom[i]->y(), expandedTops[i] - 163);

    QTest::mouseClick(form.SpeedButton6, Qt::LeftButton);
    QVERIFY(form.PanelExpanded);
    QCOMPARE(form.height(), 485);
    QCOMPARE(form.SpeedButton6->text(), QStringLiteral("-"));
    for (QWidget* w : panel)
        QVERIFY(!w->isHidden());
    // The second click must restore the exact places, so repeated toggling cannot let the row
    // drift.
    QCOMPARE(bottomTops(), expandedTops);
    QCOMPARE(form.ListBox1Lines->lines(), (QStringList{QStringLiteral("/fw/a"), QStringLiteral("/fw/b")}));
}

void TestAppShell::commandLineFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("folder");
    const QString prog = QStringLiteral("romsweep");
    QTest::newRow("none") << QStringList{prog} << false << "";
    // A folder is only taken from the second argument after the program name that is not empty;
    // one alone gives no result.
    QTest::newRow("only one") << QStringList{prog, "/fw"} << false << "";
    QTest::newRow("plain") << QStringList{prog, "-", "/home/u/fw"} << true << "/home/u/fw";
    QTest::newRow("trailing backslash") << QStringList{prog, "-", "C:\\fw\\"} << true << "C:\\fw";
    QTest::newRow("trailing slash") << QStringList{prog, "-", "/home/u/fw/"} << true << "/home/u/fw";
    // These three rows fix the order of trimming: at most one backslash goes first, then at most
    // one slash. "fw/\" loses both and gives "fw", "fw\/" loses only the slash, and of two
    // backslashes one remains.
    QTest::newRow("slash then backslash") << QStringList{prog, "-", "fw/\\"} << true << "fw";
    QTest::newRow("backslash then slash") << QStringList{prog, "-", "fw\\/"} << true << "fw\\";
    QTest::newRow("two backslashes") << QStringList{prog, "-", "fw\\\\"} << true << "fw\\";
    // A folder was given here, so the result is present although trimming leaves it empty. That
    // differs from the rows without a result.
    QTest::newRow("lone backslash") << QStringList{prog, "-", "\\"} << true << "";
    QTest::newRow("lone slash") << QStringList{prog, "-", "/"} << true << "";
    QTest::newRow("empty argument skipped") << QStringList{prog, "", "-", "/fw"} << true << "/fw";
    QTest::newRow("empty argument, none after") << QStringList{prog, "-", ""} << false << "";
    QTest::newRow("quotes removed") << QStringList{prog, "-", "\"/my fw\""} << true << "/my fw";
    // Quotes are removed before the test for emptiness, so a pair of quotes is skipped like an
    // empty argument and "/fw" moves up to second place.
    QTest::newRow("only quotes counts as empty") << QStringList{prog, "-", "\"\"", "/fw"} << true << "/fw";
}

void TestAppShell::commandLineFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, present);
    QFETCH(QString, folder);
    const std::optional<QString> result = firmwareFolderFromArguments(arguments);
    // Presence is compared first, and the value is read only when one is expected, since reading
    // an empty optional is undefined.
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, folder);
}

void TestAppShell::folderFromCommandLineSkipsTheDialog() {
    testkit::ScratchFolder scratch; // no SISDel here: the scan reports one error box
    Forms forms;
    bool dialogShown = false;
    // The timer fires in the first event loop that runs. If the dialog were opened modally, that
    // would be its own loop: the lambda notes that it is visible and rejects it, so the test fails
    // below instead of hanging.
    QTimer::singleShot(0, forms.form2, [&] {
        dialogShown = forms.form2->isVisible();
        forms.form2->reject();
    });
    forms.form1->showMainWindow(
        {QStringLiteral("romsweep"), QStringLiteral("-"), QStringLiteral("/data/fw/")});
    // The start-up work goes on in the event loop after showMainWindow returns. QTRY_VERIFY keeps
    // that loop running until the work is done or its time limit has passed.
    QTRY_VERIFY(!forms.form1->startUpPending());
    QCOMPARE(forms.form1->Edit1->text(), QStringLiteral("/data/fw"));
    QVERIFY(forms.form1->isVisible());
    QVERIFY(!dialogShown);
    QVERIFY(forms.form2->isHidden());
    QCOMPARE(m_dialogs.texts(testkit::ScriptedDialogs::Kind::Error).size(), 1);
    // The expected error has been counted, so the record is cleared before cleanup looks at it.
    m_dialogs.reset();
}

void TestAppShell::closeLeavesStagingOfOtherRuns() {
    // A backup of another process at work in the staging folder: closing is no reason to cut it.
    const firmwaretree::RunStaging other(m_exeFolder.path() + QStringLiteral("/temp"));
    QVERIFY(!other.failure());
    testkit::writeFile(other.folder(), QStringLiteral("zip_manager/sys/bin/a.dll"), "staged");
    {
        // The inner block destroys the forms before the staged file is read, so the check covers
        // their destructors as well as the close itself.
        Forms forms;
        forms.form1->show();
        forms.form1->close();
        QVERIFY(!forms.form1->isVisible());
    }
    QCOMPARE(testkit::readFile(other.folder() + QStringLiteral("/zip_manager/sys/bin/a.dll")), QByteArray("staged"));
    // The executable folder is shared with later tests, so a settings file must not stay behind.
    // Removing a file that does not exist merely returns false.
    QFile::remove(m_exeFolder.path() + QStringLiteral("/config.ini"));
}

void TestAppShell::disabledOptionBoxLooksDisabled_data() {
    QTest::addColumn<int>("language");
    // The numbers are indexes into ComboBox1.
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestAppShell::disabledOptionBoxLooksDisabled() {
    QFETCH(int, language);
    QDir().mkpath(m_exeFolder.filePath("lang"));
    // QFile::copy does not overwrite, so the folder is removed at the end of each row and the next
    // one copies into an empty place.
    for (const char* name : {"ch.lng", "en.lng"})
        QFile::copy(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/lang/") + name,
                    m_exeFolder.filePath(QStringLiteral("lang/") + name));
    TForm1 form;
    form.ComboBox1->setCurrentIndex(language);
    // Lang is called directly, so the captions do not depend on whether the combo box signalled a
    // change; selecting the index it already has signals nothing.
    form.Lang();
    QCheckBox* option = form.CheckBox(catalogue::kOptionBox);
    // Without a caption there would be no text to draw, and the count of zero red pixels below
    // would prove nothing.
    QVERIFY(!option->text().isEmpty());
    QVERIFY(!option->isEnabled());
    const QImage disabled = option->grab().toImage();
    QCOMPARE(reddishPixels(disabled), 0);
    form.setTicked(catalogue::kOviMapsBox, true);
    QVERIFY(option->isEnabled());
    // The same box enabled must show red text. This also proves that the counting finds maroon, so
    // the zero above means something.
    QVERIFY(reddishPixels(option->grab().toImage()) > 10);
    QDir(m_exeFolder.filePath("lang")).removeRecursively();
}

void TestAppShell::tabFollowsTheDesign_data() {
    QTest::addColumn<bool>("expanded");
    QTest::newRow("expanded") << true;
    QTest::newRow("collapsed") << false;
}

void TestAppShell::tabFollowsTheDesign() {
    QFETCH(bool, expanded);
    Forms forms;
    TForm1& form = *forms.form1;
    if (form.PanelExpanded != expanded)
        form.SpeedButton6Click();
    form.setTicked(catalogue::kOviMapsBox, true); // the option box takes part when enabled
    form.show();
    form.activateWindow();
    // Tab only moves the focus within an active window, so the walk has to wait for the window
    // system.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The catalogue column by column, top to bottom; the option box belongs to OVI Maps' column.
    std::vector<catalogue::CatalogueItem> items(catalogue::kCatalogue.begin(), catalogue::kCatalogue.end());
    // Pairs compare by left edge first and by top only when those are equal, which gives the
    // column order. The catalogue itself stays in its own order, as a copy is sorted.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return std::pair(a.left, a.top) < std::pair(b.left, b.top);
    });
    QStringList expected;
    for (const auto& item : items) {
        expected.append(QStringLiteral("CheckBox%1").arg(item.checkBox));
        if (item.checkBox == catalogue::kOviMapsBox)
            expected.append(QStringLiteral("CheckBox38"));
    }
    expected << "CheckBox29"
             << "Button2"
             << "Button4"
             << "Button1"
             << "ComboBox1";
    // Collapsing hides these four controls, and Tab skips hidden widgets.
    if (expanded)
        expected << "SpeedButton2"
                 << "SpeedButton1"
                 << "SpeedButton3"
                 << "ListBox1";
    expected << "SpeedButton5"
             << "Edit1"
             << "Button3"
             << "SpeedButton4"
             << "SpeedButton6";
    // The walk below starts at CheckBox6, so the expected list has to start there too; otherwise
    // the same cycle would be compared from two different points.
    QCOMPARE(expected.first(), QStringLiteral("CheckBox6")); // Drawing, top left
    QCOMPARE(tabCycle(form.CheckBox(6)), expected);
}

void TestAppShell::messageBoxIsWideEnoughForItsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("program name") << "Romsweep";
    QTest::newRow("long title") << "Romsweep - a title much longer than the text of the box";
}

void TestAppShell::messageBoxIsWideEnoughForItsTitle() {
    QFETCH(QString, title);
    const QString previous = QApplication::applicationDisplayName();
    // The display name belongs to the whole application. It is put back before the first check, so
    // a failing row cannot pass its title on to later tests.
    QApplication::setApplicationDisplayName(title);
    QtDialogs dialogs;
    int width = 0;
    QString shownTitle;
    // information() blocks in its own event loop, so the box can only be measured and closed from
    // a timer that fires inside it. If no message box is active, the width stays 0 and the title
    // empty, and the checks fail.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            shownTitle = box->windowTitle();
            box->accept();
        }
    });
    dialogs.information(QStringLiteral("Done!"));
    QApplication::setApplicationDisplayName(previous);
    QCOMPARE(shownTitle, title);
    // The title is measured in bold, in the font the application uses for message boxes. The check
    // adds 3 * 20 = 60 pixels for the buttons.
    QFont bold = QApplication::font("QMessageBox");
    bold.setBold(true);
    // Room for the whole title and at least three title-bar buttons of the box's own size.
    QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 3 * 20,
             qPrintable(QString::number(width)));
    QVERIFY(width >= messageBoxMinimumWidth(title));
}

// This main function creates a QApplication, which widgets require. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
