// The action log and the item sizes through the main window: one record per Delete, Backup and
// Return with the right counts and paths, a log that cannot be written, and each scanned item's
// size in its box's tooltip.
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "platform/Paths.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>
#include <memory>

using Kind = testkit::ScriptedDialogs::Kind;

namespace {

struct Forms : testkit::AppForms {
    Forms() {
        form1->MsgDone = QStringLiteral("done");
        form1->MsgPackageNotFound = QStringLiteral("not found");
        form1->LblWillBeFreed = QStringLiteral("freed:");
        form1->HintItemFiles = QStringLiteral("%1 files, %2 MB");
        form1->HintItemOneFile = QStringLiteral("%1 file, %2 MB");
        form1->MsgLogNotWritten = QStringLiteral("log failed:");
    }
    ~Forms() {
        form1->waitForCommand();
        form1->waitForItemSizes();
    }
};

// One record of the log: its command and its lines without the time and the command.
struct Record {
    QString command;
    QStringList lines;
};

// The records of the log at `path`, blocks ended by a blank line. A line without the stamp and
// command of its block comes back as a record of its own named "malformed".
QList<Record> records(const QString& path) {
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d (\\w+) (.+)$"));
    QList<Record> result;
    const QStringList blocks = QString::fromUtf8(testkit::readFile(path)).split(QStringLiteral("\n\n"));
    for (const QString& block : blocks) {
        if (block.isEmpty())
            continue;
        Record record;
        for (const QString& text : block.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch() || (!record.command.isEmpty() && match.captured(1) != record.command))
                return result << Record{QStringLiteral("malformed"), {text}};
            record.command = match.captured(1);
            record.lines << match.captured(2);
        }
        result << record;
    }
    return result;
}

// What the fixture's Delete and Return of FileBrowser, ZIP Manager and Help record after the
// head, from either front end.
QStringList deleteLines(const QString& fw) {
    return {
        QStringLiteral("counts: 5 files deleted, 0 not deleted, 0 outside the firmware, 1 folders removed"),
        QStringLiteral("deleted: %1/sys/bin/filebrowser.exe").arg(fw),
        QStringLiteral("deleted: %1/sys/bin/zip_manager.exe").arg(fw),
        QStringLiteral("deleted: %1/resource/apps/zip_manager.mif").arg(fw),
        QStringLiteral("deleted: %1/resource/apps/zip_manager.r01").arg(fw),
        QStringLiteral("deleted: %1/sys/bin/help.exe").arg(fw),
        QStringLiteral("removed: %1/resource/xhtml").arg(fw)};
}

QStringList returnLines(const QString& back) {
    return {QStringLiteral("counts: 3 archives extracted, 0 missing, 0 failed"),
            QStringLiteral("extracted: %1/filebrowser.rsis").arg(back),
            QStringLiteral("extracted: %1/zip_manager.rsis").arg(back),
            QStringLiteral("extracted: %1/help.rsis").arg(back)};
}

} // namespace

class TestAppLog : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachCommandLeavesOneRecord();
    void unwritableLogIsReportedAndTheWorkDone();
    void tooltipCarriesTheSizeCalculateShows();
    void commandLineLeavesOneRecordPerCommand();
    void commandLineReportsAnUnwritableLog();

  private:
    // romsweep-cli copied into the program folder, so the log it writes beside itself is ours.
    testkit::ProcessResult cli(const QStringList& arguments);
    QString log() const { return m_exe->path() + QStringLiteral("/romsweep.log"); }
    testkit::ScriptedDialogs m_dialogs;
    std::unique_ptr<QTemporaryDir> m_exe;
    std::unique_ptr<testkit::ScratchFolder> m_cwd;
    QString m_firmware;
};

void TestAppLog::initTestCase() {
    platform::setDialogs(&m_dialogs);
}

void TestAppLog::init() {
    m_dialogs.reset();
    // The program folder holds the archiver and gets config.ini's neighbour, the log; the
    // current folder holds SISDel/ and back/.
    m_exe = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::link(QStringLiteral(ARCHIVER), m_exe->path() + QStringLiteral("/romsweep-archiver")));
    testkit::installGuardTables(m_exe->path());
    platform::setExecutableFolderForTesting(m_exe->path());
    m_cwd = std::make_unique<testkit::ScratchFolder>();
    testkit::writeCatalogueLists(m_cwd->path(), testkit::ListNaming::ByArchiveName);
    // ZIP Manager with one language file, FileBrowser, and Help with a fixed folder.
    m_firmware = m_cwd->file(QStringLiteral("fw"));
    for (const char* file : {"resource/avkon.r01", "sys/bin/zip_manager.exe", "resource/apps/zip_manager.mif",
                             "resource/apps/zip_manager.r01", "sys/bin/filebrowser.exe", "sys/bin/help.exe",
                             "resource/xhtml/page.htm"})
        testkit::writeFile(m_firmware, QString::fromLatin1(file), QByteArray(1000, 'x'));
}

