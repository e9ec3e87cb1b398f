// Which layout a run uses and where each of its files lies: the pure choice over given folders
// and environment values, and the folders a real installed tree gets on disk.
#include "commands/Locations.h"
#include "platform/Paths.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using commands::Layout;

// Checks the layout choice in two ways: as a pure function, by filling LayoutInputs by hand and
// comparing what chooseLayout and homeFolder return, and on disk, by calling programLocations on
// temporary folders. Each slot whose name ends in _data builds rows, and Qt Test runs the slot of
// the same name once per row. The two tests on disk override the executable folder for the whole
// process, so each resets it before its first comparison.
class TestLayout : public QObject {
    Q_OBJECT
  private slots:
    void choice_data();
    void choice();
    void homeFolder_data();
    void homeFolder();
    void withoutHomeNothingIsPlacedUnderTheRoot_data();
    void withoutHomeNothingIsPlacedUnderTheRoot();
    void locksLieInTheRuntimeFolderElseTheCache_data();
    void locksLieInTheRuntimeFolderElseTheCache();
    void installedTreeGetsPerUserFolders();
    void portableFolderCreatesNothing();
};

void TestLayout::choice_data() {
    QTest::addColumn<bool>("exeHoldsLists");
    QTest::addColumn<bool>("exeWritable");
    QTest::addColumn<bool>("sharedData");
    QTest::addColumn<QStringList>("xdg"); // XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME
    QTest::addColumn<bool>("installed");
    // lists, languages, config, log, backups, staging (portable) or its parent (installed)
    QTest::addColumn<QStringList>("where");

    // The index order config, data, cache is the one choice() reads back, so every row must keep
    // it.
    const QStringList noXdg{QString(), QString(), QString()};
    // A portable run uses two roots: lists and backups lie under the current folder, everything
    // else beside the executable.
    const QStringList portable{"/home/u/work/SISDel",      "/opt/rs/bin/lang",  "/opt/rs/bin/config.ini",
                               "/opt/rs/bin/romsweep.log", "/home/u/work/back", "/opt/rs/bin/temp"};
    // An installed run reads lists and languages from the share folder next to bin and splits what
    // it writes by kind: config and log below .config, backups below .local/share, staging below
    // .cache.
    const QStringList installedDefaults{
        "/opt/rs/share/romsweep/SISDel",       "/opt/rs/share/romsweep/lang",
        "/home/u/.config/romsweep/config.ini", "/home/u/.config/romsweep/romsweep.log",
        "/home/u/.local/share/romsweep/back",  "/home/u/.cache/romsweep/staging"};

    QTest::newRow("ready-to-run folder") << true << true << false << noXdg << false << portable;
    // Lists in a writable executable folder win over shared lists.
    QTest::newRow("ready-to-run folder beside an installed tree")
        << true << true << true << noXdg << false << portable;
    QTest::newRow("no data anywhere: as always") << false << true << false << noXdg << false << portable;
    QTest::newRow("installed, XDG unset") << false << false << true << noXdg << true << installedDefaults;
    // Differs from the row before last only in sharedData: a writable executable folder does not
    // make the run portable once the shared folder alone holds the lists.
    QTest::newRow("installed, run as root") << false << true << true << noXdg << true << installedDefaults;
    // The trailing slash of "/x/conf/" must not double: the config path is
    // "/x/conf/romsweep/config.ini".
    QTest::newRow("installed, XDG set")
        << false << false << true << QStringList{"/x/conf/", "/x/data", "/x/cache"} << true
        << QStringList{"/opt/rs/share/romsweep/SISDel", "/opt/rs/share/romsweep/lang",
                       "/x/conf/romsweep/config.ini",   "/x/conf/romsweep/romsweep.log",
                       "/x/data/romsweep/back",         "/x/cache/romsweep/staging"};
    // A value counts only if it starts with a slash. "~/cache" is relative too, as no shell
    // expands the tilde here, so all three fall back to the defaults under home.
    QTest::newRow("installed, relative XDG values ignored")
        << false << false << true << QStringList{"conf", "./data", "~/cache"} << true << installedDefaults;
    // Reading and writing are decided apart: lists and languages still come from the executable
    // folder, even with shared data present, while everything written moves to the per-user
    // folders.
    QTest::newRow("read-only folder holding the lists")
        << true << false << true << noXdg << true
        << QStringList{"/opt/rs/bin/SISDel",
                       "/opt/rs/bin/lang",
                       "/home/u/.config/romsweep/config.ini",
                       "/home/u/.config/romsweep/romsweep.log",
                       "/home/u/.local/share/romsweep/back",
                       "/home/u/.cache/romsweep/staging"};
}

