#include "archiver/AddCommand.h"

#include "archiver/ArchiveLock.h"
#include "archiver/EntryNames.h"
#include "archiver/ZipWriter.h"
#include "platform/FileDescriptor.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QList>
#include <QSet>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace archiver {

namespace {

constexpr qsizetype BlockSize = 256 * 1024;

struct StagedFile {
    QString path;            // on disk
    QString storedName;      // inside the archive, '/' separated
    struct stat archived {}; // the state that went into the archive
};

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

QString temporaryPrefix(const QString& archiveName) {
    return QLatin1Char('.') + archiveName + QStringLiteral(".tmp.");
}

// The archive is replaced by renaming a complete file over it.
class TemporaryArchive {
  public:
    TemporaryArchive(const QString& folder, const QString& archiveName) {
        QByteArray pattern =
            encoded(joinPath(folder, temporaryPrefix(archiveName) + QStringLiteral("XXXXXX")));
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw Failure(
                ExitFatal,
                QStringLiteral("cannot create a temporary file in \"%1\": %2").arg(folder, systemReason()));
        m_path = decoded(pattern.constData());
        setTemporaryForSignals(pattern);
    }
    ~TemporaryArchive() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(encoded(m_path).constData());
        clearTemporaryForSignals();
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    int descriptor() const { return m_fd; }

    // Makes the written file durable, then puts it in place of `target` in one step.
    void commit(const QString& target, mode_t mode) {
        if (::fsync(m_fd) != 0)
            throw Failure(ExitFatal, QStringLiteral("cannot write the archive: ") + systemReason());
        ::fchmod(m_fd, mode);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throw Failure(ExitFatal, QStringLiteral("cannot write the archive: ") + systemReason());
        if (::rename(encoded(m_path).constData(), encoded(target).constData()) != 0)
            throw Failure(ExitFatal,
                          QStringLiteral("cannot put the new archive in place: ") + systemReason());
        m_committed = true;
        clearTemporaryForSignals();
        const int folder = ::open(encoded(folderOf(target)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }

  private:
    QString m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// Temporary archives of runs that were killed; only called while holding the lock, when
// no other writer of this archive can be at work.
void removeStaleTemporaries(const QString& folder, const QString& archiveName) {
    const QString prefix = temporaryPrefix(archiveName);
    DIR* dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        const QString name = decoded(item->d_name);
        if (name.startsWith(prefix) && name.size() == prefix.size() + 6)
            ::unlink(encoded(joinPath(folder, name)).constData());
    }
    ::closedir(dir);
}

QString sourceFolderOf(const QString& pattern) {
    const QString native = platform::toNative(pattern);
    if (native == QLatin1String("*"))
        return QStringLiteral(".");
    if (native == QLatin1String("/*"))
        return QStringLiteral("/");
    if (native.endsWith(QLatin1String("/*")))
        return native.left(native.size() - 2);
    throw Failure(ExitCommandLine,
                  QStringLiteral("the source pattern \"%1\" must end with \\*").arg(pattern));
}

// A folder entry as the listing gives it. The type and the inode number come with the
// listing, so most entries need no call of their own (DT_UNKNOWN where the file system
// does not say).
struct FolderEntry {
    QString name;
    unsigned char type;
    ino_t inode;
    bool operator<(const FolderEntry& other) const { return name < other.name; }
};

std::vector<FolderEntry> sortedEntries(const QString& folder) {
    DIR* dir = ::opendir(encoded(folder).constData());
    if (!dir)
        throw Failure(ExitFatal,
                      QStringLiteral("cannot list the source folder \"%1\": %2").arg(folder, systemReason()));
    std::vector<FolderEntry> entries;
    while (const dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            entries.push_back(FolderEntry{decoded(item->d_name), item->d_type, item->d_ino});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The type of an entry: from the listing, or from lstat where the listing does not say or
// where the entry might be one of `exclude` (inode numbers repeat across devices).
struct EntryKind {
    bool folder = false;
    bool regular = false;
    bool excluded = false;
};

EntryKind kindOf(const FolderEntry& entry, const QString& path, const QList<FileId>& exclude) {
    const bool mightBeExcluded = std::any_of(exclude.begin(), exclude.end(),
                                             [&](const FileId& id) { return id.inode == entry.inode; });
    if (entry.type != DT_UNKNOWN && !mightBeExcluded)
        return EntryKind{entry.type == DT_DIR, entry.type == DT_REG, false};
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0)
        throw Failure(ExitFatal, QStringLiteral("cannot read \"%1\": %2").arg(path, systemReason()));
    return EntryKind{S_ISDIR(info.st_mode), S_ISREG(info.st_mode),
                     exclude.contains(FileId{info.st_dev, info.st_ino})};
}

struct Collection {
    QList<StagedFile> files;
    QStringList skipped; // neither regular file nor folder: not archived, not deleted
};

// Regular files below `folder`; links are never followed, so nothing outside is taken.
void collect(const QString& folder, const QString& relative, bool recurse, const QList<FileId>& exclude,
             Collection& out) {
    for (const FolderEntry& entry : sortedEntries(folder)) {
        const QString path = joinPath(folder, entry.name);
        const QString stored = relative.isEmpty() ? entry.name : relative + QLatin1Char('/') + entry.name;
        const EntryKind kind = kindOf(entry, path, exclude);
        if (kind.folder) {
            if (recurse)
                collect(path, stored, recurse, exclude, out);
        } else if (kind.regular) {
            if (!kind.excluded)
                out.files.append(StagedFile{path, stored, {}}); // its state is taken when it is read
        } else {
            out.skipped.append(path);
        }
    }
}

// Copies every entry of the existing archive that no staged file replaces.
void copyKeptEntries(const QString& archivePath, ZipWriter& writer, const QSet<QString>& replaced) {
    ReadArchive reader = openForReading(archivePath);
    QByteArray buffer(BlockSize, Qt::Uninitialized);
    archive_entry* in = nullptr;
    for (;;) {
        const int result = archive_read_next_header(reader.get(), &in);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN)
            throw Failure(ExitFatal,
                          QStringLiteral("cannot read the archive: ") + archiveError(reader.get()));
        const QString name = entryPathname(in);
        const QString normalized = normalizedName(name);
        if (normalized.isEmpty() || replaced.contains(normalized.toCaseFolded()))
            continue;
        if (!entryHardlink(in).isEmpty())
            throw Failure(
                ExitFatal,
                QStringLiteral("cannot keep entry \"%1\": a ZIP archive holds no hard links").arg(name));
        if (archive_entry_is_encrypted(in))
            throw Failure(ExitFatal, QStringLiteral("cannot keep entry \"%1\": it is encrypted").arg(name));
        const mode_t type = archive_entry_filetype(in);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            throw Failure(
                ExitFatal,
                QStringLiteral("cannot keep entry \"%1\": a ZIP archive holds no special files").arg(name));

        mode_t perm = archive_entry_perm(in) & 0777;
        if (perm == 0)
            perm = type == AE_IFREG ? 0644 : 0755;
        ZipWriter::Entry out{normalized.toUtf8(), type | perm,
                             archive_entry_mtime_is_set(in) ? archive_entry_mtime(in) : 0};
        if (type == AE_IFDIR) {
            writer.addFolder(out);
            continue;
        }
        if (type == AE_IFLNK) {
            writer.addLink(out, entrySymlink(in).toUtf8());
            continue;
        }
        writer.beginFile(out, archive_entry_size_is_set(in) ? archive_entry_size(in) : -1);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer.data(), size_t(buffer.size()));
            if (got < 0)
                throw Failure(
                    ExitFatal,
                    QStringLiteral("cannot read entry \"%1\": %2").arg(name, archiveError(reader.get())));
            if (got == 0)
                break;
            writer.write(buffer.constData(), std::size_t(got));
        }
        writer.endFile();
    }
}

void addStagedFile(ZipWriter& writer, StagedFile& file, QByteArray& buffer) {
    // Reading a staged file need not touch its access time: the file is about to go, and
    // every inode left dirty is one more write for the journal the deletions wait on.
    const QByteArray path = encoded(file.path);
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) // O_NOATIME is for the owner only
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw Failure(ExitFatal, QStringLiteral("cannot read \"%1\": %2").arg(file.path, systemReason()));
    const platform::FileDescriptor closer(fd);
    if (::fstat(fd, &file.archived) != 0 || !S_ISREG(file.archived.st_mode))
        throw Failure(ExitFatal, QStringLiteral("cannot read \"%1\": not a regular file").arg(file.path));

