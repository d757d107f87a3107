#pragma once
// Touchpad gestures: three-finger swipes slide between the workspaces of an
// output or scroll the columns of a scrolling layout, four-finger swipes
// open and close the overview, and every other swipe, pinch and hold goes
// to the client. The strip scroll is shared with pointer drags.

#include <cstddef>
#include <cstdint>

#include <wayland-server-core.h>

#include "input/swipe_tracker.hpp"

struct wlr_input_device;
struct wlr_pointer_hold_begin_event;
struct wlr_pointer_hold_end_event;
struct wlr_pointer_pinch_begin_event;
struct wlr_pointer_pinch_end_event;
struct wlr_pointer_pinch_update_event;
struct wlr_pointer_swipe_begin_event;
struct wlr_pointer_swipe_end_event;
struct wlr_pointer_swipe_update_event;

namespace halvoren {

class Output;
class Server;
class Workspace;
class WorkspaceGroup;

// What the overview offers the gestures: a four-finger swipe drives its
// opening, a three-finger swipe navigates it while it is open and a pointer
// drag scrolls the strip of a workspace preview. The gestures see none while
// the compositor has no overview.
class GestureOverview {
public:
    virtual ~GestureOverview() = default;
    virtual bool isOpen() const = 0;
    virtual bool isClosing() const = 0;
    // Opening progress that follows the fingers, 0 closed to 1 open.
    virtual void gestureUpdate(double progress) = 0;
    virtual void gestureEnd(bool open, double velocity) = 0;
    virtual void beginNavigation(wlr_input_device* device, int source, double x, double y) = 0;
    virtual void updateNavigation(double dx, double dy, uint32_t timeMs) = 0;
    virtual void endNavigation(bool cancelled, uint32_t timeMs, int source) = 0;
    virtual void cancelNavigation() = 0;
    virtual Workspace* pointerScrollWorkspace(double x, double y) = 0;
    virtual double settledZoom() const = 0;
};

class Gestures {
public:
    enum class State : int32_t {
        Idle = 0,
        Forwarded = 1,
        Undecided = 2,
        Scroll = 3,
        Switch = 4,
        OverviewToggle = 5,
        OverviewNavigation = 6,
    };
    enum class ScrollSource : uint8_t { None = 0, Touchpad = 1, Pointer = 2, OverviewPointer = 3 };

    // A running workspace switch handed over to the overview as it opens.
    struct SwitchPick {
        WorkspaceGroup* group = nullptr;
        Workspace* workspace = nullptr;
        double offset = 0.0;
        double velocity = 0.0;
    };

    explicit Gestures(Server& server);
    ~Gestures();
    Gestures(const Gestures&) = delete;
    Gestures& operator=(const Gestures&) = delete;

    void handleSwipeBegin(const wlr_pointer_swipe_begin_event& event);
    void handleSwipeUpdate(const wlr_pointer_swipe_update_event& event);
    void handleSwipeEnd(const wlr_pointer_swipe_end_event& event);
    void handlePinchBegin(const wlr_pointer_pinch_begin_event& event);
    void handlePinchUpdate(const wlr_pointer_pinch_update_event& event);
    void handlePinchEnd(const wlr_pointer_pinch_end_event& event);
    void handleHoldBegin(const wlr_pointer_hold_begin_event& event);
    void handleHoldEnd(const wlr_pointer_hold_end_event& event);

    // End whatever runs as cancelled; the silent form sends a forwarded
    // swipe no end.
    void cancelActive();
    void silentCancel();
    void cancelForLayoutChange();
    // Drops, without settling, what works on an output that goes away.
    void cancelForOutput(Output* output);
    // Drops, without settling, a scroll or switch of a workspace that goes away.
    void forgetWorkspace(const Workspace& workspace);
    SwitchPick pickSwitchForOverview();

    // The strip scroll (gesture_scroll.cpp).
    bool beginScroll(Workspace* workspace, double scale, ScrollSource source);
    void updateScroll(double delta, uint32_t timeMs);
    void finishScroll(bool cancelled, uint32_t timeMs);
    bool beginPointerScroll(double x, double y);
    void updatePointerScroll(double dx, double dy, uint32_t timeMs);
    void endPointerScroll(bool cancelled, uint32_t timeMs);

    State state() const { return state_; }
    ScrollSource scrollSource() const { return source_; }
    Workspace* scrolledWorkspace() const { return scrollWorkspace_; }
    WorkspaceGroup* switchedGroup() const { return switchGroup_; }

    // Null until the compositor has an overview.
    GestureOverview* overview = nullptr;

private:
    static void onSwipeBegin(wl_listener* listener, void* data);
    static void onSwipeUpdate(wl_listener* listener, void* data);
    static void onSwipeEnd(wl_listener* listener, void* data);
    static void onPinchBegin(wl_listener* listener, void* data);
    static void onPinchUpdate(wl_listener* listener, void* data);
    static void onPinchEnd(wl_listener* listener, void* data);
    static void onHoldBegin(wl_listener* listener, void* data);
    static void onHoldEnd(wl_listener* listener, void* data);

    void decideSwipe(double dx, double dy, uint32_t timeMs);
    void updateSwitch(double delta, uint32_t timeMs);
    struct SwitchSettle {
        int target = 0;
        double position = 0.0;
        double velocity = 0.0;
    };
    SwitchSettle switchSettle(uint32_t timeMs);
    void finishSwitch(bool cancelled, uint32_t timeMs);
    void finishOverview(bool cancelled, uint32_t timeMs);
    void endActive(bool sendForwardedEnd);
    bool overviewOpen() const { return overview && overview->isOpen(); }

    Server& server_;
    State state_ = State::Idle;
    double accX_ = 0.0;
    double accY_ = 0.0;
    Output* boundOutput_ = nullptr;
    int32_t axis_ = 0;
    int32_t naturalSign_ = 1;

    // The strip scroll.
    Workspace* scrollWorkspace_ = nullptr;
    double startScroll_ = 0.0;
    uint8_t startFlag_ = 0;
    int32_t viewportExtent_ = 0;
    double scale_ = 1.0;
    uint8_t vertical_ = 0;
    ScrollSource source_ = ScrollSource::None;
    SwipeTracker scrollTracker_;

    // The workspace switch.
    WorkspaceGroup* switchGroup_ = nullptr;
    SwipeTracker switchTracker_;
    double switchStart_ = 0.0;
    bool hasPrev_ = false;
    bool hasNext_ = false;

    // The overview toggle.
    bool overviewWasOpen_ = false;
    SwipeTracker overviewTracker_;

    wl_listener swipeBeginListener_{};
    wl_listener swipeUpdateListener_{};
    wl_listener swipeEndListener_{};
    wl_listener pinchBeginListener_{};
    wl_listener pinchUpdateListener_{};
    wl_listener pinchEndListener_{};
    wl_listener holdBeginListener_{};
    wl_listener holdEndListener_{};
};

// The gestures' rubber band: the identity inside [lo, hi], beyond it half
// the motion and never more than `limit` past the edge; and its slope there.
double gestureRubberBand(double position, double lo, double hi, double limit = 0.05);
double gestureRubberSlope(double position, double lo, double hi, double limit = 0.05);
// A release velocity per second, damped for a position beyond [lo, hi].
double gestureSettleVelocity(const SwipeTracker& tracker, double position, double lo, double hi);

} // namespace halvoren