void TestLayout::choice() {
    QFETCH(bool, exeHoldsLists);
    QFETCH(bool, exeWritable);
    QFETCH(bool, sharedData);
    QFETCH(QStringList, xdg);
    QFETCH(bool, installed);
    QFETCH(QStringList, where);

    commands::LayoutInputs inputs;
    // The executable, current and home folders are fixed and differ from each other, so a path
    // built on the wrong one fails the comparison.
    inputs.executableFolder = QStringLiteral("/opt/rs/bin");
    inputs.executableFolderHoldsLists = exeHoldsLists;
    inputs.executableFolderWritable = exeWritable;
    inputs.sharedDataHoldsLists = sharedData;
    inputs.currentFolder = QStringLiteral("/home/u/work");
    inputs.home = QStringLiteral("/home/u");
    inputs.xdgConfigHome = xdg.at(0);
    inputs.xdgDataHome = xdg.at(1);
    inputs.xdgCacheHome = xdg.at(2);

    const commands::LayoutChoice choice = commands::chooseLayout(inputs);
    QCOMPARE(choice.layout == Layout::Installed, installed);
    const commands::Locations& at = choice.where;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{at.lists, at.languages, at.config, at.log, at.backups, at.staging}), where);
    // The guard's tables ship with the language files, in either layout.
    QCOMPARE(at.guard, where.at(1).chopped(4) + QStringLiteral("guard"));
}

// The order of preference is an absolute HOME, then an absolute folder from the database, then an
// empty result.
void TestLayout::homeFolder_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("home");
    // The trailing slash is dropped, so later joins do not double it.
    QTest::newRow("HOME absolute") << "/home/u/" << "/home/db" << "/home/u";
    QTest::newRow("HOME unset") << "" << "/home/db" << "/home/db";
    QTest::newRow("HOME relative") << "home/u" << "/home/db" << "/home/db";
    QTest::newRow("HOME a tilde") << "~" << "/home/db" << "/home/db";
    QTest::newRow("neither usable") << "." << "relative" << "";
    QTest::newRow("nothing at all") << "" << "" << "";
}

void TestLayout::homeFolder() {
    QFETCH(QString, variable);
    QFETCH(QString, database);
    QFETCH(QString, home);
    // QString treats null and empty as equal here, so either form satisfies the rows that expect
    // no home.
    QCOMPARE(commands::homeFolder(variable, database), home);
}

namespace {
// Shared inputs of a run whose lists lie in the shared folder. Home and the XDG values stay unset;
// each test fills in those it is about.
commands::LayoutInputs installedInputs() {
    commands::LayoutInputs inputs;
    inputs.executableFolder = QStringLiteral("/usr/bin");
    inputs.sharedDataHoldsLists = true;
    inputs.currentFolder = QStringLiteral("/");
    return inputs;
}
} // namespace

void TestLayout::withoutHomeNothingIsPlacedUnderTheRoot_data() {
    QTest::addColumn<QStringList>("xdg"); // XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME
    QTest::addColumn<bool>("refused");
    QTest::newRow("no XDG values") << QStringList{"", "", ""} << true;
    QTest::newRow("relative XDG values") << QStringList{"c", "./d", "~/e"} << true;
    // A single missing value is enough to refuse, because without a home there is no default to
    // replace it.
    QTest::newRow("one XDG value missing") << QStringList{"/x/c", "/x/d", ""} << true;
    // With all three values absolute no path depends on home, so its absence is no problem.
    QTest::newRow("every XDG value absolute") << QStringList{"/x/c", "/x/d", "/x/e"} << false;
}

void TestLayout::withoutHomeNothingIsPlacedUnderTheRoot() {
    QFETCH(QStringList, xdg);
    QFETCH(bool, refused);
    commands::LayoutInputs inputs = installedInputs();
    inputs.home = QString(); // neither HOME nor the password database gave one
    inputs.xdgConfigHome = xdg.at(0);
    inputs.xdgDataHome = xdg.at(1);
    inputs.xdgCacheHome = xdg.at(2);
    const commands::LayoutChoice choice = commands::chooseLayout(inputs);
    // A refusal does not change the layout; it shows only in the problem text, so a caller has to
    // look at both.
    QCOMPARE(choice.layout, Layout::Installed);
    QCOMPARE(!choice.problem.isEmpty(), refused);
    const commands::Locations& at = choice.where;
    // A path joined to an empty home would start with "/.config" or the like and fail the prefix
    // check below. The locks are included because they fall back to the cache when there is no
    // runtime folder.
    for (const QString& path : {at.config, at.log, at.backups, at.staging, at.locks}) {
        // Every per-user path is either unknown or below an absolute XDG folder.
        QVERIFY2(path.isEmpty() || path.startsWith(QStringLiteral("/x/")), qPrintable(path));
    }
    if (!refused)
        QCOMPARE(at.backups, QStringLiteral("/x/d/romsweep/back"));
}

