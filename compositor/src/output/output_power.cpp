// Whether an output is on: its configured enable, its power, the enable
// chosen through output management and its place in the layout; and the
// small mode rules the configured-state commit relies on.

#include <cstdlib>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/util/log.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/output_effects.hpp"
#include "output/output_rule.hpp"
#include "output/output.hpp"
#include "server/output_hooks.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Decides whether an output is on and carries a change of that through. `enabled` and `poweredOff`
// hold the wish: applyOutputState and setPowered write them first, call
// applyConfiguredState(true), which reads them, and put the old values back if it fails. Layout,
// effects, hooks and the next frame follow only once the commit has succeeded. Output management
// takes two steps instead: adoptOutputManagerEnabled records the flag, then
// applyOutputManagerLayout acts on it without a commit of its own.
constexpr Logger kLog{"output"};

bool nonEmpty(const char* text) { return text && *text; }

} // namespace

// An empty mode list passes at once. With modes, one preferred mode or one non-empty identity
// string is enough; a list without a preferred mode and with make, model and serial all null or
// empty gives false.
bool outputCanAutoEnable(wlr_output* output) {
    if (wl_list_empty(&output->modes)) return true;
    wlr_output_mode* mode;
    wl_list_for_each(mode, &output->modes, link) if (mode->preferred) return true;
    return nonEmpty(output->make) || nonEmpty(output->model) || nonEmpty(output->serial);
}

// Null when no listed mode has exactly the wanted size. A wanted refresh picks the nearest one
// with no limit on the distance: 60000 mHz against 59940 and 75000 gives 59940. A refresh of 0
// means no wish: the preferred mode wins, then the highest refresh.
wlr_output_mode* selectOutputMode(wlr_output* output, const OutputMode& want) {
    wlr_output_mode* best = nullptr;
    wlr_output_mode* mode;
    wl_list_for_each(mode, &output->modes, link) {
        if (mode->width != want.width || mode->height != want.height) continue;
        if (!best) {
            best = mode;
            continue;
        }
        if (want.refresh != 0) {
            // The strict comparison keeps the mode listed first on a tie: 60000 wanted, 59000 and
            // 61000 listed.
            if (std::abs(mode->refresh - want.refresh) < std::abs(best->refresh - want.refresh)) best = mode;
        } else if (mode->preferred != best->preferred) {
            if (mode->preferred) best = mode;
        } else if (mode->refresh > best->refresh) {
            best = mode;
        }
    }
    return best;
}

// Null tells the caller that there is no different mode left to try.
wlr_output_mode* preferredFallbackMode(wlr_output* output, const wlr_output_mode* current) {
    wlr_output_mode* preferred = wlr_output_preferred_mode(output);
    return preferred == current ? nullptr : preferred;
}

// Compares pointers, so a live custom mode, which has no list entry, matches no listed mode.
bool liveModeMatches(const wlr_output& output, const wlr_output_mode* mode) {
    return output.enabled && output.current_mode == mode;
}

bool outputEnableNeedsStaging(const wlr_output& output, bool enable) { return enable ? !output.enabled : true; }

// The same format can still need a modeset: gaining or losing the image description switches
// between HDR and SDR.
bool colorChangeNeedsModeset(const wlr_output& output, uint32_t format, bool hdr) {
    if (format != output.render_format) return true;
    return (output.image_description != nullptr) != hdr;
}

const OutputRule* Output::rule() const { return findOutputRule(config(), identity()); }

// A matching rule decides alone; the automatic check counts only without one.
bool Output::configuredEnabled() const {
    const OutputRule* r = rule();
    return r ? r->enabled : outputCanAutoEnable(wlrOutput);
}

bool Output::configuredDirectScanoutEnabled() const {
    const OutputRule* r = rule();
    return r ? r->direct_scanout : true;
}

bool Output::configuredTearingAllowed() const {
    const OutputRule* r = rule();
    return r ? r->tearing : false;
}

bool Output::configuredCyclicWorkspaces() const {
    const OutputRule* r = rule();
    return r ? r->cyclic_workspaces : false;
}

wlr_output_layout_output* Output::addToLayout() {
    const OutputRule* r = rule();
    if (r && r->position)
        return wlr_output_layout_add(server.outputLayout, wlrOutput, r->position->first, r->position->second);
    return wlr_output_layout_add_auto(server.outputLayout, wlrOutput);
}

