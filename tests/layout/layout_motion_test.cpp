/*
 * Checks how windows travel from an old box to a new one: the box at a given progress, whether two
 * moving windows can meet, which of them to raise if they do, and how an interrupted motion passes
 * on its speed. A motion is plain data, a start and an end box, and progress or velocity comes in
 * as an argument, so no clock is involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "box_expect.hpp"
#include "layout/layout_motion.hpp"

using namespace halvoren;

// Opposite edges are interpolated and rounded separately, and the size is their difference.
// Progress outside 0 to 1 runs on past the ends, so 1.25 gives x 125, but a size that would turn
// negative becomes 0, as for 10 shrinking to 0 at 1.5.
TEST(LayoutMotion, InterpolatesEdges) {
    struct Case {
        wlr_box from, to;
        double t;
        wlr_box expected;
    } const cases[] = {
        {{0, 0, 100, 100}, {100, 0, 100, 100}, 0.5, {50, 0, 100, 100}},
        {{0, 0, 100, 100}, {100, 0, 100, 100}, 0.0, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, {100, 0, 100, 100}, 1.0, {100, 0, 100, 100}},
        {{0, 0, 100, 50}, {0, 0, 150, 50}, 0.5, {0, 0, 125, 50}},
        {{110, 0, 100, 50}, {160, 0, 100, 50}, 0.5, {135, 0, 100, 50}},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, 1.5, {0, 0, 0, 0}},
        {{0, 0, 100, 100}, {100, 0, 100, 100}, 1.25, {125, 0, 100, 100}},
        {{0, 0, 100, 100}, {100, 0, 100, 100}, -0.25, {-25, 0, 100, 100}},
        {{0, 0, 3, 3}, {1, 1, 3, 3}, 0.5, {1, 1, 3, 3}}, // halves away from zero
        {{0, 0, 0, 0}, {-3, -3, 0, 0}, 0.5, {-2, -2, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(interpolateBox(c.from, c.to, c.t), c.expected) << c.from << " t " << c.t;

    // Neighbours sharing an edge keep sharing it at every step.
    wlr_box leftFrom{0, 0, 333, 100}, leftTo{0, 0, 517, 100};
    wlr_box rightFrom{333, 0, 200, 100}, rightTo{517, 0, 211, 100};
    // Both boxes derive the shared edge from the same two numbers. At t = 0.025 it lies at 333 +
    // 4.6, which each of them rounds to 338, so neither a gap nor an overlap appears.
    for (int i = 0; i <= 40; ++i) {
        double t = i / 40.0;
        wlr_box l = interpolateBox(leftFrom, leftTo, t);
        wlr_box r = interpolateBox(rightFrom, rightTo, t);
        EXPECT_EQ(l.x + l.width, r.x) << t;
    }
}

TEST(LayoutMotion, SeparatePositionAndSizeProgress) {
    wlr_box from{0, 0, 100, 50}, to{0, 0, 150, 50};
    // The first progress drives the position, the second the size: a quarter of the way from 100
    // to 150 is 112.5, rounded to 113.
    EXPECT_EQ(interpolateBox(from, to, 0.5, 0.25), (wlr_box{0, 0, 113, 50}));
    EXPECT_EQ(interpolateBox(from, to, 0.5, 0.5), interpolateBox(from, to, 0.5));
    EXPECT_EQ(interpolateBox({0, 0, 100, 100}, {200, 100, 50, 20}, 1.0, 0.0), (wlr_box{200, 100, 100, 100}));
    EXPECT_EQ(interpolateBox({0, 0, 10, 10}, {0, 0, 0, 0}, 0.0, 3.0), (wlr_box{0, 0, 0, 0}));
}

// Two windows stay apart when one lies on the same side of the other at the start and at the end,
// because edges moving in step keep their order in between. The first pair is apart at both ends
// but swaps sides, so it must meet on the way.
TEST(LayoutMotion, KeepsSeparation) {
    struct Case {
        MotionBox m, n;
        bool apart;
    } const cases[] = {
        // Crossing paths.
        {{{0, 0, 100, 100}, {200, 0, 100, 100}}, {{150, 0, 100, 100}, {50, 0, 100, 100}}, false},
        // One standing still, one moving towards it from below.
        {{{0, 0, 100, 100}, {0, 0, 100, 100}}, {{0, 200, 100, 100}, {0, 150, 100, 100}}, true},
        // Touching edges count as apart.
        {{{0, 0, 100, 100}, {0, 0, 120, 100}}, {{100, 0, 100, 100}, {120, 0, 100, 100}}, true},
        {{{100, 0, 100, 100}, {120, 0, 100, 100}}, {{0, 0, 100, 100}, {0, 0, 120, 100}}, true},
        // Apart at the start, overlapping at the end.
        {{{0, 0, 100, 100}, {0, 0, 150, 100}}, {{100, 0, 100, 100}, {120, 0, 100, 100}}, false},
        // Above and below, in swapped roles.
        {{{0, 300, 100, 100}, {0, 250, 100, 100}}, {{0, 0, 100, 100}, {0, 100, 100, 100}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keepsSeparation(c.m, c.n), c.apart) << c.m.from << " " << c.n.from;
        EXPECT_EQ(keepsSeparation(c.n, c.m), c.apart);
    }
}

// Of two crossing windows one is marked: the focused one if it belongs to the pair, otherwise the
// one that travels farther. In the list with far, it covers 400 against 300 for a and is marked in
// either order.
TEST(LayoutMotion, CrossingPathsRaiseTheFocusedOrTheFartherWindow) {
    // a and b swap places; c moves beside them without crossing either.
    const MotionBox a{{0, 0, 100, 100}, {300, 0, 100, 100}};
    const MotionBox b{{300, 0, 100, 100}, {0, 0, 100, 100}};
    const MotionBox far{{400, 0, 100, 100}, {0, 0, 100, 100}};
    const MotionBox c{{0, 500, 100, 100}, {50, 500, 100, 100}};
    struct Case {
        std::vector<MotionBox> entries;
        int focused;
        std::vector<bool> marks;
    } const cases[] = {
        {{a, b, c}, 0, {true, false, false}},
        {{a, b, c}, 1, {false, true, false}},
        {{a, b, c}, 2, {false, true, false}}, // equal travel: the later one
        {{a, far, c}, -1, {false, true, false}},
        {{far, a}, -1, {true, false}},
        {{c}, 0, {false}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(crossingRaiseMarks(test.entries, test.focused), test.marks) << test.focused;
}

// Velocity counts progress, not pixels, so it is rescaled when the distance changes: 200 pixels at
// 1.5 is a speed of 300, which over a new distance of 100 means 3. Movement the opposite way turns
// the sign, and a right angle leaves 0. The ints only lend their addresses as window keys.
TEST(LayoutMotion, AnInterruptedMotionCarriesItsSpeedAlongTheNewDisplacements) {
    int a = 0, b = 0, c = 0;
    const KeyedMotion old[] = {{&a, {{0, 0, 100, 100}, {200, 0, 100, 100}}},
                               {&b, {{0, 0, 100, 100}, {0, 0, 300, 100}}}};
    struct Case {
        std::vector<KeyedMotion> next;
        double velocity;
        bool size;
        double expected;
        const char* what;
    } const cases[] = {
        // Same direction, half the distance: twice the progress speed.
        {{{&a, {{100, 0, 100, 100}, {200, 0, 100, 100}}}}, 1.5, false, 3.0, "on along the same way"},
        {{{&a, {{100, 0, 100, 100}, {0, 0, 100, 100}}}}, 1.5, false, -3.0, "turned back"},
        {{{&a, {{100, 0, 100, 100}, {100, 200, 100, 100}}}}, 1.5, false, 0.0, "across the old way"},
        {{{&c, {{0, 0, 100, 100}, {200, 0, 100, 100}}}}, 1.5, false, 0.0, "a window that did not move before"},
        {{{&b, {{0, 0, 200, 100}, {0, 0, 400, 100}}}}, 2.0, true, 2.0, "a size along the size axis"},
        {{{&b, {{0, 0, 200, 100}, {0, 0, 400, 100}}}}, 2.0, false, 0.0, "the size axis only for sizes"},
        {{}, 2.0, false, 0.0, "nothing moves"},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(carriedProgressSpeed(old, c.next, c.velocity, c.size), c.expected) << c.what;
}
