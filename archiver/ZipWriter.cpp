/*
 * Builds a ZIP archive front to back, keeping a record of each entry from which finish writes the
 * central directory. Folders, links and small files go through writeComplete, which knows crc and
 * sizes before it writes the header. Larger files go through a zlib stream, and endStream patches
 * their header afterwards. m_offset ties the steps together: append advances it, and header
 * positions, streamed packed sizes and the directory's place are taken from it. Files go one at a
 * time through beginFile, write and endFile, and finish comes last.
 */
#include "archiver/ZipWriter.h"

#include "archiver/Common.h"
#include "archiver/EntryNames.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace archiver {

namespace {

constexpr std::size_t OutputBlock = 1024 * 1024;
constexpr std::uint32_t Max32 = 0xFFFFFFFFu;
constexpr std::uint16_t Max16 = 0xFFFFu;
// A streamed entry declared this close to 4 GiB (or of unknown size) gets ZIP64 sizes in its
// local header: deflate may make incompressible data a little larger.
constexpr std::int64_t StreamZip64From = std::int64_t(Max32) - 64 * 1024 * 1024;
constexpr int DeflateLevel = 6; // zip's default, and zlib's
constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;
constexpr std::uint16_t FlagUtf8Name = 1u << 11;
constexpr std::uint16_t VersionBasic = 20;
constexpr std::uint16_t VersionZip64 = 45;
constexpr std::uint16_t MadeOnUnix = 3u << 8;

void put16(std::string& out, std::uint16_t value) {
    const char bytes[2] = {char(value), char(value >> 8)};
    out.append(bytes, 2);
}

void put32(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.append(bytes, 4);
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, std::uint32_t(value));
    put32(out, std::uint32_t(value >> 32));
}

// 0xFFFFFFFF is itself the marker for a value held in the ZIP64 record, so a value equal to it
// already counts as too large.
std::uint32_t clamp32(std::uint64_t value) {
    return value >= Max32 ? Max32 : std::uint32_t(value);
}

// The extended-timestamp field carries a signed 32-bit time; others are left to the DOS time.
bool hasUnixTime(std::time_t mtime) {
    return mtime >= std::time_t(INT32_MIN) && mtime <= std::time_t(INT32_MAX);
}

void putUnixTime(std::string& out, std::time_t mtime) {
    if (!hasUnixTime(mtime))
        return;
    put16(out, 0x5455);
    put16(out, 5);
    out += char(1); // the modification time only
    put32(out, std::uint32_t(std::int32_t(mtime)));
}

// DOS date and time in local time, kept within the years DOS can hold.
void dosTimeOf(std::time_t mtime, std::uint16_t& time, std::uint16_t& date) {
    struct tm local {};
    if (!::localtime_r(&mtime, &local) || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1; // 1980-01-01
        return;
    }
    // tm_year counts from 1900, so 207 is 2107, the last year that fits the 7 bits of a DOS year
    // (1980 + 127). Later times become 2107-12-31 23:59:58.
    if (local.tm_year > 207) {
        time = (23 << 11) | (59 << 5) | 29;
        date = std::uint16_t((127 << 9) | (12 << 5) | 31);
        return;
    }
    // Seconds are halved to fit 5 bits, so 13:45:31 is stored as 28079 and reads back as 13:45:30.
    time = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = std::uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

} // namespace

ZipWriter::ZipWriter(int fd) : m_fd(fd) {
    // Offsets count from the start of the file, whatever comes before the archive.
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    m_offset = start > 0 ? std::uint64_t(start) : 0;
    m_buffer.reserve(OutputBlock);
}

// Frees the compressors only. Bytes still buffered are not written and the descriptor stays open,
// so an archive is complete only after finish.
ZipWriter::~ZipWriter() {
    if (m_compressor)
        libdeflate_free_compressor(m_compressor);
    if (m_streamReady)
        deflateEnd(m_stream.get());
}

void ZipWriter::addFolder(const Entry& entry) {
    Entry folder = entry;
    if (folder.name.empty() || folder.name.back() != '/')
        folder.name += '/';
    writeComplete(folder, nullptr, 0, false);
}

// The target is stored as the entry's data; what marks the entry as a link is the file type in its
// mode.
void ZipWriter::addLink(const Entry& entry, const std::string& target) {
    writeComplete(entry, target.data(), target.size(), false);
}

