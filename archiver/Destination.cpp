#include "archiver/Destination.h"

#include "archiver/Common.h"
#include "archiver/EntryNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <string_view>
#include <unistd.h>

namespace archiver {

// One name of a folder's listing, found by its folded form.
struct Destination::Name {
    std::string actual;
    unsigned char type = DT_UNKNOWN;
    std::string writtenBy; // the entry of this run that wrote it
};

// A folder's listing as read, kept flat: a firmware folder holds thousands of names, of which
// an archive asks for a few. A name joins the folder's names only when one that folds alike is
// asked for, so the listing costs no copy and no hash table entry per name.
struct Listing {
    struct Listed {
        std::uint32_t offset = 0; // in `bytes`, NUL-terminated
        std::uint32_t fold = 0;   // hash of the folded form
        unsigned char type = DT_UNKNOWN;
        bool taken = false; // moved into the folder's names
    };
    std::string bytes;
    std::vector<Listed> listed;                                  // in listing order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byFold; // (fold, index in `listed`), sorted
};

struct Destination::Folder {
    Folder* parent = nullptr;
    std::string name; // as it lies on disk
    int depth = 0;
    int fd = -1;
    bool listed = false;
    std::uint64_t lastUse = 0;
    Listing listing;
    std::unordered_map<std::string, Name> names;  // folded name -> the spelling that leads (first in byte order)
    std::unordered_map<std::string, Name> others; // further names that fold alike, by their own spelling
    std::unordered_map<std::string, std::unique_ptr<Folder>> children; // by their name on disk
};

namespace {

// FNV-1a over the folded form, with ASCII letters lowered on the way: the folded form of an
// ASCII name needs no copy to be hashed.
std::uint32_t foldHash(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (char byte : bytes) {
        if (byte >= 'A' && byte <= 'Z')
            byte = char(byte - 'A' + 'a');
        hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    }
    return hash;
}

std::uint32_t foldHashOf(std::string_view name) {
    if (isAscii(name))
        return foldHash(name);
    return foldHash(foldedBytes(name));
}

constexpr int kMostOpenFolders = 1024;

int openFolderLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 16;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(kMostOpenFolders) + 64 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur)) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY
                             ? rlim_t(kMostOpenFolders) + 64
                             : std::min<rlim_t>(limit.rlim_max, kMostOpenFolders + 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return kMostOpenFolders;
    return std::clamp(int(limit.rlim_cur) - 64, 16, kMostOpenFolders);
}

std::string reasonFor(int error) {
    return platform::bytes::systemReason(error);
}

} // namespace

Destination::Destination(const std::string& path) : m_path(path), m_root(std::make_unique<Folder>()) {
    m_root->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root->fd < 0)
        throw Failure(ExitFatal, "cannot open the destination folder \"" + path + "\": " + systemReason());
    m_openLimit = openFolderLimit();
    installSignalCleanup();
}

Destination::~Destination() {
    for (Folder* folder : m_open)
        ::close(folder->fd);
    ::close(m_root->fd);
}

int Destination::depthOf(const Folder* folder) {
    return folder->depth;
}

void Destination::ensureOpen(Folder* folder) {
    folder->lastUse = ++m_clock;
    if (folder->fd >= 0)
        return;
    ensureOpen(folder->parent);
    folder->fd = ::openat(folder->parent->fd, folder->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder->fd < 0) {
        const std::string reason = systemReason();
        throw Skip{false, "cannot open folder \"" + pathOf(folder) + "\": " + reason};
    }
    track(folder);
}

void Destination::track(Folder* folder) {
    m_open.push_back(folder);
    if (int(m_open.size()) <= m_openLimit)
        return;
    // The folder used longest ago gives up its descriptor; it is opened again from its parent
    // when needed.
    auto oldest = std::min_element(m_open.begin(), m_open.end(), [&](Folder* a, Folder* b) {
        return (a == folder ? ~std::uint64_t(0) : a->lastUse) < (b == folder ? ~std::uint64_t(0) : b->lastUse);
    });
    ::close((*oldest)->fd);
    (*oldest)->fd = -1;
    m_open.erase(oldest);
}

