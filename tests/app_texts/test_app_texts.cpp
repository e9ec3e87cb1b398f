// config.ini from one run to the next, the interface language of the main window, and the path
// dialog: its texts, its OK and "..." buttons.
#include "app/DesignStyle.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"
#include "texts/LanguageFile.h"
#include "texts/TextTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QToolButton>
#include <QtTest>
#include <memory>

using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// Built the way the program builds them: the main window, then the path dialog.
using Forms = testkit::AppForms;

// The byte order mark is put in by hand because an encoder made for Utf16LE without the WriteBom
// flag emits none, so the file starts with exactly one mark.
QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// A language file with every key, each value "<code>:<key>".
QString fullLanguageFile(const QString& code) {
    QString text;
    // Walks the sections one at a time and lets addRows pick the rows that belong to the current
    // one, so a heading is written once. A table row whose section is not in this list would get
    // no line, and its text would keep the default.
    for (const char* section : {"AppCheck", "Btn", "Lbl", "Hint", "Msg"}) {
        text += QStringLiteral("[%1]\r\n").arg(QLatin1String(section));
        // Takes the section from the enclosing loop by reference. With the code "en", the row
        // Backup of section Btn becomes the line "Backup=en:Backup"; the code in front of the
        // value shows which file a text on screen came from.
        auto addRows = [&](std::span<const texts::TextRow> rows) {
            for (const texts::TextRow& row : rows)
                if (platform::toQString(row.section) == QLatin1String(section))
                    text += platform::toQString(row.key) + QLatin1Char('=') + code + QLatin1Char(':') +
                            platform::toQString(row.key) + QStringLiteral("\r\n");
        };
        // Both tables go into one file, because the main window and the path dialog read their
        // texts from the same language file.
        addRows(texts::kMainWindowTexts);
        addRows(texts::kPathDialogTexts);
    }
    return text;
}

} // namespace

// QtTest runs initTestCase once, then init and cleanup around each test and each data row, so a
// test starts with an empty program folder, cleared dialogs and fresh presence lists. The tests
// write config.ini and language files into that folder, build Forms, act on the widgets as a user
// would and look at the widgets, the dialogs shown and the files left. Config.ini has to be there
// before Forms is built, and so does a language file meant for the path dialog; for the main
// window it is enough to write it before the call of Lang.
class TestAppTexts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configRoundTrip_data();
    void configRoundTrip();
    void configReadAtStart_data();
    void configReadAtStart();
    void dismissedDialogStoresEmptyPath();
    void unwritableConfigIsReportedAndClosingGoesOn();

    void langFullFileSetsEveryText();
    void langPartialFileKeepsOtherDefaults();
    void langWithoutFileShowsEnglishDefaults();
    void languageSwitchReloadsAndResetsLabel4();
    void startWindowFitsCaptionsOnceTextsAreRead_data();
    void startWindowFitsCaptionsOnceTextsAreRead();

    void pathDialogOk_data();
    void pathDialogOk();
    void pathDialogOkWhenScanFails();
    void pathDialogBrowseButton();
    void dialogTextsStayInStartLanguage();

  private:
    // Needs the folder that init creates: m_exe is null before the first init.
    QString exe(const QString& relative) const { return m_exe->path() + QLatin1Char('/') + relative; }
    // The code "ch" gives lang/ch.lng in the program folder. A file already there is replaced,
    // which languageSwitchReloadsAndResetsLabel4 relies on.
    void writeLang(const QString& code, const QString& text) {
        testkit::writeFile(m_exe->path(), QStringLiteral("lang/") + code + QStringLiteral(".lng"),
                           utf16le(text));
    }
    // Opens config.ini anew on each call, so it sees what the program has just saved. The fallback
    // "<missing>" keeps an absent key apart from one that is stored without a value.
    QString stored(const QString& key) const {
        return platform::IniFile(exe(QStringLiteral("config.ini")))
            .readString(QStringLiteral("RSW-config"), key, QStringLiteral("<missing>"));
    }

    // Handed to the platform layer by address in initTestCase, so it has to live as long as the
    // fixture; init clears it between tests instead of making another.
    testkit::ScriptedDialogs m_dialogs;
    // The folder the program takes for its own. It outlives cleanup and is deleted when the next
    // init assigns a new one or the fixture ends.
    std::unique_ptr<QTemporaryDir> m_exe;
    std::unique_ptr<testkit::ScratchFolder> m_current; // holds SISDel for the presence scan
};