// An unknown size of -1 is below the limit, so such a file starts out held in m_pending and moves
// to the stream if it grows. startStream later picks the form of the header from m_expectedSize.
void ZipWriter::beginFile(const Entry& entry, std::int64_t expectedSize) {
    m_file = entry;
    m_expectedSize = expectedSize;
    m_streaming = false;
    m_pending.clear(); // keeps its memory
    if (expectedSize > std::int64_t(WholeEntryLimit))
        startStream();
}

void ZipWriter::write(const char* data, std::size_t size) {
    // The switch can come in the middle of a file. With 3 MiB held and 2 MiB arriving, the held
    // part goes into the stream first, which keeps the data in order. A total of exactly 4 MiB is
    // still held whole.
    if (!m_streaming && m_pending.size() + size > WholeEntryLimit) {
        startStream();
        deflateStream(m_pending.data(), m_pending.size(), false);
        m_pending.clear();
    }
    if (m_streaming)
        deflateStream(data, size, false);
    else
        m_pending.append(data, size);
}

void ZipWriter::endFile() {
    if (m_streaming) {
        endStream();
        return;
    }
    writeComplete(m_file, m_pending.data(), m_pending.size(), true);
    m_pending.clear();
}

// Must run before the entry's local header is appended, because it takes m_offset as the header's
// position. The method, crc and sizes stay zero for the caller to fill in.
ZipWriter::Written ZipWriter::describe(const Entry& entry) const {
    if (entry.name.size() > Max16)
        throw Failure(ExitFatal, "cannot archive \"" + entry.name + "\": the name is longer than a ZIP archive holds");
    Written written{};
    written.name = entry.name;
    written.mode = entry.mode;
    // Flagged as UTF-8 only when it is: a name of another code page is kept as its bytes.
    written.flags = !isAscii(entry.name) && isUtf8(entry.name) ? FlagUtf8Name : 0;
    written.mtime = entry.mtime;
    dosTimeOf(entry.mtime, written.dosTime, written.dosDate);
    written.offset = m_offset;
    return written;
}

// Deflated with libdeflate in one piece, or stored when that is not smaller.
void ZipWriter::writeComplete(const Entry& entry, const char* data, std::size_t size, bool mayDeflate) {
    Written written = describe(entry);
    written.crc = size ? std::uint32_t(libdeflate_crc32(0, data, size)) : 0;
    written.size = size;
    written.compressedSize = size;
    written.method = MethodStored;
    const char* body = data;
    if (mayDeflate && size > 1) {
        if (!m_compressor) {
            m_compressor = libdeflate_alloc_compressor(DeflateLevel);
            if (!m_compressor)
                throw Failure(ExitFatal, "out of memory");
        }
        // Room for size - 1 bytes lets libdeflate settle the choice: 100 bytes of data get 99 to
        // fit in, and a result of 0 means they are stored.
        if (m_compressed.size() < size - 1)
            m_compressed.resize(size - 1);
        const std::size_t packed =
            libdeflate_deflate_compress(m_compressor, data, size, m_compressed.data(), size - 1);
        if (packed > 0) { // 0: it does not fit in fewer bytes than the data itself
            written.method = MethodDeflated;
            written.compressedSize = packed;
            body = m_compressed.data();
        }
    }
    writeLocalHeader(written);
    if (written.compressedSize)
        append(body, std::size_t(written.compressedSize));
    m_entries.push_back(std::move(written));
}

