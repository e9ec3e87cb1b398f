#include "platform/FileSystem.h"

#include "platform/Paths.h"

#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
bool statInto(int folder, const QString& path, FileStatus* status) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::fstatat(folder, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!status)
        return true;
    status->isLink = S_ISLNK(info.st_mode);
    if (status->isLink) {
        struct stat target;
        const bool reached = ::fstatat(folder, encoded.constData(), &target, 0) == 0;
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

bool existsAsFile(const QString& nativePath) {
    struct stat info;
    return statPath(nativePath, &info) && S_ISREG(info.st_mode);
}

bool existsAsDirectory(const QString& nativePath) {
    struct stat info;
    return statPath(nativePath, &info) && S_ISDIR(info.st_mode);
}

QString PathResolver::resolve(const QString& path) {
    return find(trimTrailingSeparators(toNative(path)), nullptr);
}

std::optional<FileStatus> PathResolver::status(const QString& path) {
    FileStatus status;
    if (find(trimTrailingSeparators(toNative(path)), &status).isEmpty())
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

PathResolver::~PathResolver() {
    clear();
}

void PathResolver::clear() {
    m_last = {};
    m_directories.clear();
    for (const Listing& names : std::as_const(m_listings))
        if (names.folder >= 0)
            ::close(names.folder);
    m_listings.clear();
    m_openFolders = 0;
}

// The real path of what `native` names, or an empty text. With `status` the answer comes
// from one lstat of the path found, which fills it; without, a name found in a listing is
// taken as it stands.
QString PathResolver::find(const QString& native, FileStatus* status) {
    if (native.isEmpty())
        return {};
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    const QStringView parent = slash < 0    ? QStringView()
                               : slash == 0 ? QStringView(u"/")
                                            : QStringView(native).left(slash);
    const QString name = native.mid(slash + 1);
    const bool plainName = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    if (plainName) {
        // A folder listed already answers for its names: no stat that would fail for every
        // name in another letter case.
        bool parentMissing = false;
        if (const Listing* names = cachedListing(parent, &parentMissing))
            return foundIn(*names, m_last.actual, parent, native, name, status);
        if (parentMissing)
            return {};
    }
    if (statInto(AT_FDCWD, native, status)) {
        if (status)
            status->path = native;
        return native;
    }
    if (!plainName)
        return {};
    QString actualParent;
    if (!parent.isEmpty()) {
        actualParent = resolveDirectory(parent.toString());
        if (actualParent.isEmpty())
            return {};
    }
    return foundIn(listing(actualParent.isEmpty() ? QStringLiteral(".") : actualParent), actualParent, parent,
                   native, name, status);
}

// The path of `name` in the folder `actualParent` (real spelling) by its listing. When the
// spelling matches, `native`, the path as asked below `parent`, is returned as it stands.
QString PathResolver::foundIn(const Listing& names, const QString& actualParent, QStringView parent,
                              const QString& native, const QString& name, FileStatus* status) {
    const QString real = lookupName(names, name);
    if (real.isEmpty())
        return {};
    const QString path = real == name && parent == actualParent ? native : joinPath(actualParent, real);
    if (status) {
        // Through the open folder when it is kept: the system then walks one name, not the path.
        const bool there =
            names.folder >= 0 ? statInto(names.folder, real, status) : statInto(AT_FDCWD, path, status);
        if (!there)
            return {}; // removed since the listing was made
        status->path = path;
    }
    return path;
}

QString PathResolver::resolveDirectory(const QString& native) {
    const auto cached = m_directories.constFind(native);
    if (cached != m_directories.constEnd())
        return cached.value();
    FileStatus status;
    QString actual = find(trimTrailingSeparators(native), &status);
    if (!actual.isEmpty() && !status.isDirectory)
        actual.clear();
    m_directories.insert(native, actual);
    return actual;
}

// The listing of `parent` (as asked) when this resolver has made it, with m_last set to it;
// sets *missing when the folder is known not to exist. Runs of names in one folder find it
// without a look-up.
const PathResolver::Listing* PathResolver::cachedListing(QStringView parent, bool* missing) {
    if (m_last.listing && parent == m_last.parent)
        return m_last.listing;
    QString actual;
    if (!parent.isEmpty()) {
        const auto directory = m_directories.constFind(parent.toString());
        if (directory == m_directories.constEnd())
            return nullptr;
        if (directory.value().isEmpty()) {
            *missing = true;
            return nullptr;
        }
        actual = directory.value();
    }
    const auto found = m_listings.constFind(actual.isEmpty() ? QStringLiteral(".") : actual);
    if (found == m_listings.constEnd())
        return nullptr;
    m_last = {parent.toString(), actual, &found.value()};
    return m_last.listing;
}

// The name as listed: the exact spelling when the folder holds it, else the first one listed
// that differs only in letter case; empty when none.
QString PathResolver::lookupName(const Listing& names, const QString& name) {
    if (names.table.empty())
        return {};
    const bool ascii = isAscii(name);
    const QString lowered = ascii ? QString() : name.toLower();
    const quint32 hash = ascii ? hashUnits(name, true) : hashUnits(lowered, false);
    const std::size_t mask = names.table.size() - 1;
    qint64 first = -1;
    for (std::size_t i = hash & mask; names.table[i] != 0; i = (i + 1) & mask) {
        const quint32 index = names.table[i] - 1;
        const Listing::Entry& entry = names.entries[index];
        if (entry.hash != hash)
            continue;
        const QStringView candidate = names.name(index);
        if (candidate == name)
            return name;
        if (first >= 0 && index > first)
            continue;
        const bool same = entry.ascii && ascii
                              ? candidate.compare(name, Qt::CaseInsensitive) == 0
                              : (entry.ascii ? candidate.toString().toLower() : names.lowered.value(index)) ==
                                    (ascii ? name.toLower() : lowered);
        if (same)
            first = index;
    }
    return first < 0 ? QString() : names.name(quint32(first)).toString();
}

// Adds a name as the system lists it (bytes in the file-name encoding).
void PathResolver::Listing::add(const char* bytes) {
    const qsizetype size = qsizetype(std::strlen(bytes));
    Entry entry;
    entry.start = text.size();
    for (qsizetype i = 0; i < size && entry.ascii; ++i)
        entry.ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (entry.ascii) {
        text.append(QLatin1StringView(bytes, size));
        entry.size = size;
        entry.hash = hashUnits(QStringView(text).sliced(entry.start), true);
    } else {
        const QString name = QFile::decodeName(bytes);
        const QString lower = name.toLower();
        text.append(name);
        entry.size = name.size();
        entry.hash = hashUnits(lower, false);
        lowered.insert(quint32(entries.size()), lower);
    }
    entries.push_back(entry);
}

// Builds the table once every name is in, at most half full.
void PathResolver::Listing::index() {
    std::size_t size = 8;
    while (size < 2 * entries.size())
        size *= 2;
    table.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        std::size_t i = entries[n].hash & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = quint32(n + 1);
    }
}

const PathResolver::Listing& PathResolver::listing(const QString& actualDir) {
    auto found = m_listings.find(actualDir);
    if (found != m_listings.end())
        return found.value();
    m_last = {}; // the insertion may move the listings
    Listing names;
    const QByteArray encoded = QFile::encodeName(actualDir);
    if (DIR* dir = ::opendir(encoded.constData())) {
        if (m_openFolders < kOpenFolders) {
            names.folder = ::fcntl(::dirfd(dir), F_DUPFD_CLOEXEC, 0);
            m_openFolders += names.folder >= 0;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* bytes = entry->d_name;
            if (bytes[0] == '.' && (bytes[1] == '\0' || (bytes[1] == '.' && bytes[2] == '\0')))
                continue;
            names.add(bytes);
        }
        ::closedir(dir);
    }
    names.index();
    return m_listings.emplace(actualDir, std::move(names)).value();
}

} // namespace platform
