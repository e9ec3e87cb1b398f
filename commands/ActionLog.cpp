/*
 * Turns the reports of Delete, Backup and Return into blocks of text lines appended to a log file,
 * and reads that log back to find commands that did not finish. A logRecord() overload or the
 * CommandRecord constructor fills a LogRecord, formatRecord() makes its text and appendToLog()
 * writes it under a file lock. The constructor's record says "started" and names the process; a
 * later record of the same command and firmware supersedes it. unfinishedCommands() depends on the
 * line layout formatRecord() makes, so the two must change together: stamp width, one-word
 * command, kind, and the blank line that ends a block.
 */
#include "commands/ActionLog.h"

#include "catalogue/Catalogue.h"
#include "platform/FileDescriptor.h"
#include "platform/Paths.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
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
    // Only the control characters below 0x20 and 0x7f count as special; letters beyond ASCII pass
    // unchanged and become UTF-8 later. An escape character, 0x1b, comes out as the four
    // characters \x1b.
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

// Appends `text` escaped, in UTF-8; a line of printable ASCII, as nearly every path is, goes
// byte by byte.
void appendEscaped(QByteArray& out, const QString& text) {
    const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    bool plain = true; // one test for the whole line, which the compiler does many units at a time
    for (qsizetype i = 0; i < size; ++i)
        plain &= from[i] >= 0x20 && from[i] < 0x7f;
    // One unit outside 0x20 to 0x7e sends the whole text the slow way. That includes every
    // non-ASCII letter, since the copy below makes one byte of each UTF-16 unit and would cut it.
    if (!plain) {
        out += escaped(text).toUtf8();
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + size);
    char* to = out.data() + start;
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char(from[i]);
}

