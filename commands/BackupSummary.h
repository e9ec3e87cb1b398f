#pragma once
// The line on an item's backup in its box's tooltip: when the archive was written and how many
// files it holds. Cheap enough for every hover: one stat of the archive, and its listing only
// when the archive changed since it was last listed.
#include "commands/Locations.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

namespace commands {

struct BackupSummary {
    bool exists = false;
    QDateTime modified; // the archive's modification time, local
    int files = 0;      // its file entries
    bool readable = true;
};

// Summaries of archives, each kept until its archive's modification time or size changes.
// Safe to use from several threads.
class BackupSummaries {
  public:
    BackupSummary summary(const Locations& where, const QString& archiveName);

  private:
    struct Cached {
        qint64 modifiedNs = 0;
        qint64 size = 0;
        BackupSummary summary;
    };
    QMutex m_mutex;
    QHash<QString, Cached> m_cache; // by archive path
};

// The tooltip line: `manyFiles` or, for one file, `oneFile`, with %1 the time
// ("16.12.2026 14:03") and %2 the number of files; `unreadable` with %1 the time when the
// archive cannot be listed; `none` without an archive.
QString backupLine(const BackupSummary& summary, const QString& manyFiles, const QString& oneFile,
                   const QString& unreadable, const QString& none);

} // namespace commands
