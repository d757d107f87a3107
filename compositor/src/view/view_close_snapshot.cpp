// The close snapshot: when a window that is seen unmaps, static copies of its
// content, border ring, title bar or tab bar and shadow, with the animation
// slots of its content, go to the server's close animation, which outlives
// the window.

#include "server/scene.hpp"

#include "scene/capture_exclusion.h"
#include "scene/fx_effects.h"

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "server/close_snapshot.hpp"
#include "server/server.hpp"
#include "ui/scene_copy.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/view_chrome.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

struct SnapshotCopy {
    wlr_scene_tree* target;
    wlr_scene_tree* content;
    int originX;
    int originY;
    int copied;
};

// A buffer node on the same buffer with the same presentation, placed where
// the original is relative to the window's geometry origin.
void copyBuffer(wlr_scene_buffer* from, SnapshotCopy& copy) {
    if (!from->node.enabled || !from->buffer || !wlr_scene_surface_try_from_buffer(from)) return;
    int x = 0, y = 0;
    if (!wlr_scene_node_coords(&from->node, &x, &y)) return;
    if (copySceneBuffer(copy.content, from, x - copy.originX, y - copy.originY)) ++copy.copied;
}

} // namespace

uint64_t View::beginCloseAnimation() {
    const auto& animation = config().animation;
    if (!shownIn(onActiveWorkspace_) || !animation.enabled || !animation.windows_out.enabled || server.locked ||
        !rootTree || !rootTree->node.enabled || !surfaceTree)
        return 0;
    Output* output = currentOutput();
    if (!output) return 0;
    const wlr_box geometry = geometryBox();
    int rootX = 0, rootY = 0;
    if (!wlr_scene_node_coords(&rootTree->node, &rootX, &rootY)) return 0;
    // The shadow in a tree of its own below the picture, so that clipping
    // the picture to its shrinking ring leaves the shadow around it.
    wlr_scene_tree* shadowTree = nullptr;
    if (shadow && shadow->primary() && shadow->primary()->node.enabled) {
        shadowTree = wlr_scene_tree_create(server.workspaceTree);
        if (shadowTree && !brivelfx_scene_node_share_capture_policy(&shadowTree->node, &rootTree->node)) {
            wlr_scene_node_destroy(&shadowTree->node);
            shadowTree = nullptr;
        }
        // A shadow of the tiled layer's pool stays below every window.
        if (shadowTree && shadowPooled_) wlr_scene_node_lower_to_bottom(&shadowTree->node);
    }
    SnapshotCopy copy{wlr_scene_tree_create(server.workspaceTree), nullptr, rootX + geometry.x, rootY + geometry.y, 0};
    auto discard = [&] {
        if (shadowTree) wlr_scene_node_destroy(&shadowTree->node);
        if (copy.target) wlr_scene_node_destroy(&copy.target->node);
        return uint64_t{0};
    };
    if (!copy.target) return discard();
    // The content in a tree of its own, which carries the window's effects.
    copy.content = wlr_scene_tree_create(copy.target);
    if (!copy.content) return discard();
    // The remains are kept out of captures exactly when the window was.
    if (!brivelfx_scene_node_share_capture_policy(&copy.target->node, &rootTree->node)) return discard();
    wlr_scene_node_set_position(&copy.target->node, copy.originX, copy.originY);

    if (shadowTree) {
        wlr_scene_node_set_position(&shadowTree->node, copy.originX, copy.originY);
        wlr_scene_shadow* from = shadow->primary();
        int x = 0, y = 0;
        wlr_scene_node_coords(&from->node, &x, &y);
        if (wlr_scene_shadow* to = wlr_scene_shadow_create(shadowTree, from->width, from->height, from->corner_radius,
                                                           from->color, from->blur_sigma)) {
            wlr_scene_node_set_position(&to->node, x - copy.originX, y - copy.originY);
            wlr_scene_shadow_set_clipped_region(to, from->clipped_region);
        }
    }
    wlr_scene_node_for_each_buffer(
        &surfaceTree->node,
        [](wlr_scene_buffer* buffer, int, int, void* data) { copyBuffer(buffer, *static_cast<SnapshotCopy*>(data)); },
        &copy);
    if (copy.copied == 0) return discard();
    if (border && decorated()) {
        int x = 0, y = 0;
        wlr_scene_node_coords(&border->node, &x, &y);
        if (wlr_scene_border* to = wlr_scene_border_create(copy.target, border->inner_color, border->outer_color)) {
            wlr_scene_node_set_position(&to->node, x - copy.originX, y - copy.originY);
            wlr_scene_border_set_geometry(to, border->width, border->height, border->inner_width, border->outer_width,
                                          border->hole, border->seam_radii, border->outer_radii);
        }
    }
    // The title bar, with the blur behind it, and the tab bar as they were.
    if (ssdFrame && titleBarHeight() > 0) {
        // The frame copies itself into a tree where its parent tree sits.
        int frameX = 0, frameY = 0;
        wlr_scene_tree* parent = ssdFrame->sceneTree()->node.parent;
        if (parent && wlr_scene_node_coords(&parent->node, &frameX, &frameY))
            if (wlr_scene_tree* frame = wlr_scene_tree_create(copy.target)) {
                wlr_scene_node_set_position(&frame->node, frameX - copy.originX, frameY - copy.originY);
                ssdFrame->snapshot(frame);
            }
    }
    if (chromeAttachment && chromeAttachment->sceneTree())
        copySceneChrome(&chromeAttachment->sceneTree()->node, copy.target, copy.originX, copy.originY);
    // The content's animations go on in the picture; it no longer moves.
    wlr_scene_node_copy_animations_for_snapshot(&copy.target->node, &surfaceTree->node);
    if (wlr_scene_node* effectNode = effects ? effects->contentEffectNode() : nullptr)
        wlr_scene_node_copy_animations_for_snapshot(&copy.content->node, effectNode);
    wlr_scene_node_set_animation(&copy.target->node, static_cast<uint32_t>(AnimationEvent::WindowsMove), nullptr,
                                 nullptr);
    const int32_t padding = 0;
    const Server::CloseSnapshotRing ring{decorated() ? effectiveCornerRadius() : 0, decorated() ? borderWidth : 0,
                                         decorated() ? outerBorderWidth : 0, padding};
    // The box the picture shows: the presented one while the content is
    // drawn scaled to it, else the content's own.
    const bool scaled = presentedScaled_ && presentedBox.width > 0 && presentedBox.height > 0;
    const wlr_box box{0, 0, scaled ? presentedBox.width : geometry.width,
                      scaled ? presentedBox.height : geometry.height};
    const uint64_t id = server.animateCloseSnapshot(output, copy.target, box, titleBarHeight(), ring, nullptr,
                                                    copy.content, shadowTree);
    // The remains slide and hide with the workspace the window was on.
    if (workspace) workspace->trackCloseSnapshot(id, copy.originX, copy.originY);
    return id;
}

} // namespace halvoren
