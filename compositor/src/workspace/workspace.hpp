#pragma once
// One workspace of one output: its windows, the tiling layout that places the
// tiled ones, its scene trees, its focused window, the stacking order of its
// floating windows and its ext-workspace handle.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_value.hpp"
#include "animation/monotonic_easing.hpp"
#include "layout/layout.hpp"
#include "layout/layout_config.hpp"
#include "view/view.hpp"

struct wlr_ext_workspace_handle_v1;
struct wlr_scene_tree;

namespace halvoren {

class DwindleLayout;
class MasterStackLayout;
class ScrollingLayout;
class TabPresenter;
class WorkspaceGroup;
struct DisplacedWorkspace;

// The shared record of a launch started from a workspace; its pointer is
// cleared when the workspace goes away.
struct WorkspaceLaunchAnchor {
    Workspace* workspace = nullptr;
    uint64_t pendingViews = 0;
};

// How a workspace's focus change treats its floating windows: with
// `restack` a focused floating window goes on top of the others and the
// stack is placed anew (else only the floating layer follows the focus);
// with `lowerFloating` a focused tiled or fullscreen window lowers the
// floating layer again.
struct FocusStacking {
    bool restack = true;
    bool lowerFloating = true;
};

class Workspace {
public:
    Workspace(WorkspaceGroup& group, wlr_ext_workspace_handle_v1* handle, std::string id, std::string name,
              size_t index, bool declared, ResolvedLayoutConfig config);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    ScrollingLayout* scrollingLayout();
    const ScrollingLayout* scrollingLayout() const;
    DwindleLayout* dwindleLayout();
    MasterStackLayout* masterStackLayout();

    // Membership.
    void addView(View* view, bool attach, LayoutAttachOrigin origin, bool reconcile);
    View* removeView(View* view, bool reconcile);
    // Takes over the pinned windows of another workspace of the group.
    void adoptPinnedViews(Workspace& other);
    void setActive(bool active);
    void rename(std::string name, size_t index, bool declared);

    // Layout attachment.
    void layoutAttach(View* view, std::optional<double> widthFraction, std::optional<int> widthPixels,
                      LayoutAttachOrigin origin);
    size_t layoutAttachIndex(const View* view) const;
    // Where attaching puts a window, as this workspace decides it: into the
    // scrolling column `name` names, at `order`, when a window of that name
    // is there, else as a new column after the focused one
    // (layoutAttachIndex), split toward the pointer where a dwindle layout
    // asks (newWindowPointer).
    struct AttachPlace {
        std::optional<std::string_view> column;
        std::optional<int32_t> order;
        size_t index = 0;
        std::optional<std::pair<double, double>> toward;
    };
    AttachPlace attachPlace(const View* view, std::optional<std::string_view> name,
                            std::optional<int32_t> order) const;
    // Takes a window into `into`, the layout or a preview of it, at the
    // place; true when it joined the named column.
    static bool insertAt(Layout& into, View* view, const AttachPlace& place);
    // Where a new window should split toward: the pointer, when the dwindle
    // layout places new windows toward it and it lies on this output.
    std::optional<std::pair<double, double>> newWindowPointer() const;
    void detachFromLayout(View* view);

    // Named scrolling columns (named_columns.cpp): the size a window will
    // get in the column its rules name (empty when there is no such column),
    // and placing a window anew after its rules named a column late; `Same`
    // re-seats it only while it is still in that column.
    enum class NamedScrollingColumnChange : uint8_t { Changed = 0, Same = 1 };
    std::optional<LayoutSize> initialNamedScrollingColumnSize(View* view, const wlr_box& area, std::string_view name,
                                                              std::optional<int32_t> order, bool maximized) const;
    void applyNamedScrollingColumnRule(View* view, std::optional<double> widthFraction, std::optional<int> widthPixels,
                                       NamedScrollingColumnChange change);
    void layoutDetach(View* view, bool animate);
    bool holds(const View* view) const { return layout && layout->columnOf(view) >= 0; }

    // Layout settings.
    void applyLayoutConfig(ResolvedLayoutConfig next);
    void overrideLayoutMode(LayoutMode mode);
    // Puts the windows back into the arrangement this mode had when the
    // workspace last left it; the others are attached the ordinary way.
    void restoreParkedLayout();
    // Leaving the stacking layout: the windows it floated are tiled again,
    // in their floating order, and every window leaves its half or quarter.
    void tileStackingFloats();
    // Tiles a window that floats only because a stacking layout floated it
    // (a mapped, unpinned one), the same way whether this workspace leaves
    // the stacking layout or the window arrives from a stacking workspace.
    void tileStackingFloat(View& view);

    // Floating layer and focus. The floating windows are shown above a
    // fullscreen window of the workspace while one of them has the focus:
    // their tree then lives in the fullscreen tree.
    bool floatingLayerRaised() const;
    void syncFloatingLayer();
    void raiseFloatingLayer();
    void syncFloatingStack(View* view);
    void restackFloatingViews();
    void setFocusedView(View* view, FocusStacking stacking = {});
    View* focusReplacementForRemoval(const View* view) const;
    void activateFocusedColumn();
    void ensureFocusedVisible();

