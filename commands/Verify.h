#pragma once
// Whether the backups hold what the firmware holds: each item's archive compared with the
// firmware, file by file, on size and CRC-32, for the files Backup packs for the item (its
// listed files and the fixed folders that go with it). Also what a Return would write, and
// Delete restricted to the files an archive holds unchanged.
#include "catalogue/Selection.h"
#include "commands/ArchiveEntries.h"
#include "commands/Delete.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace commands {

// A firmware file against the archive entry of the same name.
enum class BackupState {
    Same,        // the entry has its size and CRC-32
    Differs,     // the file changed since the backup (or the entry carries no CRC to tell)
    NotInBackup, // no entry of that name: Delete would lose the file
    Unreadable,  // the file could not be read to compare it (see `reason`)
};

struct CheckedFile {
    QString path; // full firmware path in its real spelling
    qint64 size = 0;
    BackupState state = BackupState::NotInBackup;
    QString reason; // when Unreadable: the system's reason
};

struct ItemVerification {
    std::size_t item = 0; // catalogue index
    QString archiveName;
    QString archive;             // its path
    bool archiveMissing = false; // no archive file: every file is NotInBackup
    QString archiveError;        // the archive exists but could not be listed: the message
    // The files Backup packs for the item, each once, in walk order, with their state.
    QList<CheckedFile> files;
    int same = 0;             // files and other entries the firmware holds unchanged
    QStringList differs;      // full firmware paths, as in `files` and for other entries
    QStringList notInBackup;  // full firmware paths
    QStringList onlyInBackup; // entries the firmware lacks, as full paths Return would create
    QList<CheckedFile> unreadable;

    // Every file the firmware holds for the item is in the archive unchanged.
    bool holdsEveryFile() const {
        return archiveError.isEmpty() && differs.isEmpty() && notInBackup.isEmpty() && unreadable.isEmpty();
    }
};

struct VerifyReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was compared
    QList<ItemVerification> items;                  // the ticked items in catalogue order
    // A list file that could not be read: the walk stopped there; nothing is compared.
    std::optional<platform::FileError> failure;

    bool ok() const;
};

// Compares every ticked item's archive with the firmware. Reads only: the firmware, the lists
// and the archives' listings.
VerifyReport verifySelected(const Locations& where, const catalogue::Selection& selection);

// What Return would write from one archive: each entry as the firmware path it lands on.
struct ArchivePreview {
    std::size_t item = 0;
    QString archiveName;
    QString archive;
    bool missing = false;    // no such archive: Return reports it and writes nothing
    QString archiveError;    // could not be listed: the message
    QStringList create;      // entries the firmware lacks
    QStringList overwrite;   // entries whose firmware file differs from them
    int same = 0;            // entries the firmware already holds unchanged
    QList<CheckedFile> unreadable; // firmware files that could not be read to compare (overwritten)
    QStringList refused;           // entry names extraction refuses, as they would land outside
};

struct RestorePreview {
    FirmwareCheck firmware = FirmwareCheck::Usable;
    QList<ArchivePreview> items; // in the order Return visits them

    bool ok() const;
};

RestorePreview previewRestore(const Locations& where, const catalogue::Selection& selection);

// A listed file that Delete --verified leaves in place, and why.
struct KeptFile {
    QString path;
    QString reason;
};

struct VerifiedDeleteReport : DeleteReport {
    QList<KeptFile> kept; // files the firmware holds that no archive holds unchanged
    QList<ItemVerification> verified;
};

// Delete of the items in `selection` that removes only the files their item's archive holds
// unchanged; every other listed file is kept and named. A fixed folder is never removed whole:
// its verified files go, then the folders left empty below it. A dry run reports the same and
// changes nothing.
// Files other programs need are kept as Delete keeps them, unless `choice` says Delete.
VerifiedDeleteReport deleteVerified(const Locations& where, const catalogue::Selection& selection,
                                    firmwaretree::DeleteMode mode = firmwaretree::DeleteMode::Delete,
                                    const firmwaretree::DeleteProgress& progress = {},
                                    ProtectedChoice choice = ProtectedChoice::Keep);

} // namespace commands
