#pragma once
// Keeps the X11 RandR primary output equal to the configured output, over
// the window manager's connection and without ever waiting for a reply:
// requests are sent, their replies polled every millisecond and given up
// after two seconds.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wayland-server-core.h>
#include <xcb/xcb.h>

struct wlr_xwayland;

namespace halvoren {

class XwaylandPrimary {
public:
    explicit XwaylandPrimary(wl_display* display);
    ~XwaylandPrimary();
    XwaylandPrimary(const XwaylandPrimary&) = delete;
    XwaylandPrimary& operator=(const XwaylandPrimary&) = delete;

    // Begins on the window manager's connection of a ready Xwayland.
    void start(wlr_xwayland* xwayland);
    void stop();
    // The connector name wanted as primary; empty when no output matches
    // (the primary is cleared), nothing when none is configured.
    void setOutput(const std::optional<std::string>& name);
    // True for the private events of this object; RandR notifications
    // start a new round of queries.
    bool handleEvent(const xcb_generic_event_t* event);

private:
    struct OutputQuery {
        uint32_t output = 0;
        unsigned int cookie = 0;
    };

    static int onTimer(void* data);
    void refresh();
    void request();
    void poll();
    bool outstanding() const;
    void discardOutstanding();
    void arm();

    wlr_xwayland* xwayland_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    wl_event_source* timer_ = nullptr;
    std::optional<std::string> wanted_;
    bool clearPending_ = false;
    bool refreshPending_ = false;
    bool randrReady_ = false;
    uint8_t firstEvent_ = 0;
    xcb_window_t root_ = 0;
    xcb_window_t probe_ = 0;
    unsigned int extensionCookie_ = 0;
    unsigned int versionCookie_ = 0;
    unsigned int resourcesCookie_ = 0;
    unsigned int primaryCookie_ = 0;
    std::vector<OutputQuery> outputCookies_;
    uint32_t currentPrimary_ = 0;
    uint32_t wantedOutput_ = 0;
    std::chrono::steady_clock::time_point requestedAt_{};
};

} // namespace halvoren
