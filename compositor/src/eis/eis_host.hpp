#pragma once
// What the input emulation server needs of the compositor: its event loop,
// whether input must stop, the seat's devices and keymap, and the output
// layout in both coordinate spaces.

#include <optional>

struct wl_event_loop;
struct wlr_cursor;
struct wlr_input_device;
struct wlr_keyboard;
struct wlr_output;
struct wlr_output_layout;
struct xkb_keymap;

namespace halvoren {

struct XwaylandRegion;
class XwaylandOutputs;

class EisHost {
public:
    virtual wl_event_loop* eisEventLoop() = 0;
    // A session lock is active.
    virtual bool eisSessionLocked() const = 0;
    // The confirmation prompt is on screen.
    virtual bool eisPromptShown() const = 0;
    // Registers an emulated device as the seat's hardware ones are.
    virtual void eisAddKeyboard(wlr_input_device* device) = 0;
    virtual void eisAddPointer(wlr_input_device* device) = 0;
    // The keyboard whose layout physical keyboards follow; null without one.
    virtual wlr_keyboard* eisSourceKeyboard() = 0;
    // A keymap from the configured (or system) keyboard names; the caller
    // owns it; null when it does not compile.
    virtual xkb_keymap* eisConfiguredKeymap() = 0;
    virtual wlr_output_layout* eisOutputLayout() = 0;
    virtual wlr_cursor* eisCursor() = 0;
    // The outputs in X coordinates; null while there is no Xwayland.
    virtual const XwaylandOutputs* eisXwaylandOutputs() const = 0;

protected:
    ~EisHost() = default;
};

} // namespace halvoren
