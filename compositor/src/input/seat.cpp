// The seat: cursor images of clients, the clipboard and primary selection, drag and drop, pointer modifiers.

#include "input/seat.hpp"

#include <utility>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_cursor_shape_v1.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_primary_selection.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_session_lock_v1.h>
#include <wlr/types/wlr_tablet_v2.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/toplevel_drag.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kWlKeyboardModifiersOpcode = 4;

// The seat keyboard when it has a keymap.
wlr_keyboard* keyboardWithKeymap(wlr_seat* seat) {
    wlr_keyboard* keyboard = wlr_seat_get_keyboard(seat);
    return keyboard && keyboard->keymap ? keyboard : nullptr;
}

// Starts a drag that none of the seat's start listeners hears. Those of
// others (Xwayland's window manager's among them) take the drag's data source
// for granted, and a drag may have none; the caller runs the compositor's own
// handling itself. Listeners linked meanwhile stay, after the others.
template <typename Start>
void startUnheard(wlr_seat* seat, Start&& start) {
    wl_list& listeners = seat->events.start_drag.listener_list;
    wl_list held;
    wl_list_init(&held);
    wl_list_insert_list(&held, &listeners);
    wl_list_init(&listeners);
    start();
    wl_list_insert_list(held.prev, &listeners);
    wl_list_init(&listeners);
    wl_list_insert_list(&listeners, &held);
}

// wlroots frees a drag that was never started only when its data source goes;
// one without a source would stay allocated with its icon for good, and any
// client could pile them up. Started as a keyboard-only drag, it is freed when
// that keyboard grab ends, which happens at once here; a keyboard grab that
// was active before (a popup's) is put back. Starting a drag gives up the
// source of the drag before it, which may still be sending its data to the
// window it was dropped on: the seat keeps that source, and its serial.
void discardSourcelessDrag(wlr_seat* seat, wlr_drag* drag, uint32_t serial) {
    if (seat->drag) return;
    wlr_seat_keyboard_grab* previous = seat->keyboard_state.grab;
    wlr_data_source* droppedSource = std::exchange(seat->drag_source, nullptr);
    const uint32_t droppedSerial = seat->drag_serial;
    startUnheard(seat, [&] { wlr_seat_start_drag(seat, drag, serial); });
    wlr_seat_keyboard_end_grab(seat);
    seat->drag_source = droppedSource;
    seat->drag_serial = droppedSerial;
    if (previous != seat->keyboard_state.default_grab) wlr_seat_keyboard_start_grab(seat, previous);
}

} // namespace

Seat::Seat(Server& server) : server(server) {
    wlrSeat = wlr_seat_create(server.display, "seat0");
    middleClickPaste = config().input.middleClickPaste;
    cursorShapeManager = wlr_cursor_shape_manager_v1_create(server.display, 2);
    if (cursorShapeManager) {
        requestSetShapeListener_.notify = onRequestSetShape;
        wl_signal_add(&cursorShapeManager->events.request_set_shape, &requestSetShapeListener_);
    }
    requestCursorListener_.notify = onRequestCursor;
    wl_signal_add(&wlrSeat->events.request_set_cursor, &requestCursorListener_);
    pointerFocusChangeListener_.notify = onPointerFocusChange;
    wl_signal_add(&wlrSeat->pointer_state.events.focus_change, &pointerFocusChangeListener_);
    requestSetSelectionListener_.notify = onRequestSetSelection;
    wl_signal_add(&wlrSeat->events.request_set_selection, &requestSetSelectionListener_);
    requestSetPrimarySelectionListener_.notify = onRequestSetPrimarySelection;
    wl_signal_add(&wlrSeat->events.request_set_primary_selection, &requestSetPrimarySelectionListener_);
    requestStartDragListener_.notify = onRequestStartDrag;
    wl_signal_add(&wlrSeat->events.request_start_drag, &requestStartDragListener_);
    startDragListener_.notify = onStartDrag;
    wl_signal_add(&wlrSeat->events.start_drag, &startDragListener_);
    toplevelDrag = std::make_unique<ToplevelDragManager>(server);
}

