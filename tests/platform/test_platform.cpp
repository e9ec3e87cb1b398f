// The platform layer: paths, case-insensitive file tests, text files, the error handler.
#include "platform/ErrorHandler.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/bytes/Paths.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::PathResolver;
using testkit::writeFile;

// Checks the platform layer against real files, links, pipes and sockets, and against Qt's own
// answers where Qt has an equivalent. Most tests build a small tree in a temporary folder, call
// one platform function on it and compare paths, bytes or errors. The resolver tests go further
// and ask twice, or change the disk between questions, because a listing made for one question
// also serves later ones. The class has no fields, so the tests share only what belongs to the
// process: the current folder, the installed dialogs and whatever listings outlive a resolver.
class TestPlatform : public QObject {
    Q_OBJECT
  private slots:
    // QtTest pairs the slots by name: a slot ending in _data fills a table, and the slot without
    // that ending then runs once for each row. The names of a pair must therefore be changed
    // together. Column names and types must also match the QFETCH lines, which look them up at run
    // time, not at compile time.
    void resolvesIgnoringLetterCase_data();
    void resolvesIgnoringLetterCase();
    void fileTestsTellFilesFromFolders();
    void resolverPrefersExactSpellingAndSeesNewFilesAfterClear();
    void statusTellsKindSizeAndRealSpelling_data();
    void statusTellsKindSizeAndRealSpelling();
    void listedFolderAnswersItsNamesAsASnapshot();
    void statusInManyListedFolders();
    void laterResolverSeesChangesToAListedFolder_data();
    void laterResolverSeesChangesToAListedFolder();
    void resolvesRelativePathsAgainstCurrentFolder();
    void resolverTriesEveryFolderSpelling();
    void splitsLines_data();
    void splitsLines();
    void decodesByteOrderMarks_data();
    void decodesByteOrderMarks();
    void readingMissingFileNamesFileAndReason();
    void refusesFilesThatAreNoRegularFiles_data();
    void refusesFilesThatAreNoRegularFiles();
    void iniWriteKeepsBytesOfUnchangedLines_data();
    void iniWriteKeepsBytesOfUnchangedLines();
    void writesAnsiLinesWithCrLfAndFailsClearly();
    void insideFolderFoldsDots_data();
    void insideFolderFoldsDots();
    void insideFolderIgnoringCase();
    void cleanNativeAgreesWithCleanPath();
    void cleanNativeAgreesWithCleanPathOnEveryShortPath();
    void bytePathsFollowTheSameRules_data();
    void bytePathsFollowTheSameRules();
    void bytePathsKeepBytesThatAreNoUtf8();
    void rowFoldersAgreeWithFoldingEachRow();
    void handlerExceptionShowsOneBoxAndReturns();
    void copiesWithoutReplacing();
    void opensBelowAFolderWithoutFollowingLinks();
    void linkOnTheWayIsSeenBelowTheRootOnly();
    void listingIsKeptOnlyWellAfterTheLastChange_data();
    void listingIsKeptOnlyWellAfterTheLastChange();
};

// One file is created per row, so a match can come only from that file or the folders above it.
// The asked path is written in the firmware's style, starting with a separator, and is placed
// below the temporary folder by the test.
void TestPlatform::resolvesIgnoringLetterCase_data() {
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected"); // relative to the firmware; empty: no match
    // The question stops at a folder, so this row also shows that resolve() answers for folders
    // and not just for files.
    QTest::newRow("fixed folder literal") << "resource/xhtml/index.htm"
                                          << "\\Resource\\XHTML"
                                          << "resource/xhtml";
    QTest::newRow("file under upper-case folders") << "SYS/BIN/calc.exe"
                                                   << "\\sys\\bin\\Calc.EXE"
                                                   << "SYS/BIN/calc.exe";
    // The only row asked with forward slashes: both separators must lead to the same file.
    QTest::newRow("exact spelling") << "sys/bin/a.dll"
                                    << "/sys/bin/a.dll"
                                    << "sys/bin/a.dll";
    QTest::newRow("missing file") << "sys/bin/a.dll"
                                  << "\\sys\\bin\\b.dll"
                                  << "";
    QTest::newRow("missing folder") << "sys/bin/a.dll"
                                    << "\\sys\\lib\\a.dll"
                                    << "";
    // The path goes on below a.dll, which is a regular file. A match on the first three names is
    // not enough, so the answer is empty.
    QTest::newRow("through a file") << "sys/bin/a.dll"
                                    << "\\sys\\bin\\a.dll\\x"
                                    << "";
    // The ends of the A-Z range fold like the rest.
    QTest::newRow("Z and A in other letter case") << "sys/Zip/zAp.dll"
                                                  << "\\SYS\\zIP\\ZaP.dll"
                                                  << "sys/Zip/zAp.dll";
    // Cyrillic letters must fold too, in folder and file name alike; a comparison that folds only
    // A-Z would pass the rows above and fail here.
    QTest::newRow("beyond ASCII") << "resource/Справка/Файл.htm"
                                  << "\\RESOURCE\\СПРАВКА\\файл.HTM"
                                  << "resource/Справка/Файл.htm";
}

void TestPlatform::resolvesIgnoringLetterCase() {
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QTemporaryDir fw;
    writeFile(fw.path(), onDisk);
    PathResolver resolver;
    const QString actual = resolver.resolve(platform::firmwarePath(fw.path(), asked));
    // The empty case is kept apart because joining an empty expectation to the root would give the
    // temporary folder with a slash, not "no match". On a match the answer carries the spelling on
    // disk, so "\sys\bin\Calc.EXE" comes back ending in SYS/BIN/calc.exe.
    QCOMPARE(actual, expected.isEmpty() ? QString() : fw.path() + QLatin1Char('/') + expected);
}

// The two resolver questions must exclude each other: a path that exists as a folder is no file,
// and the reverse. Each is asked in a letter case that differs from the disk, so a wrong "no"
// could also come from a failed match.
void TestPlatform::fileTestsTellFilesFromFolders() {
    QTemporaryDir fw;
    writeFile(fw.path(), QStringLiteral("Resource/avkon.r01"));
    PathResolver resolver;
    QVERIFY(resolver.isFile(platform::firmwarePath(fw.path(), u"\\resource\\AVKON.R01")));
    QVERIFY(!resolver.isFile(platform::firmwarePath(fw.path(), u"\\resource")));
    QVERIFY(resolver.isDirectory(platform::firmwarePath(fw.path(), u"\\RESOURCE")));
    QVERIFY(!resolver.isDirectory(platform::firmwarePath(fw.path(), u"\\resource\\avkon.r01")));
    // The name differs from avkon.r01 by one missing digit, so a loose match of the extension
    // would show here.
    QVERIFY(!resolver.isFile(platform::firmwarePath(fw.path(), u"\\resource\\avkon.r1")));
    // existsAsFile() is given the exact spelling, as no resolver stands between it and the disk.
    QVERIFY(platform::existsAsFile(fw.path() + QStringLiteral("/Resource/avkon.r01")));
    QVERIFY(!platform::existsAsFile(fw.path() + QStringLiteral("/Resource")));
}

