// The session lock follows the outputs: its blank covers the whole layout
// and each lock surface its output. Input capture has nothing to follow yet.

#include "server/output_hooks.hpp"

#include "server/server.hpp"

namespace halvoren::outputHooks {

void outputsChanged(Server& server) {
    if (server.locked) server.updateLockBlank();
}

void outputStateChanged(Server& server, Output& output) {
    if (server.locked) server.updateLockBlank();
    server.lockOutputStateChanged(output);
}

void captureZonesChanged(Server&) {}

} // namespace halvoren::outputHooks
