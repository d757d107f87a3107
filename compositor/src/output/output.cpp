// One display: its scene output, dirty work and frame loop, state and the listeners of its wlroots output.

#include "output/output.hpp"

#include <cmath>
#include <ctime>
#include <string>

#include "app/listener.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_damage_ring.h>
#include <wlr/types/wlr_fractional_scale_v1.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/util/log.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/output_effects.hpp"
#include "input/cursor.hpp"
#include "server/server.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"output"};
constexpr int kFrameRetryMs = 16;
// Frames in a row whose scene could not be built before the output draws
// without the effects that fail.
constexpr uint32_t kFailedFramesBeforeDroppingEffects = 3;

// Keeps the server's frame counter raised while a frame handler runs.
struct FrameDepthScope {
    // Raises the count on entry and lowers it on destruction, so the early returns of handleFrame
    // cannot leave it raised.
    explicit FrameDepthScope(int& depth) : depth(depth) { ++depth; }
    ~FrameDepthScope() { --depth; }
    int& depth;
};

} // namespace

// Each early return leaves valid_ false with some members still null. The destructor therefore
// checks every pointer it releases, and it also takes such an output out of the layout.
Output::Output(Server& server, wlr_output* output) : server(server), wlrOutput(output) {
    // Read before applyConfiguredState below, which may change the scale.
    initialScale = output->scale;
    output->data = this;
    wlr_output_init_render(output, server.allocator, server.renderer);
    sceneOutput = wlr_scene_output_create(server.scene, output);
    if (!sceneOutput) {
        kLog.error("output '{}': failed to create scene output", output->name);
        return;
    }

    wlr_scene_output_set_direct_scanout_enabled(sceneOutput, configuredDirectScanoutEnabled());
    effects = std::make_unique<OutputEffects>(server, output, sceneOutput, inFrame);

    // Connected before the first configured state is applied, so that a request or presentation
    // raised by that commit already reaches this object.
    frameListener_.connect<&Output::handleFrame>(&output->events.frame, this);
    requestStateListener_.connect<&Output::handleRequestState>(&output->events.request_state, this);
    presentListener_.connect<&Output::handlePresent>(&output->events.present, this);
    destroyListener_.connect<&Output::handleDestroy>(&output->events.destroy, this);

    wl_event_loop* loop = wl_display_get_event_loop(server.display);
    frameRetryTimer = wl_event_loop_add_timer(loop, onFrameRetryTimer, this);
    directScanoutTimer = wl_event_loop_add_timer(loop, onDirectScanoutTimer, this);
    applyCursorConfig();

    hdrStaticMetadata = hdrStaticMetadataForOutput(output);
    enabled = server.initialOutputEnabled(*this);
    // An output whose first state cannot be applied counts as disabled, which also keeps it out of
    // the layout below.
    if (!applyConfiguredState(true)) enabled = false;

    if (enabled) {
        // Tying the scene output to the layout output makes the drawn part of the scene follow the
        // output's layout position.
        if (wlr_output_layout_output* layoutOutput = addToLayout())
            wlr_scene_output_layout_add_output(server.sceneLayout, layoutOutput, sceneOutput);
    }

    // Both trees of a layer share one parent, and a new scene node is placed on top of its
    // siblings. Popups thus draw above the surfaces of their own layer.
    for (unsigned i = 0; i < 4; ++i) {
        layerTrees[i] = wlr_scene_tree_create(server.shellLayerTree(i));
        layerPopupTrees[i] = wlr_scene_tree_create(server.shellLayerTree(i));
    }
    // Only index 0, the background layer and its popups, is watched: a change there makes the
    // blurred background stale.
    if (!backgroundUpdateListener_.connectThrough<&Output::markBlurBackgroundDirty>(
            this, [this](wl_listener* listener) {
                return wlr_scene_node_add_update_listener(&layerTrees[0]->node, listener);
            })) {
        kLog.error("output '{}': failed to watch background scene updates", output->name);
        return;
    }
    if (!backgroundPopupUpdateListener_.connectThrough<&Output::markBlurBackgroundDirty>(
            this, [this](wl_listener* listener) {
                return wlr_scene_node_add_update_listener(&layerPopupTrees[0]->node, listener);
            })) {
        kLog.error("output '{}': failed to watch background popup updates", output->name);
        return;
    }
    workspaceTree = wlr_scene_tree_create(server.workspaceTree);
    fullscreenTree = wlr_scene_tree_create(server.fullscreenTree);
    pinnedTree = wlr_scene_tree_create(server.pinnedTree);
    arrangeLayers();
    // Set once the trees exist and before the workspace group is made, since the group is handed
    // this output.
    valid_ = true;
    workspaceGroup = std::make_unique<WorkspaceGroup>(server, *this);
    server.resolveOutputEffect(*this);
    effects->applyOutputEffects();
}