    writer.beginFile(ZipWriter::Entry{file.storedName.toUtf8(), S_IFREG | (file.archived.st_mode & 0777),
                                      file.archived.st_mtim.tv_sec},
                     file.archived.st_size);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure(ExitFatal, QStringLiteral("cannot read \"%1\": %2").arg(file.path, systemReason()));
        if (got == 0)
            break;
        if (total + got > file.archived.st_size)
            break;
        writer.write(buffer.constData(), std::size_t(got));
        total += got;
    }
    if (total != file.archived.st_size)
        throw Failure(ExitFatal, QStringLiteral("\"%1\" changed while it was being archived").arg(file.path));
    writer.endFile();
}

bool unchangedSinceArchived(const StagedFile& file) {
    struct stat now;
    if (::lstat(encoded(file.path).constData(), &now) != 0)
        return false;
    const struct stat& then = file.archived;
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// What became of a staged file once the archive holding it was in place.
struct Wipe {
    enum Outcome { Deleted, Changed, Failed } outcome = Deleted;
    int error = 0;
};

// Deletes every staged file that is still the file that went into the archive. A deletion
// waits mostly on the file system's journal, not on the processor, so several threads
// delete at once: on a busy disk that takes a fraction of the time of one after another.
std::vector<Wipe> wipeStagedFiles(const QList<StagedFile>& files) {
    constexpr qsizetype Threads = 16;
    constexpr qsizetype FilesPerThread = 32;
    std::vector<Wipe> wiped(std::size_t(files.size()));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++) {
            Wipe& result = wiped[std::size_t(i)];
            if (!unchangedSinceArchived(files[i])) {
                result.outcome = Wipe::Changed;
            } else if (::unlink(encoded(files[i].path).constData()) != 0) {
                result.outcome = Wipe::Failed;
                result.error = errno;
            }
        }
    };
    std::vector<std::thread> helpers;
    const qsizetype wanted = std::min(Threads - 1, files.size() / FilesPerThread);
    for (qsizetype t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads: the work is shared among those there are
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return wiped;
}

