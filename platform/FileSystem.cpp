#include "platform/FileSystem.h"

#include "platform/Paths.h"

#include <QFile>
#include <algorithm>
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
    for (const auto& [folder, names] : m_listings)
        if (names.folder >= 0)
            ::close(names.folder);
    m_listings.clear();
    m_openFolders = 0;
}

namespace {

bool isPlainName(QStringView name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// The folder part of a native path ("" for a bare name, "/" at the root) and the last part.
QStringView parentOf(const QString& native) {
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringView() : slash == 0 ? QStringView(u"/") : QStringView(native).left(slash);
}

QString nameOf(const QString& native) {
    return native.mid(native.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool PathResolver::knowsFolder(const QString& folder) const {
    const QString native = trimTrailingSeparators(folder);
    return (m_last.set && m_last.parent == native) || m_directories.contains(native);
}

// The real path of what `native` names, or an empty text. With `status` the answer comes
// from one lstat of the path found, which fills it; without, a name found in a listing is
// taken as it stands.
QString PathResolver::find(const QString& native, FileStatus* status) {
    if (native.isEmpty())
        return {};
    const QStringView parent = parentOf(native);
    const QString name = nameOf(native);
    const bool plainName = isPlainName(name);
    if (plainName) {
        // A folder looked up before answers for its names from its listings: no stat that
        // would fail for every name in another letter case.
        if (m_last.set && parent == m_last.parent)
            return findInFolders(parent, native, name, status);
        if (!parent.isEmpty()) {
            const auto known = m_directories.constFind(parent.toString());
            if (known != m_directories.constEnd()) {
                useFolders(parent, known.value());
                return findInFolders(parent, native, name, status);
            }
        }
    }
    if (statInto(AT_FDCWD, native, status)) {
        if (status)
            status->path = native;
        return native;
    }
    if (!plainName)
        return {};
    useFolders(parent, parent.isEmpty() ? QStringList{QString()} : folderSpellings(parent.toString()));
    return findInFolders(parent, native, name, status);
}

// Makes `folders`, the real spellings of `parent`, the ones looked up next, each listed.
void PathResolver::useFolders(QStringView parent, const QStringList& folders) {
    m_last.set = false;
    m_last.listings.clear();
    for (const QString& folder : folders)
        m_last.listings.push_back(&listing(folder));
    m_last.parent = parent.toString();
    m_last.actual = folders;
    m_last.set = true;
}

// `name` in the folders of m_last, the first that holds it.
QString PathResolver::findInFolders(QStringView parent, const QString& native, const QString& name,
                                    FileStatus* status) {
    for (std::size_t i = 0; i < m_last.listings.size(); ++i) {
        const QString found =
            foundIn(*m_last.listings[i], m_last.actual.at(qsizetype(i)), parent, native, name, status);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The path of `name` in the folder `actualParent` (real spelling) by its listing. When the
// spelling matches, `native`, the path as asked below `parent`, is returned as it stands.
QString PathResolver::foundIn(const Listing& names, const QString& actualParent, QStringView parent,
                              const QString& native, const QString& name, FileStatus* status) {
    QString real;
    if (names.readable) {
        const std::vector<quint32> found = names.matches(name);
        if (found.empty())
            return {};
        real = names.name(found.front()).toString();
    } else {
        real = name; // a folder that cannot be listed may still be searched by name
    }
    const QString path = real == name && parent == actualParent ? native : joinPath(actualParent, real);
    if (status || !names.readable) {
        // Through the open folder when it is kept: the system then walks one name, not the path.
        const bool there =
            names.folder >= 0 ? statInto(names.folder, real, status) : statInto(AT_FDCWD, path, status);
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
    const QString name = nameOf(native);
    if (!isPlainName(name)) {
        if (existsAsDirectory(native))
            result.append(native);
    } else {
        const QStringView parent = parentOf(native);
        const QStringList parents =
            parent.isEmpty() ? QStringList{QString()} : folderSpellings(parent.toString());
        for (const QString& actualParent : parents) {
            const Listing& names = listing(actualParent);
            std::vector<quint32> found;
            if (names.readable)
                found = names.matches(name);
            QStringList candidates;
            for (quint32 entry : found)
                candidates.append(names.name(entry).toString());
            if (!names.readable)
                candidates.append(name); // cannot be listed: only the spelling asked
            for (const QString& real : candidates) {
                const QString path =
                    real == name && parent == actualParent ? native : joinPath(actualParent, real);
                FileStatus status;
                const bool there = names.folder >= 0 ? statInto(names.folder, real, &status)
                                                     : statInto(AT_FDCWD, path, &status);
                if (there && status.isDirectory)
                    result.append(path);
            }
        }
    }
    m_directories.insert(native, result);
    return result;
}

// The names of one folder as matched ignoring letter case: exact spelling first, then the
// others in listing order.
std::vector<quint32> PathResolver::Listing::matches(const QString& name) const {
    std::vector<quint32> found;
    if (table.empty())
        return found;
    const bool nameAscii = isAscii(name);
    const QString nameLowered = nameAscii ? QString() : name.toLower();
    const quint32 hash = nameAscii ? hashUnits(name, true) : hashUnits(nameLowered, false);
    const std::size_t mask = table.size() - 1;
    bool exact = false;
    for (std::size_t i = hash & mask; table[i] != 0; i = (i + 1) & mask) {
        const quint32 index = table[i] - 1;
        const Entry& entry = entries[index];
        if (entry.hash != hash)
            continue;
        const QStringView candidate = this->name(index);
        if (candidate == name) {
            found.push_back(index);
            exact = true;
            continue;
        }
        const bool same = entry.ascii && nameAscii
                              ? candidate.compare(name, Qt::CaseInsensitive) == 0
                              : (entry.ascii ? candidate.toString().toLower() : lowered.value(index)) ==
                                    (nameAscii ? name.toLower() : nameLowered);
        if (same)
            found.push_back(index);
    }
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
        return found->second;
    Listing names;
    const QByteArray encoded = QFile::encodeName(actualDir.isEmpty() ? QStringLiteral(".") : actualDir);
    if (DIR* dir = ::opendir(encoded.constData())) {
        names.readable = true;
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
    return m_listings.emplace(actualDir, std::move(names)).first->second;
}

} // namespace platform
