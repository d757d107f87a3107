#pragma once
// One layer-shell surface (panel, dock, wallpaper, launcher, notification):
// its place in its output's layer tree, its keyboard focus by its keyboard
// interactivity, the blur its layer rules ask for, and its popups.

#include <memory>

#include <wayland-server-core.h>

#include "animation/animated_value.hpp"
#include "config/rule_resolution.hpp"
#include "server/animatable.hpp"
#include "view/surface_blur_options.hpp"
#include "view/scene_node.hpp"

struct wlr_layer_surface_v1;
struct wlr_scene_layer_surface_v1;
struct wlr_scene_tree;
struct wlr_surface;
struct wlr_xdg_popup;

namespace halvoren {

class Output;
class Server;
class SurfaceBlur;

class LayerSurface final : public SceneNode, public Animatable {
public:
    LayerSurface(Server& server, wlr_layer_surface_v1* surface);
    ~LayerSurface() override;
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The layer surface a surface belongs to, through popup parents; null
    // for anything else.
    static LayerSurface* fromSurface(wlr_surface* surface);

    Output* output() const;
    unsigned layer() const;
    bool acceptsKeyboard() const;
    bool exclusiveKeyboard() const;
    bool hasKeyboardFocus() const;
    void focus();
    void focusForPopupGrab();
    void reparentToLayer(unsigned layer);
    void syncPopupTree();
    // The blur behind what the surface shows, by its rules' "blur" (and
    // "blur_ignore_alpha": pixels below that alpha let what is behind
    // them show unblurred).
    void updateBlur();
    SurfaceBlurOptions blurOptions() const;
    void notifyDesktopStack();
    // The blur of the surface's popups, by the "blur_popups" of its rules.
    SurfaceBlurOptions popupBlurOptions() const;
    void unconstrainPopup(wlr_xdg_popup* popup);
    void notifyOutputScale();
    // Re-resolves the layer rules (configuration changes, the start-up minute).
    void applyConfig();
    void refreshStartupRuleEffects();

    // Animatable: the fade-in after mapping (layer_surface_fade.cpp).
    uint8_t animationPhase() const override { return 2; }
    bool tickAnimations(double now) override;
    bool hasActiveAnimations() const override { return fade.running; }
    bool animatesOn(const Output* output) const override { return output == this->output(); }

    Server& server;
    wlr_layer_surface_v1* layerSurface = nullptr;
    wlr_scene_layer_surface_v1* sceneLayer = nullptr;
    wlr_scene_tree* popupTree = nullptr;
    // The blur behind the surface while its rules ask for it.
    std::unique_ptr<SurfaceBlur> blur;
    ResolvedLayerRule layerRules;
    // The opacity the surface fades in with; at rest at 1 otherwise.
    AnimatedValue fade;
    bool mapped = false;
    // Set while the surface unmaps: arrangements pass it by.
    bool unmapping = false;

private:
    // Fading (layer_surface_fade.cpp): in after mapping, and a fading copy
    // of what a tree showed left behind on unmapping.
    void beginFadeIn();
    void applyFadeAlpha();
    void beginCloseAnimation(wlr_scene_tree* tree);
    void resolveRules();
    void handleMap();
    void handleUnmap();
    void handleCommit();
    void handleDestroy();
    void handleNewPopup(wlr_xdg_popup* popup);
    void abandon(const char* message);
    void removeSurfaceListeners();
    void removeSceneListeners();
    static void onMap(wl_listener* listener, void* data);
    static void onUnmap(wl_listener* listener, void* data);
    static void onCommit(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);
    static void onNewPopup(wl_listener* listener, void* data);
    static void onSceneUpdate(wl_listener* listener, void* data);
    static void onSceneDestroy(wl_listener* listener, void* data);

    bool registered_ = false;
    wl_listener map_{};
    wl_listener unmap_{};
    wl_listener commit_{};
    wl_listener destroy_{};
    wl_listener newPopup_{};
    wl_listener sceneUpdate_{};
    wl_listener sceneDestroy_{};
};

} // namespace halvoren
