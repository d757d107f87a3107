// Static copies of chrome nodes: each copy is a new node of the same kind
// with the original's geometry, colours and buffer, independent of the
// original's later changes and of its lifetime.

#include "ui/scene_copy.hpp"

#include "server/scene.hpp"

namespace halvoren {
namespace {

// Redraws the visible part of a scene subtree as fresh nodes in another tree. copySceneChrome
// starts a depth-first walk that carries the target, the origin and a running count in one
// ChromeCopy; a leaf goes to the copier for its type, and a failed copy is left out of the count
// without stopping the walk. The nesting is flattened: copies are direct children of the target,
// which must not lie below the source, or the walk would meet its own copies.
struct ChromeCopy {
    wlr_scene_tree* target;
    int originX;
    int originY;
    int copied;
};

void copyRect(wlr_scene_rect* from, ChromeCopy& copy, int x, int y) {
    wlr_scene_rect* to = wlr_scene_rect_create(copy.target, from->width, from->height, from->color);
    if (!to) return;
    wlr_scene_node_set_position(&to->node, x, y);
    wlr_scene_rect_set_corner_radii(to, from->corner_radii);
    wlr_scene_rect_set_clipped_region(to, from->clipped_region);
    ++copy.copied;
}

void copyNode(wlr_scene_node* node, ChromeCopy& copy) {
    if (!node->enabled) return;
    if (node->type == WLR_SCENE_NODE_TREE) {
        wlr_scene_node* child;
        // Children are listed from bottom to top and new nodes go on top of the target, so this
        // order keeps the stacking.
        wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) copyNode(child, copy);
        return;
    }
    int lx = 0, ly = 0;
    // This also fails when an ancestor above the starting node is disabled; then nothing is
    // copied.
    if (!wlr_scene_node_coords(node, &lx, &ly)) return;
    // A node at (110, 45) in the layout with origin (100, 20) lands at (10, 25).
    const int x = lx - copy.originX, y = ly - copy.originY;
    switch (node->type) {
    case WLR_SCENE_NODE_RECT: copyRect(wlr_scene_rect_from_node(node), copy, x, y); break;
    case WLR_SCENE_NODE_BORDER:
        if (copySceneBorder(copy.target, wlr_scene_border_from_node(node), x, y)) ++copy.copied;
        break;
    case WLR_SCENE_NODE_BUFFER: {
        wlr_scene_buffer* buffer = wlr_scene_buffer_from_node(node);
        // A buffer node without an image shows nothing and is neither copied nor counted.
        if (buffer->buffer && copySceneBuffer(copy.target, buffer, x, y)) ++copy.copied;
        break;
    }
    default: break;
    }
}

} // namespace

wlr_scene_buffer* copySceneBuffer(wlr_scene_tree* target, wlr_scene_buffer* from, int x, int y) {
    wlr_scene_buffer* to = wlr_scene_buffer_create(target, from->buffer);
    if (!to) return nullptr;
    wlr_scene_node_set_position(&to->node, x, y);
    // Zero sizes stand for the buffer's own size and the whole image, so an unset size or crop is
    // left at the new node's default.
    if (from->dst_width > 0 && from->dst_height > 0)
        wlr_scene_buffer_set_dest_size(to, from->dst_width, from->dst_height);
    if (from->src_box.width > 0 && from->src_box.height > 0) wlr_scene_buffer_set_source_box(to, &from->src_box);
    wlr_scene_buffer_set_transform(to, from->transform);
    wlr_scene_buffer_set_corner_radii(to, from->corner_radii);
    wlr_scene_buffer_set_corner_box(to, &from->corner_box);
    wlr_scene_buffer_set_opacity(to, from->opacity);
    if (const pixman_region32_t* clip = wlr_scene_node_get_clip_region(&from->node))
        wlr_scene_node_set_clip_region(&to->node, clip);
    wlr_scene_buffer_copy_color(to, from);
    return to;
}

wlr_scene_border* copySceneBorder(wlr_scene_tree* target, wlr_scene_border* from, int x, int y) {
    wlr_scene_border* to = wlr_scene_border_create(target, from->inner_color, from->outer_color);
    if (!to) return nullptr;
    wlr_scene_node_set_position(&to->node, x, y);
    wlr_scene_border_set_geometry(to, from->width, from->height, from->inner_width, from->outer_width, from->hole,
                                  from->seam_radii, from->outer_radii);
    return to;
}

int copySceneChrome(wlr_scene_node* from, wlr_scene_tree* target, int originX, int originY) {
    if (!from || !target) return 0;
    ChromeCopy copy{target, originX, originY, 0};
    copyNode(from, copy);
    return copy.copied;
}

} // namespace halvoren
