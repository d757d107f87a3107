#pragma once
// What the overview's copies of client surfaces share: a buffer node that
// shows a surface's current buffer elsewhere, takes no input and tells the
// client when it was shown.

#include <pixman.h>

struct wlr_scene_buffer;
struct wlr_scene_node;
struct wlr_scene_output_sample_event;
struct wlr_scene_tree;
struct wlr_surface;

namespace halvoren {

// The buffer node at or below `node` that shows exactly this surface, found
// depth first from the bottom of each tree; null when there is none.
wlr_scene_buffer* mirrorSourceBuffer(wlr_scene_node* node, wlr_surface* surface);

// An empty buffer node under `parent`, filtered bilinearly, that no pointer
// lands on; null when it cannot be made.
wlr_scene_buffer* makeMirrorBuffer(wlr_scene_tree* parent);

// Puts the surface's current buffer on the node with the surface's damage
// and explicit-sync acquire point; a surface without a buffer clears it.
void shareSurfaceBuffer(wlr_scene_buffer* buffer, wlr_surface* surface);

// The opaque region of the node for a surface region shown from the point
// (fromX, fromY) at the scale (sx, sy): each rectangle rounded inwards, so
// that nothing is taken for opaque that does not cover whole pixels.
void setMirrorOpaqueRegion(wlr_scene_buffer* buffer, const pixman_region32_t* region, double fromX, double fromY,
                           double sx, double sy);

// Presentation feedback and the explicit-sync release point for a surface
// whose copy was sampled for an output.
void reportMirrorSample(wlr_surface* surface, const wlr_scene_output_sample_event& event);

} // namespace halvoren
