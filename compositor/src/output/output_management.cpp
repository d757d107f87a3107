// Output-management requests: whole output configurations tested or applied
// in one atomic backend commit with the first frame of every output, put back
// as they were when that commit fails, and the single-output enable and
// disable built on them.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_output_management_v1.h>
#include <wlr/types/wlr_output_swapchain_manager.h>
}

#include "app/logger.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "output/output.hpp"
#include "server/output_hooks.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};
constexpr const char* kRestoreFailed = "failed to restore all outputs after a partial output-management commit";

// An output as it was before a commit, enough to put it back.
struct BackendSnapshot {
    wlr_output* output = nullptr;
    bool enabled = false;
    wlr_output_mode* mode = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
    float scale = 1.0f;
    wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    bool adaptiveSyncSupported = false;
    bool adaptiveSyncEnabled = false;
};

BackendSnapshot takeSnapshot(wlr_output* output) {
    BackendSnapshot snapshot;
    snapshot.output = output;
    snapshot.enabled = output->enabled;
    snapshot.mode = output->current_mode;
    snapshot.width = output->width;
    snapshot.height = output->height;
    snapshot.refresh = output->refresh;
    snapshot.scale = output->scale;
    snapshot.transform = output->transform;
    snapshot.adaptiveSyncSupported = output->adaptive_sync_supported;
    snapshot.adaptiveSyncEnabled = output->adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED;
    return snapshot;
}

// The snapshot's mode, scale, transform and adaptive sync, enabled as asked.
void stageSnapshot(wlr_output_state& state, const BackendSnapshot& snapshot, bool enabled) {
    wlr_output_state_set_enabled(&state, enabled);
    if (!enabled) return;
    if (snapshot.mode)
        wlr_output_state_set_mode(&state, snapshot.mode);
    else
        wlr_output_state_set_custom_mode(&state, snapshot.width, snapshot.height, snapshot.refresh);
    wlr_output_state_set_scale(&state, snapshot.scale);
    wlr_output_state_set_transform(&state, snapshot.transform);
    if (snapshot.adaptiveSyncSupported)
        wlr_output_state_set_adaptive_sync_enabled(&state, snapshot.adaptiveSyncEnabled);
}

// The opaque rectangles that hide outputs' content in the frame of one commit.
class FrameMasks {
public:
    ~FrameMasks() { clear(); }
    void add(wlr_scene_rect* mask) { masks_.push_back(mask); }
    void clear() {
        for (wlr_scene_rect* mask : masks_) wlr_scene_node_destroy(&mask->node);
        masks_.clear();
    }

private:
    std::vector<wlr_scene_rect*> masks_;
};

// A backend output state array owned for the length of one call.
struct OwnedStates {
    std::vector<wlr_backend_output_state> states;
    ~OwnedStates() {
        for (auto& entry : states) wlr_output_state_finish(&entry.base);
    }
    void reset() {
        for (auto& entry : states) {
            wlr_output_state_finish(&entry.base);
            wlr_output_state_init(&entry.base);
        }
    }
};

struct SwapchainManager {
    wlr_output_swapchain_manager manager{};
    explicit SwapchainManager(wlr_backend* backend) { wlr_output_swapchain_manager_init(&manager, backend); }
    ~SwapchainManager() { wlr_output_swapchain_manager_finish(&manager); }
    SwapchainManager(const SwapchainManager&) = delete;
    SwapchainManager& operator=(const SwapchainManager&) = delete;
};

int32_t scaleKey(float scale) { return static_cast<int32_t>(std::lround(scale * 256.0f)); }

// One configuration's commit, with what a failed commit needs to undo it.
class OutputConfigCommit {
public:
    explicit OutputConfigCommit(Server& server) : server_(server) {}

    // Frame masks, reveal, blur and the scene's first frame of one state.
    bool prepare(wlr_backend_output_state& entry, wlr_output_swapchain_manager& manager) {
        Output* output = server_.outputFromWlr(entry.output);
        if (!output) return false;
        const wlr_output_state& state = entry.base;
        const bool willEnable = (state.committed & WLR_OUTPUT_STATE_ENABLED) ? state.enabled : entry.output->enabled;
        if (willEnable && (server_.locked || !wlr_output_layout_get(server_.outputLayout, entry.output))) {
            wlr_scene_rect* mask = output->createConfiguredFrameMask(state);
            if (!mask) return false;
            masks.add(mask);
        }
        // A reveal running on the output would be drawn into this frame half done.
        if (output->workspaceGroup) output->workspaceGroup->abandonReveal();
        output->markBlurBackgroundDirty();
        wlr_scene_output_state_options options{};
        output->fillCaptureOptions(options, state);
        options.swapchain = wlr_output_swapchain_manager_get_swapchain(&manager, entry.output);
        if (!wlr_scene_output_build_state(output->sceneOutput, &entry.base, &options)) {
            kLog.error("failed to build output-management scene state for '{}'", entry.output->name);
            return false;
        }
        return true;
    }

