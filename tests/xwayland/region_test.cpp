#include "xwayland/outputs.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace halvoren {
namespace {

// The right one of two outputs at scale 2 in native-resolution mode.
const XwaylandRegion kScaled{{1920, 0, 1920, 1080}, {3840, 0, 3840, 2160}, 2.0};

TEST(XwaylandRegion, ConvertsBothWays) {
    EXPECT_EQ(kScaled.toX(1920), 3840);
    EXPECT_EQ(kScaled.toX(2000), 4000);
    EXPECT_EQ(kScaled.toY(540), 1080);
    EXPECT_EQ(kScaled.toLayoutX(4001), 2001);
    EXPECT_EQ(kScaled.toLayoutY(1081), 541);
    EXPECT_EQ(kScaled.toXWidth(1920), 3840);
    EXPECT_EQ(kScaled.toXHeight(100), 200);
    EXPECT_EQ(kScaled.toLayoutWidth(3840), 1920);
    EXPECT_EQ(kScaled.toLayoutHeight(301), 151);
    for (int lx : {1920, 1921, 2500, 3839}) EXPECT_EQ(kScaled.toLayoutX(kScaled.toX(lx)), lx);
}

TEST(XwaylandRegion, WholeLengthsAvoidRoundingErrors) {
    // 1366 logical pixels at scale 1.25 are 1707.5 X pixels; the output's
    // real width of 1708 wins for the whole output.
    const XwaylandRegion region{{0, 0, 1366, 768}, {0, 0, 1708, 960}, 1.25};
    EXPECT_EQ(region.toXWidth(1366), 1708);
    EXPECT_EQ(region.toLayoutWidth(1708), 1366);
    EXPECT_EQ(region.toXWidth(1), 1);
    EXPECT_EQ(region.toXWidth(2), 3); // 2.5 rounds away from zero
}

TEST(XwaylandRegion, EqualityNeedsBoxesAndScale) {
    XwaylandRegion other = kScaled;
    EXPECT_EQ(other, kScaled);
    other.scale = 1.0;
    EXPECT_FALSE(other == kScaled);
    other = kScaled;
    other.xBox.x += 1;
    EXPECT_FALSE(other == kScaled);
    other = kScaled;
    other.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(other == other);
}

TEST(XwaylandRegion, WithoutScaleXEqualsLayout) {
    const XwaylandRegion plain{{100, 50, 800, 600}, {100, 50, 800, 600}, 1.0};
    for (int v : {100, 357, 899}) {
        EXPECT_EQ(plain.toX(v), v);
        EXPECT_EQ(plain.toLayoutX(v), v);
    }
}

} // namespace
} // namespace halvoren
