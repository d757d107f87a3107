// A card whose window closes while the overview shows it: static copies of
// its mirrors and border go to the server's close animation, so the window
// still animates out at the card's place and size.

#include "overview/overview.hpp"

#include <cmath>

#include "server/scene.hpp"

#include "scene/capture_exclusion.h"

#include "overview/overview_host.hpp"
#include "server/close_snapshot.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

struct CardCopy {
    wlr_scene_tree* target;
    int originX;
    int originY;
    int copied;
};

void copyMirrorBuffer(wlr_scene_buffer* from, int, int, void* data) {
    auto& copy = *static_cast<CardCopy*>(data);
    if (!from->node.enabled || !from->buffer) return;
    int x = 0, y = 0;
    if (!wlr_scene_node_coords(&from->node, &x, &y)) return;
    if (copySnapshotBuffer(copy.target, from, x - copy.originX, y - copy.originY)) ++copy.copied;
}

} // namespace

bool Overview::snapshotCardForClose(Card& card) {
    if (!card.tree || !card.state || !card.state->output || !card.view || !sceneTree_) return false;
    wlr_scene_tree* root = wlr_scene_tree_create(sceneTree_);
    if (!root) return false;
    if (!brivelfx_scene_node_share_capture_policy(&root->node, &card.tree->node)) {
        wlr_scene_node_destroy(&root->node);
        return false;
    }
    int originX = 0, originY = 0;
    wlr_scene_node_coords(&card.tree->node, &originX, &originY);
    wlr_scene_node_set_position(&root->node, originX, originY);
    CardCopy copy{root, originX, originY, 0};
    if (card.content) wlr_scene_node_for_each_buffer(&card.content->node, copyMirrorBuffer, &copy);
    bool border = false;
    if (card.border && card.border->node.enabled) {
        const wlr_scene_border* from = card.border;
        if (wlr_scene_border* to = wlr_scene_border_create(root, from->inner_color, from->outer_color)) {
            wlr_scene_node_set_position(&to->node, from->node.x, from->node.y);
            wlr_scene_border_set_geometry(to, from->width, from->height, from->inner_width, from->outer_width,
                                          from->hole, from->seam_radii, from->outer_radii);
            border = true;
        }
    }
    if (copy.copied == 0 && !border) {
        wlr_scene_node_destroy(&root->node);
        return false;
    }
    const double z = zoom();
    const View& view = *card.view;
    auto scaled = [z](int32_t value) { return value > 0 ? std::max(1, int32_t(std::lround(value * z))) : 0; };
    const OverviewHost::CloseRing ring{int32_t(std::lround(view.cornerRadius * z)), scaled(view.borderWidth),
                                       scaled(view.outerBorderWidth), 0};
    host_.overviewAnimateClose(*card.state->output, root, {0, 0, card.box.width, card.box.height},
                               int32_t(std::lround(view.titleBarHeight() * z)), ring);
    return true;
}

} // namespace halvoren