// Runs before any form exists. From here on, message boxes and folder pickers go to m_dialogs,
// which records them and gives scripted answers, so the tests need nobody to click.
void TestAppTexts::initTestCase() {
    applyDesignLook();
    platform::setDialogs(&m_dialogs);
}

void TestAppTexts::init() {
    // The dialog script is shared by the tests, so what an earlier one showed has to go before
    // checks such as shown().size() == 1 mean anything.
    m_dialogs.reset();
    // The program is pointed at the new folder before any Forms is built, because the forms read
    // config.ini while they are constructed.
    m_exe = std::make_unique<QTemporaryDir>();
    platform::setExecutableFolderForTesting(m_exe->path());
    m_current = std::make_unique<testkit::ScratchFolder>();
    // Empty lists: the scan runs and ticks nothing.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        testkit::writeFile(m_current->path(), platform::toQString(item.fixedList), QByteArray());
}

void TestAppTexts::cleanup() {
    // Asked here so that a dialog without a queued answer fails also those tests that never look
    // at m_dialogs themselves.
    QVERIFY2(m_dialogs.unanswered() == 0, "a dialog had no scripted answer");
    m_current.reset();
    platform::setExecutableFolderForTesting(QString());
}

// The stored codes do not follow the names of the languages: entry 0, Chinese, is saved as "en"
// and entry 1, English, as "ru". MinimizeWindowPatch is the opposite of expanded, "1" for
// collapsed. The rows pin both mappings.
void TestAppTexts::configRoundTrip_data() {
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("minimize");
    QTest::addColumn<QString>("lang");
    QTest::newRow("collapsed, Chinese") << false << 0 << "1"
                                        << "en";
    QTest::newRow("expanded, English") << true << 1 << "0"
                                       << "ru";
}

// One full trip: the first pair of forms is changed and closed, which writes config.ini, the file
// is checked by itself, and a second pair built on the same folder has to come up in the same
// state.
void TestAppTexts::configRoundTrip() {
    QFETCH(bool, expanded);
    QFETCH(int, language);
    QFETCH(QString, minimize);
    QFETCH(QString, lang);
    // The blank and the non-ASCII letters show that the value survives the file's encoding as well
    // as its syntax.
    const QString folder = QStringLiteral("/fw/固件 1");
    {
        Forms forms; // first run: no config.ini, starts collapsed with "简体中文"
        QCOMPARE(forms.form1->PanelExpanded, false);
        QCOMPARE(forms.form1->ComboBox1->currentIndex(), 0);
        // The first run starts collapsed, so one click gives the expanded state and no click
        // leaves the collapsed one.
        if (expanded)
            forms.form1->SpeedButton6Click();
        // QComboBox does not emit activated for an index set from code. That is enough here, since
        // close() saves the selected entry.
        forms.form1->ComboBox1->setCurrentIndex(language);
        forms.form1->Edit1->setText(folder);
        forms.form1->close();
    }
    QCOMPARE(stored(QStringLiteral("FW_Path")), folder);
    QCOMPARE(stored(QStringLiteral("MinimizeWindowPatch")), minimize);
    QCOMPARE(stored(QStringLiteral("Lang")), lang);

    Forms next;
    // FW_Path is saved from the main window's field but comes back in the field of the path
    // dialog.
    QCOMPARE(next.form2->Edit1->text(), folder);
    QVERIFY(next.form1->Edit1->text().isEmpty()); // reaches the main field only through OK
    QCOMPARE(next.form1->PanelExpanded, expanded);
    QCOMPARE(next.form1->SpeedButton6->text(), expanded ? QStringLiteral("-") : QStringLiteral("+"));
    QCOMPARE(next.form1->ComboBox1->currentIndex(), language);
}

