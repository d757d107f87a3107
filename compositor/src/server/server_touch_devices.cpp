// Touch screens: their records, and the output each one is mapped to, which
// is looked at again on every touch down.

#include <cstring>
#include <string_view>

#include "server/scene.hpp"

#include <libinput.h>

extern "C" {
#include <wlr/backend/libinput.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_touch.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "server/touch_tablet_devices.hpp"

namespace halvoren {
namespace {

// Picks an output for each touch screen and has the cursor map the device to it. A configured name
// settles the matter alone; otherwise the output reported by the device is tried, then the only
// built-in panel. addTouch records and sets up a device, and remapTouches recomputes the choice
// for all records.
constexpr Logger kLog{"server"};
constexpr std::string_view kBuiltinPanelPrefixes[] = {"eDP-", "DSI-", "LVDS-"};

// The one enabled built-in panel, or null with none or several.
wlr_output* soleBuiltinPanel(const std::vector<std::unique_ptr<Output>>& outputs) {
    wlr_output* found = nullptr;
    for (const auto& output : outputs) {
        wlr_output* wlr = output->wlrOutput;
        if (!wlr || !wlr->enabled || !isBuiltinPanelName(wlr->name)) continue;
        // A second match makes the choice ambiguous: with eDP-1 and DSI-1 both enabled the result
        // is null.
        if (found) return nullptr;
        found = wlr;
    }
    return found;
}

// The name of the output the device says it belongs to, or null.
const char* reportedOutputName(wlr_input_device* device) {
    // The name carried by the wlr_touch wins; libinput is asked only when that is missing.
    if (const char* name = wlr_touch_from_input_device(device)->output_name) return name;
    if (!wlr_input_device_is_libinput(device)) return nullptr;
    libinput_device* handle = wlr_libinput_get_device_handle(device);
    return handle ? libinput_device_get_output_name(handle) : nullptr;
}

// The output a touch screen is mapped to; null maps it to the whole layout.
wlr_output* touchOutputFor(const Server& server, wlr_input_device* device) {
    if (const std::string& wanted = config().input.touch.mapToOutput; !wanted.empty()) {
        Output* output = server.outputFromName(wanted);
        // A configured name that matches no output gives null and does not fall back to the
        // device's own report.
        return output ? output->wlrOutput : nullptr;
    }
    if (server.outputs.empty()) return nullptr;
    const char* wanted = reportedOutputName(device);
    if (!wanted) return soleBuiltinPanel(server.outputs);
    for (const auto& output : server.outputs) {
        wlr_output* wlr = output->wlrOutput;
        if (wlr && wlr->enabled && wlr->name && std::strcmp(wlr->name, wanted) == 0) return wlr;
    }
    // The reported output is absent or disabled. A screen reporting HDMI-A-1 while only eDP-1 is
    // enabled ends up on eDP-1.
    return soleBuiltinPanel(server.outputs);
}

} // namespace

bool isBuiltinPanelName(const char* name) {
    if (!name) return false;
    const std::string_view text(name);
    // The match is anchored at the start, so "eDP-1" is built in and "DP-1" is not.
    for (std::string_view prefix : kBuiltinPanelPrefixes)
        if (text.starts_with(prefix)) return true;
    return false;
}

void Server::addTouch(wlr_input_device* device) {
    auto record = std::make_unique<TouchDevice>();
    record->server = this;
    record->device = device;
    record->destroy.notify = [](wl_listener* listener, void*) {
        TouchDevice* self = wl_container_of(listener, self, destroy);
        Server* server = self->server;
        // Unlinked first, because the erase frees the record that holds this listener.
        removeListener(self->destroy);
        std::erase_if(server->touchDevices, [self](const auto& entry) { return entry.get() == self; });
        // Runs after the erase so that the departed device is no longer in touchDevices.
        server->updateSeatCapabilities();
    };
    wl_signal_add(&device->events.destroy, &record->destroy);
    cursor->attachInputDevice(device);
    applyTouchConfig(device);
    touchDevices.push_back(std::move(record));
    kLog.info("input: added touch device '{}'", device->name ? device->name : "unknown");
}

void Server::remapTouches() {
    for (const auto& touch : touchDevices)
        wlr_cursor_map_input_to_output(cursor->wlrCursor, touch->device, touchOutputFor(*this, touch->device));
}

} // namespace halvoren
