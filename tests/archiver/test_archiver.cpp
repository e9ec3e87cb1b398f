// The archiver program, run as Backup and Return start it: an argument list, the current
// folder holding back\, and a staging folder named with mixed separators.
#include "archiver/ZipWriter.h"
#include "commands/ArchiveEntries.h"
#include "commands/Archiver.h"
#include "support/TestKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path comes from the build through a macro. The tests start the program itself, so its
// argument parsing, exit codes and stderr are checked as a caller meets them.
const QString Archiver = QStringLiteral(ROMSWEEP_ARCHIVER);

// Outcome of one archiver process. code stays -1 when the process did not end normally, and no
// test expects that value, so comparing code also catches a crash or a timeout.
struct Run {
    int code = -1;
    QString errors;
    // Kept as raw bytes, since the listing on stdout is decoded as UTF-8, while errors goes
    // through the local encoding.
    QByteArray output;
};

// Runs the archiver to its end and collects what it printed. folder becomes the current folder,
// against which names such as back\item.rsis are resolved. When the time runs out, the function
// returns early and the QProcess destructor kills what is still running.
Run runArchiver(const QStringList& arguments, const QString& folder, int timeoutMs = 120000) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(Archiver, arguments);
    Run run;
    // waitForFinished is also false when the program could not be started, so a missing archiver
    // ends up here too.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        run.errors = QStringLiteral("archiver did not finish normally");
        return run;
    }
    run.code = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.output = process.readAllStandardOutput();
    return run;
}

// The add command as Backup uses it: -r takes in subfolders, -ep1 stores names relative to the
// staging folder, -dw deletes the staged files once they are archived. The pattern has to end in
// \*; rejectedCommandLines checks that one without it is refused.
QStringList addArguments(const QString& archive, const QString& pattern) {
    return {QStringLiteral("a"),
            QStringLiteral("-o+"),
            QStringLiteral("-ep1"),
            QStringLiteral("-r"),
            QStringLiteral("-dw"),
            archive,
            pattern};
}

// The archive comes first and the destination last. Of the add switches just -o+ is passed, and
// rejectedCommandLines shows that -r is refused here.
QStringList extractArguments(const QString& archive, const QString& destination) {
    return {QStringLiteral("x"), QStringLiteral("-o+"), archive, destination};
}

// Data that deflate cannot shrink. The generator is seeded from the size, so a second call with
// the same size repeats the sequence; tests that compare a large restored file make such a second
// call instead of keeping the bytes.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) ^ 0x5eed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// What an archive holds, read back with libarchive.
struct Contents {
    QMap<QString, QByteArray> files; // regular files: name -> data
    QStringList names;               // every entry, in archive order
    QMap<QString, QString> links;    // symbolic links: name -> target
    // libarchive's code, with the variant of the format in its low bits; the tests mask those off
    // with ARCHIVE_FORMAT_BASE_MASK before they compare.
    int format = 0;
    // Set when reading got to the regular end of the archive. After damage it stays false, and the
    // lists hold what was read up to there.
    bool readable = false;
};

// Walks the archive with libarchive itself and not with the archiver's list command, so the result
// is judged by a reader outside the program under test. The same function serves ZIP, 7-Zip, tar
// and tar.gz, hence all filters and formats are switched on.
Contents readArchive(const QString& path) {
    Contents contents;
    // The deleter frees the reader on the early returns as well, and freeing it closes the file.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK)
        return contents;
    archive_entry* entry = nullptr;
    int result;
    // ARCHIVE_WARN still delivers a usable entry, so the loop goes on. Both the end of the archive
    // and an error stop it; result tells the two apart afterwards.
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK ||
           result == ARCHIVE_WARN) {
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry));
        // Folders and links are entered here too, while files holds regular files alone, so the
        // two can differ in size.
        contents.names.append(name);
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            contents.links.insert(name, QString::fromUtf8(archive_entry_symlink_utf8(entry)));
        } else if (archive_entry_filetype(entry) == AE_IFREG) {
            QByteArray data;
            char buffer[65536];
            la_ssize_t got;
            while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
                data.append(buffer, got);
            // archive_read_data gives a negative value on damaged data. Returning here leaves
            // readable false and the half-read entry out of files.
            if (got < 0)
                return contents;
            // A name that occurs twice keeps just its last data in this map. Where that matters, a
            // test also checks names.size().
            contents.files.insert(name, data);
        }
    }
    // Asked after the loop, since libarchive settles the format while it reads the headers.
    contents.format = archive_format(reader.get());
    contents.readable = result == ARCHIVE_EOF;
    return contents;
}

// An entry of a crafted archive: a file, a folder ('d'), a symbolic link ('l') or a hard link ('h').
struct Crafted {
    // The second argument decides what a brace list means: bytes make a regular file, a single
    // character another kind of entry, with the target of a link as the third.
    Crafted(QString name, QByteArray data) : name(std::move(name)), data(std::move(data)) {}
    Crafted(QString name, char kind, QString link = {})
        : name(std::move(name)), kind(kind), link(std::move(link)) {}
    QString name;
    QByteArray data;
    char kind = 'f';
    QString link;
};

// Hands names and targets to libarchive as given and in the order given, so a test can ask for
// backslashes, "..", absolute paths or names that differ in letter case. A format other than "zip"
// and "7zip" ends up in the tar branch.
void writeArchive(const QString& path, const QString& format, const QList<Crafted>& entries) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    if (format == QLatin1String("zip"))
        archive_write_set_format_zip(writer.get());
    else if (format == QLatin1String("7zip"))
        archive_write_set_format_7zip(writer.get());
    else {
        // Plain tar headers, with pax extensions just where an entry needs them; for tar.gz the
        // gzip filter goes around the same format.
        archive_write_set_format_pax_restricted(writer.get());
        if (format == QLatin1String("tar.gz"))
            archive_write_add_filter_gzip(writer.get());
    }
    // In a fresh scratch folder the archive's folder, such as back/, does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const Crafted& crafted : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), crafted.name.toUtf8().constData());
        archive_entry_set_perm(entry.get(), crafted.kind == 'd' ? 0755 : 0644);
        // A fixed time: listingShowsEveryEntry expects it in the listing as 2010-01-01T00:00:00Z.
        archive_entry_set_mtime(entry.get(), 1262304000, 0);
        if (crafted.kind == 'd') {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
        } else if (crafted.kind == 'l') {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink_utf8(entry.get(), crafted.link.toUtf8().constData());
        } else if (crafted.kind == 'h') {
            // libarchive knows a hard link by its target and not by a file type, so the entry
            // stays a regular file, of size 0 and without data of its own.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink_utf8(entry.get(), crafted.link.toUtf8().constData());
            archive_entry_set_size(entry.get(), 0);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size goes into the entry's header, so it has to be known before the header is
            // written.
            archive_entry_set_size(entry.get(), crafted.data.size());
        }
        // The codes are negative and fall with severity, so this lets success and a mere warning
        // pass and stops on a failed entry.
        QVERIFY2(archive_write_header(writer.get(), entry.get()) >= ARCHIVE_WARN,
                 archive_error_string(writer.get()));
        if (crafted.kind == 'f')
            QCOMPARE(archive_write_data(writer.get(), crafted.data.constData(), size_t(crafted.data.size())),
                     la_ssize_t(crafted.data.size()));
    }
    // Closing writes the closing parts of the archive, such as a ZIP's central directory; an error
    // here would leave an incomplete file for the test to work on.
    QVERIFY(archive_write_close(writer.get()) == ARCHIVE_OK);
}

// Every regular file below `folder` with its content; links are listed, not followed.
QMap<QString, QByteArray> treeBelow(const QString& folder) {
    QMap<QString, QByteArray> tree;
    for (const QString& relative : testkit::filesBelow(folder)) {
        // A link is entered as "-> " and its target, so a link that turned into a file, or a file
        // that turned into a link, shows as a difference even when the bytes behind it are the
        // same.
        const QFileInfo info(folder + QLatin1Char('/') + relative);
        tree.insert(relative, info.isSymLink() ? QByteArray("-> ") + QFile::encodeName(info.symLinkTarget())
                                               : testkit::readFile(info.filePath()));
    }
    return tree;
}

// Gives relative paths, hidden folders included, and sorts them because QDirIterator promises no
// order. filesBelow does not report empty folders, so a test that wants a bare staging folder asks
// both.
QStringList foldersBelow(const QString& folder) {
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(QDir(folder).relativeFilePath(it.next()));
    folders.sort();
    return folders;
}

// The temporary archive has a hidden name: that of big.rsis matches ".big.rsis.tmp.*". Without
// QDir::Hidden the list would stay empty.
QStringList temporariesIn(const QString& folder, const QString& archiveName) {
    return QDir(folder).entryList({QLatin1Char('.') + archiveName + QStringLiteral(".tmp.*")},
                                  QDir::Files | QDir::Hidden);
}

// Everything in the backup folder, hidden files included: the archives and nothing else once
// no archiver runs.
QStringList backupFolderEntries(const QString& back) {
    // QDir::System lets sockets, pipes and broken links show as well, so a leftover of that sort
    // also breaks the comparison with the one expected archive.
    return QDir(back).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// Starts the add of `staging` into back\<archiveName> (the current folder is the scratch
// folder) and returns once its temporary archive has grown past 4 MiB, so every file that
// sorts before the big one is already in it. False when the archiver ended first.
bool addIsUnderway(QProcess& process, const QString& archiveName, const QString& staging) {
    const QString back = QDir::current().filePath(QStringLiteral("back"));
    process.setWorkingDirectory(QDir::currentPath());
    // The archive is named with a backslash, as the program passes it, while the polling below
    // uses the native path of the same folder.
    process.start(Archiver,
                  addArguments(QStringLiteral("back\\") + archiveName, staging + QStringLiteral("\\*")));
    if (!process.waitForStarted())
        return false;
    // Polls from outside, with no help from the archiver. The list is empty until the temporary
    // file has been created, and its size on disk serves as the sign of progress.
    for (;;) {
        const QStringList temporaries = temporariesIn(back, archiveName);
        if (!temporaries.isEmpty() &&
            QFileInfo(back + QLatin1Char('/') + temporaries.first()).size() > 4 * 1024 * 1024)
            return true;
        // Does two jobs: the wait of up to 2 ms paces the polling, and its result notices an
        // archiver that ended before the size was reached.
        if (process.waitForFinished(2))
            return false;
    }
}

// An archive made by another tool: `script` runs under bash in `folder` (created here) and
// writes `archive`.
void makeWithTools(const QString& folder, const QString& script) {
    QVERIFY(QDir().mkpath(folder));
    QProcess shell;
    shell.setWorkingDirectory(folder);
    // With -e bash stops at the first command that fails and with -u at an unset variable, so a
    // tool that is not installed fails the test here with its own message and not later with a
    // puzzling one about the archive.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euc"), script});
    QVERIFY(shell.waitForFinished(120000));
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
             shell.readAllStandardError().constData());
}

// A ZIP made by Python's zipfile with the names' bytes as given, without the UTF-8 flag, as
// tools on other systems write them. `entries`: Python tuples (b'name', b'data').
QString pythonZip(const QString& entries, const QString& afterwards = {}) {
    // The override of zipfile's internal method turns each character of the Latin-1 name back into
    // the byte it came from and leaves the flag bits as they are. afterwards is Python run once
    // the archive is closed, for a row that goes on to alter its bytes. Both placeholders are
    // filled in one arg call, so a percent sign inside entries is not taken for a marker.
    return QStringLiteral("python3 - <<'PY'\n"
                          "import zipfile\n"
                          "class Raw(zipfile.ZipInfo):\n"
                          "    def _encodeFilenameFlags(self):\n"
                          "        return self.filename.encode('latin-1'), self.flag_bits\n"
                          "with zipfile.ZipFile('archive', 'w') as z:\n"
                          "    for name, data in [%1]:\n"
                          "        z.writestr(Raw(name.decode('latin-1')), data)\n"
                          "%2\n"
                          "PY\n")
        .arg(entries, afterwards);
}

// Makes `archive` with `script` (see makeWithTools) in the scratch folder's made/ and extracts
// it into `destination`.
Run extractMadeArchive(const testkit::ScratchFolder& scratch, const QString& script,
                       const QString& destination) {
    // The archive ends up as made/archive, the path extractionKeepsWhatTheArchiveHolds looks for
    // in the messages.
    const QString made = scratch.file(QStringLiteral("made"));
    makeWithTools(made, script);
    return runArchiver(extractArguments(made + QStringLiteral("/archive"), destination), scratch.path());
}

// Names starting with '.' anywhere below `folder`: what a killed run could leave hidden.
QStringList hiddenBelow(const QString& folder) {
    // Judges the last part of each path, so "sys/.x" counts although the path itself starts with
    // another letter. The names come in the iterator's order; a caller that compares several of
    // them has to sort first.
    QStringList hidden;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The comma steps to the next entry first and then tests the name of that entry.
    while (it.hasNext())
        if (it.next(), it.fileName().startsWith(QLatin1Char('.')))
            hidden.append(QDir(folder).relativeFilePath(it.filePath()));
    return hidden;
}

// Every file below `folder` by the bytes of its relative name ('/' between folders), sorted.
QByteArrayList filesBelowByBytes(const QByteArray& folder, const QByteArray& prefix = {}) {
    // Works on raw bytes through opendir, because a name such as "dir/\x83\x5e.txt" is not valid
    // UTF-8 and would not survive the way through QString. For a subfolder it calls itself and
    // hands down the path so far as prefix. A folder that cannot be opened counts as empty.
    QByteArrayList files;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (entry->d_type == DT_DIR)
            files += filesBelowByBytes(folder + '/' + name, prefix + name + '/');
        else
            files.append(prefix + name);
    }
    ::closedir(dir);
    // The inner calls return sorted lists, but they are mixed with this folder's own files, so the
    // joined list is sorted once more.
    std::sort(files.begin(), files.end());
    return files;
}

