// Which barriers input capture accepts on the zone set, and which motions
// cross them.

#include <vector>

#include <gtest/gtest.h>

#include "eis/input_capture_geometry.hpp"

namespace halvoren {
namespace {

// Feeds hand-made zones and barriers to two functions, with no compositor running.
// validInputCaptureBarrier judges whether a line may be a barrier; inputCaptureCrossing finds the
// barrier a motion meets and the fraction of the motion made by then. Along an edge both ends are
// pixels of the zone, 0 to 99 for a width of 100, while a right or bottom barrier stands one past
// the last pixel.
const std::vector<InputCaptureZone> kSideBySide = {{0, 0, 1920, 1080, 1}, {1920, 0, 1280, 720, 1}};
const std::vector<InputCaptureZone> kSingle = {{0, 0, 100, 50, 1}};

TEST(InputCaptureBarriers, OnlyOuterEdgesAreAccepted) {
    struct Case {
        const char* what;
        const std::vector<InputCaptureZone>& zones;
        InputCaptureBarrier barrier;
        bool valid;
    };
    // The right output ends at y = 720, so x = 1920 is shared above that and an outer edge from
    // 720 to 1079: 0 to 700 fails, 800 to 1000 passes.
    const Case cases[] = {
        {"shared edge, right of the left output", kSideBySide, {1, 1920, 0, 1920, 700}, false},
        {"outer left edge", kSideBySide, {1, 0, 0, 0, 1079}, true},
        {"outer right edge below the short output", kSideBySide, {1, 1920, 800, 1920, 1000}, true},
        {"top edge", kSingle, {1, 0, 0, 99, 0}, true},
        {"top edge past the zone's end", kSingle, {1, 0, 0, 100, 0}, false},
        {"bottom edge is the row below", kSingle, {1, 0, 50, 99, 50}, true},
        {"last row inside is no edge", kSingle, {1, 0, 49, 99, 49}, false},
        {"top-left corner pixel", kSingle, {1, 0, 0, 0, 0}, true},
        {"id 0", kSingle, {0, 0, 0, 99, 0}, false},
        {"diagonal", kSingle, {1, 0, 0, 10, 10}, false},
        {"ends in either order", kSingle, {1, 99, 0, 0, 0}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(validInputCaptureBarrier(c.zones, c.barrier), c.valid) << c.what;

    // A wide output whose top is partly below a second one.
    const std::vector<InputCaptureZone> stacked = {{0, 100, 1000, 100, 1}, {200, 0, 100, 100, 1}};
    // The second zone lies right above row 100 from x 200 to 299, so the full width is no outer
    // edge but 0 to 199 is.
    EXPECT_FALSE(validInputCaptureBarrier(stacked, {1, 0, 100, 999, 100}));
    EXPECT_TRUE(validInputCaptureBarrier(stacked, {1, 0, 100, 199, 100}));
}

TEST(InputCaptureBarriers, MotionsCrossOutwardOnly) {
    const std::vector<InputCaptureBarrier> top = {{7, 0, 0, 99, 0}};
    const std::vector<InputCaptureBarrier> bottom = {{8, 0, 50, 99, 50}};
    EXPECT_FALSE(inputCaptureCrossing(kSingle, top, 10, 10, 0, -10)) << "to exactly y = 0";
    const auto up = inputCaptureCrossing(kSingle, top, 10, 10, 0, -20);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->barrier, 7u);
    EXPECT_DOUBLE_EQ(up->fraction, 0.5);
    const auto down = inputCaptureCrossing(kSingle, bottom, 10, 40, 0, 10);
    ASSERT_TRUE(down) << "ending on the row below crosses";
    EXPECT_DOUBLE_EQ(down->fraction, 1.0);
    EXPECT_FALSE(inputCaptureCrossing(kSingle, top, 10, 40, 0, 5)) << "inward";
    EXPECT_FALSE(inputCaptureCrossing(kSingle, top, 10, -5, 0, -10)) << "starts outside";
    // Minus infinity: a motion that is not finite crosses nothing.
    EXPECT_FALSE(inputCaptureCrossing(kSingle, top, 10, 10, 0, -1.0 / 0.0));

    // Towards a corner: the left edge is met inside its extent, the top
    // edge's line only beyond the zone.
    const std::vector<InputCaptureBarrier> both = {{1, 0, 0, 99, 0}, {2, 0, 0, 0, 49}};
    // At half the motion x is 0 and y is 10, within the left barrier's 0 to 49; y = 0 comes at
    // 0.75, where x is already -1.
    const auto corner = inputCaptureCrossing(kSingle, both, 2, 30, -4, -40);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->barrier, 2u);
    EXPECT_DOUBLE_EQ(corner->fraction, 0.5);
}

} // namespace
} // namespace halvoren
