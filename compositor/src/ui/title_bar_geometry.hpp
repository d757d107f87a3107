#pragma once
// The geometry of title bars: button size and placement, the room for the
// title, the hit test of a frame, and the drawing of the button icons.

#include <array>
#include <cstdint>
#include <span>

#include "config/config_enums.hpp"

struct wlr_buffer;

namespace halvoren {

enum class SsdFramePart : uint8_t { None = 0, TitleBar = 1, Close = 2, Maximize = 3, Minimize = 4, ResizeEdge = 5 };

struct TitleBarSlot {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool present = false;
};

struct TitleBarLayout {
    // Indexed by TitleBarButton.
    std::array<TitleBarSlot, 3> buttons{};
    TitleBarSlot title{};
};

struct SsdFrameHit {
    SsdFramePart part = SsdFramePart::None;
    uint32_t edges = 0;
};

int titleBarButtonDiameter(int titleBarHeight);
TitleBarLayout titleBarLayout(int width, int titleBarHeight, TitleBarButtonSide side,
                              std::span<const TitleBarButton> buttons);
// x and y relative to the top-left corner of the content; the title bar lies
// above it at negative y.
SsdFrameHit ssdFramePointAt(int width, int height, int titleBarHeight, int borderInset, bool resizable,
                            TitleBarButtonSide side, std::span<const TitleBarButton> buttons, double x, double y);
// A size x size icon; the buffer holds the creator's reference.
wlr_buffer* renderTitleBarIcon(TitleBarButton button, int size, const std::array<float, 4>& color, bool restore);

} // namespace halvoren
