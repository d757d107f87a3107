#pragma once
// What the compositor's own overlays need from the server: the output they
// stand on, the event loop for their timers, whether the session is locked
// and the name of the main modifier.

#include <string_view>

extern "C" {
#include <wlr/util/box.h>
}

struct wl_event_loop;

namespace halvoren {

class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    // The preferred output's box and scale; false without an output.
    virtual bool overlayOutput(wlr_box* box, float* scale) const = 0;
    virtual wl_event_loop* overlayEventLoop() const = 0;
    virtual bool overlaySessionLocked() const = 0;
    // "Alt", "Ctrl", "Shift" or "Super".
    virtual std::string_view overlayModKeyName() const = 0;
    // The confirmation prompt is about to show a question.
    virtual void overlayPromptShowing() {}
};

} // namespace halvoren
