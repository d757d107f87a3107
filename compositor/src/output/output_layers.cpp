// Geometry of an output in the layout and the placement of its layer trees.

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
// The wlroots header has a struct field called `namespace`, a C++ keyword, so the word is renamed
// while that header is read.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "app/logger.hpp"
#include "render/fx_renderer/fx_framebuffer.h"
#include "config/config_store.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"
#include "view/scene_node.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"output"};

// Overlay first, background last: higher layers take their exclusive zones first.
constexpr uint32_t kExclusiveOrder[] = {3, 2, 1, 0};

// Some window or layer rule asks for blur of the cached background only.
bool rulesWantOptimizedBlur(const Config& config) {
    return std::ranges::any_of(config.windowRules, [](const WindowRule& rule) { return rule.blurOptimized == true; }) ||
           std::ranges::any_of(config.layerRules, [](const LayerRule& rule) { return rule.blurOptimized == true; });
}

} // namespace

// One pass over a layer's surfaces, taking either those that reserve space (a zone above 0) or the
// rest. wlroots shrinks `usableArea` for each reserving surface it configures, so the box carries
// over from one call to the next and the call order decides who gets an edge first.
void Output::arrangeLayer(wlr_scene_tree* tree, const wlr_box* fullArea, wlr_box* usableArea, bool exclusive) {
    if (!tree) return;
    wlr_scene_node* node;
    wl_list_for_each(node, &tree->children, link) {
        SceneNode* tag = sceneNodeTag(node->data);
        if (!tag || tag->kind != SceneNodeKind::LayerSurface) continue;
        auto* layer = static_cast<LayerSurface*>(tag);
        wlr_layer_surface_v1* surface = layer->layerSurface;
        // A surface that is going away or has not made its initial commit gets no configure and
        // reserves no space.
        if (!layer->sceneLayer || layer->unmapping || !surface || !surface->initialized) continue;
        if ((surface->current.exclusive_zone > 0) != exclusive) continue;
        wlr_scene_layer_surface_v1_configure(layer->sceneLayer, fullArea, usableArea);
    }
}

// A layer number above 3 falls back to tree 2, which keeps the index inside the array.
wlr_scene_tree* Output::layerTree(unsigned layer) const { return layerTrees[layer > 3 ? 2 : layer]; }

wlr_scene_tree* Output::layerPopupTree(unsigned layer) const { return layerPopupTrees[layer > 3 ? 2 : layer]; }

// The position comes from the layout while the output is placed there, else from the last stored
// one. Without a wlr_output the size is 0x0.
wlr_box Output::layoutBox() const {
    wlr_box box{layoutPosition[0], layoutPosition[1], 0, 0};
    if (!wlrOutput) return box;
    if (wlr_output_layout_output* placed = wlr_output_layout_get(server.outputLayout, wlrOutput)) {
        box.x = placed->x;
        box.y = placed->y;
    }
    wlr_output_effective_resolution(wlrOutput, &box.width, &box.height);
    return box;
}

// `usableBox` is relative to the output. At layout position 1920,0, a box of 0,30 1920x1050
// becomes 1920,30 1920x1050.
wlr_box Output::usableArea() const {
    wlr_box layout = layoutBox();
    return {layout.x + usableBox.x, layout.y + usableBox.y, usableBox.width, usableBox.height};
}

