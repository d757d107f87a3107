#pragma once
// Small pieces shared by the compositor's own requests on the X11 window
// manager's connection: a hidden 1 x 1 input-only window, the event that
// wakes the window manager so that it reads pending replies, and the test
// whether an event is one of those private ones.

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace halvoren {

// How long a request of the compositor's own may stay unanswered.
inline constexpr std::chrono::seconds kXwmReplyTimeout{2};

// The first screen's root window; 0 when the display has none.
xcb_window_t xwmRootWindow(xcb_connection_t* connection);

// A new 1 x 1 input-only window at (-1, -1), child of the root, with the
// root's depth and visual and no attributes; 0 when there is no screen.
xcb_window_t createHiddenWindow(xcb_connection_t* connection);

// Sends an all-zero format-32 client message to the window with event mask 0,
// which the X server delivers to the window's creator, and flushes.
void wakeWindowManager(xcb_connection_t* connection, xcb_window_t window);

// A CreateNotify of the window or a client message addressed to it.
bool isPrivateWindowEvent(const xcb_generic_event_t* event, xcb_window_t window);

// The reply of a request if it has come, to be freed by the caller; the
// cookie is cleared when the answer (a reply, an error or nothing) arrived,
// which `arrived` reports. An error gives null.
template <typename Reply>
Reply* pollReply(xcb_connection_t* connection, unsigned int& cookie, bool& arrived) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    arrived = xcb_poll_for_reply(connection, cookie, &reply, &error) != 0;
    if (!arrived) return nullptr;
    cookie = 0;
    if (error) {
        std::free(error);
        std::free(reply);
        return nullptr;
    }
    return static_cast<Reply*>(reply);
}

// The bit of an event's code that says a client sent it (SendEvent).
inline constexpr uint8_t kSentEventBit = 0x80;

// The event code without the sent-event bit.
inline uint8_t xEventCode(const xcb_generic_event_t* event) {
    return static_cast<uint8_t>(event->response_type & ~kSentEventBit);
}

} // namespace halvoren
