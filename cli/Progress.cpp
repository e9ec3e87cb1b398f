/*
 * Keeps one status line on standard error by returning to its start and writing over it. m_shown
 * remembers the length of the text on screen, 0 for none, which show() and clear() need to wipe
 * it.
 */
#include "cli/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

Progress::Progress(bool wanted) : m_enabled(wanted && ::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    clear();
}

void Progress::show(int done, int total, const QString& what) {
    if (!m_enabled)
        return;
    const QString line = QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(what);
    // Blanks cover what a longer line left behind: after 12 characters, a line of 10 gets 2.
    const QString padding(qMax<qsizetype>(0, m_shown - line.size()), QLatin1Char(' '));
    const QString text = QLatin1Char('\r') + line + padding;
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_shown = line.size();
}

void Progress::clear() {
    if (!m_enabled || m_shown == 0)
        return;
    const QString text = QLatin1Char('\r') + QString(m_shown, QLatin1Char(' ')) + QLatin1Char('\r');
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_shown = 0;
}

} // namespace cli
