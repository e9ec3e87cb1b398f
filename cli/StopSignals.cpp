#include "cli/StopSignals.h"

#include "platform/StopRequest.h"

#include <csignal>

namespace cli {

namespace {
extern "C" void askToStop(int signalNumber) {
    platform::requestStop(signalNumber);
}
} // namespace

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = askToStop;
    // SA_RESTART: a read or write under way goes on; SA_RESETHAND: the next signal kills.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM})
        ::sigaction(signalNumber, &action, nullptr);
}

int stopExitStatus() {
    const int signalNumber = platform::stopSignal();
    return signalNumber == 0 ? 0 : 128 + signalNumber;
}

} // namespace cli