Seat::~Seat() {
    toplevelDrag.reset();
    for (wl_listener* listener : {&requestCursorListener_, &requestSetShapeListener_, &pointerFocusChangeListener_,
                                  &requestSetSelectionListener_, &requestSetPrimarySelectionListener_,
                                  &requestStartDragListener_, &startDragListener_, &dragDestroyListener_})
        removeListener(*listener);
}

void Seat::applyConfig() {
    const bool wanted = config().input.middleClickPaste;
    if (wanted == middleClickPaste) return;
    middleClickPaste = wanted;
    if (!wanted && wlrSeat->primary_selection_source)
        wlr_seat_set_primary_selection(wlrSeat, nullptr, wl_display_next_serial(server.display));
}

void Seat::updateCapabilities(bool keyboard, bool touch) {
    uint32_t caps = WL_SEAT_CAPABILITY_POINTER;
    if (keyboard) caps |= WL_SEAT_CAPABILITY_KEYBOARD;
    if (touch) caps |= WL_SEAT_CAPABILITY_TOUCH;
    wlr_seat_set_capabilities(wlrSeat, caps);
}

void Seat::notifyPointerModifiers(bool clearPressed) {
    wlr_surface* focused = wlrSeat->pointer_state.focused_surface;
    if (!clearPressed && server.locked && (!focused || !wlr_session_lock_surface_v1_try_from_wlr_surface(focused)))
        return;
    sendPointerModifiers(wlrSeat->pointer_state.focused_client, clearPressed);
}

void Seat::sendPointerModifiers(wlr_seat_client* client, bool clearPressed) {
    // While a capture holds the keyboard no real modifier state leaves
    // through the pointer; a clear still tells the client nothing is held.
    const bool captured = server.keyboardCaptured();
    if (captured && !clearPressed) return;
    if (!client || client == wlrSeat->keyboard_state.focused_client) return;
    uint32_t depressed = 0, latched = 0, locked = 0, group = 0;
    wlr_keyboard* keyboard = keyboardWithKeymap(wlrSeat);
    if (clearPressed) {
        if (keyboard && !captured && !server.locked) {
            locked = keyboard->modifiers.locked;
            group = keyboard->modifiers.group;
        }
    } else {
        if (!keyboard) return;
        depressed = keyboard->modifiers.depressed;
        latched = keyboard->modifiers.latched;
        locked = keyboard->modifiers.locked;
        group = keyboard->modifiers.group;
    }
    const uint32_t serial = wlr_seat_client_next_serial(client);
    wl_resource* resource;
    wl_resource_for_each(resource, &client->keyboards) {
        if (!wl_resource_get_user_data(resource)) continue;
        wl_resource_post_event(resource, kWlKeyboardModifiersOpcode, serial, depressed, latched, locked, group);
    }
}

void Seat::onRequestCursor(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, requestCursorListener_);
    self->handleRequestCursor(data);
}
void Seat::onRequestSetShape(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, requestSetShapeListener_);
    self->handleRequestSetShape(data);
}
void Seat::onPointerFocusChange(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, pointerFocusChangeListener_);
    self->handlePointerFocusChange(data);
}
void Seat::onRequestSetSelection(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, requestSetSelectionListener_);
    self->handleRequestSetSelection(data);
}
void Seat::onRequestSetPrimarySelection(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, requestSetPrimarySelectionListener_);
    self->handleRequestSetPrimarySelection(data);
}
void Seat::onRequestStartDrag(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, requestStartDragListener_);
    self->handleRequestStartDrag(data);
}
void Seat::onStartDrag(wl_listener* listener, void* data) {
    Seat* self = wl_container_of(listener, self, startDragListener_);
    self->handleStartDrag(data);
}
void Seat::onDragDestroy(wl_listener* listener, void*) {
    Seat* self = wl_container_of(listener, self, dragDestroyListener_);
    self->handleDragDestroy();
}

void Seat::handleRequestCursor(void* data) {
    auto* event = static_cast<wlr_seat_pointer_request_set_cursor_event*>(data);
    if (event->seat_client != wlrSeat->pointer_state.focused_client || !server.cursor) return;
    server.cursor->setCursorSurface(event->surface, event->hotspot_x, event->hotspot_y, event->seat_client->client);
}

