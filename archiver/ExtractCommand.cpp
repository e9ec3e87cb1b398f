#include "archiver/ExtractCommand.h"

#include "archiver/ArchiveLock.h"
#include "archiver/ArchiveReader.h"
#include "archiver/ByteBuffer.h"
#include "archiver/Destination.h"
#include "archiver/EntryNames.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace archiver {

namespace {

std::string storedName(archive_entry* entry) {
    if (const char* raw = archive_entry_pathname(entry))
        return raw;
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    return {};
}

std::string storedLink(const char* raw, const char* utf8) {
    return raw ? raw : utf8 ? utf8 : "";
}

// The bytes the entry fills in its file: its size, less the holes of a sparse entry.
std::int64_t bytesToWrite(archive_entry* entry) {
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
        archive_entry_hardlink_utf8(entry) || !archive_entry_size_is_set(entry))
        return 0;
    if (archive_entry_sparse_reset(entry) == 0)
        return archive_entry_size(entry);
    std::int64_t bytes = 0;
    la_int64_t offset = 0;
    la_int64_t length = 0;
    while (archive_entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK)
        bytes += length;
    return bytes;
}

// Reads every header once before anything is written: a file that is not an archive, or one
// whose headers are damaged, is refused with nothing extracted. Returns the bytes the entries
// fill, for the check of the space at the destination.
std::int64_t survey(const std::string& archivePath) {
    ArchiveReader reader(archivePath);
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
    std::string last;
    try {
        while (archive_entry* entry = reader.next()) {
            ++entries;
            bytes += bytesToWrite(entry);
            last = storedName(entry);
        }
    } catch (const Failure& failure) {
        if (last.empty())
            throw;
        throw Failure(failure.code(), "nothing extracted: the archive cannot be read after the entry \"" +
                                          printableBytes(last) + "\": " + reader.error());
    }
    if (entries == 0) {
        const std::string format = reader.formatName();
        throw Failure(ExitFatal, format.empty() ? std::string("not an archive: no entry can be read from it")
                                                : "not an archive: no entry can be read from it (its start looks like " +
                                                      format + ")");
    }
    return bytes;
}

class Extractor {
  public:
    Extractor(ArchiveReader& reader, Destination& destination, const Reporter& reporter, bool overwrite)
        : m_reader(&reader), m_destination(destination), m_reporter(reporter), m_overwrite(overwrite) {}

