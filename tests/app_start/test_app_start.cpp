// Starts that need no window: --help and --version, and a start without a display, run as
// the real program with no display in its environment; and the display decision itself.
#include "app/StartUp.h"
#include "commands/Locations.h"
#include "commands/ProgramInfo.h"
#include "platform/Paths.h"
#include "support/TestKit.h"

#include <QProcess>
#include <QtTest>

namespace {

// The exit code tells three cases apart: -1 when the program did not start or finish in time, -2
// when it crashed, and otherwise the code it returned itself.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the built program from `folder` with no display in its environment, plus `extra`.
Run runProgram(const QStringList& arguments, const QString& folder, const QStringList& extra = {}) {
    // The rest of the system environment is kept, and only the variables that could offer a
    // display are taken out. The extra ones are added afterwards, so a row can put QT_QPA_PLATFORM
    // back.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    for (const QString& assignment : extra)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ROMSWEEP_RUN_DIR "/romsweep"), arguments);
    Run run;
    // This is also false when the program could not be started. After a timeout the process is
    // killed and waited for, so that it is gone before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() only means something after a normal exit, so a crash gets a value of its own that
    // no test accepts.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// The tests are of two kinds: some start the built program and judge its exit code and output,
// others call usageText and displayAvailable directly with made-up input.
class TestAppStart : public QObject {
    Q_OBJECT
  private slots:
    void helpWithoutDisplay_data();
    void helpWithoutDisplay();
    void helpSaysWhenNoHomeIsKnown();
    void versionWithoutDisplay();
    void windowWithoutDisplaySaysSo_data();
    void windowWithoutDisplaySaysSo();
    void displayDecision_data();
    void displayDecision();
};

void TestAppStart::helpWithoutDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
}

void TestAppStart::helpWithoutDisplay() {
    QFETCH(QString, option);
    testkit::ScratchFolder scratch;
    const Run run = runProgram({option}, scratch.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY2(run.out.startsWith("Usage: romsweep [-- FOLDER]\n"), qPrintable(run.out));
    QVERIFY(run.out.contains("romsweep -- /home/me/firmware"));
    // The places come from the program's own locations for a start from this folder.
    platform::setExecutableFolderForTesting(QStringLiteral(ROMSWEEP_RUN_DIR));
    // The locations are worked out in this process with the executable folder set to that of the
    // real program, so they can be compared with what the child printed.
    const commands::Locations where = commands::programLocations();
    platform::setExecutableFolderForTesting(QString());
    // The character after the place must be a space or a line end. Otherwise "/x/temp" would also
    // be found within a longer path such as "/x/temp2".
    for (const QString& place :
         {where.lists, where.backups, where.languages, where.config, where.log, where.staging})
        QVERIFY2(run.out.contains(place + ' ') || run.out.contains(place + '\n'), qPrintable(place));
    QVERIFY(where.backups.startsWith(scratch.path()));
}

void TestAppStart::helpSaysWhenNoHomeIsKnown() {
    // The per-user places stay empty when no home folder is known; the help says why.
    commands::Locations where;
    where.lists = QStringLiteral("/usr/share/romsweep/SISDel");
    where.languages = QStringLiteral("/usr/share/romsweep/lang");
    const QStringList lines = usageText(where).split(QLatin1Char('\n'));
    // simplified() turns the padding between the columns into single spaces, so the checks do not
    // depend on the alignment. A label that is not found gives an empty string, which fails the
    // comparison.
    const auto lineOf = [&](const QString& label) {
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("  ") + label))
                return line.simplified();
        return QString();
    };
    for (const QString& label : {QStringLiteral("backups"), QStringLiteral("settings"), QStringLiteral("log"),
                                 QStringLiteral("staging for backups")})
        QVERIFY2(lineOf(label).startsWith(label + QStringLiteral(" none: no home folder is known")),
                 qPrintable(lineOf(label)));
    // Places that are known must still be printed as they are when the per-user ones are missing.
    QCOMPARE(lineOf(QStringLiteral("list files")), QStringLiteral("list files (SISDel) /usr/share/romsweep/SISDel"));
}

