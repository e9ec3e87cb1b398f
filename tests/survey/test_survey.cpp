// An item's contents in a firmware and the survey of a whole firmware, checked against small
// trees written for each case.
#include "catalogue/Catalogue.h"
#include "commands/AppRegistration.h"
#include "commands/ItemContents.h"
#include "commands/Selection.h"
#include "commands/Survey.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

std::size_t indexOf(const char* name) {
    return *commands::findItem(QString::fromLatin1(name));
}

QStringList pathsOf(const QList<commands::FoundFile>& files) {
    QStringList paths;
    for (const commands::FoundFile& file : files)
        paths.append(file.path);
    return paths;
}

QStringList staleOf(const QList<commands::StaleLine>& stale) {
    QStringList lines;
    for (const commands::StaleLine& line : stale)
        lines.append(QFileInfo(line.list).fileName() + QLatin1Char(':') + line.line);
    return lines;
}

} // namespace

class TestSurvey : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void itemContentsFindFilesAndStaleLines();
    void languageLinesAreJudgedOverTheCarriedCodes_data();
    void languageLinesAreJudgedOverTheCarriedCodes();
    void unreadableListIsNamedAndWhatCameBeforeStands();
    void registrationHeaderGivesTheUidOnlyWhenItChecks_data();
    void registrationHeaderGivesTheUidOnlyWhenItChecks();
    void uidInName_data();
    void uidInName();
    void surveyFindsApplicationsByThePlatformsNaming();
    void surveyTotalsAndItemsOfTheFirmware();
    void applicationListsAreWrittenWholeAndReplaceNothing();

  private:
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    commands::Locations m_where;
};

void TestSurvey::init() {
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    testkit::writeCatalogueLists(m_scratch->file(QStringLiteral("data")), testkit::ListNaming::ByArchiveName);
    m_where.firmware = m_scratch->file(QStringLiteral("fw"));
    m_where.lists = m_scratch->file(QStringLiteral("data/SISDel"));
    QVERIFY(QDir().mkpath(m_where.firmware));
}

void TestSurvey::cleanup() {
    m_scratch.reset();
}

