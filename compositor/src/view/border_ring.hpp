#pragma once
// The geometry of a window's border ring and of the content below a title bar.

#include <cstdint>

extern "C" {
#include <wlr/util/box.h>
}

#include "scene/fx_types.h"

namespace halvoren {

struct BorderRing {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t holeX = 0;
    int32_t holeY = 0;
    int32_t holeWidth = 0;
    int32_t holeHeight = 0;
    fx_corner_radii holeRadii{};
    fx_corner_radii seamRadii{};
    fx_corner_radii outerRadii{};
};

// The ring around content of w x h whose outer edge has radius r.
BorderRing makeBorderRing(int32_t w, int32_t h, int32_t r, int32_t borderWidth, int32_t outerBorderWidth,
                          int32_t padding);

// The part of a tile below a title bar of the given height.
inline wlr_box contentBoxInTile(const wlr_box& box, int32_t titleBarHeight) {
    const int32_t height = box.height - titleBarHeight;
    return {box.x, box.y + titleBarHeight, box.width, height > 1 ? height : 1};
}

} // namespace halvoren
