#pragma once
// Writes a standard ZIP archive to an open file: deflate entries (stored where deflate does
// not make them smaller, as zip does), UTF-8 names, Unix modes, modification times in DOS
// form and in the extended-timestamp field, and ZIP64 records where sizes, offsets or the
// entry count need them. Entries up to a few MiB are deflated in one piece with libdeflate;
// larger ones are deflated as a stream with zlib and their header is completed afterwards,
// so the file must be seekable. Throws archiver::Failure naming the reason on any failure.
#include "archiver/ByteBuffer.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <vector>

struct libdeflate_compressor;
struct z_stream_s;

namespace archiver {

class ZipWriter {
  public:
    struct Entry {
        std::string name; // '/' separated, UTF-8 where it is; a folder's name ends with '/'
        mode_t mode = 0;  // file type and permission bits
        std::time_t mtime = 0;

        Entry() = default;
        Entry(std::string name, mode_t mode, std::time_t mtime) : name(std::move(name)), mode(mode), mtime(mtime) {}
        // A name held in another container of bytes (the tests hand a QByteArray).
        template <typename Bytes>
            requires(!std::is_convertible_v<const Bytes&, std::string> &&
                     requires(const Bytes& bytes) { std::string(bytes.data(), std::size_t(bytes.size())); })
        Entry(const Bytes& name, mode_t mode, std::time_t mtime)
            : Entry(std::string(name.data(), std::size_t(name.size())), mode, mtime) {}
    };

    // Entries whose data is held and deflated in one piece up to this size: most firmware
    // files, with at most a few MiB held by each of the archivers Backup runs at once.
    static constexpr std::size_t WholeEntryLimit = 4 * 1024 * 1024;

    // Writes from the file's current position on.
    explicit ZipWriter(int fd);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addFolder(const Entry& entry);
    void addLink(const Entry& entry, const std::string& target);
    // A regular file, its data given in pieces between beginFile and endFile. `expectedSize`
    // is -1 when it is not known in advance.
    void beginFile(const Entry& entry, std::int64_t expectedSize);
    void write(const char* data, std::size_t size);
    void endFile();
    // Writes the central directory and every buffered byte.
    void finish();

  private:
    struct Written {
        std::string name;
        mode_t mode;
        std::uint16_t method;
        std::uint16_t flags;
        std::uint16_t dosTime;
        std::uint16_t dosDate;
        std::time_t mtime;
        std::uint32_t crc;
        std::uint64_t compressedSize;
        std::uint64_t size;
        std::uint64_t offset;
        bool zip64Sizes; // the sizes are in a ZIP64 field, in the local header too
    };

    void writeComplete(const Entry& entry, const char* data, std::size_t size, bool mayDeflate);
    void startStream();
    void deflateStream(const char* data, std::size_t size, bool last);
    void endStream();
    Written describe(const Entry& entry) const;
    void writeLocalHeader(const Written& written);
    void writeCentralDirectory();
    void append(const void* data, std::size_t size);
    void flush();
    void writeAll(const char* bytes, std::size_t size);
    [[noreturn]] void failWriting(int error) const;

    int m_fd;
    std::uint64_t m_offset = 0; // bytes of the archive so far, buffered ones included
    std::string m_buffer;
    std::vector<Written> m_entries;
    libdeflate_compressor* m_compressor = nullptr;
    std::unique_ptr<z_stream_s> m_stream;
    bool m_streamReady = false;

    // The regular file between beginFile and endFile.
    Entry m_file;
    std::int64_t m_expectedSize = -1;
    bool m_streaming = false;
    std::string m_pending; // its data while it may still be deflated in one piece
    Written m_streamed{};
    std::uint64_t m_streamedDataStart = 0;
    ByteBuffer m_compressed;
};

} // namespace archiver
