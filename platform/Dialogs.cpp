/*
 * Holds one process-wide pointer, not owned here; setDialogs must run before dialogs() is used.
 */
#include "platform/Dialogs.h"

#include <cassert>

namespace platform {

namespace {
Dialogs* g_dialogs = nullptr;
}

Dialogs& dialogs() {
    assert(g_dialogs && "no dialogs installed");
    return *g_dialogs;
}

void setDialogs(Dialogs* dialogs) {
    g_dialogs = dialogs;
}

} // namespace platform