Output::~Output() {
    // One that did not come up whole leaves no place behind in the layout.
    if (!valid_ && wlrOutput) wlr_output_layout_remove(server.outputLayout, wlrOutput);
    // The group and the effects go first, while the trees, timers and scene output they may refer
    // to still exist.
    workspaceGroup.reset();
    effects.reset();
    // The update signals go with the background trees below.
    backgroundPopupUpdateListener_.disconnect();
    backgroundUpdateListener_.disconnect();
    // Both timers carry this object as their data, so one left in the event loop would fire on
    // freed memory.
    for (wl_event_source** timer : {&frameRetryTimer, &directScanoutTimer}) {
        if (*timer) wl_event_source_remove(*timer);
        *timer = nullptr;
    }
    // wlroots counts these locks, so each is released only when the flag says that this object
    // holds it. An unmatched release would upset the count of other holders.
    if (renderLocked && wlrOutput) wlr_output_lock_attach_render(wlrOutput, false);
    renderLocked = false;
    if (softwareCursorsLocked && wlrOutput) wlr_output_lock_software_cursors(wlrOutput, false);
    softwareCursorsLocked = false;
    if (wlrOutput && wlrOutput->data == this) wlrOutput->data = nullptr;
    for (auto*& tree : layerTrees) {
        if (tree) wlr_scene_node_destroy(&tree->node);
        tree = nullptr;
    }
    for (auto*& tree : layerPopupTrees) {
        if (tree) wlr_scene_node_destroy(&tree->node);
        tree = nullptr;
    }
    if (optimizedBlur) wlr_scene_node_destroy(&optimizedBlur->node);
    optimizedBlur = nullptr;
    for (wlr_scene_tree** tree : {&workspaceTree, &fullscreenTree, &pinnedTree}) {
        if (*tree) wlr_scene_node_destroy(&(*tree)->node);
        *tree = nullptr;
    }
}

OutputIdentity Output::identity() const {
    if (!wlrOutput) return {};
    // A string_view must not be built from a null pointer, so a missing make, model or serial
    // turns into empty text.
    auto text = [](const char* value) { return value ? std::string_view(value) : std::string_view(); };
    return {text(wlrOutput->name), text(wlrOutput->make), text(wlrOutput->model), text(wlrOutput->serial)};
}

void Output::notifySurfaceScaleIter(wlr_surface* surface, int, int, void* data) {
    auto* output = static_cast<Output*>(data);
    if (!surface || !output || !output->wlrOutput) return;
    const float scale = output->wlrOutput->scale;
    wlr_fractional_scale_v1_notify_scale(surface, scale);
    // The integer scale is rounded up, so that clients without fractional scaling draw too many
    // pixels rather than too few: 1.25 is announced as 1.25 above and as 2 here.
    wlr_surface_set_preferred_buffer_scale(surface, static_cast<int32_t>(std::ceil(scale)));
}

// Only collects the bits and asks for a frame; the work happens when handleFrame calls flushDirty,
// so several changes before a frame share one pass.
void Output::markDirty(Dirty bits) {
    dirty |= bits;
    wlr_output_schedule_frame(wlrOutput);
}

void Output::flushDirty() {
    // Server-wide bits join this output's own. The member is cleared before the work starts, so
    // bits raised by the later steps stay for the next flush.
    Dirty mask = server.takeDirty() | dirty;
    dirty = DirtyNone;
    if (mask & ArrangeLayers) {
        arrangeLayers();
        // Arranging layers can raise further bits, for instance when the usable area changes.
        // Folding them in here lets the steps below handle them in this same frame.
        mask |= dirty;
        dirty = DirtyNone;
    }
    if (mask & UpdateBackdrop) server.updateBackdrop();
    server.relayoutOverlays(mask);
    if ((mask & ArrangeWorkspaces) && workspaceGroup) workspaceGroup->flushArrange();
}

