// The server as the control channel's host: actions run through the handler
// table, and change events are coalesced to one per loop iteration.

#include <nlohmann/json.hpp>

#include "app/logger.hpp"
#include "ipc/ipc_server.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

std::optional<nlohmann::json> Server::eventData(size_t) { return std::nullopt; }

void Server::executeAction(const Keybind& binding, std::string& error) {
    ActionHandler handler = actionHandlerFor(binding.action);
    if (!handler) {
        error = kNoHandlerError;
        return;
    }
    handler(*this, binding, &error);
}

void Server::scheduleIpcLayersEvent() {
    if (stopping || ipcLayersIdle_ || !display) return;
    ipcLayersIdle_ = wl_event_loop_add_idle(wl_display_get_event_loop(display), onIpcLayersIdle, this);
    if (!ipcLayersIdle_) kLog.error("failed to register IPC layers idle source");
}

void Server::scheduleIpcOutputsEvent() {
    if (stopping || ipcOutputsIdle_ || !display) return;
    ipcOutputsIdle_ = wl_event_loop_add_idle(wl_display_get_event_loop(display), onIpcOutputsIdle, this);
    if (!ipcOutputsIdle_) kLog.error("failed to register IPC outputs idle source");
}

void Server::onIpcLayersIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->ipcLayersIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyLayersChanged();
}

void Server::onIpcOutputsIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->ipcOutputsIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyOutputsChanged();
}

} // namespace halvoren
