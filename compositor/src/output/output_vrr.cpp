// Variable refresh: whether an output wants adaptive sync now, and
// switching it to match.

#include "output/output.hpp"

#include "server/server.hpp"
#include "server/wlr_color.hpp"
#include "view/view.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/rule_records.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"output"};

} // namespace

// A rule on the focused window outranks the output's own rule: with Disabled on the window, VRR
// stays off even where the output says Always. Without a focused window, or where its rules leave
// vrr unset, the output's rule decides, and an output without a rule counts as Disabled.
bool Output::configuredVrrEnabled() const {
    if (View* window = focusedWindow()) {
        if (const std::optional<VrrMode> mode = window->resolvedRules().vrr) {
            switch (*mode) {
            case VrrMode::Always: return true;
            case VrrMode::Fullscreen: return window->inFullscreen();
            case VrrMode::Disabled: return false;
            }
        }
    }
    const OutputRule* r = rule();
    switch (r ? r->vrr : VrrMode::Disabled) {
    case VrrMode::Always: return true;
    case VrrMode::Fullscreen: return hasFullscreenView(nullptr);
    case VrrMode::Disabled: return false;
    }
    return false;
}

void Output::updateVrr() {
    // An output whose display is going away (its listeners are gone) takes no more commits.
    if (!destroyListener_.connected()) return;
    if (!wlrOutput->adaptive_sync_supported || !wlrOutput->enabled) return;
    const bool wanted = configuredVrrEnabled();
    // Compared with the status the output reports rather than with a remembered wish: a call that
    // would change nothing makes no commit, and a switch that failed is tried again at the next
    // call.
    if (wanted == (wlrOutput->adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED)) return;
    wlr_output_state state;
    wlr_output_state_init(&state);
    wlr_output_state_set_adaptive_sync_enabled(&state, wanted);
    const bool committed = wlr_output_commit_state(wlrOutput, &state);
    // Finished before the result is looked at, so the failing path releases the state as well.
    wlr_output_state_finish(&state);
    if (!committed) {
        kLog.warn("output '{}': failed to {} VRR", wlrOutput->name, wanted ? "enable" : "disable");
        return;
    }
    kLog.info("output '{}': VRR {}", wlrOutput->name, wanted ? "enabled" : "disabled");
    server.updateOutputManagerConfig();
}

} // namespace halvoren