// Local time with its UTC offset, 26 characters for a four-digit year: 20 for date, time and
// blank, one for the sign, five for the offset. parseLine() skips exactly that many. The sign is
// taken from the whole offset before the split, so -210 minutes gives hours 3 and minutes 30,
// written -03:30, and -30 minutes still keeps its minus as -00:30.
QString stamp(const QDateTime& when) {
    const int offset = when.offsetFromUtc() / 60;
    const int hours = qAbs(offset) / 60, minutes = qAbs(offset) % 60;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

platform::FileError logFailure(const QString& path, const QString& reason) {
    return platform::FileError(path, reason, QStringLiteral("Cannot write the log"));
}

// write() may take only part of the text, so the loop goes on from the first byte not yet written,
// and an interrupted call is repeated. On false, errno still holds the reason and part of the text
// may be in the file; appendToLog() cuts that off.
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

// The part every record shares. For an unusable folder the reason becomes the first entry of
// `lines`, because the callers append theirs afterwards.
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

// The start of process `pid` in clock ticks since boot (field 22 of /proc/<pid>/stat), or
// empty when no such process runs.
QByteArray processStart(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold blanks; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// A file other programs need, and who: the whole list, so the log answers what broke.
QString neededBy(const ProtectedFile& file) {
    return file.path + QStringLiteral(": needed by ") + file.neededBy.join(QStringLiteral(", "));
}

} // namespace

LogRecord logRecord(const Locations& where, const ItemSet& items, const DeleteReport& report) {
    LogRecord record = recordHead(QStringLiteral("Delete"), where, items, report.firmware);
    // The kind "stopped" is more than wording: unfinishedCommands() looks for it and then reports
    // this Delete as unfinished, even when the process ended in good order.
    if (report.stoppedBy)
        record.lines.append({QStringLiteral("stopped"),
                             QStringLiteral("by %1 before every file was visited; the files not named "
                                            "here were not deleted")
                                 .arg(platform::signalName(report.stoppedBy))});
    record.counts =
        QStringLiteral("%1 files deleted, %2 not deleted, %3 outside the firmware, %4 folders removed")
            .arg(report.deleted.size())
            .arg(report.notDeleted.size())
            .arg(report.outside.size())
            .arg(report.removedFolders.size());
    // Left out when no needed file was met, so an ordinary Delete has the short counts line.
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
    // The reasons are a list parallel to the paths. value() gives an empty reason where that list
    // is shorter, while at() would go out of range.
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
    // Each item adds to exactly one of written, nothing and failed, so the three sum to the number
    // of items; Pending and Stopped go under failed. `staged` and `existing` count files over all
    // items, whatever their outcome.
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
            // The message is split so that each of its lines becomes a log line naming the
            // archive. Splitting an empty message still gives one empty piece, so a failed archive
            // has at least one line in the log.
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                record.lines.append({QStringLiteral("failed"), failure(item.archive, line)});
            break;
        case ArchiveOutcome::Pending:
            ++failed;
            record.lines.append(
                {QStringLiteral("failed"), failure(item.archive, QStringLiteral("not archived"))});
            break;
        case ArchiveOutcome::Stopped:
            ++failed;
            record.lines.append({QStringLiteral("stopped"),
                                 failure(item.archive, QStringLiteral("not archived by %1; the archive is as "
                                                                      "it was")
                                                           .arg(platform::signalName(report.stoppedBy)))});
            break;
        }
        // Outside the switch: files that were missed are named for an archive that was written
        // too.
        for (const firmwaretree::MissedFile& missed : item.missed)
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
    // A missing archive has its own count, though its line is of the kind "failed"; Stopped and
    // Pending are counted under failed. The three counts together give the number of items.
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
            for (const QString& line : item.archiverMessage.split(QLatin1Char('\n')))
                record.lines.append({QStringLiteral("failed"), failure(item.archive, line)});
            // These files are named one by one because the archive's own failure line does not
            // tell which files in the firmware to distrust.
            for (const QString& path : item.mayBeHalfWritten)
                record.lines.append(
                    {QStringLiteral("failed"),
                     failure(path, QStringLiteral("may be half written: the archiver of %1 was stopped")
                                       .arg(item.archive))});
            break;
        case RestoreOutcome::Stopped:
            ++failed;
            record.lines.append(
                {QStringLiteral("stopped"),
                 failure(item.archive, QStringLiteral("not extracted by %1").arg(platform::signalName(report.stoppedBy)))});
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

// Makes one block: firmware, items, then either "started" with the run, or the optional run, the
// counts and the lines, and a blank line at the end. Every line carries the same head, so a single
// line found by a search still tells its time and command. The firmware line has to come first, as
// unfinishedCommands() takes the command and the folder from it.
QByteArray formatRecord(const LogRecord& record, const QDateTime& when) {
    const QByteArray head = (stamp(when) + QLatin1Char(' ') + record.command + QLatin1Char(' ')).toUtf8();
    QByteArray text;
    // A Delete writes thousands of lines: the record is made in one buffer, UTF-8 from the start.
    qsizetype size = 4 * head.size() + record.firmware.size() + record.run.size() + record.counts.size() + 64;
    for (const QString& item : record.items)
        size += head.size() + item.size() + 8;
    for (const auto& [kind, line] : record.lines)
        size += head.size() + kind.size() + line.size() + 3;
    text.reserve(size);
    const auto add = [&](const QString& kind, const QString& line) {
        text += head;
        appendEscaped(text, kind);
        text += ": ";
        appendEscaped(text, line);
        text += '\n';
    };
    add(QStringLiteral("firmware"), record.firmware);
    for (const QString& item : record.items)
        add(QStringLiteral("item"), item);
    // A start has no counts or lines yet. Its run goes under the kind "started" and that of a
    // later record under "run"; this difference is what tells the reader a command began from a
    // command that ended.
    if (record.started) {
        add(QStringLiteral("started"), record.run);
        text += '\n';
        return text;
    }
    if (!record.run.isEmpty())
        add(QStringLiteral("run"), record.run);
    add(QStringLiteral("counts"), record.counts);
    constexpr qsizetype kAhead = 8; // lines fetched ahead of the one written
    for (qsizetype i = 0; i < record.lines.size(); ++i) {
        if (i + kAhead < record.lines.size())
            platform::prefetch(record.lines.at(i + kAhead).second);
        add(record.lines.at(i).first, record.lines.at(i).second);
    }
    text += '\n';
    return text;
}

// Appends one whole record, or reports why not. An error that comes from the rotation alone is
// returned although the record was written, so a result with a value does not by itself mean that
// the record is lost.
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
        // Asked again under the lock: another writer may have appended while we waited, and both
        // the limit and the cut after a failed write need the present size.
        if (::fstat(log.get(), &opened) < 0)
            return logFailure(logPath, platform::systemReason(errno));
        // The name must still lead to the file we locked. If it was renamed or removed, our
        // descriptor points to the old file and the record would land there, so the next attempt
        // opens the name anew.
        if (::stat(name.constData(), &named) < 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev)
            continue; // rotated meanwhile
        // With a limit of 1000, a log of 900 bytes takes a record of 100 but is rotated for one of
        // 200. An empty log is not rotated, so a record larger than the limit goes whole into a
        // fresh file instead of rotating without end. The rename replaces an earlier ".1" and
        // happens under the lock, so writers waiting for it see the changed inode and open again.
        if (opened.st_size > 0 && opened.st_size + text.size() > limit && !rotation) {
            if (::rename(name.constData(), old.constData()) == 0)
                continue; // write into a fresh log
            // The record still goes into the long log; the caller hears why it was not rotated.
            rotation = platform::FileError(logPath + QStringLiteral(".1"), platform::systemReason(errno),
                                           QStringLiteral("Cannot rotate the log to"));
        }
        // EINVAL from fdatasync() means that the file cannot be synchronised, not that the data
        // was lost, so it does not count as a failure.
        if (!writeAll(log.get(), text) || (::fdatasync(log.get()) < 0 && errno != EINVAL)) {
            // Kept now, because ftruncate() may change errno before the reason is read.
            const int error = errno;
            ::ftruncate(log.get(), opened.st_size); // leave no half record behind
            return logFailure(logPath, platform::systemReason(error));
        }
        // Closed by hand to hear an error from close(); release() gives the descriptor up so that
        // it is not closed twice. Closing also ends the lock.
        if (::close(log.release()) < 0)
            return logFailure(logPath, platform::systemReason(errno));
        return rotation;
    }
    return logFailure(logPath, QStringLiteral("the log kept being replaced while it was written"));
}

