// Launch placement: a window whose program the compositor launched opens on
// the workspace the launch was made from, for as long as the launch's
// activation token allows, and an activation that arrives before the window
// maps waits for the mapping.

#include <string>

#include <wayland-server-core.h>

#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

bool View::assignLaunchOrigin(std::string_view token, std::shared_ptr<WorkspaceLaunchAnchor> anchor, uint32_t timeoutMs,
                              std::string scratchpad) {
    if (!anchor || token.empty() || !anchor->workspace) return false;
    if (mapped || mapBegun_ || launchPlacementActive_ || launchActivationToken) return false;
    wl_event_source* timer = nullptr;
    if (timeoutMs != 0) {
        timer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onLaunchPlacementTimeout, this);
        if (!timer) return false;
        if (wl_event_source_timer_update(timer, static_cast<int>(timeoutMs)) != 0) {
            wl_event_source_remove(timer);
            return false;
        }
    }
    launchWorkspaceId = anchor->workspace->id;
    launchAnchor = std::move(anchor);
    ++launchAnchor->pendingViews;
    launchScratchpad = std::move(scratchpad);
    launchActivationToken = std::string(token);
    launchPlacementTimer = timer;
    launchPlacementActive_ = true;
    // A workspace held back for the launch comes back for its window.
    launchAnchor->workspace->group->restoreLaunchWorkspace(*launchAnchor->workspace);
    return true;
}

void View::clearLaunchPlacement(LaunchOutcome outcome) {
    const bool abandoned = outcome == LaunchOutcome::Abandoned;
    WorkspaceGroup* group = launchAnchor && launchAnchor->workspace ? launchAnchor->workspace->group : nullptr;
    if (launchPlacementTimer) wl_event_source_remove(launchPlacementTimer);
    launchPlacementTimer = nullptr;
    if (launchAnchor && launchPlacementActive_ && launchAnchor->pendingViews > 0) --launchAnchor->pendingViews;
    launchAnchor.reset();
    launchScratchpad.clear();
    launchWorkspaceId.clear();
    launchPlacementActive_ = false;
    if (abandoned) launchActivationToken.reset();
    // A workspace held for the launch may go now that nothing waits for it.
    if (abandoned && group && !server.stopping) group->reconcileDynamic();
}

bool View::cancelLaunchOrigin(std::string_view token) {
    if (!launchActivationToken || *launchActivationToken != token) return false;
    clearLaunchPlacement(LaunchOutcome::Abandoned);
    return true;
}

bool View::consumeLaunchActivation(std::string_view token) {
    if (!launchActivationToken || *launchActivationToken != token) return false;
    launchActivationToken.reset();
    return !(mapBegun_ && !mapped);
}

Workspace* View::launchWorkspace() const {
    return launchPlacementActive_ && launchAnchor ? launchAnchor->workspace : nullptr;
}

void View::deferActivation(bool trusted) {
    // An untrusted request never takes the place of a trusted one.
    if (!trusted && deferredActivation_ != DeferredActivation::None) return;
    deferredActivation_ = trusted ? DeferredActivation::Trusted : DeferredActivation::Untrusted;
}

bool View::inheritScratchpadFromParent(bool tiledNow) {
    if (!mapped || !server.scratchpads || server.scratchpads->contains(this)) return false;
    const ResolvedWindowRule& opening = rules->openingRules;
    if (opening.defaultScratchpad || opening.defaultWorkspace || opening.defaultPinned == true) return false;
    View* parent = shellParent();
    if (!parent) return false;
    ScratchpadManager::AutomaticAdmission admission;
    admission.homeOutput = workspace ? &workspace->group->output : currentOutput();
    admission.homeWorkspace = workspace;
    admission.refocusOutput = server.scratchpads->outputFor(parent);
    admission.tiled = tiledNow;
    admission.replaceHome = true;
    return server.scratchpads->assignFromParent(this, parent, admission);
}

int View::onLaunchPlacementTimeout(void* data) {
    auto* self = static_cast<View*>(data);
    self->clearLaunchPlacement(LaunchOutcome::Abandoned);
    return 0;
}

} // namespace halvoren
