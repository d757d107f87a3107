// A card whose window closes while the overview shows it: static copies of
// its mirrors and border go to the server's close animation, so the window
// still animates out at the card's place and size.

#include "overview/overview.hpp"

#include <cmath>

#include "server/scene.hpp"

#include "scene/capture_exclusion.h"

#include "overview/overview_host.hpp"
#include "ui/scene_copy.hpp"
#include "view/view.hpp"

namespace halvoren {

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
    const int copied = (card.content ? copySceneChrome(&card.content->node, root, originX, originY) : 0) +
                       (card.border ? copySceneChrome(&card.border->node, root, originX, originY) : 0);
    if (copied == 0) {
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
