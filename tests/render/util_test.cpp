/*
 * Pins down the small helpers below the renderer: 3 by 3 matrices, wl_array resizing, environment
 * switches, timespec arithmetic and blur parameters. The tests call plain functions and need no GL
 * context. The matrix tests share apply, which sends a point through a matrix, and the switch test
 * reads captured log lines to see what was reported. Expected values are mostly worked out by
 * hand, so a changed number here means changed behaviour for callers.
 */
#include <gtest/gtest.h>

#include "fx.hpp"
#include "log_capture.hpp"

using namespace halvoren::test;

namespace {

// Multiplies the row-major matrix with the column (x, y, 1). The bottom row is ignored, which is
// right only while it is 0, 0, 1, as with the matrices passed here.
void apply(const float m[9], float x, float y, float* ox, float* oy) {
    *ox = m[0] * x + m[1] * y + m[2];
    *oy = m[3] * x + m[4] * y + m[5];
}

} // namespace

TEST(Matrix, ProjectionOfAnOutput) {
    // Pixels map to clip space with y pointing up: x runs from -1 to 1 over 1920 pixels, and the
    // negative y scale with an offset of 1 puts the top row at 1.
    float m[9];
    matrix_projection(m, 1920, 1080, WL_OUTPUT_TRANSFORM_NORMAL);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 1920);
    EXPECT_FLOAT_EQ(m[4], -2.0f / 1080);
    EXPECT_FLOAT_EQ(m[2], -1.0f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[8], 1.0f);
    EXPECT_FLOAT_EQ(m[1], 0.0f);
    EXPECT_FLOAT_EQ(m[6], 0.0f);

    // The render pass's target projection puts pixel row 0 at clip y = -1.
    matrix_projection(m, 64, 32, WL_OUTPUT_TRANSFORM_FLIPPED_180);
    float x, y;
    apply(m, 0, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
    apply(m, 64, 32, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
}

// The result may be the same array as either operand, so the product must be complete before it is
// stored; both sides are tried. Writing in place would feed new values into later sums.
TEST(Matrix, MultiplyMayAliasAndOperationsApplyOnTheRight) {
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const float b[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    float separate[9], aliased[9];
    wlr_matrix_multiply(separate, a, b);
    memcpy(aliased, a, sizeof(a));
    wlr_matrix_multiply(aliased, aliased, b);
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(aliased[i], separate[i]);
    }
    // Row by column order is fixed here: the second sum is row 1 of a with column 2 of b, 4 + 0 +
    // 24 = 28. Swapped operands would give other numbers.
    EXPECT_FLOAT_EQ(separate[0], 1 * 2 + 2 * 1 + 3 * 0);
    EXPECT_FLOAT_EQ(separate[5], 4 * 1 + 5 * 0 + 6 * 4);
    memcpy(aliased, b, sizeof(b));
    wlr_matrix_multiply(aliased, a, aliased);
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(aliased[i], separate[i]);
    }

    // translate then scale: the scale applies to the point first
    float m[9];
    wlr_matrix_identity(m);
    wlr_matrix_translate(m, 10, 20);
    wlr_matrix_scale(m, 2, 3);
    float x, y;
    apply(m, 1, 1, &x, &y);
    // The point (1, 1) is scaled to (2, 3) and then moved by (10, 20), giving (12, 23). The
    // opposite order would give (22, 63).
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 23);
}

