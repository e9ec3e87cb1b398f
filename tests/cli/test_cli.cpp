// romsweep-cli as scripts run it: a process with no display, on demo firmware, from a program
// folder of its own (the executable and the archiver) and a current folder holding SISDel/
// and back/. The window is driven beside it to show both give the same results.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "commands/AppRegistration.h"
#include "commands/FirmwareLock.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringEncoder>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using Result = testkit::ProcessResult;

// Standard output that is not a JSON object parses to an empty object here. Lookups in it then
// give empty values, so a broken document shows up as a failed comparison in the test that asked
// for it.
QJsonObject jsonOf(const Result& result) {
    return QJsonDocument::fromJson(result.out.toUtf8()).object();
}

// Every entry below `folder` (files with a digest of their bytes, folders and links by name),
// so a comparison shows any byte, file or folder that changed.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are paths relative to the folder, so two snapshots of one tree can be compared
    // directly, and the map keeps them sorted. A value is the word folder, a link's target after
    // "link ", or the 20 raw bytes of a SHA-1. Times and permissions are not recorded, so a change
    // of those alone does not show.
    QMap<QString, QByteArray> entries;
    // Without FollowSymlinks the walk does not go down into linked folders. The program folder's
    // lang link is therefore one entry, not a copy of the shipped language files.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(folder).relativeFilePath(path);
        // The link test has to come first, because isDir() follows links: a link to a folder would
        // otherwise be recorded as a plain folder and a change of its target would go unnoticed.
        if (info.isSymLink())
            entries.insert(relative, "link " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(relative, "folder");
        else
            entries.insert(relative,
                           QCryptographicHash::hash(testkit::readFile(path), QCryptographicHash::Sha1));
    }
    return entries;
}

// A global, because nftw() hands its callback no pointer to the caller's own data.
// filesBelowBytes() sets it to zero before each walk, so two walks must not overlap.
int filesFound = 0;
// Called by nftw() for each entry. Only FTW_F adds to the count, as the comparison gives 1 or 0;
// folders and symbolic links arrive under other kinds. Returning anything but 0 would end the walk
// early.
int countFile(const char*, const struct stat*, int kind, struct FTW*) {
    filesFound += kind == FTW_F;
    return 0;
}

// The regular files below a folder named by its bytes.
int filesBelowBytes(const QByteArray& folder) {
    // The folder is taken as bytes because a name that is not valid UTF-8 does not survive the way
    // through a QString, so QDirIterator could not reach it. A walk that fails gives -1, which no
    // real count can equal.
    filesFound = 0;
    // FTW_PHYS reports links themselves instead of following them, and 16 limits how many folders
    // the walk keeps open at once.
    if (::nftw(folder.constData(), countFile, 16, FTW_PHYS) != 0)
        return -1;
    return filesFound;
}

} // namespace

// Runs the built program as a separate process and judges it by exit code, the two output streams
// and what changed on disk. In these tests exit code 0 means everything was done, 1 that some work
// failed or was refused, 2 that the command line was not accepted, and 128 plus the signal number
// that a signal stopped it. QtTest calls initTestCase() once, then init() and cleanup() around
// each test function and each of its data rows, so no row sees files another one changed.
class TestCli : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemsAndScan();
    void itemNamesDoNotDependOnLanguageFiles_data();
    void itemNamesDoNotDependOnLanguageFiles();
    void refusedLanguageFileIsNamed_data();
    void refusedLanguageFileIsNamed();
    void usageErrorsTouchNothing_data();
    void usageErrorsTouchNothing();
    void dryRunTouchesNothing_data();
    void dryRunTouchesNothing();
    void jsonCarriesTheLinesFigures();
    void backupDeleteRestoreBringsEveryFileBack();
    void failuresExitOneAndNameThePath();
    void deleteKeepsFilesOthersNeed();
    void listAndMeasureAgreeWithTheWindow();
    void surveyReportsStaleLinesAndTheUnknownApplication();
    void surveyListOpenedInTheWindowDeletesExactlyTheApplication();
    void itemsFromTakesTheScansOutput();
    void signalStopsTheCommandWithARecord_data();
    void signalStopsTheCommandWithARecord();
    void busyFirmwareIsRefusedOrWaitedFor_data();
    void busyFirmwareIsRefusedOrWaitedFor();
    void archiverOutlivingItsCommandKeepsTheFirmwareLocked();
    void backslashIsPartOfTheFirmwareName();
    void firmwareNameThatIsNotUtf8IsRefused();

  private:
    // Removes the firmware files of a few list lines and registers an application no list
    // knows; returns the lines made stale ("<list file>\t<line>") and the application's files.
    struct Changes {
        QStringList staleLines;
        QMap<QString, qint64> applicationFiles; // full path -> bytes
    };
    // Works on m_firmware in place and reads the lists in the scratch folder. A test that needs
    // the state before the changes has to record it before calling.
    Changes staleLinesAndAnExtraApplication();
    // Runs romsweep-cli to its end in the scratch folder, so relative names such as "my firmware"
    // or "SISDel/Calc.txt" are found there.
    Result cli(const QStringList& arguments);
    // The environment every run of romsweep-cli gets.
    QProcessEnvironment cliEnvironment() const;
    // romsweep-cli with arguments given as bytes, which a QString could not carry.
    Result cliWithBytes(const QList<QByteArray>& arguments);
    // `master` is the name of a firmware folder below m_master. The result is an empty string when
    // copying or renaming failed. For a name that is not UTF-8 the returned path has lost the
    // original bytes, so it only tells success from failure.
    QString copyOfFirmware(const QByteArray& name, const QString& master = QStringLiteral("three"));
    // The program's lang/ as a folder of its own holding the given files (name, UTF-16 text).
    void installLanguageFiles(const QMap<QString, QString>& files);
    void makeFirmware(const QString& folder, const QStringList& options);

    // Shared by all tests, so a test may only read it: commands run directly on a master are
    // limited to list and scan, and anything that writes works on a copy.
    QTemporaryDir m_master; // firmware written once, copied for each test
    // The program folder and the scratch folder are made anew by init() and deleted by cleanup().
    // Pointers are used so each test can start with new folders while the test object lives on.
    std::unique_ptr<QTemporaryDir> m_exe;
    std::unique_ptr<testkit::ScratchFolder> m_cwd;
    // The full path of this test's own copy of the "all" firmware, inside the scratch folder. It
    // is valid from init() until cleanup().
    QString m_firmware;
};

// Runs the demo generator with the lists of the source tree, so the firmware holds files that the
// lists name. `options` follow the fixed arguments. A failed check returns from this helper and is
// counted against initTestCase(), after which QtTest runs no test function.
void TestCli::makeFirmware(const QString& folder, const QStringList& options) {
    QProcess generator;
    generator.start(QStringLiteral(MAKE_DEMO_FIRMWARE),
                    QStringList{QStringLiteral("--lists"), QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel"),
                                QStringLiteral("--out"), folder} +
                        options);
    // The generator gets two minutes, as the default wait of QProcess is 30 seconds. The exit code
    // is read only after the process is known to have ended.
    QVERIFY(generator.waitForFinished(120000));
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
}

void TestCli::initTestCase() {
    // Every item, a few files recased, small files: the whole catalogue in a few seconds.
    makeFirmware(m_master.filePath(QStringLiteral("all")),
                 {QStringLiteral("--recase-every"), QStringLiteral("5"), QStringLiteral("--size-kib"),
                  QStringLiteral("4")});
    // The items are given here in another order than the catalogue's, so itemsAndScan() can tell
    // that scan prints catalogue order: filebrowser, zip_manager, Light.
    makeFirmware(m_master.filePath(QStringLiteral("three")),
                 {QStringLiteral("--items"), QStringLiteral("Light,zip_manager,filebrowser")});
}

