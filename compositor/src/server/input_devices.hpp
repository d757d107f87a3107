#pragma once
// The server's records of pointer devices and of virtual keyboards waiting
// for their keymap.

#include <wayland-server-core.h>

#include "server/server.hpp"
#include "app/listener.hpp"

struct wlr_input_device;
struct wlr_virtual_keyboard_v1;
struct wlr_virtual_pointer_v1;

namespace halvoren {

struct Server::PointerDevice {
    ~PointerDevice() { removeListener(destroy); }
    Server* server = nullptr;
    wlr_input_device* device = nullptr;
    wl_listener destroy{};
};

struct Server::VirtualPointerDevice {
    ~VirtualPointerDevice() { removeListener(destroy); }
    Server* server = nullptr;
    wlr_virtual_pointer_v1* pointer = nullptr;
    wl_listener destroy{};
};

struct Server::PendingVirtualKeyboard {
    Server* server = nullptr;
    wlr_virtual_keyboard_v1* keyboard = nullptr;
    wl_listener keymap{};
    wl_listener destroy{};

    void release() {
        removeListener(keymap);
        removeListener(destroy);
        delete this;
    }
};

} // namespace halvoren
