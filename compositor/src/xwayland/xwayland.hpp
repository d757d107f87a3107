#pragma once
// The compositor's one integration object for X11 clients: it creates
// wlroots' Xwayland server and window manager (started lazily, by the first
// X11 client), wraps every X11 surface, and adds the compositor's own X11
// extras on the window manager's connection: the presentation barrier, X11
// focus and selection hand-over, window shapes, outputs in X coordinates,
// the RandR primary output and the XSETTINGS manager.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wayland-server-core.h>

#include "xwayland/xsettings.hpp"

struct pixman_region32;
struct wlr_surface;
struct wlr_xcursor_manager;
struct wlr_xwayland;
struct wlr_xwayland_surface;
struct wlr_xwayland_surface_configure_event;
struct xcb_connection_t;

namespace halvoren {

class XwaylandHost;
class XwaylandOutputs;
class XwaylandPrimary;
class XwaylandShapes;
class XwaylandWindow;
struct XwmEventRouter;

class Xwayland {
public:
    explicit Xwayland(XwaylandHost& host);
    ~Xwayland();
    Xwayland(const Xwayland&) = delete;
    Xwayland& operator=(const Xwayland&) = delete;

    // Null when the Xwayland server could not be created.
    wlr_xwayland* wlrXwayland() const { return xwayland_; }
    // The X11 display name (":N"); null without Xwayland.
    const char* displayName() const;

    // Whether the surface belongs to the Xwayland server's Wayland client.
    bool ownsSurface(wlr_surface* surface) const;
    // In native-resolution mode the scale of the X11 window showing the
    // surface, else 1.0.
    double surfaceScale(wlr_surface* surface) const;
    // The surface's X11 bounding shape; null when it is not clipped.
    const pixman_region32* surfaceShape(wlr_surface* surface) const;
    // Emitted with the wlr_surface whose X11 shape changed.
    wl_signal* shapeChanged();
    // The global filter's answer for the xdg-output managers and for the
    // Xwayland shell, which only the Xwayland server may see.
    bool advertiseOutputManager(const wl_client* client, const wl_global* global) const;
    bool advertiseShell(const wl_client* client) const;

    // Asks the window manager to report back once it has read everything
    // sent before; the serial identifies the answer, 0 means failure.
    uint64_t requestXwmSync(wlr_xwayland_surface* surface);
    // Clears the X11 input focus 1 ms from now unless X11 has it again.
    void scheduleFocusClear();
    // Called by a window whose X11 surface is destroyed; destroys it.
    void forget(XwaylandWindow* window);
    // Sets the theme's "default" image as the X11 root cursor.
    void applyCursor(wlr_xcursor_manager* manager);
    void handleOutputLayoutChange();
    void updatePrimaryOutput();
    void publishXsettings();
    // A managed window's capture protection changed: the unmanaged windows
    // follow it.
    void refreshCaptureProtection();

    // Points the Xwayland server started later at the input emulation
    // socket (LIBEI_SOCKET, restored when this object goes); runs once.
    // False when the environment could not be set.
    bool setInputSocket(int fd);
    // Whether the process is the Xwayland server started here: it holds
    // the Xwayland end of the Wayland socket pair made for that server.
    bool authenticateInputPeer(int pid) const;

    const XwaylandOutputs& outputs() const { return *outputs_; }
    XwaylandHost& host;

private:
    friend struct XwmEventRouter;

    static void onServerStart(wl_listener* listener, void* data);
    static void onClientDestroy(wl_listener* listener, void* data);
    static void onReady(wl_listener* listener, void* data);
    static void onNewSurface(wl_listener* listener, void* data);
    static void onKeyboardFocusChange(wl_listener* listener, void* data);
    static int onFocusClearTimer(void* data);
    static int onSelectionRefreshTimer(void* data);
    void handleServerStart();
    void handleClientGone();
    void handleReady();
    void handleNewSurface(wlr_xwayland_surface* surface);
    void handleKeyboardFocusChange(wlr_surface* oldSurface, wlr_surface* newSurface);
    void clearFocus();
    void forgetWindowManager();
    // The recorded window manager connection while wlroots still has it; null
    // once it went (the connection is freed when Xwayland hangs up, which may
    // come before the end of its Wayland client is seen here).
    xcb_connection_t* liveWindowManager();
    void startXsettings(uint32_t selectionAtom, uint32_t managerAtom);

    wlr_xwayland* xwayland_ = nullptr;
    bool nativeResolution_ = false;
    bool xsettingsEnabled_ = false;
    std::unique_ptr<XwaylandOutputs> outputs_;
    std::unique_ptr<XwaylandShapes> shapes_;
    std::unique_ptr<XwaylandPrimary> primary_;
    std::vector<std::unique_ptr<XwaylandWindow>> windows_;
    xcb_connection_t* xwm_ = nullptr;
    uint32_t barrierWindow_ = 0;
    uint64_t lastSyncSerial_ = 0;
    uint32_t activeWindowAtom_ = 0;
    // The types of the X server's messages naming a window's Wayland surface.
    uint32_t surfaceIdAtom_ = 0;
    uint32_t surfaceSerialAtom_ = 0;

    // LIBEI_SOCKET as it was before setInputSocket, and the device and
    // inode of the running server's end of its Wayland connection.
    std::optional<std::string> savedInputSocket_;
    bool inputSocketSet_ = false;
    uint64_t socketDevice_ = 0;
    uint64_t socketInode_ = 0;

    struct XsettingsState {
        xcb_connection_t* connection = nullptr;
        uint32_t window = 0;
        uint32_t property = 0;
        uint32_t serial = 0;
        XsettingsValues published;
    } xsettings_;

    wl_event_source* focusClearTimer_ = nullptr;
    wl_event_source* selectionRefreshTimer_ = nullptr;
    wl_listener serverStartListener_{};
    wl_listener clientDestroyListener_{};
    wl_listener readyListener_{};
    wl_listener newSurfaceListener_{};
    wl_listener keyboardFocusChangeListener_{};
};

// Grants an X11 configure request as asked: each of x, y, width and height
// that the request carries, the surface's current value for the others.
void grantConfigureRequest(wlr_xwayland_surface* surface, const wlr_xwayland_surface_configure_event* event);

} // namespace halvoren
