// What an output's frames owe screen capture: a capture frame without the
// in-place effects the configuration keeps out of captures, or without the
// windows that protect their content, while others hold the output's render
// lock to copy its frames; and a finished render before the buffer goes to a
// client that asked for the frame itself.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_export_dmabuf_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "scene/capture_exclusion.h"

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {

bool Output::effectCapturePending(int locks) const {
    if (locks <= 0 || config().effects.in_capture) return false;
    const EffectRegistry* registry = effectRegistry();
    return registry && (registry->hasSurfaceProgram() || registry->requirementCounts()[1] != 0);
}

bool Output::captureExclusionPending(int locks) const {
    return locks > 0 && server.scene && brivelfx_scene_has_capture_exclusion(server.scene);
}

void Output::fillCaptureOptions(wlr_scene_output_state_options& options, const wlr_output_state& state) {
    const int locks = externalRenderLocks();
    const bool hdr =
        (state.committed & WLR_OUTPUT_STATE_IMAGE_DESCRIPTION) ? state.image_description != nullptr : hdrActive();
    options.hdr_capture = locks > 0 && hdr;
    options.effect_capture = effectCapturePending(locks);
    options.capture_exclusion = captureExclusionPending(locks);
    capturePending = capturePending || options.effect_capture || options.capture_exclusion;
    options.external_reader = frameExportPending();
}

// An export-dmabuf frame stays in the manager's list until a commit of its
// output answers it: it takes that commit's buffer and hands it to its
// client as it is, so a buffer without fences (a memory file) must be drawn
// through before the commit.
bool Output::frameExportPending() const {
    if (!server.exportDmabufManager || !wlrOutput) return false;
    wlr_export_dmabuf_frame_v1* frame;
    wl_list_for_each(frame, &server.exportDmabufManager->frames, link) {
        if (frame->output == wlrOutput) return true;
    }
    return false;
}

void Output::releaseCaptureWhenDone() {
    const int locks = externalRenderLocks();
    if (capturePending && !effectCapturePending(locks) && !captureExclusionPending(locks)) {
        scheduleEffectCaptureRelease();
        capturePending = false;
    }
}

void Output::scheduleEffectCaptureRelease() {
    if (!capturePending || server.stopping || !sessionAllowsFrames()) return;
    wlr_output_schedule_frame(wlrOutput);
}

} // namespace halvoren
