#pragma once
// A translucent rounded rectangle that shows where a dragged window will
// land: it fades in when first shown, glides to each new box on the same
// output and vanishes at once when hidden.

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_value.hpp"
#include "server/animatable.hpp"

struct wlr_scene_rect;
struct wlr_scene_tree;

namespace halvoren {

class Output;
class Server;

class HintRect final : public Animatable {
public:
    HintRect(Server& server, wlr_scene_tree* parent);
    ~HintRect() override;
    HintRect(const HintRect&) = delete;
    HintRect& operator=(const HintRect&) = delete;

    void show(Output* output, const wlr_box& box, int cornerRadius);
    void hideImmediate();
    bool visible() const { return shown; }
    const wlr_box& box() const { return targetBox; }
    // What is drawn now, while the fade and the glide run.
    double currentAlpha() const { return alpha.current; }
    wlr_box currentBox() const;

    uint8_t animationPhase() const override { return 2; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override;
    bool animatesOn(const Output* on) const override { return on && on == output; }

private:
    void retargetGeometry(const wlr_box& box);
    void snapGeometry(const wlr_box& box);
    void applyState();
    void ensureScene();

    Server& server;
    wlr_scene_tree* parentTree = nullptr;
    wlr_scene_tree* tree = nullptr;
    wlr_scene_rect* rect = nullptr;
    Output* output = nullptr;
    AnimatedValue alpha;
    AnimatedValue x;
    AnimatedValue y;
    AnimatedValue width;
    AnimatedValue height;
    bool shown = false;
    wlr_box targetBox{};
};

} // namespace halvoren
