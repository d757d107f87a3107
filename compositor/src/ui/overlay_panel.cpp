// The panel the compositor's overlays are drawn in: background, border ring, shadow and text images.

#include "ui/overlay_panel.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "config/config_store.hpp"
#include "ui/overlay_host.hpp"
#include "ui/scene_paint.hpp"
#include "view/border_ring.hpp"
#include "view/surface_effects.hpp"

namespace halvoren {

// Draws the floating box that compositor overlays stand in and works out where and at what scale
// it goes. An owner takes an OverlayTarget from the host, renders its text for that scale and
// width, then calls build before addText and place, since those two work on the tree that build
// creates. The panel owns that one tree: clear or a rebuild destroys it with everything inside,
// and shown() follows from its presence.
OverlayTarget overlayTarget(const OverlayHost& host) {
    OverlayTarget target;
    float scale = 1.0f;
    target.hasOutput = host.overlayOutput(&target.box, &scale);
    if (target.hasOutput) {
        const double rounded = std::ceil(static_cast<double>(scale));
        // Overlays are rendered at a whole scale, so 1.25 becomes 2. NaN has its own test because
        // it compares false with 1.0 and would slip through.
        target.scale = std::isnan(rounded) || rounded < 1.0 ? 1.0 : rounded;
    }
    return target;
}

int32_t overlayTextWidth(const OverlayTarget& target) {
    if (!target.hasOutput || target.box.width <= 0) return 800;
    return std::clamp(target.box.width - 80, 200, 960);
}

OverlayPanel::OverlayPanel(wlr_scene_tree* parent) : parent_(parent), shadow_(std::make_unique<SurfaceShadow>()) {}

OverlayPanel::~OverlayPanel() { clear(); }

void OverlayPanel::clear() {
    // The shadow's nodes hang in this tree, so it is reset before the tree takes them away.
    shadow_->reset();
    if (tree_) wlr_scene_node_destroy(&tree_->node);
    tree_ = nullptr;
}

wlr_scene_tree* OverlayPanel::build(int32_t width, int32_t height, int32_t b, const std::array<float, 4>& border) {
    clear();
    tree_ = wlr_scene_tree_create(parent_);
    if (!tree_) return nullptr;
    const int r = std::clamp(config().appearance.corner_radius, 0, 100);
    // Under the box grown by the border, at the bottom of the panel.
    shadow_->update(tree_, width, height, b, r, 0);
    float ring[4] = {border[0] * border[3], border[1] * border[3], border[2] * border[3], border[3]};
    if (wlr_scene_border* node = wlr_scene_border_create(tree_, ring, ring)) {
        const BorderRing geometry = makeBorderRing(width, height, r, b, 0, 0);
        wlr_scene_node_set_position(&node->node, geometry.x, geometry.y);
        clipped_region hole{{geometry.holeX, geometry.holeY, geometry.holeWidth, geometry.holeHeight},
                            geometry.holeRadii};
        wlr_scene_border_set_geometry(node, geometry.width, geometry.height, b, 0, hole, geometry.seamRadii,
                                      geometry.outerRadii);
    }
    wlr_scene_rect* background = makeRect(tree_, true);
    wlr_scene_rect_set_size(background, width, height);
    setRectColor(background, config().colors.background, config().colors.background[3]);
    int q = 0;
    // The fill's radius is r * r / (r + b), rounded to nearest: r 12 and b 2 give 151 / 14 = 10.
    // The minimum of 1 keeps a small radius from turning square.
    if (r > 0) q = std::max(1, (r * r + (r + b) / 2) / (r + b));
    wlr_scene_rect_set_corner_radius(background, q);
    return tree_;
}

void OverlayPanel::addText(const TextBufferResult& text, int32_t x, int32_t y) {
    if (!text.buffer) return;
    if (wlr_scene_buffer* node = tree_ ? makeLabelNode(tree_) : nullptr) {
        wlr_scene_buffer_set_buffer(node, text.buffer);
        wlr_scene_buffer_set_dest_size(node, text.width, text.height);
        wlr_scene_node_set_position(&node->node, x, y);
    }
    // The caller's reference is given up even when no node was made; a node that took the buffer
    // holds its own lock.
    wlr_buffer_drop(text.buffer);
}

void OverlayPanel::place(int32_t x, int32_t y) {
    if (tree_) wlr_scene_node_set_position(&tree_->node, x, y);
}

} // namespace halvoren