void TestLayout::locksLieInTheRuntimeFolderElseTheCache_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("locks");
    QTest::newRow("runtime folder") << true << "/run/user/1000" << "" << "/run/user/1000/romsweep";
    // The runtime folder serves both layouts, and its trailing slash is not doubled.
    QTest::newRow("portable, runtime folder") << false << "/run/user/1000/" << "" << "/run/user/1000/romsweep";
    QTest::newRow("no runtime folder") << true << "" << "" << "/home/u/.cache/romsweep/locks";
    // "run" is relative, so the locks go below the absolute cache folder: "/c" gives
    // "/c/romsweep/locks".
    QTest::newRow("relative runtime folder ignored") << false << "run" << "/c" << "/c/romsweep/locks";
}

void TestLayout::locksLieInTheRuntimeFolderElseTheCache() {
    QFETCH(bool, installed);
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(QString, locks);
    commands::LayoutInputs inputs = installedInputs();
    if (!installed) {
        // Both flags are needed for a portable run; the shared lists from installedInputs() stay
        // in place and must lose.
        inputs.executableFolderHoldsLists = true;
        inputs.executableFolderWritable = true;
    }
    inputs.home = QStringLiteral("/home/u");
    inputs.xdgRuntimeDir = runtime;
    inputs.xdgCacheHome = cache;
    const commands::LayoutChoice choice = commands::chooseLayout(inputs);
    // Makes sure the inputs really gave the layout the row names, otherwise the locks comparison
    // would test the wrong case.
    QCOMPARE(choice.layout == Layout::Installed, installed);
    QCOMPARE(choice.where.locks, locks);
}

namespace {
// Sets an environment variable for the life of the object.
class EnvironmentValue {
  public:
    // The old state is read in the initialisers, before the body overwrites the variable.
    EnvironmentValue(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    // Putting back an empty value is not the same as unsetting, so m_had decides which of the two
    // happens.
    ~EnvironmentValue() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

void TestLayout::installedTreeGetsPerUserFolders() {
    QTemporaryDir prefix, home;
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    // The lists go only into the shared folder, none beside the executable, which makes this an
    // installed tree.
    QVERIFY(QDir().mkpath(commands::sharedDataFolder(prefix.filePath("bin")) + "/SISDel"));
    platform::setExecutableFolderForTesting(prefix.filePath("bin"));
    // These objects restore the environment when the test ends, also when a failed comparison
    // returns early.
    EnvironmentValue homeValue("HOME", home.path());
    EnvironmentValue config("XDG_CONFIG_HOME", QString());
    // Only the data folder is set explicitly, so one run covers both a given XDG folder and the
    // defaults under home.
    EnvironmentValue data("XDG_DATA_HOME", home.filePath("data"));
    EnvironmentValue cache("XDG_CACHE_HOME", QString());

    const commands::Locations first = commands::programLocations();
    // The second call stands in for another process; its staging folder is compared with the first
    // below.
    const commands::Locations second = commands::programLocations();
    // Comes before the comparisons because a failing QCOMPARE returns at once and would leave the
    // temporary folder set for later tests.
    platform::setExecutableFolderForTesting(QString());

    QCOMPARE(first.lists, prefix.filePath("share/romsweep/SISDel"));
    QCOMPARE(first.config, home.filePath(".config/romsweep/config.ini"));
    // Folders made for the user are the user's alone; the XDG defaults are made too.
    for (const char* made : {".config", ".config/romsweep", "data/romsweep/back", ".cache/romsweep"})
        QCOMPARE(testkit::fileMode(home.filePath(made)), 0700u);
    QCOMPARE(first.backups, home.filePath("data/romsweep/back"));
    QVERIFY(QFileInfo(first.backups).isDir());

    // One staging folder, the same for every process, so a Backup finds what a crashed one
    // left in it; it is the user's alone.
    QCOMPARE(second.staging, first.staging);
    QCOMPARE(first.staging, home.filePath(".cache/romsweep/staging"));
    QVERIFY(QFileInfo(first.staging).isDir());
    QCOMPARE(testkit::fileMode(first.staging), 0700u);
}

void TestLayout::portableFolderCreatesNothing() {
    QTemporaryDir exe;
    testkit::ScratchFolder current;
    QVERIFY(QDir().mkpath(exe.filePath("SISDel")));
    platform::setExecutableFolderForTesting(exe.path());
    const commands::Locations at = commands::programLocations();
    platform::setExecutableFolderForTesting(QString());

    // SISDel was made beside the executable, yet the lists path points into the scratch folder, as
    // in the portable rows of choice_data().
    QCOMPARE(at.lists, current.file("SISDel"));
    QCOMPARE(at.config, exe.filePath("config.ini"));
    QCOMPARE(at.staging, exe.filePath("temp"));
    // Working out the locations must leave no trace: neither config.ini nor temp may appear.
    QCOMPARE(QDir(exe.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"SISDel"});
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in a source file.
QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
