// Outputs as the backend announces and removes them, their publication to
// output-management clients, virtual outputs and the output lookups.

#include <format>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/headless.h>
#include <wlr/backend/multi.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_output_management_v1.h>
}

#include "app/logger.hpp"
#include "effects/effect_registry.hpp"
#include "effects/output_effects.hpp"
#include "input/gestures.hpp"
#include "output/output.hpp"
#include "server/output_hooks.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "overview/overview.hpp"
#include "eis/eis.hpp"
#include "server/server.hpp"
#include "input/cursor.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "xwayland/xwayland.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};
// The size a virtual output gets when createHeadlessOutput is called without a mode.
constexpr int kDefaultVirtualWidth = 1280;
constexpr int kDefaultVirtualHeight = 720;

} // namespace

// Accepts either a headless backend itself or a multi backend with a headless child, and returns
// null for anything else, including a null argument.
wlr_backend* headlessBackend(wlr_backend* backend) {
    if (!backend) return nullptr;
    if (wlr_backend_is_headless(backend)) return backend;
    if (!wlr_backend_is_multi(backend)) return nullptr;
    wlr_backend* found = nullptr;
    wlr_multi_for_each_backend(
        backend,
        [](wlr_backend* child, void* data) {
            // The iteration cannot be stopped early, so with several headless children the last
            // one visited is kept.
            if (wlr_backend_is_headless(child)) *static_cast<wlr_backend**>(data) = child;
        },
        &found);
    return found;
}

void Server::refreshOutputPolicies() {
    for (const auto& output : outputs) {
        output->updateVrr();
        output->updateHdr();
    }
}

void Server::onNewOutput(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newOutputListener_);
    self->addOutput(static_cast<wlr_output*>(data));
}

// Builds the Output for a newly announced wlr_output. Outputs that can't be used leave early,
// before anything is told of them, so the output list holds valid entries only.
void Server::addOutput(wlr_output* wlrOutput) {
    // A non-desktop output is offered for leasing and never becomes an Output, so outputFromWlr
    // has no entry for it in the list.
    if (wlrOutput->non_desktop) {
        if (!offerForLease(wlrOutput))
            kLog.warn("non-desktop output {} is unavailable for DRM leasing", wlrOutput->name);
        return;
    }
    // The name is set while createHeadlessOutput waits inside wlr_headless_add_output. It must be
    // given before the Output is constructed, so that the Output sees the final name from the
    // start.
    if (!pendingOutputName.empty()) wlr_output_set_name(wlrOutput, pendingOutputName.c_str());
    auto output = std::make_unique<Output>(*this, wlrOutput);
    if (!output->valid()) return;
    // The reference stays good after the move below: the vector takes over the pointer, while the
    // Output itself does not move in memory.
    Output& added = *output;
    // The entry goes in before the notifications, because updateOutputManagerConfig builds its
    // answer by walking this list.
    outputs.push_back(std::move(output));
    markDirty(RelayoutBanner | UpdateBackdrop | RelayoutCheatsheet | RelayoutQuitConfirm);
    outputHooks::outputsChanged(*this);
    updateOutputManagerConfig();
    lockOutputAdded(added);
    refreshSurfaceScales();
    scheduleDisplacedViewRestore();
}

// Takes an output out in two phases: first whatever refers to it lets go while it is still whole,
// then it leaves the list, is destroyed, and the rest of the server is told. An output not in the
// list is ignored, so a second call for the same one does nothing.
void Server::removeOutput(Output* output) {
    auto it =
        std::find_if(outputs.begin(), outputs.end(), [output](const auto& entry) { return entry.get() == output; });
    if (it == outputs.end()) return;
    // A window carried by a grab lands before its output's windows move on.
    if (cursor) cursor->resetMode();
    if (overview) overview->onOutputRemoved(output);
    closeLayerSurfacesOn(*output);
    dropCloseSnapshots(output);
    lockOutputRemoved(*output);
    if (gestures) gestures->cancelForOutput(output);
    if (effectRegistry) effectRegistry->removeOutput(output->effects.get());
    // Its windows and workspaces go to the first other lit output, or wait
    // on no workspace until one is there.
    Output* fallback = nullptr;
    for (const auto& candidate : outputs)
        if (candidate.get() != output && candidate->wlrOutput && candidate->wlrOutput->enabled) {
            // The first match in list order wins. If no other output is enabled, fallback stays
            // null and the views are reassigned without a target.
            fallback = candidate.get();
            break;
        }
    if (!stopping) reassignOutputViews(output, fallback);
    if (scratchpads) scratchpads->releaseOutput(output);
    // Ownership moves to a local before the erase, so that the list no longer contains the output
    // while its destructor runs; code reached from there finds only the remaining ones.
    std::unique_ptr<Output> doomed = std::move(*it);
    outputs.erase(it);
    // Read now because the Output is freed on the next line, while the views still have to be told
    // which wlr_output went away.
    wlr_output* gone = doomed->wlrOutput;
    doomed.reset();
    // The taskbar handles leave the output together with the output itself.
    for (const auto& view : views->entries())
        if (view) view->forgetForeignOutput(gone);
    if (!stopping && focusManager) focusManager->refocus();
    if (effectRegistry && !stopping) effectRegistry->prepare(renderer);
    markDirty(RelayoutBanner | RelayoutCheatsheet | RelayoutQuitConfirm);
    outputHooks::outputsChanged(*this);
    updateOutputManagerConfig();
    lockOutputsChanged();
    refreshSurfaceScales();
}

