// A reloaded or replaced configuration taken into the running compositor.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/config_watcher.hpp"
#include "effects/effect_registry.hpp"
#include "effects/output_effects.hpp"
#include "effects/view_effects.hpp"
#include "ipc/ipc_server.hpp"
#include "output/output.hpp"
#include "render/fx_renderer/fx_renderer.h"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "xwayland/xwayland.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

std::string orNone(std::string text) { return text.empty() ? "none" : text; }

} // namespace

void Server::handleConfigReload(const ConfigReloadResult& result) {
    modifierTap.cancel();
    if (result.applied) {
        const ConfigChange& change = result.change;
        // Outputs drawing without effects that failed try them again.
        for (const auto& output : outputs) output->retryDroppedEffects();
        const bool keymapChanged = refreshSystemKeymap();
        if (change.drm) kLog.warn("DRM configuration changed; restart Brivel to apply it");
        // New bindings start without cooldowns.
        if (change.keybinds) dispatcher.cooldowns().clear();
        if (change.windowRules) refreshKeyboardShortcutsInhibitors();
        if (change.scratchpads && scratchpads) scratchpads->reconcileConfig();
        // The overview and a swipe in progress were made for the outputs,
        // workspaces, layouts and chrome as they were.
        const ConfigEffects& effects = result.effects;
        if (effects.outputState || effects.workspaceInventory || effects.workspaceLayout || effects.viewChrome ||
            effects.overviewPresentation) {
            if (gestures) gestures->cancelForLayoutChange();
            forceCloseOverview();
        }
        applyConfig(result.effects);
        if (change.general && renderer)
            fx_renderer_set_nvidia_sync_workaround(renderer, config().general.nvidia_sync_workaround);
        if (change.general && xwayland) xwayland->updatePrimaryOutput();
        if (keymapChanged && !result.effects.input) applyKeyboardConfig();
        if ((change.colors || change.appearance) && ipc) ipc->notifyThemeChanged();
        kLog.info("config reloaded (sections: {}; effects: {})", orNone(change.summary()),
                  orNone(result.effects.summary()));
    }
    markDirty(RelayoutCheatsheet);
    showConfigDiagnostics();
    // The watched set follows the files of the last attempt, includes too.
    if (configWatcher) configWatcher->watch(configWatchPaths());
}

void Server::applyConfig(const ConfigEffects& effects) {
    if (effects == ConfigEffects{}) return;
    const Config& cfg = config();
    if (effects.outputState || effects.workspaceInventory || effects.workspaceLayout) {
        // A resize or strip drag, a swipe and a workspace switch worked on the
        // layout as it was: they end before anything moves.
        if (cursor) cursor->cancelLayoutInteraction();
        if (gestures) gestures->cancelForLayoutChange();
        for (const auto& output : outputs)
            if (output->workspaceGroup) output->workspaceGroup->slideFinish();
    }

    if (effects.effects) reconcileEffectSelections();
    if (effects.animationState || effects.effects) {
        effectRegistry->prepare(renderer);
        if (effects.effects)
            for (const auto& output : outputs)
                if (output->effects && output->effects->effectEligible() != 0) output->effects->scheduleEffectFrame();
    }

    if (effects.input) {
        applyInputConfig();
        for (const auto& output : outputs) output->applyCursorConfig();
    }
    if (effects.sceneBlur && scene) {
        const auto& blur = cfg.appearance.blur;
        wlr_scene_set_blur_data(scene, blur.passes, blur.radius, static_cast<float>(blur.noise),
                                static_cast<float>(blur.brightness), static_cast<float>(blur.contrast),
                                static_cast<float>(blur.saturation));
        for (const auto& output : outputs) output->markDirty(ArrangeLayers);
    }
    if (effects.internalUi) markDirty(RelayoutCheatsheet);
    if (effects.outputState) {
        // The configuration decides again over choices made at run time.
        outputEnableOverrides.forget();
        if (!outputs.empty()) {
            outputConfigApplying = true;
            for (const auto& output : outputs) output->applyOutputState();
            outputConfigApplying = false;
            // The windows of an output turned off wait on another one until
            // it is on again.
            for (const auto& output : outputs) {
                if (output->enabled) continue;
                Output* fallback = nullptr;
                for (const auto& candidate : outputs)
                    if (candidate != output && candidate->enabled && candidate->wlrOutput->enabled) {
                        fallback = candidate.get();
                        break;
                    }
                reassignOutputViews(output.get(), fallback);
            }
        }
        scheduleDisplacedViewRestore();
        updateOutputManagerConfig();
        if (focusManager) focusManager->refocus();
        refreshSurfaceScales();
    }
    if (effects.tearingPolicy)
        for (const auto& output : outputs) output->resetTearingState();
    if (effects.directScanoutPolicy)
        for (const auto& output : outputs) output->applyDirectScanoutConfig();
    if (effects.viewChrome || effects.effects) {
        // The windows take their effects and dynamic rules anew, in a fixed
        // order, so that pools hand out their members alike after every
        // reload; the alone-state rules follow the new rules too.
        for (View* view : sortedEffectViews()) view->refreshEffectSelection();
        if (effects.viewChrome)
            for (View* view : sortedEffectViews()) view->notifyAloneStateChanged();
    }
    if (effects.viewChrome) {
        for (View* view : sortedEffectViews()) view->refreshConfigChrome();
        effectRegistry->applyOutputEffects();
        markDirty(UpdateBackdrop);
        if (locked) updateLockBlank();
    }
    if (effects.layerEffects)
        for (const auto& layer : layerSurfaces)
            if (layer->mapped) layer->applyConfig();
    if (effects.workspaceInventory)
        for (const auto& output : outputs)
            if (output->workspaceGroup) output->workspaceGroup->reconcileInventory();
    if (effects.workspaceLayout) {
        for (const auto& output : outputs)
            if (output->workspaceGroup) output->workspaceGroup->refreshLayouts();
        if (cursor) cursor->cancelStaleTiledResize();
    }
    // Rules and the dialog setting decide again which windows are attached.
    for (View* view : sortedEffectViews())
        if (view->mapped) view->reconcileAttachment();
    if (scratchpads) {
        scratchpads->applyConfig();
        scratchpads->refitMaximized();
    }
}

} // namespace halvoren