    // State toggles of the focused window; true when something changed.
    bool toggleFocusedFullscreen();
    bool toggleFocusedFloating();
    bool toggleFocusedMaximizedToEdges();

    // Queries.
    bool occupied() const;
    size_t windowCount() const;
    bool isOnlyTiledView(const View* view) const;
    wlr_box usableArea() const;
    wlr_box tiledArea() const;
    int scrollViewportExtent() const;
    void clampScrollToRange();
    void updateUrgent();
    // A window that joins the layout takes the others out of fullscreen
    // when the layout's new_exits_fullscreen names its kind.
    void exitFullscreenForIncomingView(const View* view);

    // Moves the workspace itself, with its windows, identifier and
    // ext-workspace handle, into the group of another output; the lists of the
    // two groups are the caller's (WorkspaceGroup::transferTo).
    void transferTo(WorkspaceGroup& target);

    // Show desktop: minimizes every window, or brings them back when nothing
    // is left to minimize.
    void toggleShowDesktop();
    void forgetShowDesktopFocus(const View* view);

    // Arrangement.
    void markArrange(bool animate);
    void flushArrange();
    void arrange(bool animate);
    // Tells the windows to look at their alone and only-window rules again
    // when who is alone in the layout or on the workspace, or the
    // configuration, changed since they were last told.
    void refreshAloneRuleStates();
    void applyVisibility();
    void refreshPresentedWindows();
    void syncViewPresentation(View* view);
    wlr_box tiledTargetBox(const View* view, const wlr_box& area, const Layout* from = nullptr) const;
    wlr_box presentedTiledBox(const View* view, const Layout* from = nullptr) const;
    // A copy of the layout with the same windows in the same slots, not
    // arranged: one rebuilt from a capture has no places yet (the strip's
    // copy keeps those it had); null (and logged) when the layout cannot be
    // rebuilt from its capture.
    std::unique_ptr<Layout> previewLayout() const;
    // A copy of the layout arranged in the tiled area as it is now; null when
    // the layout cannot be previewed. The live layout and the windows are
    // left as they are.
    std::unique_ptr<Layout> previewArrangedLayout() const;
    // The tile a window gets in a preview of the layout that takes it in
    // where attaching puts it (attachPlace), its column at the full width
    // when `maximized`, arranged in `area`; `joined` tells whether it joined
    // the column `name` names. Empty without a preview or a tiled area.
    struct PreviewTile {
        LayoutSize size;
        bool joined = false;
    };
    std::optional<PreviewTile> previewAttachedTile(View* view, const wlr_box& area,
                                                   std::optional<std::string_view> name, std::optional<int32_t> order,
                                                   bool maximized) const;
    // The size a window gets when it opens maximized here: its tile in the
    // preview, else the size the layout gives a maximized window.
    LayoutSize initialMaximizedSize(View* view, const wlr_box& area) const;

    // Focus targets of keyboard navigation; null when there is none. The
    // directional ones first run a pending arrangement.
    bool scrollingVertical() const;
    View* preferRecentPeer(View* candidate) const;
    View* floatingFocusTarget(bool horizontal, int direction) const;
    View* focusFirstColumn() const;
    View* focusLastColumn() const;
    View* cycleFocusTarget(int step) const;
    View* focusAlongStrip(int direction) const;
    View* focusWithinLane(int direction) const;
    View* focusAdjacent(int direction);
    View* focusVertical(int direction);

    // Operations on the focused window; true when something changed.
    bool setFocusedWidth(double fraction);
    bool modifyFocusedWidth(double delta);
    bool cycleFocusedWidth(int step);
    bool setFocusedHeight(double fraction);
    bool modifyFocusedHeight(double delta);
    bool cycleFocusedHeight(int step);
    bool toggleFocusedFullWidth();
    bool resizeFocusedEdge(uint32_t edges, double delta);
    bool swapFocusedInCycle(int step);
    bool swapFocusedInDirection(bool horizontal, int direction);
    bool consumeFocused(int direction);
    bool consumeFromFocused(int direction);
    bool expelFocused(int direction);
    bool moveWithinLane(int direction);
    bool moveLaneAlongStrip(int direction);
    bool moveFocusedHorizontal(int direction);
    bool moveFocusedColumn(int direction);
    bool moveFocusedVertical(int direction);
    bool moveFocusedColumnFirst();
    bool moveFocusedColumnLast();
    bool moveFocusedTab(int delta);
    bool setFocusedTabBar(std::optional<bool> shown);
    bool setFocusedColumnTabbed(std::optional<bool> tabbed);
    bool increaseMasterCount();
    bool decreaseMasterCount();
    bool toggleDwindleSplit();
    bool centerFocusedColumn();

    // Keeping the strip's viewport on the focused column.
    void reevaluateFocusedColumn();
    void revealMovedFocusedColumn(int fromColumn);
    void snapVisible(const View* view);
    double scrollFractionToReveal(const View* view) const;

