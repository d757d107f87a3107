// A card whose window closes while the overview shows it: static copies of
// its mirrors, border and title bar go to the server's close animation, so
// the window still animates out at the card's place and size.

#include "overview/overview.hpp"

#include "server/scene.hpp"

#include "scene/capture_exclusion.h"
#include "scene/fx_effects.h"

#include "overview/overview_host.hpp"
#include "effects/effect_registry.hpp"
#include "ui/scene_copy.hpp"
#include "ui/ssd_frame.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

constexpr auto kMovementSlot = static_cast<uint32_t>(AnimationEvent::WindowsMove);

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
    // The surfaces in a tree of their own that carries the card's effects on,
    // then the border and the title bar above them.
    wlr_scene_tree* content = card.content ? wlr_scene_tree_create(root) : nullptr;
    const int surfaces = content ? copySceneChrome(&card.content->node, content, originX, originY) : 0;
    if (content && surfaces > 0)
        wlr_scene_node_copy_animations_for_snapshot(&content->node, &card.content->node);
    else if (content)
        wlr_scene_node_destroy(&content->node);
    // The title bar copies itself, with the blur behind it, into a tree
    // where the card's tree sits.
    if (const auto* frame = dynamic_cast<const SsdFrame*>(card.framePreview.get()))
        if (wlr_scene_tree* copy = wlr_scene_tree_create(root)) frame->snapshot(copy);
    // The ring goes on with the border effect the card draws.
    int borders = 0;
    if (card.border && card.border->node.enabled) {
        int borderX = 0, borderY = 0;
        wlr_scene_node_coords(&card.border->node, &borderX, &borderY);
        if (wlr_scene_border* ring = copySceneBorder(root, card.border, borderX - originX, borderY - originY)) {
            wlr_scene_node_copy_animations_for_snapshot(&ring->node, &card.border->node);
            ++borders;
        }
    }
    if (surfaces + borders == 0) {
        wlr_scene_node_destroy(&root->node);
        return false;
    }
    // The card's own slots go on; its movement stays behind.
    wlr_scene_node_copy_animations_for_snapshot(&root->node, &card.tree->node);
    wlr_scene_node_set_animation(&root->node, kMovementSlot, nullptr, nullptr);
    // At the card's place and size, its ring and title bar fading with it.
    host_.overviewAnimateClose(*card.state->output, root);
    return true;
}

} // namespace halvoren
