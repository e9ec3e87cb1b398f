#pragma once
// Starting outside programs. A program is started with an argument list, never through a
// shell, so no folder name can inject arguments. The launcher keeps every program it started:
// it reports one that ends with an error, and lets the caller wait for the rest at close.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace platform {

// The program a registered name stands for, the way the Windows shell resolves a registered
// program: "WinRAR.exe" is our archiver, beside the executable or, installed, in
// <prefix>/libexec/romsweep. Unknown names stay as given.
QString registeredProgram(const QString& name);

class ProgramLauncher : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~ProgramLauncher() override;

    // Starts `program` (a registered name or a path) with `arguments`, in the current folder,
    // and returns at once. `label` names the job in reports (e.g. the archive); an exit code
    // other than those in `successCodes` is reported as a failure.
    // Throws FileError naming the program when it cannot be started.
    void start(const QString& program, const QStringList& arguments, const QString& label,
               const QList<int>& successCodes = {0});

    int running() const;
    // Blocks until every started program has ended (used at close only).
    void waitForAll();

  signals:
    // A started program ended with a non-zero exit or crashed; `message` is its last error line.
    void programFailed(const QString& label, const QString& message);
    // The last running program has ended.
    void allFinished();

  private:
    struct Job {
        QProcess* process;
        QString label;
        QList<int> successCodes;
    };
    void finished(QProcess* process);
    QList<Job> m_jobs;
};

} // namespace platform
