#pragma once
// The panel the compositor's overlays are drawn in: a rounded background
// with a border ring over a drop shadow, carrying text images, on the
// overlay's own layer.

#include <array>
#include <cstdint>
#include <memory>

extern "C" {
#include <wlr/util/box.h>
}

#include "ui/text_buffer.hpp"

struct wlr_scene_tree;

namespace halvoren {

class OverlayHost;
class SurfaceShadow;

// Where an overlay is drawn this time: render scale and output box.
struct OverlayTarget {
    bool hasOutput = false;
    wlr_box box{};
    double scale = 1.0;
};

OverlayTarget overlayTarget(const OverlayHost& host);
// 800 without an output, else the box width minus 80 within 200..960.
int32_t overlayTextWidth(const OverlayTarget& target);

class OverlayPanel {
public:
    explicit OverlayPanel(wlr_scene_tree* parent);
    ~OverlayPanel();
    OverlayPanel(const OverlayPanel&) = delete;
    OverlayPanel& operator=(const OverlayPanel&) = delete;

    bool shown() const { return tree_ != nullptr; }
    wlr_scene_tree* tree() const { return tree_; }
    void clear();
    // A new panel of width x height with the given border, replacing the old.
    wlr_scene_tree* build(int32_t width, int32_t height, int32_t borderWidth, const std::array<float, 4>& border);
    // Shows a text image at (x, y) of the panel and gives up its reference.
    void addText(const TextBufferResult& text, int32_t x, int32_t y);
    void place(int32_t x, int32_t y);

private:
    wlr_scene_tree* parent_;
    wlr_scene_tree* tree_ = nullptr;
    // Its two nodes live in the panel tree and go with it.
    std::unique_ptr<SurfaceShadow> shadow_;
};

} // namespace halvoren
