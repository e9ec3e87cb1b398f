#include "commands/Verify.h"

#include "catalogue/Catalogue.h"
#include "commands/Archiver.h"
#include "commands/Backup.h"
#include "commands/Collect.h"
#include "commands/Restore.h"
#include "commands/Selection.h"
#include "firmwaretree/Delete.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace commands {

namespace {

// Names inside archives are compared as the phone compares them: letter case ignored.
QString folded(const QString& name) {
    return name.toCaseFolded();
}

// The state of the firmware file `path` against `entry` (none: the archive lacks it). The file
// is read only when the sizes agree and the entry has a CRC to compare with.
CheckedFile compareFile(const QString& path, const ArchiveEntry* entry) {
    CheckedFile file{path, 0, BackupState::NotInBackup, {}};
    // Non-blocking, so a pipe put in a file's place cannot stall the comparison.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.state = BackupState::Unreadable;
        file.reason = platform::systemReason(errno);
        return file;
    }
    struct stat info;
    const bool stated = ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        file.state = BackupState::Unreadable;
        file.reason = stated ? QStringLiteral("not a regular file") : platform::systemReason(errno);
        ::close(fd);
        return file;
    }
    file.size = info.st_size;
    if (!entry) {
        ::close(fd);
        return file;
    }
    if (entry->size != file.size || !entry->crc) {
        ::close(fd);
        file.state = BackupState::Differs;
        return file;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t kBlock = 1 << 20;
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    uLong crc = ::crc32(0, nullptr, 0);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.state = BackupState::Unreadable;
            file.reason = platform::systemReason(errno);
            ::close(fd);
            return file;
        }
        if (got == 0)
            break;
        crc = ::crc32(crc, buffer.get(), uInt(got));
        total += got;
    }
    ::close(fd);
    // A file that grew or shrank while it was read is not the one the archive holds.
    file.state = total == entry->size && quint32(crc) == *entry->crc ? BackupState::Same : BackupState::Differs;
    return file;
}

// The entries Return writes: files and links; folders only make room for them.
bool isWritten(const ArchiveEntry& entry) {
    return entry.type != 'd';
}

// The firmware folder as the resolver spells it, and a firmware path relative to it with '/'.
struct FirmwareRoot {
    QString onDisk;

    // Whether an entry's name keeps it below the firmware folder; extraction refuses the others
    // (absolute names, ".." components).
    bool holds(const ArchiveEntry& entry) const {
        const QString path = platform::cleanNative(onDisk + QLatin1Char('/') + entry.name);
        return !entry.name.startsWith(QLatin1Char('/')) && path != onDisk && platform::isWithin(path, onDisk);
    }
    QString relative(const QString& path) const {
        if (!onDisk.isEmpty() && path.size() > onDisk.size() + 1 && path.startsWith(onDisk) &&
            path.at(onDisk.size()) == QLatin1Char('/'))
            return path.mid(onDisk.size() + 1);
        return {};
    }
    // Where an entry lands: its real file when the firmware holds it in any letter case, else
    // its name below the deepest folder on its way the firmware has, as extraction reuses them.
    QString landing(const ArchiveEntry& entry, platform::PathResolver& resolver) const {
        const QString path = onDisk + QLatin1Char('/') + entry.name;
        if (const QString found = resolver.resolve(path); !found.isEmpty())
            return found;
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > onDisk.size();
             slash = path.lastIndexOf(QLatin1Char('/'), slash - 1)) {
            const QString folder = resolver.resolve(path.left(slash));
            if (!folder.isEmpty())
                return folder + path.mid(slash);
        }
        return path;
    }
};

