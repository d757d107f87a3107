// Follow-ups the window actions share: warping the pointer to a window and re-evaluating hover focus.

#include "keybinds/action_support.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

namespace halvoren {

bool maybeWarpCursorToWindow(Server& server, View* view) {
    // The open overview, also while it closes, keeps the pointer where it is.
    if (!view || !server.cursor || !config().input.cursor.followsFocus ||
        (server.overview && server.overview->isOpen()))
        return false;
    return server.cursor->warpToView(*view);
}

void invalidateHoverFocusAfterSceneChange(Server& server, bool changed) {
    if (changed && server.cursor && config().input.focus.followsMouse) server.cursor->hoverFocusStale = true;
}

void focusFromAction(Server& server, View* view) {
    if (!view || !server.focusManager) return;
    server.focusManager->focusView(view, FocusReason::Directional);
    maybeWarpCursorToWindow(server, view);
}

} // namespace halvoren
