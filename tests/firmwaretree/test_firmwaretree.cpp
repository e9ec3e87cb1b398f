// Delete, folder removal and the space estimate, on small trees in a scratch folder.
#include "lists/Estimate.h"
#include "firmwaretree/Backup.h"
#include "firmwaretree/Delete.h"
#include "firmwaretree/RemoveFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/Paths.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The size Calculate counts for one path, looked up as one command would.
qint64 sizeOf(const QString& path) {
    // A new resolver for each call means that nothing remembered from an earlier lookup can colour
    // the answer. fileSizeOfLargeSparseFile relies on this when it grows a file between two calls.
    platform::PathResolver resolver;
    return lists::FileSizeOf(path, resolver);
}

// An in-memory Selection that holds the numbers of the ticked boxes. The tests hand it to
// DeleteListed to choose which fixed folders go. An empty set ticks nothing, so such a call acts
// on the listed lines alone.
class Ticks : public catalogue::Selection {
  public:
    explicit Ticks(QSet<int> boxes) : m_boxes(std::move(boxes)) {}
    bool isTicked(int box) const override { return m_boxes.contains(box); }
    void setTicked(int box, bool ticked) override {
        if (ticked)
            m_boxes.insert(box);
        else
            m_boxes.remove(box);
    }

  private:
    QSet<int> m_boxes;
};

