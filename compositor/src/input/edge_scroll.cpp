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
#include "input/seat.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr int kTickMs = 16;
constexpr uint32_t kMaxElapsedMs = 50;

uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int sign(double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The target differs from the current one in what it scrolls or its direction.
bool rearms(const Cursor::EdgeScrollTargets& next, const Cursor::EdgeScrollTargets& current) {
    return next.workspace != current.workspace || sign(next.workspaceSpeed) != sign(current.workspaceSpeed);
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
    if (!settings.enabled || server.locked || (!server.seat->wlrSeat->drag && !tiledMoveDragActive())) return {};
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y);
    Output* output = at ? server.outputFromWlr(at) : nullptr;
    if (!output || !output->workspaceGroup || !output->workspaceGroup->active) return {};
    Workspace* workspace = output->workspaceGroup->active;
    const ScrollingLayout* layout = workspace->scrollingLayout();
    if (!layout || layout->columns().empty()) return {};
    const wlr_box area = workspace->usableArea();
    const bool vertical = workspace->scrollingVertical();
    const double speed = vertical ? edgeScrollSpeed(area.y, area.height, wlrCursor->y, settings.triggerZone, settings.maxSpeed)
                                  : edgeScrollSpeed(area.x, area.width, wlrCursor->x, settings.triggerZone, settings.maxSpeed);
    if (speed == 0.0) return {};
    const int viewport = workspace->scrollViewportExtent();
    const double maxScroll = layout->totalWidth(viewport) - viewport;
    const double scroll = layout->scroll();
    if (maxScroll <= 0 || (speed < 0 && scroll <= 0) || (speed > 0 && scroll >= maxScroll)) return {};
    return {workspace, speed};
}

void Cursor::handleDataDragStarted() { updateDataDragEdgeScroll(); }

void Cursor::handleDataDragEnded() { cancelDataDragEdgeScroll(); }

void Cursor::updateDataDragEdgeScroll() {
    const EdgeScrollTargets next = edgeScrollTargets();
    if (!next.workspace) {
        cancelDataDragEdgeScroll();
        return;
    }
    if (!rearms(next, edgeScrollCurrent)) {
        edgeScrollCurrent = next;
        return;
    }
    edgeScrollCurrent = next;
    if (!edgeScrollTimer)
        edgeScrollTimer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onDataDragEdgeScrollTimer, this);
    if (!edgeScrollTimer) return;
    edgeScrollLastTick = 0;
    edgeScrollFirstTick = true;
    const int delay = config().input.dragEdgeScroll.delayMs;
    if (delay > 0)
        wl_event_source_timer_update(edgeScrollTimer, delay);
    else
        handleDataDragEdgeScrollTimer();
}

int Cursor::onDataDragEdgeScrollTimer(void* data) { return static_cast<Cursor*>(data)->handleDataDragEdgeScrollTimer(); }

int Cursor::handleDataDragEdgeScrollTimer() {
    const EdgeScrollTargets next = edgeScrollTargets();
    if (!next.workspace || rearms(next, edgeScrollCurrent)) {
        updateDataDragEdgeScroll();
        return 0;
    }
    edgeScrollCurrent = next;
    const uint32_t now = nowMs();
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
    Workspace* workspace = next.workspace;
    if (ScrollingLayout* layout = workspace->scrollingLayout()) {
        const int viewport = workspace->scrollViewportExtent();
        const double maxScroll = std::max(0.0, double(layout->totalWidth(viewport) - viewport));
        const double scroll = layout->scroll();
        const double wanted = std::clamp(scroll + elapsed * next.workspaceSpeed / 1000.0, 0.0, maxScroll);
        if (wanted != scroll) {
            layout->setScroll(wanted, false);
            workspace->markArrange(false);
            wl_event_source_timer_update(edgeScrollTimer, kTickMs);
            return 0;
        }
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
