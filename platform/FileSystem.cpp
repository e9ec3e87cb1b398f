#include "platform/FileSystem.h"

#include "platform/NativeName.h"
#include "platform/Paths.h"
#include "platform/bytes/Paths.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool statPath(const QString& nativePath, struct stat* info) {
    const QByteArray encoded = QFile::encodeName(nativePath);
    return ::stat(encoded.constData(), info) == 0;
}

// One lstat of `path`, relative to the open folder `folder` (AT_FDCWD: the current folder);
// for a symbolic link a stat of its target tells its kind. Without `status` only whether
// something is there.
bool statInto(int folder, QStringView path, FileStatus* status) {
    const NativeName encoded(path);
    struct stat info;
    if (::fstatat(folder, encoded.get(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!status)
        return true;
    status->isLink = S_ISLNK(info.st_mode);
    if (status->isLink) {
        struct stat target;
        const bool reached = ::fstatat(folder, encoded.get(), &target, 0) == 0;
        status->isFile = reached && S_ISREG(target.st_mode);
        status->isDirectory = reached && S_ISDIR(target.st_mode);
        status->size = 0;
    } else {
        status->isFile = S_ISREG(info.st_mode);
        status->isDirectory = S_ISDIR(info.st_mode);
        status->size = status->isFile ? qint64(info.st_size) : 0;
    }
    return true;
}

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// FNV-1a over UTF-16 units; with `foldAscii` A-Z count as a-z, which for a name in ASCII gives
// the hash of its lower-case form.
quint32 hashUnits(QStringView text, bool foldAscii) {
    quint32 hash = 2166136261u;
    for (QChar c : text) {
        char16_t unit = c.unicode();
        if (foldAscii && unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit + (u'a' - u'A'));
        hash = (hash ^ unit) * 16777619u;
    }
    return hash;
}

} // namespace

// The names of one folder for look-ups that ignore letter case: one block of text, each name
// after one unit that holds its length, and an open-addressed table of hashes and where the
// names start, so a folder of thousands of names costs a few allocations. A look-up in a large
// folder waits on memory, not on work: it reads one place of the table and the name it finds.
// A name is known by where it starts, which follows the listing order. Never changed once
// made, so resolvers on several threads may share one.
struct FolderNames {
    struct Slot {
        quint32 hash = 0; // of the lower-case form
        quint32 at = 0;   // where the name's length unit lies, plus one; 0 when free
    };
    QString text;                  // the names, one after another
    qsizetype count = 0;           // how many
    std::vector<Slot> table;       // a power of two long
    QHash<quint32, QString> lowered; // where a name beyond ASCII starts -> its lower-case form

    void add(const char* bytes);
    void index();
    QStringView name(quint32 at) const { return QStringView(text).sliced(at + 1, text.at(at).unicode()); }
    // The names equal to `name` ignoring letter case, by where they start: the exact spelling
    // first, then the others in listing order.
    std::vector<quint32> matches(QStringView name) const;
    // The first of matches(name), or nothing.
    std::optional<QStringView> firstMatch(QStringView name) const;

  private:
    std::vector<Slot> m_added; // the names added since the last index()
    // Calls `visit(at, the name, exact)` for every name equal to `name` ignoring letter case
    // until it returns true.
    template <typename Visit>
    void visitMatches(QStringView name, Visit visit) const;
};

namespace {

// What tells whether a folder changed since it was listed.
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    off_t size = 0;
    nlink_t links = 0;

    explicit FolderStamp(const struct stat& info)
        : device(info.st_dev), inode(info.st_ino), modified(info.st_mtim), changed(info.st_ctim),
          size(info.st_size), links(info.st_nlink) {}
    bool operator==(const FolderStamp& other) const {
        return device == other.device && inode == other.inode && same(modified, other.modified) &&
               same(changed, other.changed) && size == other.size && links == other.links;
    }
    static bool same(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

// Listings kept between commands, each with the stamp its folder had when it was read; a
// folder whose stamp still matches has not changed since. That holds only when a change made
// after the listing cannot leave the folder's times as they were: the system stamps a change
// with a clock that may lag a tick, and some file systems store whole seconds. So a listing is
// kept only on local file systems that stamp changes finely, and only when the folder had last
// changed well before the listing began (two seconds when its times carry no fraction). FAT
// (two-second steps), network and user-space file systems are listed again by every command.
class ListingCache {
  public:
    static ListingCache& instance() {
        static ListingCache cache;
        return cache;
    }

    std::shared_ptr<const FolderNames> find(const QString& folder, const FolderStamp& stamp) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(folder);
        if (found == m_entries.end() || !(found->second.stamp == stamp))
            return nullptr;
        return found->second.names;
    }

    void keep(const QString& folder, int descriptor, const FolderStamp& stamp, const timespec& listedAt,
              std::shared_ptr<const FolderNames> names) {
        if (!settled(stamp, listedAt) || !stampsFinely(descriptor))
            return;
        const std::lock_guard lock(m_mutex);
        if (const auto old = m_entries.find(folder); old != m_entries.end()) {
            m_names -= std::size_t(old->second.names->count);
            m_entries.erase(old);
        }
        if (m_names + std::size_t(names->count) > kMaxNames) { // another firmware: start afresh
            m_entries.clear();
            m_names = 0;
        }
        m_names += std::size_t(names->count);
        m_entries.emplace(folder, Entry{stamp, std::move(names)});
    }

  private:
    static constexpr std::size_t kMaxNames = 1'000'000;

    static bool settled(const FolderStamp& stamp, const timespec& listedAt) {
        return listingSettled(stamp.modified, stamp.changed, listedAt);
    }
    static bool stampsFinely(int descriptor) {
        struct statfs system;
        if (::fstatfs(descriptor, &system) != 0)
            return false;
        switch (static_cast<unsigned long>(system.f_type)) {
        case EXT4_SUPER_MAGIC: // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            return true;
        default:
            return false;
        }
    }
    struct Entry {
        FolderStamp stamp;
        std::shared_ptr<const FolderNames> names;
    };
    std::mutex m_mutex;
    std::unordered_map<QString, Entry, QStringHash> m_entries;
    std::size_t m_names = 0;
};

} // namespace

bool listingSettled(const timespec& modified, const timespec& changed, const timespec& listedAt) {
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    const bool wholeSeconds = modified.tv_nsec == 0 && changed.tv_nsec == 0;
    const qint64 margin = wholeSeconds ? 2'000'000'000 : 100'000'000;
    const qint64 latest = std::max(nanoseconds(modified), nanoseconds(changed));
    return latest < nanoseconds(listedAt) - margin;
}

bool existsAsFile(const QString& nativePath) {
    struct stat info;
    return statPath(nativePath, &info) && S_ISREG(info.st_mode);
}

bool existsAsDirectory(const QString& nativePath) {
    return bytes::existsAsDirectory(NativeName(nativePath).get());
}

QString PathResolver::resolve(const QString& path) {
    return find(trimTrailingSeparators(path), nullptr);
}

std::optional<FileStatus> PathResolver::status(const QString& path) {
    FileStatus status;
    if (find(trimTrailingSeparators(path), &status).isEmpty())
        return std::nullopt;
    return status;
}

bool PathResolver::isFile(const QString& path) {
    const auto found = status(path);
    return found && found->isFile;
}

bool PathResolver::isDirectory(const QString& path) {
    const auto found = status(path);
    return found && found->isDirectory;
}

bool PathResolver::linkOnTheWay(const QString& root, const QString& path) {
    const QString top = trimTrailingSeparators(root);
    if (top.isEmpty() || !isWithin(path, top) || path.size() == top.size())
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= top.size())
        return false; // right in the root
    // The folders from the file's up to the first already judged, then judged downwards.
    QStringList unjudged;
    QString folder = path.left(slash);
    bool link = false;
    for (;;) {
        const auto known = m_linkBelow.constFind(folder);
        if (known != m_linkBelow.constEnd()) {
            link = known.value();
            break;
        }
        unjudged.append(folder);
        const qsizetype up = folder.lastIndexOf(QLatin1Char('/'));
        if (up <= top.size() - (top == QLatin1String("/") ? 1 : 0))
            break; // the next one up is the root
        folder.truncate(up);
    }
    for (qsizetype i = unjudged.size() - 1; i >= 0; --i) {
        if (!link) {
            struct stat info;
            link = ::lstat(NativeName(unjudged.at(i)).get(), &info) == 0 && S_ISLNK(info.st_mode);
        }
        m_linkBelow.insert(unjudged.at(i), link);
    }
    return link;
}

