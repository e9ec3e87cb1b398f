#include "commands/ArchiveEntries.h"

#include "archiver/ArchiveListing.h"
#include "archiver/Common.h"
#include "commands/Archiver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cctype>
#include <limits>

namespace commands {

namespace {

std::optional<QByteArray> unescaped(const QByteArray& field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype at = 0; at < field.size(); ++at) {
        const char byte = field.at(at);
        if (byte != '\\') {
            bytes.append(byte);
            continue;
        }
        if (++at >= field.size())
            return std::nullopt;
        switch (field.at(at)) {
        case '\\': bytes.append('\\'); break;
        case 't': bytes.append('\t'); break;
        case 'n': bytes.append('\n'); break;
        case 'r': bytes.append('\r'); break;
        case 'x': {
            if (at + 2 >= field.size() || !isxdigit(uchar(field.at(at + 1))) ||
                !isxdigit(uchar(field.at(at + 2))))
                return std::nullopt;
            bytes.append(char(QByteArray::fromHex(field.mid(at + 1, 2)).at(0)));
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<ArchiveEntry> parsedLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 5 || fields[0].size() != 1 || !QByteArrayLiteral("fdl").contains(fields[0][0]))
        return std::nullopt;
    ArchiveEntry entry;
    entry.type = fields[0][0];
    bool ok = false;
    entry.size = fields[1].toLongLong(&ok);
    if (!ok || entry.size < 0)
        return std::nullopt;
    if (fields[2] != "-") {
        if (fields[2].size() != 8)
            return std::nullopt;
        const quint32 crc = fields[2].toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        entry.crc = crc;
    }
    entry.modified = QDateTime::fromString(QString::fromLatin1(fields[3]), Qt::ISODate);
    if (!entry.modified.isValid() || !fields[3].endsWith('Z'))
        return std::nullopt;
    const std::optional<QByteArray> name = unescaped(fields[4]);
    if (!name || name->isEmpty())
        return std::nullopt;
    entry.name = QFile::decodeName(*name);
    return entry;
}

// Our archiver lists a ZIP archive from its central directory alone; that reading is done here
// with the archiver's own code, as its list command does it, under the same lock. Return lists
// every archive before it extracts, and a process for each cost more than the reading. Nothing
// when the entries are not what the list command would print and parseArchiveListing take
// (another format, a failure, a name or time it could not carry): the archiver is asked then,
// and its messages say why.
std::optional<ArchiveListing> ownZipListing(const QString& archive) {
    std::optional<std::vector<archiver::DirectoryEntry>> entries;
    try {
        entries = archiver::readListing(platform::bytes::toNative(QFile::encodeName(archive).toStdString()));
    } catch (const archiver::Failure&) {
        return std::nullopt;
    }
    if (!entries)
        return std::nullopt;
    constexpr qint64 kYear1000 = -30610224000; // the times an ISO date with four digits holds
    constexpr qint64 kYear10000 = 253402300800;
    ArchiveListing listing;
    listing.entries.reserve(qsizetype(entries->size()));
    for (const archiver::DirectoryEntry& read : *entries) {
        if (read.name.empty() || read.size > std::uint64_t(std::numeric_limits<qint64>::max()) ||
            read.mtime < kYear1000 || read.mtime >= kYear10000)
            return std::nullopt;
        ArchiveEntry entry;
        entry.name = QFile::decodeName(QByteArray(read.name.data(), qsizetype(read.name.size())));
        entry.type = read.type;
        entry.size = qint64(read.size);
        entry.crc = read.crc;
        entry.modified = QDateTime::fromSecsSinceEpoch(read.mtime, Qt::UTC);
        listing.entries.append(entry);
    }
    listing.ok = true;
    return listing;
}

} // namespace

ArchiveListing parseArchiveListing(const QByteArray& output, const QString& archive) {
    ArchiveListing listing;
    QList<QByteArray> lines = output.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        const std::optional<ArchiveEntry> entry = parsedLine(line);
        if (!entry) {
            listing.entries.clear();
            listing.message = QStringLiteral("%1: the archiver's listing has a line that cannot be read: %2")
                                  .arg(archive, QString::fromUtf8(line));
            return listing;
        }
        listing.entries.append(*entry);
    }
    listing.ok = true;
    return listing;
}

ArchiveListing listArchive(const Locations& where, const QString& archive) {
    ArchiveListing listing;
    const QString program = archiverProgram(where);
    if (where.archiver.isEmpty() && QFileInfo(program).isExecutable())
        if (std::optional<ArchiveListing> own = ownZipListing(archive))
            return *own;
    QProcess process;
    process.start(program, {QStringLiteral("l"), archive});
    if (!process.waitForStarted(10000)) {
        listing.message = QStringLiteral("%1: the archiver %2 could not be started: %3")
                              .arg(archive, program, process.errorString());
        return listing;
    }
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The archiver's own lines name the archive and the reason.
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        listing.message = !errors.isEmpty() ? errors
                          : process.exitStatus() != QProcess::NormalExit
                              ? QStringLiteral("%1: the archiver stopped unexpectedly").arg(archive)
                              : QStringLiteral("%1: the archiver ended with exit code %2")
                                    .arg(archive)
                                    .arg(process.exitCode());
        return listing;
    }
    return parseArchiveListing(process.readAllStandardOutput(), archive);
}

} // namespace commands
