// The output rule of one output turned into one atomic commit: enable and
// power, mode, scale, transform, render format and variable refresh.

#include <cmath>
#include <string>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/wayland.h>
#include <wlr/render/allocator.h>
#include <wlr/render/drm_format_set.h>
#include <wlr/types/wlr_damage_ring.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "output/output.hpp"
#include "output/output_hdr.hpp"
#include "server/server.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Brings an output to its configured state. applyConfiguredState fixes the facts it decides by,
// stages them on one wlr_output_state and then splits: a powered output goes through
// commitThroughFormatLadder, any other through commitPlainState. The ladder drives the lambdas of
// formatSequenceOps, which restage and test that same state for each tier and commit a copy of it
// holding a real scene frame. Only after the run does adoptFormatSequenceResult write the outcome
// into the output's HDR, VRR, mode and bit-depth records, which later applies read.
constexpr Logger kLog{"output"};

// Whatever is not kFormatXR30 is called XB30, so the name is right only for these two formats.
const char* formatName(uint32_t format) { return format == kFormatXR30 ? "XR30" : "XB30"; }

// Keeps the live mode when it is already the one wanted, else stages it.
wlr_output_mode* keepLiveModeOrStage(wlr_output_state& state, wlr_output* output, wlr_output_mode* mode) {
    // A non-null return means that the state carries no mode; null means that `mode` was staged.
    // `mode` itself must not be null, since both the log and the setter need it.
    if (liveModeMatches(*output, mode)) {
        kLog.info("output '{}': keeping live mode {}x{}@{}mHz", output->name, mode->width, mode->height, mode->refresh);
        return mode;
    }
    wlr_output_state_set_mode(&state, mode);
    return nullptr;
}

void warnModeFallback(const char* name, const std::string& requested, wlr_output_mode* mode) {
    kLog.warn("output '{}': configured mode {} could not be applied, using preferred mode {}x{}@{}mHz", name, requested,
              mode->width, mode->height, mode->refresh);
}

void warnVrrFallback(const char* name, FormatTier tier) {
    // There is no default, so a new FormatTier logs nothing until it gets a case here.
    switch (tier) {
    case FormatTier::Hdr: kLog.warn("output '{}': HDR is incompatible with VRR, keeping VRR disabled", name); break;
    case FormatTier::TenBitSdr:
        kLog.warn("output '{}': 10-bit SDR is incompatible with VRR, keeping VRR disabled", name);
        break;
    case FormatTier::Plain:
        kLog.warn("output '{}': configured state commit failed with VRR enabled, keeping VRR disabled", name);
        break;
    }
}

} // namespace

int Output::configuredBitDepth() const {
    const OutputRule* r = rule();
    return r ? r->bit_depth : 8;
}

// HDR can use the same formats, so an output with an image description does not count as 10-bit
// SDR.
bool Output::bitDepthActive() const {
    return wlrOutput && wlrOutput->enabled && !wlrOutput->image_description &&
           (wlrOutput->render_format == kFormatXR30 || wlrOutput->render_format == kFormatXB30);
}

void Output::setBitDepthFallbackReason(std::string_view reason) {
    // An unchanged reason returns here, so repeated applies warn once. An empty reason clears the
    // record without a log line.
    if (reason == bitDepthFallbackReason) return;
    bitDepthFallbackReason = reason;
    if (!reason.empty()) kLog.warn("output '{}': 10-bit SDR unavailable: {}", wlrOutput->name, reason);
}