void ZipWriter::startStream() {
    if (!m_stream)
        m_stream = std::make_unique<z_stream_s>();
    // The zlib state is set up for the first streamed file and only reset for later ones. Negative
    // window bits select raw deflate data, without the zlib header and checksum, which is what a
    // ZIP entry holds.
    if (!m_streamReady) {
        *m_stream = z_stream_s{};
        if (deflateInit2(m_stream.get(), DeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Failure(ExitFatal, "out of memory");
        m_streamReady = true;
    } else if (deflateReset(m_stream.get()) != Z_OK) {
        throw Failure(ExitFatal, "cannot start deflating \"" + m_file.name + "\"");
    }
    m_streaming = true;
    m_streamed = describe(m_file);
    m_streamed.method = MethodDeflated;
    // Room for 64-bit sizes must be settled now, as nothing can be inserted once data follows the
    // header. An expected 5 GiB or an unknown size gets it, 100 MiB does not.
    m_streamed.zip64Sizes = m_expectedSize < 0 || m_expectedSize >= StreamZip64From;
    writeLocalHeader(m_streamed); // crc and sizes are filled in by endStream
    m_streamedDataStart = m_offset;
}

// Adds one piece to the running crc and size, both taken over the data before deflating. zlib may
// hold back output until the call with `last` set.
void ZipWriter::deflateStream(const char* data, std::size_t size, bool last) {
    if (size)
        m_streamed.crc = std::uint32_t(libdeflate_crc32(m_streamed.crc, data, size));
    m_streamed.size += size;
    z_stream_s& stream = *m_stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    char out[256 * 1024];
    int result;
    // A completely filled `out` may mean more output is waiting, so the loop runs until space is
    // left over. With `last` it must also reach Z_STREAM_END, or the deflate data would lack its
    // end.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            throw Failure(ExitFatal, "cannot deflate \"" + m_file.name + "\"");
        append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
}

void ZipWriter::endStream() {
    deflateStream(nullptr, 0, true);
    m_streaming = false;
    // Correct only after the final deflateStream call, which appends zlib's last bytes and so
    // moves m_offset to the end of the data.
    m_streamed.compressedSize = m_offset - m_streamedDataStart;
    if (!m_streamed.zip64Sizes && (m_streamed.size >= Max32 || m_streamed.compressedSize >= Max32))
        throw Failure(ExitFatal, "\"" + m_file.name + "\" grew past 4 GiB while it was being archived");
    // The header may still be in m_buffer. Patched before this flush, its new values would be
    // overwritten by the blank ones when the buffer is written. pwrite leaves the file position
    // alone, so appending goes on at the end.
    flush();
    // Fill in what the local header could not say before the data was written.
    std::string fields;
    put32(fields, m_streamed.crc);
    if (m_streamed.zip64Sizes) {
        put32(fields, Max32);
        put32(fields, Max32);
    } else {
        put32(fields, std::uint32_t(m_streamed.compressedSize));
        put32(fields, std::uint32_t(m_streamed.size));
    }
    std::string zip64;
    put64(zip64, m_streamed.size);
    put64(zip64, m_streamed.compressedSize);
    auto patch = [&](const std::string& bytes, std::uint64_t at) {
        const ssize_t done = ::pwrite(m_fd, bytes.data(), bytes.size(), off_t(at));
        if (done != ssize_t(bytes.size()))
            failWriting(done < 0 ? errno : EIO);
    };
    // The crc follows 14 bytes of other fields; below, 30 is the fixed header and 4 skips the id
    // and length of the ZIP64 field. For a header at 1000 with a 7-byte name, the patches go to
    // 1014 and 1041.
    patch(fields, m_streamed.offset + 14);
    if (m_streamed.zip64Sizes) // the ZIP64 field comes first, right after the name
        patch(zip64, m_streamed.offset + 30 + std::uint64_t(m_streamed.name.size()) + 4);
    m_entries.push_back(std::move(m_streamed));
    m_streamed = Written{};
}

// The ZIP64 field must stay ahead of the time field, because endStream finds it from the name's
// length alone. It holds the unpacked size first, the reverse of the 32-bit fields.
void ZipWriter::writeLocalHeader(const Written& written) {
    std::string extra;
    if (written.zip64Sizes) {
        put16(extra, 0x0001);
        put16(extra, 16);
        put64(extra, written.size);
        put64(extra, written.compressedSize);
    }
    putUnixTime(extra, written.mtime);
    std::string header;
    header.reserve(30 + written.name.size() + extra.size());
    put32(header, 0x04034b50);
    put16(header, written.zip64Sizes ? VersionZip64 : VersionBasic);
    put16(header, written.flags);
    put16(header, written.method);
    put16(header, written.dosTime);
    put16(header, written.dosDate);
    put32(header, written.crc);
    put32(header, written.zip64Sizes ? Max32 : std::uint32_t(written.compressedSize));
    put32(header, written.zip64Sizes ? Max32 : std::uint32_t(written.size));
    put16(header, std::uint16_t(written.name.size()));
    put16(header, std::uint16_t(extra.size()));
    header += written.name;
    header += extra;
    append(header.data(), header.size());
}

void ZipWriter::writeCentralDirectory() {
    const std::uint64_t start = m_offset;
    std::string record;
    for (const Written& written : m_entries) {
        // An entry with ZIP64 sizes in its local header has them here too, however small it turned
        // out. Otherwise only values too large for 32 bits go into the field: a small file at
        // offset 5 GiB gets 8 bytes, the offset alone.
        const bool bigSize = written.zip64Sizes || written.size >= Max32;
        const bool bigPacked = written.zip64Sizes || written.compressedSize >= Max32;
        const bool bigOffset = written.offset >= Max32;
        std::string extra;
        if (bigSize || bigPacked || bigOffset) {
            put16(extra, 0x0001);
            put16(extra, std::uint16_t(8 * (int(bigSize) + int(bigPacked) + int(bigOffset))));
            if (bigSize)
                put64(extra, written.size);
            if (bigPacked)
                put64(extra, written.compressedSize);
            if (bigOffset)
                put64(extra, written.offset);
        }
        // Has to be asked before the time field is added, which would make `extra` non-empty for
        // ordinary entries too.
        const bool zip64 = !extra.empty();
        putUnixTime(extra, written.mtime);
        const std::uint16_t version = zip64 ? VersionZip64 : VersionBasic;
        std::uint32_t attributes = std::uint32_t(written.mode) << 16;
        if (S_ISDIR(written.mode))
            attributes |= 0x10; // the DOS folder bit
        record.clear();
        put32(record, 0x02014b50);
        put16(record, MadeOnUnix | version);
        put16(record, version);
        put16(record, written.flags);
        put16(record, written.method);
        put16(record, written.dosTime);
        put16(record, written.dosDate);
        put32(record, written.crc);
        put32(record, bigPacked ? Max32 : std::uint32_t(written.compressedSize));
        put32(record, bigSize ? Max32 : std::uint32_t(written.size));
        put16(record, std::uint16_t(written.name.size()));
        put16(record, std::uint16_t(extra.size()));
        put16(record, 0); // comment
        put16(record, 0); // disk
        put16(record, 0); // internal attributes
        put32(record, attributes);
        put32(record, bigOffset ? Max32 : std::uint32_t(written.offset));
        record += written.name;
        record += extra;
        append(record.data(), record.size());
    }
    const std::uint64_t size = m_offset - start;
    const std::uint64_t count = m_entries.size();
    std::string end;
    // 65535 entries already need the ZIP64 records, since that count is the marker in the plain
    // end record.
    if (count >= Max16 || size >= Max32 || start >= Max32) {
        // The end records go out in a single append, so the ZIP64 record lands at exactly this
        // offset, which the locator then gives.
        const std::uint64_t zip64End = m_offset;
        put32(end, 0x06064b50);
        put64(end, 44); // the size of the rest of this record
        put16(end, MadeOnUnix | VersionZip64);
        put16(end, VersionZip64);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, size);
        put64(end, start);
        put32(end, 0x07064b50); // its locator
        put32(end, 0);
        put64(end, zip64End);
        put32(end, 1);
    }
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, count >= Max16 ? Max16 : std::uint16_t(count));
    put16(end, count >= Max16 ? Max16 : std::uint16_t(count));
    put32(end, clamp32(size));
    put32(end, clamp32(start));
    put16(end, 0); // comment
    append(end.data(), end.size());
}

void ZipWriter::finish() {
    writeCentralDirectory();
    flush();
}

// Buffered bytes are flushed before a piece that no longer fits, which keeps the order even when a
// piece of 1 MiB or more bypasses the buffer.
void ZipWriter::append(const void* data, std::size_t size) {
    m_offset += size;
    if (m_buffer.size() + size > OutputBlock)
        flush();
    if (size < OutputBlock)
        m_buffer.append(static_cast<const char*>(data), size);
    else
        writeAll(static_cast<const char*>(data), size);
}

void ZipWriter::flush() {
    writeAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear(); // keeps its capacity
}

// write may take only part of the bytes, so the loop goes on with the rest. A result of 0 is
// reported as a full disk instead of being retried without end.
void ZipWriter::writeAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(m_fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            failWriting(done < 0 ? errno : ENOSPC);
        bytes += done;
        size -= std::size_t(done);
    }
}

void ZipWriter::failWriting(int error) const {
    throw Failure(ExitFatal, "cannot write the archive: " + platform::bytes::systemReason(error));
}

} // namespace archiver
