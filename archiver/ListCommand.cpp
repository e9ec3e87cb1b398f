/*
 * Prints an archive's entries as tab-separated lines, or tests an archive by reading its files'
 * data to the end. For a listing, readListing gets listByHeaders as a callback that walks the
 * headers with an ArchiveReader; lineOf then turns each entry into one line, and the text goes to
 * stdout in one write. For a test, runTest calls testFrom again and again, each time from the
 * entry after the one that left the reader unusable. Names pass through escapedName in both, so
 * that no tab or line break in a name can split a line.
 */
#include "archiver/ListCommand.h"

#include "archiver/ArchiveListing.h"
#include "archiver/ArchiveLock.h"
#include "archiver/ArchiveReader.h"
#include "archiver/EntryNames.h"
#include "archiver/ZipDirectory.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace archiver {

namespace {

// Drops '/' at both ends, so "sys/bin/" and "/sys/bin" both give "sys/bin" and a hard link's
// target can be matched with the entry it names. Separators inside the name and '\' stay; a name
// of slashes alone becomes empty.
std::string trimmedName(std::string name) {
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const std::size_t first = name.find_first_not_of('/');
    name.erase(0, first == std::string::npos ? name.size() : first);
    return name;
}

// 86400 gives "1970-01-02T00:00:00Z". A time that cannot be broken down or formatted gives the
// epoch, so the field is never empty.
std::string utcTime(std::int64_t seconds) {
    const std::time_t time = std::time_t(seconds);
    std::tm utc{};
    char text[64];
    if (!::gmtime_r(&time, &utc) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return "1970-01-01T00:00:00Z";
    return text;
}

std::string lineOf(const DirectoryEntry& entry) {
    std::string line(1, entry.type);
    line += '\t';
    line += std::to_string(entry.size);
    line += '\t';
    // A CRC is padded to eight digits, 0x1a2b giving "00001a2b"; an entry without one shows '-',
    // which keeps the number of columns the same.
    if (entry.crc) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", unsigned(*entry.crc));
        line += hex;
    } else
        line += '-';
    line += '\t';
    line += utcTime(entry.mtime);
    line += '\t';
    line += escapedName(entry.name);
    line += '\n';
    return line;
}

// A name as stored: libarchive's raw bytes, or its UTF-8 form where it has only that.
std::string stored(const char* raw, const char* utf8) {
    return raw ? raw : utf8 ? utf8 : "";
}

std::string storedName(archive_entry* entry) {
    return stored(archive_entry_pathname(entry), archive_entry_pathname_utf8(entry));
}

std::string storedHardlink(archive_entry* entry) {
    return stored(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
}

std::string shown(const std::string& name) {
    return escapedName(name);
}

// Archives without a central directory are read header by header; 7-Zip stores a CRC for each
// file that libarchive does not hand out, so its files' data is read to compute it (and a
// damaged one fails the listing).
std::vector<DirectoryEntry> listByHeaders(const std::string& archivePath) {
    ArchiveReader reader(archivePath);
    std::vector<DirectoryEntry> entries;
    // Holds indexes, not pointers, because `entries` moves its elements as it grows.
    std::map<std::string, std::size_t> byName; // for hard links, which name an earlier entry
    while (archive_entry* header = reader.next()) {
        const mode_t type = archive_entry_filetype(header);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            continue; // special files are never extracted either
        DirectoryEntry entry;
        entry.name = trimmedName(storedName(header));
        entry.mtime = archive_entry_mtime_is_set(header) ? std::int64_t(archive_entry_mtime(header)) : 0;
        const std::string hardlink = storedHardlink(header);
        if (type == AE_IFDIR) {
            entry.type = 'd';
        } else if (type == AE_IFLNK) {
            entry.type = 'l';
            // A link's size is the length of its target in bytes: "../lib" gives 6.
            entry.size = stored(archive_entry_symlink(header), archive_entry_symlink_utf8(header)).size();
        } else if (!hardlink.empty()) {
            // The same content as the entry it names.
            if (auto earlier = byName.find(trimmedName(hardlink)); earlier != byName.end()) {
                // When no earlier entry has the name, this is passed over and size and CRC keep
                // their initial values.
                entry.size = entries[earlier->second].size;
                entry.crc = entries[earlier->second].crc;
            }
        } else {
            entry.size = archive_entry_size_is_set(header) ? std::uint64_t(archive_entry_size(header)) : 0;
            if (reader.formatName().rfind("7-Zip", 0) == 0) {
                // The starting value of zlib's CRC; each block is then folded into it, so the file
                // is never held whole in memory.
                uLong crc = ::crc32(0, nullptr, 0);
                for (;;) {
                    ArchiveReader::Block block;
                    const ArchiveReader::Status status = reader.read(&block);
                    if (status == ArchiveReader::Status::End)
                        break;
                    if (status != ArchiveReader::Status::Data)
                        throw Failure(ExitUnreadable,
                                      "cannot read the entry \"" + shown(entry.name) + "\": " + reader.error());
                    crc = ::crc32_z(crc, static_cast<const Bytef*>(block.data), block.size);
                }
                entry.crc = std::uint32_t(crc);
            }
        }
        // Must come before the push_back, while size() is still this entry's index. A repeated
        // name replaces the earlier index, so a later hard link takes the values of the latest
        // namesake.
        byName[entry.name] = entries.size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// One pass over the archive from entry `first` on, testing every file's data. Returns the
// index of the entry at which the archive became unreadable, or -1 at its end.
std::int64_t testFrom(const std::string& archivePath, std::int64_t first, const Reporter& reporter, int* bad) {
    // Each pass opens the archive anew and counts from its first header, so an index means the
    // same entry in every pass.
    ArchiveReader reader(archivePath);
    std::string last;
    for (std::int64_t index = 0;; ++index) {
        archive_entry* header = nullptr;
        try {
            header = reader.next();
        } catch (const Failure& failure) {
            if (last.empty())
                throw Failure(ExitUnreadable, failure.reason());
            throw Failure(ExitUnreadable,
                          "cannot read the archive after the entry \"" + shown(last) + "\": " + reader.error());
        }
        if (!header)
            return -1;
        const std::string name = trimmedName(storedName(header));
        last = name;
        // Entries an earlier pass dealt with are skipped without a report, so a bad one is counted
        // once.
        if (index < first) {
            if (!reader.skip())
                throw Failure(ExitUnreadable,
                              "cannot read the archive after the entry \"" + shown(name) + "\": " + reader.error());
            continue;
        }
        if (archive_entry_filetype(header) != AE_IFREG || !storedHardlink(header).empty())
            continue;
        std::int64_t end = 0;
        std::string reason;
        for (;;) {
            ArchiveReader::Block block;
            const ArchiveReader::Status status = reader.read(&block);
            if (status == ArchiveReader::Status::End)
                break;
            if (status != ArchiveReader::Status::Data) {
                reason = reader.error();
                break;
            }
            // The furthest end of a block, not the sum of sizes: blocks of 4096 bytes at 0 and 100
            // at 8192 give 8292, the hole included.
            end = std::max(end, block.offset + std::int64_t(block.size));
        }
        // The length is compared only when all data was read; otherwise the read error is the
        // reason reported.
        if (reason.empty() && archive_entry_size_is_set(header)) {
            const std::int64_t declared = archive_entry_size(header);
            // A sparse entry may end in a hole.
            if (end != declared && !(end < declared && archive_entry_sparse_count(header) > 0))
                reason = "the entry holds " + std::to_string(end) + " bytes, but the archive declares " +
                         std::to_string(declared);
        }
        if (!reason.empty()) {
            reporter.line("bad entry \"" + shown(name) + "\": " + reason);
            ++*bad;
        }
        // A bad entry alone does not end the pass: while the reader is still usable, the next
        // header is read from it.
        if (!reader.usable())
            return index;
    }
}

} // namespace

// The backslash is doubled so that an escape cannot be confused with the same characters in a
// name. Valid UTF-8 is copied whole, other high bytes are written one by one: the bytes 41 83 5C
// give "A\x83\\".
std::string escapedName(const std::string& stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t at = 0; at < stored.size();) {
        // Unsigned, since a plain char may be negative for high bytes and the comparisons below
        // would then go wrong.
        const auto byte = static_cast<unsigned char>(stored[at]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(byte));
            out += hex;
        } else if (byte >= 0x80) {
            if (const std::size_t length = utf8Length(stored, at)) {
                out.append(stored, at, length);
                at += length;
                // `at` is already past the whole sequence; the increment at the loop's end would
                // lose a byte.
                continue;
            }
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(byte));
            out += hex;
        } else {
            out += char(byte);
        }
        ++at;
    }
    return out;
}