void Output::scheduleFullFrame() {
    // Whole-output damage makes the next frame count as needed even when nothing in the scene has
    // changed.
    if (sceneOutput) wlr_damage_ring_add_whole(&sceneOutput->damage_ring);
    wlr_output_schedule_frame(wlrOutput);
}

// Without a session, as in a nested or headless run, frames are allowed; with one, they stop while
// another virtual terminal is in front.
bool Output::sessionAllowsFrames() const { return !server.session || server.session->active; }

void Output::armFrameRetry() {
    if (!frameRetryTimer || server.stopping || !sessionAllowsFrames()) return;
    wl_event_source_timer_update(frameRetryTimer, kFrameRetryMs);
}

int Output::onFrameRetryTimer(void* data) {
    auto* self = static_cast<Output*>(data);
    // Checked again, since the server may have begun to stop or the session gone inactive after
    // the timer was armed.
    if (!self->server.stopping && self->sessionAllowsFrames()) wlr_output_schedule_frame(self->wlrOutput);
    return 0;
}

// Runs one turn of the frame loop: layout work first, then animations moved to the frame's time,
// then the tearing decision, then a commit. The order matters, because the commit draws what the
// earlier steps leave in the scene. A failed commit arms the retry timer, while a running
// animation schedules the next frame.
void Output::handleFrame() {
    if (server.stopping || !sessionAllowsFrames()) return;
    FrameDepthScope depth(server.frameDepth);
    // A timeout of 0 disarms the timer: this frame takes the place of a pending retry.
    if (frameRetryTimer) wl_event_source_timer_update(frameRetryTimer, 0);
    inFrame = true;

    flushDirty();
    if (modePending) {
        // Cleared before the call, so that a mode requested while applyMode runs is kept and
        // picked up by the second check after the commit.
        modePending = false;
        applyMode(pendingMode.width, pendingMode.height, pendingMode.refresh);
    }

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowMs = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    effects->beginFrame(nowMs);

    // Animations advance to the most recent vblank, not to when we happen to run.
    uint64_t t = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    if (refreshPeriodNs && lastPresentationNs) {
        if (lastPresentationNs >= t) {
            t = lastPresentationNs;
        } else {
            // Rounds down to the last vblank on the grid of the latest presentation. With a
            // presentation at 100 ms, a period of 16 ms and a clock of 140 ms, 40 % 16 is 8 and
            // the result is 132 ms. When handlePresent has zeroed the two values, the plain clock
            // is used.
            uint64_t vblank = t - ((t - lastPresentationNs) % refreshPeriodNs);
            if (vblank) t = vblank;
        }
    }
    server.tickAnimations(server.animationFrameClockMsec(static_cast<double>(t / 1000000)));
    effects->afterTick();
    if (workspaceGroup) workspaceGroup->refreshReveal();
    updateFullscreenStack();

    const bool animating = server.animationsActiveFor(this);
    // Attaching a rendered buffer is forced while something animates, which keeps direct scan-out
    // off. The lock is counted, so it is touched only when the state changes.
    if (renderLocked != animating) {
        wlr_output_lock_attach_render(wlrOutput, animating);
        renderLocked = animating;
    }
    server.updateColorPreferences();
    bool async = decideTearing(animating);

    // Nothing can be drawn at zero size. inFrame has to be lowered by hand on this path, as no
    // scope object does it.
    if (wlrOutput->width < 1 || wlrOutput->height < 1) {
        inFrame = false;
        return;
    }
    paceCursorPlaneTransition();

    bool failed = false;
    const bool needsFrame = wlr_scene_output_needs_frame(sceneOutput);
    if (needsFrame && server.cursor) server.cursor->refreshPointerContents(this);
    if (wlrOutput->enabled && hdrRequested() != hdrRequestedApplied) {
        // A changed HDR wish is committed in place of this frame; a failed
        // apply is tried again by the retry timer.
        committing = true;
        const bool ok = applyConfiguredState(false);
        committing = false;
        if (ok) server.updateOutputManagerConfig();
        failed = !ok;
    } else if (needsFrame || gammaPending) {
        // A pending gamma ramp alone is reason enough for a commit, since it damages nothing in
        // the scene.
        failed = !buildAndCommitFrame(async);
    }
    releaseCaptureWhenDone();

    if (modePending) {
        modePending = false;
        applyMode(pendingMode.width, pendingMode.height, pendingMode.refresh);
    }

    if (failed) {
        // The retry timer paces a failing backend, not the next loop turn.
        if (wlrOutput->idle_frame) {
            // wlroots ignores a request for a frame while idle_frame is set, so the pointer has to
            // be nulled along with the removed source or later requests would be lost.
            wl_event_source_remove(wlrOutput->idle_frame);
            wlrOutput->idle_frame = nullptr;
        }
        armFrameRetry();
    } else if (!server.stopping && sessionAllowsFrames() && animating) {
        wlr_output_schedule_frame(wlrOutput);
    }
    effects->endFrame(nowMs, failed);

    inFrame = false;
    // Sent after a failed frame too, so that clients waiting on their frame callbacks do not
    // stall.
    wlr_scene_output_send_frame_done(sceneOutput, &now);
}

