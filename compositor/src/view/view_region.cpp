// Snapping a floating window of a stacking workspace into a half or a
// quarter of its output, and the way back to the box it had before.

#include <algorithm>

#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "input/cursor.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

// Each change starts from a target box worked out from the usable area, and a box the window's
// size limits rule out is not applied. setRegion stores the way back in region_ before it snaps,
// refitFloatingRegion works the box out again for the area as it now is, and clearRegion forgets
// the region and returns to the stored box. Whether region_ is active tells a first snap from a
// move between regions.
bool View::canUseRegionGeometry() const {
    return mapped && !tiled && !attachParent && !pinned() && !inFullscreen() && !inScratchpad_;
}

// With `on` given, the layout mode is read from that workspace instead of the window's own, so a
// workspace it is not on can be tested. Without either the answer is false.
bool View::canSetRegion(const Workspace* on) const {
    const Workspace* target = on ? on : workspace;
    return canUseRegionGeometry() && target && target->mode == LayoutMode::Stacking;
}

std::optional<wlr_box> View::floatingRegionBox(WindowRegion which, const wlr_box& area,
                                               const ResolvedLayoutConfig* layout) const {
    const ResolvedLayoutConfig settings =
        layout ? *layout : (workspace ? workspace->config : resolveGlobalLayout(config()));
    const wlr_box r = windowRegionBox(floatingMarginArea(area, settings), which, settings.tileSpacing);
    const int32_t bar = titleBarHeight();
    // The title bar is taken out of the region's height, so a bar as tall as the region leaves no
    // content and gives no box.
    if (r.width <= 0 || bar >= r.height) return std::nullopt;
    const wlr_box content{r.x, r.y + bar, r.width, r.height - bar};
    const SizeHints hints = sizeHints();
    // A minimum that does not fit refuses the region, while a maximum below only shrinks the box.
    // With a content width of 960 at x 0 and a maximum width of 800, the box is 800 wide at x 80.
    if (content.width < hints.minWidth || content.height < hints.minHeight) return std::nullopt;
    const int32_t width =
        std::max(1, hints.maxWidth > 0 && hints.maxWidth < content.width ? hints.maxWidth : content.width);
    const int32_t height =
        std::max(1, hints.maxHeight > 0 && hints.maxHeight < content.height ? hints.maxHeight : content.height);
    return wlr_box{content.x + (content.width - width) / 2, content.y + (content.height - height) / 2, width, height};
}

bool View::setRegion(WindowRegion which, std::optional<FloatingPoint> restoreOrigin) {
    if (!canSetRegion(nullptr)) return false;
    const std::optional<wlr_box> box = floatingRegionBox(which, floatingUsableArea());
    if (!box) return false;
    const auto [w, h] = floatingSize();
    // The region alone is not enough to stop here: a window moved or resized since its snap fails
    // the position or size test and is snapped again.
    if (region_.regionActive() && region_.region() == which && !scheduledMaximized() && !maximizedToEdges &&
        !floating_.floatingMaximized() && wlr_box_equal(&region_.regionBox(), &*box) && layoutTargetX() == box->x &&
        layoutTargetY() == box->y && w == box->width && h == box->height)
        return true;
    // Only the first snap records a restore box. Going from one region to another keeps the
    // earlier one, or clearing would return to the previous region instead of the free box.
    if (!region_.regionActive()) {
        RestoreBox back = floating_.maximizeRestore().valid ? floating_.maximizeRestore()
                                                            : RestoreBox{true, layoutTargetX(), layoutTargetY(), w, h};
        if (restoreOrigin) {
            back.x = restoreOrigin->x;
            back.y = restoreOrigin->y;
        }
        region_.recordRestore(back);
    }
    dropMaximizedForResize();
    region_.snap(which, *box);
    requestFloatingSize(box->width, box->height);
    beginResizeAnimation(box->width, box->height, false);
    animateTo(box->x, box->y);
    syncSsdFrame();
    if (workspace) workspace->syncViewPresentation(this);
    announce(StateChange::Listed);
    return true;
}

void View::clearRegionState() {
    if (region_.regionActive()) announce(StateChange::Listed);
    region_.clear();
}

void View::refitFloatingRegion() {
    if (!region_.regionActive()) return;
    if (!workspace || workspace->mode != LayoutMode::Stacking) {
        clearRegionState();
        return;
    }
    if (!canUseRegionGeometry() || scheduledMaximized() || (server.cursor && server.cursor->isDraggingView(this)))
        return;
    // The region of the area as it is now: a panel that came or went moves it.
    const std::optional<wlr_box> box = floatingRegionBox(region_.region(), floatingUsableArea());
    // The area can shrink below what the window needs. The region is then given up and the window
    // goes back to its restore box.
    if (!box) {
        clearRegion(true);
        return;
    }
    if (wlr_box_equal(&*box, &region_.regionBox())) return;
    region_.refit(*box);
    requestFloatingSize(box->width, box->height);
    setPosition(box->x, box->y);
    syncFloatingSurfaceClip();
    if (workspace) workspace->syncViewPresentation(this);
}

void View::clearRegion(bool animate) {
    if (!region_.regionActive() || !canUseRegionGeometry()) return;
    // Copied first, because clearRegionState empties region_.
    const RestoreBox back = region_.regionRestore();
    clearRegionState();
    dropMaximizedForResize();
    if (!back.valid) return;
    requestFloatingSize(back.width, back.height);
    if (animate) {
        beginResizeAnimation(back.width, back.height, false);
        animateTo(back.x, back.y);
    } else {
        cancelSizeAnimation();
        setPosition(back.x, back.y);
    }
    rememberFloatingPosition();
    if (workspace) workspace->syncViewPresentation(this);
}

} // namespace halvoren