// A file an extraction should have written: its size, the bytes it starts with (the rest
// zeros), and whether it must be mostly holes.
struct ExpectedFile {
    // Bytes and not a QString, since some of the expected names have no valid text form.
    QByteArray path;
    qint64 size = 0;
    // After these bytes the file has to hold zeros up to size. For an ordinary file, start is
    // therefore the whole content.
    QByteArray start;
    bool holes = false;
};
using ExpectedFiles = QList<ExpectedFile>;

// Checks each expected file and then that the folder holds no others, so a caller also has to list
// the files that were there before the extraction.
void verifyFiles(const QString& destination, const ExpectedFiles& files) {
    QByteArrayList names;
    for (const ExpectedFile& file : files) {
        names.append(file.path);
        const QByteArray path = QFile::encodeName(destination) + '/' + file.path;
        struct stat info;
        // lstat does not follow links, so a link in the file's place cannot pass for the file.
        QVERIFY2(::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode), path.constData());
        QCOMPARE(qint64(info.st_size), file.size);
        // st_blocks counts units of 512 bytes, which gives the space really taken. A file may take
        // a quarter of its size and in any case 64 KiB: 256 KiB for one of 1 MiB, 2.5 GiB for one
        // of 10 GiB.
        if (file.holes)
            QVERIFY2(qint64(info.st_blocks) * 512 <= std::max<qint64>(file.size / 4, 64 * 1024),
                     path.constData());
        // Larger files, such as the sparse one of 10 GiB, are not read into memory; their size and
        // the blocks they take have to be enough.
        if (file.size <= 16 * 1024 * 1024) {
            // By its bytes: a name that is not UTF-8 has no QString form to open it by.
            QByteArray data(file.size, '\0');
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY2(fd >= 0, path.constData());
            // One call is expected to bring in the whole file; a shorter read fails at the size
            // check below.
            const ssize_t got = ::read(fd, data.data(), size_t(data.size()));
            ::close(fd);
            QCOMPARE(qint64(got), file.size);
            QCOMPARE(data.left(file.start.size()), file.start);
            // Counts the zeros after start. One byte of older content left there makes the count
            // too small.
            QVERIFY(data.mid(file.start.size()).count('\0') == data.size() - file.start.size());
        }
    }
    // filesBelowByBytes returns sorted names, so the expected ones are sorted the same way before
    // the two lists are compared.
    std::sort(names.begin(), names.end());
    QCOMPARE(filesBelowByBytes(QFile::encodeName(destination)), names);
}

// Runs unzip (Info-ZIP, installed with the build tools) on `archive`: its exit code and output.
testkit::ProcessResult runUnzip(const QStringList& arguments) {
    QProcess process;
    return testkit::runProcess(process, QStringLiteral("unzip"), arguments);
}

// unzip -v's method column ("Stored", "Defl:N", ...) by entry name.
QMap<QString, QString> methodsOf(const QString& archive) {
    // A line of unzip -v has eight columns, the method in the second and the name in the last. The
    // name is joined again from field 7 on, so one with a blank in it, such as "data/Ärger ü.txt",
    // survives the split.
    QMap<QString, QString> methods;
    const testkit::ProcessResult listing = runUnzip({QStringLiteral("-v"), archive});
    for (const QString& line : listing.lines()) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The heading, the ruler and the totals drop out here, as their second field is neither
        // Stored nor a Defl variant.
        if (fields.size() >= 8 && (fields[1] == QLatin1String("Stored") || fields[1].startsWith("Defl")))
            methods.insert(fields.mid(7).join(QLatin1Char(' ')), fields[1]);
    }
    return methods;
}

// Text that deflate shrinks well: numbered lines that start over after 977 of them. The last line
// is cut where needed, so the result has exactly size bytes, down to none for 0.
QByteArray repeatedText(qsizetype size) {
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += "resource line " + QByteArray::number(line % 977) + " of the demo text\n";
    text.truncate(size);
    return text;
}


// CRC-32 as ZIP stores it, bit by bit: the listing's figures are checked against this.
quint32 crc32Of(const QByteArray& data) {
    // Starts with all bits set and returns the complement. Empty data therefore gives 0, which is
    // the 00000000 the listing shows for an empty file.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= uchar(byte);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QString crcField(const QByteArray& data) {
    // Eight hexadecimal digits in lower case, filled up with zeros on the left, as in the
    // listing's CRC field: 0x1f becomes "0000001f".
    return QStringLiteral("%1").arg(crc32Of(data), 8, 16, QLatin1Char('0'));
}

// Where the data of the entry `name` lies in a ZIP archive (after its local header), and its
// stored length.
std::pair<qsizetype, qsizetype> entryData(const QByteArray& zip, const QByteArray& name) {
    // ZIP stores its numbers with the low byte first: the bytes 0x34 0x12 give 0x1234.
    const auto get16 = [&](qsizetype at) { return qsizetype(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    // Steps from one local header signature to the next until the name matches. The central
    // directory at the end of the archive is not used, as it holds no data.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4)) {
        const qsizetype nameLength = get16(at + 26);
        if (zip.mid(at + 30, nameLength) != name)
            continue;
        // In a local header the packed size is at offset 18, the name's length at 26, the extra
        // field's length at 28 and the name at 30. For the 9-byte name sys/a.bin in a header at 0
        // without an extra field, the data starts at 39. The size is put together from two 16-bit
        // halves.
        const qsizetype stored = get16(at + 18) | (get16(at + 20) << 16);
        return {at + 30 + nameLength + get16(at + 28), stored};
    }
    // A start of -1 says that no entry has this name; the callers check start > 0 before they
    // index the archive.
    return {-1, 0};
}

} // namespace

namespace {
} // namespace

// Lets ExpectedFiles be the type of a test-data column, which QtTest handles through Qt's
// meta-type system.
Q_DECLARE_METATYPE(ExpectedFiles)

namespace {} // namespace

// A test here builds its own scratch folder, with staged files under temp/, archives under back/
// and fw as the firmware, starts the real archiver and checks the exit code, stderr and what lies
// on disk, often with libarchive or unzip as a second reader. The class keeps no state, so the
// tests do not depend on their order. Exit codes they expect: 0 for success, 1 when part of the
// work was refused or a list or test command failed, 2 for a failure, 7 for a wrong command line
// and 10 for nothing to add.
class TestArchiver : public QObject {
    Q_OBJECT

  private slots:
    void backupThenRestoreRoundTrip();
    void addSwitches_data();
    void addSwitches();
    void addReplacesNamesakesKeepsOthers_data();
    void addReplacesNamesakesKeepsOthers();
    void extractWritesIntoExistingFolders_data();
    void extractWritesIntoExistingFolders();
    void killedAddLeavesOldArchive();
    void fullDiskLeavesOldArchive();
    void wipeKeepsFilesChangedAfterArchiving_data();
    void wipeKeepsFilesChangedAfterArchiving();
    void concurrentAddsKeepEveryEntry();
    void addArrivingAsTheLockIsReleasedWaits();
    void extractionWaitsForRunningAdd();
    void craftedArchiveStaysInside_data();
    void craftedArchiveStaysInside();
    void rejectedCommandLines_data();
    void rejectedCommandLines();
    void extractionKeepsWhatTheArchiveHolds_data();
    void extractionKeepsWhatTheArchiveHolds();
    void overwrittenFilesKeepNothingOld_data();
    void overwrittenFilesKeepNothingOld();
    void unreadableArchivesFail_data();
    void unreadableArchivesFail();
    void killedExtractionLeavesTheFileAsItWas();
    void damagedEntryLeavesTheFileAsItWas_data();
    void damagedEntryLeavesTheFileAsItWas();
    void entriesGoUnderTheirOwnSpelling_data();
    void entriesGoUnderTheirOwnSpelling();
    void spaceIsCheckedFirst_data();
    void spaceIsCheckedFirst();
    void addedEntriesOpenInAnyZipTool();
    void wipeDeletesEveryFileOfALargeStaging();
    void zip64Archives_data();
    void zip64Archives();
    void listingShowsEveryEntry_data();
    void listingShowsEveryEntry();
    void testNamesEachDamagedEntry_data();
    void testNamesEachDamagedEntry();
    void listingNamesRoundTripThroughTheReader();
    void readerRefusesMalformedLines_data();
    void readerRefusesMalformedLines();
};

void TestArchiver::backupThenRestoreRoundTrip() {
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("run/temp/My Nokia"));
    const QMap<QString, QByteArray> staged = {
        {QStringLiteral("sys/bin/mynokia.exe"), "exe"},
        {QStringLiteral("resource/apps/mynokia.r01"), "english"},
        {QStringLiteral("data/Ärger ü.txt"), "utf-8 name"},
    };
    // writeFile is given backslashes here, while the expected map has the same file as
    // sys/bin/mynokia.exe: they count as separators.
    testkit::writeFile(staging, QStringLiteral("sys\\bin\\mynokia.exe"), "exe");
    testkit::writeFile(staging, QStringLiteral("resource/apps/mynokia.r01"), "english");
    testkit::writeFile(staging, QStringLiteral("data/Ärger ü.txt"), "utf-8 name");
    QVERIFY(
        QDir().mkpath(staging + QStringLiteral("/private/10001234"))); // a listed file the firmware lacked

    // The exe folder comes native, the rest of the pattern with '\', as the program builds it.
    const Run backup =
        runArchiver(addArguments(QStringLiteral("back\\My Nokia.rsis"),
                                 scratch.file(QStringLiteral("run")) + QStringLiteral("\\temp\\My Nokia\\*")),
                    scratch.path());
    QCOMPARE(backup.code, 0);
    QCOMPARE(backup.errors, QString());

    const QString archive = scratch.file(QStringLiteral("back/My Nokia.rsis"));
    const Contents contents = readArchive(archive);
    QVERIFY(contents.readable);
    QCOMPARE(contents.format & ARCHIVE_FORMAT_BASE_MASK, ARCHIVE_FORMAT_ZIP);
    // The names are relative to the staging folder and use '/', although the pattern came with
    // backslashes. The empty folder staged above plays no part, since files holds regular files.
    QCOMPARE(contents.files, staged);

    // Any ZIP tool opens the backup.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);
    const QString listing = QString::fromLocal8Bit(unzip.readAllStandardOutput());
    // The blank in front and the line end behind pin the whole name: one stored with a prefix such
    // as temp/ would not match.
    QVERIFY2(listing.contains(QStringLiteral(" sys/bin/mynokia.exe\n")), qPrintable(listing));
    QVERIFY2(listing.contains(QStringLiteral(" resource/apps/mynokia.r01\n")), qPrintable(listing));
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);

    // -dw: the staged files and the folders they leave empty are gone, the staging folder stays.
    QVERIFY(QFileInfo(staging).isDir());
    QCOMPARE(testkit::filesBelow(staging), QStringList());
    QCOMPARE(foldersBelow(staging), QStringList());

    // The destination does not exist yet and ends in a backslash. Extraction has to create fw, not
    // a folder with a backslash in its name.
    const Run restore =
        runArchiver(extractArguments(QStringLiteral("back\\My Nokia.rsis"),
                                     scratch.file(QStringLiteral("fw")) + QStringLiteral("\\")),
                    scratch.path());
    QCOMPARE(restore.code, 0);
    QCOMPARE(restore.errors, QString());
    QCOMPARE(treeBelow(scratch.file(QStringLiteral("fw"))), staged);
    // Neither a lock file nor a temporary may stay beside the archive after the two runs.
    QCOMPARE(backupFolderEntries(scratch.file(QStringLiteral("back"))), QStringList{"My Nokia.rsis"});
}

// After the row with all switches and the one that shuffles them, each row leaves out one switch,
// so a difference in stored or left can be put down to that switch.
void TestArchiver::addSwitches_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("stored"); // '@' stands for the staging folder without its leading '/'
    QTest::addColumn<QStringList>("left");   // staged files still there afterwards

    const QStringList both = {QStringLiteral("sys/bin/a.dll"), QStringLiteral("top.txt")};
    QTest::newRow("all switches") << QStringList{"-o+", "-ep1", "-r", "-dw"} << both << QStringList();
    QTest::newRow("switch order and case do not matter")
        << QStringList{"-DW", "-r", "-EP1", "-o+"} << both << QStringList();
    QTest::newRow("without -dw the staged files stay") << QStringList{"-o+", "-ep1", "-r"} << both << both;
    // -dw is given, yet sys/bin/a.dll stays: a file that was not archived is not deleted either.
    QTest::newRow("without -r only the top folder")
        << QStringList{"-o+", "-ep1", "-dw"} << QStringList{"top.txt"} << QStringList{"sys/bin/a.dll"};
    // Without -ep1 the path of the staging folder is stored as well, but without its leading '/',
    // so the names in the archive remain relative.
    QTest::newRow("without -ep1 the full path")
        << QStringList{"-o+", "-r"} << QStringList{"@/sys/bin/a.dll", "@/top.txt"} << both;
}

void TestArchiver::addSwitches() {
    QFETCH(QStringList, switches);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, left);
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    testkit::writeFile(staging, QStringLiteral("top.txt"), "top");
    testkit::writeFile(staging, QStringLiteral("sys/bin/a.dll"), "a");

    const Run run =
        runArchiver(QStringList{QStringLiteral("a")} + switches +
                        QStringList{QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")},
                    scratch.path());
    QCOMPARE(run.code, 0);
    // mid(1) cuts the leading '/': a staging folder /tmp/s/temp/item is put in for '@' as
    // tmp/s/temp/item.
    stored.replaceInStrings(QStringLiteral("@"), staging.mid(1));
    // A QMap returns its keys sorted, so the stored column has to list the names in sorted order.
    QStringList names = readArchive(scratch.file(QStringLiteral("back/item.rsis"))).files.keys();
    QCOMPARE(names, stored);
    QCOMPARE(testkit::filesBelow(staging), left);
}

