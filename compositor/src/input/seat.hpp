/*
 * Turns the seat's wlroots signals into calls on the cursor, the drag manager and the seat itself.
 * Each static handler recovers the Seat from the listener embedded in it and passes the event to
 * the handle method of the same name. The constructor links the listeners, except the drag destroy
 * one, which is linked when a drag starts and unlinked when that drag goes.
 */
#pragma once
// The seat "seat0": pointer images asked for by clients, the clipboard and
// the primary selection, drag-and-drop, and the modifier state told to the
// client under the pointer.

#include <memory>

#include <wayland-server-core.h>

struct wlr_cursor_shape_manager_v1;
struct wlr_seat;
struct wlr_seat_client;

namespace halvoren {

class Server;
class ToplevelDragManager;

class Seat {
public:
    explicit Seat(Server& server);
    ~Seat();
    // Signals hold the addresses of the embedded listeners, so a Seat must not be copied.
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    void applyConfig();
    void updateCapabilities(bool keyboard, bool touch);
    void notifyPointerModifiers(bool clearPressed);
    // Skips a null client and the one with keyboard focus. A clear sends zero depressed and
    // latched modifiers.
    void sendPointerModifiers(wlr_seat_client* client, bool clearPressed);

    Server& server;
    wlr_seat* wlrSeat = nullptr;
    wlr_cursor_shape_manager_v1* cursorShapeManager = nullptr;
    // Last applied setting; turning it off also clears the current primary selection.
    bool middleClickPaste = true;
    std::unique_ptr<ToplevelDragManager> toplevelDrag;

private:
    static void onRequestCursor(wl_listener* listener, void* data);
    static void onRequestSetShape(wl_listener* listener, void* data);
    static void onPointerFocusChange(wl_listener* listener, void* data);
    static void onRequestSetSelection(wl_listener* listener, void* data);
    static void onRequestSetPrimarySelection(wl_listener* listener, void* data);
    static void onRequestStartDrag(wl_listener* listener, void* data);
    static void onStartDrag(wl_listener* listener, void* data);
    static void onDragDestroy(wl_listener* listener, void* data);
    void handleRequestCursor(void* data);
    void handleRequestSetShape(void* data);
    void handlePointerFocusChange(void* data);
    void handleRequestSetSelection(void* data);
    void handleRequestSetPrimarySelection(void* data);
    void handleRequestStartDrag(void* data);
    void handleStartDrag(void* data);
    void handleDragDestroy();

    wl_listener requestCursorListener_{};
    wl_listener requestSetShapeListener_{};
    wl_listener pointerFocusChangeListener_{};
    wl_listener requestSetSelectionListener_{};
    wl_listener requestSetPrimarySelectionListener_{};
    wl_listener requestStartDragListener_{};
    wl_listener startDragListener_{};
    wl_listener dragDestroyListener_{};
};

} // namespace halvoren