// A remembered override beats the configuration. The condition tests whether an override exists,
// not its value: a remembered false with a configured true gives false.
bool Server::initialOutputEnabled(const Output& output) {
    if (auto remembered = outputEnableOverrides.resolve(output.identity())) return *remembered;
    return output.configuredEnabled();
}

void Server::rememberOutputEnableOverride(const Output& output, bool enabled) {
    outputEnableOverrides.remember(output.identity(), enabled);
}

// Publishes the state of all outputs to IPC and to output-management clients. While a
// configuration is being applied only the IPC event is scheduled, so clients are not sent the
// half-applied states in between.
void Server::updateOutputManagerConfig() {
    scheduleIpcOutputsEvent();
    if (outputConfigApplying) return;
    outputHooks::captureZonesChanged(*this);
    if (!outputManager) return;
    wlr_output_configuration_v1* configuration = wlr_output_configuration_v1_create();
    if (!configuration) return;
    for (const auto& output : outputs) {
        wlr_output_configuration_head_v1* head =
            wlr_output_configuration_head_v1_create(configuration, output->wlrOutput);
        if (!head) continue;
        // Enabled comes from the compositor's own flag, and the position from the layout. An
        // output that has no place in the layout keeps the position the head was created with.
        head->state.enabled = output->enabled;
        if (wlr_output_layout_output* placed = wlr_output_layout_get(outputLayout, output->wlrOutput)) {
            head->state.x = placed->x;
            head->state.y = placed->y;
        }
    }
    // The manager takes ownership of the configuration here, so it must not be destroyed or
    // touched afterwards.
    wlr_output_manager_v1_set_configuration(outputManager, configuration);
}

void Server::onOutputLayoutChange(wl_listener* listener, void*) {
    Server* self = wl_container_of(listener, self, outputLayoutChangeListener_);
    self->handleOutputLayoutChange();
}

// Brings everything placed in layout coordinates up to date: the backdrop, the lock blank, layer
// surfaces, workspaces, the cursor, Xwayland and emulated input.
void Server::handleOutputLayoutChange() {
    markDirty(UpdateBackdrop);
    updateLockBlank();
    for (const auto& output : outputs) {
        output->markDirty(ArrangeLayers);
        if (!output->workspaceGroup) continue;
        for (const auto& workspace : output->workspaceGroup->workspaces) workspace->markArrange(false);
    }
    if (!outputConfigApplying) updateOutputManagerConfig();
    if (cursor) cursor->handleOutputLayoutChange();
    if (xwayland) xwayland->handleOutputLayoutChange();
    if (eisInput) eisInput->updateOutputs();
    // updateOutputManagerConfig reports the zones as well, but it is skipped above while a
    // configuration is being applied; this call covers that case.
    outputHooks::captureZonesChanged(*this);
}

// Wakes outputs only when no enabled one is lit. With two enabled outputs and one powered off,
// nothing happens; with both powered off, both are turned on.
void Server::wakeDpmsOutputs() {
    if (outputs.empty()) return;
    for (const auto& output : outputs)
        if (output->enabled && !output->poweredOff) return;
    for (const auto& output : outputs)
        if (output->poweredOff) output->setPowered(true);
}

void Server::onSetGamma(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, setGammaListener_);
    self->handleSetGamma(data);
}

void Server::handleSetGamma(void* data) {
    auto* event = static_cast<wlr_gamma_control_manager_v1_set_gamma_event*>(data);
    if (Output* output = outputFromWlr(event->output)) output->onGammaChanged(event->control);
}