// Sizes the mask for the output as it will be after the commit: each staged value goes before the
// live one. A staged 3840x2160 mode with a 90 degree transform and scale 1.5 becomes 2160x3840,
// then 1440x2560. The caller owns the rectangle and must destroy it; null means that there is no
// mask.
wlr_scene_rect* Output::createConfiguredFrameMask(const wlr_output_state& state) const {
    int width = wlrOutput->width, height = wlrOutput->height;
    if (state.committed & WLR_OUTPUT_STATE_MODE) {
        if (state.mode_type == WLR_OUTPUT_STATE_MODE_FIXED && state.mode) {
            width = state.mode->width;
            height = state.mode->height;
        } else if (state.mode_type == WLR_OUTPUT_STATE_MODE_CUSTOM) {
            width = state.custom_mode.width;
            height = state.custom_mode.height;
        }
    }
    const wl_output_transform transform =
        (state.committed & WLR_OUTPUT_STATE_TRANSFORM) ? state.transform : wlrOutput->transform;
    // The quarter turns, flipped or not, are the odd values 1, 3, 5 and 7, so this one bit finds
    // all four; 180 degrees is 2 and swaps nothing.
    if (transform & WL_OUTPUT_TRANSFORM_90) std::swap(width, height);
    const float scale = (state.committed & WLR_OUTPUT_STATE_SCALE) ? state.scale : wlrOutput->scale;
    if (scale > 0) {
        // Rounded up so that a partly covered last logical pixel is masked too: 1366 at scale 1.5
        // is 910.67 and gives 911.
        width = static_cast<int>(std::ceil(width / scale));
        height = static_cast<int>(std::ceil(height / scale));
    }
    // An output that has no size yet, 0x0, ends here. The null makes commitConfiguredFrame fail
    // instead of showing an unmasked frame.
    if (width < 1 || height < 1) {
        kLog.error("output '{}': configured frame has no secure logical extent", wlrOutput->name);
        return nullptr;
    }
    Color color = config().colors.backdrop;
    // The configured backdrop may be translucent; the mask must let nothing through.
    color[3] = 1.0f;
    wlr_scene_rect* mask = wlr_scene_rect_create(&server.scene->tree, width, height, color.data());
    if (!mask) {
        kLog.error("output '{}': failed to create secure mask for configured frame", wlrOutput->name);
        return nullptr;
    }
    wlr_scene_node_set_position(&mask->node, sceneOutput->x, sceneOutput->y);
    // Raised last, above the other children of the scene root, so that none of them is drawn over
    // it.
    wlr_scene_node_raise_to_top(&mask->node);
    return mask;
}

// What a full apply staged for the mode, and whether the rule sets the scale.
struct Output::ConfiguredMode {
    // Set only when the wanted mode was already live and therefore not staged.
    wlr_output_mode* keptLiveMode = nullptr;
    // The listed mode chosen for the rule; null for a custom mode, a rule without a mode or a
    // nested output.
    wlr_output_mode* selectedMode = nullptr;
    // The mode as the rule wrote it, present even when no listed mode has its size.
    std::optional<RequestedOutputMode> requestedMode;
    bool setScaleOverride = false;
};

// The facts one apply decides by, fixed when it begins.
struct Output::ConfiguredApply {
    const OutputRule* rule = nullptr;
    bool full = false;
    bool wantHdr = false;
    // Has to be read before the commit, as hdrActive() afterwards tells the new state.
    bool hdrWasActive = false;
};

// A full apply also stages enable, mode, scale and transform; a partial one leaves these as they
// are and renews only format, HDR, VRR and gamma. On false, the callers that changed `enabled` or
// `poweredOff` restore them.
bool Output::applyConfiguredState(bool full) {
    // A reveal holds pictures of the output as it was.
    if (workspaceGroup) workspaceGroup->abandonReveal();
    const OutputRule* r = rule();
    if (!applySdrTransferFunction(r)) return false;
    wlr_output_state state;
    wlr_output_state_init(&state);
    struct StateGuard {
        wlr_output_state& state;
        // Releases what was staged on every return below.
        ~StateGuard() { wlr_output_state_finish(&state); }
    } guard{state};

    const bool powered = enabled && !poweredOff;
    // The values follow the field order of ConfiguredApply; its three bools would swap without a
    // compile error.
    const ConfiguredApply apply{r, full, hdrRequested(), hdrActive()};
    if (full) stageEnabled(state, powered);
    const bool committed = powered ? commitThroughFormatLadder(state, apply) : commitPlainState(state, apply);
    if (!committed) return false;
    server.updateColorPreferences();
    return true;
}

