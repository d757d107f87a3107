// Where pointer events go: motion moves the pointer focus (and, when asked,
// the keyboard focus), buttons and wheel steps try the bindings first and
// then reach the client under the pointer, which a press also focuses.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_pointer.h>
#include <wlr/types/wlr_pointer_constraints_v1.h>
#include <wlr/types/wlr_relative_pointer_v1.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "input/gestures.hpp"
#include "input/input_time.hpp"
#include "input/popup_surfaces.hpp"
#include "input/seat.hpp"
#include "input/toplevel_drag.hpp"
#include "keybinds/binding_match.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "server/session_lock.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Touchpads scroll clients by the configured factor of their axis.
double touchpadScrollFactor(wlr_input_device* device, size_t axis) {
    const std::optional<Config::Input::Touchpad::ScrollFactor>& factor = config().input.touchpad.scrollFactor;
    if (!factor) return 1.0;
    const std::optional<double>& value = axis == 0 ? factor->vertical : factor->horizontal;
    if (!value) return 1.0;
    const LibinputHandle handle = openLibinputDevice(device);
    return handle.device && handle.device->query(LibinputQuery::TapFingerCount) > 0 ? *value : 1.0;
}

WheelDirection wheelDirection(uint32_t orientation, double value) {
    if (orientation == WL_POINTER_AXIS_VERTICAL_SCROLL) return value < 0 ? WheelDirection::Up : WheelDirection::Down;
    return value < 0 ? WheelDirection::Left : WheelDirection::Right;
}

// The layer-shell layers from the top one up: top 2, overlay 3.
constexpr unsigned kTopLayer = 2;

// A hit layer surface on the top or overlay layer: what the open overview
// leaves the pointer to.
LayerSurface* topLayerSurface(wlr_surface* surface) {
    LayerSurface* layer = LayerSurface::fromSurface(surface);
    return layer && layer->layer() >= kTopLayer ? layer : nullptr;
}

// The overview drags a card or scrolls its strip with the middle button:
// the pointer is its alone.
bool overviewHoldsPointer(const Overview& overview) { return overview.dragging() || overview.middleButtonHeld(); }

// A touchpad gesture scrolls, switches or drives the overview.
bool gestureRunning(const Server& server) {
    return server.gestures &&
           static_cast<int32_t>(server.gestures->state()) > static_cast<int32_t>(Gestures::State::Undecided);
}

} // namespace

bool rootIsXdgPopup(wlr_surface* surface) {
    return surface && wlr_xdg_popup_try_from_wlr_surface(wlr_surface_get_root_surface(surface)) != nullptr;
}

double wheelStep(const wlr_pointer_axis_event& event) {
    return event.delta_discrete != 0 ? event.delta_discrete / 120.0 : event.delta / 15.0;
}

// Motion ---------------------------------------------------------------------

void Cursor::handleMotion(void* data) {
    auto* event = static_cast<wlr_pointer_motion_event*>(data);
    noteActivity();
    server.notifyInputActivity();
    if (server.offerPointerMotion(&event->pointer->base, event->delta_x, event->delta_y)) return;
    if (server.relativePointerManager && server.seat)
        wlr_relative_pointer_manager_v1_send_relative_motion(
            server.relativePointerManager, server.seat->wlrSeat, static_cast<uint64_t>(event->time_msec) * 1000,
            event->delta_x, event->delta_y, event->unaccel_dx, event->unaccel_dy);
    double dx = event->delta_x, dy = event->delta_y;
    if (!constrainDelta(&dx, &dy)) return;
    confineRuleDelta(&dx, &dy);
    // A resize that waited for the pointer to leave its press begins before
    // the move, so the motion that ends the wait resizes already.
    promotePendingModRightResize(wlrCursor->x + dx, wlrCursor->y + dy);
    const double oldX = wlrCursor->x, oldY = wlrCursor->y;
    wlr_cursor_move(wlrCursor, &event->pointer->base, dx, dy);
    processMotion(event->time_msec, oldX, oldY, true);
}

bool Cursor::constrainDelta(double* dx, double* dy) {
    if (activeConstraint && !constraintSurfaceActive()) clearConstraint();
    if (!activeConstraint) return true;
    // A locked pointer does not move; only relative motion reaches the client.
    if (activeConstraint->type == WLR_POINTER_CONSTRAINT_V1_LOCKED) return false;
    return !dx || confineDelta(dx, dy);
}

