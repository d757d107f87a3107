#pragma once
// What the Xwayland integration needs of the compositor it runs in. The
// `Server` implements this.

struct wl_display;
struct wlr_compositor;
struct wlr_output_layout;
struct wlr_scene_tree;
struct wlr_seat;
struct wlr_surface;
struct wlr_xcursor_manager;
struct wlr_xwayland_surface;

namespace halvoren {

class View;

class XwaylandHost {
public:
    virtual ~XwaylandHost() = default;

    virtual wl_display* xwaylandWlDisplay() = 0;
    virtual wlr_compositor* xwaylandCompositor() = 0;
    virtual wlr_output_layout* xwaylandOutputLayout() = 0;
    virtual wlr_seat* xwaylandSeat() = 0;
    // The cursor's theme; null when there is no cursor.
    virtual wlr_xcursor_manager* xwaylandXcursorManager() = 0;
    // The scene layer of unmanaged X11 windows.
    virtual wlr_scene_tree* unmanagedX11Tree() = 0;

    // A new managed X11 window, registered with the compositor's windows.
    virtual View* adoptXwaylandView(wlr_xwayland_surface* surface) = 0;

    // Unmanaged X11 windows and the keyboard: whether the session lock or a
    // layer surface with exclusive keyboard focus keeps it; giving it to a
    // surface (through a keyboard grab); handing it back to the activated
    // window, or to nothing, when the surface holds it.
    virtual bool unmanagedKeyboardBlocked() = 0;
    virtual void giveUnmanagedKeyboard(wlr_surface* surface) = 0;
    virtual void releaseUnmanagedKeyboard(wlr_surface* surface) = 0;

    // Capture protection of unmanaged X11 windows, which follow the managed
    // window they belong to: whether the managed window of an X11 surface is
    // protected from capture (false when the surface has none, and
    // `managed` then false), and whether any managed X11 window is.
    virtual bool x11WindowCaptureProtected(const wlr_xwayland_surface* surface, bool& managed) = 0;
    virtual bool anyX11WindowCaptureProtected() = 0;
};

} // namespace halvoren
