// Whether an output wants HDR now and which windows justify it.

#include "output/output_hdr.hpp"

#include <cmath>

#include "output/output.hpp"

#include "server/scene.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

extern "C" {
#include <wlr/render/allocator.h>
#include <wlr/render/drm_format_set.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/rule_records.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"output"};

// An empty result means either no focused window or a window whose rules leave HDR unset. When a
// mode is returned, `window` is never null, and hdrRequested relies on that.
std::optional<HdrMode> focusedHdrRule(const Output& output, View*& window) {
    window = output.focusedWindow();
    if (!window) return std::nullopt;
    return window->resolvedRules().hdr;
}

// Whether the output takes HDR in a 10-bit format: a test commit of each,
// the one already in use first, retried without adaptive sync once it fails.
bool probeHdr(Output& output) {
    wlr_output* wlrOutput = output.wlrOutput;
    wlr_output_state state;
    wlr_output_state_init(&state);
    state.allow_reconfiguration = true;
    wlr_output_state_set_color_transform(&state, nullptr);
    const wlr_output_image_description description =
        makeHdrOutputDescription(wlrOutput->default_primaries, output.hdrStaticMetadata);
    bool available = false;
    if (wlr_output_state_set_image_description(&state, &description)) {
        // The second format is the other of the pair: an output on XB30 tries XB30, then XR30, and
        // an output on anything else starts with XR30.
        const uint32_t order[2] = {wlrOutput->render_format == kFormatXB30 ? kFormatXB30 : kFormatXR30,
                                   wlrOutput->render_format == kFormatXB30 ? kFormatXR30 : kFormatXB30};
        const wlr_drm_format_set* primaryFormats =
            output.server.allocator ? wlr_output_get_primary_formats(wlrOutput, output.server.allocator->buffer_caps)
                                    : nullptr;
        bool vrrStagedOff = false;
        for (uint32_t format : order) {
            // Without a format set there is nothing to filter by, so the test commit alone
            // decides.
            if (primaryFormats && !wlr_drm_format_set_get(primaryFormats, format)) continue;
            wlr_output_state_set_render_format(&state, format);
            available = wlr_output_test_state(wlrOutput, &state);
            if (!available && !vrrStagedOff && wlrOutput->adaptive_sync_supported &&
                wlrOutput->adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED) {
                wlr_output_state_set_adaptive_sync_enabled(&state, false);
                // Adaptive sync stays off in the staged state from here on. If the first format
                // fails both with and without it, the second is tested once, without it.
                vrrStagedOff = true;
                available = wlr_output_test_state(wlrOutput, &state);
            }
            if (available) break;
        }
    }
    wlr_output_state_finish(&state);
    return available;
}

constexpr std::string_view kNoPq = "display does not advertise PQ";
constexpr std::string_view kNoBt2020 = "display does not advertise BT.2020 primaries";
constexpr std::string_view kNoOutputTransform = "renderer lacks FP16 output transform";
constexpr std::string_view kStageFailed = "failed to stage HDR image description";

// The display's own primaries, when they make a usable gamut.
bool primariesUsable(const wlr_color_primaries& p) {
    const wlr_color_cie1931_xy points[] = {p.red, p.green, p.blue, p.white};
    for (const auto& c : points)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || c.x < 0 || c.y < 0 || c.x + c.y > 1) return false;
    // Twice the signed area of the red, green, blue triangle; the sign only tells the winding, so
    // the magnitude is compared. Primaries (0.64, 0.33), (0.30, 0.60), (0.15, 0.06) give about
    // 0.224, while points on one line or all zero give 0 and are refused.
    const double area = (p.green.x - p.red.x) * (p.blue.y - p.red.y) - (p.blue.x - p.red.x) * (p.green.y - p.red.y);
    return std::fabs(area) > 1e-6 && p.white.x > 0 && p.white.y > 0;
}

} // namespace

wlr_output_image_description makeHdrOutputDescription(const wlr_color_primaries* primaries,
                                                      const std::optional<HdrStaticMetadata>& metadata) {
    wlr_output_image_description d{};
    d.primaries = WLR_COLOR_NAMED_PRIMARIES_BT2020;
    d.transfer_function = WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;
    // The signal itself is encoded in BT.2020 either way; the display's own gamut only goes into
    // the mastering metadata, with BT.2020 standing in when it is missing or unusable.
    if (primaries && primariesUsable(*primaries))
        d.mastering_display_primaries = *primaries;
    else
        wlr_color_primaries_from_named(&d.mastering_display_primaries, WLR_COLOR_NAMED_PRIMARIES_BT2020);
    // Without metadata the luminance fields keep the zeros from the initialisation above.
    if (metadata) {
        d.mastering_luminance.min = metadata->minLuminance;
        d.mastering_luminance.max = metadata->maxLuminance;
        d.max_cll = metadata->maxLuminance;
        d.max_fall = metadata->maxFrameAverageLuminance;
    }
    return d;
}

