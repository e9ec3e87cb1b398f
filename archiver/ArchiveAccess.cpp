// The parts of Common.h that use libarchive; the rest needs the standard library only, so the
// listing code that the core shares (romsweep_archive_listing) can do without libarchive.
#include "archiver/Common.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>

namespace archiver {

namespace {
std::string utf8OrRaw(const char* utf8, const char* raw) {
    return utf8 ? utf8 : raw ? raw : "";
}
} // namespace

std::string entryPathname(archive_entry* entry) {
    return utf8OrRaw(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
}

std::string entrySymlink(archive_entry* entry) {
    return utf8OrRaw(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
}

std::string entryHardlink(archive_entry* entry) {
    return utf8OrRaw(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry));
}

void ReadDeleter::operator()(archive* a) const {
    archive_read_free(a);
}
void WriteDeleter::operator()(archive* a) const {
    archive_write_free(a);
}
void EntryDeleter::operator()(archive_entry* e) const {
    archive_entry_free(e);
}

std::string archiveError(archive* a) {
    std::string text;
    if (const char* own = archive_error_string(a))
        text = own;
    else if (const char* format = archive_format_name(a))
        // Some readers stop without a reason (a 7-Zip signature followed by junk): say what is known.
        text = std::string("the ") + format + " data is damaged or cut short";
    else
        text = "the data is damaged or not an archive";
    // libarchive's own texts for failed system calls ("Write error") leave out why; add the
    // system's reason ("No space left on device"), but not for the codes it uses for its own
    // findings: EILSEQ for a bad archive, EINVAL for misuse (its ARCHIVE_ERRNO_* values).
    const int code = archive_errno(a);
    if (code > 0 && code != EILSEQ && code != EINVAL) {
        const std::string reason = platform::bytes::systemReason(code);
        if (text.find(reason) == std::string::npos)
            text += ": " + reason;
    }
    return text;
}

ReadArchive openForReading(const std::string& nativePath) {
    ReadArchive reader(archive_read_new());
    if (!reader)
        throw Failure(ExitFatal, "out of memory");
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), nativePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw Failure(ExitFatal, "cannot read the archive: " + archiveError(reader.get()));
    return reader;
}

} // namespace archiver
