#include "archiver/ExtractCommand.h"

#include "archiver/ArchiveLock.h"
#include "archiver/EntryNames.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QHash>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

namespace {

constexpr qsizetype BlockSize = 256 * 1024;

// Why one entry was not extracted. A refusal is the archive's doing (an unsafe name);
// a failure is the destination's (a write error, a file where a folder is needed).
struct Skip {
    bool refused;
    QString reason;
};

class Extractor {
  public:
    Extractor(archive* reader, QString destination, bool overwrite)
        : m_reader(reader), m_destination(std::move(destination)), m_overwrite(overwrite),
          m_buffer(BlockSize, Qt::Uninitialized) {}

    // Extracts the current entry; throws Skip when it is passed over.
    void extract(archive_entry* entry) {
        const QString name = entryPathname(entry);
        const QString hardlink = entryHardlink(entry);
        const mode_t type = archive_entry_filetype(entry);
        const CheckedName checked = checkStoredName(name);
        if (!checked.refusal.isEmpty()) {
            // A bare "./" folder entry names the destination itself.
            if (type == AE_IFDIR && checked.refusal == QLatin1String("empty name"))
                return;
            throw Skip{true, checked.refusal};
        }
        if (type == AE_IFDIR && hardlink.isEmpty()) {
            folderFor(checked.parts, checked.parts.size());
            return;
        }
        const QString parent = folderFor(checked.parts, checked.parts.size() - 1);
        const QString target = placeFor(parent, checked.parts.last());
        if (!hardlink.isEmpty())
            writeHardlink(hardlink, parent, target);
        else if (type == AE_IFREG)
            writeFile(entry, parent, target);
        else if (type == AE_IFLNK)
            writeSymlink(entrySymlink(entry), parent, target);
        else
            throw Skip{true, QStringLiteral("special file")};
    }

  private:
    // The real folder for the first `count` components, created where missing. Existing
    // folders are found whatever their letter case; a link among them is followed only
    // while it stays inside the destination.
    QString folderFor(const QStringList& parts, qsizetype count) {
        QString current = m_destination;
        for (qsizetype i = 0; i < count; ++i) {
            const QString wanted = joinPath(current, parts.at(i));
            QString found = lookup(current, parts.at(i));
            if (found.isEmpty()) {
                if (::mkdir(encoded(wanted).constData(), 0777) != 0 && errno != EEXIST)
                    throw Skip{false,
                               QStringLiteral("cannot create folder \"%1\": %2").arg(wanted, systemReason())};
                m_resolver.clear();
                found = m_resolver.resolve(wanted);
                if (found.isEmpty())
                    throw Skip{false, QStringLiteral("cannot create folder \"%1\"").arg(wanted)};
            }
            struct stat info;
            if (::lstat(encoded(found).constData(), &info) != 0)
                throw Skip{false, QStringLiteral("cannot read \"%1\": %2").arg(found, systemReason())};
            if (S_ISLNK(info.st_mode)) {
                const QString real = canonical(found);
                if (real.isEmpty() || !isWithin(real, m_destination))
                    throw Skip{
                        true,
                        QStringLiteral("\"%1\" is a link that leads outside the destination").arg(found)};
                found = real;
                if (::stat(encoded(found).constData(), &info) != 0)
                    throw Skip{false, QStringLiteral("cannot read \"%1\": %2").arg(found, systemReason())};
            }
            if (!S_ISDIR(info.st_mode))
                throw Skip{false, QStringLiteral("\"%1\" is a file, not a folder").arg(found)};
            current = found;
        }
        return current;
    }

    // The path to write a file of this name to: an existing namesake in any letter case
    // is overwritten in place, so no second spelling appears.
    QString placeFor(const QString& parent, const QString& name) {
        const QString found = lookup(parent, name);
        if (found.isEmpty())
            return joinPath(parent, name);
        return joinPath(parent, nameOf(found));
    }

    // The existing object `name` names in the real folder `parent`, letter case ignored: one
    // this run placed there, or what the resolver finds.
    QString lookup(const QString& parent, const QString& name) {
        const auto folder = m_placed.constFind(parent);
        if (folder != m_placed.constEnd()) {
            const auto found = folder->constFind(name.toLower());
            if (found != folder->constEnd())
                return joinPath(parent, found.value());
        }
        return m_resolver.resolve(joinPath(parent, name));
    }

