#pragma once
// The compositor's pointer: the wlroots cursor every pointer device is
// attached to, its Xcursor theme and images, and the routing of motion,
// buttons, wheel and frames to bindings, focus and clients.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wayland-server-core.h>

#include "app/listener.hpp"
#include "input/cursor_grab.hpp"

struct wl_client;
struct wlr_buffer;
struct wlr_cursor;
struct wlr_input_device;
struct wlr_output;
struct wlr_pointer_axis_event;
struct wlr_pointer_constraint_v1;
struct wlr_seat_client;
struct wlr_surface;
struct wlr_tablet;
struct wlr_tablet_tool;
struct wlr_tablet_tool_axis_event;
struct wlr_tablet_tool_button_event;
struct wlr_tablet_tool_proximity_event;
struct wlr_tablet_tool_tip_event;
struct wlr_touch_down_event;
struct wlr_touch_motion_event;
struct wlr_touch_up_event;
struct wlr_xcursor_manager;

namespace halvoren {

class Output;
class Server;
class View;
class Workspace;
struct Keybind;

// One wheel step in units of notches: the discrete value in 1/120 steps, or
// the continuous delta by 15.
double wheelStep(const wlr_pointer_axis_event& event);

// Edge-scroll speed (px/s, negative towards the start) of a pointer at
// `position` on an axis from `start` over `extent`, with bands of `zone` px
// (at most half the extent) at both ends; 0 outside the bands.
double edgeScrollSpeed(double start, double extent, double position, double zone, double maxSpeed);

class Cursor {
public:
    explicit Cursor(Server& server);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void attachInputDevice(wlr_input_device* device);
    void applyConfig();
    // The outputs moved: the effects learn again where the pointer is.
    void handleOutputLayoutChange();

    // Motion, focus and warps.
    void processMotion(uint32_t time, double oldX, double oldY, bool mayChangeFocus);
    void updatePointerOutput(bool mayChangeFocus);
    // Focus follows the pointer into `view`; the window under the pointer afterwards.
    View* hoverFocus(View* view, wlr_surface** surface, double* sx, double* sy, double oldX, double oldY);
    void setPointerFocus(wlr_surface* surface, double sx, double sy, uint32_t time);
    void clearPointerFocus();
    void clearPointerFocusOverridingGrab();
    bool pointerFocusPinned() const;
    bool pointerContentsStale(const wlr_surface* surface, double sx, double sy) const;
    void refreshPointerFocus();
    // Whether a barrier crossing may start input capture now: nothing holds
    // the pointer or keyboard, and no prompt, overview or lock is up.
    bool canCaptureInput() const;
    // Input capture holds the pointer: no focus, no image, no hot corner.
    void setInputCaptured(bool captured);
    bool inputCaptured = false;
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

    // Windows and workspaces that go away.
    void forgetView(const View* view);
    // A grab working on the workspace ends; a move drops it as its source
    // and target and looks for a new target at the next motion.
    void forgetWorkspace(const Workspace& workspace);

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
    // Whether the tab bars take a press, a wheel step or a touch at a point
    // where the hit test found `view` and `surface`.
    static bool tabBarsTakeInputOver(const View* view, wlr_surface* surface);
    Workspace* workspaceUnderPointer() const;
    bool pressTabBar(uint32_t button);
    bool scrollTabBar(const wlr_pointer_axis_event* event, size_t axis);

    // Wheel and touchpad scrolling in the open overview; false when a panel
    // under the pointer keeps the wheel from it.
    bool axisToOverview(const wlr_pointer_axis_event& event, size_t axis);

    // Pointer constraints (pointer_constraints.cpp): at most one client
    // constraint is active, for the surface under the pointer, and the
    // "confine_pointer" rule keeps the pointer in the focused window.
    void setActiveConstraint(wlr_pointer_constraint_v1* constraint);
    void clearConstraint() { setActiveConstraint(nullptr); }
    void handleNewConstraint(wlr_pointer_constraint_v1* constraint);
    void updateConstraintForSurface(wlr_surface* surface);
    bool constraintSurfaceActive() const;
    // False: the motion is dropped; true: it goes on with the delta changed.
    bool confineDelta(double* dx, double* dy) const;
    void confineRuleDelta(double* dx, double* dy);
    bool ruleConstraintApplies(View& view) const;
    bool ruleConstraintEligible(View& view) const;
    void releaseRuleConfinement(View& view);
    void warpToConstraintHint(wlr_pointer_constraint_v1* constraint);
    // The scale of a surface's X11 window in native-resolution mode, else 1.
    double surfaceScale(wlr_surface* surface) const;
    void forwardEffectPointer() const;

