#pragma once
// One workspace of one output: its windows, the tiling layout that places the
// tiled ones, its scene trees, its focused window, the stacking order of its
// floating windows and its ext-workspace handle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_value.hpp"
#include "layout/layout.hpp"
#include "layout/layout_config.hpp"
#include "view/view.hpp"

struct wlr_ext_workspace_handle_v1;
struct wlr_scene_tree;

namespace halvoren {

class ScrollingLayout;
class WorkspaceGroup;

// The shared record of a launch started from a workspace; its pointer is
// cleared when the workspace goes away.
struct WorkspaceLaunchAnchor {
    Workspace* workspace = nullptr;
    uint64_t pendingViews = 0;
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

    // Membership.
    void addView(View* view, bool attach, LayoutAttachOrigin origin, bool reconcile);
    View* removeView(View* view, bool reconcile);
    void setActive(bool active);
    void rename(std::string name, size_t index, bool declared);

    // Layout attachment.
    void layoutAttach(View* view, std::optional<double> widthFraction, std::optional<int> widthPixels,
                      LayoutAttachOrigin origin);
    size_t layoutAttachIndex(const View* view) const;
    void detachFromLayout(View* view);
    void layoutDetach(View* view, bool animate);
    bool holds(const View* view) const { return layout && layout->columnOf(view) >= 0; }

    // Layout settings.
    void applyLayoutConfig(ResolvedLayoutConfig next);
    void overrideLayoutMode(LayoutMode mode);

    // Floating layer and focus.
    void syncFloatingStack(View* view);
    void restackFloatingViews();
    void raiseFloatingLayer() {}
    void setFocusedView(View* view, bool restack, bool lowerFloating);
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
    void exitFullscreenForIncomingView(const View*) {}

    // Arrangement.
    void markArrange(bool animate);
    void flushArrange();
    void arrange(bool animate);
    void applyVisibility();
    void syncViewPresentation(View* view);
    wlr_box tiledTargetBox(const View* view, const wlr_box& area, const Layout* from = nullptr) const;
    wlr_box presentedTiledBox(const View* view, const Layout* from = nullptr) const;

    // Layout motion: the tiled windows travel from where they are shown to
    // their new boxes together, driven by one shared progress value.
    struct MotionEntry {
        View* view = nullptr;
        wlr_box from{};
        wlr_box to{};
    };
    bool tickLayoutMotion(double nowMs);
    bool layoutMotionActive() const { return positionProgress.running || !motionEntries.empty(); }
    void endLayoutMotion();
    void releaseLayoutMotion(View* view);

    WorkspaceGroup& group;
    wlr_ext_workspace_handle_v1* handle = nullptr;
    std::string id;
    std::string name;
    size_t index = 0;
    bool declared = false;
    bool active = false;
    std::shared_ptr<WorkspaceLaunchAnchor> launchAnchor;
    std::vector<View*> views;
    std::vector<View*> floatingOrder;
    std::unique_ptr<Layout> layout;
    ResolvedLayoutConfig config;
    LayoutMode mode = LayoutMode::Stacking;
    LayoutMode modeOverride = LayoutMode::Stacking;
    bool modeOverridden = false;
    View* focused = nullptr;
    bool urgent = false;
    bool arrangePending = false;
    bool arrangeAnimate = true;
    wlr_box arrangedArea{};
    AnimatedValue positionProgress;
    std::vector<MotionEntry> motionEntries;

    wlr_scene_tree* rootTree = nullptr;
    wlr_scene_tree* shadowPoolTree = nullptr;
    wlr_scene_tree* tiledTree = nullptr;
    wlr_scene_tree* floatingTree = nullptr;
    wlr_scene_tree* fullscreenTree = nullptr;

private:
    void applyTiledMotion(const wlr_box& area, bool animate);
    void installLayout(std::unique_ptr<Layout> next);
};

} // namespace halvoren