bool Output::applySdrTransferFunction(const OutputRule* r) {
    // Without a rule the output gets gamma 2.2; sRGB has to be asked for.
    const bool srgb = r && r->sdr_transfer == SdrTransfer::Srgb;
    if (wlr_scene_output_set_sdr_transfer_function(sceneOutput, srgb ? WLR_COLOR_TRANSFER_FUNCTION_SRGB
                                                                     : WLR_COLOR_TRANSFER_FUNCTION_GAMMA22))
        return true;
    kLog.error("output '{}': failed to apply SDR transfer function", wlrOutput->name);
    return false;
}

void Output::stageEnabled(wlr_output_state& state, bool powered) {
    // Being switched off is staged even if the output is off already. Being lit is staged only
    // when it is dark, so a full apply to a lit output leaves the enable field out.
    if (!enabled)
        wlr_output_state_set_enabled(&state, false);
    else if (outputEnableNeedsStaging(*wlrOutput, powered))
        wlr_output_state_set_enabled(&state, powered);
}

// A powered output: mode, scale and transform (on a full apply), then the
// render-format ladder commits the first tier the backend takes.
bool Output::commitThroughFormatLadder(wlr_output_state& state, const ConfiguredApply& apply) {
    ConfiguredMode mode;
    // A partial apply allows a modeset from the start. A full one leaves that to the stage
    // operations, which allow it when the colour change needs it.
    if (apply.full)
        mode = stageModeScaleTransform(state, apply.rule);
    else
        state.allow_reconfiguration = true;

    const bool vrrWanted = configuredVrrEnabled();
    if (vrrWanted && !wlrOutput->adaptive_sync_supported)
        kLog.warn("output '{}': VRR requested but adaptive sync is not supported", wlrOutput->name);

    // A null set means that the formats are unknown; the stage operations then skip their format
    // check.
    const wlr_drm_format_set* primaryFormats =
        server.allocator ? wlr_output_get_primary_formats(wlrOutput, server.allocator->buffer_caps) : nullptr;

    std::string_view hdrReason;
    // Staged once ahead of the ladder to learn whether HDR is possible and, if not, why. Without a
    // wish for HDR nothing is staged and the reason stays empty.
    const bool hdrStaged = apply.wantHdr && stageHdrDescription(state, hdrReason);

    FormatSequenceParams params;
    params.wantHdr = apply.wantHdr;
    params.hdrStaged = hdrStaged;
    params.hdrReason = hdrReason;
    params.hdrWasActive = apply.hdrWasActive;
    params.currentFormat = wlrOutput->render_format;
    params.bitDepth = static_cast<uint32_t>(configuredBitDepth());
    params.vrr = vrrWanted && wlrOutput->adaptive_sync_supported;
    // Points into the local `mode`, which therefore has to outlive runFormatSequence.
    params.requestedMode = mode.requestedMode ? &*mode.requestedMode : nullptr;
    // With a rule for 1920x1080 and a preferred 2560x1440 mode, the fallback is 2560x1440. It is
    // null when the rule already chose the preferred mode. A custom mode leaves selectedMode null,
    // so the preferred mode still serves as its fallback.
    params.fallbackMode = apply.full ? preferredFallbackMode(wlrOutput, mode.selectedMode) : nullptr;
    params.keptLiveMode = mode.keptLiveMode;
    params.modeFallbackLogged = modeFallbackLogged;
    params.vrrFallbackTier = vrrFallbackTier;
    params.vrrFallbackLogged = vrrFallbackLogged;

    const FormatSequenceOps ops = formatSequenceOps(state, apply.full, mode.keptLiveMode, primaryFormats);
    const FormatSequenceResult result = runFormatSequence(params, ops);
    return adoptFormatSequenceResult(result, mode, apply);
}