// Two names that differ only in letter case must be able to exist side by side, so this test needs
// a file system that tells them apart. On one that does not, the second write would hit the first
// file.
void TestPlatform::resolverPrefersExactSpellingAndSeesNewFilesAfterClear() {
    QTemporaryDir fw;
    writeFile(fw.path(), QStringLiteral("data/Note.txt"), "upper");
    writeFile(fw.path(), QStringLiteral("data/note.txt"), "lower");
    PathResolver resolver;
    QCOMPARE(resolver.resolve(platform::firmwarePath(fw.path(), u"\\data\\note.txt")),
             fw.path() + QStringLiteral("/data/note.txt"));
    QCOMPARE(resolver.resolve(platform::firmwarePath(fw.path(), u"\\data\\Note.txt")),
             fw.path() + QStringLiteral("/data/Note.txt"));
    // Asking before the file exists matters: the failed search leaves the resolver with knowledge
    // of the folder that is now out of date. Without the clear() below, the new file could stay
    // hidden behind it.
    QVERIFY(resolver.resolve(platform::firmwarePath(fw.path(), u"\\data\\LATE.txt")).isEmpty());
    writeFile(fw.path(), QStringLiteral("data/late.txt"));
    resolver.clear();
    QCOMPARE(resolver.resolve(platform::firmwarePath(fw.path(), u"\\data\\LATE.txt")),
             fw.path() + QStringLiteral("/data/late.txt"));
}

// Links are the odd rows here: the kind is that of the target, while the size is given as 0. The
// link to App.dll therefore counts as a file, yet does not report the 5 bytes of its target.
void TestPlatform::statusTellsKindSizeAndRealSpelling_data() {
    QTest::addColumn<QString>("asked");    // below the firmware folder
    QTest::addColumn<QString>("expected"); // relative to the firmware; empty: nothing there
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<bool>("isLink");
    QTest::addColumn<qint64>("size");
    QTest::newRow("file, exact") << "\\Sys\\Bin\\App.dll"
                                 << "Sys/Bin/App.dll" << true << false << false << qint64(5);
    QTest::newRow("file, other case") << "\\sys\\BIN\\app.DLL"
                                      << "Sys/Bin/App.dll" << true << false << false << qint64(5);
    // The trailing backslash must not reach the answer: the expected path ends in "Sys/Bin"
    // without a separator.
    QTest::newRow("folder, other case") << "\\SYS\\bin\\"
                                        << "Sys/Bin" << false << true << false << qint64(0);
    QTest::newRow("empty file") << "\\sys\\bin\\EMPTY.txt"
                                << "Sys/Bin/empty.txt" << true << false << false << qint64(0);
    QTest::newRow("link to a file") << "\\sys\\bin\\Link.dll"
                                    << "Sys/Bin/link.dll" << true << false << true << qint64(0);
    // A link whose target is missing still has a status, with both kinds false and isLink true.
    // Callers can thus tell it from a name that is not there at all, for which status() has no
    // value.
    QTest::newRow("dangling link") << "\\sys\\bin\\gone.dll"
                                   << "Sys/Bin/gone.dll" << false << false << true << qint64(0);
    // For the rows with nothing there, the two kind columns are still compared through isFile()
    // and isDirectory(); the isLink and size values only fill the row.
    QTest::newRow("missing") << "\\sys\\bin\\none.dll"
                             << "" << false << false << false << qint64(0);
    QTest::newRow("missing folder") << "\\sys\\lib\\App.dll"
                                    << "" << false << false << false << qint64(0);
}

void TestPlatform::statusTellsKindSizeAndRealSpelling() {
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QFETCH(bool, isFile);
    QFETCH(bool, isDirectory);
    QFETCH(bool, isLink);
    QFETCH(qint64, size);
    QTemporaryDir fw;
    // Five bytes, the size that the App.dll rows expect.
    writeFile(fw.path(), QStringLiteral("Sys/Bin/App.dll"), "12345");
    writeFile(fw.path(), QStringLiteral("Sys/Bin/empty.txt"), QByteArray());
    QVERIFY(QFile::link(fw.path() + QStringLiteral("/Sys/Bin/App.dll"),
                        fw.path() + QStringLiteral("/Sys/Bin/link.dll")));
    // The target "nothing" is never created, which makes gone.dll a dangling link.
    QVERIFY(QFile::link(fw.path() + QStringLiteral("/Sys/Bin/nothing"),
                        fw.path() + QStringLiteral("/Sys/Bin/gone.dll")));
    // Asked twice: first through stats and a fresh listing, then from the listing already made.
    PathResolver resolver;
    for (int pass = 0; pass < 2; ++pass) {
        const auto status = resolver.status(platform::firmwarePath(fw.path(), asked));
        QCOMPARE(status.has_value(), !expected.isEmpty());
        // The short questions must agree with status() on the same path, also when there is no
        // status and both have to be false.
        QCOMPARE(resolver.isFile(platform::firmwarePath(fw.path(), asked)), isFile);
        QCOMPARE(resolver.isDirectory(platform::firmwarePath(fw.path(), asked)), isDirectory);
        // Without a value there is nothing further to compare, and reading through the empty
        // optional would be undefined. The loop goes on so that the second pass is still made.
        if (!status)
            continue;
        QCOMPARE(status->path, fw.path() + QLatin1Char('/') + expected);
        QCOMPARE(status->isFile, isFile);
        QCOMPARE(status->isDirectory, isDirectory);
        QCOMPARE(status->isLink, isLink);
        QCOMPARE(status->size, size);
    }
}