void TestSurvey::itemContentsFindFilesAndStaleLines() {
    const QString fw = m_where.firmware;
    testkit::writeFile(m_where.lists, QStringLiteral("zip_manager.txt"),
                       "\\sys\\bin\\zip_manager.exe\r\n"
                       "\\resource\\apps\\zip_manager.mif\r\n" // missing: stale
                       "\\SYS\\BIN\\ZipEngine.dll\r\n"         // found in another letter case
                       "\\sys\\bin\\zip_manager.exe\r\n"       // named twice: one file
                       "\\resource\\apps\\gone.mif\r\n"        // stale
                       "\\resource\\apps\\gone.mif\r\n"        // stale, said once
                       "\\private\\10203b4c\r\n");             // a folder: neither
    testkit::writeFile(fw, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(300, 'z'));
    testkit::writeFile(fw, QStringLiteral("sys/bin/zipengine.DLL"), QByteArray(70, 'e'));
    testkit::writeFile(fw, QStringLiteral("private/10203b4c/settings.ini"), QByteArray(5, 's'));
    testkit::writeFile(fw, QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(fw, QStringLiteral("resource/apps/Zip_Manager.r01"), QByteArray(40, 'l'));

    const commands::ItemContents contents = commands::itemContents(m_where, indexOf("zip_manager"));
    QVERIFY(!contents.failure);
    QCOMPARE(contents.item, indexOf("zip_manager"));
    QCOMPARE(pathsOf(contents.files), (QStringList{fw + "/sys/bin/zip_manager.exe", fw + "/sys/bin/zipengine.DLL",
                                                   fw + "/resource/apps/Zip_Manager.r01"}));
    QCOMPARE(contents.files.at(1).bytes, 70);
    QCOMPARE(contents.bytes(), 300 + 70 + 40);
    QCOMPARE(staleOf(contents.stale), (QStringList{"zip_manager.txt:\\resource\\apps\\zip_manager.mif",
                                                   "zip_manager.txt:\\resource\\apps\\gone.mif"}));
    QCOMPARE(contents.stale.first().list, m_where.lists + QStringLiteral("/zip_manager.txt"));
    QCOMPARE(contents.lines.size(), 8);
    QCOMPARE(contents.lines.last(), QStringLiteral("\\resource\\apps\\zip_manager"));
}

void TestSurvey::languageLinesAreJudgedOverTheCarriedCodes_data() {
    QTest::addColumn<QStringList>("codes");    // avkon resources the firmware holds
    QTest::addColumn<QStringList>("present");  // language files written, below resource/apps
    QTest::addColumn<QStringList>("files");    // files found, below resource/apps
    QTest::addColumn<QStringList>("stale");    // stale language lines
    const QString two = QStringLiteral("\\resource\\apps\\calc_two");
    QTest::newRow("found for one code of two") << QStringList{"01", "16"} << QStringList{"calc.r16"}
                                               << QStringList{"calc.r16"} << QStringList{two};
    QTest::newRow("found for every code") << QStringList{"01", "16"}
                                          << QStringList{"calc.r01", "calc.r16", "calc_two.r16"}
                                          << QStringList{"calc.r01", "calc.r16", "calc_two.r16"} << QStringList{};
    QTest::newRow("only for a code not carried") << QStringList{"01"} << QStringList{"calc.r16"} << QStringList{}
                                                 << QStringList{"\\resource\\apps\\calc", two};
    // Add reads no language list for such a firmware, so none of its lines is judged.
    QTest::newRow("no code carried") << QStringList{} << QStringList{"calc.r01"} << QStringList{}
                                     << QStringList{};
}

void TestSurvey::languageLinesAreJudgedOverTheCarriedCodes() {
    QFETCH(QStringList, codes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, files);
    QFETCH(QStringList, stale);
    const QString fw = m_where.firmware;
    testkit::writeFile(m_where.lists, QStringLiteral("Calc.txt"), "\\sys\\bin\\calc.exe\r\n");
    testkit::writeFile(m_where.lists, QStringLiteral("lang/Calc.txt"),
                       "\\resource\\apps\\calc\r\n\\resource\\apps\\calc_two\r\n");
    testkit::writeFile(fw, QStringLiteral("sys/bin/calc.exe"));
    for (const QString& code : codes)
        testkit::writeFile(fw, QStringLiteral("resource/avkon.r") + code);
    for (const QString& file : present)
        testkit::writeFile(fw, QStringLiteral("resource/apps/") + file);

    const commands::ItemContents contents = commands::itemContents(m_where, indexOf("Calc"));
    QVERIFY(!contents.failure);
    QStringList expectedFiles{fw + "/sys/bin/calc.exe"};
    for (const QString& file : files)
        expectedFiles.append(fw + "/resource/apps/" + file);
    QCOMPARE(pathsOf(contents.files), expectedFiles);
    QStringList expectedStale;
    for (const QString& line : stale)
        expectedStale.append(QStringLiteral("Calc.txt:") + line);
    QCOMPARE(staleOf(contents.stale), expectedStale);
    for (const commands::StaleLine& line : contents.stale)
        QCOMPARE(line.list, m_where.lists + QStringLiteral("/lang/Calc.txt"));
}

void TestSurvey::unreadableListIsNamedAndWhatCameBeforeStands() {
    const QString fw = m_where.firmware;
    testkit::writeFile(fw, QStringLiteral("sys/bin/Calc.exe"), QByteArray(9, 'c'));
    testkit::writeFile(fw, QStringLiteral("resource/avkon.r01"));
    QVERIFY(QFile::remove(m_where.lists + QStringLiteral("/lang/Calc.txt")));
    commands::ItemContents contents = commands::itemContents(m_where, indexOf("Calc"));
    QVERIFY(contents.failure);
    QCOMPARE(contents.failure->file(), m_where.lists + QStringLiteral("/lang/Calc.txt"));
    QVERIFY(!contents.failure->reason().isEmpty());
    QCOMPARE(pathsOf(contents.files), QStringList{fw + "/sys/bin/Calc.exe"});
    QCOMPARE(staleOf(contents.stale), QStringList{"Calc.txt:\\resource\\apps\\Calc.mif"});

    QVERIFY(QFile::remove(m_where.lists + QStringLiteral("/Calc.txt")));
    contents = commands::itemContents(m_where, indexOf("Calc"));
    QVERIFY(contents.failure);
    QCOMPARE(contents.failure->file(), m_where.lists + QStringLiteral("/Calc.txt"));
    QVERIFY(contents.files.isEmpty());
    QVERIFY(contents.stale.isEmpty());
}

void TestSurvey::registrationHeaderGivesTheUidOnlyWhenItChecks_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("uid"); // -1: none
    const QByteArray good = commands::registrationHeader(0x2000abcd);
    QTest::newRow("registration") << good + QByteArray(40, 'x') << qint64(0x2000abcd);
    QByteArray compressed = good;
    compressed.replace(0, 4, QByteArray::fromHex("10501f10")); // dictionary-compressed resource
    QTest::newRow("compressed, check not matching its first UID") << compressed << qint64(-1);
    QByteArray otherKind = good;
    otherKind[4] = char(0x22); // second UID 0x101F8022: no registration
    QTest::newRow("another kind of resource") << otherKind << qint64(-1);
    QByteArray badCheck = good;
    badCheck[12] = char(badCheck.at(12) ^ 1);
    QTest::newRow("check value off") << badCheck << qint64(-1);
    QByteArray badUid = good;
    badUid[8] = char(badUid.at(8) ^ 1); // the UID damaged, the check kept
    QTest::newRow("UID damaged") << badUid << qint64(-1);
    QTest::newRow("short") << good.left(15) << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("the registrations' own folder") << commands::registrationHeader(0x10003a3f) << qint64(-1);
    QTest::newRow("zero") << commands::registrationHeader(0) << qint64(-1);
}

