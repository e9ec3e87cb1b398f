#pragma once
// The general error handler: an exception raised inside an event handler ends that handler
// and shows one error box; the program keeps running.
#include "platform/Dialogs.h"
#include "platform/FileError.h"

#include <exception>
#include <utility>

namespace platform {

// Shows the error box for the exception being handled.
void reportCurrentException(Dialogs& dialogs);

// Runs `handler`; returns false when it ended with an exception, which has been reported.
template <class Handler>
bool runHandler(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        reportCurrentException(dialogs());
        return false;
    }
}

} // namespace platform
