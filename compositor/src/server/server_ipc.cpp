// The server as the control channel's host: the table's commands and the
// actions run against it, and change events are coalesced to one per loop
// iteration.

#include <nlohmann/json.hpp>

extern "C" {
#include <wlr/backend/session.h>
}

#include "app/logger.hpp"
#include "ipc/ipc_commands.hpp"
#include "ipc/ipc_events.hpp"
#include "ipc/ipc_server.hpp"
#include "ipc/ipc_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Answers control channel commands and collects the data sent with change events. Commands run
// through the handler in their table row, and most events call the same handlers, so an event
// carries what the matching command would reply. The schedule methods each guard one idle source:
// the first change registers it, further changes find it set and do nothing, and the callback
// clears it and notifies once.
constexpr Logger kLog{"server"};

} // namespace

// The handlers of the table read the compositor itself; a row without one
// names state this compositor does not have.
std::optional<nlohmann::json> Server::runCommand(const IpcCommandSpec& command, std::span<const std::string> args) {
    if (!command.handler) return std::nullopt;
    return command.handler(*this, args);
}

// Handlers wrap their result in an "ok" member, which is unwrapped here. An unknown kind gives no
// data.
std::optional<nlohmann::json> Server::eventData(size_t kind) {
    switch (kind) {
    case kIpcThemeEvent: return themeEventData();
    case kIpcOverviewEvent: return nlohmann::json{{"open", overview && overview->presentedOpen()}};
    case kIpcWindowsEvent: return IpcCommands::windows(*this, {})["ok"];
    case kIpcWorkspacesEvent: return IpcCommands::workspaces(*this, {})["ok"];
    case kIpcSubmapEvent: return IpcCommands::submap(*this, {})["ok"];
    case kIpcLayersEvent: return IpcCommands::layers(*this, {})["ok"];
    case kIpcOutputsEvent: return IpcCommands::outputs(*this, {})["ok"];
    case kIpcScreenCastEvent: return screenCastEventData(screenCastTarget);
    case kIpcKeyboardLayoutEvent: {
        nlohmann::json reply = IpcCommands::keyboardLayouts(*this, {});
        // This handler can reply without "ok", for instance when no keyboard has a layout. The
        // check comes first because the index operator on a mutable JSON object would insert a
        // null there.
        if (!reply.contains("ok")) return std::nullopt;
        return reply["ok"];
    }
    default: return std::nullopt;
    }
}

bool Server::audioAvailable() { return !locked && !stopping && (!session || session->active); }

// A set source means the event is already on its way: ten window changes in one loop turn register
// one callback and send one event. If registration fails the source stays null, so the next change
// tries again.
void Server::scheduleIpcIdle(wl_event_source*& source, wl_event_loop_idle_func_t callback, std::string_view what) {
    if (stopping || source || !display) return;
    source = wl_event_loop_add_idle(wl_display_get_event_loop(display), callback, this);
    if (!source) kLog.error("failed to register IPC {} idle source", what);
}

void Server::scheduleIpcWindowsEvent() {
    if (ipc) scheduleIpcIdle(ipcWindowsIdle_, onIpcWindowsIdle, "windows");
}

void Server::scheduleIpcWorkspacesEvent() {
    // A workspace change also announces outputs, and this happens before the check for the
    // channel.
    scheduleIpcOutputsEvent();
    if (ipc) scheduleIpcIdle(ipcWorkspacesIdle_, onIpcWorkspacesIdle, "workspaces");
}

// Needs no check for the channel here, since the callback makes it before notifying.
void Server::scheduleIpcLayersEvent() { scheduleIpcIdle(ipcLayersIdle_, onIpcLayersIdle, "layers"); }

void Server::scheduleIpcOutputsEvent() { scheduleIpcIdle(ipcOutputsIdle_, onIpcOutputsIdle, "outputs"); }

void Server::onIpcWindowsIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    // Event loop idle sources fire once and are then freed by the loop, so the pointer is stale
    // from here on. Clearing it before the notification also lets a change made during that call
    // schedule a new event. The three callbacks below follow the same order.
    self->ipcWindowsIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyWindowsChanged();
}

void Server::onIpcWorkspacesIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->ipcWorkspacesIdle_ = nullptr;
    if (self->ipc) self->ipc->notifyWorkspacesChanged();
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
