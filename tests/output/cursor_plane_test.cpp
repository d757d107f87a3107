/*
 * Checks how a change of the cursor plane is detected and which boxes it damages. The change tests
 * feed observations to cursorPlaneAdvance, which keeps the latest one in `last` and hands back the
 * one before it in `previous`, so the calls in a test build on one another. The damage test passes
 * two such states to cursorPlaneDamageFor and reads an optional box for the old and the new
 * cursor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "output/cursor_plane.hpp"

using namespace halvoren;

namespace {

// The hotspot differs per axis, 4 and 6, so swapped axes would show up in the expected boxes.
CursorPlaneState shown(double x, double y, const void* buffer = nullptr) {
    CursorPlaneState state;
    state.enabled = state.visible = true;
    state.x = x;
    state.y = y;
    state.width = state.height = 24;
    state.hotspotX = 4;
    state.hotspotY = 6;
    state.frontBuffer = buffer;
    return state;
}

TEST(CursorPlane, TheFirstObservationIsNeverAChange) {
    CursorPlaneState last, previous;
    EXPECT_FALSE(cursorPlaneAdvance(&last, shown(10, 20), &previous));
    EXPECT_TRUE(last.valid);
    EXPECT_FALSE(previous.valid);
    EXPECT_EQ(last.x, 10);
    // The same observation again is no change either.
    EXPECT_FALSE(cursorPlaneAdvance(&last, shown(10, 20), &previous));
    // The second call hands back what the first one stored, so `previous` is now valid although
    // nothing changed.
    EXPECT_TRUE(previous.valid);
}

TEST(CursorPlane, EachFieldAndTheFrontBufferCountAsAChange) {
    // Equal values at two addresses: the "new image" row can differ from the baseline by pointer
    // alone.
    const int image = 0, other = 0;
    struct Case {
        const char* name;
        CursorPlaneState observed;
        bool changed;
    };
    const auto with = [&](auto change) {
        CursorPlaneState state = shown(10, 20, &image);
        change(state);
        return state;
    };
    // The NaN row counts as a change because NaN compares unequal to 10.
    const Case cases[] = {
        {"nothing", shown(10, 20, &image), false},
        {"x", shown(11, 20, &image), true},
        {"y", shown(10, 20.5, &image), true},
        {"hidden", with([](CursorPlaneState& s) { s.visible = false; }), true},
        {"disabled", with([](CursorPlaneState& s) { s.enabled = false; }), true},
        {"width", with([](CursorPlaneState& s) { s.width = 32; }), true},
        {"height", with([](CursorPlaneState& s) { s.height = 32; }), true},
        {"hotspot x", with([](CursorPlaneState& s) { s.hotspotX = 0; }), true},
        {"hotspot y", with([](CursorPlaneState& s) { s.hotspotY = 0; }), true},
        {"a new image of the same size and place", shown(10, 20, &other), true},
        {"not a number", shown(std::numeric_limits<double>::quiet_NaN(), 20, &image), true},
    };
    for (const Case& c : cases) {
        CursorPlaneState last, previous;
        cursorPlaneAdvance(&last, shown(10, 20, &image), &previous);
        EXPECT_EQ(cursorPlaneAdvance(&last, c.observed, &previous), c.changed) << c.name;
        // `previous` receives the baseline whether or not the observation counts as a change.
        EXPECT_EQ(previous.x, 10) << c.name;
        EXPECT_TRUE(last.valid) << c.name;
        EXPECT_EQ(last.width, c.observed.width) << c.name;
    }
}

TEST(CursorPlane, DamageCoversTheOldAndTheNewCursor) {
    const CursorPlaneState before = shown(10.7, 20.2), after = shown(100, 50);
    const auto [old, now] = cursorPlaneDamageFor(&before, &after);
    ASSERT_TRUE(old && now);
    // Position less hotspot, truncated toward zero.
    EXPECT_EQ(old->x, 6);
    // 20.2 - 6 = 14.2 gives 14, and 10.7 - 4 = 6.7 gives 6 above, where rounding would give 7.
    EXPECT_EQ(old->y, 14);
    EXPECT_EQ(old->width, 24);
    EXPECT_EQ(old->height, 24);
    EXPECT_EQ(now->x, 96);
    EXPECT_EQ(now->y, 44);

    // A cursor that showed nothing has no box.
    CursorPlaneState hidden = before;
    hidden.visible = false;
    CursorPlaneState disabled = before;
    disabled.enabled = false;
    CursorPlaneState empty = before;
    empty.width = 0;
    for (const CursorPlaneState& none : {hidden, disabled, empty, CursorPlaneState{}}) {
        const auto [a, b] = cursorPlaneDamageFor(&none, &after);
        EXPECT_FALSE(a);
        EXPECT_TRUE(b);
        const auto [c, d] = cursorPlaneDamageFor(&after, &none);
        EXPECT_TRUE(c);
        EXPECT_FALSE(d);
    }
    // Truncation toward zero left of the output's origin.
    const CursorPlaneState nearOrigin = shown(1.5, 2.5);
    const auto [left, unused] = cursorPlaneDamageFor(&nearOrigin, &after);
    // 1.5 - 4 = -2.5 gives -2 and 2.5 - 6 = -3.5 gives -3; rounding down would give -3 and -4.
    EXPECT_EQ(left->x, -2);
    EXPECT_EQ(left->y, -3);
}

} // namespace