// exists() follows a link and is false when the target is gone, so isSymLink() is asked as well.
// Without it a dangling link would pass for a removed one, and the checks that a link has gone
// would prove too little.
bool exists(const QString& path) {
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The arguments run target first, then link, and missing parent folders of the link are made on
// the way. Taking QString keeps calls apart from the POSIX function of the same name, which takes
// char pointers. A failed QVERIFY2 marks the test as failed but returns from this helper only, not
// from its caller.
void symlink(const QString& target, const QString& link) {
    QDir().mkpath(QFileInfo(link).path());
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

// A small tmpfs mounted on a folder for the life of the object.
class MountedTmpfs {
  public:
    explicit MountedTmpfs(const QString& folder) : m_folder(QFile::encodeName(folder)) {
        // Mounting normally needs root or an equal right, so failure is an expected outcome here.
        // It is remembered rather than raised, and the test asks mounted() and skips. The size
        // caps the contents at 64 KiB.
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    // Unmounts only what the constructor mounted. If the plain unmount fails, for instance because
    // something in the folder is still open, the lazy one takes the mount out of the tree at once,
    // so that the scratch folder around it can be cleared.
    ~MountedTmpfs() {
        if (m_mounted && ::umount(m_folder.constData()) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time when it is destroyed, so one object owns
    // one mount.
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    // The path is kept in its encoded form because both mount and umount take raw bytes, and the
    // destructor needs them after the caller's string may have gone.
    QByteArray m_folder;
    bool m_mounted = false;
};

using testkit::kFixedOnDisk;

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it fills the rows for the slot of the same name without that ending, which then runs once
// per row and reads the columns with QFETCH. Column names and types must match in both.
class TestFirmwareTree : public QObject {
    Q_OBJECT
  private slots:
    void removeFolderRemovesWholeTree();
    void removeFolderNeverFollowsLinks();
    void removeFolderOnMissingPath();

    void deleteRemovesListedFilesIgnoringCase_data();
    void deleteRemovesListedFilesIgnoringCase();
    void deleteCountsWhatCouldNotBeDeleted();
    void deleteSeesItsOwnRemovalsInListedFolders();
    void deleteAndEstimateTryEveryFolderSpelling();
    void deleteFixedFolders_data();
    void deleteFixedFolders();
    void deleteFixedFoldersSkipsListAndLinks();
    void deleteReportsFixedFolderThatStays();
    void deletePassesOverOutsideEntries_data();
    void deletePassesOverOutsideEntries();
    void describeFailuresNamesCountsAndFirstPaths_data();
    void describeFailuresNamesCountsAndFirstPaths();
    void deleteStopsBetweenTwoFiles();

    void stagingCopiesEachFileOnceAndKeepsNoForeignFile();
    void stagingStopsBetweenTwoFiles();
    void runStagingIsOwnedByItsRun();

    void formatMegabytes_data();
    void formatMegabytes();
    void fileSizeOf();
    void fileSizeOfLargeSparseFile();
};

void TestFirmwareTree::removeFolderRemovesWholeTree() {
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), QStringLiteral("tree/a.txt"));
    testkit::writeFile(scratch.path(), QStringLiteral("tree/.hidden"));
    testkit::writeFile(scratch.path(), QStringLiteral("tree/sub/deeper/b.bin"), QByteArray(10000, 'b'));
    // Folders with no file in them, nested two deep. Removal has to clear folders from the inside
    // out, as rmdir refuses one that still has an entry.
    QDir().mkpath(scratch.file(QStringLiteral("tree/empty/inner")));
    const QString readOnly = scratch.file(QStringLiteral("tree/sub/ro.txt"));
    testkit::writeFile(scratch.path(), QStringLiteral("tree/sub/ro.txt"));
    // On POSIX, unlinking a file needs write permission on its folder, not on the file, so a
    // read-only file must not stop the removal.
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    testkit::writeFile(scratch.path(), QStringLiteral("keep/c.txt"));

    // '\' as the callers write it.
    QVERIFY(firmwaretree::RemoveFolder(platform::firmwarePath(scratch.path(), u"\\tree")));
    QVERIFY(!exists(scratch.file(QStringLiteral("tree"))));
    // The neighbouring folder shows that removal stayed within the one it was given.
    QCOMPARE(testkit::filesBelow(scratch.path()), QStringList{QStringLiteral("keep/c.txt")});
}

// Covers links at three places: to a folder, deep in the tree; to a file, at its top; and the path
// handed in being a link itself. In each case the link goes and its target must stay whole.
void TestFirmwareTree::removeFolderNeverFollowsLinks() {
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), QStringLiteral("outside/dir/precious.txt"));
    testkit::writeFile(scratch.path(), QStringLiteral("outside/file.txt"));
    testkit::writeFile(scratch.path(), QStringLiteral("tree/own.txt"));
    symlink(scratch.file(QStringLiteral("outside/dir")), scratch.file(QStringLiteral("tree/sub/to_dir")));
    symlink(scratch.file(QStringLiteral("outside/file.txt")), scratch.file(QStringLiteral("tree/to_file")));
    symlink(scratch.file(QStringLiteral("outside")), scratch.file(QStringLiteral("whole_link")));
    const QStringList outside = {QStringLiteral("outside/dir/precious.txt"),
                                 QStringLiteral("outside/file.txt")};

    QVERIFY(firmwaretree::RemoveFolder(scratch.file(QStringLiteral("tree"))));
    QVERIFY(!exists(scratch.file(QStringLiteral("tree"))));
    // Checked before the second removal, so that a loss here can be blamed on the links inside the
    // tree and not on whole_link.
    QCOMPARE(testkit::filesBelow(scratch.file(QStringLiteral("outside"))),
             (QStringList{QStringLiteral("dir/precious.txt"), QStringLiteral("file.txt")}));

    // A path that is itself a link, even written with a trailing separator, loses only the link.
    QVERIFY(firmwaretree::RemoveFolder(scratch.file(QStringLiteral("whole_link/"))));
    // The trailing slash is what makes this case hard: for the system, "whole_link/" means the
    // folder behind the link, so the separator has to be dropped before the path is tested for
    // being a link.
    QVERIFY(!exists(scratch.file(QStringLiteral("whole_link"))));
    for (const QString& file : outside)
        QVERIFY2(exists(scratch.file(file)), qPrintable(file));
}

// False means that there was nothing to remove. The empty path has to end the same way, and must
// not be taken for the current folder or the root.
void TestFirmwareTree::removeFolderOnMissingPath() {
    testkit::ScratchFolder scratch;
    QVERIFY(!firmwaretree::RemoveFolder(scratch.file(QStringLiteral("nothing"))));
    QVERIFY(!firmwaretree::RemoveFolder(QString()));
}

void TestFirmwareTree::deleteRemovesListedFilesIgnoringCase_data() {
    QTest::addColumn<QString>("firmware"); // the path field, relative to the scratch folder
    QTest::newRow("folder typed as on disk") << "fw";
    QTest::newRow("folder typed in other letter case") << "FW";
}

// Runs with the path field written as on disk and in capitals, while the lines themselves mix "fw"
// and "Fw", "/" and "\". Both the entries and the firmware folder must therefore be matched
// without regard to case before an entry can be judged to lie inside.
void TestFirmwareTree::deleteRemovesListedFilesIgnoringCase() {
    QFETCH(QString, firmware);
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/App.exe"));
    testkit::writeFile(fw, QStringLiteral("resource/apps/app.rsc"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/other.dll"));
    const QStringList lines = {
        fw + QStringLiteral("/SYS/BIN/app.exe"),
        scratch.file(QStringLiteral("Fw")) +
            QStringLiteral("\\resource\\apps\\app.rsc"), // an opened list file
        fw + QStringLiteral("/sys/bin/missing.dll"),
        fw + QStringLiteral("/sys/bin/App.exe"), // already gone: silent
    };
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed(lines, scratch.file(firmware), Ticks({}));
    // Clean although two of the four lines find no file: an entry that is not there, or no longer
    // there, is not a failure. On a failure the message lists the entries taken to lie outside.
    QVERIFY2(report.clean(), qPrintable(report.outside.join(QLatin1Char('\n'))));
    QVERIFY(report.removedFolders.isEmpty());
    QCOMPARE(testkit::filesBelow(fw), QStringList{QStringLiteral("sys/bin/other.dll")});
}

// A line that matches a folder is a failure, not a request to remove the folder. The lookup still
// ignores case, so /Private/101F finds private/101f, and the report gives the line as it was
// written in the list, not the spelling on disk.
void TestFirmwareTree::deleteCountsWhatCouldNotBeDeleted() {
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("private/101f/data.dat"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/a.dll"));
    const QString folderLine = fw + QStringLiteral("/Private/101F");
    const firmwaretree::DeleteReport report =
        firmwaretree::DeleteListed({folderLine, fw + QStringLiteral("/sys/bin/a.dll")}, fw, Ticks({}));
    QCOMPARE(report.notDeleted, QStringList{folderLine});
    QVERIFY(report.outside.isEmpty());
    // The folder and its contents stay; the walk went on past it.
    QCOMPARE(testkit::filesBelow(fw), QStringList{QStringLiteral("private/101f/data.dat")});
}

// Guards against stale listings. A lookup in another letter case reads the folder's names, and
// files deleted afterwards still stand in what was read. A later line that hits such a name must
// count as already gone, not as a file that could not be deleted.
void TestFirmwareTree::deleteSeesItsOwnRemovalsInListedFolders() {
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/App.exe"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/b.dll"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/Plugins/p.dll"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/keep.dll"));
    const QString bin = fw + QStringLiteral("/sys/bin/");
    const QStringList lines = {
        bin + QStringLiteral("APP.EXE"), // other letter case: the folder gets listed
        bin + QStringLiteral("app.exe"), // the same file again, gone since the listing: silent
        bin + QStringLiteral("App.exe"), // ... and in its exact spelling
        bin + QStringLiteral("B.DLL"),   // found through the listing
        bin + QStringLiteral("b.dll"),   // deleted just before: silent
        bin + QStringLiteral("PLUGINS"), // a folder found through the listing is no file
    };
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed(lines, fw, Ticks({}));
    // PLUGINS is the one failure among six lines. The repeated names leave no trace in the report,
    // and the folder is given in the list's spelling although it is Plugins on disk.
    QCOMPARE(report.notDeleted, QStringList{bin + QStringLiteral("PLUGINS")});
    QVERIFY(report.outside.isEmpty());
    QCOMPARE(testkit::filesBelow(fw),
             (QStringList{QStringLiteral("sys/bin/Plugins/p.dll"), QStringLiteral("sys/bin/keep.dll")}));
}

void TestFirmwareTree::deleteAndEstimateTryEveryFolderSpelling() {
    // PRIVATE matches two folders; whichever is listed first, one name lies in the other.
    testkit::ScratchFolder scratch;
    // On a file system that tells case apart, Private and private are two folders. A lookup that
    // settled on the first match for PRIVATE would miss one of the two files, so each match has to
    // be followed further down.
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("Private/Data/Mixed.TXT"), "abc");
    testkit::writeFile(fw, QStringLiteral("private/other/Note.txt"), "12345");
    testkit::writeFile(fw, QStringLiteral("private/other/keep.txt"));
    const QStringList lines = {fw + QStringLiteral("/PRIVATE/data/mixed.txt"),
                               fw + QStringLiteral("/PRIVATE/OTHER/note.TXT")};
    platform::PathResolver resolver;
    // The files hold 3 and 5 bytes, so the sum is 8 only if both are found; a missing one would
    // count as 0. Both lookups share one resolver, as lines of the same command do.
    QCOMPARE(lists::FileSizeOf(lines[0], resolver) + lists::FileSizeOf(lines[1], resolver), qint64(8));
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed(lines, fw, Ticks({}));
    QVERIFY(report.clean());
    QCOMPARE(testkit::filesBelow(fw), QStringList{QStringLiteral("private/other/keep.txt")});
}

// Box 7 brings rows 1 to 3, box 8 rows 4 and 5, and box 17 rows 7 and 8. Row 6 goes only when 7
// and 8 are both ticked, which is why ticking each alone is tested beside the pair.
void TestFirmwareTree::deleteFixedFolders_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QList<int>>("rows"); // removed, in this order, numbered from 1
    QTest::newRow("none") << QList<int>{} << QList<int>{};
    QTest::newRow("Adobe Reader and Quick Office") << QList<int>{7, 8} << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("Quick Office") << QList<int>{8} << QList<int>{4, 5};
    QTest::newRow("Adobe Reader") << QList<int>{7} << QList<int>{1, 2, 3};
    QTest::newRow("Help") << QList<int>{17} << QList<int>{7, 8};
    // The ticks are given in reverse, yet the rows are expected in rising order: the order of
    // removal comes from the table of folders, not from the order of ticking.
    QTest::newRow("all three") << QList<int>{17, 8, 7} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
}

