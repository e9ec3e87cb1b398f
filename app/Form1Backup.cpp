// Backup and Return of the main window, and the watch over them while their archivers work.
#include "app/Unit1.h"

#include "commands/ActionLog.h"
#include "commands/Backup.h"
#include "commands/ProgramInfo.h"
#include "commands/Restore.h"
#include "platform/Dialogs.h"

#include <QEventLoop>
#include <QPushButton>
#include <QToolButton>
#include <memory>

// Wires up a run before it is started: both callers call this first and run->start() after it, so
// no signal can come before its handler. The three command buttons stay disabled until finished
// arrives. The show callback then reads the run's report, so it is called while the run still
// exists.
void TForm1::watchCommand(commands::CommandRun* run, const QString& name, std::function<void()> show) {
    m_running = run;
    // Another Backup, Return or Delete now would meet this one's staging or archives.
    for (QWidget* control : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button4),
                             static_cast<QWidget*>(SpeedButton4)})
        control->setEnabled(false);
    // The title shows a whole percentage, rounded down: 1 of 3 gives 33%. A total of 0 gives 0%
    // instead of a division by zero. Once the window is waiting to close, the title is left alone.
    connect(run, &commands::CommandRun::progress, this, [this, name](int done, int total) {
        if (!m_closeWhenIdle)
            setWindowTitle(commands::programTitle() +
                           QStringLiteral(" - %1 %2%").arg(name).arg(total > 0 ? done * 100 / total : 0));
    });
    connect(run, &commands::CommandRun::finished, this, [this, run, show = std::move(show)] {
        // Cleared before show(), because this is what lets the loop in waitForCommand() end.
        m_running = nullptr;
        for (QWidget* control : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button4),
                                 static_cast<QWidget*>(SpeedButton4)})
            control->setEnabled(true);
        if (!m_closeWhenIdle)
            setWindowTitle(commands::programTitle());
        show();
        // The run is the sender of the signal being handled, so it may only be deleted later, from
        // the event loop.
        run->deleteLater();
        // A close that had to wait for the command is queued, so it runs after this handler has
        // returned and the result has been shown.
        if (m_closeWhenIdle)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

// Waits until the finished handler of watchCommand() has set m_running to null, and not merely
// until one wait() returns. With no command running it returns at once.
void TForm1::waitForCommand() {
    while (m_running)
        m_running->wait();
}

void TForm1::Button4Click() {
    if (!firmwareFolderUsable())
        return;
    Memo3.clear();
    const commands::Locations where = locations();
    commands::FirmwareLock lock = lockFirmware(where, QStringLiteral("Backup"));
    if (!lock.held())
        return;
    // The check boxes stay enabled during the run, so the log record and the run share one copy of
    // the selection, and later clicks can't change what is packed.
    const commands::ItemSet ticked = commands::ItemSet::copyOf(*this);
    // Shared, because the record must outlive this method until the run finishes, and the
    // std::function holding the callback needs captures that can be copied.
    auto record = std::make_shared<commands::CommandRecord>(where, QStringLiteral("Backup"), ticked);
    auto* run = new commands::BackupRun(where, ticked, this);
    // The run takes the lock over, since this method returns while the archivers are still
    // working.
    run->holdLock(std::move(lock));
    watchCommand(run, Button4->text(), [this, run, record] {
        const commands::BackupReport& report = run->report();
        const auto logFailure = record->finish(report);
        QStringList errors;
        if (report.failure)
            errors << report.failure->message();
        const QString failures = commands::describeBackupFailures(report);
        if (!failures.isEmpty())
            errors << failures;
        if (report.ok()) {
            closingBox(MsgDone, false, logFailure);
            return;
        }
        // The log's failure goes with the last box, so no more boxes show than without it.
        const QString last = errors.isEmpty() ? QString() : errors.takeLast();
        // With two errors the first gets its own box here and the second becomes the closing box,
        // which also carries a log failure.
        for (const QString& error : std::as_const(errors))
            platform::dialogs().error(error);
        if (!last.isEmpty() || logFailure)
            closingBox(last, true, logFailure);
    });
    run->start();
}

void TForm1::Button1Click() {
    if (!firmwareFolderUsable())
        return;
    const commands::Locations where = locations();
    commands::FirmwareLock lock = lockFirmware(where, QStringLiteral("Return"));
    if (!lock.held())
        return;
    const commands::ItemSet ticked = commands::ItemSet::copyOf(*this);
    auto record = std::make_shared<commands::CommandRecord>(where, QStringLiteral("Return"), ticked);
    auto* run = new commands::RestoreRun(where, ticked, this);
    run->holdLock(std::move(lock));
    // Missing archives are named first, one box each. The closing box then says done or lists the
    // failures, and a log failure is added to that box alone.
    watchCommand(run, Button1->text(), [this, run, record] {
        const commands::RestoreReport& report = run->report();
        const auto logFailure = record->finish(report);
        // One box per missing archive, in the order Return visits them.
        for (const commands::RestoreItemReport& item : report.items)
            if (item.outcome == commands::RestoreOutcome::Missing)
                platform::dialogs().error(item.archiveName + QStringLiteral(".rsis - ") + MsgPackageNotFound);
        const QString failures = commands::describeRestoreFailures(report);
        if (failures.isEmpty())
            closingBox(MsgDone, false, logFailure);
        else
            closingBox(failures, true, logFailure);
    });
    run->start();
}