void TestAppLog::cleanup() {
    QCOMPARE(m_dialogs.unanswered(), 0);
    platform::setExecutableFolderForTesting(QString());
    m_cwd.reset();
    m_exe.reset();
}

void TestAppLog::eachCommandLeavesOneRecord() {
    Forms forms;
    TForm1& form = *forms.form1;
    form.Edit1->setText(m_firmware);
    for (int box : {1, 2, catalogue::kHelpBox})
        form.CheckBox(box)->setChecked(true);
    const QString fw = m_firmware;
    const QString back = m_cwd->file(QStringLiteral("back"));
    const QStringList head = {QStringLiteral("firmware: ") + fw, QStringLiteral("item: filebrowser"),
                              QStringLiteral("item: zip_manager"), QStringLiteral("item: help")};

    QTest::mouseClick(form.Button4, Qt::LeftButton);
    form.waitForCommand();
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList{QStringLiteral("done")});
    QList<Record> written = records(log());
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).command, QStringLiteral("Backup"));
    QCOMPARE(written.at(0).lines,
             (head + QStringList{
                         QStringLiteral("counts: 3 archives written, 0 with nothing to keep, 0 failed; "
                                        "6 of 6 files staged"),
                         QStringLiteral("written: %1/filebrowser.rsis (1 files)").arg(back),
                         QStringLiteral("written: %1/zip_manager.rsis (3 files)").arg(back),
                         QStringLiteral("written: %1/help.rsis (2 files)").arg(back),
                     }));

    QTest::mouseClick(form.SpeedButton5, Qt::LeftButton); // Add
    QTest::mouseClick(form.SpeedButton4, Qt::LeftButton); // Delete
    written = records(log());
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.at(1).command, QStringLiteral("Delete"));
    QCOMPARE(written.at(1).lines, (head + deleteLines(fw)));

    QTest::mouseClick(form.Button1, Qt::LeftButton); // Return
    form.waitForCommand();
    written = records(log());
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(2).command, QStringLiteral("Return"));
    QCOMPARE(written.at(2).lines, (head + returnLines(back)));
    QCOMPARE(m_dialogs.texts(Kind::Error), QStringList());
}

void TestAppLog::unwritableLogIsReportedAndTheWorkDone() {
    QVERIFY(QDir().mkpath(log())); // a folder where the log would be
    Forms forms;
    TForm1& form = *forms.form1;
    form.Edit1->setText(m_firmware);
    form.CheckBox(2)->setChecked(true); // FileBrowser
    const QString file = m_firmware + QStringLiteral("/sys/bin/filebrowser.exe");
    const QString expectedBox =
        QStringLiteral("done\n\nlog failed:\nCannot write the log \"%1\".").arg(log());

    QTest::mouseClick(form.Button4, Qt::LeftButton);
    form.waitForCommand();
    QVERIFY(QFile::exists(m_cwd->file(QStringLiteral("back/filebrowser.rsis"))));

    QTest::mouseClick(form.SpeedButton5, Qt::LeftButton);
    QTest::mouseClick(form.SpeedButton4, Qt::LeftButton);
    QVERIFY(!QFile::exists(file));

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.waitForCommand();
    QVERIFY(QFile::exists(file));

    // Each command said so in its own closing box, with the file and the reason, and nothing
    // said "done" alone.
    QCOMPARE(m_dialogs.texts(Kind::Information), QStringList());
    const QStringList errors = m_dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 3);
    for (const QString& error : errors) {
        QVERIFY2(error.startsWith(expectedBox), qPrintable(error));
        QVERIFY2(error.size() > expectedBox.size() + 2, qPrintable(error)); // the reason follows
    }
}

