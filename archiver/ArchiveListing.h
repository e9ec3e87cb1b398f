#pragma once
// What the list command lists, read under the archive's shared lock: a ZIP archive from its
// central directory alone. This part needs neither libarchive nor Qt, so the core reads our own
// ZIP archives with it in-process (commands/ArchiveEntries.cpp) rather than start the archiver
// for each: Return lists every archive before it extracts one.
#include "archiver/ZipDirectory.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace archiver {

// The list and test commands end with 1 for any archive they cannot read.
constexpr int ExitUnreadable = 1;

// The entries of the archive at `nativePath`, in archive order. An archive that is not a ZIP
// archive is read by `otherFormat`, under the same lock; without one it gives nullopt. Throws
// Failure (ExitUnreadable) with the reason the list command gives.
std::optional<std::vector<DirectoryEntry>>
readListing(const std::string& nativePath, const std::function<std::vector<DirectoryEntry>()>& otherFormat = {});

} // namespace archiver
