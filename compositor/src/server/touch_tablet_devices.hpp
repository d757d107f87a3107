#pragma once
// The server's records of touch screens, drawing tablets and tablet pads.

#include <wayland-server-core.h>

#include "app/listener.hpp"
#include "server/server.hpp"

struct wlr_input_device;
struct wlr_surface;
struct wlr_tablet_v2_tablet;
struct wlr_tablet_v2_tablet_pad;

namespace halvoren {

struct Server::TouchDevice {
    ~TouchDevice() { removeListener(destroy); }
    Server* server = nullptr;
    wlr_input_device* device = nullptr;
    wl_listener destroy{};
};

struct Server::TabletDevice {
    ~TabletDevice() { removeListener(destroy); }
    Server* server = nullptr;
    wlr_input_device* device = nullptr;
    // Null when the tablet protocol could not make one.
    wlr_tablet_v2_tablet* tablet = nullptr;
    wl_listener destroy{};
};

struct Server::TabletPadDevice {
    ~TabletPadDevice() {
        for (wl_listener* listener : {&destroy, &button, &ring, &strip}) removeListener(*listener);
    }
    Server* server = nullptr;
    wlr_input_device* device = nullptr;
    // Null when the tablet protocol could not make one.
    wlr_tablet_v2_tablet_pad* pad = nullptr;
    TabletDevice* paired = nullptr;
    wlr_surface* entered = nullptr;
    wl_listener destroy{};
    wl_listener button{};
    wl_listener ring{};
    wl_listener strip{};
};

// A connector of a built-in panel: its name begins with "eDP-", "DSI-" or
// "LVDS-".
bool isBuiltinPanelName(const char* name);

} // namespace halvoren
