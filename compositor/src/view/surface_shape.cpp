// Shape clipping of surface buffer nodes.

#include "view/surface_shape.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

namespace halvoren {

// Turns a shape given in surface coordinates into a clip region in a scene buffer's destination
// coordinates, and walks a scene subtree to do this for the buffers that show one surface. The
// walk hands a null shape down the same path, which takes the clip off. The result depends on the
// node's source box and destination size at the time of the call, so the shape has to be applied
// again when either changes.
void applySurfaceShape(wlr_scene_buffer* buffer, wlr_surface* surface, const pixman_region32_t* shape) {
    if (!buffer) return;
    if (!shape || !surface) {
        wlr_scene_node_set_clip_region(&buffer->node, nullptr);
        return;
    }
    wlr_fbox src{};
    wlr_surface_get_buffer_source_box(surface, &src);
    const wlr_fbox crop = buffer->src_box.width > 0 && buffer->src_box.height > 0 ? buffer->src_box : src;
    const double dw = buffer->dst_width > 0 ? buffer->dst_width : surface->current.width;
    const double dh = buffer->dst_height > 0 ? buffer->dst_height : surface->current.height;
    const double sw = surface->current.width;
    const double sh = surface->current.height;

    pixman_region32_t clip;
    pixman_region32_init(&clip);
    if (sw > 0 && sh > 0 && crop.width > 0 && crop.height > 0 && dw > 0 && dh > 0) {
        auto mapX = [&](double x) {
            // Surface 100 wide, source 200 wide from 0, crop 100 wide from 50, destination 100: x
            // 30 becomes 60, then 10, while x 10 would give -30 and is clamped to 0.
            const double at = ((x * src.width / sw + src.x) - crop.x) * dw / crop.width;
            return static_cast<int>(std::lround(std::clamp(at, 0.0, dw)));
        };
        auto mapY = [&](double y) {
            const double at = ((y * src.height / sh + src.y) - crop.y) * dh / crop.height;
            return static_cast<int>(std::lround(std::clamp(at, 0.0, dh)));
        };
        int count = 0;
        const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(shape), &count);
        for (int i = 0; i < count; ++i) {
            const int x1 = mapX(rects[i].x1), x2 = mapX(rects[i].x2);
            const int y1 = mapY(rects[i].y1), y2 = mapY(rects[i].y2);
            // Rectangles outside the crop collapse to no width or height through the clamp and are
            // dropped; neighbours sharing an edge round it alike, so no gap opens between them.
            if (x1 < x2 && y1 < y2) pixman_region32_union_rect(&clip, &clip, x1, y1, x2 - x1, y2 - y1);
        }
    }
    wlr_scene_node_set_clip_region(&buffer->node, &clip);
    pixman_region32_fini(&clip);
}

void applySurfaceTreeShape(wlr_scene_node* node, wlr_surface* surface, const pixman_region32_t* shape) {
    if (!node) return;
    if (node->type == WLR_SCENE_NODE_BUFFER) {
        wlr_scene_buffer* buffer = wlr_scene_buffer_from_node(node);
        wlr_scene_surface* shown = wlr_scene_surface_try_from_buffer(buffer);
        if (shown && shown->surface == surface) applySurfaceShape(buffer, surface, shape);
        return;
    }
    if (node->type != WLR_SCENE_NODE_TREE) return;
    wlr_scene_tree* tree = wlr_scene_tree_from_node(node);
    wlr_scene_node* child;
    wl_list_for_each(child, &tree->children, link) applySurfaceTreeShape(child, surface, shape);
}

} // namespace halvoren