    // Extracts the current entry; throws Skip when it is passed over.
    void extract(archive_entry* entry) {
        const std::string name = storedName(entry);
        const std::string hardlink = storedLink(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
        const mode_t type = archive_entry_filetype(entry);
        const CheckedName checked = checkStoredName(name);
        if (!checked.refusal.empty()) {
            // A bare "./" folder entry names the destination itself.
            if (type == AE_IFDIR && checked.refusal == "empty name")
                return;
            throw Skip{true, checked.refusal};
        }
        const std::vector<std::string>& parts = checked.parts;
        if (type == AE_IFDIR && hardlink.empty()) {
            m_destination.folder(parts, parts.size(), true);
            return;
        }
        Destination::Folder* parent = m_destination.folder(parts, parts.size() - 1, true);
        const Destination::Place place = m_destination.place(parent, parts.back());
        if (!hardlink.empty())
            writeHardlink(hardlink, place);
        else if (type == AE_IFREG)
            writeFile(entry, place);
        else if (type == AE_IFLNK)
            writeSymlink(storedLink(archive_entry_symlink(entry), archive_entry_symlink_utf8(entry)), place);
        else
            throw Skip{true, "special file"};
        if (!place.earlierEntry.empty() && place.earlierEntry != name)
            // Merging is right for a folder the phone reads without regard to letter case; it
            // is said, since the later entry's content is the one kept.
            m_reporter.line("entries \"" + printableBytes(place.earlierEntry) + "\" and \"" + printableBytes(name) +
                            "\" differ only in letter case: both are written to \"" +
                            m_destination.pathOf(parent, place.name) + "\", the later one is kept");
        m_destination.wrote(place, name);
    }

    // Reads on from another reader of the same archive (after the previous one failed).
    void use(ArchiveReader& reader) { m_reader = &reader; }

  private:
    // Entries up to this size are read whole into memory and checked before the file they
    // replace is touched; larger ones, and sparse ones whose holes memory would fill, are
    // written beside it and put in its place once checked.
    static constexpr std::int64_t InMemoryLimit = 4 * 1024 * 1024;

    void writeFile(archive_entry* entry, const Destination::Place& place) {
        if (!m_destination.mayWrite(place, m_overwrite))
            return;
        mode_t perm = archive_entry_perm(entry) & 0777;
        if (perm == 0)
            perm = 0644;
        const std::string shown = m_destination.pathOf(place.folder, place.name);
        // What a failure leaves, said with its reason.
        const std::string left = place.exists ? "; \"" + shown + "\" was left as it was" : "; nothing was written";
        const bool sized = archive_entry_size_is_set(entry);
        const std::int64_t declared = sized ? archive_entry_size(entry) : -1;
        const bool sparse = archive_entry_sparse_count(entry) > 0;
        if (sized && !sparse && declared <= InMemoryLimit) {
            readWhole(declared, left);
            writeChecked(entry, place, perm, shown, left);
        } else {
            writeBeside(entry, place, perm, nullptr, shown, left);
        }
    }

    // The entry's data into m_data, complete and checked (libarchive checks the CRC where the
    // format stores one, at the entry's end); throws Skip otherwise.
    void readWhole(std::int64_t declared, const std::string& left) {
        m_data.resize(std::size_t(declared));
        std::int64_t end = 0;
        const std::optional<std::string> unread = readBlocks(&end, [&](const ArchiveReader::Block& block) {
            if (block.offset < 0 || block.offset + std::int64_t(block.size) > declared)
                throw Skip{false,
                           "the entry holds more than the " + std::to_string(declared) + " bytes the archive declares" +
                               left};
            std::memcpy(m_data.data() + block.offset, block.data, block.size);
        });
        if (unread)
            throw Skip{false, *unread + left};
        if (end != declared)
            throw Skip{false, "the entry holds " + std::to_string(end) + " bytes, but the archive declares " +
                                  std::to_string(declared) + left};
    }

    // Hands every block of the current entry's data to `take`, noting in `end` where the data
    // ends; the reason when the data cannot be read (a CRC that does not match is found at the
    // entry's end).
    template <typename Take>
    std::optional<std::string> readBlocks(std::int64_t* end, Take take) {
        for (;;) {
            ArchiveReader::Block block;
            const ArchiveReader::Status status = m_reader->read(&block);
            if (status == ArchiveReader::Status::End)
                return std::nullopt;
            if (status != ArchiveReader::Status::Data)
                return "cannot read the entry: " + m_reader->error();
            take(block);
            *end = std::max(*end, block.offset + std::int64_t(block.size));
        }
    }

    static void setTimes(int fd, archive_entry* entry) {
        if (!archive_entry_mtime_is_set(entry))
            return;
        const struct timespec times[2] = {{0, UTIME_NOW},
                                          {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
        ::futimens(fd, times);
    }

    static bool writeAll(int fd, const char* data, size_t left, std::int64_t at) {
        while (left > 0) {
            const ssize_t written = ::pwrite(fd, data, left, at);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            left -= size_t(written);
            at += written;
        }
        return true;
    }

    // The checked data in m_data, written over the existing file in place or into a new one.
    void writeChecked(archive_entry* entry, const Destination::Place& place, mode_t perm, const std::string& shown,
                      const std::string& left) {
        const Destination::OpenFile opened = m_destination.openFile(place, perm, m_overwrite);
        if (opened.replaceBeside) {
            writeBeside(entry, place, perm, &m_data, shown, left);
            return;
        }
        const int fd = opened.fd;
        if (fd < 0)
            return;
        const std::int64_t size = std::int64_t(m_data.size());
        // A file that grows could run out of space half way: its blocks are had first, or the
        // data goes beside it.
        if (!opened.created && size > opened.staleBytes && ::fallocate(fd, 0, 0, size) != 0) {
            ::close(fd);
            writeBeside(entry, place, perm, &m_data, shown, left);
            return;
        }
        bool written;
        {
            // The write is short and its data whole: it ends even when a stop is asked for.
            const SignalsHeld held;
            written = writeAll(fd, m_data.data(), size_t(size), 0) &&
                      (opened.staleBytes <= size || ::ftruncate(fd, size) == 0);
            if (written)
                setTimes(fd, entry);
        }
        const std::string reason = systemReason();
        if (::close(fd) != 0 && written)
            written = false;
        if (written)
            return;
        if (opened.created) {
            m_destination.remove(place);
            throw Skip{false, "cannot write \"" + shown + "\": " + reason + "; the partial file was removed"};
        }
        throw Skip{false, "cannot write \"" + shown + "\": " + reason};
    }

    // Writes the entry (`checked`, or its data read now) into a temporary file beside the
    // place and puts it there once complete and checked.
    void writeBeside(archive_entry* entry, const Destination::Place& place, mode_t perm,
                     const ByteBuffer* checked, const std::string& shown, const std::string& left) {
        Destination::Temporary temporary = m_destination.openTemporary(place.folder, perm);
        auto abandon = [&](const std::string& reason) {
            m_destination.discard(temporary);
            throw Skip{false, reason + left};
        };
        auto writeFailed = [&] {
            const std::string reason = systemReason();
            abandon("cannot write \"" + shown + "\": " + reason);
        };
        std::int64_t end = 0;
        if (checked) {
            if (!writeAll(temporary.fd, checked->data(), checked->size(), 0))
                writeFailed();
            end = std::int64_t(checked->size());
        } else {
            const std::optional<std::string> unread = readBlocks(&end, [&](const ArchiveReader::Block& block) {
                // At its offset: the gap a sparse entry leaves before it stays a hole.
                if (!writeAll(temporary.fd, static_cast<const char*>(block.data), block.size, block.offset))
                    writeFailed();
            });
            if (unread)
                abandon(*unread);
            if (archive_entry_size_is_set(entry)) {
                const std::int64_t declared = archive_entry_size(entry);
                // A sparse entry may end in a hole: the file is extended to its size without data.
                if (end < declared && archive_entry_sparse_count(entry) > 0) {
                    if (::ftruncate(temporary.fd, declared) != 0)
                        writeFailed();
                    end = declared;
                }
                if (end != declared)
                    abandon("the entry holds " + std::to_string(end) + " bytes, but the archive declares " +
                            std::to_string(declared));
            }
        }
        setTimes(temporary.fd, entry);
        try {
            m_destination.putInPlace(temporary, place);
        } catch (const Skip& skip) {
            throw Skip{skip.refused, skip.reason + left};
        }
    }

    // A link is made only when it points inside the destination: a relative target made of
    // leading ".." steps and then plain names, which can be checked against the folder it is
    // made in without knowing what those names will turn out to be.
    void writeSymlink(const std::string& linkTarget, const Destination::Place& place) {
        const std::string shownTarget = printableBytes(linkTarget);
        if (linkTarget.empty())
            throw Skip{true, "link without a target"};
        if (linkTarget[0] == '/' || linkTarget[0] == '\\' || (linkTarget.size() >= 2 && linkTarget[1] == ':'))
            throw Skip{true, "link to \"" + shownTarget + "\" outside the destination"};
        int up = 0;
        bool descending = false;
        const std::vector<std::string> parts = storedComponents(linkTarget);
        for (const std::string& part : parts) {
            if (part == "..") {
                if (descending)
                    throw Skip{true, "link to \"" + shownTarget + "\": \"..\" after a name"};
                ++up;
            } else {
                descending = true;
            }
        }
        if (up > Destination::depthOf(place.folder))
            throw Skip{true, "link to \"" + shownTarget + "\" outside the destination"};
        std::string target;
        for (const std::string& part : parts) {
            if (!target.empty())
                target += '/';
            target += part;
        }
        m_destination.makeSymlink(place, target, m_overwrite);
    }

    // A hard link names another entry of the archive; it is made only to a regular file
    // inside the destination, one an earlier entry wrote or one that was there before.
    void writeHardlink(const std::string& linkName, const Destination::Place& place) {
        const CheckedName checked = checkStoredName(linkName);
        const std::string shown = printableBytes(linkName);
        if (!checked.refusal.empty())
            throw Skip{true, "hard link to \"" + shown + "\" outside the destination"};
        const Skip notAFile{true, "hard link to \"" + shown + "\", which is not a file in the destination"};
        Destination::Folder* folder = nullptr;
        try {
            folder = m_destination.folder(checked.parts, checked.parts.size() - 1, false);
        } catch (const Skip&) {
            throw notAFile;
        }
        if (!folder)
            throw notAFile;
        const Destination::Place existing = m_destination.place(folder, checked.parts.back());
        if (!m_destination.isRegularFile(existing))
            throw notAFile;
        m_destination.makeHardlink(place, existing, m_overwrite);
    }

    ArchiveReader* m_reader;
    Destination& m_destination;
    const Reporter& m_reporter;
    bool m_overwrite;
    ByteBuffer m_data; // a checked entry's data, kept between entries
};

// The destination is a folder the user named: used as given, '\\' being part of a name, but for
// one trailing '\\', which in the archiver's command line marks the name as a folder.
std::string destinationFolderOf(std::string given) {
    if (!given.empty() && given.back() == '\\')
        given.pop_back();
    return platform::bytes::trimTrailingSeparators(std::move(given));
}

int extract(const std::string& archivePath, const std::string& destinationFolder, const Reporter& reporter,
            bool overwrite) {
    requireArchiveFile(archivePath, ExitFatal);

    // Waits for an add on the same archive to finish, so the newest archive is extracted.
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Shared);
    const std::int64_t bytes = survey(archivePath);

    // Created only once the archive is known to be one.
    const std::string given = destinationFolderOf(destinationFolder);
    makeFolders(given);
    Destination destination(given);
    const std::int64_t free = destination.freeBytes();
    if (free >= 0 && bytes > free)
        throw Failure(ExitFatal, "not enough space in \"" + given + "\": the archive unpacks to " +
                                     std::to_string(bytes) + " bytes, and " + std::to_string(free) +
                                     " bytes are free");

    auto reader = std::make_unique<ArchiveReader>(archivePath);
    Extractor extractor(*reader, destination, reporter, overwrite);
    int refused = 0;
    int failed = 0;
    const auto summary = [&] {
        if (refused + failed > 0)
            reporter.line(std::to_string(refused + failed) + " entries not extracted");
    };
    for (std::int64_t index = 0;; ++index) {
        archive_entry* entry = nullptr;
        try {
            entry = reader->next();
        } catch (const Failure&) {
            summary();
            throw;
        }
        if (!entry)
            break;
        const std::string name = storedName(entry);
        try {
            extractor.extract(entry);
        } catch (const Skip& skip) {
            reporter.line(std::string(skip.refused ? "refused entry" : "cannot extract") + " \"" +
                          printableBytes(name) + "\": " + skip.reason);
            ++(skip.refused ? refused : failed);
        }
        if (reader->usable())
            continue;
        // Data that cannot be decoded leaves the reader unusable: the archive is read again
        // from its start to the entry after the damaged one, which the headers allow.
        const std::string reason = reader->error();
        try {
            reader = std::make_unique<ArchiveReader>(archivePath);
            for (std::int64_t passed = 0; passed <= index; ++passed)
                if (!reader->next() || !reader->skip())
                    throw Failure(ExitFatal, reader->error());
        } catch (const Failure&) {
            summary();
            throw Failure(ExitFatal, "the archive is damaged, extraction stopped after the entry \"" +
                                         printableBytes(name) + "\": " + reason);
        }
        extractor.use(*reader);
    }
    if (refused + failed == 0)
        return ExitSuccess;
    summary();
    return failed > 0 ? ExitFatal : ExitWarning;
}

} // namespace

int runExtract(const CommandLine& line, const Reporter& reporter) {
    return extract(platform::bytes::toNative(line.archive), line.target, reporter, line.overwrite);
}

} // namespace archiver
