#include "archiver/Destination.h"

#include "archiver/Common.h"
#include "archiver/EntryNames.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace archiver {

// One name of a folder's listing, found by its folded form.
struct Destination::Name {
    QByteArray actual;
    unsigned char type = DT_UNKNOWN;
    QByteArray writtenBy; // the entry of this run that wrote it
};

// A folder's listing as read, kept flat: a firmware folder holds thousands of names, of which
// an archive asks for a few. A name joins the folder's names only when one that folds alike is
// asked for, so the listing costs no copy and no hash table entry per name.
struct Listing {
    struct Listed {
        quint32 offset = 0; // in `bytes`, NUL-terminated
        quint32 fold = 0;   // hash of the folded form
        unsigned char type = DT_UNKNOWN;
        bool taken = false; // moved into the folder's names
    };
    QByteArray bytes;
    std::vector<Listed> listed;                      // in listing order
    std::vector<std::pair<quint32, quint32>> byFold; // (fold, index in `listed`), sorted
};

struct Destination::Folder {
    Folder* parent = nullptr;
    QByteArray name; // as it lies on disk
    int depth = 0;
    int fd = -1;
    bool listed = false;
    quint64 lastUse = 0;
    Listing listing;
    QHash<QByteArray, Name> names;  // folded name -> the spelling that leads (first in byte order)
    QHash<QByteArray, Name> others; // further names that fold alike, by their own spelling
    QHash<QByteArray, std::shared_ptr<Folder>> children; // by their name on disk
};

namespace {

// FNV-1a over the folded form, with ASCII letters lowered on the way: the folded form of an
// ASCII name needs no copy to be hashed.
quint32 foldHash(const char* bytes, qsizetype size) {
    quint32 hash = 2166136261u;
    for (qsizetype i = 0; i < size; ++i) {
        char byte = bytes[i];
        if (byte >= 'A' && byte <= 'Z')
            byte = char(byte - 'A' + 'a');
        hash = (hash ^ uchar(byte)) * 16777619u;
    }
    return hash;
}

quint32 foldHashOf(const char* name, qsizetype size) {
    const QByteArray raw = QByteArray::fromRawData(name, size);
    if (isAscii(raw))
        return foldHash(name, size);
    const QByteArray folded = foldedBytes(raw);
    return foldHash(folded.constData(), folded.size());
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

QString reasonFor(int error) {
    errno = error;
    return systemReason();
}

} // namespace

Destination::Destination(const QString& path) : m_path(path), m_root(std::make_unique<Folder>()) {
    m_root->fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root->fd < 0)
        throw Failure(
            ExitFatal,
            QStringLiteral("cannot open the destination folder \"%1\": %2").arg(path, systemReason()));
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
    folder->fd = ::openat(folder->parent->fd, folder->name.constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder->fd < 0)
        throw Skip{false,
                   QStringLiteral("cannot open folder \"%1\": %2").arg(pathOf(folder), systemReason())};
    track(folder);
}

void Destination::track(Folder* folder) {
    m_open.push_back(folder);
    if (int(m_open.size()) <= m_openLimit)
        return;
    // The folder used longest ago gives up its descriptor; it is opened again from its parent
    // when needed.
    auto oldest = std::min_element(m_open.begin(), m_open.end(), [&](Folder* a, Folder* b) {
        return (a == folder ? ~quint64(0) : a->lastUse) < (b == folder ? ~quint64(0) : b->lastUse);
    });
    ::close((*oldest)->fd);
    (*oldest)->fd = -1;
    m_open.erase(oldest);
}

