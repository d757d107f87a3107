// Workspace switches: the outgoing and the incoming workspace slide along the
// output's workspace axis (or stay in place for a reveal), driven by an
// animated progress (an activation) or by the caller (a swipe, which then
// settles in a direction).

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Expresses a switch as one signed progress: 0 shows the origin, 1 the next side and -1 the
// previous side. slideBegin fills slideState and prepares the workspaces, slideApply turns
// progress into offsets, and slideSettle picks the target and either animates towards it or
// finishes at once. slideFinish brings the workspaces to rest and clears slideState. On each
// Workspace, the trees and the close snapshots move by the same offset.
constexpr Logger kLog{"workspace"};

// A duration of 0 turns the animation off, for spring curves too.
bool switchAnimated() {
    const auto& animation = config().animation;
    return animation.enabled && animation.workspaces.enabled && animation.workspaces.duration_ms > 0;
}

} // namespace

// The group ----------------------------------------------------------------------

int WorkspaceGroup::workspaceAxis() const {
    return resolveWorkspaceAxis(config(), output.identity()) == WorkspaceAxis::Horizontal ? 1 : 0;
}

std::optional<WorkspaceGroup::SlideGeometry> WorkspaceGroup::slideGeometry() const {
    const wlr_box box = output.layoutBox();
    const bool horizontal = workspaceAxis() == 1;
    const double extent = horizontal ? box.width : box.height;
    if (extent <= 0) return std::nullopt;
    return SlideGeometry{extent, horizontal};
}

// Expects a cleared slideState, since it sets neither side; the caller adds those afterwards.
// beginReveal adds its part to the same state.
void WorkspaceGroup::startSlide(const SlideGeometry& geometry, double progress) {
    slideState.origin = active;
    slideState.extent = geometry.extent;
    slideState.horizontal = geometry.horizontal;
    slideState.progress = progress;
    beginReveal();
}

bool WorkspaceGroup::slideBegin(bool withPrevious, bool withNext) {
    if (!active) return false;
    const std::optional<SlideGeometry> geometry = slideGeometry();
    if (!geometry) return false;
    // A switch still settling continues from where it is seen.
    double start = 0.0;
    // Example: a switch from index 1 to 2 is at 0.7 of 1. Index 2 is already active and becomes
    // the origin, so start is 0.7 - 1 = -0.3, which puts it at +0.3 of the extent, just where it
    // was. The casts keep the index difference from wrapping below zero. Workspaces further apart
    // start at 0.
    if (slideState.origin &&
        std::abs(static_cast<long>(slideState.origin->index) - static_cast<long>(active->index)) <= 1)
        start = slide.current - slide.to;
    // Must come after start is computed, because it snaps the animation to 0 and clears the old
    // origin.
    slideFinish();
    startSlide(*geometry, start);
    if (withPrevious && active->index > 0) slideState.previousSide = workspaceAt(active->index - 1);
    if (withNext) slideState.nextSide = workspaceAt(active->index + 1);
    active->beginSwitchTransition();
    for (Workspace* side : {slideState.previousSide, slideState.nextSide}) {
        if (!side) continue;
        // The switching flag set here is what lets endSwitchTransition undo the clip, the offset
        // and the visibility later.
        side->beginSwitchTransition();
        side->showWhileSwitching();
        side->arrange(false);
    }
    slideApply(start);
    return true;
}

void WorkspaceGroup::slideApply(double progress) {
    slideState.progress = progress;
    const double extent = slideState.extent;
    const auto place = [this](Workspace* workspace, double offset) {
        if (!workspace) return;
        if (slideState.horizontal)
            workspace->setSlideOffset(offset, 0);
        else
            workspace->setSlideOffset(0, offset);
    };
    // While a reveal runs the origin and the workspace it moves towards stay in place.
    const bool reveal = revealRunning();
    Workspace* incoming = reveal ? revealIncoming(progress) : nullptr;
    const auto offset = [&](Workspace* side, double sliding) {
        return reveal && (side == slideState.origin || side == incoming) ? 0.0 : sliding;
    };
    // With extent 1920 and progress 0.25 the origin sits at -480, the next side at 1440 and the
    // previous side at -2400. A side that is also the origin is skipped below, so that its offset
    // is not overwritten.
    place(slideState.origin, reveal ? 0.0 : -progress * extent);
    if (slideState.nextSide != slideState.origin)
        place(slideState.nextSide, offset(slideState.nextSide, (1.0 - progress) * extent));
    if (slideState.previousSide != slideState.origin)
        place(slideState.previousSide, offset(slideState.previousSide, (-1.0 - progress) * extent));
    if (output.wlrOutput) wlr_output_schedule_frame(output.wlrOutput);
}

