// Switch devices: every laptop lid feeds one source of the lid state, whose
// changes are reconciled once per loop iteration and run the user's lid
// commands.

#include "server/scene.hpp"

#include <libinput.h>

extern "C" {
#include <wlr/backend/libinput.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_switch.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "server/input_devices.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Turns lid switch toggles into the configured lid commands. A device with a lid owns one source
// in lidStates; adding, toggling or destroying the device changes that source and then schedules
// an idle callback. The callback takes the resulting transition, if there is one, and spawns the
// matching command. Switches without a lid are still recorded but schedule nothing.
constexpr Logger kLog{"server"};

bool isLibinputLid(wlr_input_device* device) {
    if (!wlr_input_device_is_libinput(device)) return false;
    libinput_device* handle = wlr_libinput_get_device_handle(device);
    // libinput answers 1, 0 or a negative error here, so a plain truth test would count an error
    // as a lid.
    return handle && libinput_device_switch_has_switch(handle, LIBINPUT_SWITCH_LID) == 1;
}

} // namespace

void Server::addSwitch(wlr_input_device* device) {
    auto record = std::make_unique<SwitchDevice>();
    record->server = this;
    record->device = device;
    if (isLibinputLid(device)) {
        // The source starts as open; a toggle event is what moves it to closed.
        record->lidSource = lidStates.addSource(LidState::Open);
        record->hasLidSource = true;
    }
    record->destroy.notify = onSwitchDestroy;
    wl_signal_add(&device->events.destroy, &record->destroy);
    record->toggle.notify = onSwitchToggle;
    wl_signal_add(&wlr_switch_from_input_device(device)->events.toggle, &record->toggle);
    // Read before the move below, which leaves record null.
    const bool lid = record->hasLidSource;
    switches.push_back(std::move(record));
    if (lid) scheduleLidStateReconcile();
    kLog.info("input: added switch device '{}'", device->name ? device->name : "unknown");
}

void Server::onSwitchToggle(wl_listener* listener, void* data) {
    SwitchDevice* record = wl_container_of(listener, record, toggle);
    const auto* event = static_cast<wlr_switch_toggle_event*>(data);
    if (event->switch_type != WLR_SWITCH_TYPE_LID) return;
    const LidState state = event->switch_state == WLR_SWITCH_STATE_ON ? LidState::Closed : LidState::Open;
    Server* server = record->server;
    // A device not recognised as a lid when it was added gets its source on its first lid toggle,
    // starting from the reported state.
    if (record->hasLidSource) {
        server->lidStates.updateSource(record->lidSource, state);
    } else {
        record->lidSource = server->lidStates.addSource(state);
        record->hasLidSource = true;
    }
    server->scheduleLidStateReconcile();
}

void Server::onSwitchDestroy(wl_listener* listener, void*) {
    SwitchDevice* record = wl_container_of(listener, record, destroy);
    Server* server = record->server;
    const bool lid = record->hasLidSource;
    if (lid) server->lidStates.removeSource(record->lidSource);
    // This frees record, so the server pointer and the lid flag were copied out above.
    std::erase_if(server->switches, [record](const auto& entry) { return entry.get() == record; });
    if (lid) server->scheduleLidStateReconcile();
}

void Server::scheduleLidStateReconcile() {
    // A pending idle source absorbs further changes: three toggles before it runs lead to one
    // reconciliation.
    if (stopping || lidReconcileIdle || !display) return;
    lidReconcileIdle = wl_event_loop_add_idle(wl_display_get_event_loop(display), onLidStateReconcileIdle, this);
    if (!lidReconcileIdle) kLog.error("failed to register lid-state reconciliation idle source");
}

void Server::onLidStateReconcileIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    // An idle source fires once and is then gone. Clearing the pointer first lets a change made
    // during reconciliation schedule the next run.
    self->lidReconcileIdle = nullptr;
    self->reconcileLidState();
}

void Server::reconcileLidState() {
    const std::optional<LidState> transition = lidStates.takeTransition();
    if (!transition) return;
    const bool closed = *transition == LidState::Closed;
    kLog.info("{}", closed ? "lid closed" : "lid opened");
    const std::string& command = closed ? config().events.lid_close : config().events.lid_open;
    if (!command.empty()) spawn(command.c_str(), closed ? "events.lid_close" : "events.lid_open", false);
}

} // namespace halvoren