void Cursor::handleMotionAbsolute(void* data) {
    auto* event = static_cast<wlr_pointer_motion_absolute_event*>(data);
    noteActivity();
    server.notifyInputActivity();
    if (!constrainDelta(nullptr, nullptr)) return;
    double lx = 0, ly = 0;
    wlr_cursor_absolute_to_layout_coords(wlrCursor, &event->pointer->base, event->x, event->y, &lx, &ly);
    if (server.offerPointerAbsolute(&event->pointer->base, lx, ly)) return;
    const double oldX = wlrCursor->x, oldY = wlrCursor->y;
    double dx = lx - oldX, dy = ly - oldY;
    if (activeConstraint && !confineDelta(&dx, &dy)) return;
    confineRuleDelta(&dx, &dy);
    promotePendingModRightResize(oldX + dx, oldY + dy);
    wlr_cursor_move(wlrCursor, &event->pointer->base, dx, dy);
    processMotion(event->time_msec, oldX, oldY, true);
}

void Cursor::processMotion(uint32_t time, double oldX, double oldY, bool mayChangeFocus) {
    server.confineInputToLock();
    updateHotCorner();
    forwardEffectPointer();
    wlr_seat* seat = server.seat->wlrSeat;
    if (seat->drag && seat->drag->dropped) return;
    if (processGrabMotion(time)) return;
    if (server.overviewTakesPointer()) {
        processOverviewMotion(time);
        return;
    }

    updateDataDragEdgeScroll();
    // A held button keeps the pointer on the surface that got the press.
    if (!seat->drag && seat->pointer_state.button_count > 0 && seat->pointer_state.focused_surface) {
        wlr_surface* held = seat->pointer_state.focused_surface;
        const double scale = surfaceScale(held);
        wlr_seat_pointer_notify_motion(seat, time, seat->pointer_state.sx + (wlrCursor->x - oldX) * scale,
                                       seat->pointer_state.sy + (wlrCursor->y - oldY) * scale);
        updateConstraintForSurface(held);
        return;
    }
    updatePointerOutput(mayChangeFocus);

    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    View* view = server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (mayChangeFocus && config().input.focus.followsMouse && view && view->mapped)
        view = hoverFocus(view, &surface, &sx, &sy, oldX, oldY);
    updateFrameHover(surface ? FrameHit{} : frameAt(wlrCursor->x, wlrCursor->y));
    if (compositorCursorActive || !surface || (server.keyboardModifiers(false) & server.modKey()))
        updateInteractiveCursor(view);
    if (surface) {
        setPointerFocus(surface, sx, sy, time);
        wlr_seat_pointer_notify_motion(seat, time, sx, sy);
    } else {
        if (!compositorCursorActive) setXcursor("default");
        clearPointerFocus();
    }
    if (seat->drag && seat->drag->icon && server.dragIconTree)
        wlr_scene_node_set_position(&server.dragIconTree->node, static_cast<int>(wlrCursor->x),
                                    static_cast<int>(wlrCursor->y));
    updateConstraintForSurface(surface);
}

// The overview hit-tests its own cards; of the clients only panels and
// overlays above it see the pointer.
void Cursor::processOverviewMotion(uint32_t time) {
    Overview& overview = *server.overview;
    overview.handleMotion(wlrCursor->x, wlrCursor->y, time);
    updatePointerOutput(false);
    if (overviewHoldsPointer(overview)) {
        clearPointerFocus();
        if (overview.dragging()) updateDataDragEdgeScroll();
        return;
    }
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (surface && topLayerSurface(surface)) {
        setPointerFocus(surface, sx, sy, time);
        wlr_seat_pointer_notify_motion(server.seat->wlrSeat, time, sx, sy);
        return;
    }
    if (!compositorCursorActive) setXcursor("default");
    clearPointerFocus();
}

