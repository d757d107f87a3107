// The fading of layer surfaces: a panel, launcher or wallpaper fades in over
// the "layers" animation as it maps, and leaves a fading copy of what it
// showed when it unmaps. A configured "layers" effect draws both instead.

#include <algorithm>

#include "view/layer_surface.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "output/output.hpp"
#include "server/close_snapshot.hpp"
#include "server/server.hpp"
#include "ui/scene_copy.hpp"

namespace halvoren {
namespace {

// The scale a closing layer snapshot is given; its "fade" style leaves it
// at full size.
constexpr double kLayerCloseScale = 0.8;

bool layersAnimated() {
    const auto& animation = config().animation;
    return animation.enabled && animation.layers.enabled;
}

// Every buffer node below `node` that is enabled and shows a buffer, with
// its position relative to the top node. The trees of an unmapping surface
// are already switched off, so their own enabled flags are not consulted.
template <typename Visit>
void forEachShownBuffer(wlr_scene_node* node, int x, int y, Visit&& visit) {
    if (node->type == WLR_SCENE_NODE_BUFFER) {
        wlr_scene_buffer* buffer = wlr_scene_buffer_from_node(node);
        if (node->enabled && buffer->buffer) visit(buffer, x, y);
        return;
    }
    if (node->type != WLR_SCENE_NODE_TREE) return;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link)
        forEachShownBuffer(child, x + child->x, y + child->y, visit);
}

void setBufferOpacity(wlr_scene_buffer* buffer, int, int, void* data) {
    wlr_scene_buffer_set_opacity(buffer, *static_cast<const float*>(data));
}

} // namespace

void LayerSurface::beginFadeIn() {
    Output* out = output();
    if (layersAnimated()) {
        const auto& layers = config().animation.layers;
        fade.snap(0.0);
        applyFadeAlpha();
        fade.retarget(1.0, layers.duration_ms, layers.curve);
        if (out) wlr_output_schedule_frame(out->wlrOutput);
    } else {
        fade.snap(1.0);
        applyFadeAlpha();
    }
}

void LayerSurface::applyFadeAlpha() {
    if (!sceneLayer) return;
    const EffectRegistry* registry = server.effectRegistry.get();
    const bool composited = fade.running && registry && registry->animationEffect(AnimationEvent::Layers);
    float alpha = composited ? 1.0f : static_cast<float>(std::clamp(fade.current, 0.0, 1.0));
    wlr_scene_node_for_each_buffer(&sceneLayer->tree->node, setBufferOpacity, &alpha);
    if (popupTree) wlr_scene_node_for_each_buffer(&popupTree->node, setBufferOpacity, &alpha);
}

bool LayerSurface::tickAnimations(double now) {
    const bool animating = fade.tick(now);
    if (sceneLayer) {
        if (EffectRegistry* registry = server.effectRegistry.get()) {
            registry->bindAnimationEffect(&sceneLayer->tree->node, AnimationEvent::Layers, fade, 0.0f);
            if (popupTree) registry->bindAnimationEffect(&popupTree->node, AnimationEvent::Layers, fade, 0.0f);
        }
    }
    if (animating) {
        applyFadeAlpha();
        Output* out = output();
        if (out && layer() == ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND) out->markBlurBackgroundDirty();
    }
    return animating;
}

void LayerSurface::beginCloseAnimation(wlr_scene_tree* tree) {
    Output* out = output();
    // A compositor that stops leaves no remains behind.
    if (!out || !sceneLayer || !tree || !layersAnimated() || server.stopping) return;
    const unsigned current = layer();
    wlr_scene_tree* parent =
        tree == popupTree ? out->layerPopupTree(current > 3 ? 2 : current) : out->layerTree(current);
    wlr_scene_tree* snapshot = parent ? wlr_scene_tree_create(parent) : nullptr;
    if (!snapshot) return;
    wlr_scene_node_set_position(&snapshot->node, tree->node.x, tree->node.y);
    int copied = 0;
    forEachShownBuffer(&tree->node, 0, 0, [&](wlr_scene_buffer* buffer, int x, int y) {
        if (copySceneBuffer(snapshot, buffer, x, y)) ++copied;
    });
    if (copied == 0) {
        wlr_scene_node_destroy(&snapshot->node);
        return;
    }
    wlr_scene_node_copy_animations_for_snapshot(&snapshot->node, &tree->node);
    const auto& layers = config().animation.layers;
    const Server::CloseSnapshotOverrides overrides{layers.duration_ms, layers.curve, "fade", kLayerCloseScale,
                                                   AnimationEvent::Layers};
    server.animateCloseSnapshot(out, snapshot, wlr_box{}, 0, {}, &overrides);
    wlr_output_schedule_frame(out->wlrOutput);
}

} // namespace halvoren