// Returns the name of the new output, or an empty string with the reason in error. The checks come
// first, so a refused request leaves no output behind.
std::string Server::createHeadlessOutput(const std::string& name, const std::optional<OutputMode>& mode,
                                         std::string& error) {
    if (!validVirtualOutputName(name)) {
        error = formatText("invalid output name: {} (use letters, digits, '-', '_' and '.')", name);
        return {};
    }
    wlr_backend* headless = headlessBackend(backend);
    if (!headless) {
        error = "no headless backend in this session";
        return {};
    }
    for (const auto& output : outputs) {
        // This matches against the whole identity, as outputFromName does, so a name that would
        // already select an existing output is refused.
        if (outputNameMatch(output->identity(), name) != 0) {
            error = "output already exists: " + name;
            return {};
        }
    }
    // A started backend announces the output from inside wlr_headless_add_output, so addOutput
    // runs before that call returns and picks the name up from here. Clearing it right after keeps
    // it from being given to the next output that appears.
    pendingOutputName = name;
    wlr_output* created = wlr_headless_add_output(headless, mode ? mode->width : kDefaultVirtualWidth,
                                                  mode ? mode->height : kDefaultVirtualHeight);
    pendingOutputName.clear();
    if (!created) {
        error = "failed to create a headless output";
        return {};
    }
    // The backend call takes a size but no refresh rate, so a requested mode is applied in full
    // once the Output exists.
    if (mode) {
        if (Output* output = outputFromWlr(created)) output->applyMode(mode->width, mode->height, mode->refresh);
    }
    return created->name;
}

// Compares the exact wlr_output name and, unlike outputFromName, also finds disabled outputs.
// Physical outputs are refused.
bool Server::destroyOutput(const std::string& name, std::string& error) {
    for (const auto& output : outputs) {
        if (!output->wlrOutput || output->wlrOutput->name != name) continue;
        if (!wlr_output_is_headless(output->wlrOutput)) {
            error = "not a virtual output: " + name;
            return false;
        }
        // Destroying the output can change the list being walked, so the function must return at
        // once instead of continuing the loop.
        wlr_output_destroy(output->wlrOutput);
        return true;
    }
    error = "unknown output: " + name;
    return false;
}

// Prefers the enabled output under the cursor, then the first enabled one in the list. The result
// is null when none is enabled, and callers have to handle that.
wlr_output* Server::preferredOutput() const {
    if (cursor && cursor->wlrCursor)
        if (wlr_output* under = wlr_output_layout_output_at(outputLayout, cursor->wlrCursor->x, cursor->wlrCursor->y);
            under && under->enabled)
            return under;
    for (const auto& output : outputs)
        if (output->wlrOutput && output->wlrOutput->enabled) return output->wlrOutput;
    return nullptr;
}

Output* Server::outputFromWlr(wlr_output* wlrOutput) const {
    if (!wlrOutput) return nullptr;
    // The data pointer is the quick way and must hold nothing but an Output; the search below
    // serves a wlr_output whose pointer is not set.
    if (wlrOutput->data) return static_cast<Output*>(wlrOutput->data);
    for (const auto& output : outputs)
        if (output->wlrOutput == wlrOutput) return output.get();
    return nullptr;
}

// Disabled outputs are passed over, so a name that matches only a disabled one gives null, and the
// first match in list order wins.
Output* Server::outputFromName(std::string_view name) const {
    for (const auto& output : outputs)
        if (output->wlrOutput && output->wlrOutput->enabled && outputNameMatch(output->identity(), name) != 0)
            return output.get();
    return nullptr;
}

Output* Server::focusedOutput() const {
    wlr_surface* surface = seatFocusedSurface();
    if (!surface) return nullptr;
    if (View* view = View::fromSurface(surface)) {
        const View* root = view->placementRoot();
        // A child window counts by its placement root. A root on no workspace has no output, which
        // can happen after its output was removed with no other one lit.
        return root->workspace ? &root->workspace->group->output : nullptr;
    }
    if (LayerSurface* layer = LayerSurface::fromSurface(surface)) return layer->output();
    return nullptr;
}

// Falls back step by step: the output at the point, then the preferred one, then its full layout
// box if the usable area is empty. With no output at all, a null reaches
// wlr_output_layout_get_box, which then gives the box of the entire layout.
wlr_box Server::usableAreaAt(double x, double y) const {
    wlr_output* at = wlr_output_layout_output_at(outputLayout, x, y);
    if (!at) at = preferredOutput();
    if (Output* output = outputFromWlr(at)) {
        wlr_box area = output->usableArea();
        if (area.width > 0 && area.height > 0) return area;
    }
    wlr_box box{};
    wlr_output_layout_get_box(outputLayout, at, &box);
    return box;
}

// Only marks the layers for arranging; the work is not done before this returns.
void Server::arrangeLayers(wlr_output* wlrOutput) {
    if (Output* output = outputFromWlr(wlrOutput)) output->markDirty(ArrangeLayers);
}

} // namespace halvoren
