#pragma once
// The action log, romsweep.log beside config.ini: one block of lines for every Delete, Backup
// and Return, whether the window or the command line ran it. Every line carries the time and
// the command, so a grep for a path shows when and by which command it went.
//
//   2026-12-16 10:01:02 +01:00 Delete firmware: /home/me/fw
//   2026-12-16 10:01:02 +01:00 Delete item: adobereader
//   2026-12-16 10:01:02 +01:00 Delete counts: 1574 files deleted, 0 not deleted, ...
//   2026-12-16 10:01:02 +01:00 Delete deleted: /home/me/fw/sys/bin/x.dll
//
// A blank line ends each block. Nothing but these three commands is written to it. Each command
// writes two blocks: one before it touches anything, naming the firmware, the items and the
// run ("started: <run>"), and one with its result ("run: <run>", the counts, every file). A
// started block with no result after it is a command that did not finish.
#include "commands/Backup.h"
#include "commands/Delete.h"
#include "commands/Locations.h"
#include "commands/Restore.h"
#include "commands/Selection.h"
#include "platform/FileError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace commands {

// Past this size the log is renamed to <log>.1 before the next record, replacing an older one.
inline constexpr qint64 kLogLimit = 10 * 1024 * 1024;

// What one command leaves in the log.
struct LogRecord {
    QString command;   // "Delete", "Backup", "Return"
    QString firmware;  // the firmware folder
    QStringList items; // archive names
    QString run;       // the run's id, tying its result to its started record; may be empty
    bool started = false; // the record written before the command touches anything
    QString counts;    // the report's figures in one line (not in a started record)
    // The record's other lines, in order: a kind ("deleted", "failed", ...) and its text.
    QList<std::pair<QString, QString>> lines;
};

// The record as UTF-8 lines, each stamped with `when` in local time and the command; control
// characters in paths are escaped so one line stays one line.
QByteArray formatRecord(const LogRecord& record, const QDateTime& when);

// Appends `text` to the log at `logPath` (creating its folder and the file), after renaming a
// log that would pass `limit` to <logPath>.1. The text is written in one piece and flushed to
// the disk before this returns. A log that cannot be written is returned as the failure, naming
// the file and the system's reason; the caller goes on.
std::optional<platform::FileError> appendToLog(const QString& logPath, const QByteArray& text,
                                               qint64 limit = kLogLimit);

// formatRecord at the current time, then appendToLog.
std::optional<platform::FileError> writeRecord(const QString& logPath, const LogRecord& record);

// The record of a finished command run in `where` on the ticked `items`: its counts, every
// path deleted or folder removed, every archive written or extracted, every failure with its
// reason.
LogRecord logRecord(const Locations& where, const ItemSet& items, const DeleteReport& report);
LogRecord logRecord(const Locations& where, const ItemSet& items, const BackupReport& report);
LogRecord logRecord(const Locations& where, const ItemSet& items, const RestoreReport& report);

// What both front ends call once a Delete, Backup or Return has ended: its record goes into
// `where.log`. A log that could not be written is returned for the front end to report beside
// the command's own outcome; the command's work stands either way.
template <class Report>
std::optional<platform::FileError> logCommand(const Locations& where, const ItemSet& items,
                                              const Report& report) {
    return writeRecord(where.log, logRecord(where, items, report));
}

// A new id for one run of a command: this process and its start (so a later process that
// gets the same number is not taken for it), and a count within the process.
QString newRunId();
// Whether the process that made `run` is still running.
bool runIsAlive(const QString& run);

// Both records of one Delete, Backup or Return run: the started record is written when this is
// made, which the front end does before the command touches anything; finish() writes the
// result. The first log failure of the two is kept for the front end to report.
class CommandRecord {
  public:
    CommandRecord(Locations where, const QString& command, ItemSet items);

    template <class Report>
    std::optional<platform::FileError> finish(const Report& report) {
        LogRecord record = logRecord(m_where, m_items, report);
        record.run = m_run;
        const auto failure = writeRecord(m_where.log, record);
        return m_startFailure ? m_startFailure : failure;
    }

  private:
    Locations m_where;
    ItemSet m_items;
    QString m_run;
    std::optional<platform::FileError> m_startFailure;
};

// A command the log shows unfinished on a firmware: its last record there is a started one
// whose process is gone (killed, crashed), or a result that says it was stopped.
struct UnfinishedCommand {
    QString command;
    QString firmware; // as the log holds it
    bool operator==(const UnfinishedCommand&) const = default;
};

// The unfinished commands of the log at `logPath` and of the older log beside it, one per
// command and firmware, in the order of their last records.
QList<UnfinishedCommand> unfinishedCommands(const QString& logPath);
// "The last Return on /fw did not finish: run it again"
QString unfinishedNotice(const UnfinishedCommand& command);

} // namespace commands
