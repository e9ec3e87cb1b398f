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

// Until the archiver lists archives itself: unzip -v gives sizes and CRCs too.
ArchiveListing listWithUnzip(const QString& archive) {
    ArchiveListing listing;
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-v"), archive});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        listing.message = archive + QStringLiteral(": cannot be listed");
        return listing;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    bool inTable = false;
    for (const QByteArray& line : lines) {
        if (line.startsWith("--------")) {
            if (inTable)
                break;
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8)
            continue;
        ArchiveEntry entry;
        entry.size = fields.at(0).toLongLong();
        entry.crc = fields.at(6).toUInt(nullptr, 16);
        const qsizetype nameAt = line.indexOf(fields.at(6)) + 10;
        entry.name = QString::fromUtf8(line.mid(nameAt));
        entry.type = entry.name.endsWith(QLatin1Char('/')) ? 'd' : 'f';
        listing.entries.append(entry);
    }
    listing.ok = true;
    return listing;
}

ArchiveListing listArchive(const Locations& where, const QString& archive) {
    if (qEnvironmentVariableIsSet("ROMSWEEP_LIST_WITH_UNZIP"))
        return listWithUnzip(archive);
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