// Rules the rows pin: Lang selects entry 0 when it is exactly "en" or absent, while the other
// values tried, "EN" and an empty one included, select entry 1. MinimizeWindowPatch expands the
// window for "0" and leaves it collapsed for "2", for a word and when absent.
void TestAppTexts::configReadAtStart_data() {
    QTest::addColumn<QByteArray>("config"); // empty: no file
    QTest::addColumn<QString>("fwPath");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("language");

    QTest::newRow("first run") << QByteArray() << "" << false << 0;
    QTest::newRow("en selects Chinese") << QByteArray("[RSW-config]\r\nLang=en\r\n") << "" << false << 0;
    QTest::newRow("ru selects English") << QByteArray("[RSW-config]\r\nLang=ru\r\n") << "" << false << 1;
    QTest::newRow("EN is not en") << QByteArray("[RSW-config]\r\nLang=EN\r\n") << "" << false << 1;
    QTest::newRow("empty Lang is not en") << QByteArray("[RSW-config]\r\nLang=\r\n") << "" << false << 1;
    QTest::newRow("0 starts expanded")
        << QByteArray("[RSW-config]\r\nMinimizeWindowPatch=0\r\n") << "" << true << 0;
    QTest::newRow("2 starts collapsed")
        << QByteArray("[RSW-config]\r\nMinimizeWindowPatch=2\r\n") << "" << false << 0;
    QTest::newRow("a word starts collapsed")
        << QByteArray("[RSW-config]\r\nMinimizeWindowPatch=yes\r\n") << "" << false << 0;
    QTest::newRow("names in any case, blanks dropped")
        << QByteArray("[rsw-CONFIG]\r\nfw_path =  C:\\fw\\ \r\nminimizewindowpatch=0\r\nLANG=ru\r\n")
        << "C:\\fw\\" << true << 1;
    QTest::newRow("other section ignored")
        << QByteArray("[Other]\r\nFW_Path=x\r\nLang=ru\r\n") << "" << false << 0;
}

// The checks come straight after construction, before Lang or a click, so they show what
// config.ini alone decides.
void TestAppTexts::configReadAtStart() {
    QFETCH(QByteArray, config);
    QFETCH(QString, fwPath);
    QFETCH(bool, expanded);
    QFETCH(int, language);
    if (!config.isEmpty())
        testkit::writeFile(m_exe->path(), QStringLiteral("config.ini"), config);
    Forms forms;
    QCOMPARE(forms.form2->Edit1->text(), fwPath);
    QCOMPARE(forms.form1->PanelExpanded, expanded);
    // The panel's state shows in the window's height too: 485 expanded, 322 collapsed.
    QCOMPARE(forms.form1->height(), expanded ? 485 : 322);
    QCOMPARE(forms.form1->ComboBox1->currentIndex(), language);
    // Selecting the entry raised no change event: the main window's texts are not applied yet.
    QVERIFY(forms.form1->Label2->text().isEmpty());
    QVERIFY(forms.form1->MsgDone.isEmpty());
}

// Dismissing the dialog leaves the main field empty although the dialog's own field still holds
// "/old". close() then saves the main field, so the old FW_Path is overwritten with nothing.
void TestAppTexts::dismissedDialogStoresEmptyPath() {
    testkit::writeFile(m_exe->path(), QStringLiteral("config.ini"),
                       "; mine\r\n[RSW-config]\r\nFW_Path=/old\r\nExtra=kept\r\n");
    {
        Forms forms;
        QCOMPARE(forms.form2->Edit1->text(), QStringLiteral("/old"));
        forms.form2->show();
        forms.form2->reject(); // the title-bar close button
        QVERIFY(forms.form1->Edit1->text().isEmpty());
        forms.form1->close();
    }
    // Had the key been removed, stored() would return "<missing>"; the key is still there, without
    // a value.
    QCOMPARE(stored(QStringLiteral("FW_Path")), QString());
    QCOMPARE(stored(QStringLiteral("Extra")), QStringLiteral("kept"));
    // Saving has to keep the lines it does not own: the comment at the top and the unrelated key
    // Extra.
    QVERIFY(testkit::readFile(exe(QStringLiteral("config.ini"))).startsWith("; mine\r\n"));
    Forms next;
    QCOMPARE(next.form2->Edit1->text(), QString());
}

