#include "commands/ActionLog.h"

#include "catalogue/Catalogue.h"
#include "platform/FileDescriptor.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commands {

namespace {

using platform::FileDescriptor;

// A path may hold any character but NUL and '/'; a newline in one must not start a new line.
QString escaped(const QString& text) {
    const bool plain = std::none_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (plain) // nearly every path: shared, not copied
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString stamp(const QDateTime& when) {
    const int offset = when.offsetFromUtc() / 60;
    const int hours = qAbs(offset) / 60, minutes = qAbs(offset) % 60;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

platform::FileError logFailure(const QString& path, const QString& reason) {
    return platform::FileError(path, reason, QStringLiteral("Cannot write the log"));
}

bool writeAll(int fd, const QByteArray& text) {
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (put < 0 && errno != EINTR)
            return false;
        if (put > 0)
            done += put;
    }
    return true;
}

LogRecord recordHead(const QString& command, const Locations& where, const ItemSet& items,
                     FirmwareCheck firmware) {
    LogRecord record;
    record.command = command;
    record.firmware = where.firmware;
    for (const std::size_t index : items.indices())
        record.items.append(platform::toQString(catalogue::kCatalogue[index].archiveName));
    // The front ends check the folder first; a command handed an unusable one did nothing.
    switch (firmware) {
    case FirmwareCheck::Usable:
        break;
    case FirmwareCheck::Empty:
        record.lines.append({QStringLiteral("failed"), QStringLiteral("no firmware folder given")});
        break;
    case FirmwareCheck::Missing:
        record.lines.append({QStringLiteral("failed"), where.firmware + QStringLiteral(": does not exist")});
        break;
    case FirmwareCheck::NotAFolder:
        record.lines.append({QStringLiteral("failed"), where.firmware + QStringLiteral(": not a folder")});
        break;
    case FirmwareCheck::NotExact:
        record.lines.append({QStringLiteral("failed"), where.firmware + QStringLiteral(": not named exactly")});
        break;
    }
    return record;
}

void addLines(LogRecord& record, const QString& kind, const QStringList& paths) {
    for (const QString& path : paths)
        record.lines.append({kind, path});
}

QString failure(const QString& path, const QString& reason) {
    return path + QStringLiteral(": ") + reason;
}

// A file other programs need, and who: the whole list, so the log answers what broke.
QString neededBy(const ProtectedFile& file) {
    return file.path + QStringLiteral(": needed by ") + file.neededBy.join(QStringLiteral(", "));
}

} // namespace

LogRecord logRecord(const Locations& where, const ItemSet& items, const DeleteReport& report) {
    LogRecord record = recordHead(QStringLiteral("Delete"), where, items, report.firmware);
    record.counts =
        QStringLiteral("%1 files deleted, %2 not deleted, %3 outside the firmware, %4 folders removed")
            .arg(report.deleted.size())
            .arg(report.notDeleted.size())
            .arg(report.outside.size())
            .arg(report.removedFolders.size());
    if (!report.protectedKept.isEmpty() || !report.protectedDeleted.isEmpty())
        record.counts += QStringLiteral("; %1 files other programs need kept, %2 deleted")
                             .arg(report.protectedKept.size())
                             .arg(report.protectedDeleted.size());
    addLines(record, QStringLiteral("deleted"), report.deleted);
    addLines(record, QStringLiteral("removed"), report.removedFolders);
    for (const ProtectedFile& file : report.protectedKept)
        record.lines.append({QStringLiteral("kept"), neededBy(file)});
    for (const ProtectedFile& file : report.protectedDeleted)
        record.lines.append({QStringLiteral("deleted though needed"), neededBy(file)});
    for (qsizetype i = 0; i < report.notDeleted.size(); ++i)
        record.lines.append(
            {QStringLiteral("failed"), failure(report.notDeleted.at(i), report.notDeletedReasons.value(i))});
    for (const QString& path : report.outside)
        record.lines.append(
            {QStringLiteral("failed"), failure(path, QStringLiteral("outside the firmware folder"))});
    if (report.failure)
        record.lines.append(
            {QStringLiteral("failed"), failure(report.failure->file(), report.failure->reason())});
    return record;
}

LogRecord logRecord(const Locations& where, const ItemSet& items, const BackupReport& report) {
    LogRecord record = recordHead(QStringLiteral("Backup"), where, items, report.firmware);
    int written = 0, nothing = 0, failed = 0, existing = 0, staged = 0;
    for (const BackupItemReport& item : report.items) {
        existing += item.existing;
        staged += item.staged;
        switch (item.outcome) {
        case ArchiveOutcome::Written:
            ++written;
            record.lines.append(
                {QStringLiteral("written"), item.archive + QStringLiteral(" (%1 files)").arg(item.staged)});
            break;
        case ArchiveOutcome::NothingToKeep:
            ++nothing;
            record.lines.append({QStringLiteral("nothing to keep"), item.archive});
            break;
        case ArchiveOutcome::Failed:
            ++failed;
            record.lines.append({QStringLiteral("failed"), failure(item.archive, item.archiverMessage)});
            break;
        case ArchiveOutcome::Pending:
            ++failed;
            record.lines.append(
                {QStringLiteral("failed"), failure(item.archive, QStringLiteral("not archived"))});
            break;
        }
        for (const ops::MissedFile& missed : item.missed)
            record.lines.append({QStringLiteral("failed"),
                                 failure(where.firmware + platform::toNative(missed.path), missed.reason)});
    }
    if (report.failure)
        record.lines.append(
            {QStringLiteral("failed"), failure(report.failure->file(), report.failure->reason())});
    record.counts =
        QStringLiteral("%1 archives written, %2 with nothing to keep, %3 failed; %4 of %5 files staged")
            .arg(written)
            .arg(nothing)
            .arg(failed)
            .arg(staged)
            .arg(existing);
    return record;
}

LogRecord logRecord(const Locations& where, const ItemSet& items, const RestoreReport& report) {
    LogRecord record = recordHead(QStringLiteral("Return"), where, items, report.firmware);
    int extracted = 0, missing = 0, failed = 0;
    for (const RestoreItemReport& item : report.items) {
        switch (item.outcome) {
        case RestoreOutcome::Extracted:
            ++extracted;
            record.lines.append({QStringLiteral("extracted"), item.archive});
            break;
        case RestoreOutcome::Missing:
            ++missing;
            record.lines.append(
                {QStringLiteral("failed"), failure(item.archive, QStringLiteral("no such archive"))});
            break;
        case RestoreOutcome::Failed:
            ++failed;
            record.lines.append({QStringLiteral("failed"), failure(item.archive, item.archiverMessage)});
            break;
        case RestoreOutcome::Pending:
            ++failed;
            record.lines.append(
                {QStringLiteral("failed"), failure(item.archive, QStringLiteral("not extracted"))});
            break;
        }
    }
    record.counts = QStringLiteral("%1 archives extracted, %2 missing, %3 failed")
                        .arg(extracted)
                        .arg(missing)
                        .arg(failed);
    return record;
}

QByteArray formatRecord(const LogRecord& record, const QDateTime& when) {
    const QString head = stamp(when) + QLatin1Char(' ') + record.command + QLatin1Char(' ');
    QString text = head + QStringLiteral("firmware: ") + escaped(record.firmware) + QLatin1Char('\n');
    for (const QString& item : record.items)
        text += head + QStringLiteral("item: ") + escaped(item) + QLatin1Char('\n');
    text += head + QStringLiteral("counts: ") + record.counts + QLatin1Char('\n');
    for (const auto& [kind, line] : record.lines) { // a Delete writes thousands: no temporaries
        text += head;
        text += kind;
        text += QLatin1String(": ");
        text += escaped(line);
        text += QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

std::optional<platform::FileError> appendToLog(const QString& logPath, const QByteArray& text, qint64 limit) {
    QDir().mkpath(QFileInfo(logPath).absolutePath()); // a failure shows in open() below
    const QByteArray name = QFile::encodeName(logPath);
    const QByteArray old = QFile::encodeName(logPath + QStringLiteral(".1"));
    std::optional<platform::FileError> rotation;
    // Another process (the window beside the command line) may rotate the log between our open
    // and our lock; then the file we hold is the old one and we open again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Non-blocking, so a FIFO in the log's place is refused instead of waiting for a reader.
        FileDescriptor log(::open(name.constData(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
        if (log.get() < 0)
            return logFailure(logPath, platform::systemReason(errno));
        struct stat opened {};
        if (::fstat(log.get(), &opened) < 0)
            return logFailure(logPath, platform::systemReason(errno));
        if (!S_ISREG(opened.st_mode))
            return logFailure(logPath, QStringLiteral("not a regular file"));
        ::fcntl(log.get(), F_SETFL, O_WRONLY | O_APPEND);
        while (::flock(log.get(), LOCK_EX) < 0) {
            if (errno != EINTR)
                return logFailure(logPath, platform::systemReason(errno));
        }
        struct stat named {};
        if (::fstat(log.get(), &opened) < 0)
            return logFailure(logPath, platform::systemReason(errno));
        if (::stat(name.constData(), &named) < 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev)
            continue; // rotated meanwhile
        if (opened.st_size > 0 && opened.st_size + text.size() > limit && !rotation) {
            if (::rename(name.constData(), old.constData()) == 0)
                continue; // write into a fresh log
            // The record still goes into the long log; the caller hears why it was not rotated.
            rotation = platform::FileError(logPath + QStringLiteral(".1"), platform::systemReason(errno),
                                           QStringLiteral("Cannot rotate the log to"));
        }
        if (!writeAll(log.get(), text) || (::fdatasync(log.get()) < 0 && errno != EINVAL)) {
            const int error = errno;
            ::ftruncate(log.get(), opened.st_size); // leave no half record behind
            return logFailure(logPath, platform::systemReason(error));
        }
        if (::close(log.release()) < 0)
            return logFailure(logPath, platform::systemReason(errno));
        return rotation;
    }
    return logFailure(logPath, QStringLiteral("the log kept being replaced while it was written"));
}

std::optional<platform::FileError> writeRecord(const QString& logPath, const LogRecord& record) {
    return appendToLog(logPath, formatRecord(record, QDateTime::currentDateTime()));
}

} // namespace commands
