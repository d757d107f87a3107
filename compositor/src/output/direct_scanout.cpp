// Direct scan-out bookkeeping of an output: every committed buffer is
// counted, and a new state is published once it has held for half a second.

#include "output/direct_scanout.hpp"

#include <format>

#include "scene/scanout_status.h"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Tracks whether an output's frames are scanned out directly and publishes the result only after
// it settles. SceneCommit takes a snapshot before the commit and, once its own buffer is
// committed, feeds it to the tracker. The tracker's current state then runs ahead of its reported
// one until the timer copies it over, logs, and schedules the IPC event.
constexpr Logger kLog{"output"};
constexpr int kStableMs = 500;

} // namespace

std::string_view directScanoutReason(int32_t status) {
    // The scene graph keeps the words of its statuses.
    const char* word = wlr_scene_scanout_status_word(status);
    return word ? word : "unknown";
}

bool DirectScanoutTracker::record(const DirectScanoutState& state, uint32_t seq) {
    ++commits;
    if (state.active) ++scanoutCommits;
    commitSeq = seq;
    // The comparison covers title and reason too, so a window that changes its title restarts the
    // wait while scan-out stays on.
    if (state == current) return false;
    current = state;
    return true;
}

DirectScanoutState Output::builtDirectScanout() const {
    DirectScanoutState state;
    if (!sceneOutput) return state;
    const int32_t status = wlr_scene_output_direct_scanout_status(sceneOutput);
    state.active = status == 0;
    state.reason = std::string(directScanoutReason(status));
    wlr_scene_buffer* buffer = wlr_scene_output_direct_scanout_buffer(sceneOutput);
    // The scanned-out buffer may belong to a subsurface, so the window is looked up through the
    // root surface. Without a view the three window fields stay empty.
    wlr_scene_surface* sceneSurface = buffer ? wlr_scene_surface_try_from_buffer(buffer) : nullptr;
    if (sceneSurface && sceneSurface->surface) {
        if (View* view = View::fromSurface(wlr_surface_get_root_surface(sceneSurface->surface))) {
            state.identifier = view->foreignId();
            state.appId = view->appId() ? view->appId() : "";
            state.title = view->title() ? view->title() : "";
        }
    }
    return state;
}

void Output::recordDirectScanout(const DirectScanoutState& state, uint32_t seq) {
    if (!directScanout.record(state, seq)) return;
    if (!directScanoutTimer) return;
    // Each change rearms the timer, so the wait runs from the latest one. Zero disarms it: with
    // "on" reported, going off and back on within 300 ms publishes nothing.
    wl_event_source_timer_update(directScanoutTimer, directScanout.current == directScanout.reported ? 0 : kStableMs);
}

int Output::onDirectScanoutTimer(void* data) {
    auto* self = static_cast<Output*>(data);
    DirectScanoutTracker& tracker = self->directScanout;
    if (tracker.current == tracker.reported) return 0;
    tracker.previous = tracker.reported;
    tracker.reported = tracker.current;
    const DirectScanoutState& was = tracker.previous;
    const DirectScanoutState& now = tracker.reported;
    const char* name = self->wlrOutput ? self->wlrOutput->name : "";
    // Logs only on, off, or another window while on; a new title or reason is published below
    // without a log line.
    if (now.active && (!was.active || was.identifier != now.identifier))
        kLog.info("output '{}': direct scanout on ({} \"{}\")", name, now.appId.empty() ? "unknown" : now.appId,
                  now.title);
    else if (was.active && !now.active)
        kLog.info("output '{}': direct scanout off ({})", name, now.reason);
    self->server.scheduleIpcOutputsEvent();
    return 0;
}

void Output::applyDirectScanoutConfig() {
    if (sceneOutput) wlr_scene_output_set_direct_scanout_enabled(sceneOutput, configuredDirectScanoutEnabled());
}

Output::SceneCommit::SceneCommit(Output& output, const wlr_output_state& state) : output(output) {
    if (!(state.committed & WLR_OUTPUT_STATE_BUFFER) || !state.buffer) return;
    buffer = state.buffer;
    // Captured now because the listener records this copy instead of asking the scene again at
    // commit time.
    built = output.builtDirectScanout();
    commitListener.connect<&SceneCommit::handleCommit>(&output.wlrOutput->events.commit, this);
}

void Output::SceneCommit::handleCommit(const wlr_output_event_commit& event) {
    // Commits without a buffer, or with a different one, are passed over and the listener stays
    // connected for its own.
    if (!event.state || !(event.state->committed & WLR_OUTPUT_STATE_BUFFER) || event.state->buffer != buffer) return;
    output.recordDirectScanout(built, event.output->commit_seq);
    // One SceneCommit counts at most one commit.
    commitListener.disconnect();
}

} // namespace halvoren
