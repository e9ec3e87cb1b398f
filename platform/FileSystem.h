#pragma once
// File tests on a firmware unpacked on a case-sensitive file system. Symbian and Windows
// ignore letter case, so an existing path is resolved one component at a time, trying the
// exact spelling first. Directory listings are cached for the life of the resolver: make one
// per command, so a long list costs no more than one listing per folder.
#include <QHash>
#include <QString>

namespace platform {

class PathResolver {
public:
    // The path of an existing file-system object that `path` (with '\' or '/') names when
    // letter case is ignored, in its real spelling; an empty text when nothing matches.
    QString resolve(const QString& path);

    // True when `path` names an existing regular file (false for folders).
    bool isFile(const QString& path);
    // True when `path` names an existing folder.
    bool isDirectory(const QString& path);

    // Forget cached listings, after the command itself changed the tree.
    void clear();

private:
    QString resolveNative(const QString& native);
    QString resolveDirectory(const QString& native);
    const QHash<QString, QString>& listing(const QString& actualDir);

    QHash<QString, QString> m_directories;                // as asked -> real spelling ("" = none)
    QHash<QString, QHash<QString, QString>> m_listings;   // real folder -> lower-case name -> name
};

// Plain tests without case folding.
bool existsAsFile(const QString& nativePath);
bool existsAsDirectory(const QString& nativePath);

} // namespace platform
