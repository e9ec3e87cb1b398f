#pragma once
// The central directory of a ZIP archive, read on its own: what the listing needs (names,
// types, sizes, CRC-32, times) without reading a byte of any entry's data.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace archiver {

struct DirectoryEntry {
    std::string name;   // the stored bytes, without leading or trailing '/'
    char type = 'f';    // 'f' file, 'd' folder, 'l' symbolic link
    std::uint64_t size = 0;
    std::optional<std::uint32_t> crc;
    std::int64_t mtime = 0; // seconds since the epoch, UTC
};

// A ZIP archive whose directory cannot be read: the reason, for the message.
class DirectoryDamaged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The entries of the ZIP archive open on `fd`, in directory order; nullopt when the file
// does not end in a ZIP end record (another format). Throws DirectoryDamaged.
std::optional<std::vector<DirectoryEntry>> readZipDirectory(int fd);

} // namespace archiver
