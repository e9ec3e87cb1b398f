// Backups against the firmware: verify's four findings, what a Return would write compared
// with what it does write, and Delete that removes only what an archive holds unchanged. The
// archives are written by the real Backup and archiver; the command line runs as a process.
#include "catalogue/Catalogue.h"
#include "commands/Backup.h"
#include "commands/Restore.h"
#include "commands/Selection.h"
#include "commands/Verify.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// Ticks the given boxes in an otherwise empty set. The order of the numbers has no effect on the
// order of a report's items.
commands::ItemSet itemsOf(std::initializer_list<int> boxes) {
    commands::ItemSet set;
    for (int box : boxes)
        set.setTicked(box, true);
    return set;
}

// Maps each file's path, relative to the folder, to its full contents. Two snapshots are equal
// only if no file was added, removed or changed, but a file rewritten with the same bytes does not
// show.
QHash<QString, QByteArray> snapshot(const QString& folder) {
    QHash<QString, QByteArray> files;
    for (const QString& file : testkit::filesBelow(folder))
        files.insert(file, testkit::readFile(folder + QLatin1Char('/') + file));
    return files;
}

// Works on its own copy, so the caller's list keeps its order. Duplicates stay in, so a path
// reported twice still fails a comparison.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// A missing key or a value that is no array gives an empty list, and an entry that is no string
// gives an empty text, so bad JSON fails in the comparison that follows.
QStringList strings(const QJsonValue& value) {
    QStringList texts;
    for (const QJsonValue& text : value.toArray())
        texts.append(text.toString());
    return texts;
}

// These must agree with the catalogue's box numbers: the tests expect box 1 to yield the archive
// zip_manager and box 2 filebrowser.
constexpr int kZipManagerBox = 1;
constexpr int kFileBrowserBox = 2;

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of one, so
// every run starts from a new scratch folder and may change the firmware freely.
class TestVerify : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void verifyFindsEachKindOfChange();
    void verifyCountsFixedFoldersWithTheirItem();
    void restorePreviewNamesWhatReturnWrites();
    void verifiedDeleteKeepsWhatNoArchiveHolds_data();
    void verifiedDeleteKeepsWhatNoArchiveHolds();
    void commandLine();

  private:
    // Reports carry full paths while snapshot keys are relative to the firmware, so a key has to
    // pass through here before it is compared with a report.
    QString fw(const QString& relative) const { return m_where.firmware + QLatin1Char('/') + relative; }
    // ZIP Manager (three files, one spelled in another letter case than its list) and
    // FileBrowser, in a firmware that carries the language codes 01 and 16; ZIP Manager is
    // backed up, FileBrowser is not.
    void firmwareWithBackup();
    // Owned by pointer so that init can make a new one for each run; the paths in m_where are
    // derived from it and are of use only as long as it lives.
    std::unique_ptr<testkit::ScratchFolder> m_scratch;
    commands::Locations m_where;
};

void TestVerify::init() {
    m_scratch = std::make_unique<testkit::ScratchFolder>();
    // ARCHIVER has to be defined by the build as a string literal, since QStringLiteral accepts
    // nothing else.
    m_where = testkit::scratchLocations(*m_scratch, QStringLiteral(ARCHIVER));
    // A failure in init makes Qt Test skip the test function itself, so no test runs against a
    // missing firmware folder.
    QVERIFY(QFileInfo(m_where.firmware).isDir());
}

// Runs after a failed test too, so an early return from a QVERIFY leaves no scratch folder object
// behind for the next run.
void TestVerify::cleanup() {
    m_scratch.reset();
}

void TestVerify::firmwareWithBackup() {
    // The two avkon files supply the language codes. They belong to none of the items tested here,
    // and no expected list names them.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/avkon.r01"));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/avkon.r16"));
    // The size matters: later steps write other bytes of the same length, so that a comparison by
    // size alone would miss the change.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'z'));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/ZIP_manager.MIF"), "icon");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/zip_manager.r01"), "english");
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/filebrowser.exe"), "fb");
    // Runs after all the files are written, so whatever a test writes or removes later counts as a
    // change since the backup.
    const commands::BackupReport backup = commands::runBackup(m_where, itemsOf({kZipManagerBox}));
    QVERIFY2(backup.ok(), qPrintable(commands::describeBackupFailures(backup)));
}