void Destination::takeListed(Folder* folder, const std::string& folded) {
    Listing& listing = folder->listing;
    if (listing.byFold.empty())
        return;
    const std::uint32_t fold = foldHash(folded);
    auto range = std::equal_range(listing.byFold.begin(), listing.byFold.end(), std::pair(fold, std::uint32_t(0)),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every listed name that folds alike joins the folder's names (add() picks the one to lead).
    for (auto at = range.first; at != range.second; ++at) {
        Listing::Listed& listed = listing.listed[at->second];
        if (listed.taken)
            continue;
        const std::string name(listing.bytes.c_str() + listed.offset);
        if (foldedBytes(name) != folded)
            continue;
        listed.taken = true;
        add(folder, folded, name, listed.type);
    }
}

Destination::Name& Destination::remember(Folder* folder, const std::string& name, unsigned char type) {
    const std::string folded = foldedBytes(name);
    takeListed(folder, folded);
    return add(folder, folded, name, type);
}

Destination::Name& Destination::add(Folder* folder, const std::string& folded, const std::string& name,
                                    unsigned char type) {
    auto found = folder->names.find(folded);
    if (found == folder->names.end())
        return folder->names.emplace(folded, Name{name, type, {}}).first->second;
    Name& leader = found->second;
    if (leader.actual == name) {
        leader.type = type;
        return leader;
    }
    // Of several spellings the first in byte order leads, whatever order the folder lists them
    // in: an entry that matches none of them exactly always goes to the same one.
    if (name < leader.actual) {
        folder->others.insert_or_assign(leader.actual, leader);
        folder->others.erase(name);
        leader = Name{name, type, {}};
        return leader;
    }
    Name& other = folder->others[name];
    other.actual = name;
    other.type = type;
    return other;
}

void Destination::list(Folder* folder) {
    if (folder->listed)
        return;
    ensureOpen(folder);
    // The folder is read in one call where it fits the buffer: each call takes the folder's
    // lock anew, and waits behind every archiver queued to create a file in it.
    if (!m_listingBuffer)
        m_listingBuffer = std::make_unique_for_overwrite<char[]>(kListingBufferSize);
    Listing& listing = folder->listing;
    const auto failed = [&] {
        const std::string reason = systemReason();
        listing = Listing{};
        throw Skip{false, "cannot list folder \"" + pathOf(folder) + "\": " + reason};
    };
    if (::lseek(folder->fd, 0, SEEK_SET) != 0)
        failed();
    for (;;) {
        const ssize_t got = ::getdents64(folder->fd, m_listingBuffer.get(), kListingBufferSize);
        if (got < 0)
            failed();
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(m_listingBuffer.get() + at);
            at += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            Listing::Listed listed;
            listed.offset = std::uint32_t(listing.bytes.size());
            listed.fold = foldHashOf(name);
            listed.type = entry->d_type;
            listing.listed.push_back(listed);
            listing.bytes.append(name.data(), name.size() + 1);
        }
    }
    listing.byFold.reserve(listing.listed.size());
    for (std::size_t i = 0; i < listing.listed.size(); ++i)
        listing.byFold.emplace_back(listing.listed[i].fold, std::uint32_t(i));
    std::sort(listing.byFold.begin(), listing.byFold.end());
    folder->listed = true;
}

Destination::Name* Destination::lookup(Folder* folder, const std::string& name) {
    list(folder);
    const std::string folded = foldedBytes(name);
    takeListed(folder, folded);
    auto found = folder->names.find(folded);
    if (found == folder->names.end())
        return nullptr;
    if (found->second.actual != name && !folder->others.empty()) {
        // The exact spelling wins where the folder holds several that fold alike.
        auto exact = folder->others.find(name);
        if (exact != folder->others.end())
            return &exact->second;
    }
    return &found->second;
}