void Seat::handleRequestSetShape(void* data) {
    auto* event = static_cast<wlr_cursor_shape_manager_v1_request_set_shape_event*>(data);
    if (!server.cursor) return;
    const char* name = wlr_cursor_shape_v1_name(event->shape);
    if (!name) return;
    if (event->device_type == WLR_CURSOR_SHAPE_MANAGER_V1_DEVICE_TYPE_POINTER) {
        if (event->seat_client != wlrSeat->pointer_state.focused_client) return;
        server.cursor->setCursorShape(name, event->seat_client->client);
    } else if (event->device_type == WLR_CURSOR_SHAPE_MANAGER_V1_DEVICE_TYPE_TABLET_TOOL) {
        wlr_tablet_v2_tablet_tool* tool = event->tablet_tool;
        if (!tool || !tool->focused_surface || !tool->focused_surface->resource) return;
        if (wl_resource_get_client(tool->focused_surface->resource) != event->seat_client->client) return;
        if (server.cursor->compositorCursorActive) return;
        server.cursor->setXcursor(name);
    }
}

void Seat::handlePointerFocusChange(void* data) {
    auto* event = static_cast<wlr_seat_pointer_focus_change_event*>(data);
    if (event->old_surface && event->old_surface->resource) {
        wlr_seat_client* old =
            wlr_seat_client_for_wl_client(wlrSeat, wl_resource_get_client(event->old_surface->resource));
        if (old && old != wlrSeat->pointer_state.focused_client) sendPointerModifiers(old, true);
    }
    notifyPointerModifiers(false);
    if (server.cursor) server.cursor->notePointerFocusChange(event->new_surface);
}

void Seat::handleRequestSetSelection(void* data) {
    auto* event = static_cast<wlr_seat_request_set_selection_event*>(data);
    if (toplevelDrag && toplevelDrag->rejectSelection(event->source)) return;
    wlr_seat_set_selection(wlrSeat, event->source, event->serial);
}

void Seat::handleRequestSetPrimarySelection(void* data) {
    auto* event = static_cast<wlr_seat_request_set_primary_selection_event*>(data);
    if (middleClickPaste) wlr_seat_set_primary_selection(wlrSeat, event->source, event->serial);
}

void Seat::handleRequestStartDrag(void* data) {
    auto* event = static_cast<wlr_seat_request_start_drag_event*>(data);
    wlr_drag* drag = event->drag;
    if (!wlr_seat_validate_pointer_grab_serial(wlrSeat, event->origin, event->serial)) {
        if (drag->source)
            wlr_data_source_destroy(drag->source); // the drag goes with its source
        else
            discardSourcelessDrag(wlrSeat, drag, event->serial);
    } else if (drag->source) {
        wlr_seat_start_pointer_drag(wlrSeat, drag, event->serial);
    } else {
        // A drag without a source, which stays within its client's surfaces.
        startUnheard(wlrSeat, [&] { wlr_seat_start_pointer_drag(wlrSeat, drag, event->serial); });
        if (wlrSeat->drag == drag) handleStartDrag(drag);
    }
}

void Seat::handleStartDrag(void* data) {
    auto* drag = static_cast<wlr_drag*>(data);
    removeListener(dragDestroyListener_);
    dragDestroyListener_.notify = onDragDestroy;
    wl_signal_add(&drag->events.destroy, &dragDestroyListener_);
    if (server.cursor) server.cursor->handleDataDragStarted();
    if (toplevelDrag) toplevelDrag->start(drag);
    if (drag->icon && server.dragIconTree) {
        wlr_scene_drag_icon_create(server.dragIconTree, drag->icon);
        if (server.cursor)
            wlr_scene_node_set_position(&server.dragIconTree->node, static_cast<int>(server.cursor->wlrCursor->x),
                                        static_cast<int>(server.cursor->wlrCursor->y));
    }
}

void Seat::handleDragDestroy() {
    removeListener(dragDestroyListener_);
    // The carried window is let go before the edge scrolling stops.
    if (toplevelDrag) toplevelDrag->finish();
    if (server.cursor) server.cursor->handleDataDragEnded();
    // The drag's keyboard grab took focus from the window that had it.
    if (server.focusManager && !server.stopping) server.focusManager->restoreActivatedViewKeyboardFocus();
}

} // namespace halvoren
