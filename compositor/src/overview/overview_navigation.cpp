// Moving through the open overview without clicking: two-finger scrolling
// and three-finger swipes slide the strip of workspace previews or scroll
// the columns of one scrolling workspace, rubber-banded at the ends and
// settled by the fling on release; wheel notches step along the strip or
// move the focus across it; a middle-button drag steps through workspaces
// or scrolls a workspace's columns; and a card dragged near an output's
// edge slides the strip.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

extern "C" {
#include <wlr/types/wlr_input_device.h>
}

namespace halvoren {
namespace {

// Runs one touchpad navigation at a time, marked by a non-null navigationOutput_. beginNavigation
// picks output, workspace and device, updateNavigation locks an axis and moves the strip or the
// columns, and endNavigation settles on a workspace or column. Scroll deltas gather in
// handleTouchpadAxis and take effect in handleTouchpadFrame. Baseline and scale are taken at the
// first movement after the axis lock, and positions are computed from them, not from the previous
// step. Wheel notches, the middle-button drag and edge scrolling bypass the trackers and change
// the selection, the focus or the strip directly.
constexpr int kTouchpadScroll = 0;
constexpr int kTouchpadSwipe = 1;
// Finger travel before a navigation decides its axis.
constexpr double kAxisLockDistance = 16.0;
// Pointer travel that turns a middle press into a drag, and the travel of
// one workspace step along the strip.
constexpr double kMiddleDragThreshold = 10.0;
constexpr double kMiddleStep = 105.0;
// Overshoot limits past the ends: in workspaces, and in viewports.
constexpr double kStripOvershoot = 0.05;
constexpr double kColumnOvershoot = 0.05;

// The factor by which the settled zoom shrinks finger travel into strip travel.
double zoomFactor() { return 1.0 / ((Overview::settledZoomValue() - 1.0) / 2.5 + 1.0); }

// Both edges may touch: at offset 100 with a viewport of 1000, a column from 100 to 1100 is inside
// and one starting at 99 is not.
bool columnInside(const ScrollingLayout& layout, int column, double offset, int viewport) {
    const int x = layout.columnX(column, viewport);
    return x >= offset && x + layout.columnWidth(column, viewport) <= offset + viewport;
}

// No output, or one without a workspace group, counts as a vertical strip.
bool horizontalStrip(const Output* output) {
    return output && output->workspaceGroup && output->workspaceGroup->workspaceAxis() == 1;
}

} // namespace

// Starting, feeding and ending a navigation -----------------------------------

void Overview::beginNavigation(wlr_input_device* device, int source, double x, double y) {
    // An earlier navigation ends even if the new one is refused by the checks below.
    cancelNavigation();
    if (!open_ || closing_ || !device) return;
    // While a card is dragged only two-finger scrolling is accepted; otherwise a held middle
    // button blocks both sources.
    if (dragCard_ ? source != kTouchpadScroll : middlePressed_) return;
    Output* output = host_.overviewOutputAt(x, y);
    if (!output || !output->workspaceGroup) return;
    WorkspaceGroup& group = *output->workspaceGroup;
    // Set only after all the checks have passed, since handleTouchpadAxis reads it to learn
    // whether the navigation began.
    navigationOutput_ = output;
    navigationStripHorizontal_ = group.workspaceAxis() == 1;
    Workspace* under = workspaceAtPoint(x, y, nullptr, nullptr, {.scrolling = true, .ends = false});
    // The workspace under the pointer is taken only if it belongs to this output's group,
    // otherwise the active one stands in.
    navigationTargetWorkspace_ = under && under->group == &group ? under : group.active;
    navigationDevice_ = device;
    navigationDeviceDestroy_.notify = onNavigationDeviceDestroyed;
    // The device may be unplugged mid-gesture. The listener stays linked until endNavigation
    // removes it, which it does whenever navigationDevice_ is set.
    wl_signal_add(&device->events.destroy, &navigationDeviceDestroy_);
    navigationSource_ = source;
    navigationTrackerX_.reset();
    navigationTrackerY_.reset();
    navigationAxisLock_ = 0;
    navigationBaselineTaken_ = false;
}

void Overview::onNavigationDeviceDestroyed(wl_listener* listener, void*) {
    Overview* self = wl_container_of(listener, self, navigationDeviceDestroy_);
    self->cancelNavigation();
}

void Overview::handleTouchpadAxis(wlr_input_device* device, bool vertical, double delta, uint32_t timeMs, double x,
                                  double y) {
    // A swipe in progress owns the navigation, so scroll events arriving meanwhile are ignored.
    if (navigationOutput_ && navigationSource_ == kTouchpadSwipe) return;
    if (!navigationOutput_ || navigationDevice_ != device) {
        // A zero delta reports lifted fingers and cannot start anything. An event from another
        // device does start over, and beginNavigation cancels the one before.
        if (!device || delta == 0.0) return;
        beginNavigation(device, kTouchpadScroll, x, y);
        if (!navigationOutput_) return;
    }
    if (vertical) {
        pendingAxisDeltaY_ += delta;
        // The last event on an axis within a frame decides: movement after a stop clears the flag
        // again.
        pendingAxisStopY_ = delta == 0.0;
    } else {
        pendingAxisDeltaX_ += delta;
        pendingAxisStopX_ = delta == 0.0;
    }
    pendingAxisTime_ = timeMs;
}

void Overview::handleTouchpadFrame() {
    if (!navigationDevice_ || navigationSource_ != kTouchpadScroll) return;
    // Both axes go in as one update with one time, so diagonal travel is judged as a whole when
    // the axis is locked.
    if (pendingAxisDeltaX_ != 0.0 || pendingAxisDeltaY_ != 0.0)
        updateNavigation(pendingAxisDeltaX_, pendingAxisDeltaY_, pendingAxisTime_);
    bool lifted = false;
    // Once an axis is locked only its own stop ends the navigation; before that a stop on either
    // axis does.
    switch (navigationAxisLock_) {
    case 1: lifted = pendingAxisStopX_; break;
    case 2: lifted = pendingAxisStopY_; break;
    default: lifted = pendingAxisStopX_ || pendingAxisStopY_; break;
    }
    pendingAxisDeltaX_ = pendingAxisDeltaY_ = 0.0;
    pendingAxisStopX_ = pendingAxisStopY_ = false;
    // The update above may have cancelled the navigation already; endNavigation then finds no
    // baseline and changes nothing.
    if (lifted) endNavigation(false, pendingAxisTime_, kTouchpadScroll);
}

void Overview::updateNavigation(double dx, double dy, uint32_t timeMs) {
    if (!navigationOutput_ || !open_ || closing_) return;
    // Both trackers are fed before the axis is known, so the winning one already holds the travel
    // made up to the lock.
    navigationTrackerX_.push(dx, timeMs);
    navigationTrackerY_.push(dy, timeMs);
    if (navigationAxisLock_ == 0) {
        const double tx = navigationTrackerX_.total(), ty = navigationTrackerY_.total();
        // Travel of (12, 9) has length 15 and is still undecided; (13, 10) is about 16.4 and locks
        // the horizontal axis. Equal travel on both goes to the vertical.
        if (std::hypot(tx, ty) < kAxisLockDistance) return;
        navigationAxisLock_ = std::abs(tx) > std::abs(ty) ? 1 : 2;
    }
    OutputState* state = stateFor(navigationOutput_);
    WorkspaceGroup* group = navigationOutput_->workspaceGroup.get();
    if (!state || !group || !group->active) {
        cancelNavigation();
        return;
    }
    const bool lockedHorizontal = navigationAxisLock_ == 1;
    const auto& factors = config().overview;
    const double sensitivity = lockedHorizontal ? factors.scroll_factor_horizontal : factors.scroll_factor_vertical;
    const double total = lockedHorizontal ? navigationTrackerX_.total() : navigationTrackerY_.total();
    // Travel along the strip slides it, travel across it scrolls columns: a horizontal lock moves
    // a horizontal strip, but scrolls the columns when the strip is vertical.
    if (lockedHorizontal == navigationStripHorizontal_)
        updateStripNavigation(*state, total, sensitivity);
    else
        updateColumnNavigation(total, sensitivity);
    // The previews moved under a pointer that stood still, so a dragged card may now be over
    // another drop target.
    refreshDragTarget();
}

void Overview::updateStripNavigation(OutputState& state, double total, double sensitivity) {
    if (!navigationBaselineTaken_) {
        // Starting from the value shown, not from the active workspace's index, lets the fingers
        // catch a running animation without a jump.
        navigationBaseline_ = state.rowAnimation.current;
        // At a settled zoom of 0.5 zoomFactor is 1 / (-0.5 / 2.5 + 1) = 1.25. With a sensitivity
        // of 1, 400 units of scrolling move 400 * 1.25 / 500 = 1 workspace; a swipe needs 240.
        navigationScale_ = zoomFactor() * sensitivity / (navigationSource_ == kTouchpadSwipe ? 300.0 : 500.0);
        navigationBaselineTaken_ = true;
    }
    const double last = double(state.output->workspaceGroup->workspaces.size()) - 1.0;
    const double position = total * navigationScale_ + navigationBaseline_;
    // The inner maximum keeps the upper bound from dropping below 0 when the group has no
    // workspaces.
    state.rowAnimation.snap(gestureRubberBand(position, 0.0, std::max(0.0, last), kStripOvershoot));
    applyProgress();
}

void Overview::updateColumnNavigation(double total, double sensitivity) {
    Workspace* workspace = navigationWorkspace();
    ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    // Leaving here also leaves the baseline untaken, so endNavigation has nothing to settle for a
    // workspace without a scrolling layout.
    if (!layout) return;
    const double viewport = workspace->scrollViewportExtent();
    if (!navigationBaselineTaken_) {
        navigationBaseline_ = layout->scroll();
        navigationBaselineCentered_ = layout->scrollCentered();
        // The scale is in layout units, hence the viewport factor: before zoom and sensitivity,
        // 500 units of scrolling or 1200 of swiping travel one whole viewport.
        navigationScale_ =
            zoomFactor() * viewport * sensitivity / (navigationSource_ == kTouchpadSwipe ? 1200.0 : 500.0);
        navigationBaselineTaken_ = true;
    }
    const double maxScroll = std::max(0.0, layout->totalWidth(int(viewport)) - viewport);
    const double position = total * navigationScale_ + navigationBaseline_;
    // The bounds are widened to take in the baseline. If the scroll starts at -200, the lower
    // bound is -200 and not 0, so the first movement does not jerk the columns into range.
    const double shown = gestureRubberBand(position, std::min(0.0, navigationBaseline_),
                                           std::max(maxScroll, navigationBaseline_), kColumnOvershoot * viewport);
    layout->setScroll(shown, false);
    workspace->markArrange(false);
}

void Overview::endNavigation(bool cancelled, uint32_t timeMs, int source) {
    // The end of one kind of gesture must not stop a navigation started by the other.
    if (source != navigationSource_) return;
    // Looked up before the fields it depends on are cleared just below.
    Workspace* workspace = navigationWorkspace();
    Output* output = navigationOutput_;
    // Cleared before anything settles, so a cancelNavigation reached from the calls further down
    // finds nothing running.
    navigationOutput_ = nullptr;
    navigationTargetWorkspace_ = nullptr;
    if (navigationDevice_) {
        wl_list_remove(&navigationDeviceDestroy_.link);
        navigationDevice_ = nullptr;
    }
    const bool baselineTaken = navigationBaselineTaken_;
    navigationBaselineTaken_ = false;
    pendingAxisDeltaX_ = pendingAxisDeltaY_ = 0.0;
    pendingAxisStopX_ = pendingAxisStopY_ = false;
    // Without a baseline neither strip nor columns have moved, for instance when the fingers
    // lifted before the axis was locked.
    if (!baselineTaken || !output || !open_ || closing_) return;
    if (!cancelled) {
        // Marks the release time without adding travel. A cancelled navigation skips this, as
        // cancelNavigation passes 0 for the time.
        navigationTrackerX_.push(0.0, timeMs);
        navigationTrackerY_.push(0.0, timeMs);
    }
    const bool lockedHorizontal = navigationAxisLock_ == 1;
    const SwipeTracker& tracker = lockedHorizontal ? navigationTrackerX_ : navigationTrackerY_;
    const double end = tracker.projectedEndPos() * navigationScale_ + navigationBaseline_;
    if (lockedHorizontal == navigationStripHorizontal_)
        endStripNavigation(*output, cancelled, end);
    else
        endColumnNavigation(workspace, cancelled, end);
}

void Overview::endStripNavigation(Output& output, bool cancelled, double end) {
    OutputState* state = stateFor(&output);
    WorkspaceGroup* group = output.workspaceGroup.get();
    if (!state || !group || !group->active) return;
    const double last = double(group->workspaces.size()) - 1.0;
    // With three workspaces a projected end of 1.6 gives 2, and one of 7 is held to 2 as well.
    const double nearest = std::round(std::min(last, std::max(end, 0.0)));
    if (dragCard_) {
        // While a card travels the strip only stops; nothing is selected.
        state->rowAnimation.snap(cancelled ? navigationBaseline_ : nearest);
        applyProgress();
        refreshDragTarget();
        return;
    }
    if (cancelled) {
        // Goes back to the active workspace and not to the baseline, which may have been caught
        // halfway through an animation.
        animateRow(*state, double(group->active->index), 0.0);
        return;
    }
    const bool lockedHorizontal = navigationAxisLock_ == 1;
    const SwipeTracker& tracker = lockedHorizontal ? navigationTrackerX_ : navigationTrackerY_;
    const double position = tracker.total() * navigationScale_ + navigationBaseline_;
    // A fling from the overshoot starts as slowly as the band moved.
    const double velocity =
        tracker.velocity() * navigationScale_ * gestureRubberSlope(position, 0.0, std::max(0.0, last), kStripOvershoot);
    const size_t target = size_t(nearest);
    if (target != group->active->index) {
        group->select(group->workspaces[target].get());
        // Looked up again because select runs code beyond this method; if the output's state is
        // gone there is no strip left to animate.
        state = stateFor(&output);
        if (!state) return;
    }
    // Runs even when the target is already active, since the strip still stands where the fingers
    // left it.
    animateRow(*state, double(target), velocity);
}

void Overview::endColumnNavigation(Workspace* workspace, bool cancelled, double end) {
    ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (!layout) return;
    const int viewport = workspace->scrollViewportExtent();
    const double maxScroll = std::max(0.0, double(layout->totalWidth(viewport) - viewport));
    if (cancelled) {
        // A centred offset may lie outside the normal range and is restored as it was; any other
        // is held to the range the columns have now.
        const double baseline =
            navigationBaselineCentered_ ? navigationBaseline_ : std::min(maxScroll, std::max(0.0, navigationBaseline_));
        layout->setScroll(baseline, navigationBaselineCentered_);
        workspace->markArrange(true);
        refreshDragTarget();
        return;
    }
    // The start- or end-aligned offset of some column nearest the fling's end.
    double target = std::min(maxScroll, std::max(0.0, end));
    double best = std::numeric_limits<double>::infinity();
    int chosen = -1;
    const auto& columns = layout->columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        // Columns for which columnEntry gives no window cannot take the focus, so their offsets
        // are not candidates.
        if (!columnEntry(columns[size_t(i)])) continue;
        const auto [start, finish] = layout->snapScrolls(i, viewport);
        for (double candidate : {start, finish}) {
            // Distances are measured to the unclamped end, and a tie keeps the earlier candidate.
            // With an end of 430 and candidates 0, 400 and 800, the 400 wins at a distance of 30.
            // If no column qualifies, the clamped end stays the target.
            if (std::abs(candidate - end) >= best) continue;
            best = std::abs(candidate - end);
            target = candidate;
            chosen = i;
        }
    }
    // Focus lands on the farthest column in the fling's direction that the
    // snapped offset shows whole.
    const int direction = end < layout->scroll() ? -1 : 1;
    if (chosen >= 0)
        for (int next = chosen + direction; next >= 0 && next < int(columns.size()); next += direction) {
            // Take a viewport of 1000, columns 500 wide without gaps and a target of 500. A fling
            // to the right that chose column 1 moves on to column 2, which ends exactly at 1500,
            // and stops at column 3.
            if (!columnInside(*layout, next, target, viewport)) break;
            chosen = next;
        }
    layout->setScroll(target, false);
    // During a card drag only the offset settles; the focus stays where it is.
    if (dragCard_) {
        workspace->markArrange(true);
        refreshDragTarget();
        return;
    }
    View* focused = workspace->focused;
    // Nothing new to focus: the current window is focused once more and its column reevaluated at
    // the new offset.
    if (chosen < 0 || (focused && layout->columnOf(focused) == chosen)) {
        if (focused) focusInWorkspace(*workspace, focused);
        workspace->reevaluateFocusedColumn();
    } else {
        // The focus moves first, because activateFocusedColumn is given no column and works from
        // the workspace's focus.
        if (View* entry = columnEntry(columns[size_t(chosen)])) focusInWorkspace(*workspace, entry);
        workspace->activateFocusedColumn();
    }
    workspace->markArrange(true);
}

