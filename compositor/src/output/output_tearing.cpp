// Which window of an output may be shown with asynchronous (tearing) page
// flips, and what keeps a frame that wants it on a synchronised flip.

#include <optional>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_tearing_control_v1.h>
}

#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// A shown fullscreen window of the output whose fullscreen is settled both
// ways: told to the client and drawn by it. Unlike the other questions of
// fullscreen (variable refresh, HDR, the hot corners), which hold from the
// moment it is told until the client draws its end, a flip torn in
// between would tear a frame of another size than the output's.
bool qualifiesForTearing(const View* view, const Output& output) {
    return output.showsFullscreenWindow(view) && view->scheduledFullscreen() && view->currentFullscreen();
}

} // namespace

// The window's resolved rules answer: the state they match is its own, the
// start-up period ends with the server's timer, and nothing is matched anew
// while neither changes.
std::optional<bool> tearingRuleOverride(View& view) { return view.tearingRuleOverride(); }

View* Output::tearingCandidate() const {
    if (!workspaceGroup || !workspaceGroup->active) return nullptr;
    Workspace* workspace = workspaceGroup->active;
    if (qualifiesForTearing(workspace->focused, *this)) return workspace->focused;
    for (View* view : workspace->views)
        if (qualifiesForTearing(view, *this)) return view;
    return nullptr;
}

bool clientTearingHintAsync(const Server& server, const View* view) {
    if (!view || !server.tearingControlManager) return false;
    wlr_surface* surface = view->rootSurface();
    if (!surface) return false;
    return wlr_tearing_control_manager_v1_surface_hint_from_surface(server.tearingControlManager, surface) ==
           WP_TEARING_CONTROL_V1_PRESENTATION_HINT_ASYNC;
}

bool Output::clientTearingHintAsync(const View* view) const { return halvoren::clientTearingHintAsync(server, view); }

bool Output::tearingEligible(View* view) const {
    if (!view || view != tearingCandidate()) return false;
    if (!configuredTearingAllowed()) return false;
    if (std::optional<bool> forced = view->tearingRuleOverride()) return *forced;
    return clientTearingHintAsync(view);
}

bool Output::tearingRequested() const { return tearingEligible(tearingCandidate()); }

std::optional<bool> Output::lastPresentationVsync() const {
    if (!lastPresentFlagsKnown || lastPresentFlags == 0) return std::nullopt;
    return (lastPresentFlags & WLR_OUTPUT_PRESENT_VSYNC) != 0;
}

void Output::resetTearingState() {
    tearingFallbackReason.clear();
    asyncRecovering = false;
    if (wlrOutput) wlr_output_schedule_frame(wlrOutput);
}

int Output::externalRenderLocks() const {
    if (!wlrOutput) return 0;
    return wlrOutput->attach_render_locks - (renderLocked ? 1 : 0);
}

bool Output::decideTearing(bool animating) {
    // Wanted is what eligibility asks of the candidate: the output allows
    // tearing, and the window rule or else the client's hint says async.
    View* candidate = tearingCandidate();
    bool wanted = false;
    if (candidate && configuredTearingAllowed()) {
        std::optional<bool> forced = candidate->tearingRuleOverride();
        wanted = forced ? *forced : clientTearingHintAsync(candidate);
    }
    if (!wanted) {
        tearingFallbackReason.clear();
        return false;
    }
    struct Blocker {
        bool holds;
        const char* reason;
    };
    const Blocker blockers[] = {
        {server.locked, "session locked"},
        {server.overviewActive(), "overview active"},
        {server.configBannerShown(), "configuration banner visible"},
        {server.cheatsheetVisible(), "cheatsheet visible"},
        {server.quitConfirmShown(), "quit confirmation visible"},
        {animating, "output animation active"},
        {externalRenderLocks() > 0, "output capture active"},
        {asyncRecovering, "recovering from failed async commit"},
    };
    for (const Blocker& blocker : blockers) {
        if (blocker.holds) {
            tearingFallbackReason = blocker.reason;
            return false;
        }
    }
    tearingFallbackReason.clear();
    return true;
}

} // namespace halvoren