    // Whether the place may be written: an existing folder never, an existing file only
    // with -o+. Returns false to keep what is there.
    bool mayReplace(const QString& target) {
        struct stat info;
        if (::lstat(encoded(target).constData(), &info) != 0)
            return true;
        if (S_ISDIR(info.st_mode))
            throw Skip{false, QStringLiteral("a folder \"%1\" is in the way").arg(target)};
        return m_overwrite;
    }

    // New content goes to a temporary file that is renamed over the target, so an existing
    // link at the target is replaced, never written through.
    void placeTemporary(const QString& temporary, const QString& parent, const QString& target) {
        struct stat before;
        const bool existed = ::lstat(encoded(target).constData(), &before) == 0;
        const bool renamed = ::rename(encoded(temporary).constData(), encoded(target).constData()) == 0;
        const QString reason = renamed ? QString() : systemReason();
        if (!renamed)
            ::unlink(encoded(temporary).constData());
        clearTemporaryForSignals();
        if (!renamed) {
            throw Skip{false, QStringLiteral("cannot write \"%1\": %2").arg(target, reason)};
        }
        // A new name is remembered rather than dropping every listing: listing a large folder
        // again for each new file in it made extraction into a thinned firmware quadratic.
        // A replaced regular file keeps its name and what the listings say stays true; anything
        // else that was replaced (a link) may have been taken for a folder, so start afresh.
        if (!existed)
            m_placed[parent].insert(nameOf(target).toLower(), nameOf(target));
        else if (!S_ISREG(before.st_mode))
            m_resolver.clear();
    }

    QString temporaryName(const QString& parent) const {
        return joinPath(parent, QStringLiteral(".romsweep-XXXXXX"));
    }

    void writeFile(archive_entry* entry, const QString& parent, const QString& target) {
        if (!mayReplace(target))
            return;
        QByteArray pattern = encoded(temporaryName(parent));
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw Skip{false, QStringLiteral("cannot write in \"%1\": %2").arg(parent, systemReason())};
        const QString temporary = decoded(pattern.constData());
        setTemporaryForSignals(pattern);
        auto abandon = [&](const QString& reason) {
            ::close(fd);
            ::unlink(pattern.constData());
            clearTemporaryForSignals();
            throw Skip{false, reason};
        };
        for (;;) {
            const la_ssize_t got = archive_read_data(m_reader, m_buffer.data(), size_t(m_buffer.size()));
            if (got < 0)
                abandon(QStringLiteral("cannot read the entry: ") + archiveError(m_reader));
            if (got == 0)
                break;
            const char* data = m_buffer.constData();
            la_ssize_t left = got;
            while (left > 0) {
                const ssize_t written = ::write(fd, data, size_t(left));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0)
                    abandon(QStringLiteral("cannot write \"%1\": %2").arg(target, systemReason()));
                data += written;
                left -= written;
            }
        }
        mode_t perm = archive_entry_perm(entry) & 0777;
        if (perm == 0)
            perm = 0644;
        ::fchmod(fd, perm & ~currentUmask());
        if (archive_entry_mtime_is_set(entry)) {
            const struct timespec times[2] = {{0, UTIME_NOW},
                                              {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(fd, times);
        }
        if (::close(fd) != 0) {
            const QString reason = systemReason();
            ::unlink(pattern.constData());
            clearTemporaryForSignals();
            throw Skip{false, QStringLiteral("cannot write \"%1\": %2").arg(target, reason)};
        }
        placeTemporary(temporary, parent, target);
    }

    // A link is made only when it points inside the destination: a relative target made of
    // leading ".." steps and then plain names, which can be checked against the real folder
    // it is made in without knowing what those names will turn out to be.
    void writeSymlink(const QString& linkTarget, const QString& parent, const QString& target) {
        QString path = linkTarget;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty())
            throw Skip{true, QStringLiteral("link without a target")};
        if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
            throw Skip{true, QStringLiteral("link to \"%1\" outside the destination").arg(linkTarget)};
        QString reached = parent;
        bool descending = false;
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String("."))
                continue;
            if (part == QLatin1String("..")) {
                if (descending)
                    throw Skip{true, QStringLiteral("link to \"%1\": \"..\" after a name").arg(linkTarget)};
                reached = folderOf(reached);
            } else {
                descending = true;
                reached = joinPath(reached, part);
            }
        }
        if (!isWithin(reached, m_destination))
            throw Skip{true, QStringLiteral("link to \"%1\" outside the destination").arg(linkTarget)};
        if (!mayReplace(target))
            return;
        const QString temporary = uniqueTemporaryPath(parent);
        if (::symlink(encoded(path).constData(), encoded(temporary).constData()) != 0)
            throw Skip{false, QStringLiteral("cannot create link \"%1\": %2").arg(target, systemReason())};
        placeTemporary(temporary, parent, target);
    }

    // A hard link names another entry of the archive; it is made only to a regular file
    // that is already inside the destination.
    void writeHardlink(const QString& linkName, const QString& parent, const QString& target) {
        const CheckedName checked = checkStoredName(linkName);
        if (!checked.refusal.isEmpty())
            throw Skip{true, QStringLiteral("hard link to \"%1\" outside the destination").arg(linkName)};
        QString existing = m_resolver.resolve(joinPath(m_destination, checked.parts.join(QLatin1Char('/'))));
        const QString real = existing.isEmpty() ? QString() : canonical(existing);
        struct stat info;
        if (real.isEmpty() || !isWithin(real, m_destination) ||
            ::lstat(encoded(real).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            throw Skip{
                true,
                QStringLiteral("hard link to \"%1\", which is not a file in the destination").arg(linkName)};
        if (!mayReplace(target))
            return;
        const QString temporary = uniqueTemporaryPath(parent);
        if (::link(encoded(real).constData(), encoded(temporary).constData()) != 0)
            throw Skip{false, QStringLiteral("cannot create link \"%1\": %2").arg(target, systemReason())};
        placeTemporary(temporary, parent, target);
    }

    // A free name for a link; mkstemp reserves it, and the link takes its place.
    QString uniqueTemporaryPath(const QString& parent) {
        QByteArray pattern = encoded(temporaryName(parent));
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw Skip{false, QStringLiteral("cannot write in \"%1\": %2").arg(parent, systemReason())};
        ::close(fd);
        ::unlink(pattern.constData());
        return decoded(pattern.constData());
    }

    archive* m_reader;
    QString m_destination;
    bool m_overwrite;
    QByteArray m_buffer;
    platform::PathResolver m_resolver;
    // Names this run created, by real folder -> lower-case name -> name: the resolver's
    // listings may have been made before they existed.
    QHash<QString, QHash<QString, QString>> m_placed;
};

QString destinationFolderOf(const QString& given) {
    return platform::trimTrailingSeparators(platform::toNative(given));
}

} // namespace