// Verifies twice, first with the firmware as it was backed up and then after three edits. In the
// second pass each of the four findings occurs exactly once.
void TestVerify::verifyFindsEachKindOfChange() {
    firmwareWithBackup();
    // Right after the backup, the archive holds every file unchanged.
    commands::VerifyReport report = commands::verifySelected(m_where, itemsOf({kZipManagerBox, kFileBrowserBox}));
    QVERIFY(!report.failure);
    QCOMPARE(report.items.size(), 2);
    // The order is not that of the box numbers: box 2 comes before box 1 here, and the indexes
    // below rely on it.
    QCOMPARE(report.items.at(0).archiveName, QStringLiteral("filebrowser"));
    // A missing archive is a finding about the item and not a failure of the run: report.failure
    // stays empty and the item's file is listed as not in the backup.
    QVERIFY(report.items.at(0).archiveMissing);
    QCOMPARE(report.items.at(0).notInBackup, QStringList{fw("sys/bin/filebrowser.exe")});
    // Points into report.items, so it has to be taken again once report is assigned anew.
    const commands::ItemVerification* zip = &report.items.at(1);
    QVERIFY(!zip->archiveMissing);
    QCOMPARE(zip->same, 3);
    QVERIFY(zip->holdsEveryFile());
    QCOMPARE(zip->files.size(), 3);
    QVERIFY(!report.ok()); // FileBrowser's file is in no archive

    // The same size with other bytes, a listed file the backup never saw, an archived file gone.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"),
                       QByteArray(2999, 'z') + 'Z');
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/zip_manager.r16"), "chinese");
    QVERIFY(QFile::remove(fw(QStringLiteral("resource/apps/zip_manager.r01"))));
    report = commands::verifySelected(m_where, itemsOf({kZipManagerBox}));
    QCOMPARE(report.items.size(), 1);
    zip = &report.items.at(0);
    QCOMPARE(zip->same, 1); // the icon, in its own letter case
    // 2999 times 'z' and one 'Z' make 3000 bytes again, with only the last byte changed, so the
    // contents must be compared to their end to find it.
    QCOMPARE(zip->differs, QStringList{fw("sys/bin/zip_manager.exe")});
    QCOMPARE(zip->notInBackup, QStringList{fw("resource/apps/zip_manager.r16")});
    QCOMPARE(zip->onlyInBackup, QStringList{fw("resource/apps/zip_manager.r01")});
    QVERIFY(!zip->holdsEveryFile());
    QVERIFY(!report.ok());
    // Each file once, with its state and size.
    QCOMPARE(zip->files.size(), 3);
    // These are the files now in the firmware: the .exe, the .MIF and the new .r16. The deleted
    // .r01 appears in onlyInBackup instead, which leaves only the .r16 for the last branch.
    for (const commands::CheckedFile& file : zip->files) {
        if (file.path.endsWith(QLatin1String(".exe")))
            QCOMPARE(file.state, commands::BackupState::Differs);
        else if (file.path.endsWith(QLatin1String(".mif"), Qt::CaseInsensitive)) {
            QCOMPARE(file.state, commands::BackupState::Same);
            QCOMPARE(file.path, fw("resource/apps/ZIP_manager.MIF"));
            // The four bytes of "icon".
            QCOMPARE(file.size, qint64(4));
        } else
            QCOMPARE(file.state, commands::BackupState::NotInBackup);
    }
}

void TestVerify::verifyCountsFixedFoldersWithTheirItem() {
    // Help's fixed folders are packed with it; a file changed in one is found.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/help.exe"), "help");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>one</p>");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/pic.gif"), "gif");
    // Help is ticked alone, and this test does not call firmwareWithBackup, so the counts below
    // come from the three files just written.
    const commands::ItemSet help = itemsOf({catalogue::kHelpBox});
    QVERIFY(commands::runBackup(m_where, help).ok());
    commands::VerifyReport report = commands::verifySelected(m_where, help);
    QCOMPARE(report.items.size(), 1);
    // help.exe, index.html and pic.gif: the two files in the fixed folder count like the item's
    // own program file.
    QCOMPARE(report.items.at(0).same, 3);
    QVERIFY(report.ok());

    // Only the letter case of the text changes, so the size stays at 10 bytes.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>ONE</p>");
    // This subfolder did not exist at backup time, so finding the file means looking at the folder
    // as it is now and not just at the archive's contents.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/02/index.html"), "new");
    report = commands::verifySelected(m_where, help);
    // Three archived files less the changed one; the new file does not affect this count.
    QCOMPARE(report.items.at(0).same, 2);
    QCOMPARE(report.items.at(0).differs, QStringList{fw("resource/xhtml/01/index.html")});
    QCOMPARE(report.items.at(0).notInBackup, QStringList{fw("resource/xhtml/02/index.html")});
}

