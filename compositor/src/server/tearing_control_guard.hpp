#pragma once
// The tearing-control global, with a guard against a client that keeps
// talking to a tearing-control object whose surface is gone.

struct wl_display;
struct wlr_tearing_control_manager_v1;

namespace halvoren {

// Creates the manager global on the display, guarded for as long as the
// manager lives; null when it could not be created.
wlr_tearing_control_manager_v1* createGuardedTearingControlManager(wl_display* display);

} // namespace halvoren