void TestAppTexts::unwritableConfigIsReportedAndClosingGoesOn() {
    // A folder in config.ini's place cannot be replaced by a file.
    QVERIFY(QDir(m_exe->path()).mkpath(QStringLiteral("config.ini/x")));
    // Gives closing something to clear away, so the check on temp further down shows whether the
    // steps after the failed save were reached.
    testkit::writeFile(m_exe->path(), QStringLiteral("temp/zip_manager/a.dll"));
    {
        Forms forms; // reads as a missing file
        QCOMPARE(forms.form1->PanelExpanded, false);
        forms.form1->show();
        forms.form1->close();
        QVERIFY(!forms.form1->isVisible());
    }
    // One failed save gives one error box, which names the file by its full path, and no other
    // dialog beside it.
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).contains(exe(QStringLiteral("config.ini"))), qPrintable(errors.at(0)));
    QCOMPARE(m_dialogs.shown().size(), 1);
    QVERIFY(!QDir(exe(QStringLiteral("temp"))).exists()); // the rest of closing still ran
    // The nested folder shows that saving did not clear the obstacle out of its way.
    QVERIFY(QFileInfo(exe(QStringLiteral("config.ini/x"))).isDir());
}

void TestAppTexts::langFullFileSetsEveryText() {
    writeLang(QStringLiteral("en"), fullLanguageFile(QStringLiteral("en")));
    Forms forms;
    TForm1& f = *forms.form1;
    // Lang reads the file of the selected entry: index 1 means en.lng, index 0 ch.lng.
    f.ComboBox1->setCurrentIndex(1);
    f.Lang();
    // Indexed by row.number of the InterfaceText rows, counted from 0, so the order has to match
    // the table's numbering: number 2 is MsgDone. MsgSpecifyDirectory holds place 7 although Lang
    // leaves it at its start-up text, as the last check of this test shows; dropping it would
    // shift the members after it.
    const QString* interfaceTexts[] = {
        &f.MsgNoPath,          &f.MsgPackageNotFound,   &f.MsgDone,        &f.MsgListEmpty,
        &f.MsgDeleteSetWiz,    &f.MsgDeleteBrowser,     &f.LblWillBeFreed, &f.MsgSpecifyDirectory,
        &f.MsgFirmwareMissing, &f.MsgFirmwareNotFolder, &f.HintItemFiles,  &f.HintItemOneFile,
        &f.MsgLogNotWritten,   &f.MsgProtectedFiles,    &f.MsgProtectedNeededBy, &f.MsgAndMore,
        &f.MsgProtectedQuestion, &f.MsgProtectedKept,   &f.BtnKeepProtected, &f.BtnDeleteProtected,
        &f.BtnCancel,          &f.HintProtected};
    // Goes through the program's own table, so a new row is covered without a change here,
    // provided its receiver has a case below and an interface text has its member in the array
    // above.
    for (const texts::TextRow& row : texts::kMainWindowTexts) {
        const QString expected = QStringLiteral("en:") + platform::toQString(row.key);
        QString actual;
        switch (row.receiver) {
        // Widgets are found by object name, so number 32 looks for "CheckBox32".
        case texts::Receiver::CheckBoxCaption:
            actual = f.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(row.number))->text();
            break;
        case texts::Receiver::ButtonCaption:
            actual = f.findChild<QPushButton*>(QStringLiteral("Button%1").arg(row.number))->text();
            break;
        case texts::Receiver::LabelCaption: {
            QLabel* label = f.findChild<QLabel*>(QStringLiteral("Label%1").arg(row.number));
            actual = label->text();
            QCOMPARE(label->size(), label->sizeHint()); // sized to its text
            break;
        }
        case texts::Receiver::SpeedButtonHint:
            actual = f.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(row.number))->toolTip();
            break;
        case texts::Receiver::InterfaceText:
            actual = *interfaceTexts[row.number];
            break;
        default:
            QFAIL("a main-window row for the path dialog");
        }
        QCOMPARE(actual, expected);
    }
    // Lang leaves alone what no language file sets.
    QCOMPARE(f.windowTitle(), QStringLiteral("Romsweep 2.1"));
    QCOMPARE(f.Button3->text(), QStringLiteral("..."));
    QCOMPARE(f.CheckBox(20)->toolTip(), QStringLiteral("Голосовые команды"));
    QCOMPARE(f.ComboBox1->itemText(0), QStringLiteral("简体中文"));
    QCOMPARE(f.ComboBox1->currentIndex(), 1);
    // This text is read while the forms are built. The start language was then Chinese and there
    // was no ch.lng, so it keeps the built-in English although en.lng has a value for it.
    QCOMPARE(f.MsgSpecifyDirectory, QStringLiteral("Specify the directory with the unpacked firmware"));
}