std::optional<platform::FileError> writeRecord(const QString& logPath, const LogRecord& record) {
    return appendToLog(logPath, formatRecord(record, QDateTime::currentDateTime()));
}

QString newRunId() {
    static std::atomic<int> count{0};
    const qint64 pid = ::getpid();
    return QStringLiteral("%1.%2.%3")
        .arg(pid)
        .arg(QString::fromLatin1(processStart(pid)))
        .arg(++count);
}

// True while the process that made the run id exists, even if that run itself has ended, as the
// count is not compared. For 4242.98765.1, a process 4242 with another start is a stranger and
// gives false. A text without three parts or a positive pid, the empty one included, gives false
// as well.
bool runIsAlive(const QString& run) {
    const QStringList parts = run.split(QLatin1Char('.'));
    bool number = false;
    const qint64 pid = parts.value(0).toLongLong(&number);
    if (parts.size() != 3 || !number || pid <= 0)
        return false;
    const QByteArray start = processStart(pid);
    return !start.isEmpty() && QString::fromLatin1(start) == parts.at(1);
}

// Writes the "started" record at once, so that a process killed later leaves a trace. A failure to
// write it is kept in m_startFailure and does not stop the construction. The body uses m_where
// because `where` has been moved from.
CommandRecord::CommandRecord(Locations where, const QString& command, ItemSet items)
    : m_where(std::move(where)), m_items(items), m_run(newRunId()) {
    LogRecord record = recordHead(command, m_where, m_items, FirmwareCheck::Usable);
    record.run = m_run;
    record.started = true;
    m_startFailure = writeRecord(m_where.log, record);
}

