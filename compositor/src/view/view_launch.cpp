// Launch placement: a window whose program the compositor launched opens on
// the workspace the launch was made from, for as long as the launch's
// activation token allows, and an activation that arrives before the window
// maps waits for the mapping.

#include <string>

#include <wayland-server-core.h>

#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

bool View::assignLaunchOrigin(std::string_view token, std::shared_ptr<WorkspaceLaunchAnchor> anchor,
                              uint32_t timeoutMs) {
    if (!anchor || token.empty() || !anchor->workspace) return false;
    if (mapped || mapBegun || launchPlacementActive || launchActivationToken) return false;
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
    launchActivationToken = std::string(token);
    launchPlacementTimer = timer;
    launchPlacementActive = true;
    return true;
}

void View::clearLaunchPlacement(bool dropToken) {
    if (launchPlacementTimer) wl_event_source_remove(launchPlacementTimer);
    launchPlacementTimer = nullptr;
    if (launchAnchor && launchPlacementActive && launchAnchor->pendingViews > 0) --launchAnchor->pendingViews;
    launchAnchor.reset();
    launchWorkspaceId.clear();
    launchPlacementActive = false;
    if (dropToken) launchActivationToken.reset();
}

bool View::cancelLaunchOrigin(std::string_view token) {
    if (!launchActivationToken || *launchActivationToken != token) return false;
    clearLaunchPlacement(true);
    return true;
}

bool View::consumeLaunchActivation(std::string_view token) {
    if (!launchActivationToken || *launchActivationToken != token) return false;
    launchActivationToken.reset();
    return !(mapBegun && !mapped);
}

Workspace* View::launchWorkspace() const {
    return launchPlacementActive && launchAnchor ? launchAnchor->workspace : nullptr;
}

void View::deferActivation(bool trusted) {
    deferredActivationPending = true;
    deferredActivationTrusted = trusted;
}

int View::onLaunchPlacementTimeout(void* data) {
    auto* self = static_cast<View*>(data);
    self->clearLaunchPlacement(true);
    return 0;
}

} // namespace halvoren
