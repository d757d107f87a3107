// The server as the input-method relay's host: where a focused surface lies
// in the layout and which output box its popups are kept inside.

#include "server/scene.hpp"

extern "C" {
// The layer-shell header names a member "namespace".
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "input/seat.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"

namespace halvoren {

wlr_seat* Server::inputMethodSeat() { return seat->wlrSeat; }

std::optional<wlr_box> Server::inputMethodSurfaceOrigin(wlr_surface* root) {
    int x = 0, y = 0;
    if (wlr_xdg_surface* xdg = wlr_xdg_surface_try_from_wlr_surface(root)) {
        auto* tree = static_cast<wlr_scene_tree*>(xdg->data);
        if (!tree) return std::nullopt;
        wlr_scene_node_coords(&tree->node, &x, &y);
        return wlr_box{x - xdg->geometry.x, y - xdg->geometry.y, 0, 0};
    }
    if (wlr_layer_surface_v1* layer = wlr_layer_surface_v1_try_from_wlr_surface(root)) {
        auto* owner = static_cast<LayerSurface*>(layer->data);
        if (!owner || !owner->sceneLayer) return std::nullopt;
        wlr_scene_node_coords(&owner->sceneLayer->tree->node, &x, &y);
        return wlr_box{x, y, 0, 0};
    }
    return std::nullopt;
}

std::optional<wlr_box> Server::inputMethodOutputBox(int x, int y) {
    wlr_output* output = wlr_output_layout_output_at(outputLayout, x, y);
    if (!output) output = preferredOutput();
    if (!output) return std::nullopt;
    wlr_box box{};
    wlr_output_layout_get_box(outputLayout, output, &box);
    return box;
}

} // namespace halvoren
