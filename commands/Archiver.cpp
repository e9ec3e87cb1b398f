#include "commands/Archiver.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <unistd.h>

namespace commands {

namespace {
constexpr auto kArchiverProgram = "romsweep-archiver";
}

QString archiverProgram(const Locations& where) {
    if (!where.archiver.isEmpty())
        return where.archiver;
    // Beside the executable in a ready-to-run folder; in <prefix>/libexec/romsweep when installed.
    const QString folder = platform::executableFolder();
    const QString beside = folder + QLatin1Char('/') + QLatin1String(kArchiverProgram);
    const QString installed = QDir::cleanPath(folder + QStringLiteral("/" ROMSWEEP_LIBEXEC_FROM_BIN "/") +
                                              QLatin1String(kArchiverProgram));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

QString archivePath(const Locations& where, const QString& archiveName) {
    return platform::toNative(where.backups) + QLatin1Char('/') + archiveName + QStringLiteral(".rsis");
}

QStringList addArguments(const Locations& where, const QString& archiveName) {
    return {QStringLiteral("a"),
            QStringLiteral("-o+"),
            QStringLiteral("-ep1"),
            QStringLiteral("-r"),
            QStringLiteral("-dw"),
            archivePath(where, archiveName),
            platform::toNative(where.staging) + QLatin1Char('/') + archiveName + QStringLiteral("/*")};
}

QStringList extractArguments(const Locations& where, const QString& archiveName) {
    return {QStringLiteral("x"), QStringLiteral("-o+"), archivePath(where, archiveName), where.firmware};
}

ArchiverRuns::ArchiverRuns(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program)) {}

ArchiverRuns::~ArchiverRuns() {
    // Destroying a QProcess kills its program, and a child process would be destroyed along with
    // this object. Without a parent it lives on.
    for (const Run& run : std::as_const(m_runs)) {
        run.process->disconnect(this);
        run.process->setParent(nullptr);
    }
}

void ArchiverRuns::start(int id, const QStringList& arguments, int inherited) {
    const QFileInfo info(m_program);
    if (!info.isFile() || !info.isExecutable()) {
        ArchiverResult result;
        result.message = QStringLiteral("The archiver %1 is missing or not executable.").arg(m_program);
        emit finished(id, result);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    // A process group of its own: a Ctrl-C in the terminal stops the command, which lets the
    // archiver finish its archive, instead of killing the archiver halfway through a file.
    process->setChildProcessModifier([inherited] {
        ::setpgid(0, 0);
        if (inherited >= 0)
            ::fcntl(inherited, F_SETFD, 0); // kept open through exec, in the child only
    });
    connect(process, &QProcess::finished, this, [this, process] { ended(process); });
    m_runs.append({process, id});
    process->start();
    if (!process->waitForStarted(10000)) {
        m_runs.removeLast();
        ArchiverResult result;
        result.message =
            QStringLiteral("The archiver %1 could not be started: %2").arg(m_program, process->errorString());
        process->disconnect(this);
        process->deleteLater();
        emit finished(id, result);
    }
}

void ArchiverRuns::waitForAll() {
    while (!m_runs.isEmpty()) {
        QProcess* process = m_runs.constFirst().process;
        process->waitForFinished(-1);
        // waitForFinished delivers the finished signal, which drops the run; make sure of it.
        if (!m_runs.isEmpty() && m_runs.constFirst().process == process)
            ended(process);
    }
}

void ArchiverRuns::ended(QProcess* process) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].process == process)
            index = i;
    if (index < 0)
        return;
    const Run run = m_runs.takeAt(index);
    ArchiverResult result;
    result.started = true;
    result.crashed = process->exitStatus() != QProcess::NormalExit;
    result.exitCode = result.crashed ? -1 : process->exitCode();
    // The archiver writes one line per problem (each entry it could not extract, named); the
    // last one says what ended it.
    const QString errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    result.lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!result.succeeded()) {
        result.message = errors.section(QLatin1Char('\n'), -1);
        if (result.message.isEmpty())
            result.message =
                result.crashed ? QStringLiteral("The archiver stopped unexpectedly.")
                               : QStringLiteral("The archiver ended with exit code %1.").arg(result.exitCode);
    }
    process->disconnect(this);
    process->deleteLater();
    emit finished(run.id, result);
}

} // namespace commands