int runList(const CommandLine& line, const Reporter&) {
    const std::string archivePath = platform::bytes::toNative(line.archive);
    const std::vector<DirectoryEntry> entries =
        *readListing(archivePath, [&] { return listByHeaders(archivePath); });
    std::string out;
    for (const DirectoryEntry& entry : entries)
        out += lineOf(entry);
    // stdout is buffered, so a full disk or closed pipe may show only at the flush; both results
    // are checked.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw Failure(ExitUnreadable, "cannot write the listing: " + systemReason());
    return ExitSuccess;
}

int runTest(const CommandLine& line, const Reporter& reporter) {
    const std::string archivePath = platform::bytes::toNative(line.archive);
    requireArchiveFile(archivePath, ExitUnreadable);
    // Held over all passes, as an index to resume from fits only an archive that has not changed.
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Shared);
    int bad = 0;
    // An entry that leaves the reader unusable (broken compressed data) is named; the archive
    // is opened again to test the entries after it.
    std::int64_t from = 0;
    try {
        for (;;) {
            const std::int64_t stoppedAt = testFrom(archivePath, from, reporter, &bad);
            if (stoppedAt < 0)
                break;
            // testFrom never stops before `from`, so this grows with each pass and the loop ends.
            from = stoppedAt + 1;
        }
    } catch (const Failure& failure) {
        // Whatever code the failure carried, a test that breaks off exits with ExitUnreadable, as
        // one that found bad entries does.
        throw Failure(ExitUnreadable, failure.reason());
    }
    return bad > 0 ? ExitUnreadable : ExitSuccess;
}

} // namespace archiver
