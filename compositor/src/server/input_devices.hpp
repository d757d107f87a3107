#pragma once
// The server's records of pointer and switch devices, of virtual keyboards
// waiting for their keymap and of keyboard-shortcuts inhibitors.

#include <wayland-server-core.h>

#include "server/server.hpp"
#include "app/listener.hpp"

struct wlr_input_device;
struct wlr_keyboard_shortcuts_inhibitor_v1;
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

struct Server::SwitchDevice {
    ~SwitchDevice() {
        removeListener(destroy);
        removeListener(toggle);
    }
    Server* server = nullptr;
    wlr_input_device* device = nullptr;
    uint64_t lidSource = 0;
    bool hasLidSource = false;
    wl_listener destroy{};
    wl_listener toggle{};
};

struct Server::ShortcutsInhibitorRecord {
    ~ShortcutsInhibitorRecord() { removeListener(destroyListener); }
    Server* server = nullptr;
    wlr_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    // False while the user has toggled this client's inhibition off.
    bool wanted = true;
    wl_listener destroyListener{};
};

} // namespace halvoren