// Builds the scene into an output state, stages gamma and the flip type on it and commits. False
// sends handleFrame to its retry timer; what was pending stays pending for that attempt unless it
// was dropped as impossible.
bool Output::buildAndCommitFrame(bool async) {
    committing = true;
    wlr_output_state state;
    wlr_output_state_init(&state);
    // Releases the state and lowers `committing` on every return. While the flag is up,
    // handleRequestState puts custom mode requests off.
    struct Finish {
        Output& output;
        wlr_output_state& state;
        ~Finish() {
            wlr_output_state_finish(&state);
            output.committing = false;
        }
    } finish{*this, state};

    wlr_scene_output_state_options options{};
    fillCaptureOptions(options, state);
    // Once noteFrameBuilt has given up on the failing effects, the build may leave them out
    // instead of failing.
    options.tolerate_effect_failures = effectsDropped;
    const bool reveal = workspaceGroup && workspaceGroup->revealRunning();
    if (reveal) {
        options.reveal_active = true;
        options.reveal_root = workspaceGroup->revealRoot(false);
        options.reveal_root_incoming = workspaceGroup->revealRoot(true);
    }
    if (!wlr_scene_output_build_state(sceneOutput, &state, &options)) {
        // A reveal the renderer cannot draw goes on as a slide.
        if (reveal) workspaceGroup->abandonReveal();
        noteFrameBuilt(false);
        return false;
    }
    noteFrameBuilt(true);

    // Kept apart from gammaPending, which is cleared only after a successful commit: a failed
    // commit leaves the ramp pending for the next frame.
    bool gammaStaged = gammaPending;
    if (gammaPending) {
        // With HDR active, or on an output without a gamma table, no ramp can be staged, so the
        // request is dropped rather than retried forever.
        if (hdrActive() || wlr_output_get_gamma_size(wlrOutput) == 0) {
            gammaPending = false;
            gammaStaged = false;
        } else {
            wlr_gamma_control_v1* control =
                server.gammaControlManager
                    ? wlr_gamma_control_manager_v1_get_control(server.gammaControlManager, wlrOutput)
                    : nullptr;
            if (!wlr_gamma_control_v1_apply(control, &state)) {
                // The client is told that its control failed, and the frame goes on without the
                // ramp.
                if (control) wlr_gamma_control_v1_send_failed_and_destroy(control);
                gammaPending = false;
                gammaStaged = false;
            }
        }
    }
    const bool hasBuffer = (state.committed & WLR_OUTPUT_STATE_BUFFER) && state.buffer;
    // A state without a buffer has nothing to flip, so it cannot tear.
    async = async && hasBuffer;
    bool wasRecovering = asyncRecovering;
    if (async) {
        state.tearing_page_flip = true;
        // The asynchronous flip is tested first, so a refusal costs no frame: the same state goes
        // out as a regular flip.
        if (!wlr_output_test_state(wlrOutput, &state)) {
            asyncRecovering = true;
            state.tearing_page_flip = false;
            tearingFallbackReason = "backend rejected async page flip";
            // Keeps recordCommit from replacing the rejection just noted with the message about a
            // recovery.
            wasRecovering = false;
            async = false;
        }
    }
    bool ok;
    {
        // The inner block ends the scope right after the commit, so it sees this one commit and no
        // later one.
        SceneCommit scope(*this, state);
        ok = wlr_output_commit_state(wlrOutput, &state);
    }
    // Without a buffer no flip is recorded, and handlePresent has no presentation to wait for.
    if (!hasBuffer) {
        if (ok && gammaStaged) gammaPending = false;
        return ok;
    }
    if (ok) {
        // Has to come before recordCommit, which takes a recovery as finished only when this flag
        // is already down.
        if (!async) asyncRecovering = false;
        if (gammaStaged) gammaPending = false;
        recordCommit(async, wasRecovering);
        return true;
    }
    if (async) {
        // The next frames go through recovery until a regular flip succeeds. A regular commit that
        // fails during recovery leaves the flag up.
        asyncRecovering = true;
        tearingFallbackReason = "async page flip commit failed";
    } else if (asyncRecovering) {
        tearingFallbackReason = "regular recovery commit failed";
    }
    return false;
}

