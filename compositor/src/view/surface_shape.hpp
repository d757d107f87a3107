#pragma once
// Clipping the buffer nodes that show a surface to an X11 SHAPE region.

#include <pixman.h>

struct wlr_scene_buffer;
struct wlr_scene_node;
struct wlr_surface;

namespace halvoren {

// Clips one buffer node to the shape (surface coordinates, mapped through
// the node's source box and destination size); a null shape removes the clip.
void applySurfaceShape(wlr_scene_buffer* buffer, wlr_surface* surface, const pixman_region32_t* shape);

// The same for every buffer node at or below the node that shows exactly
// this surface.
void applySurfaceTreeShape(wlr_scene_node* node, wlr_surface* surface, const pixman_region32_t* shape);

} // namespace halvoren
