#pragma once
// Input devices the machine lacks, made in the test process and announced
// through the backend like devices the compositor finds itself: a keyboard
// whose keys the test presses and a switch whose state it toggles.

#include <cstdint>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/interfaces/wlr_switch.h>
}

#include "server/server.hpp"

namespace halvoren::test {

class TestKeyboard {
public:
    TestKeyboard(Server& server, const char* name) {
        wlr_keyboard_init(&keyboard, &kImpl, name);
        wl_signal_emit_mutable(&server.backend->events.new_input, &keyboard.base);
    }
    ~TestKeyboard() { wlr_keyboard_finish(&keyboard); }
    TestKeyboard(const TestKeyboard&) = delete;
    TestKeyboard& operator=(const TestKeyboard&) = delete;

    // An evdev key code pressed or released.
    void key(uint32_t code, bool pressed) {
        wlr_keyboard_key_event event{};
        event.time_msec = ++time_;
        event.keycode = code;
        event.update_state = true;
        event.state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
        wlr_keyboard_notify_key(&keyboard, &event);
    }
    void tap(uint32_t code) {
        key(code, true);
        key(code, false);
    }
    uint32_t lockedModifiers() const { return keyboard.modifiers.locked; }

    wlr_keyboard keyboard{};

private:
    static constexpr wlr_keyboard_impl kImpl{"test-keyboard", nullptr};
    uint32_t time_ = 0;
};

class TestSwitch {
public:
    TestSwitch(Server& server, const char* name) {
        wlr_switch_init(&device, &kImpl, name);
        wl_signal_emit_mutable(&server.backend->events.new_input, &device.base);
    }
    ~TestSwitch() { wlr_switch_finish(&device); }
    TestSwitch(const TestSwitch&) = delete;
    TestSwitch& operator=(const TestSwitch&) = delete;

    void toggle(wlr_switch_type type, bool on) {
        wlr_switch_toggle_event event{};
        event.switch_type = type;
        event.switch_state = on ? WLR_SWITCH_STATE_ON : WLR_SWITCH_STATE_OFF;
        wl_signal_emit_mutable(&device.events.toggle, &event);
    }

    wlr_switch device{};

private:
    static constexpr wlr_switch_impl kImpl{"test-switch"};
};

} // namespace halvoren::test
