#pragma once
// A stop asked of the whole process by a signal (SIGINT, SIGTERM). Long commands look at it
// between files, finish the file in hand and end with what they did; nothing is cut midway.
#include <QString>

namespace platform {

// Async-signal-safe: a signal handler may call it. The first request is kept.
void requestStop(int signalNumber);
// The signal that asked for the stop, or 0.
int stopSignal();
inline bool stopRequested() {
    return stopSignal() != 0;
}
// "SIGINT", "SIGTERM", or "signal <n>".
QString signalName(int signalNumber);
// Forgets the request (tests; a process that goes on after a stop).
void clearStopRequest();

} // namespace platform