void TestArchiver::addReplacesNamesakesKeepsOthers_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("zip") << QStringLiteral("zip");
    QTest::newRow("7z") << QStringLiteral("7zip");
    QTest::newRow("tar") << QStringLiteral("tar");
    QTest::newRow("tar.gz") << QStringLiteral("tar.gz");
}

void TestArchiver::addReplacesNamesakesKeepsOthers() {
    QFETCH(QString, format);
    testkit::ScratchFolder scratch;
    // Two old names are spelled unlike the staged files, one with backslashes and one in upper
    // case. Both still count as namesakes and have to give way. keep.dll and docs have no
    // counterpart in the staging folder and have to stay.
    writeArchive(scratch.file(QStringLiteral("back/item.rsis")), format,
                 {{QStringLiteral("sys\\bin\\a.dll"), "old a"},
                  {QStringLiteral("SYS/BIN/B.DLL"), "old b"},
                  {QStringLiteral("sys/bin/keep.dll"), "keep"},
                  {QStringLiteral("docs"), 'd'}});
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    testkit::writeFile(staging, QStringLiteral("sys/bin/a.dll"), "new a");
    testkit::writeFile(staging, QStringLiteral("sys/bin/b.dll"), "new b");

    const Run run = runArchiver(
        addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")), scratch.path());
    QCOMPARE(run.code, 0);

    const Contents contents = readArchive(scratch.file(QStringLiteral("back/item.rsis")));
    QVERIFY(contents.readable);
    // Whatever format the old archive had, the add writes the result as ZIP and carries the
    // remaining entries over.
    QCOMPARE(contents.format & ARCHIVE_FORMAT_BASE_MASK, ARCHIVE_FORMAT_ZIP);
    const QMap<QString, QByteArray> expected = {{QStringLiteral("sys/bin/a.dll"), "new a"},
                                                {QStringLiteral("sys/bin/b.dll"), "new b"},
                                                {QStringLiteral("sys/bin/keep.dll"), "keep"}};
    QCOMPARE(contents.files, expected);
    // The folder docs comes back as "docs/", the way ZIP marks a folder.
    QVERIFY2(contents.names.contains(QStringLiteral("docs/")),
             qPrintable(contents.names.join(QLatin1Char(' '))));
    // Three files and one folder. A fifth name would be an old namesake kept beside its
    // replacement, which the files map could hide because equal names share one key.
    QCOMPARE(contents.names.size(), 4);
    const testkit::ProcessResult test =
        runUnzip({QStringLiteral("-t"), scratch.file(QStringLiteral("back/item.rsis"))});
    QVERIFY2(test.exitCode == 0, qPrintable(test.out + test.err));
}

void TestArchiver::extractWritesIntoExistingFolders_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("zip") << QStringLiteral("zip");
    QTest::newRow("7z") << QStringLiteral("7zip");
    QTest::newRow("tar") << QStringLiteral("tar");
    QTest::newRow("tar.gz") << QStringLiteral("tar.gz");
}

void TestArchiver::extractWritesIntoExistingFolders() {
    QFETCH(QString, format);
    testkit::ScratchFolder scratch;
    // The names use other letter cases than the folders on disk and both kinds of separator, so an
    // entry has to be led to the folder or file that is already there.
    writeArchive(scratch.file(QStringLiteral("back/item.rsis")), format,
                 {{QStringLiteral("sys\\bin\\x.dll"), "x"},
                  {QStringLiteral("sys/bin/y.dll"), "y"},
                  // Made by this run after its folder was listed: found again in another case.
                  {QStringLiteral("sys/BIN/Y.DLL"), "y2"},
                  {QStringLiteral("Resource/Apps/z.r01"), "z"},
                  {QStringLiteral("private/new/n.dat"), "n"}});
    const QString firmware = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(firmware, QStringLiteral("SYS/BIN/X.DLL"), "old x");
    testkit::writeFile(firmware, QStringLiteral("resource/apps/other.r01"), "other");

    const Run run =
        runArchiver(extractArguments(QStringLiteral("back\\item.rsis"), firmware), scratch.path());
    QCOMPARE(run.code, 0);
    // SYS/BIN/X.DLL keeps its spelling on disk and takes the new content. y.dll is made by this
    // run as first spelled, and the later Y.DLL is written over it, hence "y2". private/new did
    // not exist in any spelling and is made as the archive has it.
    const QMap<QString, QByteArray> expected = {{QStringLiteral("SYS/BIN/X.DLL"), "x"},
                                                {QStringLiteral("SYS/BIN/y.dll"), "y2"},
                                                {QStringLiteral("private/new/n.dat"), "n"},
                                                {QStringLiteral("resource/apps/other.r01"), "other"},
                                                {QStringLiteral("resource/apps/z.r01"), "z"}};
    QCOMPARE(treeBelow(firmware), expected);
    // A second folder such as sys beside SYS would show here even if it were empty, which
    // treeBelow would not report.
    QStringList folders = QDir(firmware).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    QCOMPARE(folders,
             (QStringList{QStringLiteral("SYS"), QStringLiteral("private"), QStringLiteral("resource")}));
}

void TestArchiver::killedAddLeavesOldArchive() {
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/big"));
    // This add makes the old archive, and its -dw empties the staging folder, so from here on
    // old.txt exists in the archive alone.
    testkit::writeFile(staging, QStringLiteral("old.txt"), "old");
    QCOMPARE(runArchiver(addArguments(QStringLiteral("back\\big.rsis"), staging + QStringLiteral("\\*")),
                         scratch.path())
                 .code,
             0);
    const QString archive = scratch.file(QStringLiteral("back/big.rsis"));
    const QByteArray oldArchive = testkit::readFile(archive);
    QVERIFY(!oldArchive.isEmpty());

    // Kill the archiver once its temporary archive is well under way; should it finish first,
    // put the old archive back and try again with more data.
    bool killedMidWrite = false;
    // Doubled before each try, so the five attempts use 48, 96, 192, 384 and 768 MiB.
    qsizetype size = 24 * 1024 * 1024;
    for (int attempt = 0; attempt < 5 && !killedMidWrite; ++attempt) {
        size *= 2;
        testkit::writeFile(staging, QStringLiteral("sys/data.bin"), randomBytes(size));
        QProcess process;
        if (addIsUnderway(process, QStringLiteral("big.rsis"), staging))
            process.kill(); // SIGKILL: no chance to clean up
        QVERIFY(process.waitForFinished());
        // A killed process reports CrashExit and one that ended by itself NormalExit, so an
        // archiver that finished between the last poll and the kill is counted as a missed try.
        killedMidWrite = process.exitStatus() == QProcess::CrashExit;
        // A finished add has replaced the archive and wiped data.bin. The old archive has to be
        // back before the next try, or the comparison after the loop would have nothing to stand
        // on; data.bin is written anew at the top of the loop.
        if (!killedMidWrite) {
            QFile::remove(archive);
            testkit::writeFile(scratch.path(), QStringLiteral("back/big.rsis"), oldArchive);
        }
    }
    QVERIFY2(killedMidWrite, "the archiver always finished before it could be killed");
    // The new archive grows in its temporary file, so being killed in the middle leaves the old
    // one untouched byte for byte.
    QCOMPARE(testkit::readFile(archive), oldArchive);
    QVERIFY(QFileInfo::exists(staging + QStringLiteral("/sys/data.bin"))); // not wiped: it is in no archive
    // SIGKILL gave the archiver no chance to tidy up, so exactly one temporary is left; the add
    // below has to remove it.
    QCOMPARE(temporariesIn(scratch.file(QStringLiteral("back")), QStringLiteral("big.rsis")).size(), 1);

    // The next add finishes the job and clears what the killed run left.
    const Run again = runArchiver(
        addArguments(QStringLiteral("back\\big.rsis"), staging + QStringLiteral("\\*")), scratch.path());
    QCOMPARE(again.code, 0);
    QCOMPARE(temporariesIn(scratch.file(QStringLiteral("back")), QStringLiteral("big.rsis")), QStringList());
    const Contents contents = readArchive(archive);
    QVERIFY(contents.readable);
    // old.txt is carried over from the old archive, sys/data.bin comes from the staging folder
    // that the killed run left alone.
    QCOMPARE(contents.files.keys(), (QStringList{QStringLiteral("old.txt"), QStringLiteral("sys/data.bin")}));
    QCOMPARE(contents.files.value(QStringLiteral("sys/data.bin")).size(), size);
}

// A disk that fills up while the new archive is written: the system's reason, naming the
// archive; the old archive, the staged files and no temporary are left.
void TestArchiver::fullDiskLeavesOldArchive() {
    testkit::ScratchFolder scratch;
    const QString back = scratch.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(back));
    // The 256 KiB file system takes the place of back/. The 1 MiB of random bytes added later
    // cannot be packed to fit, so that write is certain to run out of space.
    if (::mount("romsweep-test", QFile::encodeName(back).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=256k") != 0)
        QSKIP("a small tmpfs cannot be mounted here (needs root rights)");
    // Unmounts on each way out, also when a failed check returns early. The object is declared
    // after scratch and so destroyed before it: the mount is gone when the scratch folder is
    // deleted.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(back)};

    const QString staging = scratch.file(QStringLiteral("temp/item"));
    testkit::writeFile(staging, QStringLiteral("old.txt"), "old");
    QCOMPARE(runArchiver(addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")),
                         scratch.path())
                 .code,
             0);
    const QByteArray oldArchive = testkit::readFile(scratch.file(QStringLiteral("back/item.rsis")));
    QVERIFY(!oldArchive.isEmpty());

    testkit::writeFile(staging, QStringLiteral("sys/big.bin"), randomBytes(1024 * 1024));
    const Run run = runArchiver(
        addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")), scratch.path());
    QCOMPARE(run.code, 2);
    // The message begins with the archive as the caller spelled it, with the backslash, so the
    // caller can recognise its own argument.
    QVERIFY2(run.errors.startsWith(QStringLiteral("romsweep-archiver: back\\item.rsis: ")),
             qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("No space left on device")), qPrintable(run.errors));
    QCOMPARE(testkit::readFile(scratch.file(QStringLiteral("back/item.rsis"))), oldArchive);
    QCOMPARE(backupFolderEntries(back), QStringList{"item.rsis"});
    // old.txt is missing because the first add archived and wiped it. big.bin got into no archive,
    // so -dw must not touch it.
    QCOMPARE(testkit::filesBelow(staging), (QStringList{"sys/big.bin"}));
}

// The rows change the file in different ways: new content of the same length, a longer file, and a
// new file under the old name. "before" and "after!" both have six bytes, so the size gives
// nothing away in the first and the last.
void TestArchiver::wipeKeepsFilesChangedAfterArchiving_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("same size, only the modification time differs") << QStringLiteral("rewrite");
    QTest::newRow("grown") << QStringLiteral("append");
    QTest::newRow("replaced by another file of the same size") << QStringLiteral("replace");
}

// -dw deletes a staged file only while it is the file that went into the archive: one changed
// after it was archived (here while a big file after it is still being packed) is kept.
void TestArchiver::wipeKeepsFilesChangedAfterArchiving() {
    QFETCH(QString, change);
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    const QString early = staging + QStringLiteral("/a.txt");
    bool changedMidRun = false;
    Run run;
    qsizetype size = 24 * 1024 * 1024;
    for (int attempt = 0; attempt < 5 && !changedMidRun; ++attempt) {
        size *= 2;
        // A retry starts without the archive of the round before.
        QFile::remove(scratch.file(QStringLiteral("back/item.rsis")));
        testkit::writeFile(staging, QStringLiteral("a.txt"), "before");
        // a.txt sorts before z.bin, so it is already packed while z.bin is still being written.
        // That is what addIsUnderway promises once it returns true.
        testkit::writeFile(staging, QStringLiteral("z.bin"), randomBytes(size));
        const QDateTime archivedTime = QFileInfo(early).lastModified();
        QProcess process;
        const bool underway = addIsUnderway(process, QStringLiteral("item.rsis"), staging);
        if (underway) {
            QFile file(early);
            if (change == QLatin1String("replace"))
                QVERIFY(file.remove());
            // WriteOnly empties an existing file and creates a missing one, so it serves the
            // rewrite row as well as the replace row, where the old file has just been removed.
            QVERIFY(file.open(change == QLatin1String("append") ? QIODevice::Append : QIODevice::WriteOnly));
            QCOMPARE(file.write("after!"), 6);
            // Set apart from the archived time even where the clock is coarse.
            QVERIFY(file.setFileTime(archivedTime.addSecs(7), QFileDevice::FileModificationTime));
        }
        QVERIFY(process.waitForFinished(120000));
        run.code = process.exitCode();
        run.errors = QString::fromLocal8Bit(process.readAllStandardError());
        // The round counts when the archiver was still packing at the time of the change and says
        // itself that it noticed.
        changedMidRun = underway && run.errors.contains(QStringLiteral("changed after it was archived"));
        // The change was made in time but not reported. That is the failure this test looks for,
        // so it must not be covered up by another try.
        if (underway && !changedMidRun)
            QFAIL(qPrintable(QStringLiteral("the changed file was not kept: ") + run.errors));
    }
    QVERIFY2(changedMidRun, "the archiver always finished before the file could be changed");
    // Code 1 and not 2: the archive is complete, but a staged file was kept.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.errors.contains(early), qPrintable(run.errors));
    QCOMPARE(testkit::readFile(early),
             change == QLatin1String("append") ? QByteArray("beforeafter!") : QByteArray("after!"));
    QCOMPARE(testkit::filesBelow(staging), QStringList{QStringLiteral("a.txt")}); // z.bin wiped
    const Contents contents = readArchive(scratch.file(QStringLiteral("back/item.rsis")));
    // The archive holds the content from before the change, which is why the changed file must not
    // be deleted: its new content is stored nowhere else.
    QCOMPARE(contents.files.value(QStringLiteral("a.txt")), QByteArray("before"));
    QCOMPARE(contents.files.value(QStringLiteral("z.bin")).size(), size);
}

