#pragma once
// What an archive holds, as the archiver lists it (`romsweep-archiver l`): the entries with
// their sizes, CRC-32 and times, read without unpacking anything.
#include "commands/Locations.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace commands {

struct ArchiveEntry {
    QString name; // as stored, '/' between components
    char type = 'f'; // 'f' file, 'd' folder, 'l' symbolic link
    qint64 size = 0;
    std::optional<quint32> crc; // none where the format stores none (tar, 7z folders)
    QDateTime modified;         // UTC
};

struct ArchiveListing {
    bool ok = false;
    QString message; // when not ok: names the archive and the reason
    QList<ArchiveEntry> entries;
};

// Runs `<archiver> l <archive>` (`archive` is the archive's path) and parses it; message names
// the archive and the reason.
ArchiveListing listArchive(const Locations& where, const QString& archive);

// The archiver's listing parsed: one line per entry, TYPE SIZE CRC MTIME NAME split by TABs,
// the name's "\\", "\t", "\n", "\r" and "\xHH" turned back into the bytes they stand for.
// A line that does not parse makes the listing not ok, naming `archive` and the line.
ArchiveListing parseArchiveListing(const QByteArray& output, const QString& archive);

} // namespace commands
