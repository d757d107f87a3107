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

// The trees of a snapshot while it is made, placed at the window's geometry
// origin: the picture, with the content in a tree of its own that carries
// the window's effects, and the shadow in a tree of its own. What is not
// handed to the close animation is destroyed with it.
struct SnapshotCopy {
    SnapshotCopy(int x, int y) : originX(x), originY(y) {}
    ~SnapshotCopy() {
        if (shadowTree) wlr_scene_node_destroy(&shadowTree->node);
        if (target) wlr_scene_node_destroy(&target->node);
    }
    SnapshotCopy(const SnapshotCopy&) = delete;
    SnapshotCopy& operator=(const SnapshotCopy&) = delete;
    // The close animation owns the trees from here on.
    void handOver() { shadowTree = target = content = nullptr; }

    wlr_scene_tree* shadowTree = nullptr;
    wlr_scene_tree* target = nullptr;
    wlr_scene_tree* content = nullptr;
    int originX;
    int originY;
    int copied = 0;
};

bool closeAnimationEnabled() {
    const auto& animation = config().animation;
    return animation.enabled && animation.windows_out.enabled;
}

// The shadow in a tree of its own below the picture, so that clipping the
// picture to its shrinking ring leaves the shadow around it; none when the
// tree cannot be kept out of captures exactly when the window is.
wlr_scene_tree* createShadowCopyTree(wlr_scene_tree* parent, wlr_scene_node* root, bool pooled) {
    wlr_scene_tree* tree = wlr_scene_tree_create(parent);
    if (tree && !brivelfx_scene_node_share_capture_policy(&tree->node, root)) {
        wlr_scene_node_destroy(&tree->node);
        return nullptr;
    }
    // A shadow of the tiled layer's pool stays below every window.
    if (tree && pooled) wlr_scene_node_lower_to_bottom(&tree->node);
    return tree;
}

// The picture's tree and its content tree; false when either cannot be made
// or kept out of captures exactly when the window is.
bool createPictureTrees(SnapshotCopy& copy, wlr_scene_tree* parent, wlr_scene_node* root) {
    copy.target = wlr_scene_tree_create(parent);
    if (!copy.target) return false;
    copy.content = wlr_scene_tree_create(copy.target);
    if (!copy.content) return false;
    if (!brivelfx_scene_node_share_capture_policy(&copy.target->node, root)) return false;
    wlr_scene_node_set_position(&copy.target->node, copy.originX, copy.originY);
    return true;
}

// The shadow is cast by the picture, as the window's by its surfaces: a
// close effect that moves or cuts the picture takes the shadow with it.
void copyShadow(SnapshotCopy& copy, wlr_scene_shadow& from) {
    wlr_scene_node_set_position(&copy.shadowTree->node, copy.originX, copy.originY);
    int x = 0, y = 0;
    wlr_scene_node_coords(&from.node, &x, &y);
    if (wlr_scene_shadow* to = wlr_scene_shadow_create(copy.shadowTree, from.width, from.height, from.corner_radius,
                                                       from.color, from.blur_sigma)) {
        wlr_scene_node_set_position(&to->node, x - copy.originX, y - copy.originY);
        wlr_scene_shadow_set_clipped_region(to, from.clipped_region);
        // Cast by the configured offset from the picture, wherever the two lie.
        const auto& settings = config().appearance.shadow;
        const wlr_box offset{settings.offset_x - (x - copy.originX), settings.offset_y - (y - copy.originY), 0, 0};
        wlr_scene_shadow_set_animation_source(to, &copy.target->node, &offset);
    }
}

// A buffer node on the same buffer with the same presentation, placed where
// the original is relative to the window's geometry origin.
void copyBuffer(wlr_scene_buffer* from, SnapshotCopy& copy) {
    if (!from->node.enabled || !from->buffer || !wlr_scene_surface_try_from_buffer(from)) return;
    int x = 0, y = 0;
    if (!wlr_scene_node_coords(&from->node, &x, &y)) return;
    if (copySceneBuffer(copy.content, from, x - copy.originX, y - copy.originY)) ++copy.copied;
}

// The shown buffers of the window's surfaces; how many were copied.
int copyContent(SnapshotCopy& copy, wlr_scene_tree& surfaces) {
    wlr_scene_node_for_each_buffer(
        &surfaces.node,
        [](wlr_scene_buffer* buffer, int, int, void* data) { copyBuffer(buffer, *static_cast<SnapshotCopy*>(data)); },
        &copy);
    return copy.copied;
}

