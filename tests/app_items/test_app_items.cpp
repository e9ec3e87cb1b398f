// Each catalogue box's tooltip names its backup, and a right click on a box opens the item
// window: the item's files in this firmware with size and backup state. Driven through the real
// widgets, in both interface languages, with archives the real archiver writes.
#include "app/ItemWindow.h"
#include "app/Unit1.h"
#include "commands/Backup.h"
#include "commands/Selection.h"
#include "platform/Paths.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

constexpr int kZipManagerBox = 1;
constexpr std::size_t kZipManager = 8; // catalogue index

// What the box shows when the pointer rests on it.
QString hoverToolTip(QCheckBox* box) {
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(box, &hover);
    return box->toolTip();
}

QString archiveTime(const QString& archive) {
    return QFileInfo(archive).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace

class TestAppItems : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolTipNamesTheBackup_data();
    void toolTipNamesTheBackup();
    void rightClickShowsEachFileWithItsBackupState();

  private:
    QString fw(const QString& relative) const { return m_firmware + QLatin1Char('/') + relative; }
    void backUp(TForm1& form);

    testkit::ScriptedDialogs m_dialogs;
    std::unique_ptr<QTemporaryDir> m_exe;
    std::unique_ptr<testkit::ScratchFolder> m_cwd;
    QString m_firmware;
};

void TestAppItems::initTestCase() {
    platform::setDialogs(&m_dialogs);
}

void TestAppItems::init() {
    // A program folder with the archiver and the shipped language files; a current folder with
    // SISDel/ and back/.
    m_exe = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::link(QStringLiteral(ARCHIVER), m_exe->filePath(QStringLiteral("romsweep-archiver"))));
    QVERIFY(QFile::link(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/lang"), m_exe->filePath(QStringLiteral("lang"))));
    QVERIFY(QFile::link(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard"), m_exe->filePath(QStringLiteral("guard"))));
    platform::setExecutableFolderForTesting(m_exe->path());
    m_cwd = std::make_unique<testkit::ScratchFolder>();
    testkit::writeCatalogueLists(m_cwd->path(), testkit::ListNaming::ByArchiveName);
    m_firmware = m_cwd->file(QStringLiteral("fw"));
    testkit::writeFile(m_firmware, QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(m_firmware, QStringLiteral("resource/avkon.r16"));
    testkit::writeFile(m_firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'z'));
    testkit::writeFile(m_firmware, QStringLiteral("resource/apps/zip_manager.mif"), "icon");
    testkit::writeFile(m_firmware, QStringLiteral("resource/apps/zip_manager.r01"), "english");
}

void TestAppItems::cleanup() {
    QCOMPARE(m_dialogs.unanswered(), 0);
    m_cwd.reset();
    platform::setExecutableFolderForTesting(QString());
    m_exe.reset();
}

void TestAppItems::backUp(TForm1& form) {
    commands::ItemSet zip;
    zip.insert(kZipManager);
    const commands::BackupReport report = commands::runBackup(form.locations(), zip);
    QVERIFY2(report.ok(), qPrintable(commands::describeBackupFailures(report)));
}

void TestAppItems::toolTipNamesTheBackup_data() {
    QTest::addColumn<int>("language"); // the selector's index
    QTest::addColumn<QString>("none");
    QTest::addColumn<QString>("files"); // %1 the time, %2 the files
    QTest::newRow("English") << 1 << "No backup"
                             << "Backup: %1, %2 files";
    QTest::newRow("Chinese") << 0 << "无备份"
                             << "备份：%1，%2 个文件";
}

void TestAppItems::toolTipNamesTheBackup() {
    QFETCH(int, language);
    QFETCH(QString, none);
    QFETCH(QString, files);
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    form.ComboBox1->setCurrentIndex(language);
    form.Lang();
    form.Edit1->setText(m_firmware);
    QCheckBox* box = form.CheckBox(kZipManagerBox);
    QCOMPARE(hoverToolTip(box), none);

    backUp(form);
    const QString archive = m_cwd->file(QStringLiteral("back/zip_manager.rsis"));
    QCOMPARE(hoverToolTip(box), files.arg(archiveTime(archive), QStringLiteral("3")));
    // A later backup with one file more is listed again, as its archive changed.
    testkit::writeFile(m_firmware, QStringLiteral("resource/apps/zip_manager.r16"), "chinese");
    QTest::qWait(1100); // a new modification time even on coarse clocks
    backUp(form);
    QCOMPARE(hoverToolTip(box), files.arg(archiveTime(archive), QStringLiteral("4")));
    // The line follows the interface language, and stays below the item's size line.
    form.ComboBox1->setCurrentIndex(1 - language);
    form.Lang();
    QVERIFY(!box->toolTip().contains(files.arg(archiveTime(archive), QStringLiteral("4"))));
    QVERIFY(QFile::remove(archive));
    QCOMPARE(hoverToolTip(box), language == 1 ? QStringLiteral("无备份") : QStringLiteral("No backup"));
}

void TestAppItems::rightClickShowsEachFileWithItsBackupState() {
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    form.ComboBox1->setCurrentIndex(1);
    form.Lang();
    form.Edit1->setText(m_firmware);
    backUp(form);
    // Changed at the same size, new since the backup, and one as it was.
    testkit::writeFile(m_firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'y'));
    testkit::writeFile(m_firmware, QStringLiteral("resource/apps/zip_manager.r16"), "chinese");

    QCheckBox* box = form.CheckBox(kZipManagerBox);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(box, &click);
    ItemWindow* window = form.itemWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), box->text());
    QVERIFY2(window->backupLine->text().startsWith(QStringLiteral("Backup: ")), qPrintable(window->backupLine->text()));

    QStringList rows;
    for (int i = 0; i < window->files->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = window->files->topLevelItem(i);
        rows.append(row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|') + row->text(2));
    }
    const QString size = QLocale().toString(3000); // the locale's digit grouping
    QCOMPARE(rows, (QStringList{"\\sys\\bin\\zip_manager.exe|" + size + "|changed", "\\resource\\apps\\zip_manager.mif|4|same",
                                "\\resource\\apps\\zip_manager.r01|7|same",
                                "\\resource\\apps\\zip_manager.r16|7|not backed up"}));
    // The guard was asked: its column shows, and no file of this item is one others need.
    QVERIFY(!window->files->isColumnHidden(3));
    for (int i = 0; i < window->files->topLevelItemCount(); ++i)
        QCOMPARE(window->files->topLevelItem(i)->text(3), QString());
    // The main window's boxes keep their places and captions.
    QCOMPARE(box->geometry().topLeft(), QPoint(13, 62));

    // Another right click replaces the window; Close ends it.
    QCoreApplication::sendEvent(box, &click);
    QVERIFY(form.itemWindow() != nullptr);
    form.itemWindow()->closeButton->click();
    QTRY_VERIFY(form.itemWindow() == nullptr);
}

QTEST_MAIN(TestAppItems)
#include "test_app_items.moc"