View* Cursor::hoverFocus(View* view, wlr_surface** surface, double* sx, double* sy, double oldX, double oldY) {
    wlr_seat* seat = server.seat->wlrSeat;
    if (seat->drag || wlr_seat_pointer_has_grab(seat) || wlr_seat_keyboard_has_grab(seat) || server.locked || !view ||
        !view->mapped)
        return view;
    auto windowAtOldPoint = [&] {
        wlr_surface* oldSurface = nullptr;
        double ox = 0, oy = 0;
        return server.focusManager->viewAt(oldX, oldY, &oldSurface, &ox, &oy);
    };
    bool wanted = false;
    Workspace* workspace = view->placementRoot()->workspace;
    if (workspace && workspace->scrolledUnderPointer) {
        // The strip moved under a still pointer: nothing is focused until the
        // pointer moves and the layout and the fingers have settled.
        const bool still = oldX == wlrCursor->x && oldY == wlrCursor->y;
        if (workspace->arrangePending || workspace->layoutMotionActive() || gestureRunning(server) || still)
            return view;
        workspace->scrolledUnderPointer = false;
        hoverFocusStale = false;
        wanted = windowAtOldPoint() != view || !ruleConstraintApplies(*view);
    } else {
        const bool stale = hoverFocusStale;
        hoverFocusStale = false;
        const View* before = windowAtOldPoint();
        if (!stale && before == view) return view;
        // A window does not take focus from its own dialog by a re-check
        // while the pointer stays in it.
        if (stale && before == view && transientParentOfFocused(*view)) return view;
        // A window that keeps the pointer by rule is not focused again by a
        // re-check while the pointer stays in it.
        wanted = before != view || !ruleConstraintApplies(*view);
    }
    // The active window is not focused again: while it stays active, an X11
    // popup or an exclusive layer may hold the keyboard.
    if (!wanted || view->placementRoot()->inputDelegate()->foreignActivated()) return view;
    server.focusManager->focusView(view, FocusReason::PointerHover);
    return server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, surface, sx, sy);
}

bool Cursor::transientParentOfFocused(const View& view) const {
    const View* focused = View::fromSurface(server.seat->wlrSeat->keyboard_state.focused_surface);
    if (!focused || focused == &view) return false;
    const Workspace* workspace = focused->placementRoot()->workspace;
    if (!workspace || workspace != view.placementRoot()->workspace) return false;
    for (const View* parent = focused->transientParent(); parent; parent = parent->transientParent())
        if (parent == &view) return true;
    return false;
}

void Cursor::updatePointerOutput(bool mayChangeFocus) {
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y);
    if (at == pointerOutput) return;
    pointerOutput = at;
    server.scheduleIpcWorkspacesEvent();
    wlr_seat* seat = server.seat->wlrSeat;
    if (mayChangeFocus && config().input.focus.followsMouse && !wlr_seat_pointer_has_grab(seat) &&
        !wlr_seat_keyboard_has_grab(seat) && !server.locked && !server.focusManager->exclusiveKeyboardLayer())
        server.focusManager->refocusExplicit(server.outputFromWlr(at));
}

bool Cursor::pointerFocusPinned() const {
    const wlr_seat* seat = server.seat->wlrSeat;
    return !seat->drag && seat->pointer_state.button_count > 0 && seat->pointer_state.focused_surface;
}

void Cursor::setPointerFocus(wlr_surface* surface, double sx, double sy, uint32_t time) {
    if (!surface) {
        clearPointerFocus();
        return;
    }
    wlr_seat* seat = server.seat->wlrSeat;
    if (pointerFocusPinned() || (seat->drag && seat->drag->dropped)) return;
    if (seat->pointer_state.focused_surface == surface)
        wlr_seat_pointer_notify_motion(seat, time, sx, sy);
    else
        wlr_seat_pointer_notify_enter(seat, surface, sx, sy);
}

void Cursor::clearPointerFocus() {
    if (!pointerFocusPinned()) wlr_seat_pointer_notify_clear_focus(server.seat->wlrSeat);
}

void Cursor::clearPointerFocusOverridingGrab() { wlr_seat_pointer_clear_focus(server.seat->wlrSeat); }

bool Cursor::pointerContentsStale(const wlr_surface* surface, double sx, double sy) const {
    const wlr_seat* seat = server.seat->wlrSeat;
    if (surface != seat->pointer_state.focused_surface) return true;
    if (!surface) return false;
    auto fixed = [](double value) { return static_cast<int32_t>(std::lround(value * 256.0)); };
    return fixed(sx) != fixed(seat->pointer_state.sx) || fixed(sy) != fixed(seat->pointer_state.sy);
}