// The ring with its animations: the colour change its tree carries and the
// border effect on the ring itself.
void copyBorder(SnapshotCopy& copy, wlr_scene_border& from, wlr_scene_tree* bordersTree) {
    int x = 0, y = 0;
    wlr_scene_node_coords(&from.node, &x, &y);
    if (wlr_scene_border* to = wlr_scene_border_create(copy.target, from.inner_color, from.outer_color)) {
        wlr_scene_node_set_position(&to->node, x - copy.originX, y - copy.originY);
        wlr_scene_border_set_geometry(to, from.width, from.height, from.inner_width, from.outer_width, from.hole,
                                      from.seam_radii, from.outer_radii);
        if (bordersTree) wlr_scene_node_copy_animations_for_snapshot(&to->node, &bordersTree->node);
        wlr_scene_node_copy_animations_for_snapshot(&to->node, &from.node);
    }
}

// The title bar, with the blur behind it: the frame copies itself into a
// tree where its parent tree sits.
void copyFrame(SnapshotCopy& copy, SsdFrame& frame) {
    int frameX = 0, frameY = 0;
    wlr_scene_tree* parent = frame.sceneTree()->node.parent;
    if (!parent || !wlr_scene_node_coords(&parent->node, &frameX, &frameY)) return;
    if (wlr_scene_tree* tree = wlr_scene_tree_create(copy.target)) {
        wlr_scene_node_set_position(&tree->node, frameX - copy.originX, frameY - copy.originY);
        frame.snapshot(tree);
    }
}

// The content's animations go on in the picture; it no longer moves.
void copyAnimations(SnapshotCopy& copy, wlr_scene_node* surfaces, wlr_scene_node* effectNode) {
    wlr_scene_node_copy_animations_for_snapshot(&copy.target->node, surfaces);
    if (effectNode) wlr_scene_node_copy_animations_for_snapshot(&copy.content->node, effectNode);
    wlr_scene_node_set_animation(&copy.target->node, static_cast<uint32_t>(AnimationEvent::WindowsMove), nullptr,
                                 nullptr);
}

} // namespace

uint64_t View::beginCloseAnimation() {
    if (!shownIn(onActiveWorkspace_) || !closeAnimationEnabled() || server.locked || !rootTree ||
        !rootTree->node.enabled || !surfaceTree)
        return 0;
    Output* output = currentOutput();
    if (!output) return 0;
    const wlr_box geometry = geometryBox();
    int rootX = 0, rootY = 0;
    if (!wlr_scene_node_coords(&rootTree->node, &rootX, &rootY)) return 0;

    SnapshotCopy copy(rootX + geometry.x, rootY + geometry.y);
    wlr_scene_shadow* shownShadow =
        shadow && shadow->primary() && shadow->primary()->node.enabled ? shadow->primary() : nullptr;
    if (shownShadow) copy.shadowTree = createShadowCopyTree(server.workspaceTree, &rootTree->node, shadowPooled_);
    if (!createPictureTrees(copy, server.workspaceTree, &rootTree->node)) return 0;
    if (copy.shadowTree) copyShadow(copy, *shownShadow);
    if (copyContent(copy, *surfaceTree) == 0) return 0;
    if (border && decorated()) copyBorder(copy, *border, bordersTree);
    if (ssdFrame && titleBarHeight() > 0) copyFrame(copy, *ssdFrame);
    // The tab bar as it was.
    if (chromeAttachment && chromeAttachment->sceneTree())
        copySceneChrome(&chromeAttachment->sceneTree()->node, copy.target, copy.originX, copy.originY);
    copyAnimations(copy, &surfaceTree->node, effects ? effects->contentEffectNode() : nullptr);

    const int32_t padding = 0;
    const Server::CloseSnapshotRing ring{decorated() ? effectiveCornerRadius() : 0, decorated() ? borderWidth : 0,
                                         decorated() ? outerBorderWidth : 0, padding};
    // The box the picture shows: the presented one while the content is
    // drawn scaled to it, else the content's own.
    const bool scaled = presentedScaled_ && presentedBox.width > 0 && presentedBox.height > 0;
    const wlr_box box{0, 0, scaled ? presentedBox.width : geometry.width,
                      scaled ? presentedBox.height : geometry.height};
    const uint64_t id = server.animateCloseSnapshot(output, copy.target, box, titleBarHeight(), ring, nullptr,
                                                    copy.content, copy.shadowTree);
    copy.handOver();
    // The remains slide and hide with the workspace the window was on.
    if (workspace) workspace->trackCloseSnapshot(id, copy.originX, copy.originY);
    return id;
}

} // namespace halvoren