// Takes the preview's lists first, then runs the real restore and works out from snapshots before
// and after it what was written. The two must agree.
void TestVerify::restorePreviewNamesWhatReturnWrites() {
    firmwareWithBackup();
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>one</p>");
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/help.exe"), "help");
    // Makes a second archive beside ZIP Manager's, so the preview has to combine two items.
    QVERIFY(commands::runBackup(m_where, itemsOf({catalogue::kHelpBox})).ok());
    // One file changed at the same size, one deleted, one changed in a fixed folder; the rest
    // as backed up.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'y'));
    QVERIFY(QFile::remove(fw(QStringLiteral("resource/apps/zip_manager.r01"))));
    QVERIFY(QFile::remove(fw(QStringLiteral("sys/bin/help.exe"))));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>changed</p>");
    const commands::ItemSet items = itemsOf({kZipManagerBox, kFileBrowserBox, catalogue::kHelpBox});

    // Taken after the edits above, so it serves both as the proof that the preview writes nothing
    // and as the starting point for the restore.
    const auto before = snapshot(m_where.firmware);
    const commands::RestorePreview preview = commands::previewRestore(m_where, items);
    QVERIFY(preview.firmware == commands::FirmwareCheck::Usable);
    QCOMPARE(snapshot(m_where.firmware), before); // a preview touches nothing
    QStringList created, overwritten;
    int same = 0;
    // Added up over all items, because the snapshots show the firmware as a whole and cannot tell
    // which item a write came from.
    for (const commands::ArchivePreview& item : preview.items) {
        created += item.create;
        overwritten += item.overwrite;
        same += item.same;
        QCOMPARE(item.missing, item.archiveName == QLatin1String("filebrowser"));
    }
    QVERIFY(!preview.ok()); // FileBrowser has no archive

    // The item without an archive does not stop the other two, and it still has its entry in the
    // report.
    const commands::RestoreReport restored = commands::runRestore(m_where, items);
    QCOMPARE(restored.items.size(), 3);
    const auto after = snapshot(m_where.firmware);
    QStringList wroteNew, wroteOver;
    // A path unknown before was created, and one with other bytes was overwritten. A file with
    // unchanged bytes goes into neither list.
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            wroteNew.append(fw(it.key()));
        else if (before.value(it.key()) != it.value())
            wroteOver.append(fw(it.key()));
    }
    // Sorted on both sides because a QHash is walked in no defined order.
    QCOMPARE(sorted(created), sorted(wroteNew));
    QCOMPARE(sorted(overwritten), sorted(wroteOver));
    // Names the files outright, so the comparison above cannot pass with two empty lists.
    QCOMPARE(sorted(created), sorted({fw("resource/apps/zip_manager.r01"), fw("sys/bin/help.exe")}));
    // The five archived files split into two created, two overwritten (zip_manager.exe and
    // index.html) and this one.
    QCOMPARE(same, 1); // the icon, in its own letter case
    QCOMPARE(commands::previewRestore(m_where, items).items.at(0).create, QStringList());
}

// Qt Test calls this for the rows of the function of the same name. Each row gets its own init, so
// the real delete leaves nothing behind for the dry run.
void TestVerify::verifiedDeleteKeepsWhatNoArchiveHolds_data() {
    QTest::addColumn<bool>("dryRun");
    QTest::newRow("delete") << false;
    QTest::newRow("dry run") << true;
}

