// The layer query of the control channel; its answer is also the data of
// the layers event.

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
// The wlroots header has a struct field called namespace, which is a keyword in C++. The macro
// renames it to namespace_ for this one include, hence surface->namespace_ below, and must be
// undefined before any C++ header that opens a real namespace.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "ipc/ipc_handlers.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"

namespace halvoren {
namespace {

using json = nlohmann::json;

// Describes each layer surface of the server as one JSON entry, in the order the server keeps
// them. The command skips records without a wlroots surface, because the entry builder reads
// through that pointer at once. Enum values become words by array index and anchor bits by table
// lookup, while the position comes from the scene graph rather than from the surface state.
constexpr const char* kLayerNames[] = {"background", "bottom", "top", "overlay"};
// Indexed by the protocol value, so the order is fixed: 0 is "none", 1 "exclusive" and 2
// "on_demand".
constexpr const char* kInteractivityNames[] = {"none", "exclusive", "on_demand"};

struct AnchorWord {
    uint32_t bit;
    const char* word;
};
// Anchors are combinable bits. The reply lists them in this table's order, so a surface anchored
// left and top gives ["top", "left"].
constexpr AnchorWord kAnchorWords[] = {
    {ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP, "top"},
    {ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM, "bottom"},
    {ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT, "left"},
    {ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT, "right"},
};

template <size_t N>
const char* nameOf(const char* const (&names)[N], uint32_t value) {
    return value < N ? names[value] : "unknown";
}

json layerEntry(const LayerSurface& layer) {
    const wlr_layer_surface_v1* surface = layer.layerSurface;
    // The committed state: values a client has requested but not yet committed do not appear in
    // the reply.
    const auto& state = surface->current;
    json entry = json::object();
    entry["layer"] = nameOf(kLayerNames, state.layer);
    entry["namespace"] = surface->namespace_ ? surface->namespace_ : "";
    entry["output"] = surface->output && surface->output->name ? surface->output->name : "";
    entry["mapped"] = layer.mapped;
    entry["pid"] = surfaceClientPid(surface->surface);
    entry["keyboard_interactivity"] = nameOf(kInteractivityNames, state.keyboard_interactive);
    entry["focused"] = layer.hasKeyboardFocus();
    entry["exclusive_zone"] = static_cast<int64_t>(state.exclusive_zone);
    json anchor = json::array();
    for (const auto& word : kAnchorWords)
        if (state.anchor & word.bit) anchor.push_back(word.word);
    entry["anchor"] = anchor;
    entry["margin"] = json{{"top", state.margin.top},
                           {"right", state.margin.right},
                           {"bottom", state.margin.bottom},
                           {"left", state.margin.left}};
    int x = 0, y = 0;
    // Adds up the offsets of the node and its ancestors, giving a position in scene coordinates.
    // Without a scene layer, x and y stay 0.
    if (layer.sceneLayer) wlr_scene_node_coords(&layer.sceneLayer->tree->node, &x, &y);
    entry["x"] = x;
    entry["y"] = y;
    entry["w"] = static_cast<uint64_t>(state.actual_width);
    entry["h"] = static_cast<uint64_t>(state.actual_height);
    return entry;
}

} // namespace

json IpcCommands::layers(Server& server, std::span<const std::string>) {
    json list = json::array();
    for (const auto& layer : server.layerSurfaces)
        if (layer->layerSurface) list.push_back(layerEntry(*layer));
    return json{{"ok", list}};
}

} // namespace halvoren