    bool prepareAll(std::vector<wlr_backend_output_state>& states, wlr_output_swapchain_manager& manager) {
        for (auto& entry : states)
            if (!prepare(entry, manager)) return false;
        return true;
    }

    bool commit(std::vector<wlr_backend_output_state>& states) {
        std::vector<std::unique_ptr<Output::SceneCommit>> scopes;
        for (auto& entry : states)
            if (Output* output = server_.outputFromWlr(entry.output))
                scopes.push_back(std::make_unique<Output::SceneCommit>(*output, entry.base));
        return wlr_backend_commit(server_.backend, states.data(), states.size());
    }

    // Puts one output back to its snapshot, alone.
    bool restoreOne(const BackendSnapshot& snapshot) {
        OwnedStates single;
        single.states.push_back({snapshot.output, {}});
        wlr_output_state_init(&single.states[0].base);
        stageSnapshot(single.states[0].base, snapshot, true);
        SwapchainManager manager(server_.backend);
        if (!wlr_output_swapchain_manager_prepare(&manager.manager, single.states.data(), 1)) return false;
        masks.clear();
        bool ok = prepare(single.states[0], manager.manager) && commit(single.states);
        if (ok) wlr_output_swapchain_manager_apply(&manager.manager);
        masks.clear();
        return ok;
    }

    FrameMasks masks;

private:
    Server& server_;
};

// The snapshot's fixed mode, or its custom size, is what the output has now.
bool snapshotModeIsCurrent(const BackendSnapshot& snapshot) {
    wlr_output* output = snapshot.output;
    if (snapshot.mode) return output->current_mode == snapshot.mode;
    return !output->current_mode && output->width == snapshot.width && output->height == snapshot.height &&
           output->refresh == snapshot.refresh;
}

// A configuration is answered once and destroyed on every path; failed
// unless answered otherwise.
struct ConfigurationReply {
    wlr_output_configuration_v1* configuration;
    bool sent = false;
    void send(bool succeeded) {
        if (sent) return;
        sent = true;
        if (succeeded)
            wlr_output_configuration_v1_send_succeeded(configuration);
        else
            wlr_output_configuration_v1_send_failed(configuration);
    }
    ~ConfigurationReply() {
        send(false);
        wlr_output_configuration_v1_destroy(configuration);
    }
};

// A head of the configuration with its output and whether that was on.
struct HeadRecord {
    wlr_output_configuration_head_v1* head;
    Output* output;
    bool wasEnabled;
};

// The backend states the configuration asks for; false when wlroots cannot
// build them.
bool buildRequestedStates(wlr_output_configuration_v1* configuration, OwnedStates& requested) {
    size_t count = 0;
    wlr_backend_output_state* built = wlr_output_configuration_v1_build_state(configuration, &count);
    if (!built) return false;
    requested.states.assign(built, built + count);
    free(built);
    return true;
}

std::vector<HeadRecord> headRecords(const Server& server, wlr_output_configuration_v1* configuration) {
    std::vector<HeadRecord> heads;
    wlr_output_configuration_head_v1* head;
    wl_list_for_each(head, &configuration->heads, link) {
        if (Output* output = server.outputFromWlr(head->state.output)) heads.push_back({head, output, output->enabled});
    }
    return heads;
}

// A panel switched off by power management stays dark; it may only keep
// what it has (or move). True when a state asks it for more.
bool rejectChangesToPoweredOffOutputs(const Server& server, OwnedStates& requested) {
    bool rejected = false;
    for (auto& entry : requested.states) {
        Output* output = server.outputFromWlr(entry.output);
        if (!output || !output->enabled || !output->poweredOff) continue;
        const wlr_output_state& state = entry.base;
        if (!(state.committed & WLR_OUTPUT_STATE_ENABLED) || !state.enabled) continue;
        if (outputStateMatchesCurrentBackend(state, *entry.output)) {
            wlr_output_state_finish(&entry.base);
            wlr_output_state_init(&entry.base);
            wlr_output_state_set_enabled(&entry.base, false);
        } else {
            kLog.warn("rejecting output-management property changes for DPMS-off output '{}'", entry.output->name);
            rejected = true;
        }
    }
    return rejected;
}

