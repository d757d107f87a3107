// Panning the strip of a scrolling layout by hand: a three-finger swipe, a
// held scroll-drag mouse binding or a drag in the overview move the strip
// with the motion; on release it settles, flung by the motion's speed, on a
// position that shows whole columns, and the column it lands on is focused.

#include "input/gestures.hpp"

#include <cmath>

#include "input/cursor.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

bool columnWhole(const ScrollingLayout& layout, int column, double offset, int viewport) {
    const int x = layout.columnX(column, viewport);
    const int width = layout.columnWidth(column, viewport);
    return x >= offset && x + width <= offset + viewport;
}

} // namespace

bool Gestures::beginScroll(Workspace* workspace, double scale, ScrollSource source) {
    ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (!layout || layout->columns().empty()) return false;
    scrollWorkspace_ = workspace;
    viewportExtent_ = workspace->scrollViewportExtent();
    startScroll_ = layout->scroll();
    startFlag_ = layout->scrollCentered() ? 1 : 0;
    scrollTracker_.reset();
    scale_ = scale;
    source_ = source;
    vertical_ = workspace->scrollingVertical() ? 1 : 0;
    workspace->markArrange(false);
    state_ = State::Scroll;
    return true;
}

void Gestures::updateScroll(double delta, uint32_t timeMs) {
    if (state_ != State::Scroll || !scrollWorkspace_) return;
    WorkspaceGroup* group = boundOutput_ ? boundOutput_->workspaceGroup.get() : nullptr;
    const bool allowed = group && (source_ == ScrollSource::OverviewPointer || group->active == scrollWorkspace_);
    ScrollingLayout* layout = scrollWorkspace_->scrollingLayout();
    if (!allowed || !layout) {
        finishScroll(true, timeMs);
        return;
    }
    scrollTracker_.push(delta, timeMs);
    layout->setScroll(startScroll_ - scale_ * scrollTracker_.total(), false);
    scrollWorkspace_->markArrange(false);
}

void Gestures::finishScroll(bool cancelled, uint32_t timeMs) {
    Workspace* workspace = scrollWorkspace_;
    Output* output = boundOutput_;
    state_ = State::Idle;
    source_ = ScrollSource::None;
    scrollWorkspace_ = nullptr;
    boundOutput_ = nullptr;
    ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (!layout) return;
    WorkspaceGroup* group = output ? output->workspaceGroup.get() : nullptr;
    if (!group || group->active != workspace || cancelled) {
        layout->setScroll(startScroll_, startFlag_ != 0);
        workspace->markArrange(true);
        return;
    }

    scrollTracker_.push(0.0, timeMs);
    const double target = startScroll_ - scale_ * scrollTracker_.projectedEndPos();
    const double current = layout->scroll();
    const auto& columns = layout->columns();
    if (columns.empty()) {
        workspace->ensureFocusedVisible();
        workspace->markArrange(true);
        return;
    }
    double bestDistance = 1e18;
    double bestOffset = 0.0;
    int best = -1;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const auto [lo, hi] = layout->snapScrolls(i, viewportExtent_);
        for (double candidate : {lo, hi}) {
            if (std::abs(candidate - target) >= bestDistance) continue;
            bestDistance = std::abs(candidate - target);
            bestOffset = candidate;
            best = i;
        }
    }
    if (best < 0) {
        workspace->ensureFocusedVisible();
        workspace->markArrange(true);
        return;
    }
    // Of the columns the offset shows whole, the one furthest in the
    // direction of travel lands.
    const int step = target >= current ? 1 : -1;
    while (best + step >= 0 && best + step < static_cast<int>(columns.size()) &&
           columnWhole(*layout, best + step, bestOffset, viewportExtent_))
        best += step;
    layout->setScroll(bestOffset, false);

    if (workspace->focused && layout->columnOf(workspace->focused) == best) {
        workspace->reevaluateFocusedColumn();
    } else if (View* entry = columnEntry(columns[static_cast<size_t>(best)])) {
        server_.focusManager->focusView(entry, FocusReason::Gesture);
    } else {
        workspace->ensureFocusedVisible();
    }
    workspace->markArrange(true);
}

bool Gestures::beginPointerScroll(double x, double y) {
    if (server_.locked) return false;
    if (state_ != State::Idle) cancelActive();
    bool began = false;
    if (overviewOpen()) {
        Workspace* workspace = overview->pointerScrollWorkspace(x, y);
        if (workspace && workspace->group->output.wlrOutput) {
            boundOutput_ = &workspace->group->output;
            began = beginScroll(workspace, 1.0 / overview->settledZoom(), ScrollSource::OverviewPointer);
        }
    } else {
        Output* output = server_.outputFromWlr(server_.preferredOutput());
        Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
        boundOutput_ = output;
        began = beginScroll(workspace, 1.0, ScrollSource::Pointer);
    }
    if (!began) boundOutput_ = nullptr;
    return began;
}

void Gestures::updatePointerScroll(double dx, double dy, uint32_t timeMs) {
    if (state_ != State::Scroll || (source_ != ScrollSource::Pointer && source_ != ScrollSource::OverviewPointer))
        return;
    updateScroll(vertical_ ? dy : dx, timeMs);
}

void Gestures::endPointerScroll(bool cancelled, uint32_t timeMs) {
    if (state_ != State::Scroll || (source_ != ScrollSource::Pointer && source_ != ScrollSource::OverviewPointer))
        return;
    finishScroll(cancelled, timeMs);
}

} // namespace halvoren