int runExtract(const CommandLine& line, const Reporter& reporter) {
    const QString archivePath = platform::toNative(line.archive);
    struct stat info;
    if (::stat(encoded(archivePath).constData(), &info) != 0)
        throw Failure(ExitFatal, QStringLiteral("cannot open the archive: ") + systemReason());
    if (!S_ISREG(info.st_mode))
        throw Failure(ExitFatal, QStringLiteral("the archive is not a regular file"));
    if (info.st_size == 0)
        throw Failure(ExitFatal, QStringLiteral("not an archive: the file is empty"));

    // Waits for an add on the same archive to finish, so the newest archive is extracted.
    installSignalCleanup();
    ArchiveLock lock(archivePath, ArchiveLock::Mode::Shared);
    ReadArchive reader = openForReading(archivePath);

    // Created only once the archive is known to open.
    const QString given = destinationFolderOf(line.target);
    makeFolders(given);
    const QString destination = canonical(given);
    if (destination.isEmpty())
        throw Failure(
            ExitFatal,
            QStringLiteral("cannot open the destination folder \"%1\": %2").arg(given, systemReason()));
    Extractor extractor(reader.get(), destination, line.overwrite);

    int refused = 0;
    int failed = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN) {
            if (refused + failed > 0)
                reporter.line(QStringLiteral("%1 entries not extracted").arg(refused + failed));
            throw Failure(ExitFatal, QStringLiteral("the archive is damaged, extraction stopped: ") +
                                         archiveError(reader.get()));
        }
        const QString name = entryPathname(entry);
        try {
            extractor.extract(entry);
        } catch (const Skip& skip) {
            reporter.line(
                QStringLiteral("%1 \"%2\": %3")
                    .arg(skip.refused ? QStringLiteral("refused entry") : QStringLiteral("cannot extract"),
                         name, skip.reason));
            ++(skip.refused ? refused : failed);
        }
    }
    if (refused + failed == 0)
        return ExitSuccess;
    reporter.line(QStringLiteral("%1 entries not extracted").arg(refused + failed));
    return failed > 0 ? ExitFatal : ExitWarning;
}

} // namespace archiver