void Cursor::refreshPointerFocus() {
    if (inputCaptured) return;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    // Over the open overview only panels and overlays can have the pointer.
    if (server.overview && server.overview->isOpen() && !server.locked &&
        (!topLayerSurface(surface) || overviewHoldsPointer(*server.overview)))
        surface = nullptr;
    if (pointerFocusPinned()) return;
    const bool stale = pointerContentsStale(surface, sx, sy);
    setPointerFocus(surface, sx, sy, inputNowMs());
    if (stale) wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
}

void Cursor::refreshPointerContents(const Output* output) {
    if (!output || !output->wlrOutput || cursorHidden || tabletToolInProximity()) return;
    if (wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y) != output->wlrOutput) return;
    wlr_seat* seat = server.seat->wlrSeat;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    if (seat->drag) {
        // The seat's drag grab turns these into data-device events.
        updateDataDragEdgeScroll();
        if (seat->drag->dropped) return;
        if (server.locked) {
            wlr_seat_pointer_notify_clear_focus(seat);
        } else {
            server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
            if (surface) {
                wlr_seat_pointer_notify_enter(seat, surface, sx, sy);
                wlr_seat_pointer_notify_motion(seat, inputNowMs(), sx, sy);
            } else {
                wlr_seat_pointer_notify_clear_focus(seat);
            }
        }
        wlr_seat_pointer_notify_frame(seat);
        return;
    }
    if (tiledMoveDragActive()) {
        // The layout under a window dragged into it moved: so may its slot.
        updateDataDragEdgeScroll();
        updateDropTarget();
        return;
    }
    if (!isPassthrough() || seat->pointer_state.button_count > 0) return;
    if (!server.locked && ((server.overview && server.overview->isOpen()) || server.animationsActiveFor(output) ||
                           gestureRunning(server)))
        return;
    View* view = server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (!pointerContentsStale(surface, sx, sy)) return;
    if (surface) {
        setPointerFocus(surface, sx, sy, inputNowMs());
    } else {
        if (!compositorCursorActive) setXcursor("default");
        clearPointerFocus();
    }
    wlr_seat_pointer_notify_frame(seat);
    updateConstraintForSurface(surface);
    updateInteractiveCursor(view);
}

void Cursor::warpTo(double x, double y, bool mayChangeFocus) {
    noteActivity();
    const double oldX = wlrCursor->x, oldY = wlrCursor->y;
    wlr_cursor_warp(wlrCursor, nullptr, x, y);
    server.notifyIdleActivity();
    processMotion(inputNowMs(), oldX, oldY, mayChangeFocus);
}

bool Cursor::warpToView(View& view) {
    Output* output = view.currentOutput();
    if (!output || !output->wlrOutput) return false;
    wlr_box outputBox{};
    wlr_output_layout_get_box(server.outputLayout, output->wlrOutput, &outputBox);
    if (outputBox.width <= 0 || outputBox.height <= 0) return false;
    wlr_box box = view.targetBox();
    wlr_box clipped{};
    if (box.width <= 0 || box.height <= 0 || !wlr_box_intersection(&clipped, &box, &outputBox)) clipped = outputBox;
    warpToPreservingFocus(clipped.x + clipped.width * 0.5, clipped.y + clipped.height * 0.5);
    return true;
}

// Buttons --------------------------------------------------------------------

void Cursor::handleButton(void* data) {
    auto* event = static_cast<wlr_pointer_button_event*>(data);
    if (server.offerPointerButton(&event->pointer->base, event->button,
                                  event->state == WL_POINTER_BUTTON_STATE_PRESSED))
        return;
    processButton(event->time_msec, event->button, event->state);
}

