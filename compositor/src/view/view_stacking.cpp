// The order of a window's own trees around its content. Each is moved only
// when it is not in its place yet: every restack redraws the node's whole
// area, and the order is asserted again on every commit and on every frame
// of an animation.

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
