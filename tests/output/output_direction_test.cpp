/*
 * Checks how a neighbouring output is chosen from plain boxes, without a server.
 * adjacentOutputIndex picks by direction: the offset between the centres decides which boxes
 * qualify, and the distance to the pointer decides among them. cyclicOutputIndex ignores the
 * pointer and steps through the boxes in spatial order, wrapping at the ends. Both take and return
 * indices into the given list, and an empty result means that there is no output to go to.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "output/output_direction.hpp"

using namespace halvoren;

namespace {

using D = OutputDirection;
constexpr std::optional<size_t> kNone = std::nullopt;

TEST(OutputDirectionTest, SideBySide) {
    std::vector<OutputBox> boxes = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Right, 100, 100), 1u);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Left, 100, 100), kNone);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Up, 100, 100), kNone);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Down, 100, 100), kNone);
    EXPECT_EQ(adjacentOutputIndex(boxes, 1, D::Left, 2000, 100), 0u);
    EXPECT_EQ(cyclicOutputIndex(boxes, 0, 1), 1u);
    // With two outputs both directions of the cycle lead to the other one, since stepping back
    // from the first wraps to the last.
    EXPECT_EQ(cyclicOutputIndex(boxes, 0, -1), 1u);
}

TEST(OutputDirectionTest, NearestToThePointerWins) {
    // Two outputs stacked to the right of the current one.
    std::vector<OutputBox> boxes = {{0, 0, 1000, 1000}, {1000, -500, 1000, 1000}, {1000, 500, 1000, 1000}};
    // For the pointer at 500,100 the upper box is 500 away and the lower one about 640, as it
    // begins 400 further down.
    struct Case {
        double x, y;
        size_t expected;
    } cases[] = {
        {500, 100, 1},  // nearer the upper one
        {500, 900, 2},  // nearer the lower one
        {1500, 0, 1},   // inside the upper one
        {1500, 800, 2}, // inside the lower one
        {500, 500, 1},  // on their shared edge: equal distance, lower index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Right, c.x, c.y), c.expected);
    }
}

TEST(OutputDirectionTest, DiagonalBoxesBelongToBothCones) {
    // The centres are 100 apart on both axes, so the box lies on the border of the right and the
    // lower cone, and the border counts for both.
    std::vector<OutputBox> boxes = {{0, 0, 100, 100}, {100, 100, 100, 100}};
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Right, 50, 50), 1u);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Down, 50, 50), 1u);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Left, 50, 50), kNone);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Up, 50, 50), kNone);
    // Just off the diagonal only one cone holds it.
    boxes[1] = {101, 100, 100, 100};
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Right, 50, 50), 1u);
    EXPECT_EQ(adjacentOutputIndex(boxes, 0, D::Down, 50, 50), kNone);
}

TEST(OutputDirectionTest, SameCentreIsNeverACandidate) {
    // Both centres are at 50,50, so there is no offset to give a direction.
    std::vector<OutputBox> boxes = {{0, 0, 100, 100}, {25, 25, 50, 50}};
    for (D d : {D::Left, D::Right, D::Up, D::Down}) EXPECT_EQ(adjacentOutputIndex(boxes, 0, d, 0, 0), kNone);
    // Index 2 is past the end of the two boxes and gives no result.
    EXPECT_EQ(adjacentOutputIndex(boxes, 2, D::Right, 0, 0), kNone);
}

TEST(OutputDirectionTest, CyclingWrapsInSpatialOrder) {
    // Listed out of spatial order: middle, right, left.
    std::vector<OutputBox> row = {{100, 0, 100, 100}, {200, 0, 100, 100}, {0, 0, 100, 100}};
    // The spatial order is 2, 0, 1. From index 2, a step of -4 wraps to the last place, index 1. A
    // full turn of 3 returns to the start, while a step of 0 gives none. The smallest int32_t
    // checks that wrapping does not overflow.
    struct Case {
        size_t current;
        int32_t step;
        std::optional<size_t> expected;
    } cases[] = {
        {0, 1, 1u},    {0, -1, 2u},   {0, 2, 2u},
        {2, -4, 1u},   {1, 1, 2u},    {0, 3, 0u},
        {0, 0, kNone}, {3, 1, kNone}, {2, -2147483647 - 1, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.step);
        EXPECT_EQ(cyclicOutputIndex(row, c.current, c.step), c.expected);
    }
    std::vector<OutputBox> one = {{0, 0, 10, 10}};
    EXPECT_EQ(cyclicOutputIndex(one, 0, 1), kNone);
    EXPECT_EQ(cyclicOutputIndex({}, 0, 1), kNone);
}

TEST(OutputDirectionTest, CyclingOrdersColumnsTopToBottom) {
    // A column of two and an identical pair: centre x, then y, then index.
    std::vector<OutputBox> boxes = {{0, 100, 100, 100}, {0, 0, 100, 100}, {500, 0, 50, 50}, {500, 0, 50, 50}};
    // The order is 1, 0, 2, 3: the left column from top to bottom, then the identical pair by
    // index, and from there back to 1.
    EXPECT_EQ(cyclicOutputIndex(boxes, 1, 1), 0u);
    EXPECT_EQ(cyclicOutputIndex(boxes, 0, 1), 2u);
    EXPECT_EQ(cyclicOutputIndex(boxes, 2, 1), 3u);
    EXPECT_EQ(cyclicOutputIndex(boxes, 3, 1), 1u);
}

} // namespace
