#pragma once
// Small helpers for the scene nodes the compositor's own chrome is made of.

#include <array>

extern "C" {
#include <wlr/util/box.h>
}

struct wlr_scene_buffer;
struct wlr_scene_rect;
struct wlr_scene_tree;

namespace halvoren {

// A 1 x 1 transparent rect.
wlr_scene_rect* makeRect(wlr_scene_tree* parent, bool acceptsInput);
// A buffer node that never takes pointer input; null when it cannot be made.
wlr_scene_buffer* makeLabelNode(wlr_scene_tree* parent);
// A colour premultiplied with the given alpha.
void setRectColor(wlr_scene_rect* rect, const std::array<float, 4>& color, float alpha);
// A straight-alpha colour with its alpha scaled and premultiplied into it.
void premultipliedColor(float out[4], const std::array<float, 4>& color, float alpha);
// round(v x zoom), halves away from zero.
int zoomedLength(int value, double zoom);
// Places a rect by its zoomed corners, at least 1 x 1.
void placeZoomedRect(wlr_scene_rect* rect, const wlr_box& box, double zoom);

} // namespace halvoren