// The rule's mode (else the preferred one), its scale (else the scale the
// output came with, once a configured one is removed) and its transform.
Output::ConfiguredMode Output::stageModeScaleTransform(wlr_output_state& state, const OutputRule* r) {
    ConfiguredMode mode = stageConfiguredMode(state, r);
    // Say a rule set scale 2 and is then removed: scaleOverridden is still true, so initialScale
    // is staged once. When that apply succeeds the flag drops, and later ones leave the scale
    // alone.
    if (r && r->scale)
        wlr_output_state_set_scale(&state, static_cast<float>(*r->scale));
    else if (scaleOverridden)
        wlr_output_state_set_scale(&state, initialScale);
    mode.setScaleOverride = r && r->scale.has_value();
    if (r && r->transform) wlr_output_state_set_transform(&state, static_cast<wl_output_transform>(*r->transform));
    return mode;
}

Output::ConfiguredMode Output::stageConfiguredMode(wlr_output_state& state, const OutputRule* r) {
    ConfiguredMode mode;
    const bool nestedOutput = wlr_output_is_wl(wlrOutput);
    // Without a configured mode the preferred one is kept or staged, but selectedMode and
    // requestedMode stay empty, as nobody asked for it by name.
    if (!r || !r->mode) {
        if (nestedOutput) return mode;
        if (wlr_output_mode* preferred = wlr_output_preferred_mode(wlrOutput))
            mode.keptLiveMode = keepLiveModeOrStage(state, wlrOutput, preferred);
        return mode;
    }
    if (nestedOutput) {
        kLog.info("output '{}': mode is ignored in nested sessions", wlrOutput->name);
        return mode;
    }
    mode.requestedMode = RequestedOutputMode{r->mode->width, r->mode->height, r->mode->refresh};
    // If no listed mode has the size, the rule's numbers are staged as a custom mode, and the
    // backend decides whether it can show them.
    mode.selectedMode = selectOutputMode(wlrOutput, *r->mode);
    if (mode.selectedMode)
        mode.keptLiveMode = keepLiveModeOrStage(state, wlrOutput, mode.selectedMode);
    else
        wlr_output_state_set_custom_mode(&state, r->mode->width, r->mode->height, r->mode->refresh);
    return mode;
}

// The gamma ramp of a staged state: none, or the client's.
GammaTransitionOps Output::gammaTransitionOps(wlr_output_state& state) {
    return GammaTransitionOps{
        [&state] { wlr_output_state_set_color_transform(&state, nullptr); },
        [this, &state] {
            wlr_gamma_control_v1* control =
                server.gammaControlManager
                    ? wlr_gamma_control_manager_v1_get_control(server.gammaControlManager, wlrOutput)
                    : nullptr;
            const bool applied = wlr_gamma_control_v1_apply(control, &state);
            // The client is told and its control destroyed, so `control` must not be used after
            // this.
            if (!applied && control) wlr_gamma_control_v1_send_failed_and_destroy(control);
            return applied;
        },
    };
}