    // Edge scrolling during drags (edge_scroll.cpp).
    struct EdgeScrollTargets {
        Workspace* workspace = nullptr;    // whose scrolling layout scrolls
        double workspaceSpeed = 0.0;       // px/s, negative towards the start
        Output* filmstripOutput = nullptr; // whose overview strip slides
        double filmstripSpeed = 0.0;
    };
    EdgeScrollTargets edgeScrollTargets() const;
    void updateDataDragEdgeScroll();
    int handleDataDragEdgeScrollTimer();
    void cancelDataDragEdgeScroll();
    void handleDataDragStarted();
    void handleDataDragEnded();

    // Hot corners (hot_corner.cpp).
    const Keybind* hotCornerAction(uint64_t* corner) const;
    void updateHotCorner();
    void cancelHotCorner();

    // Touch screens (touch_input.cpp).
    void handleTouchDown(const wlr_touch_down_event& event);
    void handleTouchUp(const wlr_touch_up_event& event);
    void handleTouchMotion(const wlr_touch_motion_event& event);
    void handleTouchCancel();
    void handleTouchFrame();
    // Where the first scene buffer showing the surface sits in the layout.
    std::optional<std::pair<double, double>> surfaceLayoutPosition(wlr_surface* surface) const;

    // Tablet tools (tablet_tools.cpp).
    struct TabletToolState;
    TabletToolState* toolState(wlr_tablet_tool* tool);
    TabletToolState* findToolState(const wlr_tablet_tool* tool) const;
    void setToolEmulating(TabletToolState* state, bool on);
    void processTabletMotion(uint32_t time, double oldX, double oldY, TabletToolState* state, wlr_tablet* tablet);
    void handleTabletToolAxis(const wlr_tablet_tool_axis_event& event);
    void handleTabletToolTip(const wlr_tablet_tool_tip_event& event);
    void handleTabletToolButton(const wlr_tablet_tool_button_event& event);
    void handleTabletToolProximity(const wlr_tablet_tool_proximity_event& event);
    std::vector<std::unique_ptr<TabletToolState>> toolStates;

    // Interactive grabs (cursor_move.cpp, cursor_resize.cpp): at most one at
    // a time; the others only ask about it and end it through resetMode.
    CursorGrab grab;
    uint32_t grabButton = 0;
    bool toplevelDragActive = false;
    bool isPassthrough() const { return grab.index() == 0; }
    View* grabbedView() const;
    bool isDraggingView(const View* view) const;
    bool isDraggingIntoLayout() const;
    bool tiledMoveDragActive() const;
    bool isResizingView(const View* view) const;
    bool isResizingWorkspace(const Workspace* workspace) const;
    bool beginMove(View* view, uint32_t button, bool pending);
    void beginClientMove(View* view, wlr_seat_client* client, uint32_t serial);
    void beginDrag(MoveGrab& move);
    void processMove();
    void retargetDragSize(MoveGrab& move);
    void toggleDragTarget(uint32_t button);
    void applyDragTarget(const MoveGrab& move);
    void finishMove();
    void finishTileMove();
    void finishFloatMove(int x, int y);
    // A window carried by a client's toplevel drag.
    void beginToplevelDrag(View* view, int xOffset, int yOffset, bool intoLayout);
    void finishToplevelDrag(bool drop);
    void resetMode();
    void cancelLayoutInteraction();
    void updateInteractiveCursor(View* hovered);
    void refreshInteractiveCursor();
    // The held button a client's move or resize request may use.
    std::optional<uint32_t> clientPointerGrabButton(const View* view, wlr_seat_client* client, uint32_t serial) const;
    // Motion and release during a grab; true when the grab took them.
    bool processGrabMotion(uint32_t time);
    bool releaseGrab(uint32_t time, uint32_t button);
    // Main-modifier presses on a window: true when the press was taken.
    bool pressWithModifier(uint32_t time, uint32_t button, View* view);
    bool beginResize(View* view, uint32_t edges, uint32_t button);
    void beginClientResize(View* view, wlr_seat_client* client, uint32_t serial, uint32_t edges);
    void promotePendingModRightResize(double x, double y);
    // A main-modifier right press on the same window within 300 ms and 8 px
    // on each axis of the last one.
    bool isModRightDoubleClick(uint32_t time, const View* view) const;
    void recordModRightClick(uint32_t time, View* view);
    void processResize();
    void processResizeTile();
    void cancelStaleTiledResize();
    void revealClickedTile(View* view);
    uint32_t tiledResizeEdges(View* view, double x, double y) const;
    uint32_t floatResizeEdges(const View* view) const;
    uint32_t hoverResizeEdges(View* view) const;
    // Drop targets (cursor_drop.cpp).
    void updateDropTarget();
    void updateDropZonePreview();
    void refreshDropZonePreview() { updateDropZonePreview(); }
    void clearDropZonePreview();
    // A held scroll-drag binding pans the strip (gesture_scroll_drag.cpp).
    bool beginScrollDrag(uint32_t button);
    void updateScrollDrag(uint32_t time);
    // The release of a button during the drag; true when it was taken.
    bool releaseScrollDrag(uint32_t time, uint32_t button);