void Overview::cancelNavigation() {
    // Passing the running source itself gets past endNavigation's source check.
    if (navigationOutput_) endNavigation(true, 0, navigationSource_);
}

// The focus moves inside a workspace the overview shows: through the focus
// manager on the active workspace, quietly on another one.
void Overview::focusInWorkspace(Workspace& workspace, View* view) {
    if (workspace.group->active == &workspace)
        host_.overviewFocus(view, FocusReason::Gesture);
    else
        workspace.setFocusedView(view);
}

Workspace* Overview::navigationWorkspace() const {
    if (!navigationOutput_ || !navigationOutput_->workspaceGroup || !navigationTargetWorkspace_) return nullptr;
    // The stored pointer is only compared until it turns up in the group's list, so a workspace
    // removed during the navigation gives null and is never dereferenced.
    for (const auto& workspace : navigationOutput_->workspaceGroup->workspaces)
        if (workspace.get() == navigationTargetWorkspace_) return navigationTargetWorkspace_;
    return nullptr;
}

// Wheel notches and workspace steps ---------------------------------------------

bool Overview::handleAxisNotch(bool vertical, double value, double x, double y) {
    // Each path returns true, so a notch is used up even when it changes nothing.
    if (dragCard_) return true;
    cancelNavigation();
    if (!open_ || closing_) return true;
    Output* output = host_.overviewOutputAt(x, y);
    // A vertical wheel steps along a vertical strip, but over a horizontal one it moves the focus
    // within the workspace under the pointer; a horizontal wheel does the opposite.
    const bool horizontal = horizontalStrip(output);
    const int direction = value < 0 ? -1 : 1;
    // Along the strip: a workspace it selects reassigns the letters, a notch
    // past the strip's end leaves the letters typed so far.
    if (vertical != horizontal) {
        selectRelativeWorkspace(direction, output);
        return true;
    }
    Workspace* workspace = workspaceAtPoint(x, y, nullptr, nullptr, {.scrolling = true, .ends = false});
    ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (!layout) return true;
    View* view = horizontal ? workspace->focusVertical(direction) : workspace->focusAdjacent(direction);
    if (!view) return true;
    // The letters go only once a window to focus has been found.
    clearShortcutInput();
    focusInWorkspace(*workspace, view);
    workspace->activateFocusedColumn();
    // Scrolling to the column comes after the focus change and before the arrange, which then
    // places the windows at the final offset.
    layout->snapVisible(layout->columnOf(view), workspace->scrollViewportExtent());
    workspace->markArrange(true);
    return true;
}