void TestFirmwareTree::deleteFixedFolders() {
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, rows);
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    for (const QString& folder : kFixedOnDisk)
        testkit::writeFile(fw, folder + QStringLiteral("/sub/file.txt"));
    // This file sits in the parent of one of the removable folders. It shows that removing a fixed
    // folder does not take the folder above it along.
    testkit::writeFile(fw, QStringLiteral("data/system/quickoffice/licenses/keep.lic"));

    // The list names none of these folders: the ticks alone decide.
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed({fw + QStringLiteral("/sys/bin/missing.dll")}, fw,
                                                       Ticks({ticked.begin(), ticked.end()}));
    QVERIFY(report.clean());
    QStringList expectedCalls;
    for (int row : rows)
        expectedCalls.append(fw + QLatin1Char('/') + kFixedOnDisk.at(row - 1));
    // Compares order as well as content. With box 8 alone, rows 4 and 5 turn into the entries at
    // index 3 and 4 of kFixedOnDisk, each put below the firmware folder.
    QCOMPARE(report.removedFolders, expectedCalls);
    // Looks at every fixed folder, so one removed without its tick fails the test as surely as one
    // left behind.
    for (int row = 1; row <= kFixedOnDisk.size(); ++row)
        QCOMPARE(exists(fw + QLatin1Char('/') + kFixedOnDisk.at(row - 1)), !rows.contains(row));
    QVERIFY(exists(fw + QStringLiteral("/data/system/quickoffice/licenses/keep.lic")));
}