// Both modes must give the same report; they differ only in what has become of the firmware
// afterwards.
void TestVerify::verifiedDeleteKeepsWhatNoArchiveHolds() {
    QFETCH(bool, dryRun);
    firmwareWithBackup();
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/help.exe"), "help");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>one</p>");
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/pic.gif"), "gif");
    // The only file below applicationhelps. It stays unchanged, so deleting it empties that
    // folder.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/applicationhelps/a/b.hlp"), "hlp");
    QVERIFY(commands::runBackup(m_where, itemsOf({catalogue::kHelpBox})).ok());
    // Changed at the same size, new since the backup, changed in a fixed folder; FileBrowser
    // has no backup at all.
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'y'));
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/apps/zip_manager.r16"), "chinese");
    // As long as the archived text, so the size gives no hint of the change.
    testkit::writeFile(m_where.firmware, QStringLiteral("resource/xhtml/01/index.html"), "<p>two</p>");

    const auto before = snapshot(m_where.firmware);
    const commands::VerifiedDeleteReport report = commands::deleteVerified(
        m_where, itemsOf({kZipManagerBox, kFileBrowserBox, catalogue::kHelpBox}),
        dryRun ? firmwaretree::DeleteMode::DryRun : firmwaretree::DeleteMode::Delete);
    QVERIFY(!report.failure);
    QStringList kept;
    for (const commands::KeptFile& file : report.kept) {
        kept.append(file.path);
        QVERIFY2(file.reason.startsWith(QLatin1String("kept: ")), qPrintable(file.reason));
    }
    // One new file, two changed ones and one whose item has no archive.
    const QStringList keptFiles{"resource/apps/zip_manager.r16", "resource/xhtml/01/index.html",
                                "sys/bin/filebrowser.exe", "sys/bin/zip_manager.exe"};
    // Deleted files are named as the lists name them, as Delete does.
    const QStringList deletedFiles{"resource/apps/zip_manager.mif", "resource/applicationhelps/a/b.hlp",
                                   "resource/apps/zip_manager.r01", "resource/xhtml/01/pic.gif",
                                   "sys/bin/help.exe"};
    QStringList keptPaths, deletedPaths;
    for (const QString& file : keptFiles)
        keptPaths.append(fw(file));
    for (const QString& file : deletedFiles)
        deletedPaths.append(fw(file));
    QCOMPARE(sorted(kept), sorted(keptPaths));
    QCOMPARE(sorted(report.deleted), sorted(deletedPaths));
    // The folder left empty goes; the one still holding a kept file stays.
    QCOMPARE(report.removedFolders, QStringList{fw("resource/applicationhelps")});
    // Files held back on purpose are listed in kept and do not count as failed deletions.
    QVERIFY(report.notDeleted.isEmpty());

    const auto after = snapshot(m_where.firmware);
    // The dry run has to report the same lists as above and yet leave every file as it was.
    if (dryRun) {
        QCOMPARE(after, before);
        return;
    }
    // The snapshot was taken after the edits, so this checks that the edited contents survive, not
    // the archived ones.
    for (const QString& file : keptFiles)
        QCOMPARE(after.value(file), before.value(file));
    for (const QString& file : deletedFiles)
        QVERIFY2(!QFileInfo::exists(fw(file)), qPrintable(file));
    // Its subfolder a has gone with it, though removedFolders names only the upper folder.
    QVERIFY(!QFileInfo::exists(fw(QStringLiteral("resource/applicationhelps"))));
    QVERIFY(QFileInfo::exists(fw(QStringLiteral("resource/xhtml/01/index.html"))));
    // Every deleted file comes back from its archive.
    QVERIFY(commands::runRestore(m_where, itemsOf({kZipManagerBox, catalogue::kHelpBox})).items.size() == 2);
    const auto restored = snapshot(m_where.firmware);
    // Snapshot keys have the spelling found on disk, so the icon must come back as ZIP_manager.MIF
    // although the lists write it in lower case.
    QCOMPARE(sorted(restored.keys()), sorted(before.keys()));
    // Kept files are left out because the restore puts the archived bytes back over the edited
    // ones, so they need not match the earlier snapshot.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!keptFiles.contains(it.key()))
            QCOMPARE(restored.value(it.key()), it.value());
}