bool Output::applyOutputState() {
    // A configured state replaces the live SDR white override.
    runtimeSdrWhite.reset();
    const bool wasEnabled = enabled;
    const bool wasPoweredOff = poweredOff;
    enabled = configuredEnabled();
    // A change of enable forgets the power-off, while a reload that leaves enable as it was keeps
    // a dark screen dark.
    if (enabled != wasEnabled) poweredOff = false;
    refreshHdrCandidates();
    if (!applyConfiguredState(true)) {
        enabled = wasEnabled;
        poweredOff = wasPoweredOff;
        return false;
    }
    // Placed only after the commit: commitConfiguredFrame masks the first frame of an output that
    // is not in the layout yet.
    if (enabled) {
        if (wlr_output_layout_output* placed = addToLayout())
            wlr_scene_output_layout_add_output(server.sceneLayout, placed, sceneOutput);
    } else {
        wlr_output_layout_remove(server.outputLayout, wlrOutput);
    }
    if (effects) effects->applyOutputEffects();
    markDirty(ArrangeLayers | RelayoutOverlays);
    outputHooks::outputStateChanged(server, *this);
    wlr_output_schedule_frame(wlrOutput);
    return true;
}

// False for a disabled output or a failed commit; true without any commit when the power is
// already as asked.
bool Output::setPowered(bool on) {
    if (!enabled) return false;
    if (poweredOff == !on) return true;
    poweredOff = !on;
    if (!applyConfiguredState(true)) {
        // Past the check above the old value was the opposite of `!on`, which is `on`.
        poweredOff = on;
        return false;
    }
    // The screen effects decide again whether they run: off, nothing shows them.
    if (effects) effects->applyOutputEffects();
    if (on) {
        // Set after the commit, because a successful run of the format ladder clears it.
        gammaPending = true;
        markDirty(ArrangeLayers | RelayoutOverlays | UpdateBackdrop);
        wlr_output_schedule_frame(wlrOutput);
        // Windows whose home is here may come back now that it is lit.
        server.scheduleDisplacedViewRestore();
    }
    outputHooks::outputStateChanged(server, *this);
    server.updateOutputManagerConfig();
    return true;
}

// Power-off survives only when the output was enabled and stays so.
void Output::adoptOutputManagerEnabled(bool enable) {
    const bool stays = enabled && enable;
    enabled = enable;
    if (!stays) poweredOff = false;
}

// Reads `enabled`, so adoptOutputManagerEnabled has to run first.
void Output::applyOutputManagerLayout(int x, int y) {
    if (enabled) {
        if (wlr_output_layout_output* placed = wlr_output_layout_add(server.outputLayout, wlrOutput, x, y))
            wlr_scene_output_layout_add_output(server.sceneLayout, placed, sceneOutput);
    } else {
        wlr_output_layout_remove(server.outputLayout, wlrOutput);
    }
    if (effects) effects->applyOutputEffects();
    // The usable area follows at once, so that one change gives one outputs event.
    if (enabled) arrangeLayers();
    handleExternalConfigChange();
    kLog.info("output '{}': {} by output management, power {}", wlrOutput->name, enabled ? "enabled" : "disabled",
              wlrOutput->enabled ? "on" : "off");
    outputHooks::outputStateChanged(server, *this);
}

void Output::handleExternalConfigChange() {
    gammaPending = true;
    updateHdrAvailability(false);
    server.updateColorPreferences();
    markDirty(ArrangeLayers);
    wlr_output_schedule_frame(wlrOutput);
}

// Sizes below 1 are ignored. A failed commit is logged, and the relayout, hooks and frame below
// still run.
void Output::applyMode(int width, int height, int refresh) {
    if (width < 1 || height < 1) return;
    wlr_output_state state;
    wlr_output_state_init(&state);
    wlr_output_state_set_custom_mode(&state, width, height, refresh);
    if (wlr_output_commit_state(wlrOutput, &state)) {
        gammaPending = true;
        updateHdrAvailability(false);
        server.updateColorPreferences();
    } else {
        wlr_log(WLR_ERROR, "failed to commit output mode %dx%d for '%s'", width, height, wlrOutput->name);
    }
    wlr_output_state_finish(&state);
    markDirty(ArrangeLayers | RelayoutOverlays | UpdateBackdrop);
    outputHooks::outputStateChanged(server, *this);
    wlr_output_schedule_frame(wlrOutput);
}

} // namespace halvoren
