#include "commands/CommandRun.h"

#include <QEventLoop>

namespace commands {

void CommandRun::wait() {
    if (m_finished)
        return;
    QEventLoop loop;
    connect(this, &CommandRun::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void CommandRun::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_lock.release();
    emit finished();
}

} // namespace commands