void TestArchiver::concurrentAddsKeepEveryEntry() {
    testkit::ScratchFolder scratch;
    constexpr int Sources = 3;
    constexpr int FilesEach = 12;
    QStringList expected;
    for (int s = 0; s < Sources; ++s) {
        for (int f = 0; f < FilesEach; ++f) {
            const QString name = QStringLiteral("s%1/f%2.bin").arg(s).arg(f, 2, 10, QLatin1Char('0'));
            // The size is 393,216 + s * 100 + f bytes, 393,421 for s = 2 and f = 5, so no two
            // files are of equal size.
            testkit::writeFile(scratch.file(QStringLiteral("temp/%1").arg(s)), name,
                               randomBytes(384 * 1024 + s * 100 + f));
            expected.append(name);
        }
    }
    QList<QProcess*> processes;
    // The processes are set up in one loop and started in the next, so that they begin as close
    // together as possible and compete for the archive.
    for (int s = 0; s < Sources; ++s) {
        auto* process = new QProcess(this);
        process->setWorkingDirectory(scratch.path());
        processes.append(process);
    }
    for (int s = 0; s < Sources; ++s)
        processes[s]->start(
            Archiver, addArguments(QStringLiteral("back\\same.rsis"),
                                   scratch.file(QStringLiteral("temp/%1").arg(s)) + QStringLiteral("\\*")));
    // Waiting for them in list order is enough, as the order in which they finish does not matter.
    // Each has to succeed: one that finds the archive busy waits its turn and does not give up.
    for (QProcess* process : processes) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        delete process;
    }
    const Contents contents = readArchive(scratch.file(QStringLiteral("back/same.rsis")));
    QVERIFY(contents.readable);
    // All 36 files have to be there; an archiver that built on an outdated archive would have
    // dropped another one's entries. expected is built in ascending order with two-digit numbers,
    // f02 before f10, which is the order of the map's keys.
    QCOMPARE(contents.files.keys(), expected);
    QCOMPARE(backupFolderEntries(scratch.file(QStringLiteral("back"))), QStringList{"same.rsis"});
}

// The lock file goes when its last holder leaves. An archiver that was waiting for the lock on
// the removed file must not work beside one that arrived later and made a new lock file.
void TestArchiver::addArrivingAsTheLockIsReleasedWaits() {
    testkit::ScratchFolder scratch;
    const qsizetype size = 32 * 1024 * 1024;
    // Folders a and b get a big file so that their adds last long enough to overlap with the next
    // one. The third add needs to be no longer than its start.
    testkit::writeFile(scratch.file(QStringLiteral("temp/a")), QStringLiteral("a.txt"), "a");
    testkit::writeFile(scratch.file(QStringLiteral("temp/a")), QStringLiteral("big-a.bin"),
                       randomBytes(size));
    testkit::writeFile(scratch.file(QStringLiteral("temp/b")), QStringLiteral("b.txt"), "b");
    testkit::writeFile(scratch.file(QStringLiteral("temp/b")), QStringLiteral("big-b.bin"),
                       randomBytes(size));
    testkit::writeFile(scratch.file(QStringLiteral("temp/c")), QStringLiteral("c.txt"), "c");

    QProcess first, waiting, late;
    QVERIFY2(addIsUnderway(first, QStringLiteral("same.rsis"), scratch.file(QStringLiteral("temp/a"))),
             "the first archiver ended before the second could queue behind it");
    waiting.setWorkingDirectory(scratch.path());
    // Started while the first archiver is known to be writing, so this one has to queue for the
    // same archive.
    waiting.start(Archiver, addArguments(QStringLiteral("back\\same.rsis"),
                                         scratch.file(QStringLiteral("temp/b")) + QStringLiteral("\\*")));
    QVERIFY(waiting.waitForStarted());
    QVERIFY(first.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    // The third archiver has to arrive while the second is still busy with its 32 MiB. Should that
    // one have ended already, the hand-over would go untested, so the test fails with that reason
    // and does not pass by luck.
    QVERIFY2(waiting.state() == QProcess::Running,
             "the waiting archiver ended too soon to test the hand-over");
    const Run lateRun =
        runArchiver(addArguments(QStringLiteral("back\\same.rsis"),
                                 scratch.file(QStringLiteral("temp/c")) + QStringLiteral("\\*")),
                    scratch.path(), 600000); // it waits for the one before it
    QCOMPARE(lateRun.code, 0);
    QVERIFY(waiting.waitForFinished(600000));
    QCOMPARE(waiting.exitCode(), 0);

    const Contents contents = readArchive(scratch.file(QStringLiteral("back/same.rsis")));
    QVERIFY(contents.readable);
    // The contents of three adds, five files in all. Two archivers at work side by side would each
    // start from the same old archive, and the later one would discard the other's files.
    QCOMPARE(contents.files.keys(), (QStringList{"a.txt", "b.txt", "big-a.bin", "big-b.bin", "c.txt"}));
    QCOMPARE(backupFolderEntries(scratch.file(QStringLiteral("back"))), QStringList{"same.rsis"});
}

// Return started while Backup still writes an archive waits for it and restores the new files.
void TestArchiver::extractionWaitsForRunningAdd() {
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    testkit::writeFile(staging, QStringLiteral("a.txt"), "old");
    QCOMPARE(runArchiver(addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")),
                         scratch.path())
                 .code,
             0);
    // The first add wiped its a.txt, so this is a new file. Until the running add is done, the
    // archive still holds "old".
    testkit::writeFile(staging, QStringLiteral("a.txt"), "new");
    testkit::writeFile(staging, QStringLiteral("z.bin"), randomBytes(64 * 1024 * 1024));
    QProcess add;
    QVERIFY2(addIsUnderway(add, QStringLiteral("item.rsis"), staging),
             "the add ended before the extraction began");
    // Started while the add is writing. Reading the archive at once would restore "old" and no
    // z.bin, so the checks below show that the extraction waited.
    const Run extraction =
        runArchiver(extractArguments(QStringLiteral("back\\item.rsis"), scratch.file(QStringLiteral("fw"))),
                    scratch.path());
    QCOMPARE(extraction.code, 0);
    QVERIFY(add.waitForFinished(120000));
    QCOMPARE(add.exitCode(), 0);
    QCOMPARE(testkit::readFile(scratch.file(QStringLiteral("fw/a.txt"))), QByteArray("new"));
    QCOMPARE(QFileInfo(scratch.file(QStringLiteral("fw/z.bin"))).size(), 64 * 1024 * 1024);
    QCOMPARE(backupFolderEntries(scratch.file(QStringLiteral("back"))), QStringList{"item.rsis"});
}

void TestArchiver::craftedArchiveStaysInside_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("zip") << QStringLiteral("zip");
    QTest::newRow("tar") << QStringLiteral("tar");
}

void TestArchiver::craftedArchiveStaysInside() {
    QFETCH(QString, format);
    testkit::ScratchFolder scratch;
    // Stands for what lies beyond the firmware folder. A snapshot of the scratch folder without
    // dest and back is taken before the extraction and compared after it.
    const QString outside = scratch.file(QStringLiteral("outside"));
    testkit::writeFile(outside, QStringLiteral("secret.txt"), "secret");
    const QString destination = scratch.file(QStringLiteral("outer/dest"));
    QVERIFY(QDir().mkpath(destination));
    // Links the firmware folder already has, pointing out of it.
    QVERIFY(QFile::link(outside, destination + QStringLiteral("/Out")));
    QVERIFY(QFile::link(outside + QStringLiteral("/secret.txt"), destination + QStringLiteral("/victim")));
    QVERIFY(QDir().mkpath(destination + QStringLiteral("/deep")));
    QVERIFY(QFile::link(outside, destination + QStringLiteral("/deep/Out")));
    // A sibling whose name starts with the destination's: "dest2" is not inside "dest".
    const QString sibling = scratch.file(QStringLiteral("outer/dest2"));
    testkit::writeFile(sibling, QStringLiteral("kept.txt"), "kept");
    QVERIFY(QFile::link(sibling, destination + QStringLiteral("/Sib")));

    // Files of the destination that are hard links of files outside it.
    for (const QString& name : {QStringLiteral("shared.txt"), QStringLiteral("shared.bin")}) {
        testkit::writeFile(outside, name, "outside, shared");
        // The system call is used because QFile::link makes symbolic links, while these names have
        // to share one file with the names outside.
        QCOMPARE(::link(QFile::encodeName(outside + QLatin1Char('/') + name).constData(),
                        QFile::encodeName(destination + QLatin1Char('/') + name).constData()),
                 0);
    }

    // An absolute path, but inside the scratch folder, so a file that did get written there would
    // be seen by the snapshot and removed with the folder.
    const QString absolute = scratch.file(QStringLiteral("abs.txt"));
    // The order matters: a link stands before the file that is to go through it, as "link" before
    // "link/evil.txt", so that it would be in place if it were made.
    QList<Crafted> entries = {
        {QStringLiteral("good/ok.txt"), "ok"},
        {QStringLiteral("../x.txt"), "escape"},
        {absolute, "absolute"},
        {QStringLiteral("C:/drive.txt"), "drive"},
        {QStringLiteral("c:\\drive2.txt"), "drive"},
        {QStringLiteral("good/../../y.txt"), "escape"},
        {QStringLiteral("link"), 'l', outside},
        {QStringLiteral("link/evil.txt"), "through link"},
        {QStringLiteral("rel"), 'l', QStringLiteral("../../outside")},
        {QStringLiteral("rel/evil2.txt"), "through link"},
        {QStringLiteral("sneaky"), 'l', QStringLiteral("good/../../../outside")},
        {QStringLiteral("out/through.txt"), "through existing link"},
        // A link deeper down under its exact spelling, in a folder the archive writes no file
        // into: extraction opens it before it lists that folder.
        {QStringLiteral("deep/Out/direct.txt"), "through existing link, exact spelling"},
        {QStringLiteral("victim"), "replaced"},
        {QStringLiteral("good/inner"), 'l', QStringLiteral("ok.txt")},
        {QStringLiteral("sib/x.txt"), "into the sibling"},
        // Stays inside as written, but "good" may turn out to be a link: ".." after a name is
        // refused on its own.
        {QStringLiteral("dotted"), 'l', QStringLiteral("good/../ok.txt")},
        // Below the top ".." after a name stays inside as written: only that rule refuses it.
        {QStringLiteral("good/dotted"), 'l', QStringLiteral("sub/../ok.txt")},
        // Hard-linked to files outside: replaced, never written through.
        {QStringLiteral("shared.txt"), "replaced, not written through"},
        {QStringLiteral("shared.bin"), randomBytes(5 * 1024 * 1024)},
    };
    // The names stderr has to quote. link/evil.txt and rel/evil2.txt are not among them: as the
    // links before them are refused, link and rel become ordinary folders and the files land
    // inside. victim and the two shared files are missing too, because they are replaced and not
    // refused.
    QStringList refused = {QStringLiteral("../x.txt"),
                           absolute,
                           QStringLiteral("C:/drive.txt"),
                           QStringLiteral("c:\\drive2.txt"),
                           QStringLiteral("good/../../y.txt"),
                           QStringLiteral("link"),
                           QStringLiteral("rel"),
                           QStringLiteral("sneaky"),
                           QStringLiteral("out/through.txt"),
                           QStringLiteral("deep/Out/direct.txt"),
                           QStringLiteral("sib/x.txt"),
                           QStringLiteral("dotted"),
                           QStringLiteral("good/dotted")};
    if (format == QLatin1String("tar")) { // ZIP holds no hard links
        entries.append({QStringLiteral("hard"), 'h', QStringLiteral("../x.txt")});
        entries.append({QStringLiteral("hard2"), 'h', outside + QStringLiteral("/secret.txt")});
        // Unlike the two before it, this one points to a file of the destination that the same
        // archive wrote earlier, so it has to be made.
        entries.append({QStringLiteral("good/hard3"), 'h', QStringLiteral("good/ok.txt")});
        refused << QStringLiteral("hard") << QStringLiteral("hard2");
    }
    writeArchive(scratch.file(QStringLiteral("back/evil.rsis")), format, entries);

    // Maps what lies in the scratch folder outside the destination and back/. The prefix ends in
    // '/', so outer/dest2 does not match "outer/dest/" and stays in the comparison.
    const auto outsideDestination = [&] {
        QMap<QString, QByteArray> tree = treeBelow(scratch.path());
        // erase returns the element after the removed one, so the iterator remains valid while
        // entries are dropped.
        for (auto it = tree.begin(); it != tree.end();)
            it = it.key().startsWith(QLatin1String("outer/dest/")) ||
                         it.key().startsWith(QLatin1String("back/"))
                     ? tree.erase(it)
                     : std::next(it);
        return tree;
    };
    const QMap<QString, QByteArray> before = outsideDestination();

    const Run run =
        runArchiver(extractArguments(QStringLiteral("back\\evil.rsis"), destination), scratch.path());
    // Code 1: some entries were refused, but the others were extracted, and the archive itself
    // could be read.
    QCOMPARE(run.code, 1);
    QCOMPARE(outsideDestination(), before);
    QVERIFY(!QFileInfo::exists(absolute));
    // ZIP readers report a Windows name with '/'.
    for (const QString& name : std::as_const(refused))
        QVERIFY2(run.errors.contains(QStringLiteral("\"%1\"").arg(name)) ||
                     run.errors.contains(QStringLiteral("\"%1\"").arg(
                         QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')))),
                 qPrintable(name + QStringLiteral(" not named in: ") + run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("back\\evil.rsis")), qPrintable(run.errors));

    // The rest is extracted; the existing link "victim" is replaced, never written through.
    QCOMPARE(testkit::readFile(destination + QStringLiteral("/good/ok.txt")), QByteArray("ok"));
    // The link holds "ok.txt", relative to its own folder; symLinkTarget gives the absolute path
    // that this leads to.
    QCOMPARE(QFileInfo(destination + QStringLiteral("/good/inner")).symLinkTarget(),
             destination + QStringLiteral("/good/ok.txt"));
    QVERIFY(!QFileInfo(destination + QStringLiteral("/victim")).isSymLink());
    QCOMPARE(testkit::readFile(destination + QStringLiteral("/victim")), QByteArray("replaced"));
    QCOMPARE(testkit::readFile(outside + QStringLiteral("/secret.txt")), QByteArray("secret"));
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/C:")));
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/c:")));
    // With the refused links not made, the files meant to go through them land inside.
    QVERIFY(!QFileInfo(destination + QStringLiteral("/link")).isSymLink());
    QVERIFY(!QFileInfo(destination + QStringLiteral("/rel")).isSymLink());
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/sneaky")));
    QVERIFY(!QFileInfo(destination + QStringLiteral("/dotted")).isSymLink());
    QVERIFY2(run.errors.contains(
                 QStringLiteral("\"good/dotted\": link to \"sub/../ok.txt\": \"..\" after a name")),
             qPrintable(run.errors));
    // exists() follows links and is false for one whose target is missing, so the link itself has
    // to be asked for as well.
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/good/dotted")) &&
            !QFileInfo(destination + QStringLiteral("/good/dotted")).isSymLink());
    for (const auto& [name, data] : {std::pair(QStringLiteral("shared.txt"), QByteArray("replaced, not written through")),
                                     std::pair(QStringLiteral("shared.bin"), randomBytes(5 * 1024 * 1024))}) {
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(destination + QLatin1Char('/') + name).constData(), &info), 0);
        // One link left shows that the entry became a new file under this name. Writing into the
        // shared file would leave the count at 2 and change the copy outside.
        QCOMPARE(qint64(info.st_nlink), qint64(1));
        QCOMPARE(testkit::readFile(destination + QLatin1Char('/') + name), data);
        QCOMPARE(testkit::readFile(outside + QLatin1Char('/') + name), QByteArray("outside, shared"));
    }
    QCOMPARE(testkit::readFile(destination + QStringLiteral("/link/evil.txt")), QByteArray("through link"));
    QCOMPARE(testkit::readFile(destination + QStringLiteral("/rel/evil2.txt")), QByteArray("through link"));
    if (format == QLatin1String("tar"))
        QCOMPARE(testkit::readFile(destination + QStringLiteral("/good/hard3")), QByteArray("ok"));
}

