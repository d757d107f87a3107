// Small questions the rest of the compositor asks of the whole, and the
// server-wide deferred work.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_content_type_v1.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {

int surfaceClientPid(wlr_surface* surface) {
    if (!surface || !surface->resource) return -1;
    pid_t pid = 0;
    wl_client_get_credentials(wl_resource_get_client(surface->resource), &pid, nullptr, nullptr);
    return pid > 0 ? pid : -1;
}

uint32_t Server::modKey() const {
    const auto& setting = config().general.mod_key;
    if (!setting) return nested ? WLR_MODIFIER_ALT : WLR_MODIFIER_LOGO;
    switch (*setting) {
    case ModifierKey::Alt: return WLR_MODIFIER_ALT;
    case ModifierKey::Ctrl: return WLR_MODIFIER_CTRL;
    case ModifierKey::Shift: return WLR_MODIFIER_SHIFT;
    default: return WLR_MODIFIER_LOGO;
    }
}

const char* Server::modKeyName() const {
    switch (modKey()) {
    case WLR_MODIFIER_ALT: return "Alt";
    case WLR_MODIFIER_CTRL: return "Ctrl";
    case WLR_MODIFIER_SHIFT: return "Shift";
    default: return "Super";
    }
}

wlr_scene_tree* Server::shellLayerTree(unsigned layer) const {
    switch (layer) {
    case 0: return backgroundLayerTree;
    case 1: return bottomLayerTree;
    case 3: return overlayLayerTree;
    default: return topLayerTree;
    }
}

void Server::markDirty(Dirty bits) {
    dirty_ |= bits;
    for (const auto& output : outputs)
        if (output->wlrOutput) wlr_output_schedule_frame(output->wlrOutput);
}

Dirty Server::takeDirty() {
    Dirty taken = dirty_;
    dirty_ = DirtyNone;
    return taken;
}

void Server::updateBackdrop() {
    if (!backdropRect) return;
    wlr_box box{};
    wlr_output_layout_get_box(outputLayout, nullptr, &box);
    if (box.width < 1 || box.height < 1) return;
    wlr_scene_node_set_position(&backdropRect->node, box.x, box.y);
    wlr_scene_rect_set_size(backdropRect, box.width, box.height);
    wlr_scene_rect_set_color(backdropRect, config().colors.backdrop.data());
    wlr_scene_set_background_color(scene, config().colors.backdrop.data());
    for (const auto& output : outputs) output->markBlurBackgroundDirty();
}

int Server::surfaceContentType(wlr_surface* surface) const {
    if (!surface || !contentTypeManager) return 0;
    switch (wlr_surface_get_content_type_v1(contentTypeManager, surface)) {
    case WP_CONTENT_TYPE_V1_TYPE_PHOTO: return 1;
    case WP_CONTENT_TYPE_V1_TYPE_VIDEO: return 2;
    case WP_CONTENT_TYPE_V1_TYPE_GAME: return 3;
    default: return 0;
    }
}

} // namespace halvoren
