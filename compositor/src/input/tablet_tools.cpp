// Drawing tablet tools: a tool talks the tablet protocol to a surface that
// accepts it, and drives the ordinary pointer everywhere else and whenever
// the compositor is busy with the pointer, its tip acting as the left button.

#include "input/tablet_tools.hpp"

#include <algorithm>

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_tablet_tool.h>
#include <wlr/types/wlr_tablet_v2.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "input/popup_surfaces.hpp"
#include "input/seat.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Barrel buttons of a pen become these pointer buttons while it emulates.
constexpr std::pair<uint32_t, uint32_t> kEmulatedButtons[] = {
    {BTN_STYLUS, BTN_RIGHT},
    {BTN_STYLUS2, BTN_MIDDLE},
    {BTN_STYLUS3, BTN_SIDE},
};

// A button that is not in the table passes unchanged: BTN_STYLUS2 gives BTN_MIDDLE, while BTN_LEFT
// from a tablet mouse stays BTN_LEFT.
uint32_t emulatedButton(uint32_t button) {
    for (const auto& [tool, pointer] : kEmulatedButtons)
        if (tool == button) return pointer;
    return button;
}

} // namespace

void Cursor::connectTablet() {
    tabletAxisListener_.connect<&Cursor::handleTabletToolAxis>(&wlrCursor->events.tablet_tool_axis, this);
    tabletTipListener_.connect<&Cursor::handleTabletToolTip>(&wlrCursor->events.tablet_tool_tip, this);
    tabletButtonListener_.connect<&Cursor::handleTabletToolButton>(&wlrCursor->events.tablet_tool_button, this);
    tabletProximityListener_.connect<&Cursor::handleTabletToolProximity>(&wlrCursor->events.tablet_tool_proximity,
                                                                         this);
}

// The listeners go first, so no further tool event can add a state to the list once it is cleared.
void Cursor::disconnectTablet() {
    for (Listener* listener :
         {&tabletAxisListener_, &tabletTipListener_, &tabletButtonListener_, &tabletProximityListener_})
        listener->disconnect();
    toolStates.clear();
}

Cursor::TabletToolState* Cursor::findToolState(const wlr_tablet_tool* tool) const {
    auto it = std::ranges::find_if(toolStates, [tool](const auto& state) { return state->tool == tool; });
    return it == toolStates.end() ? nullptr : it->get();
}

// Creates the state at the first event of a tool. The list holds unique_ptrs, so the address given
// to the listeners stays valid when the vector grows. v2Tool may be null, and the handlers then
// fall back to the pointer path.
Cursor::TabletToolState* Cursor::toolState(wlr_tablet_tool* tool) {
    if (TabletToolState* state = findToolState(tool)) return state;
    auto state = std::make_unique<TabletToolState>();
    state->cursor = this;
    state->tool = tool;
    state->v2Tool = wlr_tablet_tool_create(server.tabletManager, server.seat->wlrSeat, tool);
    state->destroyListener.connect<&TabletToolState::handleDestroy>(&tool->events.destroy, state.get());
    if (state->v2Tool)
        state->setCursorListener.connect<&TabletToolState::handleSetCursor>(&state->v2Tool->events.set_cursor,
                                                                            state.get());
    toolStates.push_back(std::move(state));
    return toolStates.back().get();
}

// Erasing the entry deletes this very object, so no member may be touched after it.
void Cursor::TabletToolState::handleDestroy() {
    std::erase_if(cursor->toolStates, [this](const auto& entry) { return entry.get() == this; });
}

// Takes the cursor image only from the client whose surface holds the tool now. Requests are
// dropped while the compositor shows a cursor of its own, or when the tool has no focused surface,
// as during emulation.
void Cursor::TabletToolState::handleSetCursor(const wlr_tablet_v2_event_cursor& event) {
    wlr_surface* focused = v2Tool ? v2Tool->focused_surface : nullptr;
    if (cursor->compositorCursorActive || !focused || !focused->resource || !event.seat_client) return;
    if (wl_resource_get_client(focused->resource) != event.seat_client->client) return;
    cursor->setCursorSurface(event.surface, event.hotspot_x, event.hotspot_y, event.seat_client->client);
}

// Motion, tip down, button press and proximity in count as active; tip up, button release and
// proximity out only as idle activity.
void Cursor::startTabletEvent(bool active) {
    noteActivity();
    if (active)
        server.notifyInputActivity();
    else
        server.notifyIdleActivity();
}

// Keeps a tool from being present at a surface both as a tablet tool and as the pointer. Turning
// emulation on first sends proximity out to the tablet surface; turning it off first clears the
// pointer focus. A call without a change does nothing, so each motion may make one.
void Cursor::setToolEmulating(TabletToolState* state, bool on) {
    if (state->emulating == on) return;
    if (on) {
        if (state->v2Tool && state->v2Tool->focused_surface)
            wlr_tablet_v2_tablet_tool_notify_proximity_out(state->v2Tool);
    } else {
        clearPointerFocusOverridingGrab();
    }
    state->emulating = on;
}