// The order of the early returns is the policy.
// A release first lets go of a pressed frame button; then it is swallowed
// when its press was, lands a window carried by a drag, ends a grab, goes
// to the open overview, or else to the client.
// A press first ends a hot-corner visit, a modifier tap and an open
// question; then, without a grab, a mouse binding or the shown cheatsheet
// takes it; a running data drag gets it next; then a grab takes it (another
// button toggles where the moved window lands), or the open overview.
// Then any button but a release goes to a data drag, to the surface a held
// button keeps, to the lock surface while locked; a press may still be
// taken by a server-side frame, a tab bar, or a move or resize with the
// main modifier; the rest reaches the client under the pointer, which a
// press also focuses.
void Cursor::processButton(uint32_t time, uint32_t button, uint32_t state) {
    server.confineInputToLock();
    if (state == WL_POINTER_BUTTON_STATE_RELEASED) {
        processRelease(time, button);
        return;
    }

    noteActivity();
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        if (pressTakenByCompositor(time, button)) return;
    } else {
        server.notifyIdleActivity();
    }
    wlr_seat* seat = server.seat->wlrSeat;
    const auto buttonState = static_cast<wl_pointer_button_state>(state);
    if (seat->drag) {
        forwardButton(time, button, buttonState);
        return;
    }
    if (seat->pointer_state.button_count > 0 && seat->pointer_state.focused_surface) {
        forwardButton(time, button, buttonState);
        return;
    }
    processButtonAtPointer(time, button, state);
}

void Cursor::processRelease(uint32_t time, uint32_t button) {
    wlr_seat* seat = server.seat->wlrSeat;
    if (lastPressValid && lastPressButton == button) lastPressValid = false;
    noteActivity();
    server.notifyIdleActivity();
    releaseFrame(button);
    if (std::find(consumedButtons.begin(), consumedButtons.end(), button) != consumedButtons.end()) {
        std::erase(consumedButtons, button);
        return;
    }
    if (seat->drag && server.seat->toplevelDrag) {
        // A window carried by the drag and released over nothing lands there.
        server.seat->notifyPointerModifiers(false);
        server.seat->toplevelDrag->dropWithoutTarget(button);
        wlr_seat_pointer_notify_button(seat, time, button, WL_POINTER_BUTTON_STATE_RELEASED);
        if (!seat->drag) processMotion(time, wlrCursor->x, wlrCursor->y, true);
        return;
    }
    if (releaseGrab(time, button)) return;
    // A press a panel got over the overview is released to the panel.
    if (server.overviewTakesPointer() && !pointerFocusPinned()) {
        overviewButton(time, button, WL_POINTER_BUTTON_STATE_RELEASED);
        return;
    }
    forwardButton(time, button, WL_POINTER_BUTTON_STATE_RELEASED);
    if (seat->drag) return;
    if (seat->pointer_state.button_count == 0) refreshPointerFocus();
    // The held button kept the image of where the press was: the frame or
    // window now under the pointer gives it again, without waiting for the
    // next motion.
    resetMode();
}

// What the compositor does with a press before any client may have it;
// true when the press goes no further.
bool Cursor::pressTakenByCompositor(uint32_t time, uint32_t button) {
    server.notifyInputActivity();
    cancelHotCorner();
    server.modifierTap.cancel();
    // A click answers an open question with no, and goes on as a click.
    if (server.quitConfirmShown()) server.dismissConfirmation();
    if (isPassthrough() && pressRunsMouseBinding(button)) return true;
    // A data drag, also one that carries a window, has every press before
    // the grab does.
    if (server.seat->wlrSeat->drag) return false;
    if (!isPassthrough()) {
        // Another button during a grab toggles where a moved window lands.
        consumeButton(button);
        if (button != grabButton) toggleDragTarget(button);
        return true;
    }
    if (server.overviewTakesPointer()) {
        overviewButton(time, button, WL_POINTER_BUTTON_STATE_PRESSED);
        return true;
    }
    return false;
}

// A press that matches a mouse binding, or one made while the cheatsheet is
// shown, is the compositor's: true when it goes no further.
bool Cursor::pressRunsMouseBinding(uint32_t button) {
    bool ran = false;
    const bool cheatsheetShown = server.cheatsheetVisible();
    const std::optional<Keybind> binding = server.handleMouseBind(button, server.keyboardModifiers(false), &ran);
    // A click that runs none of the cheatsheet's actions closes it and
    // reaches nothing else.
    server.dismissCheatsheetAfter(binding && ran ? binding->action : KeybindAction::None);
    if (binding && ran && binding->action == KeybindAction::LayoutScrollDrag && beginScrollDrag(button)) return true;
    if (binding || cheatsheetShown) {
        consumeButton(button);
        return true;
    }
    return false;
}