Destination::Folder* Destination::child(Folder* folder, const std::string& part, bool create) {
    if (auto known = folder->children.find(part); known != folder->children.end())
        return known->second.get();
    // The folder's own spelling, where it exists, is the one: it is tried first, so the folder
    // that holds it is listed only when it holds files of the archive or the name is missing.
    if (!folder->listed) {
        ensureOpen(folder);
        const int fd = ::openat(folder->fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            remember(folder, part, DT_DIR);
            return adopt(folder, part, fd, false);
        }
    }
    // The folder the name resolves to on disk: its own spelling where it exists, else one
    // that differs in letter case; only then a new one, spelled as the entry spells it.
    const Name* existing = lookup(folder, part);
    if (existing)
        if (auto known = folder->children.find(existing->actual); known != folder->children.end())
            return known->second.get();
    bool made = false;
    if (!existing) {
        if (!create)
            return nullptr;
        ensureOpen(folder);
        if (::mkdirat(folder->fd, part.c_str(), 0777) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            const std::string reason = systemReason();
            throw Skip{false, "cannot create folder \"" + pathOf(folder, part) + "\": " + reason};
        }
        existing = &remember(folder, part, DT_DIR);
    }
    const std::string actual = existing->actual;
    ensureOpen(folder);
    const int fd = ::openat(folder->fd, actual.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        const bool known = ::fstatat(folder->fd, actual.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISLNK(info.st_mode))
            throw Skip{true, "\"" + pathOf(folder, actual) + "\" is a link, and extraction does not follow links"};
        if (known && !S_ISDIR(info.st_mode))
            throw Skip{false, "\"" + pathOf(folder, actual) + "\" is a file, not a folder"};
        throw Skip{false, "cannot open folder \"" + pathOf(folder, actual) + "\": " + reasonFor(error)};
    }
    return adopt(folder, actual, fd, made); // a folder this run created holds nothing yet
}

Destination::Folder* Destination::adopt(Folder* parent, const std::string& name, int fd, bool empty) {
    auto opened = std::make_unique<Folder>();
    opened->parent = parent;
    opened->name = name;
    opened->depth = parent->depth + 1;
    opened->fd = fd;
    opened->listed = empty;
    Folder* result = opened.get();
    parent->children.insert_or_assign(name, std::move(opened));
    result->lastUse = ++m_clock;
    track(result);
    return result;
}

Destination::Folder* Destination::folder(const std::vector<std::string>& parts, std::size_t count, bool create) {
    if (count == 0)
        return m_root.get();
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        key += parts[i];
        key += '/';
    }
    if (auto known = m_byStoredPath.find(key); known != m_byStoredPath.end())
        return known->second;
    Folder* current = m_root.get();
    for (std::size_t i = 0; i < count && current; ++i)
        current = child(current, parts[i], create);
    if (current)
        m_byStoredPath.emplace(std::move(key), current);
    return current;
}

Destination::Place Destination::place(Folder* folder, const std::string& name) {
    Place place;
    place.folder = folder;
    place.name = name;
    if (const Name* existing = lookup(folder, name)) {
        place.name = existing->actual;
        place.exists = true;
        place.type = existing->type;
        place.earlierEntry = existing->writtenBy;
    }
    return place;
}

void Destination::wrote(const Place& place, const std::string& entry) {
    if (Name* name = lookup(place.folder, place.name); name && name->actual == place.name)
        name->writtenBy = entry;
}

void Destination::removeName(const Place& place) {
    if (::unlinkat(place.folder->fd, place.name.c_str(), 0) == 0 || errno == ENOENT)
        return;
    if (errno == EISDIR)
        throw Skip{false, "a folder \"" + pathOf(place.folder, place.name) + "\" is in the way"};
    const std::string reason = systemReason();
    throw Skip{false, "cannot replace \"" + pathOf(place.folder, place.name) + "\": " + reason};
}

