#pragma once
// One X11 surface of wlroots' window manager. Each time it is associated
// with a Wayland surface, and each time its override-redirect flag or window
// type changes, it becomes either a managed window (a `View`, like a Wayland
// toplevel) or an unmanaged one (menus, tooltips, override-redirect windows).

#include <cstdint>
#include <memory>

#include <wayland-server-core.h>

struct wlr_xwayland_surface;

namespace halvoren {

class View;
class Xwayland;
class XwaylandUnmanaged;

class XwaylandWindow {
public:
    XwaylandWindow(Xwayland& owner, wlr_xwayland_surface* surface);
    ~XwaylandWindow();
    XwaylandWindow(const XwaylandWindow&) = delete;
    XwaylandWindow& operator=(const XwaylandWindow&) = delete;

    wlr_xwayland_surface* xsurface() const { return xsurface_; }
    // The managed window's X11 scale, else the unmanaged one's, else 1.0.
    double scale() const;
    // The X-coordinate layout changed.
    void syncGeometry();
    void handleXwmSync(uint64_t serial);
    void refreshCaptureProtection();

private:
    struct RequestedGeometry {
        int16_t x = 0;
        int16_t y = 0;
        uint16_t width = 0;
        uint16_t height = 0;
    };

    static void onAssociate(wl_listener* listener, void* data);
    static void onDissociate(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);
    static void onSetOverrideRedirect(wl_listener* listener, void* data);
    static void onSetWindowType(wl_listener* listener, void* data);
    static void onRequestConfigure(wl_listener* listener, void* data);
    void handleAssociate();
    void handleDissociate();
    void handleDestroy();
    void handleRequestConfigure(void* data);
    void updateClassification();
    bool wantsUnmanaged() const;
    void createWrapper();
    void destroyWrapper();
    void removeListeners();

    Xwayland& owner_;
    wlr_xwayland_surface* xsurface_;
    RequestedGeometry requested_;
    View* view_ = nullptr;
    // Carried over from the managed window when it turned into a popup, for
    // every popup it is made again.
    bool captureProtected_ = false;
    std::unique_ptr<XwaylandUnmanaged> unmanaged_;
    wl_listener associate_{};
    wl_listener dissociate_{};
    wl_listener destroy_{};
    wl_listener setOverrideRedirect_{};
    wl_listener setWindowType_{};
    wl_listener requestConfigure_{};
};

} // namespace halvoren
