#pragma once
// The entries of a backup archive, as the archiver lists them.
#include "commands/Locations.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace commands {

struct ArchiveEntry {
    QString name;
    char type = 'f';
    qint64 size = 0;
    std::optional<quint32> crc;
    QDateTime modified;
};

struct ArchiveListing {
    bool ok = false;
    QString message;
    QList<ArchiveEntry> entries;
};

// Runs `<archiver> l <archive>` and parses it; message names the archive and the reason.
ArchiveListing listArchive(const Locations& where, const QString& archive);

} // namespace commands
