/*
 * Plays the part of input hardware by initialising wlroots device structs in process and raising
 * their signals by hand. Each class holds its struct by value, sets it up and announces it in its
 * constructor, and finishes it in its destructor, so an object's scope is the time the device is
 * plugged in. Signals run their listeners before the emitting call returns: the compositor has
 * already handled an event when the method comes back, and the event structs can live on the
 * stack. Objects must be destroyed while the server still exists, and their clocks only move
 * forward, as event times are expected to.
 */
#pragma once
// Touch screens, drawing tablets with their tools and pads, and a touchpad
// that swipes, made in the test process and announced through the backend
// like devices the compositor finds itself.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/interfaces/wlr_pointer.h>
#include <wlr/interfaces/wlr_tablet_pad.h>
#include <wlr/interfaces/wlr_tablet_tool.h>
#include <wlr/interfaces/wlr_touch.h>
#include <wlr/types/wlr_pointer.h>
#include <wlr/types/wlr_tablet_pad.h>
#include <wlr/types/wlr_tablet_tool.h>
#include <wlr/types/wlr_touch.h>
}

#include "server/server.hpp"

namespace halvoren::test {

// Listeners run inside this call and may read any field of the device, so it comes last in each
// constructor, after the struct is complete.
inline void announce(Server& server, wlr_input_device* device) {
    wl_signal_emit_mutable(&server.backend->events.new_input, device);
}

// Copying is deleted here and in the other devices because listeners and list heads link to the
// address of the struct inside the object.
class TestTouch {
public:
    // `outputName` is the output the screen says it belongs to, if any.
    TestTouch(Server& server, const char* name, const char* outputName = nullptr) {
        wlr_touch_init(&touch, &kImpl, name);
        // Set before the announcement, so that the output can be read while the device is taken
        // up. It is a heap copy because wlr_touch_finish frees the name.
        if (outputName) touch.output_name = strdup(outputName);
        announce(server, &touch.base);
    }
    // Finishing raises the device's destroy signal, which is how the compositor learns that the
    // screen is gone.
    ~TestTouch() { wlr_touch_finish(&touch); }
    TestTouch(const TestTouch&) = delete;
    TestTouch& operator=(const TestTouch&) = delete;

    // Positions are fractions of the area the screen is mapped to.
    void down(int32_t id, double x, double y) {
        // The clock is raised before use, so the first event carries time 1.
        wlr_touch_down_event event{&touch, ++time_, id, x, y};
        wl_signal_emit_mutable(&touch.events.down, &event);
        // Clients treat touch events as one group up to the next frame, so down, motion and up
        // each close theirs at once.
        frame();
    }
    void motion(int32_t id, double x, double y) {
        wlr_touch_motion_event event{&touch, ++time_, id, x, y};
        wl_signal_emit_mutable(&touch.events.motion, &event);
        frame();
    }
    void up(int32_t id) {
        wlr_touch_up_event event{&touch, ++time_, id};
        wl_signal_emit_mutable(&touch.events.up, &event);
        frame();
    }
    // Sends no frame, unlike the other events: a cancel stands alone in the touch protocol.
    void cancel(int32_t id) {
        wlr_touch_cancel_event event{&touch, ++time_, id};
        wl_signal_emit_mutable(&touch.events.cancel, &event);
    }
    void frame() { wl_signal_emit_mutable(&touch.events.frame, nullptr); }