// The outputs take the enabled state their heads ask for, and keep it as
// the user's choice.
void adoptRequestedEnablement(Server& server, const std::vector<HeadRecord>& heads) {
    for (const HeadRecord& record : heads) {
        server.rememberOutputEnableOverride(*record.output, record.head->state.enabled);
        record.output->adoptOutputManagerEnabled(record.head->state.enabled);
    }
}

// What was started on the old arrangement of the outputs ends here.
void endOldArrangementInteractions(Server& server) {
    server.modifierTap.cancel();
    if (server.cursor) server.cursor->cancelLayoutInteraction();
    if (server.gestures) server.gestures->cancelForLayoutChange();
    server.forceCloseOverview();
    for (const auto& output : server.outputs)
        if (output->workspaceGroup) output->workspaceGroup->slideFinish();
}

// Enabled outputs are placed before disabled ones leave the layout.
void placeOutputsInLayout(const std::vector<HeadRecord>& heads) {
    for (bool enabledPass : {true, false})
        for (const HeadRecord& record : heads)
            if (record.head->state.enabled == enabledPass)
                record.output->applyOutputManagerLayout(record.head->state.x, record.head->state.y);
}

// The windows of an output switched off go to the first other lit output.
void moveWindowsOffDisabledOutputs(Server& server, const std::vector<HeadRecord>& heads) {
    for (const HeadRecord& record : heads) {
        if (!record.wasEnabled || record.head->state.enabled) continue;
        Output* destination = nullptr;
        for (const auto& candidate : server.outputs) {
            if (candidate.get() != record.output && candidate->enabled && candidate->wlrOutput->enabled) {
                destination = candidate.get();
                break;
            }
        }
        server.reassignOutputViews(record.output, destination);
    }
}

// After a committed configuration: the outputs' choices, their places and
// their windows, and everything that depends on the arrangement.
void adoptCommittedConfiguration(Server& server, const std::vector<HeadRecord>& heads) {
    adoptRequestedEnablement(server, heads);
    endOldArrangementInteractions(server);
    placeOutputsInLayout(heads);
    moveWindowsOffDisabledOutputs(server, heads);
    server.scheduleDisplacedViewRestore();
    server.markDirty(RelayoutBanner | RelayoutCheatsheet | RelayoutQuitConfirm);
    outputHooks::outputsChanged(server);
    server.updateIdleInhibit();
    if (server.focusManager) server.focusManager->refocus();
    server.refreshSurfaceScales();
}

// The states that put every output back to its snapshot.
void stageRollback(OwnedStates& rollback, const std::vector<BackendSnapshot>& snapshots) {
    for (const BackendSnapshot& snapshot : snapshots) {
        rollback.states.push_back({snapshot.output, {}});
        wlr_output_state_init(&rollback.states.back().base);
        stageSnapshot(rollback.states.back().base, snapshot, snapshot.enabled);
    }
}

// Every output back in one commit; false when the backend does not take it.
bool rollBackAtOnce(wlr_backend* backend, OutputConfigCommit& commit, OwnedStates& rollback) {
    bool rolledBack = false;
    SwapchainManager rollbackManager(backend);
    if (wlr_output_swapchain_manager_prepare(&rollbackManager.manager, rollback.states.data(),
                                             rollback.states.size())) {
        commit.masks.clear();
        if (commit.prepareAll(rollback.states, rollbackManager.manager) && commit.commit(rollback.states)) {
            wlr_output_swapchain_manager_apply(&rollbackManager.manager);
            rolledBack = true;
        }
    }
    commit.masks.clear();
    return rolledBack;
}

// Outputs that were off end off, with their old mode as their current one.
bool keepDisabledOutputsOff(OutputConfigCommit& commit, const std::vector<BackendSnapshot>& snapshots) {
    bool fixedUp = true;
    for (const BackendSnapshot& snapshot : snapshots) {
        if (snapshot.enabled) continue;
        const bool hasMode = snapshot.mode || (snapshot.width > 0 && snapshot.height > 0);
        if (hasMode && !snapshotModeIsCurrent(snapshot) && !commit.restoreOne(snapshot)) fixedUp = false;
        if (snapshot.output->enabled) {
            wlr_output_state off;
            wlr_output_state_init(&off);
            wlr_output_state_set_enabled(&off, false);
            if (!wlr_output_commit_state(snapshot.output, &off)) fixedUp = false;
            wlr_output_state_finish(&off);
        }
    }
    return fixedUp;
}

