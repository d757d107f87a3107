#pragma once
// Static copies of what a piece of chrome shows (a title bar, a tab bar):
// the rectangles, labels and rings below a scene node, drawn again in
// another tree as they are now, for pictures that outlive the original.

struct wlr_scene_border;
struct wlr_scene_buffer;
struct wlr_scene_node;
struct wlr_scene_tree;

namespace halvoren {

// A static buffer node under `target` at (x, y) that shows what `from`
// shows, with its size, crop, transform, corners, opacity, shape and colour;
// null when it cannot be made.
wlr_scene_buffer* copySceneBuffer(wlr_scene_tree* target, wlr_scene_buffer* from, int x, int y);

// A static border node under `target` at (x, y) with the geometry, colours
// and corners of `from`; null when it cannot be made.
wlr_scene_border* copySceneBorder(wlr_scene_tree* target, wlr_scene_border* from, int x, int y);

// Copies every enabled rectangle, buffer and border node at or below `from`
// into `target`, each placed where it is relative to the layout point
// (originX, originY). Disabled subtrees are skipped. Returns how many nodes
// were copied.
int copySceneChrome(wlr_scene_node* from, wlr_scene_tree* target, int originX, int originY);

} // namespace halvoren