// The two notes have different sizes, 2 and 5 bytes, so a size tells which of the two spellings
// was really looked up. The test then changes the folder behind the resolver's back to fix what a
// listing may and may not hide.
void TestPlatform::listedFolderAnswersItsNamesAsASnapshot() {
    QTemporaryDir fw;
    writeFile(fw.path(), QStringLiteral("data/Note.txt"), "UP");
    writeFile(fw.path(), QStringLiteral("data/note.txt"), "lower");
    writeFile(fw.path(), QStringLiteral("data/Gone.txt"));
    writeFile(fw.path(), QStringLiteral("data/sub/x.txt"));
    const QString data = fw.path() + QStringLiteral("/data/");
    PathResolver resolver;
    // A name in another letter case makes the resolver list the folder.
    QCOMPARE(resolver.resolve(data + QStringLiteral("GONE.TXT")), data + QStringLiteral("Gone.txt"));
    // Names are then looked up in the listing, exact spelling first.
    QCOMPARE(resolver.status(data + QStringLiteral("note.txt")).value().size, qint64(5));
    QCOMPARE(resolver.status(data + QStringLiteral("Note.txt")).value().size, qint64(2));
    QCOMPARE(resolver.resolve(data + QStringLiteral("Note.txt")), data + QStringLiteral("Note.txt"));
    QCOMPARE(resolver.resolve(data + QStringLiteral("note.txt")), data + QStringLiteral("note.txt"));
    // The folder is found through the listing of data/, while the file below it in the next check
    // needs a listing of sub/ as well.
    QVERIFY(resolver.isDirectory(data + QStringLiteral("SUB")));
    QVERIFY(resolver.isFile(data + QStringLiteral("Sub/X.txt")));

    // Removed after the listing: status() finds nothing there, in any spelling.
    QVERIFY(QFile::remove(data + QStringLiteral("Gone.txt")));
    // The name is still in the listing made earlier, so the listing alone cannot give this answer:
    // status() has to notice that the file itself has gone.
    QVERIFY(!resolver.status(data + QStringLiteral("Gone.txt")));
    QVERIFY(!resolver.isFile(data + QStringLiteral("gone.TXT")));
    // Made after the listing: not seen until clear(), even in its exact spelling.
    writeFile(fw.path(), QStringLiteral("data/late.txt"));
    // The file is on disk in exactly this spelling, but the listing does not have it. Within one
    // resolver the set of names stays as it was when listed, whichever spelling is asked.
    QVERIFY(!resolver.status(data + QStringLiteral("late.txt")));
    resolver.clear();
    // After clear() the folder is listed afresh, so the new file is found even in another letter
    // case.
    QCOMPARE(resolver.status(data + QStringLiteral("LATE.txt")).value().path,
             data + QStringLiteral("late.txt"));
}

// Listings of unchanged folders are kept from one resolver (one command) to the next; a folder
// changed in any way in between is listed again.
void TestPlatform::laterResolverSeesChangesToAListedFolder_data() {
    // Names the branch of the test that alters the folder between the two resolvers; a value that
    // matches no comparison there falls into the last branch, "replace".
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("asked");    // below data/, in another letter case
    QTest::addColumn<QString>("expected"); // below data/; empty: nothing there
    QTest::newRow("file added") << "add"
                                << "NEW.TXT"
                                << "New.txt";
    QTest::newRow("file removed") << "remove"
                                  << "OLD.TXT"
                                  << "";
    // With the modification time put back, that time no longer gives the rename away. Setting
    // times itself updates the folder's status change time, which a program cannot set back this
    // way.
    QTest::newRow("renamed, folder times put back") << "rename"
                                                    << "OTHER.TXT"
                                                    << "Other.txt";
    // The path stays the same but leads to another folder, so a listing remembered by path alone
    // would answer for the old one. The next row asks the opposite question: the old name must not
    // survive.
    QTest::newRow("folder replaced") << "replace"
                                     << "FRESH.TXT"
                                     << "Fresh.txt";
    QTest::newRow("folder replaced, old name") << "replace"
                                               << "OLD.TXT"
                                               << "";
}

void TestPlatform::laterResolverSeesChangesToAListedFolder() {
    QFETCH(QString, change);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QTemporaryDir fw;
    writeFile(fw.path(), QStringLiteral("data/Old.txt"));
    const QString data = fw.path() + QStringLiteral("/data/");
    // A folder is kept only once its last change lies a little in the past.
    QTest::qWait(300);
    {
        // The inner block ends this resolver before the change is made. Whatever the later one
        // knows about the folder can then come only from listings kept outside a resolver, not
        // from the object itself.
        PathResolver first;
        QCOMPARE(first.resolve(data + QStringLiteral("OLD.TXT")), data + QStringLiteral("Old.txt"));
    }
    // The folder's times are taken before the change, since the rename branch needs the old values
    // to put back.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(data).constData(), &before), 0);
    if (change == QLatin1String("add")) {
        writeFile(fw.path(), QStringLiteral("data/New.txt"));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(data + QStringLiteral("Old.txt")));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(data + QStringLiteral("Old.txt"), data + QStringLiteral("Other.txt")));
        // utimensat() takes the access time first and the modification time second.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(data).constData(), times, 0), 0);
    } else {
        // Moving the folder aside keeps Old.txt, but under data.old; writing Fresh.txt then
        // creates a new data/ that holds nothing else. That is why OLD.TXT must give no match.
        QVERIFY(QDir(fw.path()).rename(QStringLiteral("data"), QStringLiteral("data.old")));
        writeFile(fw.path(), QStringLiteral("data/Fresh.txt"));
    }
    PathResolver later;
    // The question is in another letter case, so the exact path does not exist on disk and a plain
    // file test cannot answer it; the names of the folder are needed.
    QCOMPARE(later.resolve(data + asked), expected.isEmpty() ? QString() : data + expected);
}

void TestPlatform::statusInManyListedFolders() {
    // More listed folders than the resolver keeps open: the later ones are stat'ed by path.
    QTemporaryDir fw;
    const int folders = 100;
    // File i holds i + 1 bytes, so the sizes run from 1 to 100 and no two are alike. If the
    // resolver mixed up two folders, the size would show it even though all files have the same
    // name.
    for (int i = 0; i < folders; ++i)
        writeFile(fw.path(), QStringLiteral("d%1/File.dat").arg(i), QByteArray(i + 1, 'x'));
    PathResolver resolver;
    // The second pass asks for the same files once all the folders have been visited, so it covers
    // folders listed early as well as late.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < folders; ++i) {
            const auto status = resolver.status(fw.path() + QStringLiteral("/D%1/FILE.DAT").arg(i));
            QVERIFY(status);
            QCOMPARE(status->path, fw.path() + QStringLiteral("/d%1/File.dat").arg(i));
            QCOMPARE(status->size, qint64(i + 1));
        }
    }
}

// A relative question gets a relative answer: the result has the spelling on disk but no folder
// put in front. The scratch folder must be the current one for either check to hold.
void TestPlatform::resolvesRelativePathsAgainstCurrentFolder() {
    testkit::ScratchFolder scratch;
    writeFile(scratch.path(), QStringLiteral("SISDel/Themes/Dark.txt"));
    PathResolver resolver;
    QCOMPARE(resolver.resolve(QStringLiteral("sisdel/themes/dark.TXT")),
             QStringLiteral("SISDel/Themes/Dark.txt"));
    QVERIFY(resolver.isFile(QStringLiteral("SISDel/Themes/Dark.txt")));
}