bool Overview::selectRelativeWorkspace(int step, Output* output) {
    if (!open_ || closing_) return false;
    if (!output) output = host_.overviewPreferredOutput();
    if (!output || !output->workspaceGroup) return false;
    WorkspaceGroup& group = *output->workspaceGroup;
    if (!group.active) return false;
    // Signed arithmetic lets a step of -1 from index 0 give -1 and be refused instead of wrapping
    // to a huge index. The strip does not go round at its ends.
    const long target = long(group.active->index) + step;
    if (target < 0 || target >= long(group.workspaces.size())) return false;
    group.select(group.workspaces[size_t(target)].get());
    return true;
}

Workspace* Overview::pointerScrollWorkspace(double x, double y) {
    if (!open_ || closing_) return nullptr;
    // Unlike beginNavigation, this does not fall back to the active workspace when none is found
    // at the point.
    return workspaceAtPoint(x, y, nullptr, nullptr, {.scrolling = true, .ends = false});
}

// The middle-button drag ------------------------------------------------------

void Overview::handleMiddleDrag(double x, double y, uint32_t timeMs) {
    const bool horizontal = horizontalStrip(middlePressOutput_);
    if (!middleDragging_) {
        const double dx = x - middleLastPoint_[0], dy = y - middleLastPoint_[1];
        // Until the drag starts, middleLastPoint_ is still the reference for the threshold. Travel
        // of (6, 8) gives exactly 100 and starts it.
        if (dx * dx + dy * dy < kMiddleDragThreshold * kMiddleDragThreshold) return;
        middleDragging_ = true;
        // On a horizontal strip mostly horizontal travel is along the strip, so this is false;
        // mostly vertical travel makes it true. The choice holds until the press is cleared.
        middleCrossAxis_ = (std::abs(dx) > std::abs(dy)) != horizontal;
        if (middleCrossAxis_) {
            middlePointerScroll_ = host_.overviewBeginPointerScroll(middleLastPoint_[0], middleLastPoint_[1]);
            // The travel that crossed the threshold is passed on, so the columns keep up with the
            // pointer. Along the strip that travel is dropped and the accumulator starts at 0.
            if (middlePointerScroll_) host_.overviewUpdatePointerScroll(dx, dy, timeMs);
        }
        middleLastPoint_[0] = x;
        middleLastPoint_[1] = y;
        middleStepAccumulator_ = 0.0;
        host_.overviewSetCursorImage("grabbing");
        return;
    }
    if (middleCrossAxis_) {
        // If the host refused the scroll, the drag stays on this axis and does nothing, rather
        // than turning into workspace steps.
        if (middlePointerScroll_)
            host_.overviewUpdatePointerScroll(x - middleLastPoint_[0], y - middleLastPoint_[1], timeMs);
        middleLastPoint_[0] = x;
        middleLastPoint_[1] = y;
        return;
    }
    middleStepAccumulator_ += horizontal ? x - middleLastPoint_[0] : y - middleLastPoint_[1];
    middleLastPoint_[0] = x;
    middleLastPoint_[1] = y;
    // Pulling the strip towards its start brings the next workspace.
    while (middleStepAccumulator_ <= -kMiddleStep) {
        // One event can carry several steps: -230 selects twice and leaves -20 for the next event.
        // A step refused at the strip's end uses up its travel all the same.
        middleStepAccumulator_ += kMiddleStep;
        selectRelativeWorkspace(1, middlePressOutput_);
    }
    while (middleStepAccumulator_ >= kMiddleStep) {
        middleStepAccumulator_ -= kMiddleStep;
        selectRelativeWorkspace(-1, middlePressOutput_);
    }
}