// The button goes to what is under the pointer: the lock surface while
// locked, a frame, a tab bar or a main-modifier gesture for a press, else
// the surface there, which a press focuses.
void Cursor::processButtonAtPointer(uint32_t time, uint32_t button, uint32_t state) {
    wlr_seat* seat = server.seat->wlrSeat;
    const auto buttonState = static_cast<wl_pointer_button_state>(state);
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    View* view = server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (server.locked) {
        if (pressed)
            if (LockSurface* lockSurface = server.lockSurfaceFor(surface)) lockSurface->focus();
        forwardButton(time, button, buttonState);
        return;
    }
    if (pressed && !wlr_seat_pointer_has_grab(seat) && pressFrame(time, button)) return;
    if (pressed && tabBarsTakeInputOver(view, surface) && pressTabBar(button)) return;
    if (pressed && view && pressWithModifier(time, button, view)) return;
    if (surface)
        setPointerFocus(surface, sx, sy, time);
    else
        clearPointerFocus();
    const uint32_t serial = forwardButton(time, button, buttonState);
    if (pressed && serial != 0 && seat->pointer_state.button_count == 1) rememberLastPress(button, serial);
    focusAfterButton(view, surface, pressed);
}

// The press that alone holds the pointer now, for the move and resize
// requests of clients.
void Cursor::rememberLastPress(uint32_t button, uint32_t serial) {
    lastPressButton = button;
    lastPressSerial = serial;
    lastPressPoint[0] = wlrCursor->x;
    lastPressPoint[1] = wlrCursor->y;
    lastPressValid = true;
}

// A layer surface takes the focus on a press. While a layer holds the
// keyboard exclusively (a launcher) the click changes nothing else: the
// window under it is neither focused nor raised. Otherwise a window takes
// the focus unless the button went to one of its popups; over neither the
// output under the pointer decides, except over an unmanaged X11 window (a
// menu), which keeps whatever keyboard focus it holds.
void Cursor::focusAfterButton(View* view, wlr_surface* surface, bool pressed) {
    if (LayerSurface* layer = view ? nullptr : LayerSurface::fromSurface(surface)) {
        if (pressed && !rootIsXdgPopup(surface)) layer->focus();
    } else if (server.focusManager->exclusiveKeyboardLayer()) {
        return;
    } else if (view) {
        if (!rootIsXdgPopup(surface)) server.focusManager->focusView(view, FocusReason::PointerPress);
    } else if (!server.xwayland || !server.xwayland->ownsSurface(surface)) {
        server.focusManager->refocusExplicit(
            server.outputFromWlr(wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y)));
    }
}

// The button goes to the client with the pointer focus, after the
// modifiers it is to see with it.
uint32_t Cursor::forwardButton(uint32_t time, uint32_t button, wl_pointer_button_state state) {
    server.seat->notifyPointerModifiers(false);
    return wlr_seat_pointer_notify_button(server.seat->wlrSeat, time, button, state);
}

// Over the open overview a panel or overlay under the pointer gets the
// button, unless the overview holds the pointer; the overview gets the rest.
void Cursor::overviewButton(uint32_t time, uint32_t button, wl_pointer_button_state state) {
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    LayerSurface* layer = surface ? topLayerSurface(surface) : nullptr;
    if (!layer || overviewHoldsPointer(*server.overview)) {
        server.overview->handleButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED, wlrCursor->x, wlrCursor->y,
                                      time);
        return;
    }
    setPointerFocus(surface, sx, sy, time);
    forwardButton(time, button, state);
    if (state == WL_POINTER_BUTTON_STATE_PRESSED && !rootIsXdgPopup(surface)) layer->focus();
}

// Wheel and frames -----------------------------------------------------------