void TestCli::init() {
    // The program folder: a copy of the executable (its folder is where it finds the archiver
    // and stages), and the archiver beside it.
    m_exe = std::make_unique<QTemporaryDir>();
    // The executable is copied where the archiver and lang/ are only linked. Linux reports the
    // real file behind a link as the running program, so a linked executable would look for its
    // neighbours in the build folder and leave its log there.
    QVERIFY(QFile::copy(QStringLiteral(ROMSWEEP_CLI), m_exe->filePath(QStringLiteral("romsweep-cli"))));
    QVERIFY(QFile::setPermissions(m_exe->filePath(QStringLiteral("romsweep-cli")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(QStringLiteral(ARCHIVER), m_exe->filePath(QStringLiteral("romsweep-archiver"))));
    // Only a link to the shipped language files. installLanguageFiles() may take it away without
    // touching the source tree, but nothing may be written through it.
    QVERIFY(QFile::link(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/lang"),
                        m_exe->filePath(QStringLiteral("lang"))));
    testkit::installGuardTables(m_exe->path());
    m_cwd = std::make_unique<testkit::ScratchFolder>();
    QProcess copy;
    // The scratch folder exists already, so cp puts the lists inside it as SISDel/. Being a copy,
    // the lists can be read by path and named in output without involving the source tree.
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-r"), QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel"), m_cwd->path()});
    QVERIFY(copy.waitForFinished() && copy.exitCode() == 0);
    // The backup folder used when no --backups is given. It starts empty, so a restore without an
    // earlier backup finds no archive.
    QVERIFY(QDir().mkdir(m_cwd->file(QStringLiteral("back"))));
    // The name holds a space, so commands run on it also have to carry such a path through
    // arguments, output and log.
    m_firmware = m_cwd->file(QStringLiteral("my firmware"));
    // The target must not exist yet: cp then makes the copy under that name, where an existing
    // folder would receive it as a subfolder "all". The -a option keeps links, modes and times.
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-a"), m_master.filePath(QStringLiteral("all")), m_firmware});
    QVERIFY(copy.waitForFinished() && copy.exitCode() == 0);
}

// Runs after failed tests too. Deleting the scratch folder removes the firmware copy, the backups
// and the firmware locks with it; deleting the program folder removes the log and the staging
// folder.
void TestCli::cleanup() {
    m_cwd.reset();
    m_exe.reset();
}

// Changes a copy of the system environment, so the test's own process keeps its display settings
// and can still open the window beside the program.
QProcessEnvironment TestCli::cliEnvironment() const {
    // No display, and a platform that does not exist: a program that needed one would fail.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    // Expected messages are English, among them the system's own "No such file or directory", and
    // output is decoded as local 8-bit text. This locale fixes both, whatever the machine is set
    // to.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The firmware locks of this test's own.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_cwd->file(QStringLiteral("run")));
    return environment;
}

// A new process with the environment of cliEnvironment() for each call. Nothing carries over from
// one call to the next but what the program wrote to disk, which is how a later run can report an
// earlier one that was stopped.
Result TestCli::cli(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setWorkingDirectory(m_cwd->path());
    return testkit::runProcess(process, m_exe->filePath(QStringLiteral("romsweep-cli")), arguments);
}

// QProcess takes its arguments as QString, which cannot hold the byte E9 alone, so posix_spawn()
// is used with raw bytes. When the program cannot be started, or is ended by a signal, the Result
// comes back as it was constructed, without output.
Result TestCli::cliWithBytes(const QList<QByteArray>& arguments) {
    const QByteArray program = QFile::encodeName(m_exe->filePath(QStringLiteral("romsweep-cli")));
    // The vector owns the bytes and argv only points into them. It is filled completely before the
    // first pointer is taken, and it must stay unchanged until the process has been spawned. The
    // program's own path goes first, as argv[0].
    std::vector<QByteArray> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The non-const data() gives each array a buffer of its own if it was shared, so the pointer
    // stays good as long as that array is not modified.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // The system finds the end of the argument list, and below of the environment, by a null
    // pointer.
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString& variable : cliEnvironment().toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray out = QFile::encodeName(m_cwd->file(QStringLiteral("out.txt")));
    const QByteArray err = QFile::encodeName(m_cwd->file(QStringLiteral("err.txt")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to files and not to pipes, so the process can be waited for first and read
    // afterwards: no pipe can fill up and block it. O_TRUNC drops anything left from an earlier
    // call.
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Result result;
    // The current folder is the scratch folder, as for cli().
    const int started = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return result;
    int status = 0;
    // WEXITSTATUS means something only for a process that ended by itself, so this check has to
    // come before the exit code is read.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return result;
    result.exitCode = WEXITSTATUS(status);
    result.out = QString::fromLocal8Bit(testkit::readFile(QFile::decodeName(out)));
    result.err = QString::fromLocal8Bit(testkit::readFile(QFile::decodeName(err)));
    // The two files are removed again so the scratch folder holds only what the program and the
    // test put there.
    QFile::remove(QFile::decodeName(out));
    QFile::remove(QFile::decodeName(err));
    return result;
}

// A copy of the three-item firmware under a name given as bytes, in the scratch folder.
QString TestCli::copyOfFirmware(const QByteArray& name, const QString& master) {
    // The copy is made under a plain name first, because cp is started through QProcess and could
    // not be given raw bytes. rename() then takes the final name as bytes.
    const QString plain = m_cwd->file(QStringLiteral("copy-in-progress"));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), m_master.filePath(master), plain});
    if (!copy.waitForFinished() || copy.exitCode() != 0)
        return {};
    const QByteArray target = QFile::encodeName(m_cwd->path()) + '/' + name;
    // rename() needs the parent to exist. For "bs/x" the parent is the new folder "bs"; for "bs\x"
    // there is no slash in the name, so the parent is the scratch folder itself and mkdir() fails
    // without harm, which is why its result is not looked at.
    QByteArray parent = target.left(target.lastIndexOf('/'));
    ::mkdir(parent.constData(), 0755);
    if (::rename(QFile::encodeName(plain).constData(), target.constData()) != 0)
        return {};
    return QFile::decodeName(target);
}

// Checks the names and the order that the other tests rely on: 46 items, with filebrowser at index
// 7.
void TestCli::itemsAndScan() {
    const Result items = cli({QStringLiteral("items")});
    QCOMPARE(items.exitCode, 0);
    // Catalogue order, each archive name with the built-in English caption (the shipped
    // English file says "File manager" and "Photo editor").
    QCOMPARE(items.lines().size(), 46);
    QCOMPARE(items.lines().first(), QStringLiteral("settingwizard\tSettings wizard"));
    QCOMPARE(items.lines().at(7), QStringLiteral("filebrowser\tFileBrowser"));
    QCOMPARE(items.lines().at(23), QStringLiteral("ImageEditor\tImage Editor"));
    QCOMPARE(items.lines().last(), QStringLiteral("Blue\tBlue"));

    const Result scan = cli({QStringLiteral("scan"), m_master.filePath(QStringLiteral("three"))});
    QCOMPARE(scan.exitCode, 0);
    QCOMPARE(scan.lines(), (QStringList{"filebrowser", "zip_manager", "Light"}));
    QCOMPARE(scan.err, QString());
    // --present takes what the scan finds; names and captions in any letter case add to it.
    const Result listed = cli(
        {QStringLiteral("list"), m_master.filePath(QStringLiteral("three")), QStringLiteral("--present")});
    // Four names for three items: "file MANAGER" comes from the shipped English file and
    // "FileBrowser" is the built-in caption, and both mean filebrowser. As the output has to equal
    // that of --present, a name given twice must count once and the order given must not matter.
    const Result named =
        cli({QStringLiteral("list"), m_master.filePath(QStringLiteral("three")), QStringLiteral("LIGHT"),
             QStringLiteral("zip manager"), QStringLiteral("file MANAGER"), QStringLiteral("FileBrowser")});
    QCOMPARE(listed.exitCode, 0);
    // Guards the comparison below, which two empty outputs would pass as well.
    QVERIFY(listed.lines().size() > 10);
    QCOMPARE(named.lines(), listed.lines());
}

// Needs the lang link made by init(), so it can be called once in a test. An empty map leaves an
// empty lang folder. A failed check returns from here only; the calling test goes on, though it is
// marked as failed.
void TestCli::installLanguageFiles(const QMap<QString, QString>& files) {
    const QString lang = m_exe->filePath(QStringLiteral("lang"));
    QVERIFY(QFile::remove(lang)); // the link to the shipped files
    QVERIFY(QDir().mkdir(lang));
    // This encoder writes no byte order mark unless asked to, so the bytes FF FE for little-endian
    // UTF-16 are put in front of each file by hand.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    for (auto it = files.begin(); it != files.end(); ++it)
        testkit::writeFile(lang, it.key(), QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(it.value())));
}