// The commit failed: put everything back, at once if the backend lets us,
// else one output at a time.
void restoreOutputs(wlr_backend* backend, OutputConfigCommit& commit, OwnedStates& rollback,
                    const std::vector<BackendSnapshot>& snapshots) {
    const bool rolledBack = rollBackAtOnce(backend, commit, rollback);
    const bool fixedUp = keepDisabledOutputsOff(commit, snapshots);
    if (rolledBack) {
        if (!fixedUp) kLog.error(kRestoreFailed);
        return;
    }
    bool allRestored = fixedUp;
    for (const BackendSnapshot& snapshot : snapshots)
        if (snapshot.enabled && !commit.restoreOne(snapshot)) allRestored = false;
    if (allRestored)
        kLog.warn("restored a partial output-management commit one output at a time");
    else
        kLog.error(kRestoreFailed);
}

} // namespace

bool outputStateMatchesCurrentBackend(const wlr_output_state& state, const wlr_output& output) {
    if (state.committed & WLR_OUTPUT_STATE_MODE) {
        if (state.mode_type == WLR_OUTPUT_STATE_MODE_FIXED) {
            if (state.mode != output.current_mode) return false;
        } else if (output.current_mode || state.custom_mode.width != output.width ||
                   state.custom_mode.height != output.height || state.custom_mode.refresh != output.refresh) {
            return false;
        }
    }
    if ((state.committed & WLR_OUTPUT_STATE_SCALE) && scaleKey(state.scale) != scaleKey(output.scale)) return false;
    if ((state.committed & WLR_OUTPUT_STATE_TRANSFORM) && state.transform != output.transform) return false;
    if ((state.committed & WLR_OUTPUT_STATE_ADAPTIVE_SYNC_ENABLED) &&
        state.adaptive_sync_enabled != (output.adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED))
        return false;
    return true;
}

void Server::onOutputManagerApply(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, outputManagerApplyListener_);
    self->applyOutputManagerConfig(static_cast<wlr_output_configuration_v1*>(data), false);
}

void Server::onOutputManagerTest(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, outputManagerTestListener_);
    self->applyOutputManagerConfig(static_cast<wlr_output_configuration_v1*>(data), true);
}

bool Server::applyOutputManagerConfig(wlr_output_configuration_v1* configuration, bool test) {
    ConfigurationReply reply{configuration};
    OwnedStates requested;
    if (!buildRequestedStates(configuration, requested)) return false;
    const std::vector<HeadRecord> heads = headRecords(*this, configuration);
    const bool rejected = rejectChangesToPoweredOffOutputs(*this, requested);

    auto manager = std::make_unique<SwapchainManager>(backend);
    if (rejected ||
        !wlr_output_swapchain_manager_prepare(&manager->manager, requested.states.data(), requested.states.size()))
        return false;
    if (test) {
        reply.send(true);
        return true;
    }

    std::vector<BackendSnapshot> snapshots;
    for (const auto& entry : requested.states) snapshots.push_back(takeSnapshot(entry.output));

    OutputConfigCommit commit(*this);
    if (!commit.prepareAll(requested.states, manager->manager)) return false;

    outputConfigApplying = true;
    const bool committed = commit.commit(requested.states);
    commit.masks.clear();

    if (!committed) {
        manager.reset();
        requested.reset();
        OwnedStates rollback;
        stageRollback(rollback, snapshots);
        restoreOutputs(backend, commit, rollback, snapshots);
        outputConfigApplying = false;
        reply.send(false);
        updateOutputManagerConfig();
        return false;
    }

    wlr_output_swapchain_manager_apply(&manager->manager);
    manager.reset();
    adoptCommittedConfiguration(*this, heads);
    outputConfigApplying = false;
    reply.send(true);
    updateOutputManagerConfig();
    return true;
}

bool Server::setOutputEnabled(Output& output, bool enabled) { return commitOutputEnabled(output, enabled); }

bool Server::commitOutputEnabled(Output& target, bool enabled) {
    if (target.enabled == enabled) return true;
    wlr_output_configuration_v1* configuration = wlr_output_configuration_v1_create();
    if (!configuration) return false;
    for (const auto& output : outputs) {
        wlr_output_configuration_head_v1* head =
            wlr_output_configuration_head_v1_create(configuration, output->wlrOutput);
        if (!head) {
            wlr_output_configuration_v1_destroy(configuration);
            return false;
        }
        head->state.enabled = output.get() == &target ? enabled : output->enabled;
        const wlr_box box = output->layoutBox();
        head->state.x = box.x;
        head->state.y = box.y;
    }
    return applyOutputManagerConfig(configuration, false);
}

void Server::refreshSurfaceScales() {
    if (!views) return;
    for (const auto& view : views->entries()) view->notifyOutputScale();
    for (const auto& layer : layerSurfaces) layer->notifyOutputScale();
}

} // namespace halvoren
