// Where an output's fullscreen windows sit in the scene: above the top
// layer while one covers the whole output, else just above the workspaces
// so that panels stay visible over a window that does not fill the screen.

#include <algorithm>

#include "server/scene.hpp"

#include "output/output.hpp"
#include "view/focus_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

// One hidden behind its tab or minimized holds nothing of the output.
bool Output::showsFullscreenWindow(const View* view) const {
    return view && view->shownWherePlaced() && view->currentOutput() == this && view->inFullscreen();
}

bool Output::hasFullscreenView(const View* except) const {
    const Workspace* active = workspaceGroup ? workspaceGroup->active : nullptr;
    if (!active) return false;
    return std::ranges::any_of(active->views,
                               [&](const View* view) { return view != except && showsFullscreenWindow(view); });
}

// Where the fullscreen tree goes is a question of what the scene draws,
// not of the shown rule: the box a fullscreen window is presented in, and
// whether its tree is drawn at all (one whose opening waits for its layout
// is shown by the rule, and not drawn yet).
bool Output::fullscreenCoversOutput() const {
    const Workspace* active = workspaceGroup ? workspaceGroup->active : nullptr;
    const wlr_box box = layoutBox();
    if (!active || box.width < 1 || box.height < 1) return false;
    for (const View* view : active->views) {
        if (!view->mapped || !view->inFullscreen() || !view->presented()) continue;
        const wlr_box& shown = view->presentedBox;
        if (shown.x <= box.x && shown.y <= box.y && shown.x + shown.width >= box.x + box.width &&
            shown.y + shown.height >= box.y + box.height)
            return true;
    }
    return false;
}

void Output::updateFullscreenStack() {
    if (server.locked || server.overviewActive() || !fullscreenTree) return;
    const bool covers = fullscreenCoversOutput();
    if (covers) {
        if (fullscreenTree->node.parent != server.fullscreenTree)
            wlr_scene_node_reparent(&fullscreenTree->node, server.fullscreenTree);
    } else if (workspaceTree) {
        if (fullscreenTree->node.parent != server.workspaceTree)
            wlr_scene_node_reparent(&fullscreenTree->node, server.workspaceTree);
        wlr_scene_node_place_above(&fullscreenTree->node, &workspaceTree->node);
    }
    if (covers == fullscreenCovers) return;
    fullscreenCovers = covers;
    // A top-layer launcher covered by the fullscreen window, or uncovered,
    // gives the keyboard up or takes it back.
    if (server.focusManager) server.focusManager->refreshLayerFocus(this);
}

} // namespace halvoren
