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

ArchiverCommandRun::ArchiverCommandRun(Locations where, ItemSet selection, QObject* parent)
    : CommandRun(parent), m_where(std::move(where)), m_selection(selection),
      m_archivers(archiverProgram(m_where)) {
    connect(&m_archivers, &ArchiverRuns::finished, this, [this](int id, const ArchiverResult& result) {
        // Held meanwhile, so archivers the command starts from here do not find it finished.
        hold();
        archiverEnded(id, result);
        release();
    });
}

void ArchiverCommandRun::release() {
    --m_holds;
    finishWhenIdle();
}

void ArchiverCommandRun::finishWhenIdle() {
    if (m_holds > 0 || m_archivers.running() > 0 || isFinished())
        return;
    beforeFinish();
    finish();
}

} // namespace commands