// Removes the folders below `folder` that are empty once the staged files are gone.
void pruneEmptyFolders(const QString& folder) {
    std::vector<FolderEntry> entries;
    try {
        entries = sortedEntries(folder);
    } catch (const Failure&) {
        return;
    }
    for (const FolderEntry& entry : entries) {
        const QString path = joinPath(folder, entry.name);
        struct stat info;
        if (entry.type == DT_DIR ||
            (entry.type == DT_UNKNOWN && ::lstat(encoded(path).constData(), &info) == 0 &&
             S_ISDIR(info.st_mode))) {
            pruneEmptyFolders(path);
            ::rmdir(encoded(path).constData()); // fails, as meant, while something is left
        }
    }
}

} // namespace

int runAdd(const CommandLine& line, const Reporter& reporter) {
    const QString archivePath = platform::toNative(line.archive);
    const QString source = sourceFolderOf(line.target);
    if (archivePath.endsWith(QLatin1Char('/')))
        throw Failure(ExitCommandLine, QStringLiteral("the archive name ends with a separator"));
    if (!platform::existsAsDirectory(source))
        throw Failure(ExitFatal, QStringLiteral("the source folder \"%1\" does not exist").arg(source));

    installSignalCleanup();
    const QString archiveFolder = folderOf(archivePath);
    const QString archiveName = nameOf(archivePath);
    makeFolders(archiveFolder);
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Exclusive);
    removeStaleTemporaries(archiveFolder, archiveName);

    struct stat old;
    const bool oldExists = ::stat(encoded(archivePath).constData(), &old) == 0;
    if (oldExists && !S_ISREG(old.st_mode))
        throw Failure(ExitFatal, QStringLiteral("the archive is not a regular file"));

    // Never archive the archive or its lock file, should they lie below the source.
    QList<FileId> exclude;
    struct stat lockInfo;
    if (::fstat(lock.descriptor(), &lockInfo) == 0)
        exclude.append(FileId{lockInfo.st_dev, lockInfo.st_ino});
    if (oldExists)
        exclude.append(FileId{old.st_dev, old.st_ino});

    // Listed only now, holding the lock: an archiver that ran before on the same staging
    // folder has deleted what it archived.
    if (!platform::existsAsDirectory(source))
        throw Failure(ExitFatal, QStringLiteral("the source folder \"%1\" does not exist").arg(source));
    Collection collection;
    collect(source, QString(), line.recurse, exclude, collection);
    if (!line.storeRelative) {
        for (StagedFile& file : collection.files)
            file.storedName = normalizedName(platform::absoluteNative(file.path));
    }
    if (collection.files.isEmpty())
        throw Failure(ExitNothingToAdd,
                      QStringLiteral("nothing to add: no file below \"%1\"; the archive is left as it was")
                          .arg(source));

    QSet<QString> replaced;
    for (const StagedFile& file : std::as_const(collection.files))
        replaced.insert(foldedName(file.storedName));

    {
        TemporaryArchive temporary(archiveFolder, archiveName);
        ZipWriter writer(temporary.descriptor());
        if (oldExists && old.st_size > 0)
            copyKeptEntries(archivePath, writer, replaced);
        QByteArray buffer(BlockSize, Qt::Uninitialized);
        for (StagedFile& file : collection.files)
            addStagedFile(writer, file, buffer);
        writer.finish();
        const mode_t mode = oldExists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
        temporary.commit(archivePath, mode);
    }

    int code = ExitSuccess;
    for (const QString& path : std::as_const(collection.skipped)) {
        reporter.line(QStringLiteral("not archived \"%1\": not a regular file").arg(path));
        code = ExitWarning;
    }
    if (!line.wipeAfter)
        return code;
    // The archive holding them is in place: the staged copies can go.
    const std::vector<Wipe> wiped = wipeStagedFiles(collection.files);
    for (qsizetype i = 0; i < collection.files.size(); ++i) {
        const QString& path = collection.files[i].path;
        if (wiped[std::size_t(i)].outcome == Wipe::Changed) {
            reporter.line(QStringLiteral("kept \"%1\": it changed after it was archived").arg(path));
            code = ExitWarning;
        } else if (wiped[std::size_t(i)].outcome == Wipe::Failed) {
            reporter.line(QStringLiteral("cannot delete \"%1\": %2")
                              .arg(path, platform::systemReason(wiped[std::size_t(i)].error)));
            code = ExitWarning;
        }
    }
    pruneEmptyFolders(source);
    return code;
}

} // namespace archiver