    Server& server;
    wlr_cursor* wlrCursor = nullptr;
    wlr_xcursor_manager* xcursorManager = nullptr;
    wlr_xcursor_manager* xcursorImageManager = nullptr;
    std::string themeName;
    std::string xcursorName;
    uint32_t cursorSize = 24;
    wlr_pointer_constraint_v1* activeConstraint = nullptr;
    std::string releasedConfinementId;
    uint64_t releasedConfinementGeneration = 0;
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
    wl_event_source* hotCornerTimer = nullptr;
    bool hotCornerArmed = false;
    bool hotCornerTriggered = false;
    uint64_t activeHotCorner = 4;
    wl_event_source* edgeScrollTimer = nullptr;
    EdgeScrollTargets edgeScrollCurrent;
    uint32_t edgeScrollLastTick = 0;
    wl_event_source* dropZoneDwellTimer = nullptr;
    bool edgeScrollFirstTick = false;
    // The frame button held down, the one under the pointer, the last title-bar click.
    View* pressedFrameView = nullptr;
    uint8_t pressedFramePart = 0;
    View* hoveredFrameView = nullptr;
    View* titleBarClickView = nullptr;
    uint32_t titleBarClickTime = 0;
    double titleBarClickPoint[2]{};
    // The last main-modifier right click, for double clicks.
    View* modRightClickView = nullptr;
    uint32_t modRightClickTime = 0;
    double modRightClickPoint[2]{};

private:
    void handleClientCursorOwnerDestroy();
    void handleClientCursorSurfaceDestroy();
    void handleClientCursorClientCommit();
    void handleClientCursorSurfaceCommit();
    static int onHideTimer(void* data);
    static int onHotCornerTimer(void* data);
    static int onDataDragEdgeScrollTimer(void* data);
    static int onDropZoneDwellTimer(void* data);
    void handleConstraintDestroy();
    void processOverviewMotion(uint32_t time);
    void overviewButton(uint32_t time, uint32_t button, wl_pointer_button_state state);
    // The steps of a button's way (cursor_routing.cpp).
    void processRelease(uint32_t time, uint32_t button);
    bool pressTakenByCompositor(uint32_t time, uint32_t button);
    bool pressRunsMouseBinding(uint32_t button);
    void processButtonAtPointer(uint32_t time, uint32_t button, uint32_t state);
    void rememberLastPress(uint32_t button, uint32_t serial);
    void focusAfterButton(View* view, wlr_surface* surface, bool pressed);
    // Sends the button with the modifiers to the pointer focus; its serial.
    uint32_t forwardButton(uint32_t time, uint32_t button, wl_pointer_button_state state);
    // The keyboard-focused window on the same workspace is a dialog of `view`.
    bool transientParentOfFocused(const View& view) const;
    bool tabletToolInProximity() const;
    // The motion handlers' constraint step: false drops the motion, a confine
    // constraint may change the delta (null: only the lock is checked).
    bool constrainDelta(double* dx, double* dy);
    void runHotCorner(uint64_t corner);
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
    void connectTouch();
    void disconnectTouch();
    bool touchTabBar(double x, double y);
    void connectTablet();
    void disconnectTablet();
    void startTabletEvent(bool active);
    void forwardToolEffectPointer() const;

    Listener motionListener_;
    Listener motionAbsoluteListener_;
    Listener buttonListener_;
    Listener axisListener_;
    Listener frameListener_;
    Listener constraintDestroyListener_;
    Listener clientCursorOwnerDestroyListener_;
    Listener clientCursorSurfaceDestroyListener_;
    Listener clientCursorClientCommitListener_;
    Listener clientCursorCommitListener_;
    Listener touchDownListener_;
    Listener touchUpListener_;
    Listener touchMotionListener_;
    Listener touchCancelListener_;
    Listener touchFrameListener_;
    Listener tabletAxisListener_;
    Listener tabletTipListener_;
    Listener tabletButtonListener_;
    Listener tabletProximityListener_;
};

} // namespace halvoren
