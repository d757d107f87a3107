// Which window of an output may be shown with asynchronous (tearing) page
// flips, and what keeps a frame that wants it on a synchronised flip.

#include <optional>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_tearing_control_v1.h>
}

#include "config/config_enums.hpp"
#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The tearing key of the window rules that match the window as it is now.
std::optional<bool> windowTearingOverride(const View& view) {
    WindowRuleState state;
    state.isFocused = view.workspace && view.workspace->focused == &view;
    state.isFloating = !view.tiled;
    state.isPinned = view.pinned;
    state.isScratchpad = view.inScratchpad;
    auto text = [](const char* value) -> std::optional<std::string_view> {
        if (!value) return std::nullopt;
        return std::string_view(value);
    };
    std::optional<std::string_view> tag;
    if (view.xdgTag) tag = *view.xdgTag;
    return resolveWindowRules(config(), text(view.appId()), text(view.title()), tag,
                              static_cast<ContentType>(view.contentType), state, 0)
        .tearing;
}

bool qualifiesForTearing(const View* view, const Output* output) {
    return view && view->mapped && view->placementRoot()->onActiveWorkspace && view->currentOutput() == output &&
           view->layoutFullscreen() && view->currentFullscreen();
}

} // namespace

std::optional<bool> tearingRuleOverride(const View& view) { return windowTearingOverride(view); }

View* Output::tearingCandidate() const {
    if (!workspaceGroup || !workspaceGroup->active) return nullptr;
    Workspace* workspace = workspaceGroup->active;
    if (qualifiesForTearing(workspace->focused, this)) return workspace->focused;
    for (View* view : workspace->views)
        if (qualifiesForTearing(view, this)) return view;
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
    if (std::optional<bool> forced = windowTearingOverride(*view)) return *forced;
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
        std::optional<bool> forced = windowTearingOverride(*candidate);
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
