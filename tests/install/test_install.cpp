// The installed program: `cmake --install` into a temporary prefix lays out every file where
// the program and the desktop look for it, and the installed executables run from there with
// the per-user folders; where the run may use apt as root, the Debian package does the same
// from /usr.
#include "support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Outcome of one child process. exitCode stays at -1 for a program that could not start, ran out
// of time or crashed, so a comparison with 0 covers those cases as well as an ordinary failure.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
    QByteArray both() const { return out + err; }
};

// Runs a program to its end and collects its output. An empty environment leaves the child with
// the test's own variables, and an empty folder leaves it in the test's working directory. The
// default limit is ten minutes.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {},
        const QString& folder = {}, int timeoutMs = 600000) {
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    // waitForFinished() also returns false when the program could not be started at all, so a
    // missing tool ends here with exitCode -1 and its name in err.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish: " + program.toLocal8Bit();
        return result;
    }
    // exitCode() has no meaning after a crash, so a crash is mapped to -1 and cannot pass for a 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// A user's session: a home folder of its own, no XDG values, no display.
QProcessEnvironment userSession(const QString& home) {
    // Starts from the test's own environment, so PATH and the locale stay, and then takes out what
    // would lead the program away from `home`: with the XDG variables gone, its folders fall back
    // to .config, .local/share and .cache below HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home);
    // The offscreen platform of Qt lets a window open without a display server.
    // answersWithoutDisplay() takes this value out again.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

// The tests that need the temporary tree call installOnce() themselves, so each can be run alone;
// the Debian test works on /usr instead.
class TestInstall : public QObject {
    Q_OBJECT
  private slots:
    void installedTreeHoldsEveryFile();
    void installedWindowUsesPerUserFolders();
    void installedCommandLineRuns();
    void debianPackageInstallsAndRuns();

  private:
    void installOnce();
    // --version and --help from `bin`, in a fresh home with no display: --help names the
    // installed data folder and the per-user settings.
    void answersWithoutDisplay(const QString& bin, const QString& dataFolder);
    // Starts the window from `bin` in a fresh home folder and checks, while it runs, that it
    // chose the installed layout: per-user folders made, nothing written beside the program.
    void windowStartsInstalled(const QString& bin);

    QTemporaryDir m_destdir;
    QString m_prefix; // m_destdir + /usr
    bool m_installed = false;
};

// Installs on the first call and does nothing once that has succeeded. A failed QVERIFY2 returns
// before m_installed is set, so the next test that needs the tree tries the install again.
void TestInstall::installOnce() {
    if (m_installed)
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR is put in front of the prefix when files are copied, while the install itself still
    // sees /usr. With a temporary folder /tmp/x the program lands in /tmp/x/usr/bin/romsweep.
    environment.insert(QStringLiteral("DESTDIR"), m_destdir.path());
    const Run install = run(QStringLiteral(CMAKE_PROGRAM),
                            {QStringLiteral("--install"), QStringLiteral(ROMSWEEP_BUILD_DIR),
                             QStringLiteral("--prefix"), QStringLiteral("/usr")},
                            environment);
    QVERIFY2(install.exitCode == 0, install.err.constData());
    m_prefix = m_destdir.filePath(QStringLiteral("usr"));
    m_installed = true;
}

void TestInstall::installedTreeHoldsEveryFile() {
    installOnce();
    QStringList expected{"bin/romsweep",
                         "libexec/romsweep/romsweep-archiver",
                         "share/romsweep/SISDel/filebrowser.txt",
                         "share/romsweep/SISDel/Themes/Dark.txt",
                         "share/romsweep/SISDel/lang/zip_manager.txt",
                         "share/romsweep/lang/en.lng",
                         "share/romsweep/lang/ch.lng",
                         "share/romsweep/guard/library-users.tsv",
                         "share/romsweep/guard/item-packages.tsv",
                         "share/applications/romsweep.desktop",
                         "share/icons/hicolor/scalable/apps/romsweep.svg",
                         "share/man/man1/romsweep.1.gz",
                         "share/doc/romsweep/copyright"};
    for (int size : {16, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/romsweep.png").arg(size);
    if (ROMSWEEP_HAS_CLI)
        expected << "bin/romsweep-cli"
                 << "share/man/man1/romsweep-cli.1.gz";
    for (const QString& file : std::as_const(expected))
        QVERIFY2(QFileInfo(m_prefix + QLatin1Char('/') + file).isFile(), qPrintable(file));
    QVERIFY(QFileInfo(m_prefix + QStringLiteral("/libexec/romsweep/romsweep-archiver")).isExecutable());
    QVERIFY(testkit::readFile(m_prefix + QStringLiteral("/share/doc/romsweep/copyright"))
                .contains("\nLicense: GPL-3+\n"));
    // Only the data is installed, not the notes written for the people who edit the lists.
    QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/share/romsweep/SISDel/README.md")));

    const Run validate = run(QStringLiteral("desktop-file-validate"),
                             {m_prefix + QStringLiteral("/share/applications/romsweep.desktop")});
    QVERIFY2(validate.exitCode == 0, validate.both().constData());
    QVERIFY2(validate.out.trimmed().isEmpty(), validate.out.constData()); // not even a hint
}

void TestInstall::windowStartsInstalled(const QString& bin) {
    QTemporaryDir home;
    // A tiny firmware the installed lists know: the window scans it at start.
    testkit::writeFile(home.path(), QStringLiteral("fw/resource/avkon.r01"));
    testkit::writeFile(home.path(), QStringLiteral("fw/sys/bin/calc.exe"));

    QProcess window;
    window.setProcessEnvironment(userSession(home.path()));
    window.setWorkingDirectory(home.path());
    window.start(bin + QStringLiteral("/romsweep"),
                 {QStringLiteral("--"), home.filePath(QStringLiteral("fw"))});
    QVERIFY2(window.waitForStarted(), qPrintable(window.errorString()));
    // Staging is made once the window has read its settings; it stays up on the firmware.
    const QString cache = home.filePath(QStringLiteral(".cache/romsweep"));
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(), 20000);
    QTest::qWait(500);
    const QString stillRunning = window.state() == QProcess::Running
                                     ? QString()
                                     : QString::fromLocal8Bit(window.readAllStandardError());
    window.kill();
    window.waitForFinished();
    QVERIFY2(stillRunning.isEmpty(), qPrintable(stillRunning));

    // Killed, the window leaves the staging folder where the next Backup sweeps it.
    QCOMPARE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("staging")});
    QCOMPARE(testkit::fileMode(cache + QStringLiteral("/staging")), 0700u);
    QVERIFY(QFileInfo(home.filePath(QStringLiteral(".config/romsweep"))).isDir());
    QVERIFY(QFileInfo(home.filePath(QStringLiteral(".local/share/romsweep/back"))).isDir());
    // Nothing beside the program, nothing in the folder it was started from.
    const QStringList programFolder = QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(!programFolder.contains(QStringLiteral("temp")) &&
                 !programFolder.contains(QStringLiteral("config.ini")),
             qPrintable(programFolder.join(u' ')));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("back"))));
}

