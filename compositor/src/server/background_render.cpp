// Frame callbacks for windows that are not on screen. Hidden windows get one
// every 100 ms unless they are suspended; windows the server still renders
// off screen (a window rule, a live overview card or a capture) get them at
// their output's refresh rate. Whether a window is suspended is told to its
// client once per loop turn, after whatever changed what is shown.

#include "server/background_render.hpp"

#include <algorithm>
#include <ctime>
#include <limits>

#include <wayland-server-core.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};
constexpr int kBackgroundFrameIntervalMs = 100;

// Matches the surface iterator's signature; the surface offsets are not needed, and `data` is the
// timestamp shared by the whole round.
void sendFrameDone(wlr_surface* surface, int, int, void* data) {
    wlr_surface_send_frame_done(surface, static_cast<const timespec*>(data));
}

void sendFrameDone(const View& view, timespec& now) { view.forEachSurface(sendFrameDone, &now); }

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

} // namespace

bool Server::viewRenderedOffscreen(const View& view) const {
    return view.rendersInBackground() || (overview && overview->presentsLive(&view)) || viewCaptured(view);
}

// A presented window is left out here, so the background timers deal only with windows that are
// not on screen.
bool Server::rendersHiddenView(const View& view) const {
    return view.mapped && !view.presented() && viewRenderedOffscreen(view);
}

// The 100 ms timer starts at once. The render timer is created unarmed and waits for
// armBackgroundRenderTimer() to find a window that needs it.
void Server::startBackgroundTimers() {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    backgroundFrameTimer = wl_event_loop_add_timer(loop, onBackgroundFrameTimer, this);
    if (backgroundFrameTimer) wl_event_source_timer_update(backgroundFrameTimer, kBackgroundFrameIntervalMs);
    backgroundRenderTimer = wl_event_loop_add_timer(loop, onBackgroundRenderTimer, this);
}

int Server::onBackgroundFrameTimer(void* data) {
    auto* self = static_cast<Server*>(data);
    timespec now = monotonicNow();
    for (const auto& view : self->views->entries()) {
        // Windows rendered off screen are skipped because the render timer serves them at its
        // faster rate.
        if (!view || !view->mapped || view->presented() || self->viewRenderedOffscreen(*view)) continue;
        // A suspended window still gets callbacks while a configure is outstanding, since a client
        // that draws on frame callbacks may need one to answer it.
        if (view->suspended() && !view->configureOutstanding()) continue;
        sendFrameDone(*view, now);
    }
    // Wayland timers fire once, so each round has to arm the next.
    wl_event_source_timer_update(self->backgroundFrameTimer, kBackgroundFrameIntervalMs);
    return 0;
}

// One timer serves all such windows at the shortest interval among them. With outputs at 60000 and
// 144000 mHz the intervals are 17 and 7 ms, so it fires after 7 ms. Without such a window the
// delay is 0, which disarms it.
void Server::armBackgroundRenderTimer() {
    if (!backgroundRenderTimer) return;
    uint32_t interval = std::numeric_limits<uint32_t>::max();
    for (const auto& view : views->entries()) {
        if (!view || !rendersHiddenView(*view)) continue;
        const Output* output = view->currentOutput();
        interval = std::min(interval, backgroundRenderIntervalMs(output ? output->wlrOutput->refresh : 0));
    }
    wl_event_source_timer_update(backgroundRenderTimer,
                                 interval == std::numeric_limits<uint32_t>::max() ? 0 : static_cast<int>(interval));
}

int Server::onBackgroundRenderTimer(void* data) {
    auto* self = static_cast<Server*>(data);
    timespec now = monotonicNow();
    for (const auto& view : self->views->entries())
        if (view && self->rendersHiddenView(*view)) sendFrameDone(*view, now);
    // The interval is worked out anew each round, so the timer follows changed refresh rates and
    // stops once no window needs it.
    self->armBackgroundRenderTimer();
    return 0;
}

// The pending source doubles as a flag: further calls in the same loop turn return early, so many
// changes lead to one sync.
void Server::scheduleSuspensionSync() {
    if (stopping || suspensionSyncIdle || !display) return;
    suspensionSyncIdle = wl_event_loop_add_idle(wl_display_get_event_loop(display), onSuspensionSyncIdle, this);
    if (!suspensionSyncIdle) kLog.error("failed to register suspension sync idle source");
}

void Server::onSuspensionSyncIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    // The event loop frees an idle source once it has run, so the pointer is cleared and not
    // removed. Clearing it before the loop lets a sync that causes another change schedule the
    // next one.
    self->suspensionSyncIdle = nullptr;
    for (const auto& view : self->views->entries())
        if (view) view->syncSuspendedState();
    self->armBackgroundRenderTimer();
}

void Server::stopBackgroundTimers() {
    // The pointers are cleared as well, so a repeated call finds nothing to remove and
    // armBackgroundRenderTimer() returns early.
    for (wl_event_source** source : {&backgroundFrameTimer, &backgroundRenderTimer, &suspensionSyncIdle}) {
        if (*source) wl_event_source_remove(*source);
        *source = nullptr;
    }
}

} // namespace halvoren
