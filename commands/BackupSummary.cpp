#include "commands/BackupSummary.h"

#include "commands/ArchiveEntries.h"
#include "commands/Archiver.h"

#include <QFile>
#include <QMutexLocker>
#include <sys/stat.h>

namespace commands {

BackupSummary BackupSummaries::summary(const Locations& where, const QString& archiveName) {
    const QString archive = archivePath(where, archiveName);
    struct stat info;
    if (::stat(QFile::encodeName(archive).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const qint64 modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_cache.constFind(archive);
        if (found != m_cache.constEnd() && found->modifiedNs == modifiedNs && found->size == info.st_size)
            return found->summary;
    }
    BackupSummary summary;
    summary.exists = true;
    summary.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    const ArchiveListing listing = listArchive(where, archive);
    summary.readable = listing.ok;
    for (const ArchiveEntry& entry : listing.entries)
        summary.files += entry.type == 'f';
    QMutexLocker lock(&m_mutex);
    m_cache.insert(archive, {modifiedNs, qint64(info.st_size), summary});
    return summary;
}

QString backupLine(const BackupSummary& summary, const QString& manyFiles, const QString& oneFile,
                   const QString& unreadable, const QString& none) {
    if (!summary.exists)
        return none;
    const QString when = summary.modified.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!summary.readable)
        return QString(unreadable).replace(QLatin1String("%1"), when);
    return (summary.files == 1 ? oneFile : manyFiles).arg(when, QString::number(summary.files));
}

} // namespace commands
