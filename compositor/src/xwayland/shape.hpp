#pragma once
// The bounding shapes of X11 windows (the SHAPE extension), read over the
// window manager's connection without waiting: requests are sent, replies
// polled every millisecond, and each request is given up after two seconds.

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <pixman.h>
#include <wayland-server-core.h>
#include <xcb/xcb.h>

struct wlr_surface;
struct wlr_xwayland;
struct wlr_xwayland_surface;

namespace halvoren {

class XwaylandShapes {
public:
    explicit XwaylandShapes(wl_display* display);
    ~XwaylandShapes();
    XwaylandShapes(const XwaylandShapes&) = delete;
    XwaylandShapes& operator=(const XwaylandShapes&) = delete;

    void start(wlr_xwayland* xwayland);
    void stop();
    void add(wlr_xwayland_surface* surface);
    void remove(wlr_xwayland_surface* surface);
    // The region to clip the surface to: empty while the first answer is
    // awaited, null for a window without a bounding shape.
    const pixman_region32_t* shape(wlr_surface* surface) const;
    // Emitted with the wlr_surface whose shape changed.
    wl_signal* changed() { return &changed_; }
    // True for the private events and the shape notifications.
    bool handleEvent(const xcb_generic_event_t* event);

private:
    struct Surface {
        explicit Surface(wlr_xwayland_surface* surface);
        ~Surface();
        Surface(const Surface&) = delete;
        Surface& operator=(const Surface&) = delete;

        wlr_xwayland_surface* xsurface;
        pixman_region32_t region;
        unsigned int extentsCookie = 0;
        unsigned int rectanglesCookie = 0;
        bool resolved = false;
        bool shaped = false;
        std::chrono::steady_clock::time_point requestedAt{};
    };

    static int onTimer(void* data);
    void poll();
    void request(Surface& record);
    void discard(Surface& record);
    void resolve(Surface& record, bool shaped);
    void watch(Surface& record);
    void notify(xcb_window_t window);
    void arm();
    bool outstanding() const;

    wlr_xwayland* xwayland_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
    wl_event_source* timer_ = nullptr;
    unsigned int extensionCookie_ = 0;
    xcb_window_t probe_ = 0;
    std::chrono::steady_clock::time_point extensionQueriedAt_{};
    bool available_ = false;
    uint8_t firstEvent_ = 0;
    std::unordered_map<xcb_window_t, std::unique_ptr<Surface>> records_;
    wl_signal changed_{};
};

} // namespace halvoren
