// Small helpers for the scene nodes of the compositor's own chrome: rects, label nodes and colours.

#include "ui/scene_paint.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

namespace halvoren {
namespace {

// Creates, colours and places simple scene nodes. Colours come in with straight alpha and go out
// premultiplied, as the scene expects. Zoomed geometry goes through one rounding function, so
// neighbouring pieces agree on their shared edges.
bool rejectInput(wlr_scene_buffer*, double*, double*) { return false; }

} // namespace

wlr_scene_rect* makeRect(wlr_scene_tree* parent, bool acceptsInput) {
    constexpr float kClear[4] = {0, 0, 0, 0};
    wlr_scene_rect* rect = wlr_scene_rect_create(parent, 1, 1, kClear);
    rect->accepts_input = acceptsInput;
    return rect;
}

wlr_scene_buffer* makeLabelNode(wlr_scene_tree* parent) {
    wlr_scene_buffer* node = wlr_scene_buffer_create(parent, nullptr);
    if (node) node->point_accepts_input = rejectInput;
    return node;
}

// color[3] is ignored here; a caller that wants it multiplies it into alpha, while
// premultipliedColor does so itself.
void setRectColor(wlr_scene_rect* rect, const std::array<float, 4>& color, float alpha) {
    const float premultiplied[4] = {color[0] * alpha, color[1] * alpha, color[2] * alpha, alpha};
    wlr_scene_rect_set_color(rect, premultiplied);
}

void premultipliedColor(float out[4], const std::array<float, 4>& color, float alpha) {
    const float a = color[3] * alpha;
    out[0] = color[0] * a;
    out[1] = color[1] * a;
    out[2] = color[2] * a;
    out[3] = a;
}

int zoomedLength(int value, double zoom) { return zoom == 1.0 ? value : static_cast<int>(std::lround(value * zoom)); }

void placeZoomedRect(wlr_scene_rect* rect, const wlr_box& box, double zoom) {
    // Edges are rounded, not sizes: at zoom 1.5 the spans 0..3 and 3..6 become 0..5 and 5..9,
    // without gap or overlap.
    const int x0 = zoomedLength(box.x, zoom);
    const int y0 = zoomedLength(box.y, zoom);
    const int x1 = zoomedLength(box.x + box.width, zoom);
    const int y1 = zoomedLength(box.y + box.height, zoom);
    wlr_scene_node_set_position(&rect->node, x0, y0);
    wlr_scene_rect_set_size(rect, std::max(1, x1 - x0), std::max(1, y1 - y0));
}

} // namespace halvoren
