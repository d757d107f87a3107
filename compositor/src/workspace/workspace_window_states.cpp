// The state toggles a workspace applies to its focused window.

#include "server/scene.hpp"

#include "output/output.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

bool Workspace::toggleFocusedFullscreen() {
    View* view = focused;
    if (!view || !view->mapped) return false;
    // A floating window shown above the fullscreen one because it has the
    // focus is the one the user means.
    const bool shownAboveFullscreen = !view->tiled && floatingRaised;
    if (!view->placementRoot()->pinned() && !view->scheduledFullscreen() && !shownAboveFullscreen && fullscreenTree) {
        // Another fullscreen window covering the focused one leaves
        // fullscreen first, so the toggle never stacks two of them.
        const wlr_box output = group->output.layoutBox();
        wlr_box meet{};
        if (wlr_box_intersection(&meet, &output, &view->presentedBox)) {
            wlr_scene_node* node;
            wl_list_for_each(node, &fullscreenTree->children, link) {
                SceneNode* tag = sceneNodeTag(node->data);
                if (!tag || tag->kind != SceneNodeKind::View) continue;
                auto* other = static_cast<View*>(tag);
                if (other == view || !other->shownWherePlaced() || !other->scheduledFullscreen()) continue;
                const wlr_box cover{other->layoutTargetX(), other->layoutTargetY(), output.width, output.height};
                wlr_box inside{};
                if (wlr_box_intersection(&inside, &cover, &meet) && wlr_box_equal(&inside, &meet)) {
                    other->toggleFullscreen();
                    return true;
                }
            }
        }
    }
    view->toggleFullscreen();
    return true;
}

bool Workspace::toggleFocusedFloating() {
    if (!focused || !focused->mapped) return false;
    focused->toggleFloating(View::Focus::Take);
    return true;
}

bool Workspace::toggleFocusedMaximizedToEdges() {
    if (!focused || !focused->mapped) return false;
    focused->toggleMaximizedToEdges();
    return true;
}

} // namespace halvoren
