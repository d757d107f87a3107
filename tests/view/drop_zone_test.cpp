// The region a window dragged near the edges of an output would snap to.

#include <gtest/gtest.h>

#include "view/floating_geometry.hpp"

extern "C" {
#include <wlr/util/edges.h>
}

using namespace halvoren;

namespace {

struct ZoneCase {
    double x, y;
    uint32_t blocked;
    std::optional<WindowRegion> region;
};

TEST(DropZones, EdgesGiveHalvesAndCornersQuarters) {
    const wlr_box box{0, 0, 1920, 1080};
    const ZoneCase cases[] = {
        {15, 50, 0, WindowRegion::TopLeft},
        {16, 500, 0, std::nullopt},               // the left band ends before its 16th pixel
        {1920 - 16, 500, 0, WindowRegion::Right}, // the right band includes it
        {1920 - 17, 500, 0, std::nullopt},
        {5, 540, 0, WindowRegion::Left},
        {960, 3, 0, WindowRegion::Top},
        {960, 1079, 0, WindowRegion::Bottom},
        {1900, 1070, 0, WindowRegion::BottomRight},
        {1915, 540, WLR_EDGE_RIGHT, std::nullopt},
        {5, 540, WLR_EDGE_LEFT, std::nullopt},
        {1920, 540, 0, std::nullopt}, // outside the box
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " blocked " << c.blocked);
        EXPECT_EQ(dropZoneAt(box, c.x, c.y, c.blocked), c.region);
    }
}

} // namespace