void TestArchiver::rejectedCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("named"); // texts the message must contain

    // The switches of a correct add, so the rows built on it are refused for their paths or
    // archives and not for a switch.
    const QStringList add = {"a", "-o+", "-ep1", "-r", "-dw"};
    QTest::newRow("unknown switch") << QStringList{"a",  "-o+", "-ep1",         "-zz",
                                                   "-r", "-dw", "back\\x.rsis", "temp\\item\\*"}
                                    << 7 << QStringList{"back\\x.rsis", "-zz"};
    QTest::newRow("add switch on extract") << QStringList{"x", "-o+", "-r", "back\\garbage.rsis", "fw"} << 7
                                           << QStringList{"back\\garbage.rsis", "-r"};
    QTest::newRow("unknown command") << QStringList{"q", "back\\x.rsis", "fw"} << 7
                                     << QStringList{"back\\x.rsis", "\"q\""};
    QTest::newRow("no arguments") << QStringList{} << 7 << QStringList{"usage"};
    QTest::newRow("destination missing")
        << QStringList{"x", "-o+", "back\\x.rsis"} << 7 << QStringList{"back\\x.rsis"};
    QTest::newRow("one path too many")
        << add + QStringList{"back\\x.rsis", "temp\\item\\*", "more"} << 7 << QStringList{"back\\x.rsis"};
    QTest::newRow("pattern without \\*")
        << add + QStringList{"back\\x.rsis", "temp\\item"} << 7 << QStringList{"back\\x.rsis", "temp\\item"};
    // The archive is missing, yet the command line is correct, so this is code 2 and not 7.
    QTest::newRow("missing archive") << QStringList{"x", "-o+", "back\\missing.rsis", "fw"} << 2
                                     << QStringList{"back\\missing.rsis", "No such file"};
    QTest::newRow("extract from no archive")
        << QStringList{"x", "-o+", "back\\garbage.rsis", "fw"} << 2 << QStringList{"back\\garbage.rsis"};
    QTest::newRow("extract from empty file")
        << QStringList{"x", "-o+", "back\\empty.rsis", "fw"} << 2 << QStringList{"back\\empty.rsis", "empty"};
    QTest::newRow("add to no archive")
        << add + QStringList{"back\\garbage.rsis", "temp\\item\\*"} << 2 << QStringList{"back\\garbage.rsis"};
    // The folder is named with '/', although it was typed with a backslash: it appears as the
    // archiver looked it up, while the archive keeps the caller's spelling.
    QTest::newRow("missing source folder") << add + QStringList{"back\\x.rsis", "temp\\nowhere\\*"} << 2
                                           << QStringList{"back\\x.rsis", "temp/nowhere"};
    // temp/empty holds folders but no file. Code 10 keeps that apart from a source folder that
    // does not exist.
    QTest::newRow("nothing staged") << add + QStringList{"back\\x.rsis", "temp\\empty\\*"} << 10
                                    << QStringList{"back\\x.rsis", "nothing to add"};
    // The list and test commands answer with 1 where the extraction above answers with 2, for the
    // same missing, broken or empty archives.
    QTest::newRow("list a missing archive")
        << QStringList{"l", "back\\missing.rsis"} << 1 << QStringList{"back\\missing.rsis", "No such file"};
    QTest::newRow("list no archive") << QStringList{"l", "back\\garbage.rsis"} << 1
                                     << QStringList{"back\\garbage.rsis"};
    QTest::newRow("test no archive") << QStringList{"t", "back\\garbage.rsis"} << 1
                                     << QStringList{"back\\garbage.rsis"};
    QTest::newRow("test an empty file")
        << QStringList{"t", "back\\empty.rsis"} << 1 << QStringList{"back\\empty.rsis", "empty"};
    QTest::newRow("list with a destination")
        << QStringList{"l", "back\\x.rsis", "fw"} << 7 << QStringList{"back\\x.rsis", "usage"};
    QTest::newRow("switch on test") << QStringList{"t", "-o+", "back\\x.rsis"} << 7
                                    << QStringList{"back\\x.rsis", "-o+"};
}

void TestArchiver::rejectedCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, named);
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), QStringLiteral("back/garbage.rsis"), "this is no archive");
    testkit::writeFile(scratch.path(), QStringLiteral("back/empty.rsis"), "");
    testkit::writeFile(scratch.path(), QStringLiteral("temp/item/a.txt"), "staged");
    // Subfolders alone do not count as something to add.
    QVERIFY(QDir().mkpath(scratch.file(QStringLiteral("temp/empty/sys/bin"))));

    const Run run = runArchiver(arguments, scratch.path());
    QCOMPARE(run.code, code);
    // One refusal is one line on stderr, the usage message included.
    QCOMPARE(run.errors.count(QLatin1Char('\n')), 1);
    QVERIFY2(run.errors.startsWith(QStringLiteral("romsweep-archiver: ")), qPrintable(run.errors));
    for (const QString& text : std::as_const(named))
        QVERIFY2(run.errors.contains(text), qPrintable(text + QStringLiteral(" not in: ") + run.errors));
    // A refused command changes nothing.
    QCOMPARE(testkit::readFile(scratch.file(QStringLiteral("back/garbage.rsis"))),
             QByteArray("this is no archive"));
    QCOMPARE(testkit::readFile(scratch.file(QStringLiteral("temp/item/a.txt"))), QByteArray("staged"));
    QVERIFY(!QFileInfo::exists(scratch.file(QStringLiteral("back/x.rsis"))));
    // Not even the destination folder may be made when the archive cannot be read.
    QVERIFY(!QFileInfo::exists(scratch.file(QStringLiteral("fw"))));
    QCOMPARE(temporariesIn(scratch.file(QStringLiteral("back")), QStringLiteral("garbage.rsis")),
             QStringList());
}

void TestArchiver::extractionKeepsWhatTheArchiveHolds_data() {
    QTest::addColumn<QString>("script"); // writes `archive`
    QTest::addColumn<int>("code");
    QTest::addColumn<ExpectedFiles>("files");
    QTest::addColumn<QStringList>("said"); // texts stderr must hold; nothing else is said

    const QByteArray head = QByteArray("head").repeated(1024);
    // sp holds 4 KiB of data, "head" 1,024 times, and a hole up to 1 MiB; big is 10 GiB of nothing
    // but hole. Both have to take up little space once extracted.
    QTest::newRow("sparse entries end in holes")
        << QStringLiteral("printf 'head%.0s' {1..1024} > sp; truncate -s 1M sp; truncate -s 10G big;"
                          "tar --sparse -cf archive sp big")
        << 0 << ExpectedFiles{{"sp", 1024 * 1024, head, true}, {"big", 10LL << 30, {}, true}}
        << QStringList();
    // The byte 0x5c is a backslash. In the first name it follows 0x83 and has to stay part of the
    // name, while in the win entry it separates folders and yields win/sub/a.txt.
    QTest::newRow("names that are not UTF-8 keep their bytes")
        << pythonZip(
               QStringLiteral("(b'dir/\\x83\\x5c.txt', b'so'), (b'dir/\\x83\\x5e.txt', b'other'),"
                              "(b'koi/\\xf0\\xd2\\xc9.txt', b'koi8'), (b'win\\\\sub\\\\a.txt', b'win')"))
        << 0
        << ExpectedFiles{{"dir/\x83\x5c.txt", 2, "so"},
                         {"dir/\x83\x5e.txt", 5, "other"},
                         {"koi/\xf0\xd2\xc9.txt", 4, "koi8"},
                         {"win/sub/a.txt", 3, "win"}}
        << QStringList();
    // Merging is no error: the file keeps the spelling that came first and the content that came
    // last, and the exit code stays 0 with one remark on stderr.
    QTest::newRow("names differing in letter case are merged, and said")
        << pythonZip(QStringLiteral("(b'sys/bin/a.dll', b'first'), (b'SYS/BIN/A.DLL', b'second')")) << 0
        << ExpectedFiles{{"sys/bin/a.dll", 6, "second"}}
        << QStringList{QStringLiteral("\"sys/bin/a.dll\" and \"SYS/BIN/A.DLL\" differ only in letter case")};
    // tar's -L 20 ends a volume after 20 KiB, less than the 30,000 bytes of cont.bin, so the first
    // volume stops inside the file. The part that is there must not be left behind as if it were
    // whole.
    QTest::newRow("an entry continued in the next volume fails")
        << QStringLiteral(
               "head -c 30000 /dev/urandom > cont.bin; tar -c -M -L 20 -f archive -f second cont.bin")
        << 2 << ExpectedFiles{} << QStringList{QStringLiteral("\"cont.bin\""), QStringLiteral("Truncated")};
    // f and g are two names of one file, so tar stores g as a link to f. Extraction has to find f
    // again among the files it has just written.
    QTest::newRow("hard link to an entry written earlier")
        << QStringLiteral(
               "mkdir t; echo new > t/a; echo linked > t/f; ln t/f t/g; tar -cf archive -C t a f g")
        << 0 << ExpectedFiles{{"a", 4, "new\n"}, {"f", 7, "linked\n"}, {"g", 7, "linked\n"}} << QStringList();
    // The folders alone take 4,000 bytes of the path, close to the 4,096 that Linux accepts in one
    // path.
    QTest::newRow("2000 folders deep")
        << QStringLiteral("python3 - <<'PY'\n"
                          "import io, tarfile\n"
                          "with tarfile.open('archive', 'w', format=tarfile.PAX_FORMAT) as t:\n"
                          "    for i in range(20):\n"
                          "        info = tarfile.TarInfo('d/' * 2000 + 'f%d' % i); info.size = 5\n"
                          "        t.addfile(info, io.BytesIO(b'deep%d' % (i % 10)))\n"
                          "PY\n")
        << 0 <<
        [] {
            // The contents follow the script: deep0 to deep9, twice over. Taking i modulo 10 keeps
            // each at the five bytes announced in info.size.
            ExpectedFiles files;
            for (int i = 0; i < 20; ++i)
                files.append({QByteArray("d/").repeated(2000) + "f" + QByteArray::number(i), 5,
                              "deep" + QByteArray::number(i % 10)});
            return files;
        }()
        << QStringList();
}

void TestArchiver::extractionKeepsWhatTheArchiveHolds() {
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(ExpectedFiles, files);
    QFETCH(QStringList, said);
    testkit::ScratchFolder scratch;
    const QString destination = scratch.file(QStringLiteral("fw"));
    testkit::writeFile(destination, QStringLiteral("other.txt"), "there before"); // listed first
    // Names that are not UTF-8 have no QString form that QTemporaryDir could remove them by.
    const auto removeByBytes = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), destination});
    });

    const Run run = extractMadeArchive(scratch, script, destination);
    QCOMPARE(run.code, code);
    for (const QString& text : std::as_const(said))
        QVERIFY2(run.errors.contains(text), qPrintable(text + QStringLiteral(" not in: ") + run.errors));
    // A successful run may say what the row lists, one line for each text, and nothing more. A
    // failed one has to name the archive by its path.
    if (code == 0)
        QCOMPARE(run.errors.count(QLatin1Char('\n')), said.size());
    else
        QVERIFY2(run.errors.contains(scratch.file(QStringLiteral("made")) + QStringLiteral("/archive: ")),
                 qPrintable(run.errors));
    // Has to be on the list because verifyFiles accepts no file it was not told about. Its text is
    // 12 bytes long.
    files.append({"other.txt", 12, "there before"});
    verifyFiles(destination, files);
    QCOMPARE(hiddenBelow(destination), QStringList());
}

