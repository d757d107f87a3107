#pragma once
// One xdg popup of a window or of a layer surface: its scene subtree under
// its parent surface's tree, the blur its owner's rules ask for behind it,
// kept inside its output on its first commit and on every reposition, told
// its output's scale, and the keyboard for a layer surface whose popup grabs
// it. The object owns itself and goes away with the popup.

#include <memory>

#include <wayland-server-core.h>

#include "view/surface_blur_options.hpp"

struct wlr_scene_tree;
struct wlr_surface;
struct wlr_xdg_popup;

namespace halvoren {

class SurfaceBlur;

// The blur options of the popups of the window or layer surface `parent`
// belongs to; all off for any other owner.
SurfaceBlurOptions popupOwnerBlurOptions(wlr_surface* parent);

class Popup {
public:
    // With a mirror tree, a second copy of the popup is shown there too.
    Popup(wlr_xdg_popup* popup, wlr_scene_tree* parent, wlr_scene_tree* mirror = nullptr);
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    // The object of an xdg popup; null when it has none.
    static Popup* fromXdgPopup(wlr_xdg_popup* popup);
    // The copy in the mirror tree, where the popup's own popups are copied
    // too; null without one.
    wlr_scene_tree* mirrorTree() const { return mirror_; }

private:
    ~Popup();
    void unconstrain();
    void handleCommit();
    static void onCommit(wl_listener* listener, void* data);
    static void onUnmap(wl_listener* listener, void* data);
    static void onReposition(wl_listener* listener, void* data);
    static void onMap(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);
    static void onMirrorDestroy(wl_listener* listener, void* data);
    static void onTreeDestroy(wl_listener* listener, void* data);

    wlr_xdg_popup* popup_;
    wlr_scene_tree* tree_ = nullptr;
    wlr_scene_tree* mirror_ = nullptr;
    std::unique_ptr<SurfaceBlur> blur_;
    wl_listener commit_{};
    wl_listener unmap_{};
    wl_listener reposition_{};
    wl_listener map_{};
    wl_listener destroy_{};
    wl_listener mirrorDestroy_{};
    wl_listener treeDestroy_{};
};

} // namespace halvoren