void Destination::takeListed(Folder* folder, const QByteArray& folded) {
    Listing& listing = folder->listing;
    if (listing.byFold.empty())
        return;
    const quint32 fold = foldHash(folded.constData(), folded.size());
    auto range = std::equal_range(listing.byFold.begin(), listing.byFold.end(), std::pair(fold, quint32(0)),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every listed name that folds alike joins the folder's names (add() picks the one to lead).
    for (auto at = range.first; at != range.second; ++at) {
        Listing::Listed& listed = listing.listed[at->second];
        if (listed.taken)
            continue;
        const char* bytes = listing.bytes.constData() + listed.offset;
        const QByteArray name(bytes, qsizetype(std::strlen(bytes)));
        if (foldedBytes(name) != folded)
            continue;
        listed.taken = true;
        add(folder, folded, name, listed.type);
    }
}

Destination::Name& Destination::remember(Folder* folder, const QByteArray& name, unsigned char type) {
    const QByteArray folded = foldedBytes(name);
    takeListed(folder, folded);
    return add(folder, folded, name, type);
}

Destination::Name& Destination::add(Folder* folder, const QByteArray& folded, const QByteArray& name,
                                    unsigned char type) {
    auto found = folder->names.find(folded);
    if (found == folder->names.end())
        return *folder->names.insert(folded, Name{name, type, {}});
    if (found->actual == name) {
        found->type = type;
        return *found;
    }
    // Of several spellings the first in byte order leads, whatever order the folder lists them
    // in: an entry that matches none of them exactly always goes to the same one.
    if (name < found->actual) {
        folder->others.insert(found->actual, *found);
        folder->others.remove(name);
        *found = Name{name, type, {}};
        return *found;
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
    const int copy = ::fcntl(folder->fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        throw Skip{false,
                   QStringLiteral("cannot list folder \"%1\": %2").arg(pathOf(folder), systemReason())};
    }
    ::rewinddir(dir);
    Listing& listing = folder->listing;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const unsigned char type = entry->d_type;
        const qsizetype size = qsizetype(std::strlen(entry->d_name));
        Listing::Listed listed;
        listed.offset = quint32(listing.bytes.size());
        listed.fold = foldHashOf(entry->d_name, size);
        listed.type = type;
        listing.listed.push_back(listed);
        listing.bytes.append(entry->d_name, size + 1);
    }
    ::closedir(dir);
    listing.byFold.reserve(listing.listed.size());
    for (std::size_t i = 0; i < listing.listed.size(); ++i)
        listing.byFold.emplace_back(listing.listed[i].fold, quint32(i));
    std::sort(listing.byFold.begin(), listing.byFold.end());
    folder->listed = true;
}

Destination::Name* Destination::lookup(Folder* folder, const QByteArray& name) {
    list(folder);
    const QByteArray folded = foldedBytes(name);
    takeListed(folder, folded);
    auto found = folder->names.find(folded);
    if (found == folder->names.end())
        return nullptr;
    if (found->actual != name && !folder->others.isEmpty()) {
        // The exact spelling wins where the folder holds several that fold alike.
        auto exact = folder->others.find(name);
        if (exact != folder->others.end())
            return &*exact;
    }
    return &*found;
}

Destination::Folder* Destination::child(Folder* folder, const QByteArray& part, bool create) {
    // The folder the name resolves to on disk: its own spelling where it exists, else one
    // that differs in letter case; only then a new one, spelled as the entry spells it.
    const Name* existing = lookup(folder, part);
    if (existing)
        if (auto known = folder->children.constFind(existing->actual); known != folder->children.constEnd())
            return known->get();
    bool made = false;
    if (!existing) {
        if (!create)
            return nullptr;
        ensureOpen(folder);
        if (::mkdirat(folder->fd, part.constData(), 0777) == 0)
            made = true;
        else if (errno != EEXIST)
            throw Skip{
                false,
                QStringLiteral("cannot create folder \"%1\": %2").arg(pathOf(folder, part), systemReason())};
        existing = &remember(folder, part, DT_DIR);
    }
    const QByteArray actual = existing->actual;
    ensureOpen(folder);
    const int fd = ::openat(folder->fd, actual.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        const bool known = ::fstatat(folder->fd, actual.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISLNK(info.st_mode))
            throw Skip{true, QStringLiteral("\"%1\" is a link, and extraction does not follow links")
                                 .arg(pathOf(folder, actual))};
        if (known && !S_ISDIR(info.st_mode))
            throw Skip{false, QStringLiteral("\"%1\" is a file, not a folder").arg(pathOf(folder, actual))};
        throw Skip{
            false,
            QStringLiteral("cannot open folder \"%1\": %2").arg(pathOf(folder, actual), reasonFor(error))};
    }
    auto made_ = std::make_shared<Folder>();
    made_->parent = folder;
    made_->name = actual;
    made_->depth = folder->depth + 1;
    made_->fd = fd;
    made_->listed = made; // a folder this run created holds nothing yet
    Folder* result = made_.get();
    folder->children.insert(actual, std::move(made_));
    result->lastUse = ++m_clock;
    track(result);
    return result;
}

Destination::Folder* Destination::folder(const QByteArrayList& parts, qsizetype count, bool create) {
    if (count <= 0)
        return m_root.get();
    QByteArray key;
    for (qsizetype i = 0; i < count; ++i) {
        key += parts.at(i);
        key += '/';
    }
    if (Folder* known = m_byStoredPath.value(key))
        return known;
    Folder* current = m_root.get();
    for (qsizetype i = 0; i < count && current; ++i)
        current = child(current, parts.at(i), create);
    if (current)
        m_byStoredPath.insert(key, current);
    return current;
}

Destination::Place Destination::place(Folder* folder, const QByteArray& name) {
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

void Destination::wrote(const Place& place, const QByteArray& entry) {
    if (Name* name = lookup(place.folder, place.name); name && name->actual == place.name)
        name->writtenBy = entry;
}

void Destination::removeName(const Place& place) {
    if (::unlinkat(place.folder->fd, place.name.constData(), 0) == 0 || errno == ENOENT)
        return;
    if (errno == EISDIR)
        throw Skip{false,
                   QStringLiteral("a folder \"%1\" is in the way").arg(pathOf(place.folder, place.name))};
    throw Skip{
        false,
        QStringLiteral("cannot replace \"%1\": %2").arg(pathOf(place.folder, place.name), systemReason())};
}

Destination::OpenFile Destination::openFile(const Place& place, mode_t mode, bool overwrite) {
    Folder* folder = place.folder;
    ensureOpen(folder);
    const QByteArray& name = place.name;
    bool exists = place.exists;
    unsigned char type = place.type;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (exists) {
            if (type == DT_DIR)
                throw Skip{false, QStringLiteral("a folder \"%1\" is in the way").arg(pathOf(folder, name))};
            if (!overwrite)
                return {};
            if (type == DT_REG || type == DT_UNKNOWN) {
                const int fd = ::openat(folder->fd, name.constData(),
                                        O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (fd < 0 && errno == EISDIR)
                    throw Skip{false,
                               QStringLiteral("a folder \"%1\" is in the way").arg(pathOf(folder, name))};
                struct stat info;
                // Written over only when nothing else shares its content: a second hard link
                // would be written through, perhaps outside the destination.
                if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
                    if ((info.st_mode & 07777) != (mode & ~currentUmask()) &&
                        ::fchmod(fd, mode & ~currentUmask()) != 0) {
                        const QString reason = systemReason();
                        ::close(fd);
                        throw Skip{
                            false,
                            QStringLiteral("cannot write \"%1\": %2").arg(pathOf(folder, name), reason)};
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
        const int fd = ::openat(folder->fd, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    throw Skip{false, QStringLiteral("cannot create \"%1\": %2").arg(pathOf(folder, name), systemReason())};
}

void Destination::remove(const Place& place) {
    ensureOpen(place.folder);
    ::unlinkat(place.folder->fd, place.name.constData(), 0);
    const QByteArray folded = foldedBytes(place.name);
    auto found = place.folder->names.find(folded);
    if (found != place.folder->names.end() && found->actual == place.name)
        place.folder->names.erase(found);
    place.folder->others.remove(place.name);
}

bool Destination::mayWrite(const Place& place, bool overwrite) {
    if (!place.exists)
        return true;
    if (place.type == DT_DIR)
        throw Skip{false,
                   QStringLiteral("a folder \"%1\" is in the way").arg(pathOf(place.folder, place.name))};
    return overwrite;
}

namespace {
// Whether an unnamed file can be given a name through /proc (linkat with AT_EMPTY_PATH needs a
// privilege the archiver need not have).
bool procFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

QByteArray procPathOf(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}
} // namespace

// Hidden names ".romsweep-XXXXXX" for files of this run; a name is taken only by creating it
// (O_EXCL or link), so it is this run's own. A kill by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes
// it until the caller clears it.
QByteArray Destination::makeHidden(Folder* folder, const std::function<int(const QByteArray&)>& create) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned seed = unsigned(::getpid()) * 2654435761u ^ unsigned(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = ".romsweep-";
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
    throw Skip{false, QStringLiteral("cannot create a temporary file in \"%1\": %2")
                          .arg(pathOf(folder), systemReason())};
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
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw Skip{false, QStringLiteral("cannot create a temporary file in \"%1\": %2")
                                  .arg(pathOf(folder), systemReason())};
    }
    temporary.name = makeHidden(folder, [&](const QByteArray& name) {
        temporary.fd =
            ::openat(folder->fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return temporary.fd >= 0 ? 0 : -1;
    });
    return temporary;
}

void Destination::discard(Temporary& temporary) {
    if (temporary.fd >= 0)
        ::close(temporary.fd);
    temporary.fd = -1;
    if (!temporary.name.isEmpty()) {
        ::unlinkat(temporary.folder->fd, temporary.name.constData(), 0);
        clearTemporaryForSignals();
        temporary.name.clear();
    }
}

void Destination::putInPlace(Temporary& temporary, const Place& place) {
    Folder* folder = place.folder;
    ensureOpen(folder);
    const QString shown = pathOf(folder, place.name);
    auto fail = [&](const QString& reason) {
        discard(temporary);
        throw Skip{false, QStringLiteral("cannot write \"%1\": %2").arg(shown, reason)};
    };
    if (temporary.name.isEmpty()) {
        const QByteArray unnamed = procPathOf(temporary.fd);
        // A name that does not exist yet is given to it at once.
        if (!place.exists && ::linkat(AT_FDCWD, unnamed.constData(), folder->fd, place.name.constData(),
                                      AT_SYMLINK_FOLLOW) == 0) {
            const int closed = ::close(temporary.fd);
            temporary.fd = -1;
            if (closed != 0) {
                const QString reason = systemReason();
                ::unlinkat(folder->fd, place.name.constData(), 0);
                fail(reason);
            }
            remember(folder, place.name, DT_REG);
            return;
        }
        if (!place.exists && errno != EEXIST)
            fail(systemReason());
        // An existing name is replaced by renaming a hidden name of this run over it.
        temporary.name = makeHidden(folder, [&](const QByteArray& name) {
            return ::linkat(AT_FDCWD, unnamed.constData(), folder->fd, name.constData(), AT_SYMLINK_FOLLOW);
        });
    }
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0)
        fail(systemReason());
    if (::renameat(folder->fd, temporary.name.constData(), folder->fd, place.name.constData()) != 0)
        fail(errno == EISDIR || errno == ENOTEMPTY ? QStringLiteral("a folder is in the way") : systemReason());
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
        throw Skip{false,
                   QStringLiteral("a folder \"%1\" is in the way").arg(pathOf(place.folder, place.name))};
    if (!overwrite)
        return false;
    removeName(place);
    return true;
}

void Destination::linkFailed(const Place& place) const {
    throw Skip{false, QStringLiteral("cannot create link \"%1\": %2")
                          .arg(pathOf(place.folder, place.name), systemReason())};
}

void Destination::makeSymlink(const Place& place, const QByteArray& target, bool overwrite) {
    if (!clearForLink(place, overwrite))
        return;
    int made = ::symlinkat(target.constData(), place.folder->fd, place.name.constData());
    if (made != 0 && errno == EEXIST) { // made by someone else since the listing
        removeName(place);
        made = ::symlinkat(target.constData(), place.folder->fd, place.name.constData());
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
    return ::fstatat(place.folder->fd, place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

void Destination::makeHardlink(const Place& place, const Place& existing, bool overwrite) {
    ensureOpen(existing.folder);
    ensureOpen(place.folder);
    struct stat from, to;
    if (place.exists &&
        ::fstatat(existing.folder->fd, existing.name.constData(), &from, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(place.folder->fd, place.name.constData(), &to, AT_SYMLINK_NOFOLLOW) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        return; // linked already
    if (!clearForLink(place, overwrite))
        return;
    // Flags 0: a link is never followed to find what to link to.
    if (::linkat(existing.folder->fd, existing.name.constData(), place.folder->fd, place.name.constData(),
                 0) != 0)
        linkFailed(place);
    remember(place.folder, place.name, DT_REG);
}

QString Destination::pathOf(const Folder* folder, const QByteArray& name) const {
    QStringList parts;
    if (!name.isEmpty())
        parts.prepend(printableBytes(name));
    for (const Folder* at = folder; at && at->parent; at = at->parent)
        parts.prepend(printableBytes(at->name));
    parts.prepend(m_path);
    return parts.join(QLatin1Char('/'));
}

qint64 Destination::freeBytes() const {
    struct statvfs info;
    if (::fstatvfs(m_root->fd, &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace archiver