// On disk are Private/Data, private/other and private/DATA, so "PRIVATE/data" fits two folders,
// each holding one of the files asked for. A search that settled on the first fitting folder would
// miss either Mixed.TXT or y.txt; it has to go back and try the other.
void TestPlatform::resolverTriesEveryFolderSpelling() {
    // PRIVATE matches two folders: whichever is listed first, one of the names lies in the
    // other, and a folder below matches in two spellings as well.
    QTemporaryDir fw;
    writeFile(fw.path(), QStringLiteral("Private/Data/Mixed.TXT"), "abc");
    writeFile(fw.path(), QStringLiteral("private/other/x.txt"));
    writeFile(fw.path(), QStringLiteral("private/DATA/y.txt"));
    const QString root = fw.path() + QLatin1Char('/');
    PathResolver resolver;
    for (int pass = 0; pass < 2; ++pass) { // the second from the listings of the first
        QCOMPARE(resolver.resolve(root + QStringLiteral("PRIVATE/data/mixed.txt")),
                 root + QStringLiteral("Private/Data/Mixed.TXT"));
        QCOMPARE(resolver.status(root + QStringLiteral("PRIVATE/data/MIXED.txt")).value().size, qint64(3));
        QVERIFY(resolver.isFile(root + QStringLiteral("PRIVATE/OTHER/X.TXT")));
        QCOMPARE(resolver.resolve(root + QStringLiteral("PRIVATE/data/Y.txt")),
                 root + QStringLiteral("private/DATA/y.txt"));
        // Every fitting folder has to be tried before the answer is "no match", and a miss must
        // not spoil the second pass.
        QVERIFY(resolver.resolve(root + QStringLiteral("PRIVATE/data/none.txt")).isEmpty());
    }
}

// A break ends a line instead of separating two. Three lines thus come out whether or not the last
// one has a break, and no empty line is added after a final one.
void TestPlatform::splitsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    const QStringList abc{QStringLiteral("\\a"), QStringLiteral("\\b"), QStringLiteral("\\c")};
    QTest::newRow("CR LF with final break") << "\\a\r\n\\b\r\n\\c\r\n" << abc;
    QTest::newRow("lone LF") << "\\a\n\\b\n\\c\n" << abc;
    QTest::newRow("lone CR") << "\\a\r\\b\r\\c\r" << abc;
    QTest::newRow("no final break") << "\\a\r\n\\b\n\\c" << abc;
    QTest::newRow("empty text") << "" << QStringList();
    // One break ends one line, which is empty. The row above has no break and no text, and so no
    // line at all.
    QTest::newRow("only a break") << "\r\n" << QStringList{QString()};
    QTest::newRow("empty line kept") << "\\a\n\n\\c"
                                     << QStringList{QStringLiteral("\\a"), QString(), QStringLiteral("\\c")};
    // Only CR followed by LF counts as one break. In the order LF, CR each stands alone, which
    // leaves an empty line between "\a" and "\c".
    QTest::newRow("LF CR is two breaks")
        << "\\a\n\r\\c" << QStringList{QStringLiteral("\\a"), QString(), QStringLiteral("\\c")};
}

void TestPlatform::splitsLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(platform::splitLines(text), lines);
}

// The mark chooses the decoding and must not appear in the text: each row expects the bare sample.
// Its Cyrillic part makes a wrong decoding visible, which ASCII alone might not.
void TestPlatform::decodesByteOrderMarks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString sample = QStringLiteral("\\resource\\Справка");
    QTest::newRow("UTF-8 mark") << (QByteArray("\xEF\xBB\xBF") + sample.toUtf8()) << sample;
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Each code unit is written by hand in both byte orders. The letter U+0421, for example,
    // becomes 21 04 in little-endian and 04 21 in big-endian form.
    for (QChar c : sample) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 LE mark") << le << sample;
    QTest::newRow("UTF-16 BE mark") << be << sample;
    // The bytes are UTF-8 without a mark, so this row expects a code page that reads them as
    // UTF-8; under another locale the result may differ.
    QTest::newRow("no mark: locale code page") << sample.toUtf8() << sample;
}

void TestPlatform::decodesByteOrderMarks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(platform::decodeText(bytes), text);
}

void TestPlatform::readingMissingFileNamesFileAndReason() {
    testkit::ScratchFolder scratch;
    try {
        platform::readTextLines(QStringLiteral("SISDel\\missing.txt"));
        QFAIL("no error for a missing file");
    } catch (const platform::FileError& e) {
        // The file was asked for by a relative path with a backslash, but the error names it by
        // its absolute path with forward slashes.
        QCOMPARE(e.file(), scratch.path() + QStringLiteral("/SISDel/missing.txt"));
        QVERIFY(!e.reason().isEmpty());
        // The message for the user has to contain both parts, so neither the file nor the cause is
        // lost when only the message is shown.
        QVERIFY(e.message().contains(e.file()));
        QVERIFY(e.message().contains(e.reason()));
    }
}

void TestPlatform::refusesFilesThatAreNoRegularFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ini"); // read as an INI file, else as a list file
    // A piece of text the reason must contain, not the whole of it, so the wording around it can
    // change without breaking the rows.
    QTest::addColumn<QString>("reason");
    const struct {
        const char* kind;
        const char* reason;
    } kinds[] = {
        {"fifo", "named pipe"},          {"link to fifo", "named pipe"}, {"link to /dev/zero", "device"},
        {"link to /dev/null", "device"}, {"socket", "socket"},           {"oversized", "larger than"},
    };
    // Six kinds, each read both ways, give twelve rows. The folder row after the loop is added for
    // the list file only.
    for (const auto& kind : kinds)
        for (const bool ini : {false, true})
            QTest::addRow("%s, %s", kind.kind, ini ? "INI file" : "list file")
                << QString::fromLatin1(kind.kind) << ini << QString::fromLatin1(kind.reason);
    QTest::newRow("folder, list file") << "folder" << false << "folder";
}