// Checks exit codes, exact output and the effect on the firmware. The steps share one firmware, so
// the delete has to come after the runs that only read.
void TestVerify::commandLine() {
    firmwareWithBackup();
    testkit::writeFile(m_where.firmware, QStringLiteral("sys/bin/zip_manager.exe"), QByteArray(3000, 'y'));
    QVERIFY(QFile::remove(fw(QStringLiteral("resource/apps/zip_manager.r01"))));
    // The program folder: a copy of the executable with the archiver beside it, so staging and
    // the log stay in the scratch folder.
    const QString exe = m_scratch->file(QStringLiteral("bin/romsweep-cli"));
    // QFile::copy does not create the target's folder, so this has to come first.
    QVERIFY(QDir().mkpath(m_scratch->file(QStringLiteral("bin"))));
    QVERIFY(QFile::copy(QStringLiteral(ROMSWEEP_CLI), exe));
    // The copy needs the execute permission, or QProcess could not start it.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(QStringLiteral(ARCHIVER), m_scratch->file(QStringLiteral("bin/romsweep-archiver"))));
    QVERIFY(QFile::link(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard"), m_scratch->file(QStringLiteral("bin/guard"))));
    // Takes the arguments by value and adds the lists and backups folders used by the calls above,
    // so the process finds the archive that runBackup wrote.
    auto cli = [&](QStringList arguments) {
        QProcess process;
        process.setWorkingDirectory(m_scratch->path());
        arguments << QStringLiteral("--lists") << m_where.lists << QStringLiteral("--backups") << m_where.backups;
        return testkit::runProcess(process, exe, arguments);
    };

    // verify: exit 1 as a file changed; the summary line and the paths that are not the same.
    const testkit::ProcessResult lines = cli({"verify", m_where.firmware, "zip_manager"});
    QCOMPARE(lines.exitCode, 1);
    const QString archive = m_where.backups + QStringLiteral("/zip_manager.rsis");
    // The summary's fields are separated by tabs. The 1 same is the icon, which gets no line of
    // its own.
    QCOMPARE(lines.lines(),
             (QStringList{QStringLiteral("zip_manager\t1 same, 1 differ, 0 not in backup, 1 only in backup\t") + archive,
                          "differs\t" + fw("sys/bin/zip_manager.exe"),
                          "only in backup\t" + fw("resource/apps/zip_manager.r01")}));
    QVERIFY2(lines.err.contains(archive), qPrintable(lines.err));

    const testkit::ProcessResult json = cli({"verify", "--json", m_where.firmware, "zip_manager", "filebrowser"});
    QCOMPARE(json.exitCode, 1);
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // QJsonObject returns its keys sorted, so these lists are alphabetical whatever order the
    // program writes.
    QCOMPARE(document.keys(), (QStringList{"command", "failures", "items", "ok"}));
    QCOMPARE(document.value("command").toString(), QStringLiteral("verify"));
    QCOMPARE(document.value("ok").toBool(), false);
    const QJsonArray items = document.value("items").toArray();
    QCOMPARE(items.size(), 2);
    // FileBrowser comes first although the command line names it second.
    const QJsonObject fileBrowser = items.at(0).toObject();
    // The keys stay the same for an item without an archive, so a reader of the JSON need not test
    // for them.
    QCOMPARE(fileBrowser.keys(), (QStringList{"archive", "archive_missing", "differs", "item", "not_in_backup",
                                              "only_in_backup", "same"}));
    QCOMPARE(fileBrowser.value("archive_missing").toBool(), true);
    QCOMPARE(strings(fileBrowser.value("not_in_backup")), QStringList{fw("sys/bin/filebrowser.exe")});
    const QJsonObject zip = items.at(1).toObject();
    QCOMPARE(zip.value("item").toString(), QStringLiteral("zip_manager"));
    QCOMPARE(zip.value("archive").toString(), archive);
    QCOMPARE(zip.value("same").toInt(), 1);
    QCOMPARE(strings(zip.value("differs")), QStringList{fw("sys/bin/zip_manager.exe")});
    QCOMPARE(strings(zip.value("only_in_backup")), QStringList{fw("resource/apps/zip_manager.r01")});

    // restore --dry-run: what Return would write, touching nothing.
    const auto before = snapshot(m_where.firmware);
    const testkit::ProcessResult preview = cli({"restore", "--dry-run", m_where.firmware, "zip_manager"});
    // Files waiting to be written are no failure, so the exit code is 0 where verify gave 1 for
    // the same firmware.
    QCOMPARE(preview.exitCode, 0);
    QCOMPARE(preview.lines(), (QStringList{QStringLiteral("zip_manager\twould extract\t") + archive,
                                           "create " + fw("resource/apps/zip_manager.r01"),
                                           "overwrite " + fw("sys/bin/zip_manager.exe"), "same 1"}));
    QCOMPARE(snapshot(m_where.firmware), before);

    // delete --verified: the changed file stays and is named; exit 1.
    const testkit::ProcessResult deleted = cli({"delete", "--verified", m_where.firmware, "zip_manager"});
    QCOMPARE(deleted.exitCode, 1);
    // Only the icon goes: the .exe has changed, and the .r01 was removed earlier. The word stays
    // "files" for a count of one.
    QCOMPARE(deleted.lines(), QStringList{"deleted\t1 files"});
    // Standard output has just the count; the kept file and its reason go to the error output.
    QVERIFY2(deleted.err.contains(fw("sys/bin/zip_manager.exe") + QStringLiteral(": kept: changed since its backup")),
             qPrintable(deleted.err));
    QVERIFY(QFileInfo::exists(fw(QStringLiteral("sys/bin/zip_manager.exe"))));
    // Asked for in the firmware's own spelling, as the lists' lower-case name would not find the
    // file on a case-sensitive file system.
    QVERIFY(!QFileInfo::exists(fw(QStringLiteral("resource/apps/ZIP_manager.MIF"))));

    // --verified belongs to delete alone.
    QCOMPARE(cli({"verify", "--verified", m_where.firmware, "zip_manager"}).exitCode, 2);
}

// Starts a QCoreApplication, so the test needs no display. The .moc file has to be included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
