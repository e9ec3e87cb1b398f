#pragma once
// One walk over a whole folder tree, for the commands that need every file of a firmware.
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <vector>

namespace platform {

struct TreeFile {
    QString relative;    // below the root, '/' between components, in its real spelling
    qint64 size = 0;     // bytes of a regular file; 0 for a symbolic link
    bool isLink = false; // a symbolic link, never followed
};

struct TreeWalk {
    std::vector<TreeFile> files; // every regular file and symbolic link, folders not listed
    QList<FileError> failures;   // folders that could not be read; their contents are missing
};

// Walks the tree below `root` without following symbolic links: each folder is read once, each
// regular file costs one lstat.
TreeWalk walkTree(const QString& root);

} // namespace platform
