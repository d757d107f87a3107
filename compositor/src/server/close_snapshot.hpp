#pragma once
// A closed window's last picture while the window-close animation fades it
// (and shrinks or slides it, by the style); owned and reaped by the server.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "server/scene.hpp"

#include "scene/fx_effects.h"

#include "animation/animated_value.hpp"
#include "server/server.hpp"

namespace halvoren {

enum class AnimationEvent : uint8_t;

struct Server::CloseSnapshotOverrides {
    int durationMs = 0;
    AnimationCurve curve;
    std::string style;
    double scale = 1.0;
    AnimationEvent event;
};

class Server::CloseSnapshot final : public Animatable {
public:
    // The content lies in `clipTree` (root when null), which is kept to the
    // box; the shadow, when given, lies in a tree of its own beside root.
    CloseSnapshot(Server& server, uint64_t id, Output* output, wlr_scene_tree* root, const wlr_box& box, int titleInset,
                  CloseSnapshotRing ring, wlr_scene_tree* clipTree = nullptr, wlr_scene_tree* shadowTree = nullptr);
    ~CloseSnapshot() override;
    CloseSnapshot(const CloseSnapshot&) = delete;
    CloseSnapshot& operator=(const CloseSnapshot&) = delete;

    void start(const CloseSnapshotOverrides& settings);

    uint8_t animationPhase() const override { return 2; }
    bool hasActiveAnimations() const override { return progress.running || slide.running; }
    bool animatesOn(const Output* other) const override { return output && output == other; }

    bool tickAnimations(double now) override;

    void present();
    // Keeps the whole picture within a box of the layout (an output's), as
    // it moves and shrinks.
    void setBounds(const wlr_box& bounds);

    Server& server;
    uint64_t id;
    wlr_scene_tree* root;
    wlr_scene_tree* clipTree;
    wlr_scene_tree* shadowTree;
    Output* output;
    bool shown = true;
    // Remains of a wallpaper: the blurred background follows their fading.
    bool onBackgroundLayer = false;
    int presentX = 0;
    int presentY = 0;

private:
    struct Buffer {
        wlr_scene_buffer* node;
        float opacity;
        int x, y, width, height;
        fx_corner_radii radii;
        wlr_box cornerBox;
    };
    struct Rect {
        wlr_scene_rect* node;
        std::array<float, 4> color;
        int x, y, width, height;
        int radius;
    };
    struct Border {
        wlr_scene_border* node;
        std::array<float, 4> inner;
        std::array<float, 4> outer;
    };
    struct Blur {
        wlr_scene_blur* node;
        float alpha;
        int x, y, width, height;
        fx_corner_radii radii;
    };
    struct Shadow {
        wlr_scene_shadow* node;
        std::array<float, 4> color;
        int x, y, width, height;
        clipped_region clip;
    };

    void record(wlr_scene_node* node);

    // Draws the picture at w x h: buffers, rectangles and blurs scale about
    // the geometry origin with their corners, the border ring and the
    // shadow follow the new box, and the picture is clipped to the ring.
    void shrink(int w, int h);
    // Puts the picture back at its own size.
    void unshrink();
    // The clip of root the picture asks for (none when null), within the
    // bounds when it has them; a picture wholly outside them is not drawn.
    void setRootClip(const wlr_box* clip);
    void applyRootClip();

    AnimatedValue progress;
    AnimatedValue slide;
    AnimationEvent event_;
    wlr_box box;
    int titleInset;
    CloseSnapshotRing ring;
    double scale = 1.0;
    std::vector<Buffer> buffers;
    std::vector<Rect> rects;
    std::vector<Border> borders;
    std::vector<Shadow> shadows;
    std::vector<Blur> blurs;
    fx_effect_requirements requirements{};
    std::optional<wlr_box> rootClip_;
    std::optional<wlr_box> bounds_;
};

} // namespace halvoren