void TestArchiver::overwrittenFilesKeepNothingOld_data() {
    QTest::addColumn<QString>("script");      // writes `archive`
    QTest::addColumn<ExpectedFiles>("files"); // each one there before, 2 MiB of 'x'

    QTest::newRow("shorter entry") << pythonZip(QStringLiteral("(b'sys/a.txt', b'new')"))
                                   << ExpectedFiles{{"sys/a.txt", 3, "new"}};
    QTest::newRow("empty entry") << pythonZip(QStringLiteral("(b'e.txt', b'')"))
                                 << ExpectedFiles{{"e.txt", 0, ""}};
    // Beyond the first 4 KiB the archive has no data for this file. Bytes of the old 'x' left in
    // that range would show where verifyFiles expects zeros.
    QTest::newRow("sparse entry: its holes read as zeros")
        << QStringLiteral("printf 'head%.0s' {1..1024} > sp; truncate -s 1M sp; tar --sparse -cf archive sp")
        << ExpectedFiles{{"sp", 1024 * 1024, QByteArray("head").repeated(1024), true}};
}

void TestArchiver::overwrittenFilesKeepNothingOld() {
    QFETCH(QString, script);
    QFETCH(ExpectedFiles, files);
    testkit::ScratchFolder scratch;
    const QString destination = scratch.file(QStringLiteral("fw"));
    // Each old file is 2 MiB, longer than any entry in the rows, so a file overwritten without
    // being cut to length would give itself away by its size.
    for (const ExpectedFile& file : std::as_const(files))
        testkit::writeFile(destination, QString::fromUtf8(file.path), QByteArray(2 * 1024 * 1024, 'x'));

    const Run run = extractMadeArchive(scratch, script, destination);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.errors, QString());
    verifyFiles(destination, files);
}

void TestArchiver::unreadableArchivesFail_data() {
    QTest::addColumn<QString>("script"); // writes `archive`
    QTest::addColumn<QString>("reason");

    QTest::newRow("1,000 zero bytes")
        << QStringLiteral("head -c 1000 /dev/zero > archive") << QStringLiteral("not an archive");
    QTest::newRow("RAR5 signature alone")
        << QStringLiteral("printf 'Rar!\\x1a\\x07\\x01\\x00' > archive") << QStringLiteral("not an archive");
    QTest::newRow("RAR5 signature and more")
        << QStringLiteral("printf 'Rar!\\x1a\\x07\\x01\\x00' > archive; printf 'junk%.0s' {1..80} >> archive")
        << QStringLiteral("cannot read the archive: Header CRC error");
    QTest::newRow("7-Zip signature and junk")
        << QStringLiteral("printf '7z\\xbc\\xaf\\x27\\x1c' > archive; printf 'junk%.0s' {1..100} >> archive")
        << QStringLiteral("the 7-Zip data is damaged or cut short");
    // Byte 26 is the low byte of the name's length in the first local header. Adding 5 makes the
    // 13-byte name count as 18 there, while the central directory still has the right length.
    QTest::newRow("ZIP whose name length disagrees with its name")
        << pythonZip(QStringLiteral("(b'sys/bin/a.dll', b'hello' * 10)"),
                     QStringLiteral("data = bytearray(open('archive', 'rb').read()); data[26] += 5\n"
                                    "open('archive', 'wb').write(data)"))
        << QStringLiteral("cannot read the entry: ZIP bad CRC");
}

void TestArchiver::unreadableArchivesFail() {
    QFETCH(QString, script);
    QFETCH(QString, reason);
    testkit::ScratchFolder scratch;
    makeWithTools(scratch.file(QStringLiteral("back")), script);
    const QString destination = scratch.file(QStringLiteral("fw"));

    const Run run =
        runArchiver(extractArguments(QStringLiteral("back\\archive"), destination), scratch.path());
    QCOMPARE(run.code, 2);
    QVERIFY2(run.errors.startsWith(QStringLiteral("romsweep-archiver: back\\archive: ")),
             qPrintable(run.errors));
    QVERIFY2(run.errors.contains(reason), qPrintable(reason + QStringLiteral(" not in: ") + run.errors));
    // The cause has to be told in words; a failure without a known reason is not accepted.
    QVERIFY2(!run.errors.contains(QStringLiteral("unknown error")), qPrintable(run.errors));
    // An archive that cannot be read leaves nothing in the destination, and the next check extends
    // that to hidden temporaries.
    QCOMPARE(testkit::filesBelow(destination), QStringList());
    QCOMPARE(hiddenBelow(destination), QStringList());
}

void TestArchiver::killedExtractionLeavesTheFileAsItWas() {
    // hiddenBelow returns names in the iterator's order. Sorted, they can be compared with others,
    // which is written down in sorted order.
    const auto sortedHiddenBelow = [](const QString& folder) {
        QStringList hidden = hiddenBelow(folder);
        hidden.sort();
        return hidden;
    };
    testkit::ScratchFolder scratch;
    const QString destination = scratch.file(QStringLiteral("fw"));
    // Hidden files of this name that no run of this extraction made: never its to remove.
    const QStringList others = {QStringLiteral(".romsweep-Zz99Yy"), QStringLiteral("sys/.romsweep-Ab12Cd"),
                                QStringLiteral("untouched/.romsweep-Qq11Ww")};
    for (const QString& other : others)
        testkit::writeFile(destination, other, "not the archiver's");
    const QString big = destination + QStringLiteral("/sys/data.bin");
    const QByteArray old = QByteArray("the firmware's own copy\n").repeated(40000);
    testkit::writeFile(destination, QStringLiteral("sys/data.bin"), old);

    // Whether the archiver has a file open below the destination with more than 4 MiB in it.
    const auto writingBelow = [&](qint64 pid) {
        // /proc/<pid>/fd has one link for each file the process holds open. That also finds a file
        // being written without a name, which no search of the folder could.
        const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* dir = ::opendir(fds.constData());
        bool found = false;
        // A null dir, as for a process that is already gone, skips the loop and reports that
        // nothing is being written.
        while (dir && !found) {
            const dirent* item = ::readdir(dir);
            if (!item)
                break;
            const QByteArray path = fds + '/' + item->d_name;
            char target[4096];
            // readlink puts no terminator after the text, so the length it returns has to go
            // along.
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            // stat goes through the /proc link to the open file itself, so the size is right even
            // if that file has no name.
            struct stat info;
            // An unnamed file reads as "<folder>/#<inode> (deleted)".
            found = length > 0 && QFile::decodeName(QByteArray(target, length)).startsWith(destination) &&
                    ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                    info.st_size > 4 * 1024 * 1024;
        }
        if (dir)
            ::closedir(dir);
        return found;
    };
    bool killedMidWrite = false;
    qsizetype size = 32 * 1024 * 1024;
    for (int attempt = 0; attempt < 5 && !killedMidWrite; ++attempt) {
        // Doubled before each try, from 64 MiB in the first round up to 1 GiB in the fifth.
        size *= 2;
        writeArchive(
            scratch.file(QStringLiteral("back/big.rsis")), QStringLiteral("tar"),
            {{QStringLiteral("top.txt"), "top"}, {QStringLiteral("sys/data.bin"), randomBytes(size)}});
        QProcess process;
        process.setWorkingDirectory(scratch.path());
        process.start(Archiver, extractArguments(QStringLiteral("back\\big.rsis"), destination));
        QVERIFY(process.waitForStarted());
        // Waiting 1 ms at a time paces the polling, and it also ends the loop when the archiver
        // finishes before it can be killed.
        while (!process.waitForFinished(1)) {
            if (writingBelow(process.processId())) {
                process.kill(); // SIGKILL: no chance to clean up
                break;
            }
        }
        process.waitForFinished();
        QCOMPARE(process.state(), QProcess::NotRunning);
        killedMidWrite = process.exitStatus() == QProcess::CrashExit;
    }
    QVERIFY2(killedMidWrite, "the archiver always finished before it could be killed");
    // The firmware's copy is unchanged although more than 4 MiB of the new one had been written:
    // the new content does not go into the existing file.
    QCOMPARE(testkit::readFile(big), old);
    // Just the three files placed by the test carry a hidden name; the killed run leaves none of
    // its own.
    QCOMPARE(sortedHiddenBelow(destination), others);
    for (const QString& other : others)
        QCOMPARE(testkit::readFile(destination + QLatin1Char('/') + other), QByteArray("not the archiver's"));

    const Run again =
        runArchiver(extractArguments(QStringLiteral("back\\big.rsis"), destination), scratch.path());
    QCOMPARE(again.code, 0);
    QCOMPARE(QFileInfo(big).size(), size);
    // The same size gives the same bytes again, so the archived content needs no second copy in
    // memory.
    QCOMPARE(testkit::readFile(big), randomBytes(size));
    QCOMPARE(sortedHiddenBelow(destination), others);
    for (const QString& other : others)
        QCOMPARE(testkit::readFile(destination + QLatin1Char('/') + other), QByteArray("not the archiver's"));
}

void TestArchiver::damagedEntryLeavesTheFileAsItWas_data() {
    QTest::addColumn<QByteArray>("data");  // the damaged entry's content
    QTest::addColumn<bool>("existing");    // a newer file of its name is in the firmware
    // repeatedText shrinks and is deflated, random bytes do not and are stored when the entry is
    // small. The rows cross these with entries of some ten thousand bytes and of 6 MiB.
    const QByteArray small = repeatedText(40000);
    const QByteArray large = randomBytes(6 * 1024 * 1024);
    QTest::newRow("small deflated entry over a file") << small << true;
    QTest::newRow("small stored entry over a file") << randomBytes(30000) << true;
    QTest::newRow("large stored entry over a file") << large << true;
    QTest::newRow("large deflated entry over a file") << repeatedText(6 * 1024 * 1024) << true;
    QTest::newRow("small entry, no file of its name") << small << false;
    QTest::newRow("large entry, no file of its name") << large << false;
}

void TestArchiver::damagedEntryLeavesTheFileAsItWas() {
    QFETCH(QByteArray, data);
    QFETCH(bool, existing);
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    testkit::writeFile(staging, QStringLiteral("sys/a.bin"), data);
    // Sorts after a.bin, so it shows whether the extraction goes on past the damaged entry.
    testkit::writeFile(staging, QStringLiteral("sys/z.txt"), "after the damaged one");
    QCOMPARE(runArchiver(addArguments(QStringLiteral("back\\item.rsis"), QStringLiteral("temp\\item\\*")),
                         scratch.path())
                 .code,
             0);
    QByteArray bytes = testkit::readFile(scratch.file(QStringLiteral("back/item.rsis")));
    const auto [start, length] = entryData(bytes, "sys/a.bin");
    QVERIFY(start > 0 && length > 16);
    // A flip in the middle of the packed data leaves the headers whole, so the damage comes to
    // light when the data is read and not before. XOR with 0x55 turns over four bits, so the byte
    // is certain to differ.
    bytes[start + length / 2] = char(bytes[start + length / 2] ^ 0x55);
    testkit::writeFile(scratch.path(), QStringLiteral("back/item.rsis"), bytes);

    const QString firmware = scratch.file(QStringLiteral("fw"));
    const QByteArray newer = "a newer copy in the firmware";
    QVERIFY(QDir().mkpath(firmware + QStringLiteral("/sys")));
    if (existing)
        testkit::writeFile(firmware, QStringLiteral("sys/a.bin"), newer);

    const Run run = runArchiver(extractArguments(QStringLiteral("back\\item.rsis"), firmware), scratch.path());
    QCOMPARE(run.code, 2);
    QMap<QString, QByteArray> expected = {{QStringLiteral("sys/z.txt"), "after the damaged one"}};
    if (existing)
        expected.insert(QStringLiteral("sys/a.bin"), newer);
    // z.txt is extracted although the run failed, and the firmware's newer a.bin keeps its
    // content. Without an older file the name must not appear at all, not even with the part that
    // could be read.
    QCOMPARE(treeBelow(firmware), expected);
    QCOMPARE(hiddenBelow(firmware), QStringList());
    const QString named = QStringLiteral("romsweep-archiver: back\\item.rsis: cannot extract \"sys/a.bin\": ");
    QVERIFY2(run.errors.startsWith(named), qPrintable(run.errors));
    // The message also says what became of the name: either the old file was left as it was, or
    // nothing was written.
    QVERIFY2(run.errors.contains(existing ? QStringLiteral("/sys/a.bin\" was left as it was")
                                          : QStringLiteral("nothing was written")),
             qPrintable(run.errors));

    // Every line reaches the caller, the entry's own first.
    commands::ArchiverRuns runs(Archiver);
    commands::ArchiverResult result;
    // Connected before the start, so the result is filled in by the time waitForAll returns.
    QObject::connect(&runs, &commands::ArchiverRuns::finished,
                     [&](int, const commands::ArchiverResult& ended) { result = ended; });
    runs.start(0, extractArguments(scratch.file(QStringLiteral("back/item.rsis")), firmware));
    runs.waitForAll();
    QCOMPARE(result.exitCode, 2);
    // Two lines: the one for the entry and a last one, which is what message repeats.
    QCOMPARE(result.lines.size(), 2);
    QVERIFY2(result.lines[0].contains(QStringLiteral("cannot extract \"sys/a.bin\": ")), qPrintable(result.lines[0]));
    QCOMPARE(result.message, result.lines[1]);
}