void Cursor::handleAxis(void* data) {
    auto* event = static_cast<wlr_pointer_axis_event*>(data);
    if (server.offerPointerAxis(&event->pointer->base, event->orientation, event->delta, event->delta_discrete)) return;
    noteActivity();
    if (event->delta != 0 || event->delta_discrete != 0)
        server.notifyInputActivity();
    else
        server.notifyIdleActivity();
    // A wheel step ends a modifier tap and a hot-corner visit.
    server.modifierTap.cancel();
    cancelHotCorner();

    const size_t axis = event->orientation == WL_POINTER_AXIS_VERTICAL_SCROLL ? 0 : 1;
    const double value = event->delta_discrete != 0 ? event->delta_discrete : event->delta;
    const WheelDirection direction = wheelDirection(event->orientation, value);
    const uint32_t modifiers = server.keyboardModifiers(false);

    // A wheel binding of any submap for this direction and these modifiers
    // keeps the wheel from the client.
    auto boundFor = [&](const Keybind& binding) {
        return binding.wheel == direction && modifiersMatch(binding, modifiers, server.modKey());
    };
    const bool bound = std::ranges::any_of(config().keybinds, boundFor);
    const uint32_t held = modifiers & ~kIgnoredModifierMask;
    // The open overview takes the wheel without modifiers, and with Shift
    // alone as horizontal steps when no Shift binding of the active submap
    // wants it; anything else ends its touchpad navigation.
    if (server.overview) {
        const bool finger = event->source == WL_POINTER_AXIS_SOURCE_FINGER;
        const std::vector<std::string>& submaps = server.submapStack();
        const std::string_view submap = submaps.empty() ? std::string_view{} : std::string_view{submaps.back()};
        const bool shiftBound =
            held == WLR_MODIFIER_SHIFT && std::ranges::any_of(config().keybinds, [&](const Keybind& binding) {
                return boundFor(binding) && inSubmapScope(binding, submap, false);
            });
        const bool shifted = held == WLR_MODIFIER_SHIFT && !finger && !shiftBound;
        if (server.overviewTakesPointer() && (held == 0 || shifted) && axisToOverview(*event, shifted ? 1 : axis))
            return;
        server.overview->cancelNavigation();
    }
    if (bound) {
        double& accumulated = wheelAccumulation[axis];
        accumulated += wheelStep(*event);
        while (std::abs(accumulated) >= 1.0) {
            // A binding may scroll the strip under a dragged window.
            if (server.handleWheelBind(wheelDirection(event->orientation, accumulated), modifiers)) updateDropTarget();
            accumulated += accumulated > 0 ? -1.0 : 1.0;
        }
        return;
    }
    // Only the bare wheel steps through the tabs of a tab bar.
    if (held == 0 && scrollTabBar(event, axis)) return;
    wheelAccumulation[axis] = 0.0;
    server.confineInputToLock();
    wlr_seat_pointer_notify_axis(server.seat->wlrSeat, event->time_msec, event->orientation,
                                 touchpadScrollFactor(&event->pointer->base, axis) * event->delta,
                                 event->delta_discrete, event->source, event->relative_direction);
}

// Touchpad scrolling goes to the overview's navigation whole, wheel steps as
// notches along the given axis (0 vertical, 1 horizontal). A panel or
// overlay under the pointer keeps the wheel from the overview: false.
bool Cursor::axisToOverview(const wlr_pointer_axis_event& event, size_t axis) {
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    if (surface && topLayerSurface(surface)) return false;
    Overview& overview = *server.overview;
    if (overview.isClosing()) return true;
    if (event.source == WL_POINTER_AXIS_SOURCE_FINGER) {
        resetWheelAccumulation();
        overview.handleTouchpadAxis(&event.pointer->base, event.orientation == WL_POINTER_AXIS_VERTICAL_SCROLL,
                                    event.delta, event.time_msec, wlrCursor->x, wlrCursor->y);
        return true;
    }
    const auto& factors = config().overview;
    double& accumulated = wheelAccumulation[axis];
    accumulated += (axis == 0 ? factors.scroll_factor_vertical : factors.scroll_factor_horizontal) * wheelStep(event);
    while (std::abs(accumulated) >= 1.0) {
        overview.handleAxisNotch(axis == 0, accumulated, wlrCursor->x, wlrCursor->y);
        accumulated += accumulated > 0 ? -1.0 : 1.0;
    }
    return true;
}

void Cursor::handleFrame() {
    if (server.offerPointerFrame()) return;
    if (server.overview) server.overview->handleTouchpadFrame();
    wlr_seat_pointer_notify_frame(server.seat->wlrSeat);
}

} // namespace halvoren
