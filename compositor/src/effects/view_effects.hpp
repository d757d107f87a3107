#pragma once
// The shader effects of one window: its border and window slots, the window
// effect (and the overlay of its border preset) drawn over its content, and
// the border effect drawn around it, with their time uniforms refreshed on
// every effect frame.

#include <cstdint>
#include <optional>
#include <string>

#include <wayland-server-core.h>

#include "effects/effect_slot.hpp"
#include "server/animatable.hpp"

struct fx_effect_shader;
struct wlr_scene_border;
struct wlr_scene_node;

namespace halvoren {

class Output;
class OutputEffects;
class Server;
class View;
struct EffectPreset;

// What decides whether a window's border effect is drawn.
struct BorderEffectGate {
    bool focused = false;
    bool borderUnfocused = false;
    bool decorated = false;
    bool urgent = false;
    bool fullscreen = false;
};

bool borderEffectApplies(const BorderEffectGate& gate);
// The space a border preset needs around the window; 0 unless it is a
// border preset whose program compiled.
int32_t borderPresetPadding(const EffectPreset* preset, bool compiled);

class ViewEffects final : public Animatable {
public:
    ViewEffects(Server& server, View& view);
    ~ViewEffects() override;
    ViewEffects(const ViewEffects&) = delete;
    ViewEffects& operator=(const ViewEffects&) = delete;

    // Draws what the slots resolve to; the border effect only through the gate.
    void syncAnimationEffects(const std::optional<BorderEffectGate>& gate = std::nullopt);
    // Draws the same effects on the nodes of a copy that shows the window at
    // `scale` (an overview card): the border effect on `border` through the
    // gate, the window effect and the overlay on `content`.
    void applyToNodes(wlr_scene_node* content, wlr_scene_node* border, const BorderEffectGate& gate, Output* output,
                      float scale);
    // Takes the effects off such a copy's nodes before they go.
    void detachNodes(wlr_scene_node* content, wlr_scene_node* border);
    // Takes every effect off the window (it unmapped).
    void clear();
    // Both slots back to nothing selected, configured or set at run time:
    // a window mapped again takes its effects as a new one does.
    void resetSlots();
    int borderPadding() const;
    // The node that draws the window and overlay effects now; null when none.
    wlr_scene_node* contentEffectNode() const { return content_.node; }

    // Animatable: the effects' time moves on with every effect frame.
    uint8_t animationPhase() const override { return 0; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override { return false; }
    bool animatesOn(const Output*) const override { return false; }

    EffectSlot borderEffect;
    EffectSlot windowEffect;

private:
    // A scene node the effects are bound to, forgotten when the scene destroys it.
    struct BoundNode {
        wlr_scene_node* node = nullptr;
        wl_listener destroy{};
    };
    static void onBoundNodeDestroy(wl_listener* listener, void* data);
    void bindNode(BoundNode& bound, wlr_scene_node* node);
    void releaseNode(BoundNode& bound);

    // The programs the slots resolve to; the border's (and its overlay) only
    // when the gate lets the border effect apply.
    struct Programs {
        fx_effect_shader* border = nullptr;
        const EffectPreset* borderPreset = nullptr;
        fx_effect_shader* window = nullptr;
        const EffectPreset* windowPreset = nullptr;
        fx_effect_shader* overlay = nullptr;
        const EffectPreset* overlayPreset = nullptr;
        bool content() const { return window || overlay; }
    };
    // Where and how the programs are drawn: the output whose clock they read,
    // whether the node is seen there and the scale of the copy.
    struct Placement {
        OutputEffects* output = nullptr;
        float time = 0.0f;
        bool visible = false;
        float scale = 0.0f;
    };
    Programs programs(const BorderEffectGate& gate) const;
    static void bindBorderProgram(wlr_scene_node* node, const Programs& programs, const Placement& placement);
    static void bindContentPrograms(wlr_scene_node* node, const Programs& programs, const Placement& placement,
                                    wlr_scene_node* capture = nullptr);

    BorderEffectGate ownGate() const;
    wlr_scene_node* contentNode() const;
    // The window's content in its capture scene; null without one.
    wlr_scene_node* captureNode() const;
    wlr_scene_node* borderNode(int padding);
    void clearContent();
    void clearBorder();

    Server& server_;
    View& view_;
    BoundNode content_;
    BoundNode border_;
    BoundNode anchor_;
};

} // namespace halvoren