void Overview::clearMiddlePress() {
    // The scroll and the cursor image are undone first, as the flags that record them are reset at
    // the end.
    if (middlePointerScroll_) host_.overviewEndPointerScroll(true, 0);
    if (middleDragging_) host_.overviewSetCursorImage(nullptr);
    middlePressCard_ = nullptr;
    middlePressOutput_ = nullptr;
    middleStepAccumulator_ = 0.0;
    middlePressed_ = middleDragging_ = middleCrossAxis_ = middlePointerScroll_ = false;
}

// Edge scrolling of the strip during a card drag ----------------------------------

Workspace* Overview::dragTargetWorkspace() const {
    // The drop target may name a workspace that has since gone, so its row is checked before the
    // pointer is handed out.
    return dragCard_ && workspaceRowAlive(dropTarget_.workspace) ? dropTarget_.workspace : nullptr;
}

bool Overview::filmstripEdgeScrolling(Output& output, double direction) const {
    OutputState* state = stateFor(&output);
    WorkspaceGroup* group = output.workspaceGroup.get();
    if (direction == 0.0 || !state || !group || group->workspaces.size() < 2) return false;
    const double value = state->rowAnimation.current;
    // Tells whether there is room left in this direction: at position 0 a negative direction gives
    // false, a positive one true.
    return direction < 0 ? value > 0.0 : value < double(group->workspaces.size() - 1);
}

