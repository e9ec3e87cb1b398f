#include "archiver/AddCommand.h"

#include "archiver/ArchiveLock.h"
#include "archiver/ByteBuffer.h"
#include "archiver/EntryNames.h"
#include "archiver/ZipWriter.h"
#include "platform/FileDescriptor.h"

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
#include <unordered_set>
#include <vector>

namespace archiver {

namespace {

constexpr std::size_t BlockSize = 256 * 1024;

struct StagedFile {
    std::string path;        // on disk
    std::string storedName;  // inside the archive, '/' separated
    struct stat archived {}; // the state that went into the archive
};

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::string temporaryPrefix(const std::string& archiveName) {
    return "." + archiveName + ".tmp.";
}

// The archive is replaced by renaming a complete file over it.
class TemporaryArchive {
  public:
    TemporaryArchive(const std::string& folder, const std::string& archiveName) {
        std::string pattern = joinPath(folder, temporaryPrefix(archiveName) + "XXXXXX");
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw Failure(ExitFatal, "cannot create a temporary file in \"" + folder + "\": " + systemReason());
        m_path = std::move(pattern);
        setTemporaryForSignals(m_path);
    }
    ~TemporaryArchive() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.c_str());
        clearTemporaryForSignals();
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    int descriptor() const { return m_fd; }

    // Makes the written file durable, then puts it in place of `target` in one step.
    void commit(const std::string& target, mode_t mode) {
        if (::fsync(m_fd) != 0)
            throw Failure(ExitFatal, "cannot write the archive: " + systemReason());
        ::fchmod(m_fd, mode);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throw Failure(ExitFatal, "cannot write the archive: " + systemReason());
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            throw Failure(ExitFatal, "cannot put the new archive in place: " + systemReason());
        m_committed = true;
        clearTemporaryForSignals();
        const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }

  private:
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// Temporary archives of runs that were killed; only called while holding the lock, when
// no other writer of this archive can be at work.
void removeStaleTemporaries(const std::string& folder, const std::string& archiveName) {
    const std::string prefix = temporaryPrefix(archiveName);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name(item->d_name);
        // mkostemp's six letters after the prefix.
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            ::unlink(joinPath(folder, name).c_str());
    }
    ::closedir(dir);
}

std::string sourceFolderOf(const std::string& pattern) {
    const std::string native = platform::bytes::toNative(pattern);
    if (native == "*")
        return ".";
    if (native == "/*")
        return "/";
    if (native.size() > 2 && native.compare(native.size() - 2, 2, "/*") == 0)
        return native.substr(0, native.size() - 2);
    throw Failure(ExitCommandLine, "the source pattern \"" + pattern + "\" must end with \\*");
}

// A folder entry as the listing gives it. The type and the inode number come with the
// listing, so most entries need no call of their own (DT_UNKNOWN where the file system
// does not say).
struct FolderEntry {
    std::string name;
    unsigned char type;
    ino_t inode;
    bool operator<(const FolderEntry& other) const { return name < other.name; }
};

// In byte order, which for UTF-8 names is the order of their characters.
std::vector<FolderEntry> sortedEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw Failure(ExitFatal, "cannot list the source folder \"" + folder + "\": " + systemReason());
    std::vector<FolderEntry> entries;
    while (const dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            entries.push_back(FolderEntry{item->d_name, item->d_type, item->d_ino});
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

EntryKind kindOf(const FolderEntry& entry, const std::string& path, const std::vector<FileId>& exclude) {
    const bool mightBeExcluded = std::any_of(exclude.begin(), exclude.end(),
                                             [&](const FileId& id) { return id.inode == entry.inode; });
    if (entry.type != DT_UNKNOWN && !mightBeExcluded)
        return EntryKind{entry.type == DT_DIR, entry.type == DT_REG, false};
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        throw Failure(ExitFatal, "cannot read \"" + path + "\": " + systemReason());
    return EntryKind{S_ISDIR(info.st_mode), S_ISREG(info.st_mode),
                     std::find(exclude.begin(), exclude.end(), FileId{info.st_dev, info.st_ino}) != exclude.end()};
}

struct Collection {
    std::vector<StagedFile> files;
    std::vector<std::string> skipped; // neither regular file nor folder: not archived, not deleted
};

// Regular files below `folder`; links are never followed, so nothing outside is taken.
void collect(const std::string& folder, const std::string& relative, bool recurse,
             const std::vector<FileId>& exclude, Collection& out) {
    for (const FolderEntry& entry : sortedEntries(folder)) {
        const std::string path = joinPath(folder, entry.name);
        const std::string stored = relative.empty() ? entry.name : relative + '/' + entry.name;
        const EntryKind kind = kindOf(entry, path, exclude);
        if (kind.folder) {
            if (recurse)
                collect(path, stored, recurse, exclude, out);
        } else if (kind.regular) {
            if (!kind.excluded)
                out.files.push_back(StagedFile{path, stored, {}}); // its state is taken when it is read
        } else {
            out.skipped.push_back(path);
        }
    }
}

// Copies every entry of the existing archive that no staged file replaces.
void copyKeptEntries(const std::string& archivePath, ZipWriter& writer,
                     const std::unordered_set<std::string>& replaced) {
    ReadArchive reader = openForReading(archivePath);
    ByteBuffer buffer;
    buffer.resize(BlockSize);
    archive_entry* in = nullptr;
    for (;;) {
        const int result = archive_read_next_header(reader.get(), &in);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN)
            throw Failure(ExitFatal, "cannot read the archive: " + archiveError(reader.get()));
        const std::string name = entryPathname(in);
        const std::string normalized = normalizedName(name);
        if (normalized.empty() || replaced.count(foldedName(normalized)))
            continue;
        if (!entryHardlink(in).empty())
            throw Failure(ExitFatal, "cannot keep entry \"" + name + "\": a ZIP archive holds no hard links");
        if (archive_entry_is_encrypted(in))
            throw Failure(ExitFatal, "cannot keep entry \"" + name + "\": it is encrypted");
        const mode_t type = archive_entry_filetype(in);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            throw Failure(ExitFatal, "cannot keep entry \"" + name + "\": a ZIP archive holds no special files");

        mode_t perm = archive_entry_perm(in) & 0777;
        if (perm == 0)
            perm = type == AE_IFREG ? 0644 : 0755;
        const ZipWriter::Entry out{normalized, type | perm,
                                   archive_entry_mtime_is_set(in) ? archive_entry_mtime(in) : 0};
        if (type == AE_IFDIR) {
            writer.addFolder(out);
            continue;
        }
        if (type == AE_IFLNK) {
            writer.addLink(out, entrySymlink(in));
            continue;
        }
        writer.beginFile(out, archive_entry_size_is_set(in) ? archive_entry_size(in) : -1);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (got < 0)
                throw Failure(ExitFatal, "cannot read entry \"" + name + "\": " + archiveError(reader.get()));
            if (got == 0)
                break;
            writer.write(buffer.data(), std::size_t(got));
        }
        writer.endFile();
    }
}

void addStagedFile(ZipWriter& writer, StagedFile& file, ByteBuffer& buffer) {
    // Reading a staged file need not touch its access time: the file is about to go, and
    // every inode left dirty is one more write for the journal the deletions wait on.
    const char* path = file.path.c_str();
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) // O_NOATIME is for the owner only
        fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw Failure(ExitFatal, "cannot read \"" + file.path + "\": " + systemReason());
    const platform::FileDescriptor closer(fd);
    if (::fstat(fd, &file.archived) != 0 || !S_ISREG(file.archived.st_mode))
        throw Failure(ExitFatal, "cannot read \"" + file.path + "\": not a regular file");

    writer.beginFile(ZipWriter::Entry{file.storedName, S_IFREG | (file.archived.st_mode & 0777),
                                      file.archived.st_mtim.tv_sec},
                     file.archived.st_size);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure(ExitFatal, "cannot read \"" + file.path + "\": " + systemReason());
        if (got == 0)
            break;
        if (total + got > file.archived.st_size)
            break;
        writer.write(buffer.data(), std::size_t(got));
        total += got;
    }
    if (total != file.archived.st_size)
        throw Failure(ExitFatal, "\"" + file.path + "\" changed while it was being archived");
    writer.endFile();
}

