/*
 * Reads the entries of a ZIP archive from its central directory alone, using positioned reads that
 * leave the descriptor's file position untouched. readZipDirectory takes the file size, has
 * locateDirectory search backwards for the end record, loads the directory in one piece and walks
 * it with parseRecord, which reports how far to move on for the next record. Without an end record
 * the result is nullopt; after one is found, a read that fails or a record that does not fit
 * throws DirectoryDamaged, and no partial list is returned.
 */
#include "archiver/ZipDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

namespace {

constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t DirectorySignature = 0x02014b50;
constexpr std::size_t EndSize = 22;
constexpr std::size_t Zip64EndSize = 56;
constexpr std::size_t LocatorSize = 20;
constexpr std::size_t DirectoryRecordSize = 46;
// A directory larger than this is taken for damage rather than read into memory.
constexpr std::uint64_t LargestDirectory = std::uint64_t(1) << 30;

std::uint16_t get16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t get64(const unsigned char* p) {
    return std::uint64_t(get32(p)) | (std::uint64_t(get32(p + 4)) << 32);
}

[[noreturn]] void damaged(const std::string& what) {
    throw DirectoryDamaged("the ZIP central directory is damaged: " + what);
}

// Returns exactly `size` bytes or throws. pread may deliver fewer than asked, so the loop goes on
// from `done`; a read of 0 bytes would otherwise repeat forever.
std::vector<unsigned char> readAt(int fd, std::uint64_t offset, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw DirectoryDamaged(std::string("cannot read the archive: ") + std::strerror(errno));
        if (got == 0)
            damaged("the file ends early");
        done += std::size_t(got);
    }
    return bytes;
}

// A DOS date and time in local time, as ZIP stores them without the extended-timestamp field.
std::int64_t fromDosTime(std::uint16_t time, std::uint16_t date) {
    // tm_year counts from 1900 and DOS years from 1980, hence the 80. A date of 22705 splits into
    // 44, 5 and 17, which is 17 May 2024.
    std::tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 63;
    local.tm_sec = (time & 31) * 2;
    local.tm_isdst = -1;
    return std::int64_t(std::mktime(&local));
}