void TestInstall::answersWithoutDisplay(const QString& bin, const QString& dataFolder) {
    QTemporaryDir home;
    QProcessEnvironment noDisplay = userSession(home.path());
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Run version =
        run(bin + QStringLiteral("/romsweep"), {QStringLiteral("--version")}, noDisplay, home.path());
    QVERIFY2(version.exitCode == 0, version.err.constData());
    QVERIFY2(version.out.startsWith("Romsweep 2.1\n"), version.out.constData());
    QVERIFY2(version.out.contains("\nLicense GPL-3.0-or-later"), version.out.constData());
    const Run help =
        run(bin + QStringLiteral("/romsweep"), {QStringLiteral("--help")}, noDisplay, home.path());
    QVERIFY2(help.exitCode == 0, help.err.constData());
    for (const QString& place :
         QStringList{dataFolder + QStringLiteral("/SISDel"), dataFolder + QStringLiteral("/lang"),
                     home.filePath(QStringLiteral(".config/romsweep/config.ini")),
                     home.filePath(QStringLiteral(".local/share/romsweep/back"))})
        QVERIFY2(help.out.contains(place.toLocal8Bit()),
                 qPrintable(place + QStringLiteral(" in:\n") + help.out));
}

void TestInstall::installedWindowUsesPerUserFolders() {
    installOnce();
    answersWithoutDisplay(m_prefix + QStringLiteral("/bin"), m_prefix + QStringLiteral("/share/romsweep"));
    windowStartsInstalled(m_prefix + QStringLiteral("/bin"));
}