void TestPlatform::refusesFilesThatAreNoRegularFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, ini);
    QFETCH(QString, reason);
    testkit::ScratchFolder scratch;
    const QString path = scratch.file(QStringLiteral("SISDel/bad.txt"));
    // Only the parent is made here; bad.txt itself must not exist yet, because mkfifo(), bind()
    // and the link calls fail on a name already taken.
    QVERIFY(QDir().mkpath(scratch.file(QStringLiteral("SISDel"))));
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray fifo = QFile::encodeName(scratch.file(QStringLiteral("pipe")));
    // A FIFO without a writer: a blocking open or read would hang the test here.
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        // The pipe lies outside SISDel, and only a link to it has the name that is read. The
        // refusal must therefore look at what the link leads to.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(QString::fromLatin1(fifo), path));
    } else if (kind.startsWith(QLatin1String("link to /dev/"))) {
        // "link to " has eight characters, so mid(8) leaves the device path, such as /dev/zero.
        // The kind's text is thus also the link's target and cannot be reworded freely.
        QVERIFY(QFile::link(kind.mid(8), path));
    } else if (kind == QLatin1String("socket")) {
        // Binding is what creates the socket's entry in the file system, and the entry stays after
        // the descriptor is closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and the copy stops one byte short of the field, so the
        // name stays terminated. The scratch path has to fit in that field for the socket to get
        // the name that the test reads.
        std::strncpy(address.sun_path, encoded.constData(), sizeof address.sun_path - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile big(path); // sparse: one byte over the limit costs no disk
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The two readers have separate limits, so the size is taken from the limit of the one
        // under test.
        QVERIFY(big.resize((ini ? platform::kMaxIniFileBytes : platform::kMaxListFileBytes) + 1));
    }
    // The check macros leave only the lambda when they fail, not the test that calls it; the
    // failure is still recorded.
    auto checkError = [&](const platform::FileError& e) {
        QCOMPARE(e.file(), path);
        QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        QVERIFY(e.message().contains(path));
    };
    if (!ini) {
        try {
            // Read by a relative path, while checkError() compares with the absolute one, so the
            // error must name the full path here too.
            platform::readTextLines(QStringLiteral("SISDel\\bad.txt"));
            QFAIL("the file was read");
        } catch (const platform::FileError& e) {
            checkError(e);
        }
        return;
    }
    // An INI file reads as empty, and a save never replaces what could not be read.
    platform::IniFile file(path);
    // Reading raises no error for a file that was refused; the caller just gets the default it
    // passed in.
    QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
             QStringLiteral("d"));
    // The change stays in memory, and an exception at this point would fail the test, as it lies
    // outside the try. Only save() may report the earlier failure.
    file.setString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    try {
        file.save();
        QFAIL("the file was replaced");
    } catch (const platform::FileError& e) {
        checkError(e);
    }
    struct stat info;
    // lstat() looks at the name itself without following a link. Had save() put a new file in
    // place of the pipe, socket or link, the name would now be a regular file. The oversized file
    // was regular from the start and is let through.
    QCOMPARE(::lstat(encoded.constData(), &info), 0);
    QVERIFY(!S_ISREG(info.st_mode) || kind == QLatin1String("oversized"));
}

// In each row the two byte strings differ only in the line of the key that is set. The other bytes
// must come through unchanged, even where they cannot be decoded and encoded again without loss.
void TestPlatform::iniWriteKeepsBytesOfUnchangedLines_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key"); // in section S, set to "new"
    QTest::addColumn<QByteArray>("after");
    // Puts the little-endian mark in front every time, so a piece that continues a text has to
    // drop its first two bytes, as the last row does with mid(2).
    auto utf16le = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    };
    // "Привет" in CP1251, which is no UTF-8.
    const QByteArray cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    auto bytes = [](std::initializer_list<QByteArray> parts) {
        QByteArray joined;
        for (const QByteArray& part : parts)
            joined += part;
        return joined;
    };
    QTest::newRow("CP1251 name in another section")
        << bytes({"[Other]\r\nName=", cp1251, "\r\n[S]\r\nK=old\r\n"}) << "K"
        << bytes({"[Other]\r\nName=", cp1251, "\r\n[S]\r\nK=new\r\n"});
    // Section S has no key B, so a line is added at the section's end, after the last key and with
    // the CR LF of its neighbours.
    QTest::newRow("CP1251 lines before a new key")
        << bytes({"[S]\r\n; ", cp1251, "\r\nA=", cp1251, "\r\n"}) << "B"
        << bytes({"[S]\r\n; ", cp1251, "\r\nA=", cp1251, "\r\nB=new\r\n"});
    // LF, CR LF, lone CR and no break at all in one file: a writer that settled on one kind of
    // break, or added one at the end, would change lines it was not asked to touch.
    QTest::newRow("mixed breaks, last line without one")
        << QByteArray("[S]\nK=old\r\n[T]\rx=1") << "K" << QByteArray("[S]\nK=new\r\n[T]\rx=1");
    // The first added LF ends "x=1", the second makes an empty line, and then the section follows.
    // Without the first, the new text would be joined to the last line. The new breaks are LF,
    // like the one already in the file.
    QTest::newRow("new section after a last line without break")
        << QByteArray("[T]\nx=1") << "K" << QByteArray("[T]\nx=1\n\n[S]\nK=new\n");
    // The bytes 00 D8 are the code unit U+D800, half of a pair without its partner, which does not
    // survive conversion to well-formed text. The length is given because the first byte is zero
    // and would otherwise end the string.
    const QByteArray loneSurrogate("\x00\xD8", 2);
    QTest::newRow("UTF-16 with a lone surrogate elsewhere")
        << bytes({utf16le(QStringLiteral("[O]\r\nN=")), loneSurrogate,
                  utf16le(QStringLiteral("\r\n[S]\r\nK=旧\r\n")).mid(2)})
        << "K"
        << bytes({utf16le(QStringLiteral("[O]\r\nN=")), loneSurrogate,
                  utf16le(QStringLiteral("\r\n[S]\r\nK=new\r\n")).mid(2)});
}

void TestPlatform::iniWriteKeepsBytesOfUnchangedLines() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("config.ini"), before);
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    platform::IniFile ini(path);
    ini.setString(QStringLiteral("S"), key, QStringLiteral("new"));
    ini.save();
    // Raw bytes are compared, so a change to a break, the mark or an undecodable name shows up
    // even if the text would look the same.
    QCOMPARE(testkit::readFile(path), after);
    // A second object reads the file anew, so the value cannot come from the memory of the first.
    // The empty default keeps a missing key from passing.
    QCOMPARE(platform::IniFile(path).readString(QStringLiteral("S"), key, {}), QStringLiteral("new"));
}

void TestPlatform::writesAnsiLinesWithCrLfAndFailsClearly() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/list.txt");
    testkit::writeFile(dir.path(), QStringLiteral("list.txt"), "old content that is longer");
    platform::writeAnsiLines(path, {QStringLiteral("/fw/sys/bin/a.dll"), QStringLiteral("/fw/b")});
    // Each line gets CR LF, the last one too.
    QCOMPARE(testkit::readFile(path), QByteArray("/fw/sys/bin/a.dll\r\n/fw/b\r\n"));
    // The parent folder is missing, and the write must neither create it nor fail silently. The
    // list is empty, so the error has to come from opening the file and not from writing a line.
    QVERIFY_THROWS_EXCEPTION(
        platform::FileError,
        platform::writeAnsiLines(dir.path() + QStringLiteral("/no/such/folder/x.txt"), {}));
}