void TestArchiver::entriesGoUnderTheirOwnSpelling_data() {
    QTest::addColumn<QStringList>("existing"); // files there before, each holding "old"
    QTest::addColumn<QStringList>("entries");  // files of the archive, each holding its own name
    QTest::addColumn<QStringList>("written");  // where each entry lands, in entry order

    // Two folders side by side that differ just in the letter case of their names. An entry has to
    // go to the one spelled exactly like its own, whichever of the two came up first.
    const QStringList both = {"Resource/xhtml/old.htm", "resource/help/index.txt"};
    QTest::newRow("exact spelling, after a case variant in the archive")
        << both << QStringList{"Resource/xhtml/a.htm", "resource/help/help.hlp"}
        << QStringList{"Resource/xhtml/a.htm", "resource/help/help.hlp"};
    QTest::newRow("exact spelling, before a case variant in the archive")
        << both << QStringList{"resource/help/help.hlp", "Resource/xhtml/a.htm"}
        << QStringList{"resource/help/help.hlp", "Resource/xhtml/a.htm"};
    // Upper-case letters come before lower-case ones in byte order, so SYS is ahead of Sys: 'Y' is
    // 0x59, 'y' is 0x79.
    QTest::newRow("no exact spelling: the first case variant in byte order")
        << QStringList{"Sys/a", "SYS/b"} << QStringList{"sys/c"} << QStringList{"SYS/c"};
    // Private/X is made for the first entry, and private/x/z then joins it instead of opening a
    // second tree.
    QTest::newRow("no folder in any case: made as spelled, later variants join it")
        << QStringList{} << QStringList{"Private/X/y", "private/x/z"}
        << QStringList{"Private/X/y", "Private/X/z"};
    // Both spellings are there as files. The entry replaces f/x.txt and must leave f/x.TXT with
    // its old content.
    QTest::newRow("exact file spelling beside a case variant")
        << QStringList{"f/x.TXT", "f/x.txt"} << QStringList{"f/x.txt"} << QStringList{"f/x.txt"};
}

void TestArchiver::entriesGoUnderTheirOwnSpelling() {
    QFETCH(QStringList, existing);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, written);
    testkit::ScratchFolder scratch;
    const QString firmware = scratch.file(QStringLiteral("fw"));
    QVERIFY(QDir().mkpath(firmware));
    QMap<QString, QByteArray> expected;
    for (const QString& path : std::as_const(existing)) {
        testkit::writeFile(firmware, path, "old");
        expected.insert(path, "old");
    }
    QList<Crafted> crafted;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        crafted.append({entries[i], entries[i].toUtf8()});
        // written runs parallel to entries. The content is the entry's own name, which shows which
        // entry landed where, and insert replaces the "old" of a path that existed.
        expected.insert(written[i], entries[i].toUtf8());
    }
    writeArchive(scratch.file(QStringLiteral("back/item.rsis")), QStringLiteral("zip"), crafted);

    const Run run = runArchiver(extractArguments(QStringLiteral("back\\item.rsis"), firmware), scratch.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(treeBelow(firmware), expected);
}

void TestArchiver::spaceIsCheckedFirst_data() {
    QTest::addColumn<QString>("script"); // writes `archive`
    QTest::addColumn<int>("code");
    QTest::addColumn<ExpectedFiles>("files");

    // small would fit by itself, yet it is not written either: the space is compared with what the
    // whole archive needs before the first file is made.
    QTest::newRow("2 MB of data into 1 MiB free")
        << QStringLiteral(
               "head -c 100 /dev/zero > small; head -c 2000000 /dev/urandom > big; tar -cf archive small big")
        << 2 << ExpectedFiles{};
    // Comparing the free space with the entry's 10 GiB length would refuse this archive; just the
    // data it really holds may count.
    QTest::newRow("a 10 GiB sparse entry into 1 MiB free: holes take no space")
        << QStringLiteral("truncate -s 10G big; tar --sparse -cf archive big") << 0
        << ExpectedFiles{{"big", 10LL << 30, {}, true}};
}

void TestArchiver::spaceIsCheckedFirst() {
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(ExpectedFiles, files);
    testkit::ScratchFolder scratch;
    const QString made = scratch.file(QStringLiteral("made"));
    makeWithTools(made, script);
    const QString small = scratch.file(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("cannot mount a small tmpfs here");
    // Declared after scratch, so the file system is unmounted before the folder around it is
    // deleted, also when a check returns early.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(small).constData(), MNT_DETACH); });

    const Run run = runArchiver(extractArguments(made + QStringLiteral("/archive"), small), scratch.path());
    QCOMPARE(run.code, code);
    if (code != 0)
        QVERIFY2(run.errors.contains(QStringLiteral("not enough space in \"%1\"").arg(small)),
                 qPrintable(run.errors));
    verifyFiles(small, files);
}

// What the add writes is plain ZIP that unzip tests clean: data that deflate makes smaller is
// deflated (in one piece, or as a stream when large), data it does not is stored, as zip does;
// names, permissions and times come back, and the archive is no larger than zip -6 makes it.
void TestArchiver::addedEntriesOpenInAnyZipTool() {
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    // Lies 1 MiB and 7 bytes above the writer's limit for packing an entry in one piece, so the
    // two big files go the way of the stream.
    const qsizetype beyondWhole = qsizetype(archiver::ZipWriter::WholeEntryLimit) + 1024 * 1024 + 7;
    const QMap<QString, QByteArray> staged = {
        {QStringLiteral("resource/text.rsc"), repeatedText(300 * 1024)},
        {QStringLiteral("sys/bin/random.dll"), randomBytes(100 * 1024)},
        {QStringLiteral("empty.ini"), QByteArray()},
        {QStringLiteral("one.txt"), QByteArray("1")},
        {QStringLiteral("big/text.dat"), repeatedText(beyondWhole)},
        {QStringLiteral("big/random.dat"), randomBytes(beyondWhole)},
        {QStringLiteral("data/Ärger ü.txt"), QByteArray("utf-8 name")},
    };
    for (auto it = staged.cbegin(); it != staged.cend(); ++it)
        testkit::writeFile(staging, it.key(), it.value());
    const QString old = staging + QStringLiteral("/sys/bin/random.dll");
    // Rights for the owner alone, which a newly created file normally does not have, so getting
    // them back shows that the archive kept them.
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
    const QDateTime oldTime = QDateTime::fromSecsSinceEpoch(981173106); // 2001-02-03
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(oldTime, QFileDevice::FileModificationTime));
    }
    const QString zipped = scratch.file(QStringLiteral("zip-6.zip"));
    // The yardstick has to be made before the add, because -dw empties the staging folder. With -D
    // zip leaves out folder entries, so both archives hold the same files.
    QProcess zip;
    zip.setWorkingDirectory(staging);
    QCOMPARE(testkit::runProcess(zip, QStringLiteral("zip"), {"-r", "-q", "-D", "-6", zipped, "."}).exitCode,
             0);

    const Run run = runArchiver(
        addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")), scratch.path());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.errors, QString());
    const QString archive = scratch.file(QStringLiteral("back/item.rsis"));
    QCOMPARE(readArchive(archive).files, staged);
    const testkit::ProcessResult test = runUnzip({QStringLiteral("-t"), archive});
    QVERIFY2(test.exitCode == 0, qPrintable(test.out + test.err));

    const QMap<QString, QString> methods = methodsOf(archive);
    QCOMPARE(methods.size(), staged.size());
    // big/random.dat belongs here although its bytes do not shrink: above the limit an entry is
    // written as a deflate stream and not stored.
    for (const char* deflated : {"resource/text.rsc", "big/text.dat", "big/random.dat"})
        QVERIFY2(methods.value(QString::fromUtf8(deflated)).startsWith(QLatin1String("Defl")), deflated);
    // Random bytes, an empty file and a single byte do not get smaller, so these small entries are
    // stored.
    for (const char* stored : {"sys/bin/random.dll", "empty.ini", "one.txt"})
        QCOMPARE(methods.value(QString::fromUtf8(stored)), QStringLiteral("Stored"));
    QVERIFY2(QFileInfo(archive).size() <= QFileInfo(zipped).size(),
             qPrintable(QStringLiteral("ours %1 bytes, zip -6 %2 bytes")
                            .arg(QFileInfo(archive).size())
                            .arg(QFileInfo(zipped).size())));

    // Permissions and the modification time, as the extraction gives them back.
    const QString restored = scratch.file(QStringLiteral("fw"));
    QCOMPARE(runArchiver(extractArguments(archive, restored), scratch.path()).code, 0);
    const QFileInfo back(restored + QStringLiteral("/sys/bin/random.dll"));
    // The mask picks the owner's three rights and the read rights of group and others, so the
    // check is that the owner can read and write and that the others cannot read.
    QCOMPARE(back.permissions() &
                 (QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ReadOther),
             QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(back.lastModified(), oldTime);
}

// Enough staged files for the deletions to be shared among threads: every one goes, each only
// once it is in the archive, and the folders they leave empty go with them.
void TestArchiver::wipeDeletesEveryFileOfALargeStaging() {
    testkit::ScratchFolder scratch;
    const QString staging = scratch.file(QStringLiteral("temp/item"));
    QMap<QString, QByteArray> staged;
    // 1,500 files spread over 13 folders. Number 14 becomes d1/sub/f14.txt with the content
    // 110866, a value no other file has, so an entry stored under the wrong name would show.
    for (int i = 0; i < 1500; ++i)
        staged.insert(QStringLiteral("d%1/sub/f%2.txt").arg(i % 13).arg(i), QByteArray::number(i * 7919));
    for (auto it = staged.cbegin(); it != staged.cend(); ++it)
        testkit::writeFile(staging, it.key(), it.value());

    const Run run = runArchiver(
        addArguments(QStringLiteral("back\\item.rsis"), staging + QStringLiteral("\\*")), scratch.path());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.errors, QString());
    QCOMPARE(readArchive(scratch.file(QStringLiteral("back/item.rsis"))).files, staged);
    QVERIFY(QFileInfo(staging).isDir());
    QCOMPARE(testkit::filesBelow(staging), QStringList());
    QCOMPARE(foldersBelow(staging), QStringList());
}

void TestArchiver::zip64Archives_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("startAt");     // where the archive begins in its file
    QTest::addColumn<qint64>("unknownSize"); // a last entry of this size whose size is not told first
    // The classic end record counts entries in 16 bits, up to 65,535.
    QTest::newRow("more entries than the classic end record counts") << 70000 << 0LL << 0LL;
    // Starting 17 bytes past 4 GiB pushes the offsets out of the range of 32-bit fields. The space
    // in front is a hole, so the test needs no 4 GiB of data.
    QTest::newRow("entries and directory past 4 GiB") << 3 << (4LL << 30) + 17 << 0LL;
    QTest::newRow("a large entry of unknown size")
        << 2 << 0LL << qint64(archiver::ZipWriter::WholeEntryLimit) * 2 + 5;
}