    // Layout motion: the tiled windows travel from where they are shown to
    // their new boxes together, driven by one shared progress value.
    struct MotionEntry {
        View* view = nullptr;
        wlr_box from{};
        wlr_box to{};
        // The box the layout gives the window: `to` is smaller where the
        // window moves at the smaller size its client draws.
        wlr_box tile{};
        // -1 for a window moving left, up or narrowing, +1 otherwise.
        float phase = 1.0f;
    };
    bool tickLayoutMotion(double nowMs);
    bool layoutMotionActive() const {
        return positionProgress.running || sizeProgress.running || !motionEntries.empty();
    }
    void endLayoutMotion();
    void releaseLayoutMotion(View* view);
    // Where a fullscreen window of the workspace is shown: its output's box,
    // moved along the scrolling strip with the window's column.
    wlr_box fullscreenTargetBox(const View* view) const;

    // The group of the output the workspace is on; a transfer to another
    // output moves the workspace into that output's group.
    WorkspaceGroup* group;
    wlr_ext_workspace_handle_v1* handle = nullptr;
    std::string id;
    std::string name;
    size_t index = 0;
    bool declared = false;
    // Moved here from another output by the user; keeps its own settings.
    bool transferred = false;
    bool active = false;
    // Stands in for a workspace of an output that went away.
    std::shared_ptr<const DisplacedWorkspace> displaced;
    View* showDesktopFocus = nullptr;
    std::shared_ptr<WorkspaceLaunchAnchor> launchAnchor;
    std::vector<View*> views;
    std::vector<View*> floatingOrder;
    // A floating window has the focus and is shown above a fullscreen one.
    bool floatingRaised = false;
    std::unique_ptr<Layout> layout;
    // Counts the layouts installed: a layout that replaced another never
    // has the generation the old one had.
    uint64_t layoutGeneration = 0;
    // The tab bars of the layout's tab groups.
    std::unique_ptr<TabPresenter> tabPresenter;
    ResolvedLayoutConfig config;
    LayoutMode mode = LayoutMode::Stacking;
    LayoutMode modeOverride = LayoutMode::Stacking;
    bool modeOverridden = false;
    // The last arrangement of each tiling mode the workspace left.
    std::array<std::optional<LayoutCapture>, 4> parkedLayouts;
    View* focused = nullptr;
    bool urgent = false;
    bool arrangePending = false;
    // The strip was scrolled by an action; hover focus looks again.
    bool scrolledUnderPointer = false;
    bool arrangeAnimate = true;
    wlr_box arrangedArea{};
    // What the windows were last told about being alone: the rows of the
    // layout and the single one, the mapped unpinned windows and the single
    // one, and the configuration generation.
    struct AloneState {
        uint64_t tiledCount = 0;
        const View* tiledView = nullptr;
        uint64_t visibleCount = 0;
        const View* visibleView = nullptr;
        uint64_t generation = 0;
        bool operator==(const AloneState&) const = default;
    };
    AloneState aloneState;
    // A workspace switch involving this workspace is under way; its trees
    // sit at the slide offset and its windows slide with them, each shown
    // as long as the rule lets a sliding window show.
    void beginSwitchTransition();
    // An inactive workspace that takes part in the switch shows its trees
    // while it slides into sight or out of it.
    void showWhileSwitching();
    void setSlideOffset(double x, double y);
    void endSwitchTransition();
    bool switching = false;
    int32_t slideOffsetX = 0;
    int32_t slideOffsetY = 0;
    // The close snapshots of this workspace's windows, placed relative to
    // the slide offset and shown while the workspace is seen.
    struct CloseSnapshotPlace {
        uint64_t id = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    void trackCloseSnapshot(uint64_t id, int32_t x, int32_t y);
    void syncCloseSnapshots();
    void discardCloseSnapshots();
    std::vector<CloseSnapshotPlace> closeSnapshots;
    AnimatedValue positionProgress;
    AnimatedValue sizeProgress;
    // The timed progress values are read through their curves made
    // monotonic, so that a tile never overshoots its box and comes back.
    MonotonicEasing positionEasing;
    MonotonicEasing sizeEasing;
    // The progress values run as springs that carry an interrupted motion on.
    bool positionSpring = false;
    bool sizeSpring = false;
    std::vector<MotionEntry> motionEntries;

    wlr_scene_tree* rootTree = nullptr;
    wlr_scene_tree* shadowPoolTree = nullptr;
    wlr_scene_tree* tiledTree = nullptr;
    wlr_scene_tree* floatingTree = nullptr;
    wlr_scene_tree* fullscreenTree = nullptr;

private:
    // `sizeChanged`: the windows this arrangement asks for a new size.
    void applyTiledMotion(const wlr_box& area, bool animate, std::span<View* const> sizeChanged);
    void finishLayoutMotion(const MotionEntry& entry);
    void endFocusedEdgesMaximize();
    void installLayout(std::unique_ptr<Layout> next);
};

} // namespace halvoren
