#include "archiver/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

namespace archiver {

ArchiveReader::ArchiveReader(const std::string& nativePath) : m_reader(openForReading(nativePath)) {}

int ArchiveReader::checked(int status) {
    if (status == ARCHIVE_FATAL)
        m_fatal = true;
    return status;
}

void ArchiveReader::requireUsable() const {
    if (m_fatal)
        throw Failure(ExitFatal, "cannot read the archive: " + error());
}

archive_entry* ArchiveReader::next() {
    requireUsable();
    archive_entry* entry = nullptr;
    // ARCHIVE_RETRY asks for the same call again; a few times at most.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int result = checked(archive_read_next_header(m_reader.get(), &entry));
        if (result == ARCHIVE_EOF)
            return nullptr;
        if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
            return entry;
        if (result != ARCHIVE_RETRY) {
            // A header that cannot be read leaves the reader at an unknown place: stop here.
            m_fatal = true;
            break;
        }
    }
    m_fatal = true;
    requireUsable();
    return nullptr;
}

ArchiveReader::Status ArchiveReader::read(Block* block) {
    requireUsable();
    const void* data = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int result = checked(archive_read_data_block(m_reader.get(), &data, &size, &offset));
    block->data = data;
    block->size = size;
    block->offset = offset;
    if (result == ARCHIVE_OK)
        return Status::Data;
    if (result == ARCHIVE_EOF)
        return Status::End;
    // A warning while reading data (a bad checksum) makes the data suspect: the entry fails.
    return m_fatal ? Status::ArchiveFailed : Status::EntryFailed;
}

bool ArchiveReader::skip() {
    requireUsable();
    return checked(archive_read_data_skip(m_reader.get())) != ARCHIVE_FATAL;
}

std::string ArchiveReader::error() const {
    return archiveError(m_reader.get());
}

std::string ArchiveReader::formatName() const {
    const char* name = archive_format_name(m_reader.get());
    return name ? name : "";
}

} // namespace archiver