    // Public because tests hand its base to the cursor when they ask where the device is mapped.
    wlr_touch touch{};

private:
    // Static, since the device keeps a pointer to this table for its whole life.
    static constexpr wlr_touch_impl kImpl{"test-touch"};
    uint32_t time_ = 0;
};

// One tablet with one tool. The tool is never announced: the compositor first meets it through the
// tool pointer of an event.
class TestTablet {
public:
    TestTablet(Server& server, const char* name, wlr_tablet_tool_type type = WLR_TABLET_TOOL_TYPE_PEN) {
        wlr_tablet_init(&tablet, &kImpl, name);
        tool.type = type;
        // Capabilities the tool claims. Pressure can be sent through move(); no method here sends
        // a tilt.
        tool.pressure = tool.tilt = true;
        // The tool is filled in by hand, so its signal has to be initialised before a listener can
        // be added to it.
        wl_signal_init(&tool.events.destroy);
        announce(server, &tablet.base);
    }
    ~TestTablet() {
        // The tool goes first, so that whatever follows it lets go while its tablet still exists.
        wl_signal_emit_mutable(&tool.events.destroy, &tool);
        wlr_tablet_finish(&tablet);
    }
    TestTablet(const TestTablet&) = delete;
    TestTablet& operator=(const TestTablet&) = delete;

    void proximity(bool in, double x, double y) {
        wlr_tablet_tool_proximity_event event{};
        event.tablet = &tablet;
        event.tool = &tool;
        event.time_msec = ++time_;
        event.x = x;
        event.y = y;
        event.state = in ? WLR_TABLET_TOOL_PROXIMITY_IN : WLR_TABLET_TOOL_PROXIMITY_OUT;
        wl_signal_emit_mutable(&tablet.events.proximity, &event);
    }
    // Moves to (x, y); an axis left out is NAN.
    void move(double x, double y, double pressure = -1) {
        wlr_tablet_tool_axis_event event{};
        event.tablet = &tablet;
        event.tool = &tool;
        event.time_msec = ++time_;
        // NAN is the one value that differs from itself, so its axis bit stays clear. For example,
        // move(0.52, NAN, 0.5) marks x and pressure but not y.
        if (x == x) event.updated_axes |= WLR_TABLET_TOOL_AXIS_X;
        if (y == y) event.updated_axes |= WLR_TABLET_TOOL_AXIS_Y;
        event.x = x;
        event.y = y;
        // A negative pressure means none was given; 0 is a real reading and is sent.
        if (pressure >= 0) {
            event.updated_axes |= WLR_TABLET_TOOL_AXIS_PRESSURE;
            event.pressure = pressure;
        }
        wl_signal_emit_mutable(&tablet.events.axis, &event);
    }
    // Carries no position: x and y stay zero, so bring the pen to its place with proximity() or
    // move() first.
    void tip(bool down) {
        wlr_tablet_tool_tip_event event{};
        event.tablet = &tablet;
        event.tool = &tool;
        event.time_msec = ++time_;
        event.state = down ? WLR_TABLET_TOOL_TIP_DOWN : WLR_TABLET_TOOL_TIP_UP;
        wl_signal_emit_mutable(&tablet.events.tip, &event);
    }
    void button(uint32_t code, bool pressed) {
        wlr_tablet_tool_button_event event{};
        event.tablet = &tablet;
        event.tool = &tool;
        event.time_msec = ++time_;
        event.button = code;
        event.state = pressed ? WLR_BUTTON_PRESSED : WLR_BUTTON_RELEASED;
        wl_signal_emit_mutable(&tablet.events.button, &event);
    }

    wlr_tablet tablet{};
    wlr_tablet_tool tool{};

private:
    static constexpr wlr_tablet_impl kImpl{"test-tablet"};
    uint32_t time_ = 0;
};

class TestTabletPad {
public:
    // Four buttons in one group of one mode, as pads come.
    TestTabletPad(Server& server, const char* name) {
        wlr_tablet_pad_init(&pad, &kImpl, name);
        pad.button_count = 4;
        // Zeroed memory leaves the group without rings or strips.
        auto* group = static_cast<wlr_tablet_pad_group*>(calloc(1, sizeof(wlr_tablet_pad_group)));
        group->button_count = 4;
        group->buttons = static_cast<unsigned int*>(calloc(4, sizeof(unsigned int)));
        for (unsigned int i = 0; i < 4; ++i) group->buttons[i] = i;
        group->mode_count = 1;
        // The list head is set up by wlr_tablet_pad_init, so the group can only be linked after
        // it.
        wl_list_insert(&pad.groups, &group->link);
        group_ = group;
        announce(server, &pad.base);
    }
    ~TestTabletPad() {
        // Runs the destroy listeners, which may still look at the groups, so the group is freed
        // only afterwards.
        wlr_tablet_pad_finish(&pad);
        // The groups are the maker's to free.
        free(group_->buttons);
        free(group_);
    }
    TestTabletPad(const TestTabletPad&) = delete;
    TestTabletPad& operator=(const TestTabletPad&) = delete;

