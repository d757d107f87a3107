// The session lock follows the outputs: its blank covers the whole layout
// and each lock surface its output. Input capture keeps one zone per lit
// output.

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

void captureZonesChanged(Server& server) {
    // Mid-apply layouts are not worth a zone change; the apply publishes
    // once it is done.
    if (server.inputCapture && !server.outputConfigApplying) server.inputCapture->updateOutputs();
}

} // namespace halvoren::outputHooks