// The operations the ladder drives, all on the one staged state.
FormatSequenceOps Output::formatSequenceOps(wlr_output_state& state, bool full, wlr_output_mode* keptLiveMode,
                                            const wlr_drm_format_set* primaryFormats) {
    // The lambdas below hold `state` by reference and gammaOps by copy, so the returned operations
    // may be used only while the caller's state lives.
    const GammaTransitionOps gammaOps = gammaTransitionOps(state);
    FormatSequenceOps ops;
    ops.stageSdr = [this, &state, primaryFormats, gammaOps](uint32_t format, bool vrrOn) {
        // kFormatXR24 is exempt from the list, which keeps the plain tier open to try. A 10-bit
        // format that is not listed fails before anything is staged.
        if (format != kFormatXR24 && primaryFormats && !wlr_drm_format_set_get(primaryFormats, format)) return false;
        // Off is staged as well as on: the state is shared, so a tier without VRR has to overwrite
        // the value an earlier tier left.
        if (wlrOutput->adaptive_sync_supported) wlr_output_state_set_adaptive_sync_enabled(&state, vrrOn);
        stageGammaForOutputMode(GammaOutputMode::Sdr, gammaOps);
        wlr_output_state_set_render_format(&state, format);
        if (colorChangeNeedsModeset(*wlrOutput, format, false)) state.allow_reconfiguration = true;
        return true;
    };
    ops.stageHdr = [this, &state, primaryFormats, gammaOps](uint32_t format, bool vrrOn) {
        // Unlike in stageSdr, no format is exempt from the list here.
        if (primaryFormats && !wlr_drm_format_set_get(primaryFormats, format)) return false;
        if (wlrOutput->adaptive_sync_supported) wlr_output_state_set_adaptive_sync_enabled(&state, vrrOn);
        stageGammaForOutputMode(GammaOutputMode::Hdr, gammaOps);
        // Staged anew each time: a failed HDR tier of an earlier run of
        // the ladder cleared it.
        std::string_view reason;
        if (!stageHdrDescription(state, reason)) return false;
        wlr_output_state_set_render_format(&state, format);
        // Going from 10-bit SDR to HDR may keep the format XR30, yet it counts as a change,
        // because the image description is new.
        if (colorChangeNeedsModeset(*wlrOutput, format, true)) state.allow_reconfiguration = true;
        return true;
    };
    ops.test = [this, &state, keptLiveMode] {
        // With the live mode kept, the output's own swapchain is first fitted to the staged
        // format. If that fails, so does the tier, before the backend is asked.
        if (keptLiveMode && !wlr_output_configure_primary_swapchain(wlrOutput, &state, &wlrOutput->swapchain))
            return false;
        return wlr_output_test_state(wlrOutput, &state);
    };
    ops.commit = [this, &state, full] { return commitConfiguredFrame(state, full); };
    // This stages a null description and does not unstage the field, so the next commit also
    // removes HDR from an output that shows it.
    ops.clearHdr = [&state] { wlr_output_state_set_image_description(&state, nullptr); };
    ops.setMode = [&state](wlr_output_mode* mode) { wlr_output_state_set_mode(&state, mode); };
    ops.reportModeFallback = [this](const std::string& requested, wlr_output_mode* mode) {
        warnModeFallback(wlrOutput->name, requested, mode);
    };
    ops.reportVrrFallback = [this](FormatTier tier) { warnVrrFallback(wlrOutput->name, tier); };
    return ops;
}