TEST(Matrix, OutputTransforms) {
    // Holds the two upper rows expected after applying a transform to the identity. As an example,
    // the 90 degree rows send (x, y) to (y, -x). The third column stays zero because these
    // matrices turn around the origin and do not move it.
    struct Case {
        wl_output_transform transform;
        float row1[3], row2[3];
    };
    const Case cases[] = {
        {WL_OUTPUT_TRANSFORM_NORMAL, {1, 0, 0}, {0, 1, 0}},
        {WL_OUTPUT_TRANSFORM_90, {0, 1, 0}, {-1, 0, 0}},
        {WL_OUTPUT_TRANSFORM_180, {-1, 0, 0}, {0, -1, 0}},
        {WL_OUTPUT_TRANSFORM_270, {0, -1, 0}, {1, 0, 0}},
        {WL_OUTPUT_TRANSFORM_FLIPPED, {-1, 0, 0}, {0, 1, 0}},
        {WL_OUTPUT_TRANSFORM_FLIPPED_90, {0, 1, 0}, {1, 0, 0}},
        {WL_OUTPUT_TRANSFORM_FLIPPED_180, {1, 0, 0}, {0, -1, 0}},
        {WL_OUTPUT_TRANSFORM_FLIPPED_270, {0, -1, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        float m[9];
        wlr_matrix_identity(m);
        wlr_matrix_transform(m, c.transform);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(m[i], c.row1[i]) << c.transform;
            EXPECT_FLOAT_EQ(m[3 + i], c.row2[i]) << c.transform;
            EXPECT_FLOAT_EQ(m[6 + i], i == 2 ? 1.0f : 0.0f);
        }
    }
}

TEST(Matrix, ProjectBoxAndInvert) {
    float projection[9], m[9];
    matrix_projection(projection, 100, 100, WL_OUTPUT_TRANSFORM_NORMAL);
    wlr_box box = {10, 20, 30, 40};
    // The result maps the unit square onto the box and then into clip space. The corner (1, 1)
    // becomes (10 + 30, 20 + 40) in pixels, and a 100 pixel side gives a scale of 2 / 100 = 0.02.
    wlr_matrix_project_box(m, &box, WL_OUTPUT_TRANSFORM_NORMAL, projection);
    float x, y;
    apply(m, 1, 1, &x, &y); // (40, 60) in pixels
    EXPECT_FLOAT_EQ(x, 40 * 0.02f - 1);
    EXPECT_FLOAT_EQ(y, 1 - 60 * 0.02f);

    // A rotation keeps the box's centre in place.
    wlr_matrix_project_box(m, &box, WL_OUTPUT_TRANSFORM_90, projection);
    apply(m, 0.5f, 0.5f, &x, &y); // (25, 40)
    EXPECT_NEAR(x, 25 * 0.02f - 1, 1e-6f);
    EXPECT_NEAR(y, 1 - 40 * 0.02f, 1e-6f);

    float inverse[9], product[9];
    // The determinant is 7, so the matrix can be inverted. Indices 0, 4 and 8 form the diagonal,
    // which i % 4 == 0 picks out of the product.
    const float a[9] = {2, 1, 0, 0, 3, 1, 1, 0, 1};
    matrix_invert(inverse, a);
    wlr_matrix_multiply(product, a, inverse);
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(product[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f);
    }
}

TEST(Array, ReallocShrinksAndGrowsByDoubling) {
    wl_array array;
    wl_array_init(&array);
    ASSERT_TRUE(array_realloc(&array, 40));
    // Capacity doubles until the size fits, so 40 bytes end up in 64 and later 100 bytes in 128.
    // Going down to 20 keeps the block, while 10 is small enough to shrink it to 16; the gap
    // avoids reallocating on small changes.
    EXPECT_EQ(array.alloc, 64u);
    EXPECT_EQ(array.size, 40u);
    ASSERT_TRUE(array_realloc(&array, 20));
    EXPECT_EQ(array.alloc, 64u);
    ASSERT_TRUE(array_realloc(&array, 10));
    EXPECT_EQ(array.alloc, 16u);
    ASSERT_TRUE(array_realloc(&array, 17));
    EXPECT_EQ(array.alloc, 32u);
    ASSERT_TRUE(array_realloc(&array, 100));
    EXPECT_EQ(array.alloc, 128u);

    ASSERT_TRUE(array_realloc(&array, 5));
    memcpy(array.data, "abcde", 5);
    // Removes two bytes from offset 1, so "d" and "e" close up behind "a". The string below is
    // built with a length because the array has no terminator.
    array_remove_at(&array, 1, 2);
    EXPECT_EQ(array.size, 3u);
    EXPECT_EQ(std::string(static_cast<char*>(array.data), 3), "ade");
    wl_array_release(&array);
}

TEST(EnvSwitches, OnlyOneAndZeroAreUnderstood) {
    captureLogs();
    // Drops lines logged earlier, so the first case sees its own output.
    takeCapturedLogs();
    struct Case {
        const char* value;
        bool expected;
        bool unknown;
    };
    // A null value means the variable is unset, which is silent and false. An empty string counts
    // as set, so it is logged as loaded and then as unknown, and still yields false.
    const Case cases[] = {{nullptr, false, false}, {"1", true, false}, {"0", false, false},
                          {"true", false, true},   {"", false, true},  {"yes", false, true}};
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            unsetenv("BRIVEL_TEST_SWITCH");
        } else {
            setenv("BRIVEL_TEST_SWITCH", c.value, 1);
        }
        EXPECT_EQ(env_parse_bool("BRIVEL_TEST_SWITCH"), c.expected) << (c.value ? c.value : "unset");
        auto logs = takeCapturedLogs();
        bool loading = false, unknown = false;
        for (const auto& line : logs) {
            loading = loading || line.find("Loading BRIVEL_TEST_SWITCH option: ") != std::string::npos;
            unknown = unknown || line.find("Unknown BRIVEL_TEST_SWITCH option: ") != std::string::npos;
        }
        EXPECT_EQ(loading, c.value != nullptr);
        EXPECT_EQ(unknown, c.unknown);
    }

    // The list must end with a null pointer. The result is an index into it, and an unset or
    // unknown value gives 0, so the first entry acts as the default.
    const char* choices[] = {"auto", "gl", "pixman", nullptr};
    setenv("BRIVEL_TEST_SWITCH", "pixman", 1);
    EXPECT_EQ(env_parse_switch("BRIVEL_TEST_SWITCH", choices), 2u);
    setenv("BRIVEL_TEST_SWITCH", "vulkan", 1);
    EXPECT_EQ(env_parse_switch("BRIVEL_TEST_SWITCH", choices), 0u);
    unsetenv("BRIVEL_TEST_SWITCH");
    EXPECT_EQ(env_parse_switch("BRIVEL_TEST_SWITCH", choices), 0u);
}