    wlr_tablet_pad pad{};

private:
    static constexpr wlr_tablet_pad_impl kImpl{"test-pad"};
    wlr_tablet_pad_group* group_ = nullptr;
};

// A touchpad: a mouse with its gestures (named apart from test_pointer.hpp's
// plain mouse, which another test program may link).
class TestTouchpad {
public:
    TestTouchpad(Server& server, const char* name) {
        wlr_pointer_init(&pointer, &kImpl, name);
        announce(server, &pointer.base);
    }
    ~TestTouchpad() { wlr_pointer_finish(&pointer); }
    TestTouchpad(const TestTouchpad&) = delete;
    TestTouchpad& operator=(const TestTouchpad&) = delete;

    // The time of the last event sent, plus any wait since.
    uint32_t time() const { return time_; }
    // Advances the clock of the next events.
    void wait(uint32_t ms) { time_ += ms; }

    void move(double dx, double dy) {
        // Each event advances the clock by 8 ms, so the first is at 1008. The accelerated and the
        // raw movement are given the same values.
        wlr_pointer_motion_event event{&pointer, time_ += 8, dx, dy, dx, dy};
        wl_signal_emit_mutable(&pointer.events.motion, &event);
        wl_signal_emit_mutable(&pointer.events.frame, nullptr);
    }
    // To a point of the device's area, in fractions of it, as a graphics
    // tablet in mouse mode or a remote desktop's pointer reports.
    void moveTo(double x, double y) {
        wlr_pointer_motion_absolute_event event{&pointer, time_ += 8, x, y};
        wl_signal_emit_mutable(&pointer.events.motion_absolute, &event);
        wl_signal_emit_mutable(&pointer.events.frame, nullptr);
    }
    void button(uint32_t code, bool pressed) {
        wlr_pointer_button_event event{&pointer, time_ += 8, code,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED};
        wl_signal_emit_mutable(&pointer.events.button, &event);
        wl_signal_emit_mutable(&pointer.events.frame, nullptr);
    }
    void swipeBegin(uint32_t fingers) {
        // Kept for the updates, which repeat the finger count; a swipe therefore has to begin
        // before it is updated.
        fingers_ = fingers;
        wlr_pointer_swipe_begin_event event{&pointer, time_ += 8, fingers};
        wl_signal_emit_mutable(&pointer.events.swipe_begin, &event);
    }
    void swipeUpdate(double dx, double dy) {
        wlr_pointer_swipe_update_event event{&pointer, time_ += 8, fingers_, dx, dy};
        wl_signal_emit_mutable(&pointer.events.swipe_update, &event);
    }
    void swipeEnd(bool cancelled = false) {
        wlr_pointer_swipe_end_event event{&pointer, time_ += 8, cancelled};
        wl_signal_emit_mutable(&pointer.events.swipe_end, &event);
    }
    // A whole swipe of `steps` equal updates, 8 ms apart.
    void swipe(uint32_t fingers, double dx, double dy, int steps) {
        swipeBegin(fingers);
        // swipe(3, 300, 0, 10) sends ten updates of 30 each. With zero steps the loop is skipped
        // and only the begin and end are sent.
        for (int i = 0; i < steps; ++i) swipeUpdate(dx / steps, dy / steps);
        swipeEnd();
    }

    wlr_pointer pointer{};

private:
    static constexpr wlr_pointer_impl kImpl{"test-pointer"};
    uint32_t time_ = 1000;
    uint32_t fingers_ = 0;
};

} // namespace halvoren::test
