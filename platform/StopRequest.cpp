/*
 * Holds one process-wide signal number in a lock-free atomic, written by a signal handler and
 * polled by ordinary code; 0 stands for no request.
 */
#include "platform/StopRequest.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores into it");
} // namespace

void requestStop(int signalNumber) {
    int none = 0;
    // Succeeds only while the value is still 0: SIGTERM after SIGINT leaves SIGINT stored.
    g_stopSignal.compare_exchange_strong(none, signalNumber);
}

int stopSignal() {
    return g_stopSignal.load(std::memory_order_relaxed);
}

QString signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void clearStopRequest() {
    g_stopSignal.store(0);
}

} // namespace platform