// The tablet-protocol path does not run processMotion, so it reports the position to the effects
// here.
void Cursor::forwardToolEffectPointer() const {
    if (EffectRegistry* effects = effectRegistry()) effects->pointerMoved(wlrCursor->x, wlrCursor->y, !cursorHidden);
}

// Chooses for each motion between pointer emulation and the tablet protocol, and leaves the choice
// in state->emulating for the axis, tip and button handlers. The caller must have moved the cursor
// already: oldX and oldY are where it was before, and wlrCursor holds the new position.
void Cursor::processTabletMotion(uint32_t time, double oldX, double oldY, TabletToolState* state, wlr_tablet* tablet) {
    auto emulate = [&] {
        setToolEmulating(state, true);
        processMotion(time, oldX, oldY, true);
        wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
    };
    wlr_tablet_v2_tablet* v2Tablet = server.tabletV2FromWlr(tablet);
    wlr_seat* seat = server.seat->wlrSeat;
    const bool overviewOpen = server.overview && server.overview->isOpen();
    if (!v2Tablet || !state->v2Tool || overviewOpen || !isPassthrough() || server.locked || seat->drag)
        return emulate();
    // A press that began as BTN_LEFT stays with the pointer until the tip lifts, even over a
    // surface that accepts tablets. Otherwise the tip-up would go to the tablet protocol and the
    // button would never be released.
    if (state->emulating && state->tipDown) return emulate();

    wlr_tablet_v2_tablet_tool* tool = state->v2Tool;
    // With the tip down or a grab running, motion stays with the surface that has the tool, even
    // when the pen leaves its area. Its coordinates are then worked out from the layout: with an
    // origin of (100, 50), a scale of 2 and the cursor at (130, 60), the surface gets (60, 20).
    if (tool->focused_surface && (state->tipDown || wlr_tablet_tool_v2_has_implicit_grab(tool))) {
        const std::pair<double, double> origin =
            surfaceLayoutPosition(tool->focused_surface).value_or(std::pair{0.0, 0.0});
        const double scale = surfaceScale(tool->focused_surface);
        wlr_tablet_v2_tablet_tool_notify_motion(tool, (wlrCursor->x - origin.first) * scale,
                                                (wlrCursor->y - origin.second) * scale);
        forwardToolEffectPointer();
        return;
    }

    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    View* view = server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (!surface || !wlr_surface_accepts_tablet_v2(surface, v2Tablet)) return emulate();
    // Comes before the proximity-in below, so the pointer focus is gone when the surface receives
    // the tool.
    setToolEmulating(state, false);
    updatePointerOutput(true);
    if (config().input.focus.followsMouse && !LayerSurface::fromSurface(surface) && view && view->mapped) {
        // Focus follows the pen as it follows the mouse.
        view = hoverFocus(view, &surface, &sx, &sy, oldX, oldY);
        // hoverFocus gets the surface by address and may leave it null, so it is tested again
        // before use.
        if (!surface) return emulate();
    }
    // Runs on each hover motion; wlroots ignores a proximity-in for the surface that already has
    // the tool. It must precede the motion, which goes to the focused surface.
    wlr_tablet_v2_tablet_tool_notify_proximity_in(tool, v2Tablet, surface);
    wlr_tablet_v2_tablet_tool_notify_motion(tool, sx, sy);
    forwardToolEffectPointer();
}

void Cursor::handleTabletToolAxis(const wlr_tablet_tool_axis_event& event) {
    if (server.inputCapture) server.inputCapture->suspend();
    startTabletEvent(true);
    TabletToolState* state = toolState(event.tool);
    // Saved before the cursor moves, because processTabletMotion needs the old position as well as
    // the new one.
    const double oldX = wlrCursor->x, oldY = wlrCursor->y;
    server.remapTablets();
    // Mouse and lens tools work by relative steps; the other types give an absolute place on the
    // tablet.
    if (event.tool->type == WLR_TABLET_TOOL_TYPE_MOUSE || event.tool->type == WLR_TABLET_TOOL_TYPE_LENS) {
        wlr_cursor_move(wlrCursor, &event.tablet->base, event.dx, event.dy);
    } else {
        // Only axes flagged as updated carry a value, so the other coordinate comes from the
        // state. After (0.5, 0.25), an event with only X at 0.6 warps to (0.6, 0.25).
        if (event.updated_axes & WLR_TABLET_TOOL_AXIS_X) state->x = event.x;
        if (event.updated_axes & WLR_TABLET_TOOL_AXIS_Y) state->y = event.y;
        wlr_cursor_warp_absolute(wlrCursor, &event.tablet->base, state->x, state->y);
    }
    processTabletMotion(event.time_msec, oldX, oldY, state, event.tablet);
    // Tested after processTabletMotion, which may just have changed the mode. The pointer has no
    // use for pressure, tilt or distance.
    if (state->emulating || !state->v2Tool) return;
    if (event.updated_axes & WLR_TABLET_TOOL_AXIS_PRESSURE)
        wlr_tablet_v2_tablet_tool_notify_pressure(state->v2Tool, event.pressure);
    // The protocol sends both tilts in one event, so the one that did not change is filled in from
    // the state.
    if (event.updated_axes & (WLR_TABLET_TOOL_AXIS_TILT_X | WLR_TABLET_TOOL_AXIS_TILT_Y)) {
        if (event.updated_axes & WLR_TABLET_TOOL_AXIS_TILT_X) state->tiltX = event.tilt_x;
        if (event.updated_axes & WLR_TABLET_TOOL_AXIS_TILT_Y) state->tiltY = event.tilt_y;
        wlr_tablet_v2_tablet_tool_notify_tilt(state->v2Tool, state->tiltX, state->tiltY);
    }
    if (event.updated_axes & WLR_TABLET_TOOL_AXIS_DISTANCE)
        wlr_tablet_v2_tablet_tool_notify_distance(state->v2Tool, event.distance);
}