// The ZIP64 records, driven through the writer itself: libarchive and unzip read every entry.
void TestArchiver::zip64Archives() {
    QFETCH(int, files);
    QFETCH(qint64, startAt);
    QFETCH(qint64, unknownSize);
    testkit::ScratchFolder scratch;
    const QString path = scratch.file(QStringLiteral("big.zip"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    // The test opened the descriptor and closes it; the guard does so on an early return as well.
    // It is declared before the writer's block, so the file is still open when the writer goes.
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    QCOMPARE(qint64(::lseek(fd, off_t(startAt), SEEK_SET)), startAt); // a hole before the archive
    QMap<QString, QByteArray> expected;
    {
        // The order of calls is fixed: beginFile, one or more write calls and endFile for each
        // entry, then finish once after the last. The block ends the writer before the archive is
        // read back.
        archiver::ZipWriter writer(fd);
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("f/%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            const QByteArray data = QByteArray::number(i);
            writer.beginFile({name.toUtf8(), S_IFREG | 0644, 1262304000}, data.size());
            writer.write(data.constData(), std::size_t(data.size()));
            writer.endFile();
            expected.insert(name, data);
        }
        if (unknownSize > 0) {
            const QByteArray data = repeatedText(unknownSize);
            // The size -1 says that the length is not known beforehand. The data then arrives in
            // pieces of up to 1,000,000 bytes, so the writer learns it as it goes.
            writer.beginFile({"unknown.bin", S_IFREG | 0644, 1262304000}, -1);
            for (qsizetype at = 0; at < data.size(); at += 1000000)
                writer.write(data.constData() + at,
                             std::size_t(std::min<qsizetype>(1000000, data.size() - at)));
            writer.endFile();
            expected.insert(QStringLiteral("unknown.bin"), data);
        }
        writer.finish();
    }
    const Contents contents = readArchive(path);
    QVERIFY(contents.readable);
    QCOMPARE(contents.files.size(), expected.size());
    QVERIFY(contents.files == expected);
    // unzip tests the entries on its own, as a second opinion beside libarchive.
    const testkit::ProcessResult test = runUnzip({QStringLiteral("-tq"), path});
    QVERIFY2(test.exitCode == 0, qPrintable(test.out + test.err));
}


void TestArchiver::listingShowsEveryEntry_data() {
    QTest::addColumn<QString>("format"); // "backup": written by the add command as Backup runs it
    QTest::newRow("backup") << QStringLiteral("backup");
    QTest::newRow("zip") << QStringLiteral("zip");
    QTest::newRow("7z") << QStringLiteral("7zip");
    QTest::newRow("tar") << QStringLiteral("tar");
    QTest::newRow("tar.gz") << QStringLiteral("tar.gz");
}

void TestArchiver::listingShowsEveryEntry() {
    QFETCH(QString, format);
    testkit::ScratchFolder scratch;
    const QByteArray dll = "the library's bytes";
    const QString time = QStringLiteral("2010-01-01T00:00:00Z");
    const bool zip = format == QLatin1String("zip") || format == QLatin1String("backup");
    const bool sevenZip = format == QLatin1String("7zip");
    // ZIP and 7-Zip store a CRC for a file's data, tar does not; the listing puts '-' where the
    // archive has none.
    const QString fileCrc = zip || sevenZip ? crcField(dll) : QStringLiteral("-");
    const QString emptyCrc = zip || sevenZip ? QStringLiteral("00000000") : QStringLiteral("-");
    QStringList expected;
    if (format == QLatin1String("backup")) {
        const QString staging = scratch.file(QStringLiteral("temp/item"));
        testkit::writeFile(staging, QStringLiteral("sys/bin/a.dll"), dll);
        testkit::writeFile(staging, QStringLiteral("empty.txt"), "");
        for (const QString& name : {QStringLiteral("sys/bin/a.dll"), QStringLiteral("empty.txt")}) {
            // The listing shows the modification time, so it is set to the same fixed moment that
            // writeArchive gives its entries.
            const struct timespec times[2] = {{1262304000, 0}, {1262304000, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(staging + QLatin1Char('/') + name).constData(),
                                 times, 0),
                     0);
        }
        const Run backup = runArchiver(addArguments(QStringLiteral("back\\item.rsis"), QStringLiteral("temp\\item\\*")),
                                       scratch.path());
        QCOMPARE(backup.code, 0);
        // In the order the archive holds them.
        for (const QString& name : readArchive(scratch.file(QStringLiteral("back/item.rsis"))).names)
            expected.append(name == QLatin1String("empty.txt")
                                ? QStringLiteral("f\t0\t%1\t%2\tempty.txt").arg(emptyCrc, time)
                                : QStringLiteral("f\t%1\t%2\t%3\tsys/bin/a.dll").arg(dll.size()).arg(fileCrc, time));
        // Makes sure that the archive really held both files; a list built from a shorter archive
        // would otherwise agree with a listing that is just as short.
        QCOMPARE(expected.size(), 2);
    } else {
        writeArchive(scratch.file(QStringLiteral("back/item.rsis")), format,
                     {{QStringLiteral("sys/bin"), 'd'},
                      {QStringLiteral("sys/bin/a.dll"), dll},
                      {QStringLiteral("empty.txt"), QByteArray()},
                      {QStringLiteral("sys/link"), 'l', QStringLiteral("bin/a.dll")}});
        const QString folderCrc = zip ? QStringLiteral("00000000") : QStringLiteral("-");
        // A link's size is its target's length; ZIP stores the target as the entry's data.
        const QString linkCrc = zip ? crcField("bin/a.dll") : QStringLiteral("-");
        // The fields are type, size, CRC, time and name, with a tab between them. The link's size
        // of 9 is the length of "bin/a.dll". The lines are kept by name because the archive
        // decides their order.
        const QMap<QString, QString> lines = {
            {QStringLiteral("sys/bin"), QStringLiteral("d\t0\t%1\t%2\tsys/bin").arg(folderCrc, time)},
            {QStringLiteral("sys/bin/a.dll"),
             QStringLiteral("f\t%1\t%2\t%3\tsys/bin/a.dll").arg(dll.size()).arg(fileCrc, time)},
            {QStringLiteral("empty.txt"), QStringLiteral("f\t0\t%1\t%2\tempty.txt").arg(emptyCrc, time)},
            {QStringLiteral("sys/link"), QStringLiteral("l\t9\t%1\t%2\tsys/link").arg(linkCrc, time)}};
        // In the order the archive holds them (7-Zip puts the entries without data last).
        for (QString name : readArchive(scratch.file(QStringLiteral("back/item.rsis"))).names) {
            // libarchive may report a folder as "sys/bin/", while the listing and the keys of
            // lines have no slash at the end.
            if (name.endsWith(QLatin1Char('/')))
                name.chop(1);
            expected.append(lines.value(name));
        }
        QCOMPARE(expected.size(), 4);
        if (!sevenZip) // as written
            QCOMPARE(expected.first(), lines.value(QStringLiteral("sys/bin")));
    }

    const Run list = runArchiver({QStringLiteral("l"), QStringLiteral("back\\item.rsis")}, scratch.path());
    QCOMPARE(list.errors, QString());
    QCOMPARE(list.code, 0);
    // One line for each entry, the last one ended by a newline too.
    QCOMPARE(QString::fromUtf8(list.output), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    const Run test = runArchiver({QStringLiteral("t"), QStringLiteral("back\\item.rsis")}, scratch.path());
    QCOMPARE(test.errors, QString());
    QCOMPARE(test.code, 0);
    // On an intact archive the test command prints nothing, neither here nor on stderr.
    QCOMPARE(test.output, QByteArray());
}

void TestArchiver::testNamesEachDamagedEntry_data() {
    QTest::addColumn<QByteArrayList>("damaged"); // entries with a byte of their data flipped
    QTest::newRow("none") << QByteArrayList{};
    QTest::newRow("a deflated entry") << QByteArrayList{"sys/a.txt"};
    QTest::newRow("a stored entry") << QByteArrayList{"sys/b.bin"};
    QTest::newRow("two entries, the next ones still tested") << QByteArrayList{"sys/a.txt", "sys/b.bin"};
}

void TestArchiver::testNamesEachDamagedEntry() {
    QFETCH(QByteArrayList, damaged);
    testkit::ScratchFolder scratch;
    const QMap<QByteArray, QByteArray> files = {{"sys/a.txt", repeatedText(20000)},
                                                {"sys/b.bin", randomBytes(5000)},
                                                {"sys/c.txt", repeatedText(3000)}};
    // The map goes through the names in sorted order, a.txt, b.bin, c.txt, and damaged lists its
    // names in the same order. The comparison by index further down relies on that.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        testkit::writeFile(scratch.file(QStringLiteral("temp/item")), QString::fromUtf8(it.key()), it.value());
    QCOMPARE(runArchiver(addArguments(QStringLiteral("back\\item.rsis"), QStringLiteral("temp\\item\\*")),
                         scratch.path())
                 .code,
             0);
    const QString archive = scratch.file(QStringLiteral("back/item.rsis"));
    QByteArray bytes = testkit::readFile(archive);
    for (const QByteArray& name : std::as_const(damaged)) {
        const auto [start, length] = entryData(bytes, name);
        QVERIFY2(start > 0 && length > 16, name.constData());
        // Alters one byte in the middle of the packed data. The check before it makes sure that
        // the entry was found and that this place is well inside its data.
        bytes[start + length / 2] = char(bytes[start + length / 2] ^ 0x55);
    }
    testkit::writeFile(scratch.path(), QStringLiteral("back/item.rsis"), bytes);

    const Run test = runArchiver({QStringLiteral("t"), QStringLiteral("back\\item.rsis")}, scratch.path());
    QCOMPARE(test.code, damaged.isEmpty() ? 0 : 1);
    const QStringList lines = test.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each damaged entry and none for the others, which also shows that the command
    // does not stop at the first.
    QCOMPARE(lines.size(), damaged.size());
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        const QString start =
            QStringLiteral("romsweep-archiver: back\\item.rsis: bad entry \"%1\": ").arg(QString::fromUtf8(damaged[i]));
        // More than three characters have to follow the name, so a line without a reason is not
        // accepted.
        QVERIFY2(lines[i].startsWith(start) && lines[i].size() > start.size() + 3, qPrintable(test.errors));
    }

    // The listing reads the central directory only: the damage does not show there.
    const Run list = runArchiver({QStringLiteral("l"), QStringLiteral("back\\item.rsis")}, scratch.path());
    QCOMPARE(list.code, 0);
    QStringList expected;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        expected.append(QStringLiteral("f\t%1\t%2").arg(it.value().size()).arg(crcField(it.value())));
    QStringList listed;
    // Takes the first three fields, type, size and CRC. The time is left out because it depends on
    // when the test wrote the files.
    for (const QByteArray& line : list.output.split('\n'))
        if (!line.isEmpty())
            listed.append(QString::fromUtf8(line).section(QLatin1Char('\t'), 0, 2));
    QCOMPARE(listed, expected);
}

void TestArchiver::listingNamesRoundTripThroughTheReader() {
    testkit::ScratchFolder scratch;
    // The names hold what a listing by lines and tabs could trip over: a tab, a newline, a return,
    // another control byte and a byte that is not UTF-8, beside a backslash and a valid accented
    // letter.
    makeWithTools(scratch.file(QStringLiteral("back")),
                  pythonZip(QStringLiteral("(b'win\\\\name.txt', b'1'), (b'tab\\there', b'2'), (b'line\\nbreak', b'3'),"
                                           "(b'cr\\rhere', b'4'), (b'ctl\\x01.txt', b'5'), (b'caf\\xc3\\xa9.txt', b'6'),"
                                           "(b'bad\\x83.txt', b'7'), (b'folder/', b'')")));
    // The same names as raw bytes, in the order of the archive. The folder is listed without the
    // slash it has there.
    const QByteArrayList stored = {"win\\name.txt", "tab\there",  "line\nbreak",  "cr\rhere",
                                   "ctl\x01.txt",   "caf\xc3\xa9.txt", "bad\x83.txt", "folder"};
    const Run list = runArchiver({QStringLiteral("l"), QStringLiteral("back/archive")}, scratch.path());
    QCOMPARE(list.code, 0);
    QStringList names;
    // Takes everything from the fifth field on. A tab inside a name is escaped and therefore
    // cannot split it.
    for (const QByteArray& line : list.output.split('\n'))
        if (!line.isEmpty())
            names.append(QString::fromUtf8(line).section(QLatin1Char('\t'), 4));
    // The escapes: a backslash is doubled; tab, newline and return become \t, \n and \r; other
    // control bytes and bytes that are not UTF-8 become \x with two digits. Valid UTF-8 stays as
    // it is.
    QCOMPARE(names, (QStringList{"win\\\\name.txt", "tab\\there", "line\\nbreak", "cr\\rhere", "ctl\\x01.txt",
                                 QStringLiteral("café.txt"), "bad\\x83.txt", "folder"}));
    // DOS times are local times; the listing gives UTC.
    const QString dosEpoch =
        QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime).toUTC().toString(Qt::ISODate);
    // The script gives its entries no date, so they carry zipfile's default, midnight on 1 January
    // 1980, which counts as local time.
    QVERIFY2(list.output.startsWith(QByteArray("f\t1\t" + crcField("1").toLatin1() + '\t' + dosEpoch.toLatin1() + '\t')),
             list.output.constData());

    // With the archiver's path set, listArchive reads the program's output, so the names are
    // escaped by one side and turned back by the other.
    commands::Locations where;
    where.archiver = Archiver;
    const commands::ArchiveListing listing = commands::listArchive(where, scratch.file(QStringLiteral("back/archive")));
    QVERIFY2(listing.ok, qPrintable(listing.message));
    QCOMPARE(listing.entries.size(), stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const commands::ArchiveEntry& entry = listing.entries[i];
        // The names have to come back as the bytes stored in the archive, with no trace of the
        // escapes.
        QCOMPARE(entry.name, QFile::decodeName(stored[i]));
        QCOMPARE(entry.type, i + 1 == stored.size() ? 'd' : 'f');
        QCOMPARE(entry.size, qint64(i + 1 == stored.size() ? 0 : 1));
        // The files hold the digits 1 to 7 in this order, so entry i has the content i + 1. The
        // folder at the end is left out.
        if (i + 1 < stored.size())
            QCOMPARE(entry.crc, std::optional<quint32>(crc32Of(QByteArray::number(i + 1))));
        QCOMPARE(entry.modified.toUTC().toString(Qt::ISODate), dosEpoch);
    }

    // A missing archive: the archiver's own words name it and the reason.
    const commands::ArchiveListing missing = commands::listArchive(where, scratch.file(QStringLiteral("back/none.rsis")));
    QVERIFY(!missing.ok);
    QVERIFY2(missing.message.contains(scratch.file(QStringLiteral("back/none.rsis"))) &&
                 missing.message.contains(QStringLiteral("No such file")),
             qPrintable(missing.message));
}

// A correct line has five fields with tabs between them: a known type, a whole number, a CRC of
// eight digits or '-', a UTC time ending in Z and the escaped name. Each row breaks one of these
// rules.
void TestArchiver::readerRefusesMalformedLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("unknown escape") << QByteArray("f\t1\t-\t2010-01-01T00:00:00Z\ta\\qb");
    QTest::newRow("short hex escape") << QByteArray("f\t1\t-\t2010-01-01T00:00:00Z\tab\\x4");
    QTest::newRow("backslash at the end") << QByteArray("f\t1\t-\t2010-01-01T00:00:00Z\tab\\");
    QTest::newRow("four fields") << QByteArray("f\t1\t-\t2010-01-01T00:00:00Z");
    QTest::newRow("unknown type") << QByteArray("c\t1\t-\t2010-01-01T00:00:00Z\tx");
    QTest::newRow("size not a number") << QByteArray("f\t1k\t-\t2010-01-01T00:00:00Z\tx");
    QTest::newRow("CRC too short") << QByteArray("f\t1\tabc\t2010-01-01T00:00:00Z\tx");
    QTest::newRow("time not in UTC") << QByteArray("f\t1\t-\t2010-01-01T00:00:00\tx");
}

void TestArchiver::readerRefusesMalformedLines() {
    QFETCH(QByteArray, line);
    const QByteArray good = "d\t0\t-\t2010-01-01T00:00:00Z\tsys\n";
    // Shows first that the line around the bad one is accepted, so a refusal below can be put down
    // to the bad line.
    const commands::ArchiveListing fine = commands::parseArchiveListing(good + good, QStringLiteral("x.rsis"));
    QVERIFY(fine.ok);
    QCOMPARE(fine.entries.size(), 2);

    const commands::ArchiveListing listing =
        commands::parseArchiveListing(good + line + '\n', QStringLiteral("back/x.rsis"));
    QVERIFY(!listing.ok);
    // A good line comes before the bad one, and still no entry is returned: one malformed line
    // voids the whole listing, so a caller does not get part of it.
    QVERIFY(listing.entries.isEmpty());
    QVERIFY2(listing.message.startsWith(QStringLiteral("back/x.rsis: ")), qPrintable(listing.message));
}

QTEST_GUILESS_MAIN(TestArchiver)
#include "test_archiver.moc"
