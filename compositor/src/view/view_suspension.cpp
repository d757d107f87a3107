// Whether a window's client is told it is suspended: a window that is not
// shown and that nothing renders off screen is, so that its client can stop
// drawing. X11 windows have no such state.

#include <wayland-server-core.h>

extern "C" {
#include <wlr/types/wlr_xdg_shell.h>
}

#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// The suspended toplevel state came with version 6 of xdg-shell.
constexpr int kSuspendedSinceVersion = 6;

} // namespace

bool View::configureOutstanding() const {
    if (xwaylandSurface || !toplevel) return false;
    const wlr_xdg_surface* base = toplevel->base;
    return base->configure_idle || base->scheduled_serial != base->current.configure_serial;
}

bool View::suspended() const { return !xwaylandSurface && toplevel && toplevel->scheduled.suspended; }

void View::setSuspendedState(bool value) {
    if (xwaylandSurface || !toplevel || !toplevel->base->initialized) return;
    if (wl_resource_get_version(toplevel->resource) < kSuspendedSinceVersion || toplevel->scheduled.suspended == value)
        return;
    wlr_xdg_toplevel_set_suspended(toplevel, value);
}

void View::syncSuspendedState() {
    // A window whose opening waits, hidden, for its layout is about to show.
    if (!mapped || opening_.openingWaitsForLayout()) return;
    setSuspendedState(!presented() && !server.viewRenderedOffscreen(*this));
}

} // namespace halvoren