// The listings of the ticked items' archives, each read by the archiver in a process of its own;
// they run beside the walk that finds the firmware's files. Nothing for an item without one.
class ArchiveListings {
  public:
    ArchiveListings(const Locations& where, const catalogue::Selection& selection) {
        for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
            if (!selection.isTicked(catalogue::kCatalogue[i].checkBox))
                continue;
            const QString archive =
                archivePath(where, platform::toQString(catalogue::kCatalogue[i].archiveName));
            if (platform::existsAsFile(archive))
                m_wanted.push_back({i, archive});
        }
        m_listings.resize(m_wanted.size());
        const std::size_t threads = std::min<std::size_t>(m_wanted.size(), 4);
        for (std::size_t t = 0; t < threads; ++t)
            m_threads.emplace_back([this, where, t, threads] {
                for (std::size_t k = t; k < m_wanted.size(); k += threads)
                    m_listings[k] = listArchive(where, m_wanted[k].archive);
            });
    }
    ~ArchiveListings() { wait(); }

    // The listing of item `index`'s archive, or null when it had none.
    const ArchiveListing* of(std::size_t index) {
        wait();
        for (std::size_t k = 0; k < m_wanted.size(); ++k)
            if (m_wanted[k].item == index)
                return &m_listings[k];
        return nullptr;
    }

  private:
    void wait() {
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }
    struct Wanted {
        std::size_t item;
        QString archive;
    };
    std::vector<Wanted> m_wanted;
    std::vector<ArchiveListing> m_listings;
    std::vector<std::thread> m_threads;
};

// A compared file in the item's findings.
void tally(ItemVerification& item, const CheckedFile& file) {
    switch (file.state) {
    case BackupState::Same:
        ++item.same;
        break;
    case BackupState::Differs:
        item.differs.append(file.path);
        break;
    case BackupState::NotInBackup:
        if (item.archiveError.isEmpty()) // else the archive's own failure says it all
            item.notInBackup.append(file.path);
        break;
    case BackupState::Unreadable:
        item.unreadable.append(file);
        break;
    }
}

ItemVerification verifyItem(const BackupItemReport& planned, const ArchiveListing* archived,
                            const FirmwareRoot& root, platform::PathResolver& resolver) {
    ItemVerification item;
    item.item = planned.item;
    item.archiveName = planned.archiveName;
    item.archive = planned.archive;

    QSet<QString> seen;
    QStringList files;
    for (const QString& file : planned.files)
        if (!seen.contains(file)) {
            seen.insert(file);
            files.append(file);
        }

    static const ArchiveListing kNone;
    const ArchiveListing& listing = archived ? *archived : kNone;
    item.archiveMissing = !archived;
    if (archived && !listing.ok)
        item.archiveError = listing.message;
    QHash<QString, qsizetype> byName; // folded entry name -> index of the first entry of that name
    for (qsizetype i = 0; i < listing.entries.size(); ++i)
        if (isWritten(listing.entries.at(i)))
            byName.insert(folded(listing.entries.at(i).name), i); // a later namesake replaces it
    QList<bool> matched(listing.entries.size(), false);

    for (const QString& path : files) {
        const ArchiveEntry* entry = nullptr;
        const auto found = byName.constFind(folded(root.relative(path)));
        if (found != byName.constEnd()) {
            entry = &listing.entries.at(*found);
            matched[*found] = true;
        }
        const CheckedFile file = compareFile(path, entry);
        tally(item, file);
        item.files.append(file);
    }
    // Entries no listed file matched: the firmware holds them elsewhere in the tree, or lacks
    // them and Return would create them.
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntry& entry = listing.entries.at(i);
        if (matched.at(i) || !isWritten(entry) || byName.value(folded(entry.name)) != i || !root.holds(entry))
            continue;
        const QString path = root.landing(entry, resolver);
        if (!resolver.isFile(path)) {
            item.onlyInBackup.append(path);
            continue;
        }
        tally(item, compareFile(path, &entry));
    }
    return item;
}

} // namespace

bool VerifyReport::ok() const {
    if (firmware != FirmwareCheck::Usable || failure)
        return false;
    return std::all_of(items.begin(), items.end(),
                       [](const ItemVerification& item) { return item.holdsEveryFile(); });
}