bool Overview::advanceFilmstripEdgeScroll(Output& output, double speed, uint32_t elapsedMs) {
    OutputState* state = stateFor(&output);
    WorkspaceGroup* group = output.workspaceGroup.get();
    // An empty group has to be ruled out here, because the unsigned size() - 1 in the clamp below
    // would wrap.
    if (!state || !group || group->workspaces.empty() || elapsedMs == 0) return false;
    PreviewMetrics metrics;
    if (!previewMetrics(*state, zoom(), metrics)) return false;
    // The distance between the starts of two neighbouring previews, which turns a speed in pixels
    // into one in workspaces.
    const double pitch = (metrics.axis == 1 ? metrics.previewWidth : metrics.previewHeight) + metrics.gap;
    if (pitch <= 0) return false;
    const double value = state->rowAnimation.current;
    const double next =
        std::clamp(value + speed * zoom() / pitch * elapsedMs / 1000.0, 0.0, double(group->workspaces.size() - 1));
    // At the end of the strip the clamp gives the same value back, and false tells the caller that
    // nothing moved.
    if (next == value) return false;
    state->rowAnimation.snap(next);
    applyProgress();
    refreshDragTarget();
    return true;
}

void Overview::refreshDragTarget() {
    // Repeats the drag at its last pointer position, for when the content moved and the pointer
    // did not.
    if (dragCard_) updateDrag(dragPoint_[0], dragPoint_[1]);
}

} // namespace halvoren
