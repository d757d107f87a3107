// The order of a window's own trees around its content. Each is moved only
// when it is not in its place yet: every restack redraws the node's whole
// area, and the order is asserted again on every commit and on every frame
// of an animation.
//
// The renderer joins draws that follow each other in the render list: the
// two layers of a window's shadow, its content's rounded corners and the
// border of its chrome are drawn in one go (brivelfx's frame draw, chosen
// in scene_render_list, brivelfx/types/scene/scene_draw.c). The order set
// here keeps them neighbours: the shadow lowest, with only the effects tree
// and the fullscreen backdrop (which draw nothing for most windows) between
// it and the content, and the chrome, its borders first, right above the
// content. A node put between them costs the joined draw, not its pixels.

#include <initializer_list>

#include "server/scene.hpp"

#include "view/view.hpp"

namespace halvoren {
namespace {

// The nodes given, those that exist, one after the other from the bottom
// of their tree (or, `fromTop`, from its top down).
void stackInOrder(std::initializer_list<wlr_scene_node*> nodes, bool fromTop) {
    wlr_scene_node* previous = nullptr;
    for (wlr_scene_node* node : nodes) {
        if (!node) continue;
        if (!previous)
            fromTop ? wlr_scene_node_raise_to_top(node) : wlr_scene_node_lower_to_bottom(node);
        else
            fromTop ? wlr_scene_node_place_below(node, previous) : wlr_scene_node_place_above(node, previous);
        previous = node;
    }
}

} // namespace

// Below the content, bottom to top: the window's own shadow (a pooled one
// lies in the pool), the effects tree and the fullscreen backdrop.
void View::stackBelowContent() {
    stackInOrder({shadowTree && !shadowPooled_ ? &shadowTree->node : nullptr, effectsTree ? &effectsTree->node : nullptr,
                  fullscreenBackdrop ? &fullscreenBackdrop->node : nullptr},
                 false);
}

// Above the content, top down: the tree of the attached windows, the modal
// shade and the chrome (border, frame and tab bar), so that a dialog is
// never drawn under its parent's frame.
void View::stackAboveContent() {
    stackInOrder({attachmentTree ? &attachmentTree->node : nullptr, modalShade ? &modalShade->node : nullptr,
                  chromeTree ? &chromeTree->node : nullptr},
                 true);
}

} // namespace halvoren