bool unchangedSinceArchived(const StagedFile& file) {
    struct stat now;
    if (::lstat(file.path.c_str(), &now) != 0)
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
std::vector<Wipe> wipeStagedFiles(const std::vector<StagedFile>& files) {
    constexpr std::size_t Threads = 16;
    constexpr std::size_t FilesPerThread = 32;
    std::vector<Wipe> wiped(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            Wipe& result = wiped[i];
            if (!unchangedSinceArchived(files[i])) {
                result.outcome = Wipe::Changed;
            } else if (::unlink(files[i].path.c_str()) != 0) {
                result.outcome = Wipe::Failed;
                result.error = errno;
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(Threads - 1, files.size() / FilesPerThread);
    for (std::size_t t = 0; t < wanted; ++t) {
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
void pruneEmptyFolders(const std::string& folder) {
    std::vector<FolderEntry> entries;
    try {
        entries = sortedEntries(folder);
    } catch (const Failure&) {
        return;
    }
    for (const FolderEntry& entry : entries) {
        const std::string path = joinPath(folder, entry.name);
        struct stat info;
        if (entry.type == DT_DIR ||
            (entry.type == DT_UNKNOWN && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
            pruneEmptyFolders(path);
            ::rmdir(path.c_str()); // fails, as meant, while something is left
        }
    }
}

} // namespace

int runAdd(const CommandLine& line, const Reporter& reporter) {
    const std::string archivePath = platform::bytes::toNative(line.archive);
    const std::string source = sourceFolderOf(line.target);
    if (!archivePath.empty() && archivePath.back() == '/')
        throw Failure(ExitCommandLine, "the archive name ends with a separator");
    if (!platform::bytes::existsAsDirectory(source.c_str()))
        throw Failure(ExitFatal, "the source folder \"" + source + "\" does not exist");

    installSignalCleanup();
    const std::string archiveFolder = folderOf(archivePath);
    const std::string archiveName = nameOf(archivePath);
    makeFolders(archiveFolder);
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Exclusive);
    removeStaleTemporaries(archiveFolder, archiveName);

    struct stat old;
    const bool oldExists = ::stat(archivePath.c_str(), &old) == 0;
    if (oldExists && !S_ISREG(old.st_mode))
        throw Failure(ExitFatal, "the archive is not a regular file");

    // Never archive the archive or its lock file, should they lie below the source.
    std::vector<FileId> exclude;
    struct stat lockInfo;
    if (::fstat(lock.descriptor(), &lockInfo) == 0)
        exclude.push_back(FileId{lockInfo.st_dev, lockInfo.st_ino});
    if (oldExists)
        exclude.push_back(FileId{old.st_dev, old.st_ino});

    // Listed only now, holding the lock: an archiver that ran before on the same staging
    // folder has deleted what it archived.
    if (!platform::bytes::existsAsDirectory(source.c_str()))
        throw Failure(ExitFatal, "the source folder \"" + source + "\" does not exist");
    Collection collection;
    collect(source, std::string(), line.recurse, exclude, collection);
    if (!line.storeRelative) {
        for (StagedFile& file : collection.files)
            file.storedName = normalizedName(platform::bytes::absoluteNative(file.path));
    }
    if (collection.files.empty())
        throw Failure(ExitNothingToAdd,
                      "nothing to add: no file below \"" + source + "\"; the archive is left as it was");

    std::unordered_set<std::string> replaced;
    for (const StagedFile& file : collection.files)
        replaced.insert(foldedName(file.storedName));

    {
        TemporaryArchive temporary(archiveFolder, archiveName);
        ZipWriter writer(temporary.descriptor());
        if (oldExists && old.st_size > 0)
            copyKeptEntries(archivePath, writer, replaced);
        ByteBuffer buffer;
        buffer.resize(BlockSize);
        for (StagedFile& file : collection.files)
            addStagedFile(writer, file, buffer);
        writer.finish();
        const mode_t mode = oldExists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
        temporary.commit(archivePath, mode);
    }

    int code = ExitSuccess;
    for (const std::string& path : collection.skipped) {
        reporter.line("not archived \"" + path + "\": not a regular file");
        code = ExitWarning;
    }
    if (!line.wipeAfter)
        return code;
    // The archive holding them is in place: the staged copies can go.
    const std::vector<Wipe> wiped = wipeStagedFiles(collection.files);
    for (std::size_t i = 0; i < collection.files.size(); ++i) {
        const std::string& path = collection.files[i].path;
        if (wiped[i].outcome == Wipe::Changed) {
            reporter.line("kept \"" + path + "\": it changed after it was archived");
            code = ExitWarning;
        } else if (wiped[i].outcome == Wipe::Failed) {
            reporter.line("cannot delete \"" + path + "\": " + platform::bytes::systemReason(wiped[i].error));
            code = ExitWarning;
        }
    }
    pruneEmptyFolders(source);
    return code;
}

} // namespace archiver
