// Hot corners: each corner of every output may run an action when the
// pointer enters it, at once or after it stayed there for a delay, once per
// visit, and never while the pointer is busy or a fullscreen window covers
// that output.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "keybinds/keybind.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr uint64_t kNoCorner = 4;
constexpr double kCornerSize = 8.0;

// The corners in index order: top-left, top-right, bottom-left, bottom-right.
constexpr Config::HotCorner Config::HotCorners::* kCorners[] = {
    &Config::HotCorners::top_left,
    &Config::HotCorners::top_right,
    &Config::HotCorners::bottom_left,
    &Config::HotCorners::bottom_right,
};

const Config::HotCorner& cornerSettings(uint64_t corner) { return config().hot_corners.*kCorners[corner]; }

// The window whose fullscreen state decides whether this output's corners
// are covered.
View* fullscreenCandidate(Server& server, Output* output) {
    View* focused = seatFocusedWindow(server);
    if (!output || (focused && focused->currentOutput() == output)) return focused;
    if (!output->workspaceGroup || !output->workspaceGroup->active) return nullptr;
    return output->workspaceGroup->active->focused;
}

} // namespace

const Keybind* Cursor::hotCornerAction(uint64_t* corner) const {
    const wlr_seat* seat = server.seat->wlrSeat;
    // The open overview leaves the corners to the pointer even beside a
    // layer surface that holds the keyboard.
    const bool overviewShown = server.overview && server.overview->isOpen() && !server.overview->isClosing();
    if (!isPassthrough() || server.locked || (!overviewShown && server.focusManager->exclusiveKeyboardLayer()) ||
        seat->drag || seat->pointer_state.button_count != 0)
        return nullptr;
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y);
    if (!at) return nullptr;
    wlr_box box{};
    wlr_output_layout_get_box(server.outputLayout, at, &box);
    const double sx = std::min(0.5 * box.width, kCornerSize);
    const double sy = std::min(0.5 * box.height, kCornerSize);
    const bool left = wlrCursor->x < box.x + sx;
    const bool right = wlrCursor->x >= box.x + box.width - sx;
    const bool top = wlrCursor->y < box.y + sy;
    const bool bottom = wlrCursor->y >= box.y + box.height - sy;
    uint64_t index = kNoCorner;
    if (left && top)
        index = 0;
    else if (right && top)
        index = 1;
    else if (left && bottom)
        index = 2;
    else if (right && bottom)
        index = 3;
    if (index == kNoCorner) return nullptr;
    const Config::HotCorner& settings = cornerSettings(index);
    if (!settings.enabled || !settings.action) return nullptr;
    Output* output = server.outputFromWlr(at);
    if (output && output->showsFullscreenWindow(fullscreenCandidate(server, output))) return nullptr;
    *corner = index;
    return &*settings.action;
}

void Cursor::runHotCorner(uint64_t corner) {
    hotCornerTriggered = true;
    const Keybind binding = *cornerSettings(corner).action;
    server.executeAction(binding, nullptr, nullptr);
}

void Cursor::updateHotCorner() {
    uint64_t corner = kNoCorner;
    if (!hotCornerAction(&corner)) {
        cancelHotCorner();
        return;
    }
    if (corner != activeHotCorner) {
        cancelHotCorner();
        activeHotCorner = corner;
    }
    updatePointerOutput(true);
    if (hotCornerTriggered) return;
    const int delay = cornerSettings(corner).delay_ms;
    if (delay == 0) {
        runHotCorner(corner);
        return;
    }
    if (hotCornerArmed) return;
    if (!hotCornerTimer)
        hotCornerTimer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onHotCornerTimer, this);
    if (!hotCornerTimer) return;
    hotCornerArmed = true;
    wl_event_source_timer_update(hotCornerTimer, delay);
}

int Cursor::onHotCornerTimer(void* data) {
    auto* self = static_cast<Cursor*>(data);
    self->hotCornerArmed = false;
    uint64_t corner = kNoCorner;
    if (self->hotCornerAction(&corner) && corner == self->activeHotCorner) self->runHotCorner(corner);
    return 0;
}

void Cursor::cancelHotCorner() {
    hotCornerArmed = false;
    hotCornerTriggered = false;
    activeHotCorner = kNoCorner;
    if (hotCornerTimer) wl_event_source_timer_update(hotCornerTimer, 0);
}

} // namespace halvoren