void Output::arrangeLayers() {
    int ew = 0, eh = 0;
    wlr_output_effective_resolution(wlrOutput, &ew, &eh);
    // Without a size there is nothing to arrange, and the stored geometry stays as it was.
    if (ew <= 0 || eh <= 0) return;
    int tw = 0, th = 0;
    wlr_output_transformed_resolution(wlrOutput, &tw, &th);
    const double scale = wlrOutput->scale > 0 ? wlrOutput->scale : 1.0;
    // Rounded up, whereas the effective resolution is cut down: 2560 pixels at scale 1.5 give 1707
    // here but 1706 in `ew`. Surfaces that span the full area so cover the last partial column and
    // row.
    const wlr_box fullArea{0, 0, static_cast<int>(std::ceil(tw / scale)), static_cast<int>(std::ceil(th / scale))};
    wlr_box usable{0, 0, ew, eh};
    // All reserving surfaces go first, across all four layers, so that the second pass sees the
    // final usable box. A 30-high bar at the top of a 1080-high output leaves 1050 for the others.
    for (uint32_t layer : kExclusiveOrder) arrangeLayer(layerTrees[layer], &fullArea, &usable, true);
    for (uint32_t layer : kExclusiveOrder) arrangeLayer(layerTrees[layer], &fullArea, &usable, false);

    updateOptimizedBlur({0, 0, ew, eh});

    // The layer trees are positioned in layout coordinates, while the boxes above start at 0,0.
    const int sx = sceneOutput ? sceneOutput->x : layoutPosition[0];
    const int sy = sceneOutput ? sceneOutput->y : layoutPosition[1];
    for (unsigned i = 0; i < 4; ++i) {
        if (layerTrees[i]) wlr_scene_node_set_position(&layerTrees[i]->node, sx, sy);
        if (layerPopupTrees[i]) wlr_scene_node_set_position(&layerPopupTrees[i]->node, sx, sy);
    }

    const wlr_box clip{sx, sy, ew, eh};
    for (wlr_scene_tree* tree : {workspaceTree, fullscreenTree, pinnedTree})
        if (tree) wlr_scene_tree_set_clip(tree, &clip);

    // Stored before usableArea() is called below, since that reads `usableBox`.
    usableBox = usable;
    layoutPosition[0] = sx;
    layoutPosition[1] = sy;
    server.scheduleIpcLayersEvent();

    const wlr_box area = usableArea();
    // The outputs event goes out just for a changed area, compared in layout coordinates, so
    // moving the output counts as a change too.
    if (area.x != lastUsableArea.x || area.y != lastUsableArea.y || area.width != lastUsableArea.width ||
        area.height != lastUsableArea.height) {
        lastUsableArea = area;
        server.scheduleIpcOutputsEvent();
        kLog.debug("{} usable={}x{}+{}+{}", wlrOutput->name, area.width, area.height, area.x, area.y);
    }
    if (server.scratchpads) server.scratchpads->refreshOutputGeometry(this);
    if (workspaceGroup && workspaceGroup->active) workspaceGroup->active->markArrange(false);
}

// Creates, updates or removes the node for the cached background blur. Only the size of `box` is
// used; the position is that of the scene output, or the stored one without it.
void Output::updateOptimizedBlur(const wlr_box& box) {
    const auto& blur = config().appearance.blur;
    if (!blur.enabled) {
        if (optimizedBlur) wlr_scene_node_destroy(&optimizedBlur->node);
        optimizedBlur = nullptr;
        // Nothing blurs on this output any more: its effect buffers go too.
        if (wlrOutput) fx_renderer_clear_output_effect_buffers(wlrOutput);
        return;
    }
    // Blur itself is still on here, so the node goes but the output's effect buffers stay. A
    // single rule asking for it keeps the node even when the global option is off.
    if (!blur.optimized && !rulesWantOptimizedBlur(config())) {
        if (optimizedBlur) wlr_scene_node_destroy(&optimizedBlur->node);
        optimizedBlur = nullptr;
        return;
    }
    if (!optimizedBlur) {
        optimizedBlur = wlr_scene_optimized_blur_create(server.shellLayerTree(0), box.width, box.height);
        if (!optimizedBlur) return;
    }
    const int x = sceneOutput ? sceneOutput->x : layoutPosition[0];
    const int y = sceneOutput ? sceneOutput->y : layoutPosition[1];
    // Compared before the setters below run; after them the node would always look unchanged and a
    // move or resize would not mark it dirty.
    const bool unchanged = optimizedBlur->node.x == x && optimizedBlur->node.y == y &&
                           optimizedBlur->width == box.width && optimizedBlur->height == box.height;
    wlr_scene_node_set_enabled(&optimizedBlur->node, true);
    wlr_scene_node_set_position(&optimizedBlur->node, x, y);
    wlr_scene_optimized_blur_set_size(optimizedBlur, box.width, box.height);
    if (!unchanged) wlr_scene_optimized_blur_mark_dirty(optimizedBlur);
}

void Output::markBlurBackgroundDirty() {
    if (optimizedBlur && !optimizedBlur->dirty) wlr_scene_optimized_blur_mark_dirty(optimizedBlur);
}

} // namespace halvoren
