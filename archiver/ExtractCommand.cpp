#include "archiver/ExtractCommand.h"

#include "archiver/ArchiveLock.h"
#include "archiver/ArchiveReader.h"
#include "archiver/Destination.h"
#include "archiver/EntryNames.h"
#include "platform/Paths.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

namespace {

QByteArray storedName(archive_entry* entry) {
    if (const char* raw = archive_entry_pathname(entry))
        return QByteArray(raw);
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QByteArray(utf8);
    return {};
}

QByteArray storedLink(const char* raw, const char* utf8) {
    return raw ? QByteArray(raw) : QByteArray(utf8);
}

// The bytes the entry fills in its file: its size, less the holes of a sparse entry.
qint64 bytesToWrite(archive_entry* entry) {
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
        archive_entry_hardlink_utf8(entry) || !archive_entry_size_is_set(entry))
        return 0;
    if (archive_entry_sparse_reset(entry) == 0)
        return archive_entry_size(entry);
    qint64 bytes = 0;
    la_int64_t offset = 0;
    la_int64_t length = 0;
    while (archive_entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK)
        bytes += length;
    return bytes;
}

// Reads every header once before anything is written: a file that is not an archive, or one
// whose headers are damaged, is refused with nothing extracted. Returns the bytes the entries
// fill, for the check of the space at the destination.
qint64 survey(const QString& archivePath) {
    ArchiveReader reader(archivePath);
    qint64 entries = 0;
    qint64 bytes = 0;
    QByteArray last;
    try {
        while (archive_entry* entry = reader.next()) {
            ++entries;
            bytes += bytesToWrite(entry);
            last = storedName(entry);
        }
    } catch (const Failure& failure) {
        if (last.isEmpty())
            throw;
        throw Failure(failure.code(),
                      QStringLiteral("nothing extracted: the archive cannot be read after the "
                                     "entry \"%1\": %2")
                          .arg(printableBytes(last), reader.error()));
    }
    if (entries == 0) {
        const QString format = reader.formatName();
        throw Failure(ExitFatal, format.isEmpty()
                                     ? QStringLiteral("not an archive: no entry can be read from it")
                                     : QStringLiteral("not an archive: no entry can be read from it "
                                                      "(its start looks like %1)")
                                           .arg(format));
    }
    return bytes;
}

class Extractor {
  public:
    Extractor(ArchiveReader& reader, Destination& destination, const Reporter& reporter, bool overwrite)
        : m_reader(reader), m_destination(destination), m_reporter(reporter), m_overwrite(overwrite) {}

    // Extracts the current entry; throws Skip when it is passed over.
    void extract(archive_entry* entry) {
        const QByteArray name = storedName(entry);
        const QByteArray hardlink =
            storedLink(archive_entry_hardlink(entry), archive_entry_hardlink_utf8(entry));
        const mode_t type = archive_entry_filetype(entry);
        const CheckedName checked = checkStoredName(name);
        if (!checked.refusal.isEmpty()) {
            // A bare "./" folder entry names the destination itself.
            if (type == AE_IFDIR && checked.refusal == QLatin1String("empty name"))
                return;
            throw Skip{true, checked.refusal};
        }
        const QByteArrayList& parts = checked.parts;
        if (type == AE_IFDIR && hardlink.isEmpty()) {
            m_destination.folder(parts, parts.size(), true);
            return;
        }
        Destination::Folder* parent = m_destination.folder(parts, parts.size() - 1, true);
        const Destination::Place place = m_destination.place(parent, parts.last());
        if (!place.earlierEntry.isEmpty() && place.earlierEntry != name)
            // Merging is right for a folder the phone reads without regard to letter case; it
            // is said, since the later entry's content is the one kept.
            m_reporter.line(QStringLiteral("entries \"%1\" and \"%2\" differ only in letter case: both are "
                                           "written to \"%3\", the later one is kept")
                                .arg(printableBytes(place.earlierEntry), printableBytes(name),
                                     m_destination.pathOf(parent, place.name)));
        if (!hardlink.isEmpty())
            writeHardlink(hardlink, place);
        else if (type == AE_IFREG)
            writeFile(entry, place);
        else if (type == AE_IFLNK)
            writeSymlink(storedLink(archive_entry_symlink(entry), archive_entry_symlink_utf8(entry)), place);
        else
            throw Skip{true, QStringLiteral("special file")};
        m_destination.wrote(place, name);
    }

