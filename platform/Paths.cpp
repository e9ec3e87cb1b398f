#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace platform {

namespace {
QString& executableFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString toNative(const QString& path) {
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

QString executableFolder() {
    if (!executableFolderOverride().isEmpty())
        return executableFolderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

void setExecutableFolderForTesting(const QString& folder) {
    executableFolderOverride() = folder;
}

QString absoluteNative(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(toNative(path)));
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder == QLatin1String("."))
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool isWithin(const QString& path, const QString& folder, Qt::CaseSensitivity cs) {
    if (folder.isEmpty())
        return false;
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.compare(folder, cs) == 0 ||
           (path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/') &&
            path.startsWith(folder, cs));
}

QString realPath(const QString& path) {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

QString trimTrailingSeparators(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace platform
