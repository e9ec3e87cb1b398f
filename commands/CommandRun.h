#pragma once
// A command that goes on after the call that started it (Backup and Return wait for their
// archivers): the window watches it through these signals without blocking.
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
    // Keeps the firmware's lock until the command has finished.
    void holdLock(FirmwareLock lock) { m_lock = std::move(lock); }

  signals:
    // `done` of `total` steps are over (each item is staged, then archived or extracted).
    void progress(int done, int total);
    // The command is over and its report complete. Emitted once.
    void finished();

  protected:
    void step(int done, int total) { emit progress(done, total); }
    void finish();

  private:
    bool m_finished = false;
    FirmwareLock m_lock;
};

} // namespace commands
