#pragma once
// One xdg popup of a window or of a layer surface: its scene subtree under
// its parent surface's tree, kept inside its output on its first commit and
// on every reposition, and the keyboard for a layer surface whose popup grabs
// it. The object owns itself and goes away with the popup.

#include <wayland-server-core.h>

struct wlr_scene_tree;
struct wlr_xdg_popup;

namespace halvoren {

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
    static void onCommit(wl_listener* listener, void* data);
    static void onReposition(wl_listener* listener, void* data);
    static void onMap(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);
    static void onMirrorDestroy(wl_listener* listener, void* data);

    wlr_xdg_popup* popup_;
    wlr_scene_tree* tree_ = nullptr;
    wlr_scene_tree* mirror_ = nullptr;
    wl_listener commit_{};
    wl_listener reposition_{};
    wl_listener map_{};
    wl_listener destroy_{};
    wl_listener mirrorDestroy_{};
};

} // namespace halvoren
