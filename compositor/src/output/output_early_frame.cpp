// Early frames: on a backend that starts timing its next frame when a buffer is
// committed (the headless one), a frame built on the frame event reaches the
// output as late as it took to build, and every frame after it comes that much
// later too. Such an output builds its frame shortly before the frame event is
// due and commits it the moment the event comes.

#include "server/scene.hpp"

#include <cmath>
#include <ctime>

extern "C" {
#include <wlr/backend/headless.h>
#include <wlr/types/wlr_damage_ring.h>
#include <wlr/types/wlr_output.h>
}

#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// The headless backend's frame comes this long after a commit when the mode
// names no refresh rate (its default of 60 Hz).
constexpr int kDefaultFrameDelayMs = 16;
// Room left between the end of an early build and the frame event, for the
// other work of the event loop and for a build that takes longer than the last.
constexpr double kEarlyFrameMarginMs = 1.0;
// The weight of the latest build in the running estimate of build times; a
// build above the estimate counts in full, so that the next starts earlier.
constexpr double kLeadWeight = 0.2;

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

double Output::frameClockMs() { return monotonicMs(); }

void Output::noteFrameBuildTime(double ms) {
    earlyFrameLeadMs = ms > earlyFrameLeadMs ? ms : earlyFrameLeadMs + kLeadWeight * (ms - earlyFrameLeadMs);
}

void Output::armEarlyFrame() {
    if (!earlyFrameTimer || !wlr_output_is_headless(wlrOutput)) return;
    // The backend's own delay: whole milliseconds of the mode's period.
    const int frameDelayMs = wlrOutput->refresh > 0 ? 1000000 / wlrOutput->refresh : kDefaultFrameDelayMs;
    const int delayMs = frameDelayMs - static_cast<int>(std::ceil(earlyFrameLeadMs + kEarlyFrameMarginMs));
    // A build that takes most of the period gains nothing by starting early.
    if (delayMs < 1) return;
    wl_event_source_timer_update(earlyFrameTimer, delayMs);
}

int Output::onEarlyFrameTimer(void* data) {
    static_cast<Output*>(data)->handleEarlyFrame();
    return 0;
}

void Output::handleEarlyFrame() {
    // Only while the backend's frame is still to come, and only for an
    // ordinary frame: the frame event handles every other case.
    if (earlyFrameState || !wlrOutput->enabled || !wlrOutput->frame_pending || committing || modePending ||
        hdrRequested() != hdrRequestedApplied || !wlr_scene_output_needs_frame(sceneOutput))
        return;
    const double startMs = monotonicMs();
    earlyFrameBuilding = true;
    handleFrame();
    earlyFrameBuilding = false;
    if (earlyFrameState) noteFrameBuildTime(monotonicMs() - startMs);
}

bool Output::commitEarlyFrame() {
    wlr_output_state* state = earlyFrameState;
    earlyFrameState = nullptr;
    struct Finish {
        wlr_output_state* state;
        ~Finish() {
            wlr_output_state_finish(state);
            delete state;
        }
    } finish{state};
    // Whatever changed the output since the build (a mode, another commit, a
    // new wish for HDR, a capture that began or ended and wants its frame
    // drawn for it) makes the frame one to build again.
    if (!wlrOutput->enabled || wlrOutput->commit_seq != earlyFrameSeq || modePending ||
        hdrRequested() != hdrRequestedApplied || captureOptionBits(*state) != earlyFrameCaptureBits ||
        !state->buffer || state->buffer->width != wlrOutput->width || state->buffer->height != wlrOutput->height) {
        wlr_damage_ring_add_whole(&sceneOutput->damage_ring);
        return false;
    }

    inFrame = true;
    committing = true;
    const bool wasRecovering = asyncRecovering;
    bool ok;
    {
        SceneCommit scope(*this, *state);
        ok = wlr_output_commit_state(wlrOutput, state);
    }
    committing = false;
    if (ok) {
        asyncRecovering = false;
        if (earlyFrameGammaStaged) gammaPending = false;
        recordCommit(false, wasRecovering);
        ++earlyFramesCommitted;
        armEarlyFrame();
    }
    releaseCaptureWhenDone();
    if (modePending) {
        modePending = false;
        applyMode(pendingMode.width, pendingMode.height, pendingMode.refresh);
    }
    if (!ok) {
        if (wlrOutput->idle_frame) {
            wl_event_source_remove(wlrOutput->idle_frame);
            wlrOutput->idle_frame = nullptr;
        }
        armFrameRetry();
    } else if (!server.stopping && sessionAllowsFrames() && earlyFrameAnimating) {
        wlr_output_schedule_frame(wlrOutput);
    }
    inFrame = false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    wlr_scene_output_send_frame_done(sceneOutput, &now);
    return true;
}

void Output::dropEarlyFrame() {
    if (earlyFrameTimer) wl_event_source_timer_update(earlyFrameTimer, 0);
    if (!earlyFrameState) return;
    wlr_output_state_finish(earlyFrameState);
    delete earlyFrameState;
    earlyFrameState = nullptr;
}

} // namespace halvoren
