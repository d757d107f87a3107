// Show desktop: every window of the workspace is minimized, the focused one
// last; when nothing is left to minimize they all come back and the window
// that had focus gets it again.

#include <algorithm>
#include <vector>

#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

void Workspace::toggleShowDesktop() {
    std::vector<View*> order = views;
    if (auto it = std::find(order.begin(), order.end(), focused); it != order.end())
        std::rotate(it, it + 1, order.end());
    View* hadFocus = focused;
    bool minimizedAny = false;
    for (View* view : order)
        if (!view->minimized && view->requestMinimize()) minimizedAny = true;
    if (minimizedAny) {
        showDesktopFocus = hadFocus;
        return;
    }
    View* latest = nullptr;
    const std::vector<View*> current = views;
    for (View* view : current) {
        if (!view->mapped || !view->minimized) continue;
        view->setMinimized(false);
        if (!latest || view->minimizeSerial > latest->minimizeSerial) latest = view;
    }
    View* remembered = showDesktopFocus;
    showDesktopFocus = nullptr;
    FocusManager& focus = *group->server.focusManager;
    if (remembered && remembered->mapped && !remembered->minimized && remembered->placementRoot()->workspace == this)
        focus.focusView(remembered, FocusReason::Directional);
    else if (!focused && latest)
        focus.focusView(latest, FocusReason::Directional);
}

void Workspace::forgetShowDesktopFocus(const View* view) {
    if (showDesktopFocus == view) showDesktopFocus = nullptr;
}

} // namespace halvoren
