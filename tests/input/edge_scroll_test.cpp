// The speed of edge scrolling along one axis of the usable area.

#include <gtest/gtest.h>

#include "input/cursor.hpp"

using namespace halvoren;

namespace {

struct Band {
    double start, extent, position, zone, speed;
};

TEST(EdgeScrollSpeed, GrowsLinearlyTowardsTheEdge) {
    const Band bands[] = {
        {0, 1000, 15, 30, -750},  // half way into the start band
        {0, 1000, 0, 30, -1500},  // at the very edge
        {0, 1000, -5, 30, -1500}, // beyond it: capped
        {0, 1000, 30, 30, 0},     // at the inner border of the band
        {0, 1000, 500, 30, 0},       {0, 1000, 985, 30, 750},
        {100, 1000, 1100, 30, 1500}, {0, 40, 10, 30, -750}, // a 40 px area has 20 px bands
        {0, 40, 20, 30, 0},          {0, 0, 0, 30, 0},      // no area, no scrolling
    };
    for (const Band& band : bands)
        EXPECT_DOUBLE_EQ(edgeScrollSpeed(band.start, band.extent, band.position, band.zone, 1500), band.speed)
            << band.start << " " << band.extent << " " << band.position;
}

} // namespace