TEST(Time, Conversions) {
    timespec ts = {3, 250000000};
    EXPECT_EQ(timespec_to_msec(&ts), 3250);
    // The value does not fit in 32 bits, so a narrower intermediate would show up here.
    EXPECT_EQ(timespec_to_nsec(&ts), 3250000000);
    timespec_from_nsec(&ts, 5000000123);
    EXPECT_EQ(ts.tv_sec, 5);
    EXPECT_EQ(ts.tv_nsec, 123);
    timespec a = {2, 100}, b = {1, 200}, r;
    timespec_sub(&r, &a, &b);
    EXPECT_EQ(r.tv_sec, 0);
    // The nanoseconds borrow a second: 100 - 200 is negative, so one of the 1 seconds left is
    // turned into 1000000000 - 100.
    EXPECT_EQ(r.tv_nsec, 999999900);
    EXPECT_GT(get_current_time_msec(), 0);
}

TEST(BlurData, SizeAndStrength) {
    blur_data defaults = blur_data_get_default();
    EXPECT_EQ(defaults.num_passes, 3);
    EXPECT_FLOAT_EQ(defaults.radius, 5.0f);
    // Both sizes match radius * 2^(num_passes + 1): 5 * 16 = 80 here and 2.5 * 4 = 10 for the
    // single pass below.
    EXPECT_EQ(blur_data_calc_size(&defaults), 80);
    EXPECT_TRUE(is_scene_blur_enabled(&defaults));
    EXPECT_TRUE(blur_data_should_parameters_blur_effects(&defaults));
    // The last four fields are noise, brightness, contrast and saturation. With 0, 1, 1, 1 they
    // change nothing, so no colour effects are reported.
    blur_data one = {1, 2.5f, 0, 1, 1, 1};
    EXPECT_EQ(blur_data_calc_size(&one), 10);
    EXPECT_FALSE(blur_data_should_parameters_blur_effects(&one));
    // No passes means no blur, even with a radius.
    blur_data off = {0, 5.0f, 0, 1, 1, 1};
    EXPECT_FALSE(is_scene_blur_enabled(&off));

    blur_data half = blur_data_apply_strength(&defaults, 0.5f);
    // Strength scales the radius but leaves the number of passes, so a half-strength blur changes
    // smoothly and does not jump between pass counts.
    EXPECT_EQ(half.num_passes, 3);
    EXPECT_FLOAT_EQ(half.radius, 2.5f);
    EXPECT_FLOAT_EQ(half.noise, 0.01f);
    EXPECT_FLOAT_EQ(half.brightness, 0.95f);
    EXPECT_FLOAT_EQ(half.contrast, 0.95f);
    EXPECT_FLOAT_EQ(half.saturation, 1.05f);

    // Strength is held between 0 and 1: 1.5 returns the input byte for byte, and -1 gives no
    // passes, no radius and neutral saturation.
    blur_data full = blur_data_apply_strength(&defaults, 1.5f);
    EXPECT_EQ(memcmp(&full, &defaults, sizeof(full)), 0);
    blur_data none = blur_data_apply_strength(&defaults, -1.0f);
    EXPECT_EQ(none.num_passes, 0);
    EXPECT_FLOAT_EQ(none.radius, 0.0f);
    EXPECT_FLOAT_EQ(none.saturation, 1.0f);

    // A zero radius must stay zero when scaled and must not clear the passes.
    blur_data no_radius = {3, 0.0f, 0, 1, 1, 1};
    blur_data scaled = blur_data_apply_strength(&no_radius, 0.5f);
    EXPECT_EQ(scaled.num_passes, 3);
    EXPECT_FLOAT_EQ(scaled.radius, 0.0f);
}