// One tier's commit: a real frame of the scene built into a copy of the
// staged state, under an opaque mask while the output may not show what it
// holds (locked, or not yet placed in the layout).
FormatCommitResult Output::commitConfiguredFrame(const wlr_output_state& state, bool full) {
    // The committed bit alone is not enough: after clearHdr it is set with a null description,
    // which means SDR.
    const bool stagedHdr = (state.committed & WLR_OUTPUT_STATE_IMAGE_DESCRIPTION) && state.image_description != nullptr;
    // Set before the build, because the frame is rendered with it. If no tier commits,
    // configuredStateFailed sets it back to what the live state needs.
    wlr_scene_output_set_sdr_white_level(sceneOutput, stagedHdr ? sdrWhite() : 0.0f);
    // Marks everything as changed, so that the frame is drawn whole and not only where the scene
    // moved.
    wlr_damage_ring_add_whole(&sceneOutput->damage_ring);
    markBlurBackgroundDirty();
    // The build adds its buffer to the copy. The staged state stays without one and can be
    // restaged for the next tier.
    wlr_output_state copy;
    wlr_output_state_init(&copy);
    struct CopyGuard {
        wlr_output_state& copy;
        ~CopyGuard() { wlr_output_state_finish(&copy); }
    } copyGuard{copy};
    if (!wlr_output_state_copy(&copy, &state)) return FormatCommitResult::Failed;
    wlr_scene_rect* mask = nullptr;
    if (full && (server.locked || !wlr_output_layout_get(server.outputLayout, wlrOutput))) {
        mask = createConfiguredFrameMask(copy);
        // Without the mask the frame could show what it must hide, so there is no commit at all.
        if (!mask) return FormatCommitResult::Failed;
    }
    struct MaskGuard {
        wlr_scene_rect* mask;
        // Removes the mask on each return, after the frame has been built and committed with it.
        // Earlier removal would leave it out of the picture.
        ~MaskGuard() {
            if (mask) wlr_scene_node_destroy(&mask->node);
        }
    } maskGuard{mask};
    // The frame of a configured state is a frame like any other:
    // captures running now must not see what they may not.
    wlr_scene_output_state_options options{};
    fillCaptureOptions(options, copy);
    if (!wlr_scene_output_build_state(sceneOutput, &copy, &options)) return FormatCommitResult::Failed;
    // A build can succeed without giving a buffer; a configured state without a picture is not
    // committed.
    if (!(copy.committed & WLR_OUTPUT_STATE_BUFFER) || !copy.buffer) {
        kLog.error("output '{}': configured scene state has no buffer", wlrOutput->name);
        return FormatCommitResult::Failed;
    }
    // Read before the commit, so that recordCommit gets the value from before it.
    const bool wasRecovering = asyncRecovering;
    bool committed;
    {
        // The scope covers just the commit and ends before its result is handled.
        SceneCommit scope(*this, copy);
        committed = wlr_output_commit_state(wlrOutput, &copy);
    }
    // Rejected means that the backend refused a finished frame; Failed means that no frame got as
    // far as the backend.
    if (!committed) return FormatCommitResult::Rejected;
    recordCommit(false, wasRecovering);
    return FormatCommitResult::Committed;
}

// What the ladder's run leaves in the output's fallback records, its HDR
// and bit-depth reasons and the log.
bool Output::adoptFormatSequenceResult(const FormatSequenceResult& result, const ConfiguredMode& mode,
                                       const ConfiguredApply& apply) {
    if (result.retriedModeset && mode.keptLiveMode)
        kLog.info("output '{}': backend rejected keeping live mode {}x{}@{}mHz, retried with a modeset",
                  wlrOutput->name, mode.keptLiveMode->width, mode.keptLiveMode->height, mode.keptLiveMode->refresh);
    if (result.fallbackLogged) modeFallbackLogged = true;
    // An aborted run says nothing about HDR itself, so it does not mark HDR as unavailable.
    const bool hdrFailed = apply.wantHdr && !result.aborted && !result.hdrReason.empty();
    if (hdrFailed) hdrAvailable = false;
    // The lines above hold for a failed run too; the records below change only after a commit.
    if (!result.committed) return configuredStateFailed();
    if (result.vrrDisabled) {
        vrrFallbackTier = result.tier;
        vrrFallbackLogged = true;
    } else {
        vrrFallbackTier = FormatTier::Hdr;
        vrrFallbackLogged = false;
    }
    hdrRequestedApplied = apply.wantHdr;
    recordHdrOutcome(apply.wantHdr, result.hdrReason);
    logSelectedRenderFormat();
    // Cleared only when the configured mode itself held. On the fallback mode the flag stays, even
    // across partial applies.
    if (apply.full && !result.usedFallbackMode) modeFallbackLogged = false;
    // A failed apply keeps the old flag, so the next one still knows that a scale has to be
    // undone.
    if (apply.full) scaleOverridden = mode.setScaleOverride;
    // Every staged state carried the gamma decision of its mode.
    gammaPending = false;
    // Wanted but not shown, 10-bit keeps the ladder's reason; in the other cases the record is
    // emptied.
    if (!bitDepthActive() && configuredBitDepth() == 10)
        setBitDepthFallbackReason(result.bitDepthReason);
    else
        setBitDepthFallbackReason({});
    updateSceneSdrWhite();
    server.updateIdleInhibit();
    const int refresh = wlrOutput->refresh;
    kLog.info("output '{}': applied mode={}x{}@{}mHz scale={} transform={}", wlrOutput->name, wlrOutput->width,
              wlrOutput->height, refresh, wlrOutput->scale, static_cast<int>(wlrOutput->transform));
    if (apply.full) updateHdrAvailability(hdrFailed);
    return true;
}

