// The server as the control channel's host: actions run through the handler
// table, and change events are coalesced to one per loop iteration.

#include <nlohmann/json.hpp>

#include "app/logger.hpp"
#include "ipc/ipc_server.hpp"
#include "ipc/ipc_events.hpp"
#include "ipc/ipc_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

std::optional<nlohmann::json> Server::eventData(size_t kind) {
    switch (kind) {
    case kIpcWindowsEvent: return IpcCommands::windows(*this, {})["ok"];
    case kIpcWorkspacesEvent: return IpcCommands::workspaces(*this, {})["ok"];
    case kIpcSubmapEvent: return IpcCommands::submap(*this, {})["ok"];
    default: return std::nullopt;
    }
}

void Server::scheduleIpcWindowsEvent() {
    if (stopping || !ipc || ipcWindowsIdle_ || !display) return;
    ipcWindowsIdle_ = wl_event_loop_add_idle(wl_display_get_event_loop(display), onIpcWindowsIdle, this);
    if (!ipcWindowsIdle_) kLog.error("failed to register IPC windows idle source");
}

void Server::scheduleIpcWorkspacesEvent() {
    scheduleIpcOutputsEvent();
    if (stopping || !ipc || ipcWorkspacesIdle_ || !display) return;
    ipcWorkspacesIdle_ = wl_event_loop_add_idle(wl_display_get_event_loop(display), onIpcWorkspacesIdle, this);
    if (!ipcWorkspacesIdle_) kLog.error("failed to register IPC workspaces idle source");
}

void Server::onIpcWindowsIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->ipcWindowsIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyWindowsChanged();
}

void Server::onIpcWorkspacesIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->ipcWorkspacesIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyWorkspacesChanged();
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
