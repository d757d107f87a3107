#pragma once
// What the compositor's own overlays need from the server: the output they
// stand on and the event loop for their timers.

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
};

} // namespace halvoren
