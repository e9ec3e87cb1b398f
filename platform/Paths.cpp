#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

bool isInsideFolder(const QString& path, const QString& folder) {
    const QString base = absoluteNative(folder);
    const QString candidate = absoluteNative(path);
    if (base == QLatin1String("/"))
        return true;
    return candidate == base || candidate.startsWith(base + QLatin1Char('/'));
}

} // namespace platform
