/*
 * Pins down the arithmetic of the plain value types behind blur and rounded corners, with no scene
 * or renderer involved. The blur tests cover the defaults, the reach in pixels and the blending
 * towards a neutral result as strength falls. The corner tests cover reordering under output
 * transforms, growth and scaling, and the region the rounded corners occupy. Expected values are
 * written out by hand, so a change to a default or a formula shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/fx_types.h"

namespace {

TEST(BlurData, DefaultsAndReach) {
	blur_data data = blur_data_get_default();
	EXPECT_EQ(data.num_passes, 3);
	EXPECT_FLOAT_EQ(data.radius, 5.0f);
	// Matches 2^(passes + 1) * radius: 16 * 5 = 80 here, and 4 * 2.5 = 10 for the small one below.
	EXPECT_EQ(blur_data_calc_size(&data), 80);
	EXPECT_TRUE(is_scene_blur_enabled(&data));
	EXPECT_TRUE(blur_data_should_parameters_blur_effects(&data));

	// The last four values are noise, brightness, contrast and saturation. At 0, 1, 1, 1 they
	// alter nothing, so no colour effects are needed.
	blur_data small = {1, 2.5f, 0, 1, 1, 1};
	EXPECT_EQ(blur_data_calc_size(&small), 10);
	EXPECT_FALSE(blur_data_should_parameters_blur_effects(&small));

	// Zero passes turn blur off even though the radius is not zero.
	blur_data off = {0, 5.0f, 0, 1, 1, 1};
	EXPECT_FALSE(is_scene_blur_enabled(&off));
}

TEST(BlurData, ApplyStrength) {
	blur_data in = blur_data_get_default();

	// Half strength halves the radius and moves each effect halfway to neutral: noise 0.02 to
	// 0.01, brightness 0.9 to 0.95, saturation 1.1 to 1.05. The pass count stays.
	blur_data half = blur_data_apply_strength(&in, 0.5f);
	EXPECT_EQ(half.num_passes, 3);
	EXPECT_FLOAT_EQ(half.radius, 2.5f);
	EXPECT_FLOAT_EQ(half.noise, 0.01f);
	EXPECT_FLOAT_EQ(half.brightness, 0.95f);
	EXPECT_FLOAT_EQ(half.contrast, 0.95f);
	EXPECT_FLOAT_EQ(half.saturation, 1.05f);

	// Strength is limited to the range 0 to 1, so 1.5 acts like 1 and the -1 below acts like 0.
	blur_data over = blur_data_apply_strength(&in, 1.5f);
	EXPECT_EQ(over.num_passes, in.num_passes);
	EXPECT_EQ(over.radius, in.radius);

	blur_data none = blur_data_apply_strength(&in, -1.0f);
	EXPECT_EQ(none.num_passes, 0);
	EXPECT_EQ(none.radius, 0.0f);
	EXPECT_EQ(none.noise, 0.0f);
	EXPECT_EQ(none.brightness, 1.0f);
	EXPECT_EQ(none.contrast, 1.0f);
	EXPECT_EQ(none.saturation, 1.0f);

	blur_data zero_radius = {4, 0.0f, 0, 1, 1, 1};
	blur_data scaled = blur_data_apply_strength(&zero_radius, 0.5f);
	EXPECT_EQ(scaled.radius, 0.0f);

	// A reach that truncates to nothing gives no passes.
	blur_data tiny = blur_data_apply_strength(&in, 0.001f);
	// The radius would be 5 * 0.001 = 0.005 and the reach 16 * 0.005 = 0.08, which truncates to 0.
	EXPECT_EQ(tiny.num_passes, 0);
	EXPECT_EQ(tiny.radius, 0.0f);
}

TEST(CornerRadii, Transform) {
	struct Case {
		wl_output_transform transform;
		fx_corner_radii expected;
	};
	// Radii run clockwise from the top left. Four distinct values show where each corner went:
	// under 180 opposite corners trade places, giving 3, 4, 1, 2.
	const Case cases[] = {
		{WL_OUTPUT_TRANSFORM_NORMAL, {1, 2, 3, 4}},
		{WL_OUTPUT_TRANSFORM_180, {3, 4, 1, 2}},
		{WL_OUTPUT_TRANSFORM_FLIPPED, {2, 1, 4, 3}},
		{WL_OUTPUT_TRANSFORM_90, {2, 3, 4, 1}},
		{WL_OUTPUT_TRANSFORM_270, {4, 1, 2, 3}},
		{WL_OUTPUT_TRANSFORM_FLIPPED_180, {4, 3, 2, 1}},
	};
	for (const Case &c : cases) {
		// Made anew for each case, because the transform works in place.
		fx_corner_radii radii = {1, 2, 3, 4};
		fx_corner_radii_transform(c.transform, &radii);
		EXPECT_TRUE(fx_corner_radii_eq(radii, c.expected)) << "transform " << c.transform;
	}
}

TEST(CornerRadii, ExtendScaleEmpty) {
	// Square corners stay square: only the nonzero radii grow, 4 to 6 and 8 to 10.
	fx_corner_radii extended = fx_corner_radii_extend({0, 4, 0, 8}, 2);
	EXPECT_TRUE(fx_corner_radii_eq(extended, fx_corner_radii{0, 6, 0, 10}));
	// The sum 65530 + 100 stops at the 16-bit maximum and does not wrap.
	fx_corner_radii capped = fx_corner_radii_extend({65530, 0, 0, 0}, 100);
	EXPECT_EQ(capped.top_left, 65535);

	fx_corner_fradii scaled = fx_corner_radii_scale({2, 4, 6, 8}, 1.5f);
	EXPECT_FLOAT_EQ(scaled.top_left, 3.0f);
	EXPECT_FLOAT_EQ(scaled.bottom_left, 12.0f);
	EXPECT_FALSE(fx_corner_fradii_is_empty(&scaled));

	fx_corner_radii zero = {};
	EXPECT_TRUE(fx_corner_radii_is_empty(&zero));
	fx_corner_fradii fzero = fx_corner_radii_scale(zero, 2.0f);
	EXPECT_TRUE(fx_corner_fradii_is_empty(&fzero));

	clipped_region region = clipped_region_get_default();
	EXPECT_EQ(region.area.width, 0);
	EXPECT_TRUE(fx_corner_radii_is_empty(&region.corner_radii));
}

TEST(CornerRadii, CornerLocationRegion) {
	pixman_region32_t *empty = create_corner_location_region({0, 0, 0, 0}, 0, 0, 100, 50);
	EXPECT_FALSE(pixman_region32_not_empty(empty));
	// The caller owns the returned region, even an empty one: fini releases its contents, free the
	// heap-allocated struct itself.
	pixman_region32_fini(empty);
	free(empty);

	// The top left radius of 4 covers x 10 to 13 and y 20 to 23. The box ends before 110, 70, so
	// the bottom right radius of 8 starts at 102, 62. The other two corners have radius 0 and add
	// nothing.
	pixman_region32_t *region = create_corner_location_region({4, 0, 8, 0}, 10, 20, 100, 50);
	EXPECT_TRUE(pixman_region32_contains_point(region, 10, 20, nullptr));
	EXPECT_TRUE(pixman_region32_contains_point(region, 13, 23, nullptr));
	EXPECT_FALSE(pixman_region32_contains_point(region, 14, 20, nullptr));
	EXPECT_TRUE(pixman_region32_contains_point(region, 109, 69, nullptr));
	EXPECT_TRUE(pixman_region32_contains_point(region, 102, 62, nullptr));
	EXPECT_FALSE(pixman_region32_contains_point(region, 101, 62, nullptr));
	EXPECT_FALSE(pixman_region32_contains_point(region, 109, 20, nullptr));
	pixman_region32_fini(region);
	free(region);
}

} // namespace
