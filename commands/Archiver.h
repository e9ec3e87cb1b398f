#pragma once
// The archiver that Backup and Return start: its program, its two command lines, and the
// runs of one command, watched until each has ended with its outcome.
#include "commands/Locations.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace commands {

// The program the registered name "WinRAR.exe" stands for: `where.archiver` when set, else our
// archiver beside the executable.
QString archiverProgram(const Locations& where);
// The archive of an item: <backups>/<name>.rsis.
QString archivePath(const Locations& where, const QString& archiveName);
// a -o+ -ep1 -r -dw <archive> <staging>/<name>/*: packs the item's staging folder into its
// archive and wipes what it packed.
QStringList addArguments(const Locations& where, const QString& archiveName);
// x -o+ <archive> <firmware>: unpacks the archive into the firmware folder, overwriting.
QStringList extractArguments(const Locations& where, const QString& archiveName);

// The archiver's exit codes that matter to its callers.
inline constexpr int kArchiverSuccess = 0;
inline constexpr int kArchiverNothingToAdd = 10; // no file below the source folder

struct ArchiverResult {
    bool started = false; // false: the program could not be started (message says why)
    bool crashed = false;
    int exitCode = -1;
    QString message;   // the archiver's last error line (what ended it), or why it did not run
    QStringList lines; // every line the archiver wrote to its standard error, in order

    // Every line, or the message when the archiver wrote none: what a report shows.
    QStringList allLines() const { return lines.isEmpty() ? QStringList{message} : lines; }

    bool succeeded() const { return started && !crashed && exitCode == kArchiverSuccess; }
};

// The archivers one command started. Each runs on its own; the object reports each one's end
// through finished() and can be waited for without an event loop.
class ArchiverRuns : public QObject {
    Q_OBJECT
  public:
    explicit ArchiverRuns(QString program, QObject* parent = nullptr);
    // Archivers still running when this goes keep running on their own.
    ~ArchiverRuns() override;

    // Starts the archiver with `arguments`, known by `id` in finished(). A program that cannot
    // be started ends at once, reported through finished() before this returns. The archiver
    // keeps `inherited` open (a lock it holds with this process), when it is not -1.
    void start(int id, const QStringList& arguments, int inherited = -1);
    int running() const { return int(m_runs.size()); }
    // Blocks until every started archiver has ended; their finished() signals are delivered.
    void waitForAll();

  signals:
    void finished(int id, const commands::ArchiverResult& result);

  private:
    void ended(QProcess* process);
    struct Run {
        QProcess* process;
        int id;
    };
    QString m_program;
    QList<Run> m_runs;
};

} // namespace commands