void TestCli::itemNamesDoNotDependOnLanguageFiles_data() {
    using Files = QMap<QString, QString>;
    QTest::addColumn<bool>("shipped"); // the shipped lang/ (else the files below, or none)
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("accepted"); // "name=archive name"
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QStringList>("ambiguous");
    // Names that have to work with any language files: the archive name and the built-in caption,
    // in any letter case.
    const QStringList stable{"FileBrowser=filebrowser", "ZIP Manager=zip_manager", "zip_MANAGER=zip_manager"};
    // The word "manager" is only a part of captions, so it has to be refused: names must match
    // whole.
    QTest::newRow("shipped files") << true << Files{} << stable + QStringList{"file MANAGER=filebrowser"}
                                   << QStringList{"manager"} << QStringList{};
    QTest::newRow("no lang folder") << false << Files{} << stable << QStringList{"File manager", "Zip"}
                                    << QStringList{};
    // "File manager" is known only through the shipped English file. With another file in its
    // place that name has to become unknown, while the captions of the new file are accepted.
    QTest::newRow("another English file")
        << false << Files{{"en.lng", "[AppCheck]\r\nFileBrowser=Dateien\r\nZIP Manager=Archiv\r\n"}}
        << stable + QStringList{"dateien=filebrowser", "Archiv=zip_manager"} << QStringList{"File manager"}
        << QStringList{};
    // "Light=" gives an item an empty caption. The empty name in the unknown column makes sure
    // that such a caption does not turn an empty argument into a name for Light.
    QTest::newRow("only the Chinese file names it")
        << false << Files{{"ch.lng", "[AppCheck]\r\nFileBrowser=File manager\r\nLight=\r\n"}}
        << stable + QStringList{"File manager=filebrowser"} << QStringList{"Dateien", ""} << QStringList{};
    // "Tools" and "tools" differ only in letter case, so they are one name given to two items,
    // filebrowser and zip_manager.
    QTest::newRow("files that disagree") << false
                                         << Files{{"en.lng", "[AppCheck]\r\nFileBrowser=Tools\r\n"},
                                                  {"ch.lng", "[AppCheck]\r\nZIP Manager=tools\r\n"}}
                                         << stable << QStringList{} << QStringList{"Tools"};
}

void TestCli::itemNamesDoNotDependOnLanguageFiles() {
    QFETCH(bool, shipped);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, unknown);
    QFETCH(QStringList, ambiguous);
    using Files = QMap<QString, QString>;
    QFETCH(Files, files);
    // Taken while the shipped files are still linked, so it can serve as the reference after
    // installLanguageFiles() has replaced them.
    const Result shippedItems = cli({QStringLiteral("items")});
    if (!shipped)
        installLanguageFiles(files);
    // The same lines, in JSON too, whichever files are there.
    const Result items = cli({QStringLiteral("items")});
    QCOMPARE(items.exitCode, 0);
    QCOMPARE(items.out, shippedItems.out);
    QVERIFY(items.lines().contains(QStringLiteral("filebrowser\tFileBrowser")));
    // The caption in the JSON output must be the built-in one too. Index 7 is filebrowser, as the
    // catalogue order is the same in both forms.
    const QJsonArray jsonItems = jsonOf(cli({QStringLiteral("--json"), QStringLiteral("items")}))
                                     .value(QStringLiteral("items"))
                                     .toArray();
    QCOMPARE(jsonItems.at(7).toObject().value(QStringLiteral("caption")).toString(),
             QStringLiteral("FileBrowser"));

    const QString firmware = m_master.filePath(QStringLiteral("three"));
    for (const QString& pair : accepted) {
        // Splits at the first equals sign: "File manager=filebrowser" gives the name to try and
        // the archive name whose output it has to match.
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString archiveName = pair.section(QLatin1Char('='), 1);
        const Result byName = cli({QStringLiteral("list"), firmware, name});
        const Result byArchiveName = cli({QStringLiteral("list"), firmware, archiveName});
        QVERIFY2(byName.exitCode == 0, qPrintable(name + QStringLiteral(": ") + byName.err));
        QCOMPARE(byName.err, QString());
        // Without this check, two names that both listed nothing would count as agreeing.
        QVERIFY(!byArchiveName.lines().isEmpty());
        QCOMPARE(byName.lines(), byArchiveName.lines());
    }
    for (const QString& name : unknown) {
        const Result result = cli({QStringLiteral("list"), firmware, name});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QStringLiteral("unknown item \"%1\"").arg(name)),
                 qPrintable(result.err));
    }
    // A caption two files give two items names neither: the archive names say which is which.
    for (const QString& name : ambiguous) {
        const Result result = cli({QStringLiteral("list"), firmware, name});
        QCOMPARE(result.exitCode, 2);
        // The message has to offer the archive names of both items, and nothing may be listed on
        // standard output for either.
        QVERIFY2(result.err.contains(QStringLiteral("\"%1\" is ambiguous").arg(name)) &&
                     result.err.contains(QStringLiteral("filebrowser, zip_manager")),
                 qPrintable(result.err));
        QCOMPARE(result.out, QString());
    }
}

void TestCli::refusedLanguageFileIsNamed_data() {
    testkit::addRefusedIniRows();
}

// One language file cannot be used while the other can. For each row, the captions of the readable
// file must go on working, the other file must be named with its reason, and nothing may be taken
// from it.
void TestCli::refusedLanguageFileIsNamed() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // The Chinese file names FileBrowser "File manager"; the English one is refused.
    installLanguageFiles(
        {{QStringLiteral("ch.lng"), QStringLiteral("[AppCheck]\r\nFileBrowser=File manager\r\n")}});
    const QString refused = m_exe->filePath(QStringLiteral("lang/en.lng"));
    QVERIFY(testkit::makeRefusedIniFile(refused, kind, "[AppCheck]\r\nZIP Manager=Zipper\r\n"));
    const QString firmware = m_master.filePath(QStringLiteral("three"));
    // The same two items by archive name. Only the standard output of this run serves as the
    // reference, as the unusable file is already in place and may be reported here as well.
    const Result expected =
        cli({QStringLiteral("list"), firmware, QStringLiteral("filebrowser"), QStringLiteral("zip_manager")});
    // The stable names and the other file's captions still work; the refused file is named
    // with the reason, once.
    const Result result = cli(
        {QStringLiteral("list"), firmware, QStringLiteral("File manager"), QStringLiteral("ZIP Manager")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected.out);
    // The path may appear only once on standard error, even though two names had to be looked up,
    // and the check after this wants the message to come first.
    QCOMPARE(result.err.count(refused), 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("romsweep-cli: ") + refused + QStringLiteral(": ")) &&
                 result.err.contains(reason),
             qPrintable(result.err));
    // Its captions are not taken.
    const Result fromRefused = cli({QStringLiteral("list"), firmware, QStringLiteral("Zipper")});
    QCOMPARE(fromRefused.exitCode, 2);
    QVERIFY2(fromRefused.err.contains(refused) && fromRefused.err.contains(QStringLiteral("unknown item")),
             qPrintable(fromRefused.err));
}

// Each row gives a command line and a part of the message it must cause. Names are relative to the
// scratch folder, where init() has put "my firmware" and SISDel/.
void TestCli::usageErrorsTouchNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString fw = QStringLiteral("my firmware");
    QTest::newRow("no command") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"wipe", fw} << "unknown command \"wipe\"";
    QTest::newRow("unknown option") << QStringList{"--force", "delete", fw, "--all"}
                                    << "unknown option --force";
    // One unknown name has to refuse the whole command, although filebrowser is known and --all
    // would select everything anyway.
    QTest::newRow("unknown item") << QStringList{"delete", fw, "filebrowser", "Snake", "--all"}
                                  << "unknown item \"Snake\"";
    QTest::newRow("unknown item, backup")
        << QStringList{"backup", fw, "zip_manager", "no such app"} << "unknown item \"no such app\"";
    QTest::newRow("no firmware") << QStringList{"delete"} << "firmware folder is missing";
    QTest::newRow("firmware missing") << QStringList{"delete", "no such folder", "--all"} << "no such folder";
    QTest::newRow("firmware a file") << QStringList{"restore", "SISDel/Calc.txt", "--all"} << "not a folder";
    QTest::newRow("firmware empty") << QStringList{"backup", "", "--all"} << "empty";
    QTest::newRow("no items") << QStringList{"delete", fw} << "name the items";
    QTest::newRow("items for scan") << QStringList{"scan", fw, "filebrowser"} << "takes no items";
    QTest::newRow("option without value")
        << QStringList{"delete", fw, "--all", "--backups"} << "--backups needs";
    QTest::newRow("items for survey") << QStringList{"survey", fw, "--all"} << "takes no items";
    QTest::newRow("write-list without survey")
        << QStringList{"list", fw, "Calc", "--write-list", "lists"} << "--write-list belongs to survey";
    // The list folder would lie in the tree that survey only reads, so the command has to refuse
    // before creating it.
    QTest::newRow("write-list inside the firmware")
        << QStringList{"survey", fw, "--write-list", fw + "/lists"} << "inside the firmware";
    QTest::newRow("items-from a missing file")
        << QStringList{"delete", fw, "--items-from", "keep.txt"} << "keep.txt: No such file or directory";
    // The message must give the file and the line, so a wrong name can be found in a long
    // selection. The valid item named beside it must not be deleted.
    QTest::newRow("items-from a file of unknown names")
        << QStringList{"delete", fw, "filebrowser", "--items-from", "SISDel/Calc.txt"}
        << "SISDel/Calc.txt, line 1: unknown item";
    QTest::newRow("items-from a folder") << QStringList{"backup", fw, "--items-from", "SISDel"} << "SISDel: ";
}

