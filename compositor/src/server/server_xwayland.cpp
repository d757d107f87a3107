// The server's side of the Xwayland integration: starting it, and what the
// integration asks of the seat, the cursor, the scene and the windows.

#include <cstdlib>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_seat.h>
}

#include "app/logger.hpp"
#include "eis/eis.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

bool Server::startXwayland() {
    xwayland = std::make_unique<Xwayland>(*this);
    if (!xwayland->wlrXwayland()) {
        xwayland.reset();
        return false;
    }
    // X11 programs emulating input through XTEST reach the emulation server
    // and its consent question through the Xwayland server.
    if (!xwayland->setInputSocket(eisInput ? eisInput->socketFd() : -1)) {
        kLog.error("failed to hand the input emulation socket to Xwayland");
        xwayland.reset();
        return false;
    }
    if (setenv("DISPLAY", xwayland->displayName(), 1) != 0) {
        kLog.error("failed to export DISPLAY");
        xwayland.reset();
        return false;
    }
    return true;
}

const char* Server::xwaylandDisplayName() const { return xwayland ? xwayland->displayName() : nullptr; }

wlr_seat* Server::xwaylandSeat() { return seat ? seat->wlrSeat : nullptr; }

wlr_xcursor_manager* Server::xwaylandXcursorManager() { return cursor ? cursor->xcursorManager : nullptr; }

View* Server::adoptXwaylandView(wlr_xwayland_surface* surface) {
    return adoptView(std::make_unique<View>(*this, surface));
}

bool Server::unmanagedKeyboardBlocked() { return locked || (focusManager && focusManager->exclusiveKeyboardLayer()); }

void Server::giveUnmanagedKeyboard(wlr_surface* surface) {
    wlr_seat* wlrSeat = seat->wlrSeat;
    if (!wlrSeat->drag && wlr_seat_keyboard_has_grab(wlrSeat)) wlr_seat_keyboard_end_grab(wlrSeat);
    notifyKeyboardEnter(surface, KeyboardGrab::ThroughGrab);
}

bool Server::x11WindowCaptureProtected(const wlr_xwayland_surface* surface, bool& managed) {
    managed = false;
    for (const auto& entry : views->entries()) {
        const View* view = entry.get();
        if (!view || !surface || view->xwaylandSurface != surface) continue;
        managed = true;
        return view->captureProtected();
    }
    return false;
}

bool Server::anyX11WindowCaptureProtected() {
    for (const auto& entry : views->entries())
        if (entry && entry->xwaylandSurface && entry->captureProtected()) return true;
    return false;
}

// The keyboard goes back to the window still shown as active: the X11
// program the popup belongs to, wherever the pointer is.
void Server::releaseUnmanagedKeyboard(wlr_surface* surface) {
    if (!seat || seatFocusedSurface() != surface || !focusManager) return;
    focusManager->restoreActivatedViewKeyboardFocus();
    if (seatFocusedSurface() == surface) focusManager->clearKeyboardFocus();
}

} // namespace halvoren