VerifyReport verifySelected(const Locations& where, const catalogue::Selection& selection) {
    VerifyReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    ArchiveListings listings(where, selection);
    // The files Backup would pack, found by Backup's own walk, so names map as it archives them.
    const BackupReport planned = planBackup(where, selection);
    report.firmware = planned.firmware;
    report.failure = planned.failure;
    if (report.firmware != FirmwareCheck::Usable || report.failure)
        return report;
    platform::PathResolver resolver;
    const FirmwareRoot root{resolver.resolve(where.firmware)};
    for (const BackupItemReport& item : planned.items)
        report.items.append(verifyItem(item, listings.of(item.item), root, resolver));
    return report;
}

bool RestorePreview::ok() const {
    if (firmware != FirmwareCheck::Usable)
        return false;
    return std::all_of(items.begin(), items.end(), [](const ArchivePreview& item) {
        return !item.missing && item.archiveError.isEmpty() && item.unreadable.isEmpty() && item.refused.isEmpty();
    });
}

RestorePreview previewRestore(const Locations& where, const catalogue::Selection& selection) {
    RestorePreview preview;
    const RestoreReport planned = planRestore(where, selection);
    preview.firmware = planned.firmware;
    if (preview.firmware != FirmwareCheck::Usable)
        return preview;
    ArchiveListings listings(where, selection);
    platform::PathResolver resolver;
    const FirmwareRoot root{resolver.resolve(where.firmware)};
    for (const RestoreItemReport& planItem : planned.items) {
        ArchivePreview item;
        item.item = planItem.item;
        item.archiveName = planItem.archiveName;
        item.archive = planItem.archive;
        const ArchiveListing* listed = listings.of(item.item);
        item.missing = planItem.outcome == RestoreOutcome::Missing || !listed;
        if (!item.missing) {
            const ArchiveListing& listing = *listed;
            if (!listing.ok)
                item.archiveError = listing.message;
            for (const ArchiveEntry& entry : listing.entries) {
                if (!isWritten(entry))
                    continue;
                if (!root.holds(entry)) {
                    item.refused.append(entry.name);
                    continue;
                }
                const QString path = root.landing(entry, resolver);
                if (!resolver.status(path)) {
                    item.create.append(path);
                    continue;
                }
                const CheckedFile file = compareFile(path, &entry);
                if (file.state == BackupState::Same) {
                    ++item.same;
                    continue;
                }
                item.overwrite.append(path);
                if (file.state == BackupState::Unreadable)
                    item.unreadable.append(file);
            }
        }
        preview.items.append(item);
    }
    return preview;
}

namespace {

QString keptReason(const ItemVerification& item, const CheckedFile& file) {
    if (item.archiveMissing)
        return QStringLiteral("kept: no backup %1").arg(item.archive);
    if (!item.archiveError.isEmpty())
        return QStringLiteral("kept: its backup %1 could not be read").arg(item.archive);
    switch (file.state) {
    case BackupState::Differs:
        return QStringLiteral("kept: changed since its backup %1").arg(item.archive);
    case BackupState::NotInBackup:
        return QStringLiteral("kept: not in its backup %1").arg(item.archive);
    case BackupState::Unreadable:
        return QStringLiteral("kept: could not be read to compare it: %1").arg(file.reason);
    case BackupState::Same:
        break;
    }
    return {};
}

// Removes `folder` and every folder below it that holds nothing else; a dry run takes the
// files of `going` as gone and removes nothing. Links are never followed. True when `folder`
// itself is (or would be) removed.
bool pruneEmptyFolders(const QString& folder, const QSet<QString>& going, firmwaretree::DeleteMode mode) {
    bool empty = true;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!pruneEmptyFolders(path, going, mode))
                empty = false;
        } else if (!(mode == firmwaretree::DeleteMode::DryRun && going.contains(path))) {
            empty = false;
        }
    }
    if (!empty)
        return false;
    return mode == firmwaretree::DeleteMode::DryRun || ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

} // namespace