void TestAppLog::tooltipCarriesTheSizeCalculateShows() {
    // Voice commands is found and keeps its fixed hint above the size; E-Mail is absent and
    // keeps its hint alone.
    testkit::writeFile(m_firmware, QStringLiteral("sys/bin/VOICECOMMANDS.exe"), QByteArray(300000, 'v'));
    testkit::writeFile(m_firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(700000, 'z'));
    Forms forms;
    TForm1& form = *forms.form1;
    form.Edit1->setText(m_firmware);
    form.CheckApps();
    form.waitForItemSizes();

    QCOMPARE(form.CheckBox(1)->toolTip(), QStringLiteral("3 files, 0.669 MB"));
    QCOMPARE(form.CheckBox(2)->toolTip(), QStringLiteral("1 file, 0.001 MB"));
    QCOMPARE(form.CheckBox(20)->toolTip(), QStringLiteral("Голосовые команды\n1 file, 0.286 MB"));
    QCOMPARE(form.CheckBox(37)->toolTip(), QStringLiteral("Электронная почта"));
    QCOMPARE(form.CheckBox(6)->toolTip(), QString()); // Drawing: absent

    // Each figure is what Calculate shows for that item alone.
    for (int box : {1, 2, 20, catalogue::kHelpBox}) {
        for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
            form.setTicked(item.checkBox, item.checkBox == box);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        const QString megabytes = form.Label4->text().section(QLatin1Char(' '), 1, 1);
        QVERIFY2(
            form.CheckBox(box)->toolTip().endsWith(QStringLiteral(", ") + megabytes + QStringLiteral(" MB")),
            qPrintable(form.CheckBox(box)->toolTip() + QStringLiteral(" / ") + form.Label4->text()));
    }

    // Another firmware: no figure of the first one stays.
    const QString empty = m_cwd->file(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    form.Edit1->setText(empty);
    form.CheckApps();
    form.waitForItemSizes();
    QCOMPARE(form.CheckBox(1)->toolTip(), QString());
    QCOMPARE(form.CheckBox(20)->toolTip(), QStringLiteral("Голосовые команды"));
}

testkit::ProcessResult TestAppLog::cli(const QStringList& arguments) {
    const QString program = m_exe->path() + QStringLiteral("/romsweep-cli");
    if (!QFile::exists(program))
        QFile::copy(QStringLiteral(ROMSWEEP_CLI), program);
    QProcess process;
    process.setWorkingDirectory(m_cwd->path());
    return testkit::runProcess(process, program,
                               QStringList{QStringLiteral("--lists"), m_cwd->file(QStringLiteral("SISDel")),
                                           QStringLiteral("--backups"), m_cwd->file(QStringLiteral("back"))} +
                                   arguments);
}

void TestAppLog::commandLineLeavesOneRecordPerCommand() {
    const QStringList items = {QStringLiteral("filebrowser"), QStringLiteral("zip_manager"),
                               QStringLiteral("help")};
    const QString back = m_cwd->file(QStringLiteral("back"));
    for (const char* command : {"backup", "delete", "restore"}) {
        const testkit::ProcessResult result =
            cli(QStringList{QString::fromLatin1(command), m_firmware} + items);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    }

    const QList<Record> written = records(log());
    QCOMPARE(written.size(), 3);
    const QStringList head = {QStringLiteral("firmware: ") + m_firmware, QStringLiteral("item: filebrowser"),
                              QStringLiteral("item: zip_manager"), QStringLiteral("item: help")};
    QCOMPARE(written.at(0).command, QStringLiteral("Backup"));
    QCOMPARE(written.at(0).lines.mid(0, 5),
             head +
                 QStringList{QStringLiteral("counts: 3 archives written, 0 with nothing to keep, 0 failed; "
                                            "6 of 6 files staged")});
    QCOMPARE(written.at(1).command, QStringLiteral("Delete"));
    QCOMPARE(written.at(1).lines, (head + deleteLines(m_firmware)));
    QCOMPARE(written.at(2).command, QStringLiteral("Return"));
    QCOMPARE(written.at(2).lines, (head + returnLines(back)));

    // A dry run and the commands that change nothing leave no record.
    QCOMPARE(cli({QStringLiteral("--dry-run"), QStringLiteral("delete"), m_firmware, QStringLiteral("help")})
                 .exitCode,
             0);
    QCOMPARE(cli({QStringLiteral("scan"), m_firmware}).exitCode, 0);
    QCOMPARE(records(log()).size(), 3);
}

void TestAppLog::commandLineReportsAnUnwritableLog() {
    QVERIFY(QDir().mkpath(log()));
    const testkit::ProcessResult result =
        cli({QStringLiteral("delete"), m_firmware, QStringLiteral("filebrowser")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(log()) && result.err.contains(QStringLiteral("action log")),
             qPrintable(result.err));
    QVERIFY(!QFile::exists(m_firmware + QStringLiteral("/sys/bin/filebrowser.exe"))); // the work is done
}

QTEST_MAIN(TestAppLog)
#include "test_app_log.moc"