void TestAppTexts::langPartialFileKeepsOtherDefaults() {
    // The section and two keys are spelled in other letter cases than in the tables and still have
    // to match. Keys the file lacks fall back to the built-in English text, not to an empty
    // caption.
    writeLang(QStringLiteral("ch"), QStringLiteral("[appcheck]\r\nradio=收音机\r\nSELECT ALL=全选\r\n"
                                                   "[Lbl]\r\nPath to the firmware=固件路径\r\n"));
    Forms forms;
    TForm1& f = *forms.form1;
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    f.Lang();
    QCOMPARE(f.CheckBox(32)->text(), QStringLiteral("收音机"));
    QCOMPARE(f.CheckBox(29)->text(), QStringLiteral("全选"));
    QCOMPARE(f.Label1->text(), QStringLiteral("固件路径")); // the file's text, colon or not
    QCOMPARE(f.CheckBox(34)->text(), QStringLiteral("Calculator"));
    QCOMPARE(f.Label3->text(), QStringLiteral("Files to delete:"));
    QCOMPARE(f.Label4->text(), QStringLiteral("Will be freed:"));
    QCOMPARE(f.Button1->text(), QStringLiteral("Return"));
    QCOMPARE(f.SpeedButton4->toolTip(), QStringLiteral("Delete"));
    QCOMPARE(f.MsgDeleteBrowser,
             QStringLiteral("When you delete a \"Nokia Browser\" will not work \"OVI Maps\" and "
                            "\"E-Mail\". Still add to the list?"));
}

void TestAppTexts::langWithoutFileShowsEnglishDefaults() {
    Forms forms; // first run: no config.ini, no lang folder
    TForm1& f = *forms.form1;
    f.Lang();
    // The selected entry and the language on screen are independent: the box says Chinese while
    // the texts are the built-in English ones.
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("简体中文"));
    QCOMPARE(f.CheckBox(catalogue::kSelectAllBox)->text(), QStringLiteral("Select All"));
    QCOMPARE(f.CheckBox(catalogue::kOptionBox)->text(), QStringLiteral("version 3.06"));
    QCOMPARE(f.CheckBox(3)->text(), QStringLiteral("Settings wizard"));
    QCOMPARE(f.Label2->text(), QStringLiteral("Themes"));
    QCOMPARE(f.SpeedButton2->toolTip(), QStringLiteral("Open"));
    QCOMPARE(f.MsgNoPath, QStringLiteral("Do not enter the path to the firmware!"));
    QCOMPARE(f.LblWillBeFreed, QStringLiteral("Will be freed:"));
    QCOMPARE(forms.form2->windowTitle(), QStringLiteral("Enter the path"));
    QCOMPARE(forms.form2->Label1->text(), QStringLiteral("Enter the path to the firmware"));
}

