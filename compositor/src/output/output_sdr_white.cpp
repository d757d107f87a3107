// The SDR reference white of an output and its live override.

#include "output/output.hpp"

#include "server/scene.hpp"
#include "server/server.hpp"

extern "C" {
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
}

#include "config/rule_records.hpp"

namespace halvoren {
namespace {

// The reference white of SDR content without an output rule, in cd/m2.
constexpr float kDefaultSdrWhite = 203.0f;

} // namespace

float Output::sdrWhite() const {
    if (runtimeSdrWhite) return *runtimeSdrWhite;
    const OutputRule* r = rule();
    return r ? r->sdr_white : kDefaultSdrWhite;
}

void Output::updateSceneSdrWhite() {
    if (!sceneOutput) return;
    wlr_scene_output_set_sdr_white_level(sceneOutput, hdrActive() ? sdrWhite() : 0.0f);
    updateSceneHdrWhitePoint(server.gammaControlManager
                                 ? wlr_gamma_control_manager_v1_get_control(server.gammaControlManager, wlrOutput)
                                 : nullptr);
}

void Output::setRuntimeSdrWhite(float nits) {
    if (runtimeSdrWhite && *runtimeSdrWhite == nits) return;
    runtimeSdrWhite = nits;
    wlr_log(WLR_INFO, "output '%s': live SDR white %g cd/m2", wlrOutput->name, static_cast<double>(nits));
    updateSceneSdrWhite();
    markBlurBackgroundDirty();
    server.updateColorPreferences();
    wlr_output_schedule_frame(wlrOutput);
}

} // namespace halvoren
