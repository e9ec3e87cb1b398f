#pragma once
// Archivers working on the same archive take turns: each holds a lock on a hidden file
// beside the archive, ".<archive file name>.lock", while it reads or replaces it. The last
// one out removes the lock file, so the backup folder holds only archives once no archiver
// runs. Removal is safe because a lock counts only while its file is still the one under the
// lock name: an archiver that gets a lock on a file that was removed meanwhile tries again.
#include <string>

namespace archiver {

class ArchiveLock {
  public:
    enum class Mode { Exclusive, Shared };
    // Blocks until the lock is held. Exclusive locks must be had (throws Failure);
    // a shared lock is skipped where the lock file cannot be made (read-only folder).
    ArchiveLock(const std::string& nativeArchivePath, Mode mode);
    // Releases the lock, removing the lock file when no other archiver holds it.
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    static std::string lockPathFor(const std::string& nativeArchivePath);
    // The lock file's descriptor (-1 without a lock), so the add command can skip it.
    int descriptor() const { return m_fd; }

  private:
    std::string m_lockPath;
    int m_fd = -1;
};

} // namespace archiver