void TestInstall::installedCommandLineRuns() {
    if (!ROMSWEEP_HAS_CLI)
        QSKIP("romsweep-cli is not part of this build");
    installOnce();
    QTemporaryDir home;
    const Run items = run(m_prefix + QStringLiteral("/bin/romsweep-cli"), {QStringLiteral("items")},
                          userSession(home.path()), home.path());
    QVERIFY2(items.exitCode == 0, items.err.constData());
    QVERIFY2(items.out.contains("filebrowser\t"), items.out.constData());
    const Run version = run(m_prefix + QStringLiteral("/bin/romsweep-cli"), {QStringLiteral("--version")},
                            userSession(home.path()), home.path());
    QVERIFY2(version.exitCode == 0 && version.out.contains("\nLicense GPL-3.0-or-later"),
             version.both().constData());
    // The guard's tables are found in the installed data folder: a listed library that other
    // programs link is marked.
    testkit::writeFile(home.path(), QStringLiteral("lists/zip_manager.txt"), "\\sys\\bin\\NewService.dll\r\n");
    testkit::writeFile(home.path(), QStringLiteral("lists/lang/zip_manager.txt"), "");
    testkit::writeFile(home.path(), QStringLiteral("fw/sys/bin/NewService.dll"));
    const Run list = run(m_prefix + QStringLiteral("/bin/romsweep-cli"),
                         {QStringLiteral("--lists"), home.filePath(QStringLiteral("lists")), QStringLiteral("list"),
                          home.filePath(QStringLiteral("fw")), QStringLiteral("zip_manager")},
                         userSession(home.path()), home.path());
    QVERIFY2(list.exitCode == 0, list.err.constData());
    QVERIFY2(list.out.contains("/sys/bin/NewService.dll\tprotected: needed by "), list.out.constData());
    // The command line leaves no run folder in the staging folder when it ends.
    QVERIFY(QDir(home.filePath(QStringLiteral(".cache/romsweep/staging")))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .isEmpty());
}

void TestInstall::debianPackageInstallsAndRuns() {
    // Both conditions must hold: root alone is not enough, since a root shell on a developer's
    // machine would have its system changed.
    if (::getuid() != 0 || qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("installs into the system: only as root on CI (CI=true), where apt may be used");
    // dpkg-query exits with 0 when it has a record of the package. Going on would end with the
    // removal of a package this test did not install.
    if (run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("romsweep")}).exitCode == 0)
        QSKIP("a romsweep package is already installed here; it is left alone");

    QTemporaryDir out;
    const Run pack =
        run(QStringLiteral(CPACK_PROGRAM),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(),
             QStringLiteral("--config"), QStringLiteral(ROMSWEEP_BUILD_DIR "/CPackConfig.cmake")});
    QVERIFY2(pack.exitCode == 0, pack.both().constData());
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("romsweep_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);

    QProcessEnvironment apt = QProcessEnvironment::systemEnvironment();
    apt.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    // The absolute path makes apt-get take the local file rather than a package of that name from
    // its sources, and apt-get still brings in the dependencies.
    const Run install =
        run(QStringLiteral("apt-get"),
            {QStringLiteral("install"), QStringLiteral("-y"), out.filePath(debs.first())}, apt);
    QVERIFY2(install.exitCode == 0, install.both().constData());
    // Whatever happens below, the system is left as it was found.
    const auto removePackage = qScopeGuard([&] {
        // Runs on each return below, the early one of a failed check included. `apt` is captured
        // by reference and was declared before the guard, so it still exists at that point.
        run(QStringLiteral("apt-get"),
            {QStringLiteral("remove"), QStringLiteral("-y"), QStringLiteral("romsweep")}, apt);
    });

    QVERIFY(QFileInfo(QStringLiteral("/usr/share/applications/romsweep.desktop")).isFile());
    answersWithoutDisplay(QStringLiteral("/usr/bin"), QStringLiteral("/usr/share/romsweep"));
    windowStartsInstalled(QStringLiteral("/usr/bin"));
    if (ROMSWEEP_HAS_CLI) {
        QTemporaryDir home;
        const Run items = run(QStringLiteral("/usr/bin/romsweep-cli"), {QStringLiteral("items")},
                              userSession(home.path()), home.path());
        QVERIFY2(items.exitCode == 0 && items.out.contains("filebrowser\t"), items.both().constData());
    }
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