// Reduces a gamma ramp to one gain per channel, taken from the channel's last entry. The ramp
// holds three runs of `size` entries one after another. A last entry of 52428 gives 52428 / 65535
// = 0.8; a missing or empty ramp gives 1 for all three.
std::array<float, 3> hdrWhitePointFromGamma(const uint16_t* ramp, size_t size) {
    std::array<float, 3> gains{1, 1, 1};
    if (!ramp || size == 0) return gains;
    for (size_t channel = 0; channel < 3; ++channel) {
        const uint16_t* entries = ramp + channel * size;
        // Two ways of building a linear ramp count as identity, within one unit of rounding. With
        // 256 entries the first ends at 65535 and the second at 65280; taking the latter's last
        // entry as a gain would dim an untouched channel to about 0.996.
        auto identity = [&](double full, double steps) {
            for (size_t j = 0; j < size; ++j)
                if (std::fabs(entries[j] - std::trunc(static_cast<double>(j) * full / steps)) > 1.0) return false;
            return true;
        };
        // A single entry has no slope to compare, and size - 1 would be a zero divisor, so that
        // entry goes straight to being the gain.
        if (size > 1 &&
            (identity(65535.0, static_cast<double>(size - 1)) || identity(65536.0, static_cast<double>(size))))
            continue;
        gains[channel] = static_cast<float>(entries[size - 1]) / 65535.0f;
    }
    return gains;
}

// A null control resets the gains to 1, so this also serves to undo an earlier ramp.
void Output::updateSceneHdrWhitePoint(wlr_gamma_control_v1* control) {
    if (!sceneOutput) return;
    const std::array<float, 3> gains =
        control ? hdrWhitePointFromGamma(control->table, control->ramp_size) : hdrWhitePointFromGamma(nullptr, 0);
    wlr_scene_output_set_hdr_white_point(sceneOutput, gains[0], gains[1], gains[2]);
}

// In Sdr mode a ramp that cannot be applied leaves the transform cleared and returns false. In Hdr
// mode the ramp is never tried and clearing the transform counts as success.
bool stageGammaForOutputMode(GammaOutputMode mode, const GammaTransitionOps& ops) {
    if (mode == GammaOutputMode::Sdr && ops.applyGammaRamp()) return true;
    ops.clearColorTransform();
    return mode == GammaOutputMode::Hdr;
}

View* Output::focusedWindow() const {
    wlr_surface* focused = server.seatFocusedSurface();
    if (!focused) return nullptr;
    // Focus may be on a subsurface, so the lookup starts from its root surface.
    View* view = View::fromSurface(wlr_surface_get_root_surface(focused));
    if (!view || !view->mapped || view->currentOutput() != this) return nullptr;
    return view;
}

// An empty result means that nothing here rules HDR out. The reasons are views of string
// constants, so they stay valid after the call.
std::string_view Output::hdrUnsupportedReason() const {
    if (!(wlrOutput->supported_transfer_functions & WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ)) return kNoPq;
    if (!(wlrOutput->supported_primaries & WLR_COLOR_NAMED_PRIMARIES_BT2020)) return kNoBt2020;
    if (!server.renderer || !server.renderer->features.output_color_transform) return kNoOutputTransform;
    return {};
}

// On success `reason` is left empty, overwriting whatever the caller had in it.
bool Output::stageHdrDescription(wlr_output_state& state, std::string_view& reason) const {
    reason = hdrUnsupportedReason();
    if (!reason.empty()) return false;
    const wlr_output_image_description description =
        makeHdrOutputDescription(wlrOutput->default_primaries, hdrStaticMetadata);
    if (!wlr_output_state_set_image_description(&state, &description)) {
        reason = kStageFailed;
        return false;
    }
    return true;
}

// Availability starts out false and must be shown again on each call. An output already in HDR
// proves it without a test commit; with `skipProbe` set, any other output stays unavailable.
void Output::updateHdrAvailability(bool skipProbe) {
    hdrAvailable = false;
    if (!wlrOutput->enabled || !enabled || !hdrUnsupportedReason().empty()) return;
    if (hdrActive()) {
        hdrAvailable = true;
        return;
    }
    if (skipProbe) return;
    hdrAvailable = probeHdr(*this);
    if (hdrAvailable && hdrRequested()) {
        // Marks the request as not yet applied, so that comparing it with hdrRequested shows a
        // difference and the full frame takes up a wish that had to wait for availability.
        hdrRequestedApplied = false;
        scheduleFullFrame();
    }
}