// A direction without a workspace on that side becomes 0, and the switch returns to the origin.
// Without an origin there is nothing to settle.
void WorkspaceGroup::slideSettle(int direction, double velocity) {
    Workspace* target = slideState.origin;
    if (direction < 0 && slideState.previousSide)
        target = slideState.previousSide;
    else if (direction > 0 && slideState.nextSide)
        target = slideState.nextSide;
    else
        direction = 0;
    if (!target) return;
    if (target != active) {
        // The target becomes active before the animation starts; what follows is only the picture.
        // The workspace left behind is shown again so that it can be seen leaving.
        makeActive(*target);
        if (previous) previous->showWhileSwitching();
        if (server.overview) server.overview->onWorkspaceActivated(this);
        Workspace* unchosen = direction > 0 ? slideState.previousSide : slideState.nextSide;
        if (unchosen && unchosen != active && unchosen != previous) unchosen->endSwitchTransition();
    }
    kLog.debug("slide workspace {} \u2192 {} on {}", slideState.origin ? slideState.origin->name : "", target->name,
               output.wlrOutput && output.wlrOutput->name ? output.wlrOutput->name : "output");
    const auto& timeline = config().animation.workspaces;
    if (switchAnimated()) {
        // The animation starts from the progress last applied, so the picture does not jump. Only
        // a spring takes up the velocity.
        slide.snap(slideState.progress);
        if (timeline.curve.is(Easing::Spring))
            slide.settleSpring(direction, timeline.curve.spring, velocity);
        else
            slide.retarget(direction, timeline.duration_ms, timeline.curve);
        if (output.wlrOutput) wlr_output_schedule_frame(output.wlrOutput);
        return;
    }
    slide.snap(direction);
    slideApply(direction);
    slideFinish();
    // Runs once slideFinish has cleared slideState, which holds plain pointers to workspaces.
    reconcileDynamic();
}

// abandonReveal comes first because it needs the workspaces and the progress in slideState. With
// no switch under way the pointers are null and the loop does nothing.
void WorkspaceGroup::slideFinish() {
    abandonReveal();
    slide.snap(0.0);
    for (Workspace* workspace : {slideState.origin, slideState.previousSide, slideState.nextSide})
        if (workspace) workspace->endSwitchTransition();
    // The active workspace may be none of the three and still be marked as switching.
    if (active && active->switching) active->endSwitchTransition();
    slideState = {};
    bindSlideEffect();
}

// One workspace ------------------------------------------------------------------

void Workspace::beginSwitchTransition() {
    switching = true;
    const wlr_box box = group->output.layoutBox();
    const bool usable = box.width > 0 && box.height > 0;
    for (wlr_scene_tree* tree : {rootTree, fullscreenTree})
        if (tree) wlr_scene_tree_set_clip(tree, usable ? &box : nullptr);
    // Its windows slide with it, shown while it leaves sight or comes in.
    for (View* view : views) view->setSlidingWithWorkspace(true);
}

void Workspace::showWhileSwitching() {
    if (active) return;
    if (rootTree) wlr_scene_node_set_enabled(&rootTree->node, true);
    if (fullscreenTree) wlr_scene_node_set_enabled(&fullscreenTree->node, true);
    refreshPresentedWindows();
}

// Offsets are rounded to whole units, and both trees get the same one, so fullscreen windows stay
// in line with the rest.
void Workspace::setSlideOffset(double x, double y) {
    slideOffsetX = static_cast<int32_t>(std::lround(x));
    slideOffsetY = static_cast<int32_t>(std::lround(y));
    for (wlr_scene_tree* tree : {rootTree, fullscreenTree})
        if (tree) wlr_scene_node_set_position(&tree->node, slideOffsetX, slideOffsetY);
    syncCloseSnapshots();
}

void Workspace::endSwitchTransition() {
    if (!switching) return;
    setSlideOffset(0, 0);
    for (wlr_scene_tree* tree : {rootTree, fullscreenTree})
        if (tree) wlr_scene_tree_set_clip(tree, nullptr);
    switching = false;
    applyVisibility();
    // setSlideOffset has already synced once, but with switching still true. This second pass
    // hides the snapshots of a workspace that is not active.
    syncCloseSnapshots();
    if (active) markArrange(false);
}

// Close snapshots ----------------------------------------------------------------

void Workspace::trackCloseSnapshot(uint64_t id, int32_t x, int32_t y) {
    if (id == 0) return;
    // Places are stored without the slide offset: a snapshot at x 500 under an offset of -300 is
    // kept as 800 and presented at 500 again, then at 800 once the offset is 0.
    closeSnapshots.push_back({id, x - slideOffsetX, y - slideOffsetY});
    syncCloseSnapshots();
}

void Workspace::syncCloseSnapshots() {
    Server& server = group->server;
    // Snapshots that are gone are dropped first, so that only live ids are presented.
    std::erase_if(closeSnapshots,
                  [&](const CloseSnapshotPlace& place) { return !server.closeSnapshotAlive(place.id); });
    for (const CloseSnapshotPlace& place : closeSnapshots)
        server.presentCloseSnapshot(place.id, slideOffsetX + place.x, slideOffsetY + place.y, active || switching);
}

// Hides the snapshots before forgetting them, since no later sync would reach them.
void Workspace::discardCloseSnapshots() {
    for (const CloseSnapshotPlace& place : closeSnapshots)
        group->server.presentCloseSnapshot(place.id, place.x, place.y, false);
    closeSnapshots.clear();
}

} // namespace halvoren
