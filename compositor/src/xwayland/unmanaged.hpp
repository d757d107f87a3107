#pragma once
// An unmanaged X11 window (override-redirect windows, menus, tooltips, combo
// boxes, drag icons, notifications): a scene subtree in the layer of
// unmanaged X11 windows, placed from X coordinates, shaped, hidden until the
// window manager has caught up with it, and given the keyboard when the
// X11 window asks for it.

#include <cstdint>

#include <wayland-server-core.h>

struct wlr_scene_tree;
struct wlr_xwayland_surface;

namespace halvoren {

class Xwayland;

class XwaylandUnmanaged {
public:
    // `captureProtected`: the window was a protected managed window before.
    XwaylandUnmanaged(Xwayland& owner, wlr_xwayland_surface* surface, bool captureProtected);
    ~XwaylandUnmanaged();
    XwaylandUnmanaged(const XwaylandUnmanaged&) = delete;
    XwaylandUnmanaged& operator=(const XwaylandUnmanaged&) = delete;

    double scale() const { return scale_; }
    void syncPosition();
    // Drops the keyboard when the window no longer qualifies for it.
    void refreshFocusPolicy();
    void handleXwmSync(uint64_t serial);
    // Keeps the window out of captures when the managed window it belongs
    // to (through its X11 parents) is protected, or, without one, when it
    // was protected itself as a managed window or any managed X11 window is.
    void refreshCaptureProtection();

private:
    static void onMap(wl_listener* listener, void* data);
    static void onUnmap(wl_listener* listener, void* data);
    static void onSetGeometry(wl_listener* listener, void* data);
    static void onSetParent(wl_listener* listener, void* data);
    static void onRequestConfigure(wl_listener* listener, void* data);
    static void onCommit(wl_listener* listener, void* data);
    static void onShapeChanged(wl_listener* listener, void* data);
    void handleMap();
    void handleUnmap();
    void updateShape();
    bool wantsFocus() const;
    void releaseKeyboard();

    Xwayland& owner_;
    wlr_xwayland_surface* xsurface_;
    wlr_scene_tree* tree_ = nullptr;
    wlr_scene_tree* surfaceTree_ = nullptr;
    double scale_ = 1.0;
    uint64_t pendingSync_ = 0;
    // Carried over from the managed window this one was before.
    bool captureProtected_;
    wl_listener map_{};
    wl_listener unmap_{};
    wl_listener setGeometry_{};
    wl_listener setParent_{};
    wl_listener requestConfigure_{};
    wl_listener commit_{};
    wl_listener shapeChanged_{};
};

} // namespace halvoren