Destination::OpenFile Destination::openFile(const Place& place, mode_t mode, bool overwrite) {
    Folder* folder = place.folder;
    ensureOpen(folder);
    const std::string& name = place.name;
    bool exists = place.exists;
    unsigned char type = place.type;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (exists) {
            if (type == DT_DIR)
                throw Skip{false, "a folder \"" + pathOf(folder, name) + "\" is in the way"};
            if (!overwrite)
                return {};
            if (type == DT_REG || type == DT_UNKNOWN) {
                const int fd =
                    ::openat(folder->fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (fd < 0 && errno == EISDIR)
                    throw Skip{false, "a folder \"" + pathOf(folder, name) + "\" is in the way"};
                struct stat info;
                // Written over only when nothing else shares its content: a second hard link
                // would be written through, perhaps outside the destination.
                if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
                    if ((info.st_mode & 07777) != (mode & ~currentUmask()) &&
                        ::fchmod(fd, mode & ~currentUmask()) != 0) {
                        const std::string reason = systemReason();
                        ::close(fd);
                        throw Skip{false, "cannot write \"" + pathOf(folder, name) + "\": " + reason};
                    }
                    remember(folder, name, DT_REG);
                    return {fd, info.st_size, false};
                }
                if (fd >= 0)
                    ::close(fd);
            }
            // Replaced by a complete file renamed over the name, so the name is never without
            // one: a link, a special file or a file with further hard links.
            return {-1, 0, false, true};
        }
        const int fd = ::openat(folder->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            remember(folder, name, DT_REG);
            return {fd, 0, true};
        }
        if (errno != EEXIST)
            break;
        // Made by someone else since the listing: take it as it is found now.
        exists = true;
        type = DT_UNKNOWN;
    }
    const std::string reason = systemReason();
    throw Skip{false, "cannot create \"" + pathOf(folder, name) + "\": " + reason};
}

void Destination::remove(const Place& place) {
    ensureOpen(place.folder);
    ::unlinkat(place.folder->fd, place.name.c_str(), 0);
    auto found = place.folder->names.find(foldedBytes(place.name));
    if (found != place.folder->names.end() && found->second.actual == place.name)
        place.folder->names.erase(found);
    place.folder->others.erase(place.name);
}

bool Destination::mayWrite(const Place& place, bool overwrite) {
    if (!place.exists)
        return true;
    if (place.type == DT_DIR)
        throw Skip{false, "a folder \"" + pathOf(place.folder, place.name) + "\" is in the way"};
    return overwrite;
}

namespace {
// Whether an unnamed file can be given a name through /proc (linkat with AT_EMPTY_PATH needs a
// privilege the archiver need not have).
bool procFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
} // namespace