// Two kinds of link are told apart. When a parent of the fixed folder is a link, the folder really
// lies elsewhere and must be passed over. When the fixed folder itself is the link, the link lies
// in the firmware and may go, but nothing behind it may.
void TestFirmwareTree::deleteFixedFoldersSkipsListAndLinks() {
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(scratch.path(), QStringLiteral("elsewhere/200002c3/precious.txt"));
    testkit::writeFile(scratch.path(), QStringLiteral("helpdocs/precious.html"));
    // \private is a link out of the firmware; \Resource\xhtml is itself a link out.
    symlink(scratch.file(QStringLiteral("elsewhere")), fw + QStringLiteral("/private"));
    symlink(scratch.file(QStringLiteral("helpdocs")), fw + QStringLiteral("/resource/xhtml"));
    testkit::writeFile(fw, QStringLiteral("resource/applicationhelps/a.htm"));

    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed({fw + QStringLiteral("/x")}, fw, Ticks({8, 17}));
    // Only the folder reached through the linked parent is reported. The missing /x stays silent,
    // and resource/xhtml is not listed because it was handled as a link inside the firmware.
    QCOMPARE(report.outside, QStringList{fw + QStringLiteral("/private/200002c3")});
    QVERIFY(exists(scratch.file(QStringLiteral("elsewhere/200002c3/precious.txt"))));
    // The link in the firmware goes; what it points at stays.
    QVERIFY(!exists(fw + QStringLiteral("/resource/xhtml")));
    QVERIFY(exists(scratch.file(QStringLiteral("helpdocs/precious.html"))));
    QVERIFY(!exists(fw + QStringLiteral("/resource/applicationhelps")));
}

// A folder that refuses to go must appear in the report and must not undo or hold back the other
// removals. The list is empty here, so the ticks alone give the work.
void TestFirmwareTree::deleteReportsFixedFolderThatStays() {
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    const QString mountPoint = fw + QStringLiteral("/private/200002c3");
    testkit::writeFile(fw, QStringLiteral("data/system/quickoffice/licenses/Quickoffice62Pro/a.lic"));
    QVERIFY(QDir().mkpath(mountPoint));
    // A folder that is a mount point cannot be removed, even by root.
    const MountedTmpfs mount(mountPoint);
    if (!mount.mounted())
        QSKIP("mounting a tmpfs is not permitted here");
    // Written after mounting, so the file lies in the tmpfs and not in the folder underneath it.
    testkit::writeFile(mountPoint, QStringLiteral("sub/file.txt"));

    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed({}, fw, Ticks({8}));
    // One entry for the whole folder, named by its own path; the contents are not listed one by
    // one.
    QCOMPARE(report.notDeleted, QStringList{mountPoint});
    QVERIFY(report.outside.isEmpty());
    QVERIFY(QFileInfo(mountPoint).isDir());
    // The folder before it went all the same.
    QVERIFY(!exists(fw + QStringLiteral("/data/system/quickoffice/licenses/Quickoffice62Pro")));
}

// Each row is a way for an entry to look as if it lay inside the firmware, or to reach out of it.
// Some can be told by the text of the path alone, others only by resolving links on disk, so both
// tests are needed.
void TestFirmwareTree::deletePassesOverOutsideEntries_data() {
    QTest::addColumn<QString>("firmware"); // relative to the scratch folder
    QTest::addColumn<QString>("line");     // "<scratch>" stands for the scratch folder
    // The first ".." cancels sys and the second cancels fw, which leaves
    // <scratch>/outside/victim.dll, although the text begins with the firmware path.
    QTest::newRow("dot-dot out") << "fw"
                                 << "<scratch>/fw/sys/../../outside/victim.dll";
    QTest::newRow("dot-dot with backslashes") << "fw"
                                              << "<scratch>\\fw\\..\\outside\\victim.dll";
    // "fw2" starts with the letters of "fw". A prefix test is right only if a separator must
    // follow the prefix.
    QTest::newRow("sibling sharing the prefix") << "fw"
                                                << "<scratch>/fw2/victim.dll";
    // Nothing on disk to resolve: only the lexical test can tell it lies outside.
    QTest::newRow("sibling sharing the prefix, missing folder") << "fw"
                                                                << "<scratch>/fw3/none.dll";
    QTest::newRow("through a linked folder") << "fw"
                                             << "<scratch>/fw/linked/victim.dll";
    QTest::newRow("through a link to a sibling sharing the prefix") << "fw"
                                                                    << "<scratch>/fw/linked2/victim.dll";
    // No folder has this exact spelling, so the name must first be found without regard to case,
    // and then the link it leads to must be resolved. Checking the path only before the lookup
    // would not show that it ends in fw2.
    QTest::newRow("through a link to a sibling, other letter case") << "fw"
                                                                    << "<scratch>/FW/Linked2/VICTIM.dll";
    // The firmware folder is not an entry inside itself, so naming it must not count as inside,
    // even though the two paths are equal.
    QTest::newRow("the firmware folder itself") << "fw/sys"
                                                << "<scratch>/fw/sys";
    // A list made while the path field was empty: entries start at the root.
    QTest::newRow("made with an empty path") << "fw"
                                             << "\\outside\\victim.dll";
    QTest::newRow("relative firmware, dot-dot") << "fw"
                                                << "fw/../outside/victim.dll";
}

