/*
 * Reads a ZIP archive's directory while holding the shared lock, falls back to the caller's reader
 * for other formats, and turns failures into the list command's exit code.
 */
#include "archiver/ArchiveListing.h"

#include "archiver/ArchiveLock.h"
#include "archiver/Common.h"

#include <fcntl.h>
#include <unistd.h>

namespace archiver {

std::optional<std::vector<DirectoryEntry>>
readListing(const std::string& nativePath, const std::function<std::vector<DirectoryEntry>()>& otherFormat) {
    // Checked before locking, so a missing or empty archive leaves no lock file behind.
    requireArchiveFile(nativePath, ExitUnreadable);
    // Waits for an add on the same archive, so the newest archive is listed.
    ArchiveLock lock(nativePath, ArchiveLock::Mode::Shared);
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(ExitUnreadable, "cannot open the archive: " + systemReason());
    std::optional<std::vector<DirectoryEntry>> zip;
    try {
        zip = readZipDirectory(fd);
    } catch (const DirectoryDamaged& damage) {
        ::close(fd);
        throw Failure(ExitUnreadable, damage.what());
    }
    ::close(fd);
    if (zip || !otherFormat)
        return zip;
    try {
        return otherFormat();
    } catch (const Failure& failure) {
        // Only the code changes: openForReading, for one, fails with ExitFatal (2), which becomes
        // 1 here.
        throw Failure(ExitUnreadable, failure.reason());
    }
}

} // namespace archiver