  private:
    void writeFile(archive_entry* entry, const Destination::Place& place) {
        mode_t perm = archive_entry_perm(entry) & 0777;
        if (perm == 0)
            perm = 0644;
        const Destination::OpenFile opened = m_destination.openFile(place, perm, m_overwrite);
        const int fd = opened.fd;
        if (fd < 0)
            return;
        const QString shown = m_destination.pathOf(place.folder, place.name);
        // A failed entry leaves no file that looks complete.
        auto abandon = [&](const QString& reason) {
            ::close(fd);
            m_destination.remove(place);
            throw Skip{false, reason + QStringLiteral("; the partial file was removed")};
        };
        // The earlier content of a file written over in place is cut off from `at` on, so that
        // nothing of it is left where the entry writes nothing (its end, a sparse entry's holes).
        qint64 stale = opened.staleBytes;
        auto cutStale = [&](qint64 at) {
            if (stale <= at)
                return;
            if (::ftruncate(fd, at) != 0)
                abandon(QStringLiteral("cannot write \"%1\": %2").arg(shown, systemReason()));
            stale = at;
        };
        qint64 end = 0;
        for (;;) {
            ArchiveReader::Block block;
            const ArchiveReader::Status status = m_reader.read(&block);
            if (status == ArchiveReader::Status::End)
                break;
            if (status != ArchiveReader::Status::Data)
                abandon(QStringLiteral("cannot read the entry: ") + m_reader.error());
            if (block.offset > end)
                cutStale(end);
            // At its offset: the gap a sparse entry leaves before it stays a hole.
            const char* data = static_cast<const char*>(block.data);
            size_t left = block.size;
            qint64 at = block.offset;
            while (left > 0) {
                const ssize_t written = ::pwrite(fd, data, left, at);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    abandon(QStringLiteral("cannot write \"%1\": %2").arg(shown, systemReason()));
                data += written;
                left -= size_t(written);
                at += written;
            }
            end = std::max(end, at);
        }
        cutStale(end);
        if (archive_entry_size_is_set(entry)) {
            const qint64 declared = archive_entry_size(entry);
            // A sparse entry may end in a hole: the file is extended to its size without data.
            if (end < declared && archive_entry_sparse_count(entry) > 0) {
                if (::ftruncate(fd, declared) != 0)
                    abandon(QStringLiteral("cannot write \"%1\": %2").arg(shown, systemReason()));
                end = declared;
            }
            if (end != declared)
                abandon(QStringLiteral("the entry holds %1 bytes, but the archive declares %2")
                            .arg(end)
                            .arg(declared));
        }
        if (archive_entry_mtime_is_set(entry)) {
            const struct timespec times[2] = {{0, UTIME_NOW},
                                              {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(fd, times);
        }
        if (::close(fd) != 0) {
            const QString reason = systemReason();
            m_destination.remove(place);
            throw Skip{
                false,
                QStringLiteral("cannot write \"%1\": %2; the partial file was removed").arg(shown, reason)};
        }
        m_destination.finished();
    }

    // A link is made only when it points inside the destination: a relative target made of
    // leading ".." steps and then plain names, which can be checked against the folder it is
    // made in without knowing what those names will turn out to be.
    void writeSymlink(const QByteArray& linkTarget, const Destination::Place& place) {
        const QString shownTarget = printableBytes(linkTarget);
        if (linkTarget.isEmpty())
            throw Skip{true, QStringLiteral("link without a target")};
        if (linkTarget.startsWith('/') || linkTarget.startsWith('\\') ||
            (linkTarget.size() >= 2 && linkTarget.at(1) == ':'))
            throw Skip{true, QStringLiteral("link to \"%1\" outside the destination").arg(shownTarget)};
        int up = 0;
        bool descending = false;
        const QByteArrayList parts = storedComponents(linkTarget);
        for (const QByteArray& part : parts) {
            if (part == "..") {
                if (descending)
                    throw Skip{true, QStringLiteral("link to \"%1\": \"..\" after a name").arg(shownTarget)};
                ++up;
            } else {
                descending = true;
            }
        }
        if (up > Destination::depthOf(place.folder))
            throw Skip{true, QStringLiteral("link to \"%1\" outside the destination").arg(shownTarget)};
        m_destination.makeSymlink(place, parts.join('/'), m_overwrite);
    }

    // A hard link names another entry of the archive; it is made only to a regular file
    // inside the destination, one an earlier entry wrote or one that was there before.
    void writeHardlink(const QByteArray& linkName, const Destination::Place& place) {
        const CheckedName checked = checkStoredName(linkName);
        const QString shown = printableBytes(linkName);
        if (!checked.refusal.isEmpty())
            throw Skip{true, QStringLiteral("hard link to \"%1\" outside the destination").arg(shown)};
        const Skip notAFile{
            true, QStringLiteral("hard link to \"%1\", which is not a file in the destination").arg(shown)};
        Destination::Folder* folder = nullptr;
        try {
            folder = m_destination.folder(checked.parts, checked.parts.size() - 1, false);
        } catch (const Skip&) {
            throw notAFile;
        }
        if (!folder)
            throw notAFile;
        const Destination::Place existing = m_destination.place(folder, checked.parts.last());
        if (!m_destination.isRegularFile(existing))
            throw notAFile;
        m_destination.makeHardlink(place, existing, m_overwrite);
    }

    ArchiveReader& m_reader;
    Destination& m_destination;
    const Reporter& m_reporter;
    bool m_overwrite;
};

// libarchive turns the local times a ZIP stores into time stamps with mktime, which looks at
// /etc/localtime again on every call while TZ is unset. Named once, the same zone is read once.
void readTimeZoneOnce() {
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
}

// The destination is a folder the user named: used as given, '\\' being part of a name, but for
// one trailing '\\', which in the archiver's command line marks the name as a folder.
QString destinationFolderOf(const QString& given) {
    return platform::trimTrailingSeparators(given.endsWith(QLatin1Char('\\')) ? given.chopped(1) : given);
}

int extract(const QString& archivePath, const QString& destinationFolder, const Reporter& reporter,
            bool overwrite) {
    struct stat info;
    if (::stat(encoded(archivePath).constData(), &info) != 0)
        throw Failure(ExitFatal, QStringLiteral("cannot open the archive: ") + systemReason());
    if (!S_ISREG(info.st_mode))
        throw Failure(ExitFatal, QStringLiteral("the archive is not a regular file"));
    if (info.st_size == 0)
        throw Failure(ExitFatal, QStringLiteral("not an archive: the file is empty"));

    readTimeZoneOnce();
    // Waits for an add on the same archive to finish, so the newest archive is extracted.
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Shared);
    const qint64 bytes = survey(archivePath);

    // Created only once the archive is known to be one.
    const QString given = destinationFolderOf(destinationFolder);
    makeFolders(given);
    Destination destination(given);
    const qint64 free = destination.freeBytes();
    if (free >= 0 && bytes > free)
        throw Failure(ExitFatal,
                      QStringLiteral("not enough space in \"%1\": the archive unpacks to %2 bytes, "
                                     "and %3 bytes are free")
                          .arg(given)
                          .arg(bytes)
                          .arg(free));

    ArchiveReader reader(archivePath);
    Extractor extractor(reader, destination, reporter, overwrite);
    int refused = 0;
    int failed = 0;
    const auto summary = [&] {
        if (refused + failed > 0)
            reporter.line(QStringLiteral("%1 entries not extracted").arg(refused + failed));
    };
    for (;;) {
        archive_entry* entry = nullptr;
        try {
            entry = reader.next();
        } catch (const Failure&) {
            summary();
            throw;
        }
        if (!entry)
            break;
        try {
            extractor.extract(entry);
        } catch (const Skip& skip) {
            reporter.line(
                QStringLiteral("%1 \"%2\": %3")
                    .arg(skip.refused ? QStringLiteral("refused entry") : QStringLiteral("cannot extract"),
                         printableBytes(storedName(entry)), skip.reason));
            ++(skip.refused ? refused : failed);
        }
        if (!reader.usable()) {
            summary();
            throw Failure(ExitFatal,
                          QStringLiteral("the archive is damaged, extraction stopped: ") + reader.error());
        }
    }
    if (refused + failed == 0)
        return ExitSuccess;
    summary();
    return failed > 0 ? ExitFatal : ExitWarning;
}

} // namespace

int runExtract(const CommandLine& line, const Reporter& reporter) {
    return extract(platform::toNative(line.archive), line.target, reporter, line.overwrite);
}

int extractArchive(const QString& archivePath, const QString& destinationFolder, const Reporter& reporter,
                   bool overwrite) {
    try {
        return extract(platform::toNative(archivePath), destinationFolder, reporter, overwrite);
    } catch (const Failure& failure) {
        reporter.line(failure.reason());
        return failure.code();
    }
}

} // namespace archiver
