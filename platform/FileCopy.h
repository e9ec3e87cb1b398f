#pragma once
#include "platform/FileDescriptor.h"

#include <QString>

namespace platform {

// Copies the regular file `source` to `target` (native paths), failing when `target` already
// exists, like a copy with fail-if-exists. A symbolic link is never followed: `source` being
// one fails with ELOOP. No flush to disk: the copies are staging material that the archiver
// reads at once. A partly written target is removed on failure, and `error`, when given,
// receives the errno value of the failure (EEXIST for a kept target).
bool copyFileNoReplace(const QString& source, const QString& target, int* error = nullptr);
// The same from a file already open for reading.
bool copyFileNoReplace(int source, const QString& target, int* error = nullptr);

// Opens files below one folder for reading without following a symbolic link met on the way
// or at the end (ELOOP); the folder itself may be reached through links. Files come grouped
// by folder, so the last folder stays open.
class LinkFreeOpener {
  public:
    explicit LinkFreeOpener(QString root) : m_root(std::move(root)) {}
    // `relative`: native, below the root ("sys/bin/x.dll" or "/sys/bin/x.dll"). -1 with errno
    // set when it cannot be opened.
    FileDescriptor open(const QString& relative);

  private:
    QString m_root;
    FileDescriptor m_rootFolder;
    QString m_lastFolder; // relative, as asked
    FileDescriptor m_last;
};

} // namespace platform