void TestAppTexts::languageSwitchReloadsAndResetsLabel4() {
    writeLang(QStringLiteral("ch"),
              QStringLiteral("[Lbl]\r\nWill be freed=将释放：\r\n[Btn]\r\nBackup=备份\r\n"));
    writeLang(QStringLiteral("en"),
              QStringLiteral("[Lbl]\r\nWill be freed=Freed:\r\n[Btn]\r\nBackup=Back up\r\n"));
    Forms forms;
    TForm1& f = *forms.form1;
    f.Lang();
    QCOMPARE(f.Label4->text(), QStringLiteral("将释放："));
    // Label4 now reads "将释放： 12.000 MB", so the language switch has a result to wipe.
    f.Label4->setText(f.LblWillBeFreed + QStringLiteral(" 12.000 MB")); // an estimate result

    // The user picks "English".
    f.ComboBox1->setCurrentIndex(1);
    emit f.ComboBox1->activated(1);
    QCOMPARE(f.Label4->text(), QStringLiteral("Freed:"));
    QCOMPARE(f.LblWillBeFreed, QStringLiteral("Freed:"));
    QCOMPARE(f.Button4->text(), QStringLiteral("Back up"));

    // Back to Chinese: the file is read again, so an edit made meanwhile shows.
    writeLang(QStringLiteral("ch"), QStringLiteral("[Btn]\r\nBackup=备份应用\r\n"));
    f.ComboBox1->setCurrentIndex(0);
    emit f.ComboBox1->activated(0);
    QCOMPARE(f.Button4->text(), QStringLiteral("备份应用"));
    // The rewritten file has no [Lbl] section, so the label falls back to the built-in text and
    // not to the "将释放：" of the earlier file: a load carries nothing over from the one before.
    QCOMPARE(f.Label4->text(), QStringLiteral("Will be freed:"));
}

void TestAppTexts::startWindowFitsCaptionsOnceTextsAreRead_data() {
    QTest::addColumn<int>("languageIndex");
    QTest::newRow("Chinese (ch.lng)") << 0;
    QTest::newRow("English (en.lng)") << 1;
}

void TestAppTexts::startWindowFitsCaptionsOnceTextsAreRead() {
    // The program's window leaves its design captions unmeasured; once the shipped language
    // file is read, every box has the place of a window that measured them at once.
    QFETCH(int, languageIndex);
    // Both shipped files are copied although a row reads just one, chosen by languageIndex.
    for (const char* code : {"ch", "en"}) {
        const QString name = QStringLiteral("lang/%1.lng").arg(QLatin1String(code));
        QVERIFY(QDir().mkpath(exe(QStringLiteral("lang"))));
        QVERIFY(QFile::copy(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/") + name, exe(name)));
    }
    // Two main windows without a path dialog. The first measures its captions while it is built,
    // the second is told to leave that for later; after the same call of Lang their layouts have
    // to agree.
    TForm1 designWindow;
    TForm1 startWindow(nullptr, TForm1::DesignCaptions::LeftForFormShow);
    for (TForm1* form : {&designWindow, &startWindow}) {
        form->ComboBox1->setCurrentIndex(languageIndex);
        form->Lang();
    }
    // Numbers without a check box are passed over, so the range may be wider than the set of
    // boxes.
    for (int box = 1; box <= 50; ++box) {
        QCheckBox* designBox = designWindow.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(box));
        if (!designBox)
            continue;
        QCheckBox* startBox = startWindow.CheckBox(box);
        QCOMPARE(startBox->text(), designBox->text());
        QCOMPARE(startBox->geometry(), designBox->geometry());
        // The shipped captions all fit their columns: none is clipped.
        QVERIFY2(captionWidth(startBox) <= startBox->width(), qPrintable(startBox->text()));
    }
}

// OK takes off at most one backslash at the end, without asking whether the rest is still a full
// path: "C:\" becomes "C:". A slash at the end and text made of blanks pass unchanged.
void TestAppTexts::pathDialogOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // in both fields
    QTest::newRow("one trailing backslash removed") << "C:\\fw\\"
                                                    << "C:\\fw";
    QTest::newRow("two trailing backslashes lose one") << "C:\\fw\\\\"
                                                       << "C:\\fw\\";
    QTest::newRow("drive root loses its backslash") << "C:\\"
                                                    << "C:";
    QTest::newRow("trailing slash kept") << "/home/me/fw/"
                                         << "/home/me/fw/";
    QTest::newRow("blanks count as text") << "  "
                                          << "  ";
}

void TestAppTexts::pathDialogOk() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Forms forms;
    forms.form2->show();
    forms.form2->Edit1->setText(typed);
    // The click is delivered at once, so the OK handler has finished when the next line compares
    // its results.
    QTest::mouseClick(forms.form2->Button1, Qt::LeftButton);
    QCOMPARE(forms.form2->Edit1->text(), expected);
    QCOMPARE(forms.form1->Edit1->text(), expected);
    QVERIFY(!forms.form2->isVisible());
    QCOMPARE(forms.form2->result(), int(QDialog::Accepted));
    // The empty lists from init let the presence scan succeed, so no error box is expected.
    QVERIFY(m_dialogs.shown().isEmpty());
}