void Output::noteFrameBuilt(bool built) {
    if (!built) {
        // A frame that fails the same way every time would leave the output
        // frozen: after a few in a row the effects that fail are left out.
        if (++failedFrames >= kFailedFramesBeforeDroppingEffects && !effectsDropped) {
            // With a limit of 3, the third failure in a row sets this, and the following frame is
            // built tolerantly. Full damage makes sure that frame is drawn. A single success in
            // between starts the count again.
            effectsDropped = true;
            scheduleFullFrame();
        }
        return;
    }
    failedFrames = 0;
    // Leaves only the kinds not yet reported, so each is logged once until retryDroppedEffects
    // clears the record.
    const uint32_t dropped = sceneOutput->dropped_effects & ~droppedEffectsLogged;
    if (!dropped) return;
    droppedEffectsLogged |= dropped;
    std::string what;
    if (dropped & WLR_SCENE_DROPPED_SCENE_EFFECTS) what = "window effects, animations and blur that fail";
    if (dropped & WLR_SCENE_DROPPED_OUTPUT_EFFECTS) {
        if (!what.empty()) what += " and ";
        what += effects->describeOutputEffects();
    }
    kLog.warn("output '{}': frames kept failing; drawing without the {} until the next reload or effect change",
              wlrOutput->name, what);
}

void Output::retryDroppedEffects() {
    // The streak restarts even when nothing was dropped, giving a reload or changed effect its
    // full number of attempts. Clearing the logged kinds lets a renewed failure be reported again.
    failedFrames = 0;
    if (!effectsDropped) return;
    effectsDropped = false;
    droppedEffectsLogged = 0;
    scheduleFullFrame();
}

// Remembers the commit whose presentation handlePresent is to match, and marks the earlier answers
// as unknown until it arrives.
void Output::recordCommit(bool async, bool wasRecovering) {
    lastCommitAsync = async;
    awaitingPresentation = true;
    lastPresentedKnown = false;
    lastPresentFlagsKnown = false;
    lastCommitSeq = wlrOutput->commit_seq;
    if (async)
        tearingFallbackReason.clear();
    else if (wasRecovering && !asyncRecovering)
        tearingFallbackReason = "recovered with regular page flip";
    server.lockOutputCommitted(*this, wlrOutput->commit_seq);
}