void Cursor::handleTabletToolTip(const wlr_tablet_tool_tip_event& event) {
    if (server.inputCapture) server.inputCapture->suspend();
    const bool down = event.state == WLR_TABLET_TOOL_TIP_DOWN;
    startTabletEvent(down);
    if (down) server.modifierTap.cancel();
    TabletToolState* state = toolState(event.tool);
    // The mode was set by the last motion or proximity-in; the tip itself does not change it.
    // tipDown is recorded here too, since it holds later motion in emulation until the tip lifts.
    if (state->emulating || !state->v2Tool) {
        state->tipDown = down;
        processButton(event.time_msec, BTN_LEFT,
                      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
        return;
    }
    if (!down) {
        state->tipDown = false;
        wlr_tablet_v2_tablet_tool_notify_up(state->v2Tool);
        return;
    }
    state->tipDown = true;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    View* view = server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    // Focus moves before the surface hears of the tip. Popups never take focus here, and a view
    // gets none while a layer surface holds the keyboard exclusively.
    if (LayerSurface* layer = LayerSurface::fromSurface(surface)) {
        if (!rootIsXdgPopup(surface)) layer->focus();
    } else if (view && !server.focusManager->exclusiveKeyboardLayer() && !rootIsXdgPopup(surface)) {
        server.focusManager->focusView(view, FocusReason::PointerPress);
    }
    wlr_tablet_v2_tablet_tool_notify_down(state->v2Tool);
    // The grab keeps later motion on this surface while the pen is dragged outside it.
    wlr_tablet_tool_v2_start_implicit_grab(state->v2Tool);
}

void Cursor::handleTabletToolButton(const wlr_tablet_tool_button_event& event) {
    if (server.inputCapture) server.inputCapture->suspend();
    const bool pressed = event.state == WLR_BUTTON_PRESSED;
    startTabletEvent(pressed);
    TabletToolState* state = toolState(event.tool);
    // A tablet client gets the tool's own button code; only the pointer path translates it.
    if (!state->emulating && state->v2Tool) {
        wlr_tablet_v2_tablet_tool_notify_button(state->v2Tool, event.button,
                                                pressed ? ZWP_TABLET_PAD_V2_BUTTON_STATE_PRESSED
                                                        : ZWP_TABLET_PAD_V2_BUTTON_STATE_RELEASED);
        return;
    }
    processButton(event.time_msec, emulatedButton(event.button),
                  pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
}

bool Cursor::tabletToolInProximity() const {
    return std::any_of(toolStates.begin(), toolStates.end(),
                       [](const std::unique_ptr<TabletToolState>& state) { return state->inProximity; });
}

// Entering warps the cursor and picks the mode through processTabletMotion. Leaving ends whatever
// the tool still holds, in the mode it was in.
void Cursor::handleTabletToolProximity(const wlr_tablet_tool_proximity_event& event) {
    if (server.inputCapture) server.inputCapture->suspend();
    const bool in = event.state == WLR_TABLET_TOOL_PROXIMITY_IN;
    startTabletEvent(in);
    if (in) {
        TabletToolState* state = toolState(event.tool);
        state->inProximity = true;
        // Both axes are stored, so a later event with only one of them has a valid partner.
        state->x = event.x;
        state->y = event.y;
        const double oldX = wlrCursor->x, oldY = wlrCursor->y;
        server.remapTablets();
        wlr_cursor_warp_absolute(wlrCursor, &event.tablet->base, event.x, event.y);
        processTabletMotion(event.time_msec, oldX, oldY, state, event.tablet);
        return;
    }
    // Looks up without creating: a tool that was never seen has nothing to end.
    TabletToolState* state = findToolState(event.tool);
    if (!state) return;
    // The pen may leave range with its tip still down. The left button is then released here, or
    // it would stay pressed in the seat.
    if (state->emulating && state->tipDown) {
        processButton(event.time_msec, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
    } else if (!state->emulating && state->v2Tool && state->v2Tool->focused_surface) {
        wlr_tablet_v2_tablet_tool_notify_proximity_out(state->v2Tool);
    }
    // With tipDown left set, an emulating tool would be forced to emulate again when it returns;
    // cleared, the next proximity-in chooses afresh.
    state->tipDown = false;
    state->inProximity = false;
}

} // namespace halvoren