void TestAppTexts::pathDialogOkWhenScanFails() {
    Forms forms;
    forms.form2->show();
    // Empty field: nothing happens and the dialog stays open.
    forms.form2->Edit1->clear();
    QTest::mouseClick(forms.form2->Button1, Qt::LeftButton);
    QVERIFY(forms.form2->isVisible());
    QVERIFY(m_dialogs.shown().isEmpty());

    // A list that cannot be read: one error box, the main field already set, the dialog open.
    QFile::remove(m_current->file(platform::toQString(catalogue::kCatalogue[0].fixedList)));
    // The backslash at the end shows how far OK got: the path was trimmed and copied to the main
    // field before the scan failed, and the failure then kept the dialog from closing.
    forms.form2->Edit1->setText(QStringLiteral("/fw\\"));
    QTest::mouseClick(forms.form2->Button1, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::Error).size(), 1);
    QCOMPARE(forms.form1->Edit1->text(), QStringLiteral("/fw"));
    QVERIFY(forms.form2->isVisible());
    forms.form2->reject();
}

void TestAppTexts::pathDialogBrowseButton() {
    Forms forms;
    forms.form2->Edit1->setText(QStringLiteral("/typed"));
    // Queued before the click, because the picker asks for its answer while the click is being
    // handled.
    m_dialogs.answerFolder(QStringLiteral("/picked"));
    QTest::mouseClick(forms.form2->Button2, Qt::LeftButton);
    QCOMPARE(forms.form2->Edit1->text(), QStringLiteral("/picked"));
    QVERIFY(forms.form1->Edit1->text().isEmpty()); // only OK copies it
    m_dialogs.answerFolder(QString());             // cancelled
    QTest::mouseClick(forms.form2->Button2, Qt::LeftButton);
    // A cancelled pick empties the field; neither the typed nor the last picked path comes back.
    QCOMPARE(forms.form2->Edit1->text(), QString());
}

void TestAppTexts::dialogTextsStayInStartLanguage() {
    writeLang(QStringLiteral("ch"), fullLanguageFile(QStringLiteral("ch")));
    writeLang(QStringLiteral("en"), fullLanguageFile(QStringLiteral("en")));
    // Lang=en selects entry 0, so the program starts with ch.lng, not with en.lng.
    testkit::writeFile(m_exe->path(), QStringLiteral("config.ini"), "[RSW-config]\r\nLang=en\r\n");
    Forms forms;
    TForm1& f = *forms.form1;
    QCOMPARE(forms.form2->windowTitle(), QStringLiteral("ch:Enter the path"));
    QCOMPARE(forms.form2->Label1->text(), QStringLiteral("ch:Enter the path to the firmware"));
    // Already set before the first call of Lang, which makes it one of the start-up texts that a
    // later switch leaves alone.
    QCOMPARE(f.MsgSpecifyDirectory, QStringLiteral("ch:Specify_the_directory"));

    f.Lang();
    // The switch changes the main window, while the dialog keeps the language it was built with.
    f.ComboBox1->setCurrentIndex(1);
    emit f.ComboBox1->activated(1);
    QCOMPARE(f.Label1->text(), QStringLiteral("en:Path to the firmware"));
    QCOMPARE(forms.form2->windowTitle(), QStringLiteral("ch:Enter the path"));
    QCOMPARE(forms.form2->Label1->text(), QStringLiteral("ch:Enter the path to the firmware"));

    // The picker from the main window's "..." keeps the start-up title.
    m_dialogs.answerFolder(QStringLiteral("/picked"));
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QCOMPARE(m_dialogs.texts(Kind::PickFolder), QStringList{QStringLiteral("ch:Specify_the_directory")});
    QCOMPARE(f.Edit1->text(), QStringLiteral("/picked"));
}

QTEST_MAIN(TestAppTexts)
#include "test_app_texts.moc"
