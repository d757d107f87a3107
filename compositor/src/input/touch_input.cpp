// Touch screens: every touch point goes to the surface under it at touch
// down and stays with it until it lifts; a touch focuses what it lands on,
// picks tabs on tab bars, and never moves the pointer.

#include <optional>
#include <utility>

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_touch.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "input/cursor.hpp"
#include "input/popup_surfaces.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Turns a touch point's device position into layout coordinates and decides at touch down who gets
// it: the lock screen, the overview, a tab bar or the surface below. Only a touch delivered to a
// surface becomes a seat touch point, and wlroots then remembers its target under the touch id.
// Motion looks that point up and works out coordinates relative to the target, wherever the finger
// is now; up, cancel and frame are passed on to the seat. A touch that the overview or a tab bar
// consumed has no seat point.
constexpr Logger kLog{"cursor"};

// Carries the wanted surface into the scene walk and the result out, through the callback's single
// data pointer.
struct SurfaceSearch {
    wlr_surface* surface = nullptr;
    std::optional<std::pair<double, double>> position;
};

} // namespace

void Cursor::connectTouch() {
    touchDownListener_.connect<&Cursor::handleTouchDown>(&wlrCursor->events.touch_down, this);
    touchUpListener_.connect<&Cursor::handleTouchUp>(&wlrCursor->events.touch_up, this);
    touchMotionListener_.connect<&Cursor::handleTouchMotion>(&wlrCursor->events.touch_motion, this);
    touchCancelListener_.connect<&Cursor::handleTouchCancel>(&wlrCursor->events.touch_cancel, this);
    touchFrameListener_.connect<&Cursor::handleTouchFrame>(&wlrCursor->events.touch_frame, this);
}

void Cursor::disconnectTouch() {
    for (Listener* listener :
         {&touchDownListener_, &touchUpListener_, &touchMotionListener_, &touchCancelListener_, &touchFrameListener_})
        listener->disconnect();
}

// Walks the buffers of the whole scene and gives the layout position of the first one that shows
// the surface, or nothing when none does. Tablet motion uses it too.
std::optional<std::pair<double, double>> Cursor::surfaceLayoutPosition(wlr_surface* surface) const {
    SurfaceSearch search{surface, std::nullopt};
    wlr_scene_node_for_each_buffer(
        &server.scene->tree.node,
        [](wlr_scene_buffer* buffer, int sx, int sy, void* data) {
            auto* found = static_cast<SurfaceSearch*>(data);
            // The walk cannot be stopped, so once a match is found the remaining buffers are
            // skipped here.
            if (found->position) return;
            wlr_scene_surface* sceneSurface = wlr_scene_surface_try_from_buffer(buffer);
            if (sceneSurface && sceneSurface->surface == found->surface) found->position = {sx, sy};
        },
        &search);
    return search.position;
}

bool Cursor::touchTabBar(double x, double y) {
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, x, y);
    Output* output = at ? server.outputFromWlr(at) : nullptr;
    Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    if (!workspace) return false;
    const std::optional<TabHit> hit = workspace->tabPresenter->tabAt(x, y);
    if (!hit || !hit->view) return false;
    // Kind 1 focuses the tab that was hit. Kind 2 steps back by one from the hit view and any
    // other kind steps forward. The touch counts as used even when cycleFrom finds no other view.
    if (hit->kind == 1) {
        server.focusManager->focusView(hit->view, FocusReason::PointerPress);
    } else if (Workspace* own = hit->view->workspace) {
        if (View* next = own->tabPresenter->cycleFrom(hit->view, hit->kind == 2 ? -1 : 1))
            server.focusManager->focusView(next, FocusReason::PointerPress);
    }
    return true;
}