void TestPlatform::insideFolderFoldsDots_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain") << "/fw/sys/bin/a.dll"
                           << "/fw" << true;
    QTest::newRow("backslashes") << "/fw\\sys\\a.dll"
                                 << "/fw" << true;
    // "/fw" is a prefix of "/fw2/a.dll" as text. The match must end at a separator or at the end
    // of the path.
    QTest::newRow("sibling with same prefix") << "/fw2/a.dll"
                                              << "/fw" << false;
    // The first ".." cancels sys and the second cancels fw, so the path folds to /etc/passwd,
    // although its text starts with "/fw/".
    QTest::newRow("dot-dot out") << "/fw/sys/../../etc/passwd"
                                 << "/fw" << false;
    QTest::newRow("dot-dot staying in") << "/fw/sys/../data/a"
                                        << "/fw" << true;
    QTest::newRow("root entry") << "/sys/bin/a.dll"
                                << "/fw" << false;
    QTest::newRow("folder with trailing slash") << "/fw/a"
                                                << "/fw/" << true;
}

void TestPlatform::insideFolderFoldsDots() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    // Both sides go through absoluteNative() first, which turns backslashes and folds the dots;
    // the comparison then works on paths in one form.
    QCOMPARE(platform::isWithin(platform::absoluteNative(path), platform::absoluteNative(folder)), inside);
}

void TestPlatform::insideFolderIgnoringCase() {
    using platform::isWithin;
    QVERIFY(isWithin(QStringLiteral("/FW/Sys/a.dll"), QStringLiteral("/fw"), Qt::CaseInsensitive));
    // A folder counts as being inside itself.
    QVERIFY(isWithin(QStringLiteral("/fw"), QStringLiteral("/FW"), Qt::CaseInsensitive));
    // Letter case matters unless the caller asks otherwise.
    QVERIFY(!isWithin(QStringLiteral("/FW/Sys/a.dll"), QStringLiteral("/fw")));
    QVERIFY(!isWithin(QStringLiteral("/FWX/a.dll"), QStringLiteral("/fw"), Qt::CaseInsensitive));
    // The path is shorter than the folder, so the comparison must not read past its end or accept
    // a partial match.
    QVERIFY(!isWithin(QStringLiteral("/f"), QStringLiteral("/fw"), Qt::CaseInsensitive));
    // Beyond ASCII the letters fold as Qt folds them.
    QVERIFY(
        isWithin(QStringLiteral("/ÄPFEL/Справка/x"), QStringLiteral("/äpfel/СПРАВКА"), Qt::CaseInsensitive));
    // Folding evens out letter case only; a letter with a diaeresis stays different from the plain
    // one.
    QVERIFY(!isWithin(QStringLiteral("/äpfel/x"), QStringLiteral("/apfel"), Qt::CaseInsensitive));
    // U+212A, the Kelvin sign, folds to the ordinary letter k, although the two are far apart in
    // code. A shortcut that folds only ASCII letters would call these names different.
    QVERIFY(platform::equalIgnoringCase(QStringLiteral("Kelvin"), QStringLiteral("\u212Aelvin")));
}

// The fast path of cleanNative must give what QDir::cleanPath gives, path for path.
void TestPlatform::cleanNativeAgreesWithCleanPath() {
    // Names such as "...", ".a", "a." and "..a" look like dot components but are ordinary names,
    // and stand beside real ones in the first, middle and last place. The expected value is asked
    // of Qt at run time and not written down here.
    const QStringList paths = {
        "/",       "/fw",       "/fw/",       "//fw",   "/fw//a",   "/fw/./a",   "/fw/.",
        "/fw/..",  "/fw/../a",  "/fw/a/..",   "/fw/.a", "/fw/..a",  "/fw/a.",    "/fw/a..",
        "/fw/...", "/fw/.../a", "/./fw",      "/../fw", "/fw/a/./", "/fw/a.b/c", "/fw/..b/.c",
        "/.",      "/..",       "relative/a", "./a",    "a/../b",   "",
    };
    for (const QString& path : paths)
        QCOMPARE(platform::cleanNative(path), QDir::cleanPath(path));
}

// Every path of up to four components drawn from names, ".", "..", "..." and empty ones, with
// and without a leading and a trailing '/': what the shared rule gives is QDir's answer, for
// QString and for byte strings alike.
void TestPlatform::cleanNativeAgreesWithCleanPathOnEveryShortPath() {
    // The empty part yields doubled slashes once it is joined with others.
    const QStringList parts = {QString(), ".", "..", "...", "a", "bc"};
    QStringList paths = {QString()};
    QStringList last = {QString()};
    // Each round puts every part behind every path of the round before. That gives 6, 36, 216 and
    // 1296 paths, and 1555 with the empty one at the start; only the newest round is extended
    // further.
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString& head : std::as_const(last))
            for (const QString& part : parts)
                longer.append(length == 1 ? part : head + QLatin1Char('/') + part);
        paths += longer;
        last = longer;
    }
    int compared = 0;
    for (const QString& middle : std::as_const(paths)) {
        // Four forms of each path, which makes 6220 comparisons. Some texts occur more than once,
        // as an empty part can produce the same slashes, and this does no harm.
        for (const QString& path : QStringList{middle, "/" + middle, middle + "/", "/" + middle + "/"}) {
            const QString expected = QDir::cleanPath(path);
            QCOMPARE(platform::cleanNative(path), expected);
            QCOMPARE(QString::fromStdString(platform::bytes::cleanNative(path.toStdString())), expected);
            ++compared;
        }
    }
    // Guards the loops themselves: if a change left them with few or no paths, the test would
    // otherwise pass without having compared much.
    QVERIFY(compared > 5000);
}

void TestPlatform::bytePathsFollowTheSameRules_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Eleven paths with three names each. The empty name and the name with a backslash matter to
    // joinPath() alone; the other functions just see the same path three times.
    for (const char* path : {"", ".", "/", "//", "fw", "fw/", "/fw//", "\\fw\\sys\\", "a\\b/../c", "./x/./y/",
                             "/ÄPFEL/Справка/"})
        for (const char* name : {"a.dll", "", "sys\\bin"})
            QTest::addRow("%s + %s", path, name) << QString::fromUtf8(path) << QString::fromUtf8(name);
}