void TestSurvey::registrationHeaderGivesTheUidOnlyWhenItChecks() {
    QFETCH(QByteArray, header);
    QFETCH(qint64, uid);
    const std::optional<quint32> found = commands::registrationUid(header);
    QCOMPARE(found ? qint64(*found) : qint64(-1), uid);
}

void TestSurvey::uidInName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("uid"); // -1: none
    QTest::newRow("0x form") << "HarvesterEventTest_0xE1642415" << qint64(0xe1642415);
    QTest::newRow("bare digits") << "ncdserver_20019119" << qint64(0x20019119);
    QTest::newRow("seven digits") << "tool_2001911" << qint64(-1);
    QTest::newRow("not hex") << "tool_2001911g" << qint64(-1);
    QTest::newRow("no name before") << "_20019119" << qint64(-1);
    QTest::newRow("plain name") << "calculator" << qint64(-1);
    QTest::newRow("the registrations' own folder") << "x_10003a3f" << qint64(-1);
}

void TestSurvey::uidInName() {
    QFETCH(QString, name);
    QFETCH(qint64, uid);
    const std::optional<quint32> found = commands::uidInName(name);
    QCOMPARE(found ? qint64(*found) : qint64(-1), uid);
}

void TestSurvey::surveyFindsApplicationsByThePlatformsNaming() {
    const QString fw = m_where.firmware;
    auto write = [&](const QString& relative, int bytes) {
        testkit::writeFile(fw, relative, QByteArray(bytes, 'x'));
    };
    // Known: a list names its program (Calc.exe, in another letter case on disk).
    write(QStringLiteral("private/10003a3f/apps/calc_reg.rsc"), 10);
    write(QStringLiteral("sys/bin/CALC.exe"), 10);
    // Snake: its UID in the registration's header; a second registration in import\apps.
    testkit::writeFile(fw, QStringLiteral("Private/10003A3F/Apps/Snake_reg.rsc"),
                       commands::registrationHeader(0x2000abcd) + QByteArray(4, 'r'));
    write(QStringLiteral("private/10003a3f/import/apps/snake_reg.rsc"), 3);
    write(QStringLiteral("sys/bin/snake.exe"), 1000);
    write(QStringLiteral("resource/apps/snake.rsc"), 100);
    write(QStringLiteral("resource/apps/snake.r01"), 100);
    write(QStringLiteral("resource/apps/Snake_aif.MIF"), 100);
    write(QStringLiteral("resource/apps/snake_caption.r01"), 100);
    write(QStringLiteral("resource/apps/snakeplugin.rsc"), 100); // another name: not Snake's
    write(QStringLiteral("resource/apps/snake.txt"), 100);       // no icon, no resource
    write(QStringLiteral("sys/bin/snake.dll"), 100);             // not its program
    write(QStringLiteral("private/2000abcd/data/scores.dat"), 100);
    // A longer registered name claims its own icon.
    write(QStringLiteral("private/10003a3f/import/apps/snake_pro_reg.rsc"), 1);
    write(QStringLiteral("resource/apps/snake_pro_aif.mif"), 1);
    // A UID only in the name; a header that does not check.
    write(QStringLiteral("private/10003a3f/apps/tool_20001234_reg.rsc"), 16);
    write(QStringLiteral("private/20001234/settings.ini"), 50);
    // "zip" would claim zip_manager.mif by its naming, but a list names that file.
    write(QStringLiteral("private/10003a3f/apps/zip_reg.rsc"), 2);
    write(QStringLiteral("resource/apps/zip_manager.mif"), 2);
    write(QStringLiteral("resource/apps/zip_aif.mif"), 2);

    const commands::SurveyReport report = commands::surveyFirmware(m_where);
    QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.isEmpty() ? QString() : report.failures.first().message()));
    QStringList names;
    for (const commands::ApplicationFiles& application : report.unknownApplications)
        names.append(application.name);
    QCOMPARE(names, (QStringList{"Snake", "tool_20001234", "zip", "snake_pro"})); // largest first
    const commands::ApplicationFiles& snake = report.unknownApplications.at(0);
    QCOMPARE(snake.uid, std::optional<quint32>(0x2000abcd));
    QCOMPARE(pathsOf(snake.files),
             (QStringList{fw + "/Private/10003A3F/Apps/Snake_reg.rsc", fw + "/private/10003a3f/import/apps/snake_reg.rsc",
                          fw + "/private/2000abcd/data/scores.dat", fw + "/resource/apps/Snake_aif.MIF",
                          fw + "/resource/apps/snake.r01", fw + "/resource/apps/snake.rsc",
                          fw + "/resource/apps/snake_caption.r01", fw + "/sys/bin/snake.exe"}));
    QCOMPARE(snake.bytes(), 20 + 3 + 100 + 100 + 100 + 100 + 100 + 1000);
    QCOMPARE(report.unknownApplications.at(1).uid, std::optional<quint32>(0x20001234));
    QCOMPARE(pathsOf(report.unknownApplications.at(1).files),
             (QStringList{fw + "/private/10003a3f/apps/tool_20001234_reg.rsc", fw + "/private/20001234/settings.ini"}));
    QCOMPARE(pathsOf(report.unknownApplications.at(2).files),
             (QStringList{fw + "/private/10003a3f/apps/zip_reg.rsc", fw + "/resource/apps/zip_aif.mif"}));
    QCOMPARE(pathsOf(report.unknownApplications.at(3).files),
             (QStringList{fw + "/private/10003a3f/import/apps/snake_pro_reg.rsc",
                          fw + "/resource/apps/snake_pro_aif.mif"}));
}