void Output::handlePresent(void* data) {
    auto* event = static_cast<wlr_output_event_present*>(data);
    if (event->presented) {
        // Without a fixed refresh period there is no vblank grid to round to. Zero in both values
        // makes handleFrame use the plain clock.
        if (event->refresh <= 0 || wlrOutput->adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED) {
            lastPresentationNs = refreshPeriodNs = 0;
        } else {
            // The event gives the refresh as a period in nanoseconds, not as a rate.
            refreshPeriodNs = static_cast<uint64_t>(event->refresh);
            lastPresentationNs =
                static_cast<uint64_t>(event->when.tv_sec) * 1000000000ull + static_cast<uint64_t>(event->when.tv_nsec);
        }
    }
    // Backends without a display (headless) report the presentation from
    // inside the commit, before it returns.
    if (committing) server.lockOutputCommitted(*this, event->commit_seq);
    server.lockOutputPresented(*this, event->commit_seq, event->presented);
    // Only the answer to the latest recorded commit counts: with 41 awaited, a late event for 40
    // changes nothing here, though the lock calls above have already seen it.
    if (!awaitingPresentation || event->commit_seq != lastCommitSeq) return;
    awaitingPresentation = false;
    lastPresentedKnown = true;
    lastPresented = event->presented;
    if (event->presented) {
        lastPresentFlagsKnown = true;
        lastPresentFlags = event->flags;
        return;
    }
    lastPresentFlagsKnown = false;
    if (lastCommitAsync) {
        asyncRecovering = true;
        tearingFallbackReason = "async page flip was not presented";
        // The frame never reached the screen, but its damage is already spent. Damaging everything
        // makes the next frame redraw what was lost.
        wlr_damage_ring_add_whole(&sceneOutput->damage_ring);
        if (!server.stopping && sessionAllowsFrames()) wlr_output_schedule_frame(wlrOutput);
    }
}

// Commits states the backend asks for, such as the new size of a nested window.
void Output::handleRequestState(void* data) {
    auto* event = static_cast<wlr_output_event_request_state*>(data);
    const wlr_output_state* state = event->state;
    const bool setsMode = state->committed & WLR_OUTPUT_STATE_MODE;
    // Committing here would nest inside the commit in progress. The three numbers are copied,
    // because the event's state need not outlive the event, and handleFrame applies them later.
    if (committing && setsMode && state->mode_type == WLR_OUTPUT_STATE_MODE_CUSTOM) {
        pendingMode = {state->custom_mode.width, state->custom_mode.height, state->custom_mode.refresh};
        modePending = true;
        return;
    }
    if (!wlr_output_commit_state(wlrOutput, state)) {
        wlr_log(WLR_ERROR, "failed to commit requested output state for '%s'", wlrOutput->name);
        return;
    }
    // A new mode or power state changes the area to arrange and may lose the gamma ramp, so
    // layout, gamma, HDR availability and lock state are all brought up to date.
    if (setsMode || (state->committed & WLR_OUTPUT_STATE_ENABLED)) {
        markDirty(ArrangeLayers | RelayoutOverlays | UpdateBackdrop);
        gammaPending = true;
        updateHdrAvailability(false);
        server.updateColorPreferences();
        server.lockOutputStateChanged(*this);
    }
    wlr_output_schedule_frame(wlrOutput);
}

void Output::handleDestroy() {
    if (wlrOutput->data == this) wlrOutput->data = nullptr;
    // Nothing the output still emits reaches this one while the server takes it down.
    for (Listener* listener : {&frameListener_, &requestStateListener_, &presentListener_, &destroyListener_})
        listener->disconnect();
    // The blur node is destroyed here only while the scene still exists; the pointer is cleared
    // either way, so the destructor does not destroy it again.
    if (optimizedBlur && server.scene) wlr_scene_node_destroy(&optimizedBlur->node);
    optimizedBlur = nullptr;
    // Out of the layout before the server moves anything for the removal:
    // what it moves (the cursor's image above all) must not enter an output
    // that is going, whose destroy event has already passed its listeners.
    wlr_output_layout_remove(server.outputLayout, wlrOutput);
    // Kept last: nothing here uses this object once the server has been told to remove it.
    server.removeOutput(this);
}

// The white point is updated in both cases. Outside HDR, the ramp itself is staged by
// buildAndCommitFrame in the frame requested here.
void Output::onGammaChanged(wlr_gamma_control_v1* control) {
    updateSceneHdrWhitePoint(control);
    // An HDR output takes the ramp as its white point only.
    if (hdrActive()) {
        gammaPending = false;
        return;
    }
    gammaPending = true;
    wlr_output_schedule_frame(wlrOutput);
}

} // namespace halvoren