// The archiver's byte-string functions and the Qt ones give the same path.
void TestPlatform::bytePathsFollowTheSameRules() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    const std::string bytes = path.toStdString();
    // The bytes are read back as UTF-8 to compare them, which suits these rows since they hold
    // valid text. Bytes in another encoding need the test below.
    const auto same = [](const std::string& ours, const QString& qt) { return QString::fromStdString(ours) == qt; };
    QVERIFY(same(platform::bytes::toNative(bytes), platform::toNative(path)));
    QVERIFY(same(platform::bytes::joinPath(bytes, name.toStdString()), platform::joinPath(path, name)));
    QVERIFY(same(platform::bytes::trimTrailingSeparators(bytes), platform::trimTrailingSeparators(path)));
    QVERIFY(same(platform::bytes::cleanNative(bytes), platform::cleanNative(path)));
    // A relative path is completed from the current folder, so both calls must run with the same
    // one.
    QVERIFY(same(platform::bytes::absoluteNative(bytes), platform::absoluteNative(path)));
}

// Names are bytes: a name in another code page comes back as it went in, and the folder
// tests see it.
void TestPlatform::bytePathsKeepBytesThatAreNoUtf8() {
    QTemporaryDir dir;
    // The three bytes after the space are no valid UTF-8: 0xF0 would need a continuation byte
    // next, and 0xD2 is none. The folder is handled through std::string and system calls
    // throughout, because a QString could not carry the name unchanged.
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/koi8 \xf0\xd2\xc9";
    QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
    QCOMPARE(platform::bytes::absoluteNative(folder + "/./"), folder);
    // The second byte, 0x5C, is also the code of the backslash. In a name it has to stay as it is,
    // since turning it into '/' would split one name in two.
    QCOMPARE(platform::bytes::joinPath(folder, "\x83\x5c"), folder + "/\x83\x5c");
    QVERIFY(platform::bytes::existsAsDirectory(folder.c_str()));
    QVERIFY(!platform::bytes::existsAsDirectory((folder + "/missing").c_str()));
    QCOMPARE(platform::bytes::systemReason(ENOENT), std::string(std::strerror(ENOENT)));
    QCOMPARE(::rmdir(folder.c_str()), 0); // QTemporaryDir would not find it by its name
}

void TestPlatform::rowFoldersAgreeWithFoldingEachRow() {
    // In this order: a row that shares the folder text of the one before takes its folder, so
    // each pair below tests that the kept folder is right for the next row or is not taken.
    const QString fw = QStringLiteral("/fw");
    const QStringList rows = {
        "/fw\\sys\\bin\\a.dll",  "/fw\\sys\\bin\\b.dll",      "/fw/sys/bin/c.dll",     "/fw/sys/bin/d.dll",
        "/FW\\Sys\\Bin\\e.dll",  "/FW\\Sys\\Bin\\.",          "/FW\\Sys\\Bin\\f.dll",  "/FW\\Sys\\Bin\\..",
        "/FW\\Sys\\Bin\\g.dll",  "/FW\\Sys\\Bin\\",           "/fw\\sys\\bin\\..\\x.dll", "/fw\\sys\\bin\\..\\y.dll",
        "/home/a\\b.txt",       "/home/a\\c.txt",           "/home/a/d.txt",         "/fwx\\sys\\g.dll",
        "/fwx\\sys\\h.dll",   "/i.txt",                    "/j.txt",                "/",
        "rel\\k.dll",           "rel\\l.dll",               "/fw\\./m.dll",         "/fw\\./n.dll",
        "/fw//o.dll",             "/fw//p.dll",                "/fw",                   "/fw\\q",
    };
    const QString current = QStringLiteral("/work");
    // The rows go through one object in turn, since the folder kept from the previous row is what
    // is being tested. A new object per row would never reuse anything.
    platform::RowFolders folders(fw, current);
    QString before;
    for (const QString& row : rows) {
        const QString native = platform::nativeRow(fw, row);
        // The slow way, which each quick answer must equal: make the row native, put the current
        // folder in front if it is relative, and clean the whole path.
        const QString expected =
            platform::cleanNative(native.startsWith(QLatin1Char('/')) ? native : current + QLatin1Char('/') + native);
        const platform::RowFolders::Split split = folders.split(row);
        QCOMPARE(split.absolute(), expected);
        // The folder is the text before the last '/'. For /i.txt that slash is at index 0 and the
        // folder is empty, not "/". The expected path is absolute, so a slash is always found.
        QCOMPARE(split.folder, QStringView(expected).first(expected.lastIndexOf(QLatin1Char('/'))));
        // The flag compares with the row just before, not with any earlier one, and a cleaned
        // folder counts rather than the way it was written. For the first row there is no folder
        // to compare with, so it must be false.
        QCOMPARE(split.sameFolder, split.folder == before);
        // The folder is a view that does not own its text. It is copied because the next split()
        // may change the text it points to.
        before = split.folder.toString();
    }
}

void TestPlatform::handlerExceptionShowsOneBoxAndReturns() {
    testkit::ScriptedDialogs dialogs;
    // The scripted dialogs record each box instead of showing it, so the test runs on without
    // anybody to close one.
    platform::setDialogs(&dialogs);
    int after = 0;
    const bool completed = platform::runHandler([&] {
        // The exception leaves the handler before the counter is raised, and must not leave
        // runHandler(), which reports it as false.
        throw platform::FileError(QStringLiteral("/x/SISDel/a.txt"),
                                  QStringLiteral("No such file or directory"));
        ++after;
    });
    QVERIFY(!completed);
    QCOMPARE(after, 0);
    QCOMPARE(dialogs.texts(testkit::ScriptedDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open file \"/x/SISDel/a.txt\". No such file or directory")});
    // An error must not affect the next handler: this one completes, and the number of boxes stays
    // at one.
    QVERIFY(platform::runHandler([&] { ++after; }));
    QCOMPARE(after, 1);
    QCOMPARE(dialogs.shown().size(), 1);
    // The dialogs object ends with this function, so the platform layer must not keep a pointer to
    // it.
    platform::setDialogs(nullptr);
}

void TestPlatform::copiesWithoutReplacing() {
    QTemporaryDir dir;
    // 300 KiB, so that a copy made in blocks is likely to take several steps.
    QByteArray big(300 * 1024, '\0');
    // The values repeat every 251 bytes, an odd length that fits no power-of-two block size. A
    // block left out, repeated or swapped therefore changes the content.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    writeFile(dir.path(), QStringLiteral("a.bin"), big);
    writeFile(dir.path(), QStringLiteral("kept.bin"), "staged earlier");
    const QString a = dir.path() + QStringLiteral("/a.bin");
    QVERIFY(platform::copyFileNoReplace(a, dir.path() + QStringLiteral("/copy.bin")));
    QCOMPARE(testkit::readFile(dir.path() + QStringLiteral("/copy.bin")), big);
    // An existing target is left as it is.
    QVERIFY(!platform::copyFileNoReplace(a, dir.path() + QStringLiteral("/kept.bin")));
    QCOMPARE(testkit::readFile(dir.path() + QStringLiteral("/kept.bin")), QByteArray("staged earlier"));
    // A folder or a missing file is no file to copy, and leaves no target behind.
    QVERIFY(!platform::copyFileNoReplace(dir.path(), dir.path() + QStringLiteral("/x")));
    QVERIFY(!platform::copyFileNoReplace(dir.path() + QStringLiteral("/none"),
                                         dir.path() + QStringLiteral("/y")));
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/x")) &&
            !QFile::exists(dir.path() + QStringLiteral("/y")));
}

