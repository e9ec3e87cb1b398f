/*
 * Starts external programs, keeps a job for each one still running and reports how they end.
 * start() adds a job once the program is up, and finished() removes it, emits programFailed for a
 * bad result and emits allFinished when the list becomes empty. finished() is reached through the
 * process signal or directly from waitForAll(). Each QProcess is a child of the launcher until it
 * ends or the launcher is destroyed.
 */
#include "platform/ProgramLauncher.h"

#include "platform/FileError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {

namespace {
constexpr auto kArchiverProgram = "romsweep-archiver";
}

QString registeredProgram(const QString& name) {
    if (name.compare(QLatin1String("WinRAR.exe"), Qt::CaseInsensitive) != 0)
        return name;
    // Beside the executable in a ready-to-run folder; in <prefix>/libexec/romsweep when installed.
    const QString beside = executableFolder() + QLatin1Char('/') + QLatin1String(kArchiverProgram);
    const QString installed =
        QDir::cleanPath(executableFolder() + QStringLiteral("/" ROMSWEEP_LIBEXEC_FROM_BIN "/") +
                        QLatin1String(kArchiverProgram));
    // The installed place is used only when it alone exists. With neither present the path beside
    // the executable is returned, and start() names it in its error.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

ProgramLauncher::~ProgramLauncher() {
    // Programs still running when the launcher goes keep running on their own.
    for (const Job& job : m_jobs) {
        // The signal must not call into a launcher being destroyed. Without a parent the process
        // object also escapes deletion with the launcher, which would kill the program.
        job.process->disconnect(this);
        job.process->setParent(nullptr);
    }
}

void ProgramLauncher::start(const QString& program, const QStringList& arguments, const QString& label,
                            const QList<int>& successCodes) {
    const QString path = registeredProgram(program);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        throw FileError(path, QStringLiteral("The program is missing or not executable."),
                        QStringLiteral("Cannot start program"));
    auto* process = new QProcess(this);
    process->setProgram(path);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is thrown away; standard error stays on its own channel, where finished()
    // reads the failure message.
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process] { finished(process); });
    process->start();
    if (!process->waitForStarted(10000)) {
        // The reason is copied before the process that holds it is deleted. No job has been added
        // yet, so running() does not count a failed start.
        const QString reason = process->errorString();
        delete process;
        throw FileError(path, reason, QStringLiteral("Cannot start program"));
    }
    m_jobs.append({process, label, successCodes});
}

int ProgramLauncher::running() const {
    return int(m_jobs.size());
}

void ProgramLauncher::waitForAll() {
    while (!m_jobs.isEmpty()) {
        QProcess* process = m_jobs.constFirst().process;
        process->waitForFinished(-1);
        // waitForFinished delivers the finished signal, which drops the job; make sure of it.
        if (!m_jobs.isEmpty() && m_jobs.constFirst().process == process)
            finished(process);
    }
}

void ProgramLauncher::finished(QProcess* process) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_jobs.size(); ++i)
        if (m_jobs[i].process == process)
            index = i;
    // A process without a job has been dealt with already, so a second call for it reports
    // nothing.
    if (index < 0)
        return;
    // The job leaves the list before any signal is emitted, so a slot that asks running() no
    // longer counts it.
    const Job job = m_jobs.takeAt(index);
    // A crash counts as failure whatever the exit code.
    const bool failed =
        process->exitStatus() != QProcess::NormalExit || !job.successCodes.contains(process->exitCode());
    if (failed) {
        QString message = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (message.isEmpty())
            message = process->exitStatus() != QProcess::NormalExit
                          ? QStringLiteral("The archiver stopped unexpectedly.")
                          : QStringLiteral("The archiver ended with exit code %1.").arg(process->exitCode());
        // Only the last line of the trimmed error output is passed on.
        emit programFailed(job.label, message.section(QLatin1Char('\n'), -1));
    }
    // Deletion is put off because this may be running inside the process's own signal.
    process->deleteLater();
    if (m_jobs.isEmpty())
        emit allFinished();
}

} // namespace platform
