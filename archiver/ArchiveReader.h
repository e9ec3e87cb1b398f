#pragma once
// Reading an archive for extraction. libarchive's rule: once a call has returned ARCHIVE_FATAL
// the archive is unusable and the only call it allows is archive_read_free; reading on (another
// header after the data of an entry failed) crashes in some formats. Every read goes through
// this class, which stops at the first fatal status and refuses any further read.
#include "archiver/Common.h"

#include <cstdint>
#include <string>

namespace archiver {

class ArchiveReader {
  public:
    // Opens the archive; throws Failure naming what is wrong.
    explicit ArchiveReader(const std::string& nativePath);

    // The next entry, or nullptr at the end of the archive. A header that cannot be read ends
    // the archive: throws Failure with the reason.
    archive_entry* next();

    // One block of the current entry's data. `offset` is where the block goes in the file:
    // the gaps a sparse entry leaves between blocks are holes.
    struct Block {
        const void* data = nullptr;
        size_t size = 0;
        std::int64_t offset = 0;
    };
    enum class Status { Data, End, EntryFailed, ArchiveFailed };
    Status read(Block* block);
    // Passes over the current entry's data without reading it where the format allows;
    // false when the archive cannot be read past it.
    bool skip();

    // Whether reading may go on; false after a fatal status.
    bool usable() const { return !m_fatal; }
    // libarchive's reason for the last failure, or what is known when it gives none.
    std::string error() const;
    // The format of the archive as libarchive names it ("ZIP 2.0 (deflation)").
    std::string formatName() const;

  private:
    // Every status passes here: the place that remembers a fatal one.
    int checked(int status);
    void requireUsable() const;

    ReadArchive m_reader;
    bool m_fatal = false;
};

} // namespace archiver