void TestPlatform::opensBelowAFolderWithoutFollowingLinks() {
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("fw/sys/bin/a.dll"), "inside");
    writeFile(dir.path(), QStringLiteral("outside/secret.dll"), "outside");
    writeFile(dir.path(), QStringLiteral("outside/bin/b.dll"), "outside too");
    const QString fw = dir.path() + QStringLiteral("/fw");
    // One link is the last name of a path and the other a folder in the middle. Both lead to files
    // that exist, so a refusal cannot be put down to a missing target.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside/secret.dll"), fw + QStringLiteral("/sys/bin/link.dll")));
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside/bin"), fw + QStringLiteral("/sys/linked")));
    // The root itself may be reached through a link.
    QVERIFY(QFile::link(fw, dir.path() + QStringLiteral("/fw-link")));
    platform::LinkFreeOpener opener(dir.path() + QStringLiteral("/fw-link"));
    {
        // The leading '/' means the opener's root, not that of the system; the loop below also
        // uses a path without one.
        const platform::FileDescriptor file = opener.open(QStringLiteral("/sys/bin/a.dll"));
        QVERIFY(file.isOpen());
        // This form copies from the open descriptor and not from a name, so what was checked on
        // opening is also what gets copied.
        QVERIFY(platform::copyFileNoReplace(file.get(), dir.path() + QStringLiteral("/copy.dll")));
        QCOMPARE(testkit::readFile(dir.path() + QStringLiteral("/copy.dll")), QByteArray("inside"));
    }
    for (const QString& linked : {QStringLiteral("/sys/bin/link.dll"), QStringLiteral("sys/linked/b.dll")}) {
        const platform::FileDescriptor file = opener.open(linked);
        QVERIFY2(!file.isOpen(), qPrintable(linked));
        // errno is read straight after the failed open, because another system call in between
        // could overwrite it. ELOOP tells a refused link from a file that is missing.
        QCOMPARE(errno, ELOOP);
    }
    // The path form refuses a link too, and copies nothing.
    int error = 0;
    QVERIFY(!platform::copyFileNoReplace(fw + QStringLiteral("/sys/bin/link.dll"), dir.path() + QStringLiteral("/l.dll"),
                                         &error));
    QCOMPARE(error, ELOOP);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/l.dll")));
}

// The root is reached through the link "via", which must not count, whereas the link "private"
// below the root must. The caller chooses the root, so only what comes after it is looked at.
void TestPlatform::linkOnTheWayIsSeenBelowTheRootOnly() {
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("real/fw/sys/bin/a.dll"));
    writeFile(dir.path(), QStringLiteral("outside/data/x.dat"));
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/real"), dir.path() + QStringLiteral("/via")));
    const QString fw = dir.path() + QStringLiteral("/via/fw");
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside"), fw + QStringLiteral("/private")));
    PathResolver resolver;
    for (int pass = 0; pass < 2; ++pass) { // the second from what the first found
        QVERIFY(!resolver.linkOnTheWay(fw, fw + QStringLiteral("/sys/bin/a.dll")));
        // There is no top.dll, and no folder lies between it and the root. Neither makes a link on
        // the way.
        QVERIFY(!resolver.linkOnTheWay(fw, fw + QStringLiteral("/top.dll")));
        QVERIFY(resolver.linkOnTheWay(fw, fw + QStringLiteral("/private/data/x.dat")));
        // A slash at the end of the root must not change where the part below it begins.
        QVERIFY(resolver.linkOnTheWay(fw + QLatin1Char('/'), fw + QStringLiteral("/private/data/x.dat")));
    }
}

// A listing kept across commands must not hide a change made right around the listing: the
// system may stamp such a change with a time a tick behind, or in whole seconds.
void TestPlatform::listingIsKeptOnlyWellAfterTheLastChange_data() {
    QTest::addColumn<qint64>("modifiedBefore"); // nanoseconds before the listing began
    QTest::addColumn<qint64>("changedBefore");
    QTest::addColumn<bool>("wholeSeconds");
    QTest::addColumn<bool>("kept");
    constexpr qint64 ms = 1'000'000;
    // The margin lies somewhere between the 40 ms of this row and the 10 s of "changed long
    // before". For stamps in whole seconds the rows place it between one and five seconds.
    QTest::newRow("changed just before the listing") << 40 * ms << 40 * ms << false << false;
    // A negative distance means the folder was changed after the listing began, so the listing may
    // lack that change.
    QTest::newRow("changed after the listing began") << -5 * ms << -5 * ms << false << false;
    // The later of the two times decides. A modification a minute ago does not help when the
    // status changed 30 ms before the listing.
    QTest::newRow("modified long ago, status changed just before") << 60'000 * ms << 30 * ms << false << false;
    QTest::newRow("changed long before") << 10'000 * ms << 10'000 * ms << false << true;
    QTest::newRow("whole seconds, one second before") << 1'000 * ms << 1'000 * ms << true << false;
    QTest::newRow("whole seconds, long before") << 5'000 * ms << 5'000 * ms << true << true;
}

void TestPlatform::listingIsKeptOnlyWellAfterTheLastChange() {
    QFETCH(qint64, modifiedBefore);
    QFETCH(qint64, changedBefore);
    QFETCH(bool, wholeSeconds);
    QFETCH(bool, kept);
    // wholeSeconds is not handed to listingSettled(). It shows only in the times, whose
    // nanoseconds are then all zero, because those rows also use distances in full seconds.
    const timespec listedAt{1'700'000'000, wholeSeconds ? 0 : 500'000'000};
    const auto before = [&](qint64 nanoseconds) {
        // Counted in nanoseconds, so that the subtraction borrows from the seconds by itself: 40
        // ms before 1'700'000'000.5 s gives 1'700'000'000 s and 460'000'000 ns. The total is about
        // 1.7e18, which fits in 64 bits.
        const qint64 at = qint64(listedAt.tv_sec) * 1'000'000'000 + listedAt.tv_nsec - nanoseconds;
        return timespec{time_t(at / 1'000'000'000), long(at % 1'000'000'000)};
    };
    QCOMPARE(platform::listingSettled(before(modifiedBefore), before(changedBefore), listedAt), kept);
}

// Makes a main() with a core application only, so the tests need no display. The moc output has to
// be included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
