// Edge scrolling during drags: while something is dragged into a band along
// the edge of the usable area, the scrolling layout under the pointer scrolls
// by itself, faster the closer the pointer is to the edge, after a short
// delay and then on a 16 ms tick.

#include <algorithm>
#include <chrono>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/input_time.hpp"
#include "input/seat.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr int kTickMs = 16;
constexpr uint32_t kMaxElapsedMs = 50;

int sign(double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The target differs from the current one in what it scrolls or its direction.
bool rearms(const Cursor::EdgeScrollTargets& next, const Cursor::EdgeScrollTargets& current) {
    if (next.workspace != current.workspace || sign(next.workspaceSpeed) != sign(current.workspaceSpeed)) return true;
    return next.filmstripOutput && (next.filmstripOutput != current.filmstripOutput ||
                                    sign(next.filmstripSpeed) != sign(current.filmstripSpeed));
}

double bandSpeed(const wlr_box& area, bool vertical, double x, double y) {
    const Config::Input::DragEdgeScroll& settings = config().input.dragEdgeScroll;
    return vertical ? edgeScrollSpeed(area.y, area.height, y, settings.triggerZone, settings.maxSpeed)
                    : edgeScrollSpeed(area.x, area.width, x, settings.triggerZone, settings.maxSpeed);
}

} // namespace

double edgeScrollSpeed(double start, double extent, double position, double zone, double maxSpeed) {
    if (extent <= 0) return 0.0;
    const double z = std::min(0.5 * extent, zone);
    if (z <= 0) return 0.0;
    if (position < start + z) return -maxSpeed * std::clamp((start + z - position) / z, 0.0, 1.0);
    if (position > start + extent - z) return maxSpeed * std::clamp((position - (start + extent - z)) / z, 0.0, 1.0);
    return 0.0;
}

Cursor::EdgeScrollTargets Cursor::edgeScrollTargets() const {
    const Config::Input::DragEdgeScroll& settings = config().input.dragEdgeScroll;
    const Overview* overview = server.overview.get();
    // While the overview is open only its card drags scroll.
    const bool cardDrag = overview && overview->dragging() && !overview->middleButtonHeld();
    if (!settings.enabled || server.locked) return {};
    if (!cardDrag && (!server.seat->wlrSeat->drag && !tiledMoveDragActive())) return {};
    if (!cardDrag && overview && overview->isOpen()) return {};
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y);
    Output* output = at ? server.outputFromWlr(at) : nullptr;
    if (!output || !output->workspaceGroup || !output->workspaceGroup->active) return {};
    Workspace* workspace = cardDrag ? overview->dragTargetWorkspace() : output->workspaceGroup->active;
    EdgeScrollTargets targets;
    const ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (layout && !layout->columns().empty()) {
        const double speed =
            bandSpeed(workspace->usableArea(), workspace->scrollingVertical(), wlrCursor->x, wlrCursor->y);
        const int viewport = workspace->scrollViewportExtent();
        const double maxScroll = layout->totalWidth(viewport) - viewport;
        const double scroll = layout->scroll();
        if (speed != 0.0 && maxScroll > 0 && (speed < 0 ? scroll > 0 : scroll < maxScroll))
            targets = {workspace, speed};
    } else if (!cardDrag) {
        return {};
    }
    if (cardDrag) {
        const wlr_box area = (layout ? workspace : output->workspaceGroup->active)->usableArea();
        const double speed = bandSpeed(area, output->workspaceGroup->workspaceAxis() != 1, wlrCursor->x, wlrCursor->y);
        if (speed != 0.0 && server.overview->filmstripEdgeScrolling(*output, speed)) {
            targets.filmstripOutput = output;
            targets.filmstripSpeed = speed;
        }
    }
    return targets;
}

void Cursor::handleDataDragStarted() { updateDataDragEdgeScroll(); }

void Cursor::handleDataDragEnded() { cancelDataDragEdgeScroll(); }

void Cursor::updateDataDragEdgeScroll() {
    const EdgeScrollTargets next = edgeScrollTargets();
    if (!next.workspace && !next.filmstripOutput) {
        cancelDataDragEdgeScroll();
        return;
    }
    if (!rearms(next, edgeScrollCurrent)) {
        edgeScrollCurrent = next;
        return;
    }
    edgeScrollCurrent = next;
    if (!edgeScrollTimer)
        edgeScrollTimer =
            wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onDataDragEdgeScrollTimer, this);
    if (!edgeScrollTimer) return;
    edgeScrollLastTick = 0;
    edgeScrollFirstTick = true;
    const int delay = config().input.dragEdgeScroll.delayMs;
    if (delay > 0)
        wl_event_source_timer_update(edgeScrollTimer, delay);
    else
        handleDataDragEdgeScrollTimer();
}

int Cursor::onDataDragEdgeScrollTimer(void* data) {
    return static_cast<Cursor*>(data)->handleDataDragEdgeScrollTimer();
}

int Cursor::handleDataDragEdgeScrollTimer() {
    const EdgeScrollTargets next = edgeScrollTargets();
    if ((!next.workspace && !next.filmstripOutput) || rearms(next, edgeScrollCurrent)) {
        updateDataDragEdgeScroll();
        return 0;
    }
    edgeScrollCurrent = next;
    const uint32_t now = inputNowMs();
    if (edgeScrollFirstTick) {
        edgeScrollFirstTick = false;
        edgeScrollLastTick = now;
        wl_event_source_timer_update(edgeScrollTimer, kTickMs);
        return 0;
    }
    uint32_t elapsed = now - edgeScrollLastTick;
    edgeScrollLastTick = now;
    if (elapsed == 0) {
        wl_event_source_timer_update(edgeScrollTimer, kTickMs);
        return 0;
    }
    elapsed = std::min(elapsed, kMaxElapsedMs);
    Overview* overview = server.overview.get();
    // The overview's strip slides on with the columns, or alone.
    auto advanceStrip = [&] {
        if (!edgeScrollCurrent.filmstripOutput) return false;
        if (overview && overview->advanceFilmstripEdgeScroll(*edgeScrollCurrent.filmstripOutput,
                                                             edgeScrollCurrent.filmstripSpeed, elapsed))
            return true;
        edgeScrollCurrent.filmstripOutput = nullptr;
        return false;
    };
    if (Workspace* workspace = next.workspace; workspace && workspace->scrollingLayout()) {
        ScrollingLayout* layout = workspace->scrollingLayout();
        const int viewport = workspace->scrollViewportExtent();
        const double maxScroll = std::max(0.0, double(layout->totalWidth(viewport) - viewport));
        const double scroll = layout->scroll();
        const double wanted = std::clamp(scroll + elapsed * next.workspaceSpeed / 1000.0, 0.0, maxScroll);
        if (wanted != scroll) {
            layout->setScroll(wanted, false);
            workspace->markArrange(false);
            if (overview && overview->dragging()) overview->refreshDragTarget();
            advanceStrip();
            wl_event_source_timer_update(edgeScrollTimer, kTickMs);
            return 0;
        }
        edgeScrollCurrent.workspace = nullptr;
    }
    if (advanceStrip()) {
        wl_event_source_timer_update(edgeScrollTimer, kTickMs);
        return 0;
    }
    cancelDataDragEdgeScroll();
    return 0;
}

void Cursor::cancelDataDragEdgeScroll() {
    if (edgeScrollTimer) wl_event_source_timer_update(edgeScrollTimer, 0);
    edgeScrollFirstTick = false;
    edgeScrollLastTick = 0;
    edgeScrollCurrent = {};
}

} // namespace halvoren
