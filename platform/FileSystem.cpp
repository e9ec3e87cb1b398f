#include "platform/FileSystem.h"

#include "platform/Paths.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool statPath(const QString& nativePath, struct stat* info) {
    const QByteArray encoded = QFile::encodeName(nativePath);
    return ::stat(encoded.constData(), info) == 0;
}

bool exists(const QString& nativePath) {
    struct stat info;
    return statPath(nativePath, &info);
}

// Splits "a/b/c" into "a/b" and "c"; a name without folder gets an empty parent.
void splitLast(const QString& path, QString* parent, QString* name) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        parent->clear();
        *name = path;
    } else {
        *parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
        *name = path.mid(slash + 1);
    }
}

QString joinPath(const QString& parent, const QString& name) {
    if (parent.isEmpty())
        return name;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

QString trimTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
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

QString PathResolver::resolve(const QString& path) { return resolveNative(trimTrailingSlashes(toNative(path))); }

bool PathResolver::isFile(const QString& path) {
    const QString actual = resolve(path);
    return !actual.isEmpty() && existsAsFile(actual);
}

bool PathResolver::isDirectory(const QString& path) {
    const QString actual = resolve(path);
    return !actual.isEmpty() && existsAsDirectory(actual);
}

void PathResolver::clear() {
    m_directories.clear();
    m_listings.clear();
}

QString PathResolver::resolveNative(const QString& native) {
    if (native.isEmpty())
        return {};
    if (exists(native))
        return native;
    QString parent, name;
    splitLast(native, &parent, &name);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    QString actualParent;
    if (!parent.isEmpty()) {
        actualParent = resolveDirectory(parent);
        if (actualParent.isEmpty())
            return {};
    }
    const auto& names = listing(actualParent.isEmpty() ? QStringLiteral(".") : actualParent);
    const auto found = names.constFind(name.toLower());
    if (found == names.constEnd())
        return {};
    return joinPath(actualParent, found.value());
}

QString PathResolver::resolveDirectory(const QString& native) {
    const auto cached = m_directories.constFind(native);
    if (cached != m_directories.constEnd())
        return cached.value();
    QString actual = resolveNative(trimTrailingSlashes(native));
    if (!actual.isEmpty() && !existsAsDirectory(actual))
        actual.clear();
    m_directories.insert(native, actual);
    return actual;
}

const QHash<QString, QString>& PathResolver::listing(const QString& actualDir) {
    auto found = m_listings.find(actualDir);
    if (found != m_listings.end())
        return found.value();
    QHash<QString, QString> names;
    const QByteArray encoded = QFile::encodeName(actualDir);
    if (DIR* dir = ::opendir(encoded.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            // Where two names differ only in case, the first one listed wins.
            const QString key = name.toLower();
            if (!names.contains(key))
                names.insert(key, name);
        }
        ::closedir(dir);
    }
    return m_listings.insert(actualDir, names).value();
}

} // namespace platform