void TestCli::usageErrorsTouchNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The firmware lies inside the scratch folder, so the second snapshot covers it again,
    // together with the lists, back/ and the folder for the locks. A refused command may not even
    // leave a lock folder.
    const auto firmwareBefore = snapshot(m_firmware);
    const auto folderBefore = snapshot(m_cwd->path());
    const Result result = cli(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(snapshot(m_firmware), firmwareBefore);
    QCOMPARE(snapshot(m_cwd->path()), folderBefore);
    // No romsweep.log and no temp/ either: a command line that is not accepted must end before
    // logging and staging begin.
    QCOMPARE(testkit::filesBelow(m_exe->path()), (QStringList{"romsweep-archiver", "romsweep-cli"}));
}

void TestCli::dryRunTouchesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // a line the dry run prints
    QTest::newRow("backup") << "backup"
                            << "would write";
    QTest::newRow("delete") << "delete"
                            << "would delete";
    QTest::newRow("restore") << "restore"
                             << "would extract";
}

void TestCli::dryRunTouchesNothing() {
    QFETCH(QString, command);
    QFETCH(QString, expected);
    // Archives to restore from, written by a real backup first.
    QCOMPARE(cli({QStringLiteral("backup"), m_firmware, QStringLiteral("--all")}).exitCode, 0);
    // The snapshots must follow the real backup, which writes archives to back/ and may write to
    // the program folder. As they hold digests, a single record added to the log by the dry run
    // would make the last comparison fail.
    const auto firmwareBefore = snapshot(m_firmware);
    const auto backBefore = snapshot(m_cwd->file(QStringLiteral("back")));
    const auto exeBefore = snapshot(m_exe->path());
    const Result result = cli({command, m_firmware, QStringLiteral("--all"), QStringLiteral("--dry-run")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(expected), qPrintable(result.out.left(2000)));
    QCOMPARE(snapshot(m_firmware), firmwareBefore);
    QCOMPARE(snapshot(m_cwd->file(QStringLiteral("back"))), backBefore);
    QCOMPARE(snapshot(m_exe->path()), exeBefore);
}

// Rebuilds the text output from the JSON document and compares the two line by line, so the forms
// cannot drift apart in figures, order or number of entries.
void TestCli::jsonCarriesTheLinesFigures() {
    const QStringList items{QStringLiteral("--all")};
    // measure: per item bytes and files, the total and the megabytes.
    const Result lines = cli(QStringList{QStringLiteral("measure"), m_firmware} + items);
    const Result json =
        cli(QStringList{QStringLiteral("measure"), m_firmware, QStringLiteral("--json")} + items);
    QCOMPARE(lines.exitCode, 0);
    QCOMPARE(json.exitCode, 0);
    const QJsonObject document = jsonOf(json);
    QCOMPARE(document.value(QStringLiteral("command")).toString(), QStringLiteral("measure"));
    QCOMPARE(document.value(QStringLiteral("ok")).toBool(), true);
    // Files other programs need lead the lines.
    QStringList fromJson;
    // Path to the programs that need it. Filled from the measure document and used again below,
    // where the lines of list carry the same reason as a mark.
    QHash<QString, QString> neededBy;
    for (const QJsonValue& entry : document.value(QStringLiteral("protected")).toArray()) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        neededBy.insert(path, entry.toObject().value(QStringLiteral("needed_by")).toString());
        fromJson.append(QStringLiteral("protected\t") + path + QStringLiteral("\tneeded by ") + neededBy.value(path));
    }
    for (const QJsonValue& item : document.value(QStringLiteral("items")).toArray()) {
        const QJsonObject size = item.toObject();
        fromJson.append(QStringLiteral("%1\t%2\t%3")
                            .arg(size.value(QStringLiteral("item")).toString())
                            .arg(qint64(size.value(QStringLiteral("bytes")).toDouble()))
                            .arg(size.value(QStringLiteral("files")).toInt()));
    }
    const QJsonObject total = document.value(QStringLiteral("total")).toObject();
    fromJson.append(QStringLiteral("total\t%1\t%2")
                        .arg(qint64(total.value(QStringLiteral("bytes")).toDouble()))
                        .arg(total.value(QStringLiteral("files")).toInt()));
    // The megabytes are a string in the document, so the figure can be compared with the printed
    // one without rounding it again.
    fromJson.append(total.value(QStringLiteral("megabytes")).toString() + QStringLiteral(" MB"));
    QCOMPARE(fromJson, lines.lines());
    // One line for each protected file, one for each of the 46 items, and two at the end for the
    // total and the megabytes. The hash counts distinct paths, so a protected file listed twice
    // would fail here.
    QCOMPARE(fromJson.size(), neededBy.size() + 46 + 2);
    QVERIFY(qint64(total.value(QStringLiteral("bytes")).toDouble()) > 0);

    // list: the same paths, each tagged with its item.
    const Result list = cli(QStringList{QStringLiteral("list"), m_firmware} + items);
    const Result listJson =
        cli(QStringList{QStringLiteral("list"), m_firmware, QStringLiteral("--json")} + items);
    QStringList paths;
    for (const QJsonValue& entry : jsonOf(listJson).value(QStringLiteral("entries")).toArray()) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        // A protected path has its reason after a tab in the text output, while the JSON entries
        // hold the bare path, so the mark is added before comparing.
        paths.append(neededBy.contains(path) ? path + QStringLiteral("\tprotected: needed by ") + neededBy.value(path)
                                             : path);
    }
    QCOMPARE(paths, list.lines());
    QCOMPARE(jsonOf(listJson).value(QStringLiteral("protected")), document.value(QStringLiteral("protected")));

    // delete: the count of deleted files matches the line.
    const Result deleted = cli(QStringList{QStringLiteral("delete"), m_firmware, QStringLiteral("--json"),
                                           QStringLiteral("zip_manager")});
    // Exit code 0 also says that no file of this item was kept back: a protected file left in
    // place would have made it 1.
    QCOMPARE(deleted.exitCode, 0);
    const qsizetype count = jsonOf(deleted).value(QStringLiteral("deleted")).toArray().size();
    QVERIFY(count > 0);
    QCOMPARE(cli({QStringLiteral("restore"), m_firmware, QStringLiteral("zip_manager")}).exitCode,
             1); // no archive
}

void TestCli::backupDeleteRestoreBringsEveryFileBack() {
    const auto before = snapshot(m_firmware);
    // The archives must exist before the delete, as they are all that the restore has to work
    // from.
    const Result backup = cli({QStringLiteral("backup"), m_firmware, QStringLiteral("--all")});
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    QCOMPARE(backup.lines().size(), 46);
    QVERIFY2(backup.lines().first().startsWith(QStringLiteral("settingwizard\twritten")),
             qPrintable(backup.lines().first()));
    // Every listed file goes, those other programs need too: the archives bring them all back.
    const Result deleted =
        cli({QStringLiteral("delete"), m_firmware, QStringLiteral("--all"), QStringLiteral("--delete-protected")});
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
    // Makes sure the delete really removed something. If it had done nothing, the comparison after
    // the restore would pass without proving anything.
    QVERIFY(snapshot(m_firmware).size() < before.size() / 2);
    const Result restored = cli({QStringLiteral("restore"), m_firmware, QStringLiteral("--all")});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(restored.lines().size(), 46);
    const auto after = snapshot(m_firmware);
    // Going through the old entries one by one names the first path that is missing or different.
    // The size check after the loop then catches entries that were not there before.
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(after.size(), before.size());
    // Staging leaves nothing behind in the program folder but the lock runs take turns on; the
    // action log lies beside it.
    QCOMPARE(testkit::filesBelow(m_exe->path()),
             (QStringList{"romsweep-archiver", "romsweep-cli", "romsweep.log", "temp/.lock"}));
}

void TestCli::failuresExitOneAndNameThePath() {
    // A backup folder that is a file: every archive fails, each named with the archiver's reason.
    const QString blocked = m_cwd->file(QStringLiteral("blocked"));
    testkit::writeFile(m_cwd->path(), QStringLiteral("blocked"), "a file where the backups should go");
    // The second item is given by its caption, but its archive is named after the archive name:
    // "Calculator" becomes Calc.rsis. Both messages are expected, so the first failure must not
    // end the run.
    const Result backup = cli({QStringLiteral("backup"), m_firmware, QStringLiteral("--backups"), blocked,
                               QStringLiteral("filebrowser"), QStringLiteral("Calculator")});
    QCOMPARE(backup.exitCode, 1);
    QVERIFY2(backup.err.contains(blocked + QStringLiteral("/filebrowser.rsis: ")), qPrintable(backup.err));
    QVERIFY2(backup.err.contains(blocked + QStringLiteral("/Calc.rsis: ")), qPrintable(backup.err));
    // A missing archive is named, and the others are still restored.
    QCOMPARE(cli({QStringLiteral("backup"), m_firmware, QStringLiteral("search")}).exitCode, 0);
    const Result restore =
        cli({QStringLiteral("restore"), m_firmware, QStringLiteral("search"), QStringLiteral("chat")});
    QCOMPARE(restore.exitCode, 1);
    QVERIFY2(restore.err.contains(m_cwd->file(QStringLiteral("back/Chat.rsis")) + QStringLiteral(": ")),
             qPrintable(restore.err));
    // Only the restored item has a line on standard output; the missing archive is reported on
    // standard error. Scripts can thus read the successes alone, even when the exit code is 1.
    QCOMPARE(restore.lines().size(), 1);
    QVERIFY(restore.lines().first().startsWith(QStringLiteral("search\textracted")));
}

