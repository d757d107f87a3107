#pragma once
// A press on a popup (a menu, say) does not move the keyboard focus: it stays
// with the window or panel the popup belongs to.

struct wlr_surface;

namespace halvoren {

// The surface is an xdg popup's own or one of its subsurfaces.
bool rootIsXdgPopup(wlr_surface* surface);

} // namespace halvoren