void TestSurvey::surveyTotalsAndItemsOfTheFirmware() {
    const QString fw = m_where.firmware;
    testkit::writeFile(fw, QStringLiteral("resource/avkon.r01"), QByteArray(3, 'a'));
    testkit::writeFile(fw, QStringLiteral("resource/avkon.r16"), QByteArray(4, 'a'));
    testkit::writeFile(fw, QStringLiteral("sys/bin/filebrowser.exe"), QByteArray(500, 'f'));
    testkit::writeFile(fw, QStringLiteral("data/other.bin"), QByteArray(77, 'o'));
    QVERIFY(QFile::link(fw + QStringLiteral("/data/other.bin"), fw + QStringLiteral("/data/link.bin")));
    QVERIFY(QFile::link(m_where.lists, fw + QStringLiteral("/data/lists"))); // never followed
    QVERIFY(QFile::remove(m_where.lists + QStringLiteral("/Themes/Blue.txt")));

    const commands::SurveyReport report = commands::surveyFirmware(m_where);
    QCOMPARE(report.languages, (QStringList{"01", "16"}));
    QCOMPARE(report.files, 4);
    QCOMPARE(report.bytes, 3 + 4 + 500 + 77);
    QCOMPARE(report.items.size(), 46);
    const commands::ItemContents& fileBrowser = report.items.at(qsizetype(indexOf("filebrowser")));
    QCOMPARE(pathsOf(fileBrowser.files), QStringList{fw + "/sys/bin/filebrowser.exe"});
    QCOMPARE(staleOf(fileBrowser.stale), QStringList{"filebrowser.txt:\\resource\\apps\\filebrowser.mif"});
    // Calc: two fixed lines and the language line, all missing.
    QCOMPARE(report.items.at(qsizetype(indexOf("Calc"))).stale.size(), 3);
    // A list that cannot be read is a failure of the survey, named, and the rest goes on.
    QCOMPARE(report.failures.size(), 1);
    QCOMPARE(report.failures.first().file(), m_where.lists + QStringLiteral("/Themes/Blue.txt"));
    QVERIFY(report.items.last().failure);
}