namespace {

// The log's lines: "<stamp> <command> <kind>: <text>"; the stamp has a fixed width.
constexpr qsizetype kStampWidth = 26;

// Views into the buffer of the line, valid only as long as that buffer lives.
struct LogLine {
    QByteArrayView command, kind, text;
};

// After the stamp, "Delete deleted: /fw/a: b" gives the command "Delete", the kind "deleted" and
// the text "/fw/a: b". The command ends at the first blank and the kind at the first ": ", so a
// command must be one word and a kind must not hold ": "; later colons belong to the text.
std::optional<LogLine> parseLine(QByteArrayView line) {
    if (line.size() <= kStampWidth + 1 || line.at(kStampWidth) != ' ')
        return std::nullopt;
    line = line.sliced(kStampWidth + 1);
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0)
        return std::nullopt;
    const QByteArrayView rest = line.sliced(blank + 1);
    const qsizetype colon = rest.indexOf(": ");
    if (colon < 0)
        return std::nullopt;
    return LogLine{line.first(blank), rest.first(colon), rest.sliced(colon + 2)};
}

} // namespace

// Keeps the last block of each command and firmware and returns those that were stopped, or
// started by a process now gone. Say the log holds Delete started, Backup started and Delete
// finished, all on one folder: the third block replaces the first, so only Backup is returned, and
// only if its process no longer runs.
QList<UnfinishedCommand> unfinishedCommands(const QString& logPath) {
    enum class State { Started, Finished, Stopped };
    struct Last {
        UnfinishedCommand command;
        // A block that says neither "started" nor "stopped" is the record of a command that ended,
        // so Finished is the default.
        State state = State::Finished;
        QString run;
        qint64 order = 0;
    };
    QHash<QString, Last> last; // by command and firmware
    qint64 order = 0;
    // The rotated log comes first, as its blocks are older and a later insert() replaces an
    // earlier one. A file that cannot be opened, such as a ".1" that does not exist yet, is
    // skipped.
    for (const QString& path : {QString(logPath + QStringLiteral(".1")), logPath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        // One block at a time: its command and firmware come first, then what it says.
        Last block;
        bool inBlock = false;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = text.indexOf('\n', at);
            if (end < 0)
                end = text.size();
            const QByteArrayView line(text.constData() + at, end - at);
            at = end + 1;
            if (line.isEmpty()) {
                // A block counts only when its closing blank line is reached and a firmware line
                // was seen; a text that breaks off inside a block adds nothing for it. Escaped
                // newlines keep a path from forming such a blank line.
                if (inBlock && !block.command.firmware.isNull()) {
                    block.order = ++order;
                    // NUL cannot occur in a path, so the joined key cannot mix up two pairs of
                    // command and folder.
                    last.insert(block.command.command + QLatin1Char('\0') + block.command.firmware, block);
                }
                block = Last();
                inBlock = false;
                continue;
            }
            const std::optional<LogLine> parsed = parseLine(line);
            if (!parsed)
                continue;
            inBlock = true;
            if (parsed->kind == "firmware") {
                block.command.command = QString::fromUtf8(parsed->command);
                block.command.firmware = QString::fromUtf8(parsed->text);
            } else if (parsed->kind == "started") {
                block.state = State::Started;
                block.run = QString::fromUtf8(parsed->text);
            } else if (parsed->kind == "stopped") {
                block.state = State::Stopped;
            }
        }
    }
    QList<Last> open;
    // A stop stands in the log as a fact, so it needs no look at the process; a start counts only
    // when its process is gone, since a live one may still be at work.
    for (const Last& entry : std::as_const(last))
        if (entry.state == State::Stopped || (entry.state == State::Started && !runIsAlive(entry.run)))
            open.append(entry);
    // QHash has no order of its own; the block numbers bring the notices back into the order of
    // the log.
    std::sort(open.begin(), open.end(), [](const Last& a, const Last& b) { return a.order < b.order; });
    QList<UnfinishedCommand> commands;
    for (const Last& entry : std::as_const(open))
        commands.append(entry.command);
    return commands;
}

QString unfinishedNotice(const UnfinishedCommand& command) {
    return QStringLiteral("The last %1 on %2 did not finish: run it again").arg(command.command, command.firmware);
}

} // namespace commands