void TestFirmwareTree::deletePassesOverOutsideEntries() {
    QFETCH(QString, firmware);
    QFETCH(QString, line);
    testkit::ScratchFolder scratch;
    const QString fw = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(scratch.path(), QStringLiteral("outside/victim.dll"));
    testkit::writeFile(scratch.path(), QStringLiteral("fw2/victim.dll"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/inside.dll"));
    symlink(scratch.file(QStringLiteral("outside")), fw + QStringLiteral("/linked"));
    symlink(scratch.file(QStringLiteral("fw2")), fw + QStringLiteral("/linked2"));
    // The scratch path is known only while the test runs, so the rows carry a marker that is
    // replaced here. Rows without the marker stay as they are.
    line.replace(QStringLiteral("<scratch>"), scratch.path());
    // Taken before the deletion, so the later comparison covers the whole scratch folder,
    // including both places that the links point to.
    const QStringList before = testkit::filesBelow(scratch.path());

    const QString inside = fw + QStringLiteral("/sys/bin/inside.dll");
    // The good entry comes second on purpose: it is deleted only if the walk goes on after passing
    // over the first. It lies inside for the row with "fw/sys" as firmware too.
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed({line, inside}, scratch.file(firmware), Ticks({}));
    QCOMPARE(report.outside, QStringList{line});
    QVERIFY(report.notDeleted.isEmpty());
    // Only the entry inside went.
    QStringList after = before;
    after.removeOne(QStringLiteral("fw/sys/bin/inside.dll"));
    QCOMPARE(testkit::filesBelow(scratch.path()), after);
}

// Fixes the exact wording: singular for one entry and plural for more, at most five paths per
// kind, and a blank line between the parts. A kind with no entries adds no part at all, as the
// rows with 0 outside show.
void TestFirmwareTree::describeFailuresNamesCountsAndFirstPaths_data() {
    QTest::addColumn<int>("notDeleted"); // entries /fw/f1, /fw/f2, ...
    QTest::addColumn<int>("outside");    // entries /out/o1, /out/o2, ...
    QTest::addColumn<QString>("text");
    const QString five = QStringLiteral("/fw/f1\n/fw/f2\n/fw/f3\n/fw/f4\n/fw/f5");
    QTest::newRow("one of each")
        << 1 << 1
        << "Done!\n\n1 entry could not be deleted:\n/fw/f1\n\n"
           "1 entry was passed over as it lies outside the firmware folder \"/fw\":\n"
           "/out/o1";
    QTest::newRow("five shown whole") << 5 << 0 << "Done!\n\n5 entries could not be deleted:\n" + five;
    QTest::newRow("six: the sixth counted")
        << 6 << 0 << "Done!\n\n6 entries could not be deleted:\n" + five + "\n... and 1 more";
    // Seven entries show f1 to f5 and count the other two as "... and 2 more". The part on outside
    // entries starts afresh, with a limit of its own.
    QTest::newRow("seven, then outside") << 7 << 2
                                         << "Done!\n\n7 entries could not be deleted:\n" + five +
                                                "\n... and 2 more\n\n"
                                                "2 entries were passed over as they lie outside the firmware "
                                                "folder \"/fw\":\n/out/o1\n/out/o2";
}

void TestFirmwareTree::describeFailuresNamesCountsAndFirstPaths() {
    QFETCH(int, notDeleted);
    QFETCH(int, outside);
    QFETCH(QString, text);
    firmwaretree::DeleteReport report;
    for (int i = 1; i <= notDeleted; ++i)
        report.notDeleted.append(QStringLiteral("/fw/f%1").arg(i));
    for (int i = 1; i <= outside; ++i)
        report.outside.append(QStringLiteral("/out/o%1").arg(i));
    // The report is filled by hand, so this tests the text alone and needs no files. The paths
    // need not exist.
    QCOMPARE(firmwaretree::describeFailures(report, QStringLiteral("Done!"), QStringLiteral("/fw")), text);
}

// Checks that a stop takes effect between two files: what was reported as deleted must match
// exactly what is gone, and the later steps must not start.
void TestFirmwareTree::deleteStopsBetweenTwoFiles() {
    QTemporaryDir dir;
    const QString fw = dir.path();
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        // The number is padded to three digits so that sorting by name gives the order of the
        // list: f009 comes before f010, where f9 would come after f10. The comparison of the
        // remaining files depends on it.
        testkit::writeFile(fw, QStringLiteral("sys/bin/f%1.dll").arg(i, 3, 10, QLatin1Char('0')));
        lines.append(fw + QStringLiteral("/sys/bin/f%1.dll").arg(i, 3, 10, QLatin1Char('0')));
    }
    testkit::writeFile(fw, QStringLiteral("resource/xhtml/index.html"));
    // The stop comes while the 257th file is next: it and the rest stay, and so does the fixed
    // folder that would have come after them.
    const firmwaretree::DeleteReport report =
        firmwaretree::DeleteListed(lines, fw, Ticks({catalogue::kHelpBox}), firmwaretree::DeleteMode::Delete, [](int done, int) {
            // Asking for the stop from the progress callback puts it at a known point. After 256
            // files, f000 to f255 are gone and f256 is the next one.
            if (done == 256)
                platform::requestStop(SIGTERM);
        });
    // The request is state shared by the whole process. It is cleared before the first check,
    // because a failing check returns at once and would leave the request standing for the tests
    // that follow.
    platform::clearStopRequest();
    QVERIFY(report.stopped);
    QCOMPARE(report.deleted, lines.first(256));
    QStringList left;
    for (const QString& line : lines.mid(256))
        left.append(QDir(fw).relativeFilePath(line));
    // Put in front because the list from filesBelow is sorted and "resource" comes before "sys".
    // It also shows that the ticked help folder was not touched.
    left.prepend(QStringLiteral("resource/xhtml/index.html"));
    QCOMPARE(testkit::filesBelow(fw), left);
    QCOMPARE(report.removedFolders, QStringList());
}

// Stages five names that stand for four files, one of them missing from the firmware, into a
// folder that already holds a file under one of the names. Each way a name can end is then checked
// through the counts and lists of the batch.
void TestFirmwareTree::stagingCopiesEachFileOnceAndKeepsNoForeignFile() {
    QTemporaryDir dir;
    const QString fw = dir.filePath(QStringLiteral("fw"));
    const QString staging = dir.filePath(QStringLiteral("staging/Calc"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/calc.exe"), "current calc");
    testkit::writeFile(fw, QStringLiteral("resource/apps/calc.mif"), "icon");
    testkit::writeFile(fw, QStringLiteral("resource/apps/calc.r01"), "english");
    // A file someone else left where this batch stages: never taken for the firmware's copy.
    testkit::writeFile(staging, QStringLiteral("resource/apps/calc.mif"), "stale icon");
    platform::PathResolver resolver;
    const firmwaretree::StagedBatch batch = firmwaretree::stageBatch(
        {"\\sys\\bin\\calc.exe", "\\resource\\apps\\calc.mif", "\\SYS\\BIN\\Calc.exe", "\\resource\\apps\\calc.r01",
         "\\resource\\apps\\calc.r02"},
        fw, staging, resolver);
    // The third file name, calc.r02, is not in the firmware. It is neither counted as existing nor
    // listed as missed, which leaves calc.exe, calc.mif and calc.r01.
    QCOMPARE(batch.existing, 3); // calc.exe named twice, under two spellings: one file
    QCOMPARE(batch.staged, 2);
    QCOMPARE(batch.missed.size(), 1);
    QCOMPARE(batch.missed.first().path, QStringLiteral("\\resource\\apps\\calc.mif"));
    // EEXIST shows that the target is created only if nothing is there yet. Overwriting would hide
    // the clash, and reusing the file would pass "stale icon" off as the firmware's own.
    QCOMPARE(batch.missed.first().reason, platform::systemReason(EEXIST));
    QStringList names;
    for (const firmwaretree::StagedFile& file : batch.files)
        names.append(file.name + QLatin1Char(' ') + QString::number(file.size));
    // Names are relative to the staging folder and use "/", although the input has a leading "\".
    // The sizes are those of the contents: "current calc" has 12 bytes and "english" has 7.
    QCOMPARE(names, (QStringList{"sys/bin/calc.exe 12", "resource/apps/calc.r01 7"}));
    QCOMPARE(testkit::readFile(staging + QStringLiteral("/sys/bin/calc.exe")), QByteArray("current calc"));
    QVERIFY(!batch.stopped);
}

void TestFirmwareTree::stagingStopsBetweenTwoFiles() {
    QTemporaryDir dir;
    const QString fw = dir.filePath(QStringLiteral("fw"));
    testkit::writeFile(fw, QStringLiteral("sys/bin/calc.exe"));
    platform::PathResolver resolver;
    // The stop is already standing when the batch begins, so it must be seen before the first copy
    // and not only after one.
    platform::requestStop(SIGINT);
    const firmwaretree::StagedBatch batch =
        firmwaretree::stageBatch({"\\sys\\bin\\calc.exe"}, fw, dir.filePath(QStringLiteral("staging")), resolver);
    // Cleared ahead of the checks, so that a failing one cannot carry the stop over into the next
    // test.
    platform::clearStopRequest();
    QVERIFY(batch.stopped);
    QCOMPARE(batch.staged, 0);
    QCOMPARE(testkit::filesBelow(dir.filePath(QStringLiteral("staging"))), QStringList());
}

// Follows a run's staging folder from start to end. A new run clears what dead runs left, and it
// tells them from working ones by whether their lock can be taken, not by name or age. Each run
// then removes its own folder when its object is destroyed.
void TestFirmwareTree::runStagingIsOwnedByItsRun() {
    QTemporaryDir dir;
    const QString parent = dir.filePath(QStringLiteral("temp"));
    // Left by a run that crashed: its lock file is there, held by nobody.
    testkit::writeFile(parent, QStringLiteral("run-crashed/.lock"), "");
    testkit::writeFile(parent, QStringLiteral("run-crashed/Calc/sys/bin/calc.exe"), "old calc");
    // Left by a run that died between making its folder and locking it.
    QVERIFY(QDir().mkpath(parent + QStringLiteral("/run-unlocked/Calc")));
    // A run at work in another process: its lock is held.
    testkit::writeFile(parent, QStringLiteral("run-working/.lock"), "");
    testkit::writeFile(parent, QStringLiteral("run-working/Calc/sys/bin/calc.exe"), "being archived");
    // A flock belongs to the open file, not to the process, so this descriptor blocks other
    // openings of the lock even within this test. That lets it play the part of another process.
    // It stays open to the end of the test, which keeps run-working in place throughout.
    const platform::FileDescriptor held(
        ::open(QFile::encodeName(parent + QStringLiteral("/run-working/.lock")).constData(), O_RDWR | O_CLOEXEC));
    // LOCK_NB makes a lock that cannot be had fail at once, so the test cannot hang here.
    QCOMPARE(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    // Not a run folder: not ours to judge.
    testkit::writeFile(parent, QStringLiteral("cli-4242/Calc/sys/bin/calc.exe"), "older program");

    // Declared outside the block so that the path can still be checked after the run that owned it
    // is gone.
    QString folder;
    {
        const firmwaretree::RunStaging staging(parent);
        QVERIFY(!staging.failure());
        folder = staging.folder();
        QVERIFY(folder.startsWith(parent + QStringLiteral("/run-")));
        // Only the owner may enter, list or write the folder.
        QCOMPARE(testkit::fileMode(folder), 0700u);
        QCOMPARE(testkit::filesBelow(folder), QStringList{QStringLiteral(".lock")});
        // The run's folder has a random name, so the expected list is sorted as filesBelow sorts.
        QStringList expected{".lock", "cli-4242/Calc/sys/bin/calc.exe", QDir(parent).relativeFilePath(folder) + "/.lock",
                             "run-working/.lock", "run-working/Calc/sys/bin/calc.exe"};
        expected.sort();
        QCOMPARE(testkit::filesBelow(parent), expected);
        // A second run beside it leaves the first alone.
        const firmwaretree::RunStaging second(parent);
        QVERIFY(second.folder() != folder);
        QVERIFY(QFileInfo(folder).isDir());
    }
    // Each run removed its own folder, nothing else.
    QVERIFY(!QFileInfo::exists(folder));
    // The parent's own ".lock" stays behind after the last run, so it is part of the expected
    // list.
    QCOMPARE(testkit::filesBelow(parent), (QStringList{".lock", "cli-4242/Calc/sys/bin/calc.exe", "run-working/.lock",
                                                        "run-working/Calc/sys/bin/calc.exe"}));

    // A staging folder that cannot be made is named with the reason.
    testkit::writeFile(dir.path(), QStringLiteral("blocked"), "a file");
    // "blocked" is a plain file, so no folder can be made below it. The object is still
    // constructed; the caller learns of the trouble from an empty folder() and a failure() that is
    // set.
    const firmwaretree::RunStaging blocked(dir.filePath(QStringLiteral("blocked/temp")));
    QVERIFY(blocked.folder().isEmpty());
    QVERIFY(blocked.failure());
    QCOMPARE(blocked.failure()->file(), dir.filePath(QStringLiteral("blocked/temp")));
}

// The rows fit one rule: round to four significant digits, halves upward, then show three
// decimals. From 10000 on, the form is scientific, with a three-digit exponent. So 12.3453 becomes
// 12.35 and is shown as 12.350, and 1177.376 becomes 1177.000.
void TestFirmwareTree::formatMegabytes_data() {
    QTest::addColumn<double>("megabytes");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("shown");
    const auto mb = [](double bytes) { return bytes / 1024 / 1024; };
    const QString dot = QStringLiteral(".");
    QTest::newRow("0 bytes") << mb(0) << dot << "0.000";
    QTest::newRow("524,288 bytes") << mb(524288) << dot << "0.500";
    // 1114112 / 1048576 is exactly 1.0625, a true tie that a double can hold. Rounding halves to
    // the even digit would give 1.062.
    QTest::newRow("1,114,112 bytes: a half rounds up") << mb(1114112) << dot << "1.063";
    QTest::newRow("12,945,000 bytes") << mb(12945000) << dot << "12.350";
    QTest::newRow("1,234,567,890 bytes") << mb(1234567890) << dot << "1177.000";
    // Exactly 10000, the smallest value in scientific form. The zeros after the leading digit go,
    // and the point goes with them.
    QTest::newRow("10,485,760,000 bytes") << mb(10485760000.0) << dot << "1E004";
    QTest::newRow("15,000,000,000 bytes") << mb(15000000000.0) << dot << "1.431E004";
    // Decimal digits as written, not their binary neighbours.
    QTest::newRow("2.0005") << 2.0005 << dot << "2.001";
    // These doubles lie just below their decimal values.
    QTest::newRow("1.0005") << 1.0005 << dot << "1.001";
    QTest::newRow("1.2345") << 1.2345 << dot << "1.235";
    // Four significant digits leave 0.0005 unchanged, so here the cut to three decimals does the
    // rounding.
    QTest::newRow("0.0005") << 0.0005 << dot << "0.001";
    QTest::newRow("0.0004999") << 0.0004999 << dot << "0.000";
    QTest::newRow("999.95 carries into a fourth digit") << 999.95 << dot << "1000.000";
    // The form is chosen after rounding: 9999.5 rounds to 10000 and turns scientific, while 9999.4
    // in the next row rounds to 9999 and stays fixed.
    QTest::newRow("9999.5 carries into scientific") << 9999.5 << dot << "1E004";
    QTest::newRow("9999.4") << 9999.4 << dot << "9999.000";
    QTest::newRow("123,456") << 123456.0 << dot << "1.235E005";
    QTest::newRow("trailing zeros dropped") << 120000.0 << dot << "1.2E005";
    QTest::newRow("locale comma, fixed") << mb(12945000) << QStringLiteral(",") << "12,350";
    QTest::newRow("locale comma, scientific") << mb(15000000000.0) << QStringLiteral(",") << "1,431E004";
}

void TestFirmwareTree::formatMegabytes() {
    QFETCH(double, megabytes);
    QFETCH(QString, point);
    QFETCH(QString, shown);
    QCOMPARE(lists::formatMegabytes(megabytes, point), shown);
}

// Covers what counts as size: a regular file counts its bytes, whatever the letter case of the
// path, while a folder, a missing file and a link all count 0.
void TestFirmwareTree::fileSizeOf() {
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), QStringLiteral("fw/Sys/Bin/App.dll"), QByteArray(12345, 'a'));
    testkit::writeFile(scratch.path(), QStringLiteral("fw/empty.txt"), QByteArray());
    symlink(scratch.file(QStringLiteral("fw/Sys/Bin/App.dll")), scratch.file(QStringLiteral("fw/link.dll")));
    QCOMPARE(sizeOf(platform::firmwarePath(scratch.path(), u"\\fw\\sys\\bin\\app.dll")), qint64(12345));
    // A relative path is looked up from the current folder, so this holds only while the scratch
    // folder is the current one.
    QCOMPARE(sizeOf(QStringLiteral("fw/SYS/bin/APP.DLL")),
             qint64(12345)); // against the current folder
    QCOMPARE(sizeOf(scratch.file(QStringLiteral("fw/sys/bin"))), qint64(0));
    QCOMPARE(sizeOf(scratch.file(QStringLiteral("fw/sys/bin/none.dll"))), qint64(0));
    QCOMPARE(sizeOf(scratch.file(QStringLiteral("fw/empty.txt"))), qint64(0));
    // Deleting a link frees no file's worth of space.
    QCOMPARE(sizeOf(scratch.file(QStringLiteral("fw/link.dll"))), qint64(0));
}

// Guards against a size squeezed into 32 bits somewhere on the way. The files are sparse, so the
// test needs neither the disk space nor the time to write gigabytes.
void TestFirmwareTree::fileSizeOfLargeSparseFile() {
    testkit::ScratchFolder scratch;
    const QString path = scratch.file(QStringLiteral("Big.img"));
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 7; // above both 2 GiB and 4 GiB - 1 wraps
    // Opened with the system call because ftruncate needs a descriptor. Setting the length without
    // writing leaves a hole that takes up hardly any disk blocks.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
    // 3221225479 bytes would turn negative in a signed 32-bit number. The name differs in case
    // from the one on disk, so the size must come through the lookup that ignores case as well.
    QCOMPARE(sizeOf(scratch.file(QStringLiteral("big.IMG"))), size);
    // 5 GiB no longer fits even an unsigned 32-bit number: the upper part would be lost and 1 GiB
    // would remain.
    const qint64 huge = 5LL * 1024 * 1024 * 1024;
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), huge), 0);
    QCOMPARE(sizeOf(path), huge);
}

// Runs the tests with a core application only, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFirmwareTree)
#include "test_firmwaretree.moc"