void TestSurvey::applicationListsAreWrittenWholeAndReplaceNothing() {
    commands::ApplicationFiles snake{QStringLiteral("Snake"), std::nullopt,
                                     {{m_where.firmware + QStringLiteral("/sys/bin/snake.exe"), 5},
                                      {m_where.firmware + QStringLiteral("/resource/apps/snake.rsc"), 6}}};
    commands::ApplicationFiles worm = snake;
    worm.name = QStringLiteral("worm");
    worm.files.first().path = m_where.firmware + QStringLiteral("/sys/bin/worm.exe");
    const QString out = m_scratch->file(QStringLiteral("out/lists"));

    commands::ListWriteReport report = commands::writeApplicationLists(out, m_where.firmware, {snake});
    QVERIFY(report.failures.isEmpty());
    QCOMPARE(report.written, QStringList{out + "/Snake.txt"});
    QCOMPARE(testkit::readFile(out + "/Snake.txt"),
             (m_where.firmware + "/sys/bin/snake.exe\r\n" + m_where.firmware + "/resource/apps/snake.rsc\r\n").toUtf8());

    // An existing file stays as it is, named; the others are written.
    testkit::writeFile(out, QStringLiteral("Snake.txt"), "kept");
    report = commands::writeApplicationLists(out, m_where.firmware, {snake, worm});
    QCOMPARE(report.written, QStringList{out + "/worm.txt"});
    QCOMPARE(report.failures.size(), 1);
    QCOMPARE(report.failures.first().file(), out + "/Snake.txt");
    QCOMPARE(testkit::readFile(out + "/Snake.txt"), QByteArray("kept"));

    // Never into the firmware, not even through a link.
    const QString inside = m_where.firmware + QStringLiteral("/lists");
    QVERIFY(QFile::link(m_where.firmware, m_scratch->file(QStringLiteral("fw-link"))));
    for (const QString& folder : {inside, m_scratch->file(QStringLiteral("fw-link/new/lists"))}) {
        report = commands::writeApplicationLists(folder, m_where.firmware, {worm});
        QCOMPARE(report.written, QStringList());
        QCOMPARE(report.failures.size(), 1);
        QVERIFY2(report.failures.first().reason().contains(QStringLiteral("inside the firmware")),
                 qPrintable(report.failures.first().reason()));
    }
    QCOMPARE(testkit::filesBelow(m_where.firmware), QStringList());

    // A write that fails leaves neither the list nor a part of it behind.
    const QString full = m_scratch->file(QStringLiteral("full"));
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    struct rlimit small = old;
    small.rlim_cur = 40;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    report = commands::writeApplicationLists(full, m_where.firmware, {snake});
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);
    QCOMPARE(report.written, QStringList());
    QCOMPARE(report.failures.size(), 1);
    QCOMPARE(report.failures.first().file(), full + "/Snake.txt");
    QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestSurvey)
#include "test_survey.moc"