// Hidden names ".romsweep-XXXXXX" for files of this run; a name is taken only by creating it
// (O_EXCL or link), so it is this run's own. A kill by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes
// it until the caller clears it.
std::string Destination::makeHidden(Folder* folder, const std::function<int(const std::string&)>& create) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned seed = unsigned(::getpid()) * 2654435761u ^ unsigned(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = ".romsweep-";
        for (int i = 0; i < 6; ++i) {
            seed = seed * 1103515245u + 12345u;
            candidate += letters[(seed >> 16) % (sizeof letters - 1)];
        }
        if (create(candidate) == 0) {
            setTemporaryForSignals(folder->fd, candidate);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    const std::string reason = systemReason();
    throw Skip{false, "cannot create a temporary file in \"" + pathOf(folder) + "\": " + reason};
}

Destination::Temporary Destination::openTemporary(Folder* folder, mode_t mode) {
    ensureOpen(folder);
    Temporary temporary;
    temporary.folder = folder;
    if (procFdAvailable()) {
        temporary.fd = ::openat(folder->fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
        if (temporary.fd >= 0)
            return temporary;
        // File systems without unnamed files refuse the flag; anything else is a real failure.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const std::string reason = systemReason();
            throw Skip{false, "cannot create a temporary file in \"" + pathOf(folder) + "\": " + reason};
        }
    }
    temporary.name = makeHidden(folder, [&](const std::string& name) {
        temporary.fd = ::openat(folder->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return temporary.fd >= 0 ? 0 : -1;
    });
    return temporary;
}

void Destination::discard(Temporary& temporary) {
    if (temporary.fd >= 0)
        ::close(temporary.fd);
    temporary.fd = -1;
    if (!temporary.name.empty()) {
        ::unlinkat(temporary.folder->fd, temporary.name.c_str(), 0);
        clearTemporaryForSignals();
        temporary.name.clear();
    }
}

void Destination::putInPlace(Temporary& temporary, const Place& place) {
    Folder* folder = place.folder;
    ensureOpen(folder);
    const std::string shown = pathOf(folder, place.name);
    auto fail = [&](const std::string& reason) {
        discard(temporary);
        throw Skip{false, "cannot write \"" + shown + "\": " + reason};
    };
    if (temporary.name.empty()) {
        const std::string unnamed = procPathOf(temporary.fd);
        // A name that does not exist yet is given to it at once.
        if (!place.exists &&
            ::linkat(AT_FDCWD, unnamed.c_str(), folder->fd, place.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            const int closed = ::close(temporary.fd);
            temporary.fd = -1;
            if (closed != 0) {
                const std::string reason = systemReason();
                ::unlinkat(folder->fd, place.name.c_str(), 0);
                fail(reason);
            }
            remember(folder, place.name, DT_REG);
            return;
        }
        if (!place.exists && errno != EEXIST)
            fail(systemReason());
        // An existing name is replaced by renaming a hidden name of this run over it.
        temporary.name = makeHidden(folder, [&](const std::string& name) {
            return ::linkat(AT_FDCWD, unnamed.c_str(), folder->fd, name.c_str(), AT_SYMLINK_FOLLOW);
        });
    }
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0)
        fail(systemReason());
    if (::renameat(folder->fd, temporary.name.c_str(), folder->fd, place.name.c_str()) != 0)
        fail(errno == EISDIR || errno == ENOTEMPTY ? std::string("a folder is in the way") : systemReason());
    clearTemporaryForSignals();
    temporary.name.clear();
    remember(folder, place.name, DT_REG);
}

// Makes way for a link: false when an existing name is kept (no overwrite).
bool Destination::clearForLink(const Place& place, bool overwrite) {
    ensureOpen(place.folder);
    if (!place.exists)
        return true;
    if (place.type == DT_DIR)
        throw Skip{false, "a folder \"" + pathOf(place.folder, place.name) + "\" is in the way"};
    if (!overwrite)
        return false;
    removeName(place);
    return true;
}

void Destination::linkFailed(const Place& place) const {
    const std::string reason = systemReason();
    throw Skip{false, "cannot create link \"" + pathOf(place.folder, place.name) + "\": " + reason};
}

void Destination::makeSymlink(const Place& place, const std::string& target, bool overwrite) {
    if (!clearForLink(place, overwrite))
        return;
    int made = ::symlinkat(target.c_str(), place.folder->fd, place.name.c_str());
    if (made != 0 && errno == EEXIST) { // made by someone else since the listing
        removeName(place);
        made = ::symlinkat(target.c_str(), place.folder->fd, place.name.c_str());
    }
    if (made != 0)
        linkFailed(place);
    remember(place.folder, place.name, DT_LNK);
}

bool Destination::isRegularFile(const Place& place) {
    if (!place.exists)
        return false;
    ensureOpen(place.folder);
    struct stat info;
    return ::fstatat(place.folder->fd, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

void Destination::makeHardlink(const Place& place, const Place& existing, bool overwrite) {
    ensureOpen(existing.folder);
    ensureOpen(place.folder);
    struct stat from, to;
    if (place.exists && ::fstatat(existing.folder->fd, existing.name.c_str(), &from, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(place.folder->fd, place.name.c_str(), &to, AT_SYMLINK_NOFOLLOW) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        return; // linked already
    if (!clearForLink(place, overwrite))
        return;
    // Flags 0: a link is never followed to find what to link to.
    if (::linkat(existing.folder->fd, existing.name.c_str(), place.folder->fd, place.name.c_str(), 0) != 0)
        linkFailed(place);
    remember(place.folder, place.name, DT_REG);
}

std::string Destination::pathOf(const Folder* folder, const std::string& name) const {
    std::vector<const std::string*> names;
    for (const Folder* at = folder; at && at->parent; at = at->parent)
        names.push_back(&at->name);
    std::string path = m_path;
    for (auto at = names.rbegin(); at != names.rend(); ++at)
        path += "/" + printableBytes(**at);
    if (!name.empty())
        path += "/" + printableBytes(name);
    return path;
}

std::int64_t Destination::freeBytes() const {
    struct statvfs info;
    if (::fstatvfs(m_root->fd, &info) != 0)
        return -1;
    return std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize);
}

} // namespace archiver
