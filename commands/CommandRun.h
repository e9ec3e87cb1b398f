#pragma once
// A command that goes on after the call that started it (Backup and Return wait for their
// archivers): the window watches it through these signals without blocking.
#include "commands/Archiver.h"
#include "commands/Locations.h"
#include "commands/Selection.h"
#include "commands/FirmwareLock.h"

#include <QObject>

namespace commands {

class CommandRun : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    bool isFinished() const { return m_finished; }
    // Blocks until the command has finished, running the calling thread's events meanwhile.
    void wait();
    // Keeps the firmware's lock until the command has finished. Its archivers hold it too, so
    // it lasts while one still runs after this process has gone (killed, or a second signal).
    void holdLock(FirmwareLock lock) { m_lock = std::move(lock); }

  signals:
    // `done` of `total` steps are over (each item is staged, then archived or extracted).
    void progress(int done, int total);
    // The command is over and its report complete. Emitted once.
    void finished();

  protected:
    void step(int done, int total) { emit progress(done, total); }
    void finish();
    int lockDescriptor() const { return m_lock.descriptor(); }

  private:
    bool m_finished = false;
    FirmwareLock m_lock;
};

// A command whose archivers run beside it (Backup, Return) on the ticked items of one
// firmware. It finishes once it has started every archiver it will start (no hold left) and
// each of them has ended.
class ArchiverCommandRun : public CommandRun {
    Q_OBJECT
  public:
    int runningArchivers() const { return m_archivers.running(); }

  protected:
    ArchiverCommandRun(Locations where, ItemSet selection, QObject* parent);

    // The end of the archiver started under `id`.
    virtual void archiverEnded(int id, const ArchiverResult& result) = 0;
    // Called once, right before finished(): what the command must do when nothing runs any more.
    virtual void beforeFinish() {}

    // A program that cannot be started ends at once, through archiverEnded().
    void startArchiver(int id, const QStringList& arguments) { m_archivers.start(id, arguments, lockDescriptor()); }
    // While a hold is kept the command may still start archivers, so it does not finish.
    void hold() { ++m_holds; }
    void release();
    // Blocks until every archiver started so far has ended, their ends delivered.
    void waitForArchivers() { m_archivers.waitForAll(); }

    Locations m_where;
    const ItemSet m_selection;

  private:
    void finishWhenIdle();

    ArchiverRuns m_archivers;
    int m_holds = 0;
};

} // namespace commands
