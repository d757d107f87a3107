// Hidden windows and wake-ups on the X11 window manager's connection.

#include "xwayland/xwm_probe.hpp"

#include <cstring>

namespace halvoren {

// Finds the root window in the connection's setup data, creates the hidden window under it, and
// later recognises that window's events by its id. The root comes from data xcb already holds, and
// the other requests await no reply, so nothing here waits for an answer from the X server.
xcb_window_t xwmRootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = connection ? xcb_get_setup(connection) : nullptr;
    if (!setup) return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : 0;
}

xcb_window_t createHiddenWindow(xcb_connection_t* connection) {
    const xcb_window_t root = xwmRootWindow(connection);
    if (!root) return 0;
    const xcb_window_t window = xcb_generate_id(connection);
    // Only queued: the caller has to flush, as Xwayland::handleReady does. An error would arrive
    // later, so a non-zero id does not prove that the window exists.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

void wakeWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    if (!connection || !window) return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// The sent-event bit is ignored, so a message from wakeWindowManager matches too. A window of 0
// matches nothing.
bool isPrivateWindowEvent(const xcb_generic_event_t* event, xcb_window_t window) {
    if (!event || !window) return false;
    switch (xEventCode(event)) {
    case XCB_CREATE_NOTIFY: return reinterpret_cast<const xcb_create_notify_event_t*>(event)->window == window;
    case XCB_CLIENT_MESSAGE: return reinterpret_cast<const xcb_client_message_event_t*>(event)->window == window;
    default: return false;
    }
}

} // namespace halvoren