void TestAppStart::versionWithoutDisplay() {
    testkit::ScratchFolder scratch;
    const Run run = runProgram({QStringLiteral("--version")}, scratch.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // value() returns an empty string for a line that is not there, so short output fails a
    // comparison instead of reading out of range.
    const QStringList lines = run.out.split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("Romsweep 2.1"));
    QCOMPARE(lines.value(1), commands::buildDetails());
    QVERIFY(lines.value(1).contains(QLatin1String(qVersion())));
    QVERIFY2(lines.contains(QStringLiteral("License GPL-3.0-or-later: GNU GPL version 3 or later "
                                           "<https://www.gnu.org/licenses/gpl.html>.")),
             qPrintable(run.out));
}

void TestAppStart::windowWithoutDisplaySaysSo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("no folder") << QStringList() << QStringList();
    QTest::newRow("folder") << QStringList{"--", "/data/fw"} << QStringList();
    // After "--" even "--help" is a folder name, so this start must ask for a display and not
    // print the help.
    QTest::newRow("folder named --help") << QStringList{"--", "--help"} << QStringList();
    QTest::newRow("X11 plug-in asked for")
        << QStringList{"--", "/data/fw"} << QStringList{"QT_QPA_PLATFORM=xcb"};
}

void TestAppStart::windowWithoutDisplaySaysSo() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    testkit::ScratchFolder scratch;
    const Run run = runProgram(arguments, scratch.path(), environment);
    // Exit code 1 shows that the program ended in an orderly way: an abort inside the platform
    // plug-in would be reported as -2.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    // One line break means a single line of message, with no further output from Qt around it.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("needs a display") && run.err.contains("romsweep-cli"), qPrintable(run.err));
    // Nothing written: no settings, no staging.
    QVERIFY(testkit::filesBelow(scratch.path()).isEmpty());
}

void TestAppStart::displayDecision_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing") << QStringList() << QStringList() << false;
    QTest::newRow("X11 display") << QStringList{"DISPLAY=:0"} << QStringList() << true;
    QTest::newRow("Wayland display") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList() << true;
    // A variable that is set but empty counts as no display.
    QTest::newRow("empty DISPLAY") << QStringList{"DISPLAY="} << QStringList() << false;
    QTest::newRow("offscreen") << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList() << true;
    // What follows the colon are options of the plug-in; only the name before it decides.
    QTest::newRow("plug-in with options")
        << QStringList{"QT_QPA_PLATFORM=vnc:size=800x600"} << QStringList() << true;
    QTest::newRow("xcb") << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList() << false;
    QTest::newRow("wayland-egl") << QStringList{"QT_QPA_PLATFORM=wayland-egl"} << QStringList() << false;
    // One entry in the list that works without a display is enough, even when it is not the first.
    QTest::newRow("fallback list") << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << QStringList() << true;
    QTest::newRow("-platform offscreen") << QStringList() << QStringList{"-platform", "offscreen"} << true;
    // The option on the command line decides over the variable, and it is accepted with one dash
    // or two.
    QTest::newRow("-platform wins over environment")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"--platform", "xcb"} << false;
}

void TestAppStart::displayDecision() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, available);
    // This environment starts out empty rather than as a copy of the system's, so a display on the
    // machine running the test has no influence.
    QProcessEnvironment env;
    // Only the first "=" separates name and value. "QT_QPA_PLATFORM=vnc:size=800x600" therefore
    // gives the value "vnc:size=800x600" in full.
    for (const QString& assignment : environment)
        env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    QCOMPARE(displayAvailable(env, QStringList{"romsweep"} + arguments), available);
}

// This main function creates only a QCoreApplication, so the test itself also runs without a
// display.
QTEST_GUILESS_MAIN(TestAppStart)
#include "test_app_start.moc"
