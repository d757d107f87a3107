#pragma once
// The compositor's pointer: the wlroots cursor every pointer device is
// attached to, its Xcursor theme and images, and the routing of motion,
// buttons, wheel and frames to bindings, focus and clients.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wayland-server-core.h>

struct wl_client;
struct wlr_buffer;
struct wlr_cursor;
struct wlr_input_device;
struct wlr_output;
struct wlr_pointer_axis_event;
struct wlr_pointer_constraint_v1;
struct wlr_surface;
struct wlr_xcursor_manager;

namespace halvoren {

class Output;
class Server;
class View;
class Workspace;

// One wheel step in units of notches: the discrete value in 1/120 steps, or
// the continuous delta by 15.
double wheelStep(const wlr_pointer_axis_event& event);

class Cursor {
public:
    explicit Cursor(Server& server);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void attachInputDevice(wlr_input_device* device);
    void applyConfig();
    void handleOutputLayoutChange() {}

    // Motion, focus and warps.
    void processMotion(uint32_t time, double oldX, double oldY, bool mayChangeFocus);
    void updatePointerOutput(bool mayChangeFocus);
    void setPointerFocus(wlr_surface* surface, double sx, double sy, uint32_t time);
    void clearPointerFocus();
    void clearPointerFocusOverridingGrab();
    bool pointerFocusPinned() const;
    bool pointerContentsStale(const wlr_surface* surface, double sx, double sy) const;
    void refreshPointerFocus();
    // The scene of this output changed under a pointer that may be still.
    void refreshPointerContents(const Output* output);
    void warpTo(double x, double y) { warpTo(x, y, true); }
    void warpToPreservingFocus(double x, double y) { warpTo(x, y, false); }
    void warpTo(double x, double y, bool mayChangeFocus);
    bool warpToView(View& view);

    // Buttons and wheel.
    void processButton(uint32_t time, uint32_t button, uint32_t state);
    void resetWheelAccumulation() { wheelAccumulation[0] = wheelAccumulation[1] = 0.0; }

    // Images.
    void setXcursor(const char* name);
    void setCompositorCursor(const char* name);
    void setCursorSurface(wlr_surface* surface, int hotspotX, int hotspotY, wl_client* client);
    void setCursorShape(const char* name, wl_client* client);
    void notePointerFocusChange(wlr_surface* newSurface);
    void applyClientCursor();
    void restoreClientCursor();
    void forgetClientCursor();
    void hideCursor();
    void noteActivity();
    void noteTyping();
    void updateHideTimer();
    // X11 cursor images recognised in the compositor's theme.
    void captureXwaylandCursorImage(wlr_buffer* buffer);
    std::optional<std::string> matchXwaylandCursor() const;
    void handleClientCursorCommit();
    void finishClientCursorFrame() const;

    // Windows that go away.
    void forgetView(const View* view);

    // Server-side frames (cursor_frames.cpp).
    struct FrameHit {
        View* view = nullptr;
        uint8_t part = 0;
        uint32_t edges = 0;
    };
    FrameHit frameAt(double lx, double ly) const;
    void updateFrameHover(const FrameHit& hit);
    // A press on a frame: true when the frame took it.
    bool pressFrame(uint32_t time, uint32_t button);
    void releaseFrame(uint32_t button);

    // Tab bars (cursor_tabs.cpp).
    Workspace* workspaceUnderPointer() const;
    bool pressTabBar(uint32_t button);
    bool scrollTabBar(const wlr_pointer_axis_event* event, size_t axis);
    void handleNewConstraint(wlr_pointer_constraint_v1*) {}

    Server& server;
    wlr_cursor* wlrCursor = nullptr;
    wlr_xcursor_manager* xcursorManager = nullptr;
    wlr_xcursor_manager* xcursorImageManager = nullptr;
    std::string themeName;
    std::string xcursorName;
    uint32_t cursorSize = 24;
    uint32_t lastPressButton = 0;
    uint32_t lastPressSerial = 0;
    double lastPressPoint[2]{};
    bool lastPressValid = false;
    wlr_output* pointerOutput = nullptr;
    double wheelAccumulation[2]{};
    std::vector<uint32_t> consumedButtons;
    bool hoverFocusStale = false;
    bool compositorCursorActive = false;
    bool cursorHidden = false;
    std::string compositorCursorName;
    bool clientCursorSet = false;
    wl_client* clientCursorOwner = nullptr;
    wlr_surface* clientCursorSurface = nullptr;
    int32_t clientHotspotX = 0;
    int32_t clientHotspotY = 0;
    std::string clientCursorName;
    bool clientCursorIsXwayland = false;
    std::vector<uint32_t> xwaylandCursorPixels;
    uint32_t xwaylandCursorWidth = 0;
    uint32_t xwaylandCursorHeight = 0;
    wl_event_source* hideTimer = nullptr;
    // The frame button held down, the one under the pointer, the last title-bar click.
    View* pressedFrameView = nullptr;
    uint8_t pressedFramePart = 0;
    View* hoveredFrameView = nullptr;
    View* titleBarClickView = nullptr;
    uint32_t titleBarClickTime = 0;
    double titleBarClickPoint[2]{};

private:
    static void onMotion(wl_listener* listener, void* data);
    static void onMotionAbsolute(wl_listener* listener, void* data);
    static void onButton(wl_listener* listener, void* data);
    static void onAxis(wl_listener* listener, void* data);
    static void onFrame(wl_listener* listener, void* data);
    static void onClientCursorOwnerDestroy(wl_listener* listener, void* data);
    static void onClientCursorDestroy(wl_listener* listener, void* data);
    static void onClientCursorClientCommit(wl_listener* listener, void* data);
    static void onClientCursorCommit(wl_listener* listener, void* data);
    static int onHideTimer(void* data);
    void handleMotion(void* data);
    void handleMotionAbsolute(void* data);
    void handleButton(void* data);
    void handleAxis(void* data);
    void handleFrame();
    void showClientSurface();
    // Forgets the previous client cursor and watches the new owner.
    void recordClientCursor(wl_client* client);
    void unhide();
    void consumeButton(uint32_t button) { consumedButtons.push_back(button); }

    wl_listener motionListener_{};
    wl_listener motionAbsoluteListener_{};
    wl_listener buttonListener_{};
    wl_listener axisListener_{};
    wl_listener frameListener_{};
    wl_listener clientCursorOwnerDestroyListener_{};
    wl_listener clientCursorSurfaceDestroyListener_{};
    wl_listener clientCursorClientCommitListener_{};
    wl_listener clientCursorCommitListener_{};
};

} // namespace halvoren
