// The stacking of windows and the windows they are parents of: raising a
// window raises its whole family, children above their parent, and a child
// shares a fullscreen, pinned or carried parent's layer so that it is not
// hidden behind it.

#include "server/scene.hpp"

#include "input/cursor.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

// X11 clients may name each other as parents in a ring: no family is
// followed deeper than this.
constexpr int kMaxTransientDepth = 32;

void raiseFamily(View& view, int depth, const std::vector<std::unique_ptr<View>>& entries) {
    if (view.placementRoot() != &view) return;
    view.syncTransientSceneParent();
    if (view.rootTree) wlr_scene_node_raise_to_top(&view.rootTree->node);
    if (depth >= kMaxTransientDepth) return;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        View* child = it->get();
        if (child != &view && child->transientParent() == &view) raiseFamily(*child, depth + 1, entries);
    }
}

} // namespace

View* View::transientParent() const {
    if (!mapped) return nullptr;
    if (attachParent) return attachParent;
    View* parent = shellParent();
    if (!parent) return nullptr;
    if (workspace && parent->workspace == workspace) return parent;
    const ScratchpadManager* scratchpads = server.scratchpads.get();
    if (scratchpads && scratchpads->contains(this) && scratchpads->contains(parent) &&
        scratchpads->nameFor(this) == scratchpads->nameFor(parent))
        return parent;
    return nullptr;
}

void View::syncTransientSceneParent() {
    if (!mapped || !workspace || pinned() || !rootTree) return;
    if (server.cursor && server.cursor->isDraggingView(this)) return;
    wlr_scene_tree* target = homeTree();
    if (const View* parent = transientParent(); parent && parent->rootTree) {
        wlr_scene_tree* shared = parent->rootTree->node.parent;
        const Output* output = currentOutput();
        if (shared == server.dragPresentationTree ||
            (shared == workspace->fullscreenTree &&
             (tiled || scheduledFullscreen() || !workspace->floatingLayerRaised())) ||
            (output && shared == output->pinnedTree))
            target = shared;
    }
    if (target && rootTree->node.parent != target) setSceneParent(target);
}

void View::raiseTransientTree() { raiseFamily(*this, 0, server.views->entries()); }

void View::raiseToTop() {
    View* top = this;
    int depth = 0;
    for (View* parent = transientParent(); parent && parent != this && depth < kMaxTransientDepth;
         parent = parent->transientParent(), ++depth)
        top = parent;
    top->raiseTransientTree();
    if (Workspace* home = placementRoot()->workspace) home->raiseFloatingLayer();
}

} // namespace halvoren
