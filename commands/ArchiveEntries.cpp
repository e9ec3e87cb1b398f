#include "commands/ArchiveEntries.h"

#include "commands/Archiver.h"

#include <QProcess>

namespace commands {

namespace {

QString unescaped(const QString& text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '\\' || i + 1 >= utf8.size()) {
            bytes.append(c);
            continue;
        }
        const char next = utf8.at(++i);
        if (next == 't')
            bytes.append('\t');
        else if (next == 'n')
            bytes.append('\n');
        else if (next == 'r')
            bytes.append('\r');
        else if (next == 'x' && i + 2 < utf8.size()) {
            bytes.append(char(utf8.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else
            bytes.append(next);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

ArchiveListing listArchive(const Locations& where, const QString& archive) {
    ArchiveListing listing;
    QProcess process;
    process.start(archiverProgram(where), {QStringLiteral("l"), archive});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        listing.message = error.isEmpty() ? archive + QStringLiteral(": cannot be listed") : error;
        return listing;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 5) {
            listing.message = archive + QStringLiteral(": unexpected listing line");
            return listing;
        }
        ArchiveEntry entry;
        entry.type = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
        entry.size = fields.at(1).toLongLong();
        if (fields.at(2) != "-")
            entry.crc = fields.at(2).toUInt(nullptr, 16);
        entry.modified = QDateTime::fromString(QString::fromLatin1(fields.at(3)), Qt::ISODate);
        entry.name = unescaped(QString::fromUtf8(fields.at(4)));
        listing.entries.append(entry);
    }
    listing.ok = true;
    return listing;
}

} // namespace commands