PathResolver::~PathResolver() {
    clear();
}

void PathResolver::clear() {
    m_recent.fill(nullptr);
    m_lookedUp.clear();
    m_directories.clear();
    for (const auto& [folder, listing] : m_listings)
        if (listing.folder >= 0)
            ::close(listing.folder);
    m_listings.clear();
    m_openFolders = 0;
    m_linkBelow.clear();
}

namespace {

bool isPlainName(QStringView name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// The folder part of a native path ("" for a bare name, "/" at the root) and the last part.
QStringView parentOf(const QString& native, qsizetype slash) {
    return slash < 0 ? QStringView() : slash == 0 ? QStringView(u"/") : QStringView(native).left(slash);
}

QStringView nameOf(const QString& native) {
    return QStringView(native).sliced(native.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool PathResolver::knowsFolder(const QString& folder) const {
    const QString native = trimTrailingSeparators(folder);
    return m_lookedUp.count(native) != 0 || m_directories.contains(native);
}

PathResolver::FoundIn PathResolver::resolveIn(const QString& folder, QStringView name) {
    if (!isPlainName(name) || folder.isEmpty())
        return {};
    const LookedUp* looked = recent(folder);
    if (!looked) {
        const auto found = m_lookedUp.find(folder);
        if (found == m_lookedUp.end())
            return {};
        looked = &remember(found->second);
    }
    for (const Listing* listing : looked->listings)
        if (!listing->names)
            return {}; // a folder that could not be listed is searched by name
    for (std::size_t i = 0; i < looked->listings.size(); ++i)
        if (const std::optional<QStringView> real = looked->listings[i]->names->firstMatch(name))
            return {true, looked->actual.at(qsizetype(i)), *real};
    return {true, {}, {}};
}

// The real path of what `native` names, or an empty text. With `status` the answer comes
// from one lstat of the path found, which fills it; without, a name found in a listing is
// taken as it stands.
QString PathResolver::find(const QString& native, FileStatus* status) {
    if (native.isEmpty())
        return {};
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    const QStringView parent = parentOf(native, slash);
    const QStringView name = QStringView(native).sliced(slash + 1);
    const bool plainName = isPlainName(name);
    if (plainName) {
        // A folder looked up before answers for its names from its listings: no stat that
        // would fail for every name in another letter case.
        if (const LookedUp* folder = recent(parent))
            return findInFolders(*folder, native, name, status);
        if (!parent.isEmpty()) {
            const QString asked = parent.toString();
            const auto looked = m_lookedUp.find(asked);
            if (looked != m_lookedUp.end())
                return findInFolders(remember(looked->second), native, name, status);
            const auto known = m_directories.constFind(asked);
            if (known != m_directories.constEnd())
                return findInFolders(useFolders(parent, known.value()), native, name, status);
        }
    }
    if (statInto(AT_FDCWD, native, status)) {
        if (status)
            status->path = native;
        return native;
    }
    if (!plainName)
        return {};
    const LookedUp& folder =
        useFolders(parent, parent.isEmpty() ? QStringList{QString()} : folderSpellings(parent.toString()));
    return findInFolders(folder, native, name, status);
}

// Makes `folders`, the real spellings of `parent`, the ones its names are looked up in from now
// on, each listed.
const PathResolver::LookedUp& PathResolver::useFolders(QStringView parent, const QStringList& folders) {
    LookedUp folder;
    folder.parent = parent.toString();
    folder.actual = folders;
    for (const QString& actual : folders)
        folder.listings.push_back(&listing(actual));
    const QString key = folder.parent;
    // A folder looked up again replaces its entry, so no pointer to the old one may stay.
    std::replace_if(
        m_recent.begin(), m_recent.end(),
        [&](const LookedUp* entry) { return entry && entry->parent == key; }, nullptr);
    return remember(m_lookedUp.insert_or_assign(key, std::move(folder)).first->second);
}

const PathResolver::LookedUp* PathResolver::recent(QStringView parent) const {
    for (const LookedUp* folder : m_recent)
        if (folder && folder->parent == parent)
            return folder;
    return nullptr;
}

const PathResolver::LookedUp& PathResolver::remember(const LookedUp& folder) {
    std::copy_backward(m_recent.begin(), m_recent.end() - 1, m_recent.end());
    m_recent.front() = &folder;
    return folder;
}

// `name` in the real folders of `folder`, the first that holds it.
QString PathResolver::findInFolders(const LookedUp& folder, const QString& native, QStringView name,
                                    FileStatus* status) {
    for (std::size_t i = 0; i < folder.listings.size(); ++i) {
        const QString found =
            foundIn(*folder.listings[i], folder.actual.at(qsizetype(i)), folder.parent, native, name, status);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The path of `name` in the folder `actualParent` (real spelling) by its listing. When the
// spelling matches, `native`, the path as asked below `parent`, is returned as it stands.
QString PathResolver::foundIn(const Listing& listing, const QString& actualParent, QStringView parent,
                              const QString& native, QStringView name, FileStatus* status) {
    QStringView real = name; // a folder that cannot be listed may still be searched by name
    if (listing.names) {
        const std::optional<QStringView> found = listing.names->firstMatch(name);
        if (!found)
            return {};
        real = *found;
    }
    const QString path =
        real == name && parent == actualParent ? native : joinPath(actualParent, real.toString());
    if (status || !listing.names) {
        // Through the open folder when it is kept: the system then walks one name, not the path.
        const bool there =
            listing.folder >= 0 ? statInto(listing.folder, real, status) : statInto(AT_FDCWD, path, status);
        if (!there)
            return {}; // removed since the listing was made
        if (status)
            status->path = path;
    }
    return path;
}

// Every real folder that `native` names ignoring letter case, the exact spelling first: a
// name may match folders in several spellings of its parent, and several of its own.
QStringList PathResolver::folderSpellings(const QString& native) {
    const auto cached = m_directories.constFind(native);
    if (cached != m_directories.constEnd())
        return cached.value();
    QStringList result;
    const QString name = nameOf(native).toString();
    if (!isPlainName(name)) {
        if (existsAsDirectory(native))
            result.append(native);
    } else {
        const QStringView parent = parentOf(native, native.lastIndexOf(QLatin1Char('/')));
        const QStringList parents =
            parent.isEmpty() ? QStringList{QString()} : folderSpellings(parent.toString());
        for (const QString& actualParent : parents) {
            const Listing& folder = listing(actualParent);
            QStringList candidates;
            if (folder.names) {
                for (quint32 at : folder.names->matches(name))
                    candidates.append(folder.names->name(at).toString());
            } else {
                candidates.append(name); // cannot be listed: only the spelling asked
            }
            for (const QString& real : candidates) {
                const QString path =
                    real == name && parent == actualParent ? native : joinPath(actualParent, real);
                FileStatus status;
                const bool there = folder.folder >= 0 ? statInto(folder.folder, real, &status)
                                                      : statInto(AT_FDCWD, path, &status);
                if (there && status.isDirectory)
                    result.append(path);
            }
        }
    }
    m_directories.insert(native, result);
    return result;
}

template <typename Visit>
void FolderNames::visitMatches(QStringView name, Visit visit) const {
    if (table.empty())
        return;
    const bool nameAscii = isAscii(name);
    const QString nameLowered = nameAscii ? QString() : name.toString().toLower();
    const quint32 hash = nameAscii ? hashUnits(name, true) : hashUnits(nameLowered, false);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask; table[i].at != 0; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        if (slot.hash != hash)
            continue;
        const quint32 at = slot.at - 1;
        const QStringView candidate = this->name(at);
        bool same = candidate == name;
        const bool exact = same;
        if (!same) {
            const auto found = lowered.constFind(at);
            if (found == lowered.cend() && nameAscii)
                same = equalIgnoringCase(candidate, name);
            else
                same = (found == lowered.cend() ? candidate.toString().toLower() : found.value()) ==
                       (nameAscii ? name.toString().toLower() : nameLowered);
        }
        if (same && visit(at, candidate, exact))
            return;
    }
}

std::vector<quint32> FolderNames::matches(QStringView name) const {
    std::vector<quint32> found;
    bool exact = false;
    visitMatches(name, [&](quint32 at, QStringView, bool isExact) {
        found.push_back(at);
        exact = exact || isExact;
        return false;
    });
    // The probe order is the table's; callers want the exact spelling, then listing order.
    std::sort(found.begin(), found.end(), [&](quint32 a, quint32 b) {
        if (exact) {
            const bool aExact = this->name(a) == name, bExact = this->name(b) == name;
            if (aExact != bExact)
                return aExact;
        }
        return a < b;
    });
    return found;
}

std::optional<QStringView> FolderNames::firstMatch(QStringView name) const {
    qint64 first = -1;
    std::optional<QStringView> found;
    visitMatches(name, [&](quint32 at, QStringView candidate, bool exact) {
        if (exact) {
            found = candidate;
            return true;
        }
        if (first < 0 || at < first) {
            first = at;
            found = candidate;
        }
        return false;
    });
    return found;
}

// Adds a name as the system lists it (bytes in the file-name encoding).
void FolderNames::add(const char* bytes) {
    const qsizetype size = qsizetype(std::strlen(bytes));
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    const quint32 at = quint32(text.size());
    Slot slot;
    slot.at = at + 1;
    if (ascii) {
        text.append(QChar(char16_t(size)));
        text.append(QLatin1StringView(bytes, size));
        slot.hash = hashUnits(name(at), true);
    } else {
        const QString decoded = QFile::decodeName(bytes);
        const QString lower = decoded.toLower();
        text.append(QChar(char16_t(decoded.size())));
        text.append(decoded);
        slot.hash = hashUnits(lower, false);
        lowered.insert(at, lower);
    }
    m_added.push_back(slot);
    ++count;
}

// Builds the table once every name is in, at most half full.
void FolderNames::index() {
    std::size_t size = 8;
    while (size < 2 * m_added.size())
        size *= 2;
    table.assign(size, Slot());
    const std::size_t mask = size - 1;
    for (const Slot& slot : m_added) {
        std::size_t i = slot.hash & mask;
        while (table[i].at != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    m_added = std::vector<Slot>();
}

const PathResolver::Listing& PathResolver::listing(const QString& actualDir) {
    auto found = m_listings.find(actualDir);
    if (found != m_listings.end())
        return found->second;
    Listing listing;
    const QByteArray encoded = QFile::encodeName(actualDir.isEmpty() ? QStringLiteral(".") : actualDir);
    const int folder = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    if (folder >= 0 && ::fstat(folder, &info) == 0) {
        const FolderStamp stamp(info);
        listing.names = ListingCache::instance().find(actualDir, stamp);
        if (!listing.names) {
            timespec listedAt{};
            ::clock_gettime(CLOCK_REALTIME, &listedAt);
            // The listing reads its own descriptor, so the one kept for stats stays at the start.
            const int reading = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
            if (DIR* dir = reading >= 0 ? ::fdopendir(reading) : nullptr) {
                auto names = std::make_shared<FolderNames>();
                while (const dirent* entry = ::readdir(dir)) {
                    const char* bytes = entry->d_name;
                    if (bytes[0] == '.' && (bytes[1] == '\0' || (bytes[1] == '.' && bytes[2] == '\0')))
                        continue;
                    names->add(bytes);
                }
                ::closedir(dir);
                names->index();
                listing.names = names;
                ListingCache::instance().keep(actualDir, folder, stamp, listedAt, names);
            } else if (reading >= 0) {
                ::close(reading);
            }
        }
    }
    if (listing.names && folder >= 0 && m_openFolders < kOpenFolders) {
        listing.folder = folder;
        ++m_openFolders;
    } else if (folder >= 0) {
        ::close(folder);
    }
    return m_listings.emplace(actualDir, std::move(listing)).first->second;
}

} // namespace platform