HdrMode Output::hdrMode() const {
    const OutputRule* r = rule();
    return r ? r->hdr : HdrMode::Off;
}

// Reads the state the output has now, whereas hdrRequested tells what is wanted; the two can
// differ until a commit.
bool Output::hdrActive() const { return wlrOutput && wlrOutput->image_description != nullptr; }

SdrTransfer Output::configuredSdrTransfer() const {
    const OutputRule* r = rule();
    return r ? r->sdr_transfer : SdrTransfer::Gamma22;
}

// A rule on the focused window replaces the output's mode altogether: with the output On and the
// window's rule Off, the answer is false. Otherwise the Auto and Fullscreen modes answer from the
// stored candidates, which are only as fresh as the last refreshHdrCandidates or forgetHdrView.
bool Output::hdrRequested() const {
    View* window = nullptr;
    if (std::optional<HdrMode> mode = focusedHdrRule(*this, window)) {
        switch (*mode) {
        case HdrMode::On: return true;
        case HdrMode::Auto: return autoHdrEligible(window);
        case HdrMode::Fullscreen: return window->inFullscreen();
        case HdrMode::Off: return false;
        }
    }
    switch (hdrMode()) {
    case HdrMode::On: return true;
    case HdrMode::Auto: return autoHdrCandidate != nullptr;
    case HdrMode::Fullscreen: return fullscreenHdrCandidate;
    case HdrMode::Off: return false;
    }
    return false;
}

// A shown fullscreen window of this output whose surfaces need HDR.
bool Output::autoHdrEligible(const View* view) const {
    // The first test rejects a null view, so it must come before the view is dereferenced.
    return showsFullscreenWindow(view) && server.surfaceTreeHdrDescription(view->rootSurface()) != nullptr;
}

bool Output::automaticHdrAvailable() const {
    if (!wlrOutput || !wlrOutput->enabled || !enabled || !hdrAvailable) return false;
    View* window = nullptr;
    const std::optional<HdrMode> focusedMode = focusedHdrRule(*this, window);
    return focusedMode.value_or(hdrMode()) == HdrMode::Auto;
}

void Output::updateHdr() {
    // Must come before the comparison below, because hdrRequested reads the candidates.
    refreshHdrCandidates();
    if (wlrOutput && wlrOutput->enabled && hdrRequested() != hdrRequestedApplied) scheduleFullFrame();
    server.updateColorPreferences();
}

void Output::refreshHdrCandidates() {
    switch (hdrMode()) {
    case HdrMode::Fullscreen:
        autoHdrCandidate = nullptr;
        fullscreenHdrCandidate = hasFullscreenView(nullptr);
        break;
    case HdrMode::Auto:
        fullscreenHdrCandidate = false;
        // A candidate that still qualifies is kept, so a second HDR window does not displace it.
        // Only when it stops qualifying, or there is none, are the views scanned for the first
        // match. The stored pointer is dereferenced here, so forgetHdrView has to clear it before
        // its view goes away.
        if (!autoHdrEligible(autoHdrCandidate)) {
            autoHdrCandidate = nullptr;
            if (server.views)
                for (const auto& view : server.views->entries())
                    if (autoHdrEligible(view.get())) {
                        autoHdrCandidate = view.get();
                        break;
                    }
        }
        break;
    case HdrMode::On:
    case HdrMode::Off:
        autoHdrCandidate = nullptr;
        fullscreenHdrCandidate = false;
        break;
    }
}

// Leaves the given view out even if its workspace still lists it. No replacement for an Auto
// candidate is sought here; the next refreshHdrCandidates does that.
void Output::forgetHdrView(const View* view) {
    if (hdrMode() == HdrMode::Fullscreen && !hasFullscreenView(view)) fullscreenHdrCandidate = false;
    if (autoHdrCandidate == view) autoHdrCandidate = nullptr;
    if (wlrOutput && wlrOutput->enabled && hdrRequested() != hdrRequestedApplied) scheduleFullFrame();
    server.updateColorPreferences();
}

void Output::setHdrFallbackReason(std::string_view reason) {
    // A reason that persists is logged once. An empty reason is stored silently, so the same
    // failure is logged again if it returns after HDR has worked.
    if (reason == hdrFallbackReason) return;
    hdrFallbackReason = reason;
    if (!reason.empty()) kLog.warn("output '{}': HDR unavailable: {}", wlrOutput->name, reason);
}

} // namespace halvoren