struct Directory {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

// Where the directory lies. The offsets the end records give count from the archive's start,
// which need not be the file's (data before it): the directory is found as the part just before
// the end records.
std::optional<Directory> locateDirectory(int fd, std::uint64_t fileSize) {
    if (fileSize < EndSize)
        return std::nullopt;
    // The end record is 22 bytes plus a comment whose length is a 16-bit number, so it starts at
    // most 65557 bytes before the end.
    const std::size_t tailSize = std::size_t(std::min<std::uint64_t>(fileSize, EndSize + 0xffff));
    const std::uint64_t tailStart = fileSize - tailSize;
    const std::vector<unsigned char> tail = readAt(fd, tailStart, tailSize);
    // The last place the record fits, and where it stands without a comment: in a 100-byte file
    // `at` is 78, and 78 + 22 + 0 equals 100.
    std::size_t at = tailSize - EndSize;
    for (;; --at) {
        // The end record's comment reaches exactly to the end of the file.
        if (get32(&tail[at]) == EndSignature && at + EndSize + get16(&tail[at + 20]) == tailSize)
            break;
        if (at == 0)
            return std::nullopt;
    }
    const unsigned char* end = &tail[at];
    const std::uint64_t endAt = tailStart + at;
    // Only the size is taken from the record. With the end record at 5000 and a size of 300, the
    // directory starts at 4700, whatever offset is stored.
    std::uint64_t directorySize = get32(end + 12);
    std::uint64_t directoryEnd = endAt;
    if (endAt >= LocatorSize) {
        const std::vector<unsigned char> locator = readAt(fd, endAt - LocatorSize, LocatorSize);
        if (get32(locator.data()) == Zip64LocatorSignature) {
            // The ZIP64 end record lies where the locator says, or just before the locator when
            // data stands before the archive.
            std::uint64_t recordAt = get64(locator.data() + 8);
            std::vector<unsigned char> record;
            if (recordAt + Zip64EndSize <= fileSize)
                record = readAt(fd, recordAt, Zip64EndSize);
            if (record.empty() || get32(record.data()) != Zip64EndSignature) {
                if (endAt < LocatorSize + Zip64EndSize)
                    damaged("the ZIP64 end record is missing");
                recordAt = endAt - LocatorSize - Zip64EndSize;
                record = readAt(fd, recordAt, Zip64EndSize);
                if (get32(record.data()) != Zip64EndSignature)
                    damaged("the ZIP64 end record is missing");
            }
            // With ZIP64 the directory ends where the ZIP64 record begins, so both values have to
            // change together.
            directorySize = get64(record.data() + 40);
            directoryEnd = recordAt;
        }
    }
    // The first test also keeps the subtraction below from wrapping around.
    if (directorySize > directoryEnd || directorySize > LargestDirectory)
        damaged("it claims more bytes than the file holds");
    return Directory{directoryEnd - directorySize, directorySize};
}

// Decodes one record and sets `*used` to its full length, comment included. Reading the name and
// the extra fields relies on `total` having been checked against `available`.
DirectoryEntry parseRecord(const unsigned char* record, std::size_t available, std::size_t* used) {
    if (available < DirectoryRecordSize || get32(record) != DirectorySignature)
        damaged("a record does not start where the previous one ends");
    const std::uint16_t madeBy = get16(record + 4);
    const std::uint16_t dosTime = get16(record + 12);
    const std::uint16_t dosDate = get16(record + 14);
    const std::uint32_t crc = get32(record + 16);
    std::uint64_t size = get32(record + 24);
    const std::size_t nameLength = get16(record + 28);
    const std::size_t extraLength = get16(record + 30);
    const std::size_t commentLength = get16(record + 32);
    const std::uint32_t external = get32(record + 38);
    const std::size_t total = DirectoryRecordSize + nameLength + extraLength + commentLength;
    if (total > available)
        damaged("a record runs past the directory's end");
    *used = total;

    DirectoryEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(record + DirectoryRecordSize), nameLength);
    entry.crc = crc;
    bool unixTime = false;
    const unsigned char* extra = record + DirectoryRecordSize + nameLength;
    // Each extra field is an id, a length and that many bytes. One that overshoots the area ends
    // the walk without an error, and what was found before it still counts.
    for (std::size_t at = 0; at + 4 <= extraLength;) {
        const std::uint16_t id = get16(extra + at);
        const std::size_t length = get16(extra + at + 2);
        const unsigned char* field = extra + at + 4;
        if (at + 4 + length > extraLength)
            break;
        // Used only when the 32-bit size holds the marker 0xffffffff; otherwise the field may
        // begin with another value, such as the entry's offset.
        if (id == 0x0001 && size == 0xffffffffu && length >= 8)
            size = get64(field); // the uncompressed size comes first in the ZIP64 field
        else if (id == 0x5455 && length >= 5 && (field[0] & 1)) {
            entry.mtime = std::int32_t(get32(field + 1)); // UTC, the central copy holds mtime only
            unixTime = true;
        }
        at += 4 + length;
    }
    if (!unixTime) // the local time is turned into a time stamp only where nothing better is stored
        entry.mtime = fromDosTime(dosTime, dosDate);

    // Has to be noted before the slashes are stripped, since a trailing '/' may be the only sign
    // of a folder.
    const bool slashed = !entry.name.empty() && entry.name.back() == '/';
    const unsigned host = madeBy >> 8;
    const mode_t mode = mode_t(external >> 16);
    // Host 3 is Unix, where the upper half of the attributes holds the file mode. Links are tested
    // first, so that a trailing '/' or the DOS folder bit does not turn one into a folder.
    if (host == 3 && mode != 0 && S_ISLNK(mode))
        entry.type = 'l';
    else if ((host == 3 && mode != 0 && S_ISDIR(mode)) || slashed || (external & 0x10))
        entry.type = 'd';
    while (!entry.name.empty() && entry.name.back() == '/')
        entry.name.pop_back();
    // "/a//" comes out as "a". A name made only of slashes is already empty here, and erase gets a
    // length of 0.
    entry.name.erase(0, entry.name.find_first_not_of('/') == std::string::npos
                            ? entry.name.size()
                            : entry.name.find_first_not_of('/'));
    entry.size = entry.type == 'd' ? 0 : size;
    return entry;
}

} // namespace

std::optional<std::vector<DirectoryEntry>> readZipDirectory(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw DirectoryDamaged(std::string("cannot read the archive: ") + std::strerror(errno));
    const std::optional<Directory> where = locateDirectory(fd, std::uint64_t(info.st_size));
    if (!where)
        return std::nullopt;
    const std::vector<unsigned char> bytes = readAt(fd, where->start, std::size_t(where->size));
    std::vector<DirectoryEntry> entries;
    // `used` is at least 46, so the loop moves forward. Leftover bytes that form no record throw,
    // while a directory of size 0 gives an empty list, not nullopt.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t used = 0;
        entries.push_back(parseRecord(bytes.data() + at, bytes.size() - at, &used));
        at += used;
    }
    return entries;
}

} // namespace archiver
