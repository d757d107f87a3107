/*
 * Wraps a wlr_pointer that no hardware backs and feeds it to the compositor by emitting the
 * signals a real backend would. The constructor announces the device, so the server must be
 * running by then. Each input method fills an event, sends it and closes it with a frame, which
 * lets the compositor pass it on to clients as one group.
 */
#pragma once
// A mouse the machine lacks, made in the test process and announced through
// the backend like a device the compositor finds itself; the test moves it,
// presses its buttons and turns its wheel.

#include <cstdint>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/interfaces/wlr_pointer.h>
}

#include "server/server.hpp"

namespace halvoren::test {

class TestPointer {
public:
    TestPointer(Server& server, const char* name) {
        wlr_pointer_init(&pointer, &kImpl, name);
        wl_signal_emit_mutable(&server.backend->events.new_input, &pointer.base);
    }
    ~TestPointer() { wlr_pointer_finish(&pointer); }
    // Listeners link to the signals inside the member by address, so a copy would be broken.
    TestPointer(const TestPointer&) = delete;
    TestPointer& operator=(const TestPointer&) = delete;

    void move(double dx, double dy) {
        wlr_pointer_motion_event event{};
        event.pointer = &pointer;
        // A plain counter, not a clock: the events of one device are 1 ms apart, however long the
        // test waits between them.
        event.time_msec = ++time_;
        // Both values are the same, so no acceleration is simulated.
        event.delta_x = event.unaccel_dx = dx;
        event.delta_y = event.unaccel_dy = dy;
        wl_signal_emit_mutable(&pointer.events.motion, &event);
        wl_signal_emit_mutable(&pointer.events.frame, &pointer);
    }
    void button(uint32_t code, bool pressed) {
        wlr_pointer_button_event event{};
        event.pointer = &pointer;
        event.time_msec = ++time_;
        event.button = code;
        event.state = pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
        // Goes through the helper rather than the bare signal, as it also keeps the pointer's
        // record of pressed buttons.
        wlr_pointer_notify_button(&pointer, &event);
        wl_signal_emit_mutable(&pointer.events.frame, &pointer);
    }

    // The discrete part counts in 120ths of a wheel notch, so one notch down is 120 and one up is
    // -120.
    void axis(wl_pointer_axis orientation, double delta, int32_t discrete, wl_pointer_axis_source source) {
        wlr_pointer_axis_event event{};
        event.pointer = &pointer;
        event.time_msec = ++time_;
        event.source = source;
        event.orientation = orientation;
        event.relative_direction = WL_POINTER_AXIS_RELATIVE_DIRECTION_IDENTICAL;
        event.delta = delta;
        event.delta_discrete = discrete;
        wl_signal_emit_mutable(&pointer.events.axis, &event);
        wl_signal_emit_mutable(&pointer.events.frame, &pointer);
    }

    wlr_pointer pointer{};

private:
    static constexpr wlr_pointer_impl kImpl{"test-pointer"};
    uint32_t time_ = 0;
};

} // namespace halvoren::test