// The record column is not the command's name as typed: the log calls restore "Return".
void TestCli::signalStopsTheCommandWithARecord_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("record"); // the command's name in the log
    QTest::newRow("delete, SIGTERM") << "delete" << SIGTERM << "Delete";
    QTest::newRow("backup, SIGINT") << "backup" << SIGINT << "Backup";
    QTest::newRow("restore, SIGTERM") << "restore" << SIGTERM << "Return";
}

void TestCli::signalStopsTheCommandWithARecord() {
    QFETCH(QString, command);
    QFETCH(int, signalNumber);
    QFETCH(QString, record);
    const QString fw = m_firmware;
    const QStringList items = {QStringLiteral("filebrowser"), QStringLiteral("zip_manager")};
    // A restore needs archives to read and files that are missing, so both are prepared by real
    // runs. The snapshots have to be taken after that.
    if (command == QLatin1String("restore")) {
        QCOMPARE(cli(QStringList{QStringLiteral("backup"), fw} + items).exitCode, 0);
        QCOMPARE(cli(QStringList{QStringLiteral("delete"), fw} + items).exitCode, 0);
    }
    const auto before = snapshot(fw);
    const auto backupsBefore = snapshot(m_cwd->file(QStringLiteral("back")));
    // The log held by the test: the command waits to write its started record, after it has
    // taken over SIGINT and SIGTERM and before it touches anything.
    const QString log = m_exe->filePath(QStringLiteral("romsweep.log"));
    // Emptying the log drops the records of the preparing runs, so the text checked at the end
    // comes from the stopped command alone. The file must also exist to be locked.
    testkit::writeFile(m_exe->path(), QStringLiteral("romsweep.log"), "");
    QFile held(log);
    QVERIFY(held.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(held.handle(), LOCK_EX), 0);
    QProcess process;
    process.setWorkingDirectory(m_cwd->path());
    process.start(m_exe->filePath(QStringLiteral("romsweep-cli")), QStringList{command, fw} + items);
    QVERIFY(process.waitForStarted());
    // Wait until it is blocked on the log: /proc/locks shows its lock request as waiting.
    const QByteArray waiting = " " + QByteArray::number(process.processId()) + " ";
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile locks(QStringLiteral("/proc/locks"));
            if (!locks.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : locks.readAll().split('\n'))
                if (line.contains("->") && line.contains(waiting))
                    return true;
            return false;
        }(),
        30000);
    // The signal has to be sent while the command is still blocked, and the lock released only
    // afterwards. The other way round, the command could start on the files before the signal
    // arrived.
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    ::flock(held.handle(), LOCK_UN);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // A normal exit shows that the program handled the signal and ended by itself. The code
    // follows the shell's convention: 128 + 15 = 143 for SIGTERM, 128 + 2 = 130 for SIGINT.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signalNumber);
    // The stop came before the first file: the firmware and the archives are as they were.
    QCOMPARE(snapshot(fw), before);
    QCOMPARE(snapshot(m_cwd->file(QStringLiteral("back"))), backupsBefore);
    const QString name = signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    QVERIFY2(err.contains(QStringLiteral("stopped by ") + name), qPrintable(err));
    // Its started record and a result that says it was stopped.
    const QString text = QString::fromUtf8(testkit::readFile(log));
    QVERIFY2(text.contains(QStringLiteral(" %1 started: ").arg(record)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" %1 stopped: ").arg(record)), qPrintable(text));
    // The log has to end with an empty line, so the stopped run leaves a complete record and not
    // half of one.
    QVERIFY2(text.endsWith(QStringLiteral("\n\n")), qPrintable(text));
    // The next start says so, whatever it is asked.
    const Result next = cli({QStringLiteral("items")});
    // The notice goes to standard error and does not change the exit code, so a script that reads
    // the items is not disturbed by it.
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.err.contains(QStringLiteral("romsweep-cli: The last %1 on %2 did not finish: run it again\n")
                                   .arg(record, fw)),
             qPrintable(next.err));
}

