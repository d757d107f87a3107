#pragma once
// What the overview needs of the compositor it zooms out: the outputs it
// presents, the trees it hides while it is shown, focus, the cursor and the
// control channel. The `Server` implements this.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

struct pixman_region32;
struct wlr_scene_buffer;
struct wlr_scene_tree;
struct wlr_surface;

namespace halvoren {

class Animatable;
class HintRect;
class Output;
class View;
class Workspace;
class WorkspaceGroup;
struct DropColumnWidth;
struct DropTarget;
enum class FocusReason : uint8_t;
enum class KeybindAction : uint32_t;

class OverviewHost {
public:
    virtual ~OverviewHost() = default;

    // The tree the previews and cards hang below, above the workspaces, and
    // the one between the wallpaper and the panels that holds the blur.
    virtual wlr_scene_tree* overviewSceneTree() = 0;
    virtual wlr_scene_tree* overviewBackdropSceneTree() = 0;
    // The outputs in the server's order, enabled or not.
    virtual std::vector<Output*> overviewOutputs() = 0;
    virtual wlr_box overviewOutputBox(const Output& output) = 0;
    // The output the preferred wlroots output belongs to, or null.
    virtual Output* overviewPreferredOutput() = 0;
    virtual Output* overviewOutputAt(double x, double y) = 0;

    // The wallpapers and panels of an output that previews show, bottom to
    // top: each mapped background or bottom layer surface with a buffer.
    struct DesktopEntry {
        wlr_surface* surface = nullptr;
        wlr_scene_tree* node = nullptr;
    };
    virtual std::vector<DesktopEntry> overviewDesktopSurfaces(const Output& output) = 0;
    // The colour description a client gave its surface, on a mirror of it.
    virtual void overviewApplySurfaceColor(wlr_surface* surface, wlr_scene_buffer* buffer) = 0;
    // The X11 SHAPE region of an X11 window's surface, or null.
    virtual const pixman_region32* overviewSurfaceShape(wlr_surface* surface) = 0;

    // Locked sessions and client drags keep the overview closed.
    virtual bool overviewSessionLocked() = 0;
    virtual bool overviewClientDragActive() = 0;
    // Ends an interactive move or resize before the overview takes the pointer.
    virtual void overviewEndPointerGrab() = 0;
    // Forgets the wheel turns not yet counted as a notch.
    virtual void overviewResetWheelAccumulation() = 0;
    virtual void overviewHideScratchpads() = 0;
    // A touchpad workspace switch still running, handed over as the overview
    // opens: its group (null when none), target, fractional offset from the
    // target and velocity.
    struct SwitchHandover {
        WorkspaceGroup* group = nullptr;
        Workspace* workspace = nullptr;
        double offset = 0.0;
        double velocity = 0.0;
    };
    virtual SwitchHandover overviewTakeWorkspaceSwitch() = 0;

    // Hides the workspaces and fullscreen windows while the overview shows
    // them itself, and the panels when its previews copy them; the pinned
    // layer separately, as it fades with the zoom.
    struct DesktopHiding {
        bool hidden;
        bool panels;
    };
    virtual void setOverviewDesktopHidden(DesktopHiding hiding) = 0;
    virtual void setOverviewPinnedShown(bool shown) = 0;
    // The overview opacity of every pinned window; 1 for all others.
    virtual void setOverviewPinnedOpacity(float alpha) = 0;

    virtual void overviewFocus(View* view, FocusReason reason) = 0;
    virtual void overviewRefocus() = 0;
    // Ends every window's running focus animations at their targets.
    virtual void overviewSettleFocusChrome() = 0;
    virtual void overviewClearKeyboardFocus() = 0;
    virtual void overviewClearPointerFocus() = 0;
    virtual void overviewDeactivateWindows() = 0;
    // Overrides the client's cursor image; null gives it back.
    virtual void overviewSetCursorImage(const char* name) = 0;
    virtual void overviewWarpCursorTo(View& view) = 0;
    // Stops the cursor's edge scrolling when a card drag ends.
    virtual void overviewStopEdgeScroll() = 0;
    // The gestures' pointer scroll of a workspace's columns, started at a point.
    virtual bool overviewBeginPointerScroll(double x, double y) = 0;
    virtual void overviewUpdatePointerScroll(double dx, double dy, uint32_t timeMs) = 0;
    virtual void overviewEndPointerScroll(bool cancelled, uint32_t timeMs) = 0;
    virtual bool overviewCursorFollowsFocus() = 0;

    // Puts a dragged tiled window into a workspace's layout at a drop target
    // and focuses it, with its column's width when one was captured.
    virtual void overviewApplyDrop(View& view, Workspace& workspace, const DropTarget& target,
                                   const std::optional<DropColumnWidth>& width) = 0;

    // Runs an action as a key binding carrying nothing but its id would.
    virtual bool overviewRunAction(KeybindAction action) = 0;
    virtual void notifyOverviewChanged() = 0;
    virtual void overviewScheduleFrame(Output& output) = 0;
    virtual void overviewReconcileWorkspaces() = 0;
    // Which windows the overview shows live changed: hidden windows it shows
    // keep drawing, those it no longer shows may be suspended.
    virtual void overviewLiveWindowsChanged() = 0;

    // Plays the window-close animation on a detached copy of a card, which
    // the server takes over and keeps within the output. The copy fades
    // whole where it stands, at the card's size: no box is given to keep it
    // in or to shrink.
    virtual void overviewAnimateClose(Output& output, wlr_scene_tree* root) = 0;

    // A drop hint under a tree of the overview's.
    virtual std::unique_ptr<HintRect> overviewCreateHint(wlr_scene_tree* parent) = 0;

    virtual void registerOverviewAnimatable(Animatable* animatable) = 0;
    virtual void unregisterOverviewAnimatable(Animatable* animatable) = 0;
};

} // namespace halvoren