VerifiedDeleteReport deleteVerified(const Locations& where, const catalogue::Selection& selection,
                                    firmwaretree::DeleteMode mode, const firmwaretree::DeleteProgress& progress,
                                    ProtectedChoice choice) {
    VerifiedDeleteReport report;
    const VerifyReport verified = verifySelected(where, selection);
    report.firmware = verified.firmware;
    report.failure = verified.failure;
    if (report.firmware != FirmwareCheck::Usable || report.failure)
        return report;
    report.verified = verified.items;
    const CollectReport listed = collectSelected(where, selection);
    if (listed.failure) {
        report.failure = listed.failure;
        return report;
    }

    // Every file Backup packs, by its real path: the item that holds it unchanged, or one that
    // does not, for the reason it is kept.
    struct Checked {
        const ItemVerification* item;
        const CheckedFile* file;
    };
    QHash<QString, Checked> checked;
    for (const ItemVerification& item : report.verified)
        for (const CheckedFile& file : item.files) {
            auto it = checked.find(file.path);
            if (it == checked.end())
                checked.insert(file.path, {&item, &file});
            else if (file.state == BackupState::Same)
                *it = {&item, &file}; // held unchanged by one of the items that list it
        }

    platform::PathResolver resolver;
    QStringList lines;     // what Delete gets: the files held unchanged
    QSet<QString> decided; // real paths already passed to Delete or kept
    auto decide = [&](const QString& line, const QString& real) {
        if (decided.contains(real))
            return;
        decided.insert(real);
        const auto it = checked.constFind(real);
        if (it == checked.constEnd())
            report.kept.append({real, QStringLiteral("kept: Backup does not pack it")});
        else if (it->file->state != BackupState::Same)
            report.kept.append({real, keptReason(*it->item, *it->file)});
        else
            lines.append(line);
    };
    for (const ListEntry& entry : listed.entries) {
        const QString real = resolver.resolve(entry.path);
        if (real.isEmpty() || !resolver.isFile(real))
            continue; // nothing there, or no file: Delete passes it over as well
        decide(entry.path, real);
    }
    // The files of the fixed folders, which no list names.
    for (const ItemVerification& item : report.verified)
        for (const CheckedFile& file : item.files)
            decide(file.path, file.path);

    // Through the guard as every Delete; no fixed folder is removed whole.
    const DeleteReport deleted = deleteGuarded(where, lines, selection, ItemSet(), mode, progress, choice);
    if (deleted.failure) {
        report.failure = deleted.failure;
        return report;
    }
    static_cast<DeleteReport&>(report) = deleted;

    // Then the fixed folders, where nothing but emptied folders is left in them.
    QSet<QString> going;
    if (mode == firmwaretree::DeleteMode::DryRun)
        for (const QString& line : std::as_const(report.deleted))
            going.insert(resolver.resolve(line));
    const FirmwareRoot root{resolver.resolve(where.firmware)};
    for (const firmwaretree::FixedFolder& folder : firmwaretree::kFixedFolders) {
        if (!firmwaretree::removedWith(folder, selection))
            continue;
        const QString path = resolver.resolve(platform::firmwarePath(
            where.firmware, QString::fromLatin1(folder.relative.data(), qsizetype(folder.relative.size()))));
        const auto status = path.isEmpty() ? std::nullopt : resolver.status(path);
        if (!status || status->isLink || !status->isDirectory || root.relative(path).isEmpty())
            continue;
        const QString real = platform::realPath(path);
        if (real.isEmpty() || !platform::isWithin(real, platform::realPath(root.onDisk)))
            continue;
        if (pruneEmptyFolders(path, going, mode))
            report.removedFolders.append(path);
    }
    return report;
}

} // namespace commands