void TestCli::deleteKeepsFilesOthersNeed() {
    // Lists of our own: ZIP Manager's names the New File Service client, which Camera, the
    // message editors and Chat link.
    const QString lists = m_cwd->file(QStringLiteral("mylists"));
    // One list with a needed file and a file of its own, in the form of the shipped lists:
    // backslashes, a leading separator and CRLF line ends.
    testkit::writeFile(lists, QStringLiteral("zip_manager.txt"), "\\sys\\bin\\NewService.dll\r\n\\sys\\bin\\zipman.exe\r\n");
    testkit::writeFile(lists, QStringLiteral("lang/zip_manager.txt"), "");
    const QString fw = m_cwd->file(QStringLiteral("fw2"));
    // The third file, avkon.r01, is named by neither list and has to be there after every delete
    // below.
    for (const char* file : {"resource/avkon.r01", "sys/bin/NewService.dll", "sys/bin/zipman.exe"})
        testkit::writeFile(fw, QLatin1String(file));
    const QString library = fw + QStringLiteral("/sys/bin/NewService.dll");
    // Puts --lists in front and the item at the end of every call, so the same item and lists are
    // used and only the command and its options differ.
    auto run = [&](QStringList arguments) {
        return cli(QStringList{QStringLiteral("--lists"), lists} + arguments + QStringList{QStringLiteral("zip_manager")});
    };

    const Result list = run({QStringLiteral("list"), fw});
    QCOMPARE(list.exitCode, 0);
    // The needed file is listed as well, marked and not hidden, so the reader can see why a later
    // delete keeps it.
    QCOMPARE(list.lines().size(), 2);
    QVERIFY2(list.lines().at(0).startsWith(library + QStringLiteral("\tprotected: needed by ")), qPrintable(list.out));
    QVERIFY(list.lines().at(0).contains(QStringLiteral("Camera")));
    QCOMPARE(list.lines().at(1), fw + QStringLiteral("/sys/bin/zipman.exe"));
    const QJsonArray marked = jsonOf(run({QStringLiteral("--json"), QStringLiteral("list"), fw}))
                                  .value(QStringLiteral("protected"))
                                  .toArray();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.at(0).toObject().value(QStringLiteral("path")).toString(), library);
    QVERIFY(marked.at(0).toObject().value(QStringLiteral("needed_by")).toString().contains(QStringLiteral("Chat")));
    const Result measure = run({QStringLiteral("measure"), fw});
    QCOMPARE(measure.exitCode, 0);
    QVERIFY2(measure.lines().at(0).startsWith(QStringLiteral("protected\t") + library + QStringLiteral("\tneeded by ")),
             qPrintable(measure.out));
    const Result planned = run({QStringLiteral("delete"), QStringLiteral("--dry-run"), fw});
    QCOMPARE(planned.exitCode, 0);
    QVERIFY2(planned.lines().contains(QStringLiteral("would delete\t") + fw + QStringLiteral("/sys/bin/zipman.exe")),
             qPrintable(planned.out));
    QVERIFY2(planned.out.contains(QStringLiteral("would keep\t") + library + QStringLiteral("\tprotected: ")),
             qPrintable(planned.out));
    // All three files are still there, so the dry run has printed its plan without carrying it
    // out.
    QCOMPARE(testkit::filesBelow(fw).size(), 3);

    // Kept by default, named with who needs it, and the run says it did not do everything.
    const Result kept = run({QStringLiteral("delete"), fw});
    // Keeping a file counts as not having done everything asked, so the exit code is 1 although
    // the other file was deleted.
    QCOMPARE(kept.exitCode, 1);
    QVERIFY2(kept.err.contains(library + QStringLiteral(": kept: other programs need it (needed by ")) &&
                 kept.err.contains(QStringLiteral("Camera")),
             qPrintable(kept.err));
    QCOMPARE(testkit::filesBelow(fw), (QStringList{"resource/avkon.r01", "sys/bin/NewService.dll"}));
    // By now only the needed library is left of the item. With the option it goes too, and since
    // nothing is kept any more the exit code is 0.
    const Result deleted = run({QStringLiteral("delete"), QStringLiteral("--delete-protected"), fw});
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
    QCOMPARE(testkit::filesBelow(fw), QStringList{"resource/avkon.r01"});
    // The log is added to by both deletes, so it has to hold the file that was kept and the one
    // deleted although it was needed.
    const QString log = QString::fromUtf8(testkit::readFile(m_exe->filePath(QStringLiteral("romsweep.log"))));
    QVERIFY2(log.contains(QStringLiteral("Delete kept: ") + library + QStringLiteral(": needed by ")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Delete deleted though needed: ") + library), qPrintable(log));
    // Only delete takes the choice.
    QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--delete-protected"), fw}).exitCode, 2);
}

void TestCli::listAndMeasureAgreeWithTheWindow() {
    testkit::ScriptedDialogs dialogs;
    // The window's code reaches its dialogs through this global pointer. It points at a local
    // object and therefore has to be cleared before the test returns.
    platform::setDialogs(&dialogs);
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    // Label4 is compared with this text at the end. It is set here so the comparison does not
    // depend on a language file being loaded.
    form.LblWillBeFreed = QStringLiteral("Will be freed:");
    form.Edit1->setText(m_firmware);
    const QStringList names{QStringLiteral("Light"), QStringLiteral("Adobe Reader"), QStringLiteral("help"),
                            QStringLiteral("My Nokia"), QStringLiteral("zip_manager")};
    // The check boxes of the items named above, so window and program work on the same selection.
    for (int box :
         {catalogue::kCatalogue[41].checkBox, catalogue::kAdobeReaderBox, catalogue::kHelpBox, 16, 1})
        form.CheckBox(box)->setChecked(true);
    // Add fills the list from the checked boxes and Calculate measures what the list holds, so the
    // clicks have to come in this order.
    QTest::mouseClick(form.SpeedButton5, Qt::LeftButton); // Add
    QTest::mouseClick(form.Button2, Qt::LeftButton);      // Calculate
    QCOMPARE(dialogs.shown().size(), 0);

    const Result list = cli(QStringList{QStringLiteral("list"), m_firmware} + names);
    QCOMPARE(list.exitCode, 0);
    QStringList paths; // a line naming a file other programs need ends in a TAB and a mark
    for (const QString& line : list.lines())
        paths.append(line.section(QLatin1Char('\t'), 0, 0));
    QCOMPARE(paths, form.ListBox1Lines->lines());
    const Result measure = cli(QStringList{QStringLiteral("measure"), m_firmware} + names);
    QCOMPARE(measure.exitCode, 0);
    // The last line of measure is the figure in megabytes, which is what the window puts after its
    // caption.
    QCOMPARE(QStringLiteral("Will be freed: ") + measure.lines().last(), form.Label4->text());
    platform::setDialogs(nullptr);
}

TestCli::Changes TestCli::staleLinesAndAnExtraApplication() {
    Changes changes;
    platform::PathResolver resolver;
    // A fixed line, a language line (its file for every code the demo carries) and a theme's.
    const QList<QPair<QString, int>> lines{{QStringLiteral("SISDel/Calc.txt"), 0},
                                           {QStringLiteral("SISDel/lang/zip_manager.txt"), 0},
                                           {QStringLiteral("SISDel/Themes/Pink.txt"), 1}};
    // Each pair is a list file and the index of a line in it, counted from 0: the theme's entry is
    // the second line of Pink.txt.
    for (const auto& [list, number] : lines) {
        const QString line = platform::readTextLines(m_cwd->file(list)).at(number);
        const bool language = list.contains(QStringLiteral("/lang/"));
        // A language line stands for one file per code: code 01 adds ".r01" to the line. All eight
        // have to go before the line finds nothing. Other lines get one empty code, so the loop
        // below runs once for them.
        const QStringList codes = language ? QStringList{"01", "02", "03", "05", "13", "16", "29", "31"}
                                           : QStringList{QString()};
        for (const QString& code : codes) {
            // Some files of this firmware have had their letter case changed, so the path made
            // from the list may not be the one on disk. The resolver supplies the real spelling
            // before the file is removed.
            const QString real =
                resolver.resolve(platform::firmwarePath(m_firmware, QString(line + (language ? QStringLiteral(".r") + code : QString()))));
            // The QtTest checks return without a value and cannot be used in a function that
            // returns one, so a failure here ends the whole run.
            if (!QFile::remove(real))
                qFatal("cannot remove %s for %s", qPrintable(real), qPrintable(line));
        }
        // The list's full path, a tab and the line, the same form staleOf() builds from the
        // survey's JSON, so the two sets can be compared directly.
        changes.staleLines.append(m_cwd->file(list) + QLatin1Char('\t') + line);
    }
    // An application with its registration (the UID in its header), program, resource and
    // private folder.
    const QMap<QString, QByteArray> files{
        {QStringLiteral("private/10003a3f/import/apps/Snake_reg.rsc"),
         commands::registrationHeader(0x2000abcd) + QByteArray(60, 'r')},
        {QStringLiteral("sys/bin/snake.exe"), QByteArray(4000, 'x')},
        {QStringLiteral("resource/apps/snake.rsc"), QByteArray(700, 'c')},
        {QStringLiteral("private/2000abcd/scores.dat"), QByteArray(30, 's')}};
    for (auto it = files.begin(); it != files.end(); ++it)
        testkit::writeFile(m_firmware, it.key(), it.value());
    resolver.clear(); // its listings predate these files
    for (auto it = files.begin(); it != files.end(); ++it) {
        changes.applicationFiles.insert(resolver.resolve(m_firmware + QLatin1Char('/') + it.key()),
                                        it.value().size());
    }
    return changes;
}

void TestCli::surveyReportsStaleLinesAndTheUnknownApplication() {
    auto staleOf = [](const QJsonObject& document) {
        QSet<QString> stale;
        for (const QJsonValue& item : document.value(QStringLiteral("items")).toArray())
            for (const QJsonValue& line : item.toObject().value(QStringLiteral("stale")).toArray())
                stale.insert(line.toObject().value(QStringLiteral("list")).toString() + QLatin1Char('\t') +
                             line.toObject().value(QStringLiteral("line")).toString());
        return stale;
    };
    auto applicationsOf = [](const QJsonObject& document) {
        QMap<QString, QJsonObject> applications;
        for (const QJsonValue& application : document.value(QStringLiteral("unknown_applications")).toArray())
            applications.insert(application.toObject().value(QStringLiteral("name")).toString(),
                                application.toObject());
        return applications;
    };
    // The demo firmware may have stale lines and unknown applications of its own. The survey
    // before the changes is the baseline, and only the difference between the two is held against
    // what was changed.
    const Result before = cli({QStringLiteral("--json"), QStringLiteral("survey"), m_firmware});
    QVERIFY2(before.exitCode == 0, qPrintable(before.err));
    const Changes changes = staleLinesAndAnExtraApplication();
    const auto firmware = snapshot(m_firmware);
    const Result after = cli({QStringLiteral("--json"), QStringLiteral("survey"), m_firmware});
    QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    QCOMPARE(snapshot(m_firmware), firmware); // read only

    const QJsonObject was = jsonOf(before), is = jsonOf(after);
    QCOMPARE(is.value(QStringLiteral("command")).toString(), QStringLiteral("survey"));
    QCOMPARE(is.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(is.value(QStringLiteral("languages")).toVariant().toStringList(),
             (QStringList{"01", "02", "03", "05", "13", "16", "29", "31"}));
    QCOMPARE(is.value(QStringLiteral("items")).toArray().size(), 46);
    // Compared in both directions: the removed files must add exactly these lines, and no line
    // that was stale before may have disappeared.
    QCOMPARE(staleOf(is) - staleOf(was), QSet<QString>(changes.staleLines.begin(), changes.staleLines.end()));
    QCOMPARE(staleOf(was) - staleOf(is), QSet<QString>());

    QMap<QString, QJsonObject> applications = applicationsOf(is);
    const QMap<QString, QJsonObject> known = applicationsOf(was);
    // Takes out each application known before and requires its entry to be unchanged. One missing
    // from the second survey gives an empty object and fails. What is left must be the added one
    // alone.
    for (auto it = known.begin(); it != known.end(); ++it)
        QCOMPARE(applications.take(it.key()), it.value());
    QCOMPARE(applications.keys(), QStringList{"Snake"});
    QMap<QString, qint64> files;
    for (const QJsonValue& file : applications.first().value(QStringLiteral("files")).toArray())
        files.insert(file.toObject().value(QStringLiteral("path")).toString(),
                     qint64(file.toObject().value(QStringLiteral("bytes")).toDouble()));
    QCOMPARE(files, changes.applicationFiles);
    // Program, resource, private file and the registration, which is a header of 16 bytes and 60
    // more: 4806 in all, the figure the text output has to show as well.
    QCOMPARE(qint64(applications.first().value(QStringLiteral("bytes")).toDouble()), 4000 + 700 + 30 + 16 + 60);

    // The firmware's totals are the walk's; the lines say the same as the document.
    const auto tree = snapshot(m_firmware);
    const QJsonObject total = is.value(QStringLiteral("total")).toObject();
    // Going through a QMap gives its values, so this counts all entries that are not folders,
    // links included.
    QCOMPARE(total.value(QStringLiteral("files")).toInteger(),
             qint64(std::count_if(tree.begin(), tree.end(), [](const QByteArray& kind) { return kind != "folder"; })));
    const Result lines = cli({QStringLiteral("survey"), m_firmware});
    QCOMPARE(lines.exitCode, 0);
    QVERIFY2(lines.lines().contains(QStringLiteral("application\tSnake\t4 files\t4806 bytes")),
             qPrintable(lines.out.right(3000)));
    QCOMPARE(lines.lines().first(), QStringLiteral("firmware\t%1\t%2 files\t%3 bytes")
                                        .arg(m_firmware)
                                        .arg(total.value(QStringLiteral("files")).toInteger())
                                        .arg(total.value(QStringLiteral("bytes")).toInteger()));
    // The leading tab and the newline after it make sure the whole line is reported, not just text
    // that begins the same way.
    for (const QString& line : changes.staleLines)
        QVERIFY2(lines.out.contains(QStringLiteral("\t") + line + QLatin1Char('\n')), qPrintable(line));
}

void TestCli::surveyListOpenedInTheWindowDeletesExactlyTheApplication() {
    const Changes changes = staleLinesAndAnExtraApplication();
    const QString lists = m_cwd->file(QStringLiteral("unknown"));
    const Result survey = cli({QStringLiteral("survey"), m_firmware, QStringLiteral("--write-list"), lists});
    QVERIFY2(survey.exitCode == 0, qPrintable(survey.err));
    const QString list = lists + QStringLiteral("/Snake.txt");
    QVERIFY2(survey.lines().contains(QStringLiteral("written\t") + list), qPrintable(survey.out.right(2000)));
    // Kept in memory, because the file is overwritten next to try a second survey and the window
    // needs the original content afterwards.
    const QByteArray written = testkit::readFile(list);
    QVERIFY(written.endsWith("\r\n"));

    // Written again, nothing already there is replaced, and the refusal names the file.
    testkit::writeFile(lists, QStringLiteral("Snake.txt"), "mine");
    const Result again = cli({QStringLiteral("survey"), m_firmware, QStringLiteral("--write-list"), lists});
    // A list that is already there makes the run fail with 1, and its content must stay: it may
    // have been edited by hand since the survey wrote it.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(list + QStringLiteral(": The file exists already")), qPrintable(again.err));
    QCOMPARE(testkit::readFile(list), QByteArray("mine"));
    QVERIFY(QFile::remove(list));
    testkit::writeFile(lists, QStringLiteral("Snake.txt"), written);

    // Opened in the window and deleted there: exactly the application's files go.
    platform::setExecutableFolderForTesting(m_exe->path());
    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    form.Edit1->setText(m_firmware);
    // With no box checked, the opened list is the only thing that can put files into the window's
    // list.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.CheckBox(item.checkBox)->setChecked(false);
    const auto before = snapshot(m_firmware);
    // The answer has to be ready before the click, which asks for the file and goes on within the
    // same call.
    dialogs.answerFile(list);
    form.SpeedButton2->click(); // Open
    QCOMPARE(form.ListBox1Lines->lines().size(), changes.applicationFiles.size());
    form.SpeedButton4->click(); // Delete
    QCOMPARE(dialogs.texts(testkit::ScriptedDialogs::Kind::Error), QStringList());
    auto after = snapshot(m_firmware);
    // Entries that disappeared, under their full paths. Both maps are sorted by key, so equal key
    // lists mean exactly these files went and no folder did. The size check after it shows that
    // nothing was added either.
    QMap<QString, QByteArray> gone;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            gone.insert(m_firmware + QLatin1Char('/') + it.key(), it.value());
    QCOMPARE(gone.keys(), changes.applicationFiles.keys());
    QCOMPARE(after.size(), before.size() - gone.size());
    platform::setDialogs(nullptr);
    platform::setExecutableFolderForTesting(QString());
}

void TestCli::itemsFromTakesTheScansOutput() {
    const QString three = m_master.filePath(QStringLiteral("three"));
    const Result scan = cli({QStringLiteral("scan"), three});
    QCOMPARE(scan.exitCode, 0);
    const QString selection = m_cwd->file(QStringLiteral("keep.txt"));
    // The output of scan is saved unchanged, so the test covers the way a script would use it:
    // scan into a file, perhaps edit that file, and pass it to --items-from.
    testkit::writeFile(m_cwd->path(), QStringLiteral("keep.txt"), scan.out.toUtf8());
    const Result present = cli({QStringLiteral("list"), three, QStringLiteral("--present")});
    const Result fromFile = cli({QStringLiteral("list"), three, QStringLiteral("--items-from"), selection});
    QCOMPARE(fromFile.exitCode, 0);
    QCOMPARE(fromFile.lines(), present.lines());

    // Captions, comments, blank lines and a second file add up; a name twice counts once.
    testkit::writeFile(m_cwd->path(), QStringLiteral("more.txt"),
                       "# what this build drops\r\n\r\n  Calculator  \r\n#Light\r\nFILEBROWSER\r\n");
    // The option is given twice, once with a separate value and once with an equals sign. The
    // selections have to add up and not replace each other.
    const Result both = cli({QStringLiteral("measure"), m_firmware, QStringLiteral("--items-from"), selection,
                             QStringLiteral("--items-from=") + m_cwd->file(QStringLiteral("more.txt"))});
    QCOMPARE(both.exitCode, 0);
    QStringList measured;
    for (const QString& line : both.lines())
        measured.append(line.section(QLatin1Char('\t'), 0, 0));
    // The last two lines, total and megabytes, are cut off. Calc comes from the second file in
    // spite of the blanks around its caption, and FILEBROWSER adds nothing new. Light is there
    // because of the first file; "#Light" is a comment. The order is the catalogue's.
    QCOMPARE(measured.mid(0, measured.size() - 2), (QStringList{"filebrowser", "zip_manager", "Calc", "Light"}));
}

void TestCli::busyFirmwareIsRefusedOrWaitedFor_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("heldThroughLink"); // the holder names the firmware through a link
    QTest::addColumn<QString>("wait");         // --wait; empty: not given
    QTest::addColumn<bool>("releaseWhileWaiting");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("delete refused") << "delete" << false << "" << false << 1;
    QTest::newRow("backup refused, held through a link") << "backup" << true << "" << false << 1;
    QTest::newRow("restore refused") << "restore" << false << "" << false << 1;
    // Half a second is meant to run out while the lock is still held. In the next row 60 seconds
    // is only an upper limit, as the test releases the lock much earlier.
    QTest::newRow("delete waits in vain") << "delete" << false << "0.5" << false << 1;
    QTest::newRow("delete waits for the holder") << "delete" << false << "60" << true << 0;
}

void TestCli::archiverOutlivingItsCommandKeepsTheFirmwareLocked() {
    const QString fw = m_firmware;
    const QStringList items = {QStringLiteral("zip_manager")};
    // The backup needs the real archiver, so it has to be made before that is replaced below.
    QCOMPARE(cli(QStringList{QStringLiteral("backup"), fw} + items).exitCode, 0);
    // An archiver that lists with the real one and takes its time over the extraction, saying
    // who it is first.
    const QString pidFile = m_cwd->file(QStringLiteral("archiver.pid"));
    const QString standIn = m_exe->filePath(QStringLiteral("romsweep-archiver"));
    // The link has to go first. Writing through it would overwrite the archiver in the build
    // folder.
    QVERIFY(QFile::remove(standIn));
    // Called with "l" the script hands over to the real archiver. Otherwise it writes its process
    // number and becomes sleep through exec, which keeps that number, so killing it ends the very
    // process the command started.
    testkit::writeFile(m_exe->path(), QStringLiteral("romsweep-archiver"),
                       QByteArray("#!/bin/sh\n[ \"$1\" = l ] && exec '" ARCHIVER "' \"$@\"\necho $$ > '") +
                           QFile::encodeName(pidFile) + "'\nexec sleep 60\n");
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setWorkingDirectory(m_cwd->path());
    process.start(m_exe->filePath(QStringLiteral("romsweep-cli")), QStringList{QStringLiteral("restore"), fw} + items);
    QVERIFY(process.waitForStarted());
    // Waits until the process number can be read. From then on the command is known to have
    // reached the extraction, with its archiver running.
    QTRY_VERIFY_WITH_TIMEOUT(testkit::readFile(pidFile).trimmed().toInt() > 0, 30000);
    const pid_t archiver = pid_t(testkit::readFile(pidFile).trimmed().toInt());
    // The command is killed; its archiver goes on writing into the firmware.
    const qint64 command = process.processId();
    // SIGKILL cannot be caught, so the command gets no chance to stop its archiver or tidy up.
    QCOMPARE(::kill(pid_t(command), SIGKILL), 0);
    QVERIFY(process.waitForFinished(30000));
    // Must run while the archiver is still alive. The archiver is killed right after it and before
    // the checks, so a failed check does not leave a process sleeping for a minute.
    const Result refused = cli(QStringList{QStringLiteral("delete"), fw} + items);
    ::kill(archiver, SIGKILL);
    QCOMPARE(refused.exitCode, 1);
    // The message still names the killed command and its process number, although that process has
    // ended, because its work on the firmware is still going on.
    QVERIFY2(refused.err.contains(QStringLiteral("busy: Return (romsweep-cli, pid %1) is running on it")
                                      .arg(command)),
             qPrintable(refused.err));
    // Once the archiver has gone, so has the lock.
    const Result deleted = cli(QStringList{QStringLiteral("--wait"), QStringLiteral("10"), QStringLiteral("delete"), fw} + items);
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
}

void TestCli::busyFirmwareIsRefusedOrWaitedFor() {
    QFETCH(QString, command);
    QFETCH(bool, heldThroughLink);
    QFETCH(QString, wait);
    QFETCH(bool, releaseWhileWaiting);
    QFETCH(int, exitCode);
    // The archive has to be made before the lock is taken, since this backup would otherwise be
    // refused itself.
    if (command == QLatin1String("restore"))
        QCOMPARE(cli({QStringLiteral("backup"), m_firmware, QStringLiteral("zip_manager")}).exitCode, 0);
    commands::Locations holding;
    holding.firmware = m_firmware;
    if (heldThroughLink) {
        // Holder and command name the firmware by different paths here. The lock must follow the
        // folder behind the link, or both could work on it at once.
        holding.firmware = m_cwd->file(QStringLiteral("link to firmware"));
        QVERIFY(QFile::link(m_firmware, holding.firmware));
    }
    // The lock folder has to be the one romsweep-cli uses. cliEnvironment() sets XDG_RUNTIME_DIR
    // to "run" in the scratch folder, and the locks are in "romsweep" below it.
    holding.locks = m_cwd->file(QStringLiteral("run/romsweep"));
    // Held through a pointer so the lock can be given up in the middle of the test by resetting
    // it.
    auto lock = std::make_unique<commands::FirmwareLock>(commands::FirmwareLock::take(holding, QStringLiteral("Backup")));
    QVERIFY2(lock->held(), qPrintable(lock->reason()));
    const auto before = snapshot(m_firmware);

    QStringList arguments{command, m_firmware, QStringLiteral("zip_manager")};
    if (!wait.isEmpty())
        arguments << QStringLiteral("--wait") << wait;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setWorkingDirectory(m_cwd->path());
    process.start(m_exe->filePath(QStringLiteral("romsweep-cli")), arguments);
    QVERIFY(process.waitForStarted());
    if (releaseWhileWaiting) {
        // The command must still be running after a second and a half, which shows it is waiting.
        // Only then is the lock released.
        QVERIFY(!process.waitForFinished(1500)); // still waiting for the firmware
        lock.reset();
    }
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    if (exitCode != 0) {
        // Named: the firmware, and who works on it.
        const QString holder =
            QStringLiteral("Backup (test_cli, pid %1)").arg(QCoreApplication::applicationPid());
        QVERIFY2(err.contains(m_firmware + QStringLiteral(": busy: ") + holder + QStringLiteral(" is running on it")),
                 qPrintable(err));
        QCOMPARE(snapshot(m_firmware), before);
    } else {
        QVERIFY2(snapshot(m_firmware).size() < before.size(), qPrintable(err));
    }
    // Once every command has ended, the lock is free again.
    lock.reset();
    // Taken under another action name and released at once, as the result is a temporary object.
    QVERIFY(commands::FirmwareLock::take(holding, QStringLiteral("Delete")).held());
}

// A backslash is a character of a Linux name: the firmware "bs\x" is not the folder x in "bs".
void TestCli::backslashIsPartOfTheFirmwareName() {
    // Every item, so Help's fixed folders are there to be removed too.
    const QString backslashed = copyOfFirmware("bs\\x", QStringLiteral("all"));
    const QString nested = copyOfFirmware("bs/x", QStringLiteral("all"));
    QVERIFY(!backslashed.isEmpty() && !nested.isEmpty());
    const auto nestedBefore = snapshot(nested);
    const auto backslashedBefore = snapshot(backslashed);

    const Result list = cli({QStringLiteral("list"), QStringLiteral("bs\\x"), QStringLiteral("zip_manager"), QStringLiteral("help")});
    QCOMPARE(list.exitCode, 0);
    QVERIFY(!list.lines().isEmpty());
    // The relative name given has to come out as the full path with its backslash kept, followed
    // by a slash before the file's own path.
    for (const QString& line : list.lines())
        QVERIFY2(line.startsWith(backslashed + QLatin1Char('/')), qPrintable(line));

    QCOMPARE(cli({QStringLiteral("backup"), QStringLiteral("bs\\x"), QStringLiteral("zip_manager"), QStringLiteral("help")}).exitCode, 0);
    const Result deleted = cli({QStringLiteral("delete"), QStringLiteral("bs\\x"), QStringLiteral("zip_manager"), QStringLiteral("help")});
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
    QVERIFY(snapshot(backslashed).size() < backslashedBefore.size());
    QCOMPARE(snapshot(nested), nestedBefore);
    // The backup was made under the relative name and is restored under the full path; both have
    // to mean the same firmware.
    const Result restored =
        cli({QStringLiteral("restore"), backslashed, QStringLiteral("zip_manager"), QStringLiteral("help")});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    // Snapshots hold folders too, so this also requires the removed folders to be back, not just
    // the files in them.
    QCOMPARE(snapshot(backslashed), backslashedBefore);
    QCOMPARE(snapshot(nested), nestedBefore);
}

// A name that is not valid UTF-8 reads as U+FFFD and could be mapped to another folder.
void TestCli::firmwareNameThatIsNotUtf8IsRefused() {
    // The byte E9 alone is not valid UTF-8, while EF BF BD is the proper encoding of U+FFFD.
    // Decoded, both names read as n and U+FFFD, so as text they cannot be told apart.
    QVERIFY(!copyOfFirmware("n\xe9").isEmpty());
    QVERIFY(!copyOfFirmware("n\xef\xbf\xbd").isEmpty());
    const QByteArray latin1 = QFile::encodeName(m_cwd->path()) + "/n\xe9";
    const QByteArray replacement = QFile::encodeName(m_cwd->path()) + "/n\xef\xbf\xbd";
    // Counted by bytes, as a path decoded to QString would lead to the wrong one of the two
    // folders. The counts are equal since both are copies of the same firmware.
    const int latin1Files = filesBelowBytes(latin1), replacementFiles = filesBelowBytes(replacement);
    QVERIFY(latin1Files > 0);
    QCOMPARE(replacementFiles, latin1Files);
    // All three commands that write must refuse the name as a usage error and leave both folders
    // alone: the one named and the one its decoded name would point to.
    for (const QByteArray& command : {QByteArray("delete"), QByteArray("backup"), QByteArray("restore")}) {
        const Result result = cliWithBytes({command, latin1, "zip_manager"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QStringLiteral("not valid UTF-8")), qPrintable(result.err));
        QCOMPARE(filesBelowBytes(latin1), latin1Files);
        QCOMPARE(filesBelowBytes(replacement), replacementFiles);
    }
    // The folder whose name really is U+FFFD reads the same as the other: refused as well.
    const Result ambiguous = cliWithBytes({"delete", replacement, "zip_manager"});
    QCOMPARE(ambiguous.exitCode, 2);
    QVERIFY2(ambiguous.err.contains(QStringLiteral("cannot be named exactly")), qPrintable(ambiguous.err));
    QCOMPARE(filesBelowBytes(replacement), replacementFiles);
    // Once the other is renamed, the name means one folder and is used.
    const QByteArray renamed = QFile::encodeName(m_cwd->path()) + "/n-latin1";
    // Renamed by bytes as well. After this only one folder in the scratch folder reads as n and
    // U+FFFD.
    QCOMPARE(::rename(latin1.constData(), renamed.constData()), 0);
    const Result deleted = cliWithBytes({"delete", replacement, "zip_manager"});
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
    QVERIFY(filesBelowBytes(replacement) < replacementFiles);
    // The renamed folder must keep all its files: the delete may reach only the folder whose name
    // was given.
    QCOMPARE(filesBelowBytes(renamed), latin1Files);
}

// The test needs a full application object of its own, because two of the tests open the window
// and click in it. The environment without a display is given only to the processes it starts.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
