// The core reads the listing of our own ZIP archives in-process with the archiver's code; it
// must give what the archiver's list command gives through its output, archive for archive,
// and leave everything else (other formats, failures) to the archiver.
#include "commands/ArchiveEntries.h"
#include "platform/Paths.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// A non-zero exit fails the current test with the program's stderr as the reason. A failed
// QVERIFY2 returns from this helper, not from its caller.
void run(const QString& folder, const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    const testkit::ProcessResult result = testkit::runProcess(process, program, arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(program + QLatin1Char(' ') + result.err));
}

// The sizes are compared before the loop, because a mismatch returns there and keeps
// byArchiver.entries[i] in range. timeSpec needs its own check: two QDateTime values are equal
// when they mean the same instant, whatever their time specification.
void compareListings(const commands::ArchiveListing& inProcess, const commands::ArchiveListing& byArchiver) {
    QCOMPARE(inProcess.ok, byArchiver.ok);
    QCOMPARE(inProcess.message, byArchiver.message);
    QCOMPARE(inProcess.entries.size(), byArchiver.entries.size());
    for (qsizetype i = 0; i < inProcess.entries.size(); ++i) {
        const commands::ArchiveEntry& ours = inProcess.entries[i];
        const commands::ArchiveEntry& theirs = byArchiver.entries[i];
        QCOMPARE(ours.name, theirs.name);
        QCOMPARE(ours.type, theirs.type);
        QCOMPARE(ours.size, theirs.size);
        QCOMPARE(ours.crc, theirs.crc);
        QCOMPARE(ours.modified, theirs.modified);
        QCOMPARE(ours.modified.timeSpec(), theirs.modified.timeSpec());
    }
}

} // namespace

// Each row builds an archive with a shell script and lists it twice, once with the archiver found
// beside the executable and once with its path given, and asks for equal results. init supplies
// the program folder that the first way needs; cleanup takes the override back before that folder
// is deleted.
class TestArchiveListing : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void sameAsTheListCommand_data();
    void sameAsTheListCommand();

  private:
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    std::unique_ptr<QTemporaryDir> m_exe;
};

void TestArchiveListing::init() {
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    // The program folder holds our archiver, as a ready-to-run folder does.
    m_exe = std::make_unique<QTemporaryDir>();
    // A link under the name the archiver has in a program folder is enough; nothing is copied.
    QVERIFY(QFile::link(QStringLiteral(ROMSWEEP_ARCHIVER), m_exe->path() + QStringLiteral("/romsweep-archiver")));
    platform::setExecutableFolderForTesting(m_exe->path());
}

void TestArchiveListing::cleanup() {
    platform::setExecutableFolderForTesting(QString());
    m_exe.reset();
    m_scratch.reset();
}

void TestArchiveListing::sameAsTheListCommand_data() {
    QTest::addColumn<QString>("make"); // a shell script run in back/ that makes `archive`
    QTest::addColumn<int>("entries");  // what the listing holds; -1: it fails
    // The files lie in src, beside back/, and -ep1 drops that part of the path. The two files give
    // two entries, and their folders get none.
    QTest::newRow("our archive") << QStringLiteral(
        "mkdir -p ../src/Sys/Bin ../src/Data && printf one > ../src/Sys/Bin/A.dll && printf 'ü' > '../src/Data/Ärger ü.txt' && "
        "touch -d 2001-02-03T04:05:06 ../src/Data/*.txt && " ROMSWEEP_ARCHIVER " a -o+ -ep1 -r archive '../src\\*'") << 2;
    QTest::newRow("DOS times, odd names, a folder") << QStringLiteral(
        "python3 - <<'PY'\n"
        "import zipfile\n"
        "with zipfile.ZipFile('archive', 'w') as z:\n"
        "    z.writestr(zipfile.ZipInfo('win\\\\name.txt', (1999, 12, 31, 23, 59, 58)), b'1')\n"
        "    z.writestr(zipfile.ZipInfo('tab\\there', (2021, 6, 1, 12, 0, 0)), b'22')\n"
        "    z.writestr('folder/', b'')\n"
        "PY") << 3;
    // The folder counts as well: t/ and t/a make two.
    QTest::newRow("a tar archive, which the archiver reads") << QStringLiteral(
        "mkdir -p t && printf x > t/a && tar -cf archive t") << 2;
    QTest::newRow("a damaged central directory") << QStringLiteral(
        "printf 'PK\\005\\006\\0\\0\\0\\0\\001\\0\\001\\0\\377\\377\\0\\0\\0\\0\\0\\0\\0\\0' > archive") << -1;
    QTest::newRow("an empty file") << QStringLiteral(": > archive") << -1;
    // Without a script the file is not made, so both ways have to report the missing archive in
    // the same words.
    QTest::newRow("no archive at all") << QString() << -1;
}

void TestArchiveListing::sameAsTheListCommand() {
    QFETCH(QString, make);
    QFETCH(int, entries);
    const QString back = m_scratch->file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(back));
    if (!make.isEmpty())
        run(back, QStringLiteral("sh"), {QStringLiteral("-c"), make});
    const QString archive = back + QStringLiteral("/archive");

    commands::Locations own; // the archiver beside the executable: read in-process where it can be
    commands::Locations named;
    named.archiver = QStringLiteral(ROMSWEEP_ARCHIVER); // always the archiver's output
    const commands::ArchiveListing inProcess = commands::listArchive(own, archive);
    const commands::ArchiveListing byArchiver = commands::listArchive(named, archive);
    compareListings(inProcess, byArchiver);
    QCOMPARE(inProcess.ok, entries >= 0);
    // A failed listing, marked -1 in the data, has to come back without entries.
    QCOMPARE(inProcess.entries.size(), qsizetype(std::max(entries, 0)));
    // Neither way of listing may leave a lock file beside the archive; Hidden is set so that one
    // with a leading dot would show.
    QCOMPARE(QDir(back).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".lock")), QStringList());
}

QTEST_GUILESS_MAIN(TestArchiveListing)
#include "test_archive_listing.moc"