void Output::recordHdrOutcome(bool wantHdr, std::string_view reason) {
    // What the output shows counts before what was wanted. If HDR was wanted, is not active and no
    // reason came, both records stay as they were.
    if (hdrActive()) {
        hdrAvailable = true;
        setHdrFallbackReason({});
    } else if (!wantHdr) {
        setHdrFallbackReason({});
    } else if (!reason.empty()) {
        hdrAvailable = false;
        setHdrFallbackReason(reason);
    }
}

// Named after what the output shows now, not after the tier tried.
void Output::logSelectedRenderFormat() const {
    // Plain 8-bit output matches neither branch and logs nothing.
    if (hdrActive())
        kLog.info("output '{}': selected HDR render format {}", wlrOutput->name, formatName(wlrOutput->render_format));
    else if (bitDepthActive())
        kLog.info("output '{}': selected 10-bit SDR render format {}", wlrOutput->name,
                  formatName(wlrOutput->render_format));
}

// A disabled or powered-off output: the state is committed as it is.
bool Output::commitPlainState(wlr_output_state& state, const ConfiguredApply& apply) {
    // An output that stays on keeps no HDR it no longer wants. A state
    // that turns the output off cannot carry HDR fields (the backend
    // refuses them); the next apply that lights it clears them.
    const bool staysOn = (state.committed & WLR_OUTPUT_STATE_ENABLED) ? state.enabled : wlrOutput->enabled;
    // `state.enabled` has meaning only with its committed bit. A partial apply stages no enable,
    // so the live value decides there: an output still lit loses its HDR here, a dark one is left
    // alone.
    if (!apply.wantHdr && apply.hdrWasActive && staysOn) {
        wlr_output_state_set_image_description(&state, nullptr);
        wlr_output_state_set_render_format(&state, kFormatXR24);
    }
    // No scene frame is built here, and no mode, scale or transform is staged.
    if (!wlr_output_commit_state(wlrOutput, &state)) return configuredStateFailed();
    if (apply.full) modeFallbackLogged = false;
    if (hdrActive()) {
        hdrAvailable = true;
        setHdrFallbackReason({});
    } else if (!apply.wantHdr) {
        setHdrFallbackReason({});
    }
    // An output that is meant to be off has no 10-bit failure to report.
    setBitDepthFallbackReason({});
    updateSceneSdrWhite();
    server.updateIdleInhibit();
    logPlainCommit(apply.rule);
    if (apply.full) updateHdrAvailability(false);
    return true;
}

void Output::logPlainCommit(const OutputRule* r) const {
    // Plain commits happen only when the output is disabled or powered off, so `enabled` here
    // implies powered off.
    if (enabled)
        kLog.info("output '{}': powered off", wlrOutput->name);
    else if (!r && !outputCanAutoEnable(wlrOutput))
        kLog.info("output '{}': not enabled automatically because it has no preferred mode or display identity",
                  wlrOutput->name);
    else
        kLog.info("output '{}': disabled by {}", wlrOutput->name, configuredEnabled() ? "output management" : "config");
}

// Returns false in every case, so that callers can return its result directly. The white level and
// the blur background are renewed because a failed tier may have changed them for a frame that was
// not shown.
bool Output::configuredStateFailed() {
    updateSceneSdrWhite();
    markBlurBackgroundDirty();
    server.updateColorPreferences();
    kLog.error("output '{}': failed to commit configured state", wlrOutput->name);
    return false;
}

} // namespace halvoren