void Cursor::handleTouchDown(const wlr_touch_down_event& event) {
    if (server.inputCapture) server.inputCapture->suspend();
    server.notifyInputActivity();
    server.modifierTap.cancel();
    server.remapTouches();

    double x = 0, y = 0;
    // Device positions run from 0 to 1. On a screen mapped to a 1920x1080 output at (1920, 0), the
    // point (0.5, 0.5) becomes (2880, 540).
    wlr_cursor_absolute_to_layout_coords(wlrCursor, &event.touch->base, event.x, event.y, &x, &y);
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    View* view = server.focusManager->viewAt(x, y, &surface, &sx, &sy);
    LayerSurface* layer = LayerSurface::fromSurface(surface);
    wlr_seat* seat = server.seat->wlrSeat;
    // Sends nothing when no surface lies under the finger, so the branches below need no test of
    // their own.
    auto deliver = [&] {
        if (surface) wlr_seat_touch_notify_down(seat, surface, event.time_msec, event.touch_id, sx, sy);
    };

    // Comes first, so a locked session reaches neither the overview, the tab bars nor the focus
    // changes below.
    if (server.locked) {
        server.confineInputToLock();
        deliver();
        return;
    }
    // In the open overview a touch is a left click at its point, except on
    // an on-screen keyboard or panel of the top and overlay layers.
    const bool highLayer = layer && (layer->layer() == 2 || layer->layer() == 3);
    if (server.overview && server.overview->isOpen() && !highLayer) {
        // A touch during the closing animation is swallowed and does not reach the windows.
        if (server.overview->isClosing()) return;
        // Press and release go out together, because the later touch up is sent only to the seat
        // and never to the overview.
        server.overview->handleButton(BTN_LEFT, true, x, y, event.time_msec);
        server.overview->handleButton(BTN_LEFT, false, x, y, event.time_msec);
        return;
    }
    // The surface still gets the touch, but focus stays with the layer that holds the keyboard.
    if (server.focusManager->exclusiveKeyboardLayer()) {
        deliver();
        return;
    }
    if (tabBarsTakeInputOver(view, surface) && touchTabBar(x, y)) return;
    if (!surface) return;
    if (layer) {
        // A touch on a popup leaves the focus as it is.
        if (!rootIsXdgPopup(surface)) layer->focus();
    } else if (view && !rootIsXdgPopup(surface)) {
        server.focusManager->focusView(view, FocusReason::PointerPress);
    }
    deliver();
}

void Cursor::handleTouchUp(const wlr_touch_up_event& event) {
    server.notifyIdleActivity();
    wlr_seat_touch_notify_up(server.seat->wlrSeat, event.time_msec, event.touch_id);
}

void Cursor::handleTouchMotion(const wlr_touch_motion_event& event) {
    server.notifyInputActivity();
    wlr_seat* seat = server.seat->wlrSeat;
    // Missing for a touch that was never delivered, such as one that picked a tab.
    wlr_touch_point* point = wlr_seat_touch_get_point(seat, event.touch_id);
    if (!point) {
        kLog.warn("touch motion id={} has no active seat point", event.touch_id);
        return;
    }
    if (!point->surface) {
        kLog.warn("touch motion id={} has no target surface", event.touch_id);
        return;
    }
    double x = 0, y = 0;
    wlr_cursor_absolute_to_layout_coords(wlrCursor, &event.touch->base, event.x, event.y, &x, &y);
    // Layout distance times scale gives surface coordinates: with an origin of (200, 100) and a
    // scale of 1.5, a finger at (300, 140) is at (150, 60).
    const double scale = surfaceScale(point->surface);
    const std::optional<std::pair<double, double>> origin = surfaceLayoutPosition(point->surface);
    // The target may have left the scene while the finger is down; without an origin there is no
    // position to send.
    if (!origin) {
        kLog.warn("touch motion id={} could not map target surface {} at layout=({}, {})", event.touch_id,
                  static_cast<const void*>(point->surface), x, y);
        return;
    }
    wlr_seat_touch_notify_motion(seat, event.time_msec, event.touch_id, (x - origin->first) * scale,
                                 (y - origin->second) * scale);
}

void Cursor::handleTouchCancel() {
    server.notifyIdleActivity();
    wlr_seat* seat = server.seat->wlrSeat;
    wlr_touch_point* point = nullptr;
    wl_list_for_each(point, &seat->touch_state.touch_points, link) {
        if (!point->client) continue;
        // In the protocol a cancel covers all touch points of a client. The call can remove points
        // from this list, so the walk ends right after it.
        wlr_seat_touch_notify_cancel(seat, point->client);
        return;
    }
}

void Cursor::handleTouchFrame() { wlr_seat_touch_notify_frame(server.seat->wlrSeat); }

} // namespace halvoren
