#pragma once
// Archivers working on the same archive take turns: each holds a lock on a hidden file
// beside the archive, ".<archive file name>.lock", while it reads or replaces it. The lock
// file stays in place; removing it would let a waiting archiver lock a file nobody else sees.
#include <QString>

namespace archiver {

class ArchiveLock {
  public:
    enum class Mode { Exclusive, Shared };
    // Blocks until the lock is held. Exclusive locks must be had (throws Failure);
    // a shared lock is skipped where the lock file cannot be made (read-only folder).
    ArchiveLock(const QString& nativeArchivePath, Mode mode);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    static QString lockPathFor(const QString& nativeArchivePath);
    // The lock file's descriptor (-1 without a lock), so the add command can skip it.
    int descriptor() const { return m_fd; }

  private:
    int m_fd = -1;
};

} // namespace archiver
