/*
 * Checks the scene library's helpers against tables of expected geometry and against a live
 * headless scene. The layer and region tests feed each table row through one call and compare the
 * resulting boxes or pixel regions exactly, printing the row's name on a mismatch. The output
 * layout test needs real objects, so it builds a pixman harness and tears it down itself.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"


#include <vector>

#include "harness.h"

extern "C" {
#include "types/scene/scene.h"
}

namespace halvoren::test {
namespace {

// A null result means the helpers resolved as wanted; otherwise the check returns a message, which
// the failure output shows.
TEST(SceneLinkCheck, HelpersResolveToThisProgram) {
	EXPECT_EQ(brivelfx_scene_check_helpers(), nullptr);
}

// One row of placement input and expected output. usable_in is the free area before the call,
// usable_out the area left for later surfaces.
struct LayerCase {
	const char *name;
	uint32_t anchor;
	int zone;
	uint32_t width, height;
	int margin_top;
	uint32_t edge;
	bool mapped;
	wlr_box usable_in;
	wlr_box placed;
	wlr_box usable_out;
};

// Anchor bits as the layer shell protocol numbers them.
constexpr uint32_t kTop = 1;
constexpr uint32_t kLeft = 4;
constexpr uint32_t kRight = 8;

// In the top bar row, margin 5 puts the bar at y 5, and zone 30 plus that margin takes 35 from the
// area, leaving 1080 - 35 = 1045. The centred row expects x (1920 - 200) / 2 = 860 and y (1080 -
// 50) / 2 = 515. The rows with extreme margins expect sums clamped to the int range instead of
// wrapping.
const LayerCase kLayerCases[] = {
	{"centred between left and right", kLeft | kRight, 0, 200, 50, 0, WLR_EDGE_NONE, true,
		{0, 0, 1920, 1080}, {860, 515, 200, 50}, {0, 0, 1920, 1080}},
	{"top bar takes its zone and margin", kTop | kLeft | kRight, 30, 0, 30, 5, WLR_EDGE_TOP,
		true, {0, 0, 1920, 1080}, {0, 5, 1920, 30}, {0, 35, 1920, 1045}},
	{"unmapped bar changes nothing", kTop | kLeft | kRight, 30, 0, 30, 5, WLR_EDGE_TOP, false,
		{0, 0, 1920, 1080}, {0, 5, 1920, 30}, {0, 0, 1920, 1080}},
	{"zone -1 uses the full area", kTop, -1, 100, 100, 0, WLR_EDGE_NONE, true,
		{0, 40, 1920, 1040}, {910, 0, 100, 100}, {0, 40, 1920, 1040}},
	// A client's edge values: the sums stay within an int.
	{"stretched bar with the lowest margin", kTop | kLeft | kRight, 0, 0, 0, INT32_MIN,
		WLR_EDGE_NONE, true, {0, 0, 1920, 1080}, {0, INT32_MIN, 1920, INT32_MAX},
		{0, 0, 1920, 1080}},
	{"bar with the highest margin and zone", kTop | kLeft | kRight, INT32_MAX, 0, 30, INT32_MAX,
		WLR_EDGE_TOP, true, {0, 0, 1920, 1080}, {0, INT32_MAX, 1920, 30},
		{0, INT32_MAX, 1920, 0}},
	{"bar at the lowest area edge", kTop | kLeft | kRight, 30, 0, 30, INT32_MIN, WLR_EDGE_TOP,
		true, {0, -100, 1920, 1080}, {0, INT32_MIN, 1920, 30},
		{0, INT32_MIN, 1920, INT32_MAX}},
};

TEST(SceneLayerPlacement, Cases) {
	const wlr_box full = {0, 0, 1920, 1080};
	for (const LayerCase &c : kLayerCases) {
		// The call changes the usable area in place, so it works on a copy and the table stays
		// constant.
		wlr_box usable = c.usable_in;
		wlr_box placed = {};
		harness_place_layer(c.anchor, c.zone, c.width, c.height, c.margin_top, c.edge,
			c.mapped, &full, &usable, &placed);
		EXPECT_TRUE(wlr_box_equal(&placed, &c.placed))
			<< c.name << ": " << placed.x << "," << placed.y << " " << placed.width
			<< "x" << placed.height;
		EXPECT_TRUE(wlr_box_equal(&usable, &c.usable_out))
			<< c.name << ": " << usable.y << " " << usable.height;
	}
}

// region is in source pixels of a width by height picture, kept in pixels of the dst_width by
// dst_height result.
struct InwardCase {
	const char *name;
	std::vector<wlr_box> region;
	int width, height, dst_width, dst_height;
	// What is kept: the first box less the others.
	std::vector<wlr_box> kept;
};

// A picture's opaque region drawn at another size keeps only the pixels whose
// filtered draw reads nothing but the region's own pixels (half a source pixel
// around each sample), the picture's edges counting as the region's when it
// reaches them.
const InwardCase kInwardCases[] = {
	{"unscaled", {{21, 21, 208, 208}}, 250, 250, 250, 250, {{21, 21, 208, 208}}},
	{"stretched by a fraction", {{21, 21, 208, 208}}, 250, 250, 624, 700, {{54, 60, 516, 580}}},
	{"the whole picture", {{0, 0, 250, 250}}, 250, 250, 624, 700, {{0, 0, 624, 700}}},
	{"shrunk by half", {{10, 0, 80, 100}}, 100, 100, 50, 50, {{5, 0, 40, 50}}},
	{"bands meeting inside a pixel", {{0, 0, 100, 50}, {0, 50, 60, 50}}, 100, 100, 233, 233,
		{{0, 0, 233, 233}, {139, 115, 94, 118}}},
	{"nothing opaque", {}, 100, 100, 233, 233, {}},
};

// For the fractional stretch, the scale is 624 / 250 = 2.496. The left edge at 21 needs a sample
// at 21.5 or beyond, and 21.5 * 2.496 - 0.5 = 53.2, so the first kept column is 54. On the right,
// 228.5 * 2.496 - 0.5 = 569.8 makes 569 the last one, hence a width of 516.
TEST(SceneRegionScaleInward, Cases) {
	for (const InwardCase &c : kInwardCases) {
		pixman_region32_t region, expected;
		pixman_region32_init(&region);
		pixman_region32_init(&expected);
		for (const wlr_box &box : c.region) {
			pixman_region32_union_rect(&region, &region, box.x, box.y, box.width,
				box.height);
		}
		// The first box is added and later ones are cut out, so their order in the table matters.
		// An empty list leaves the expected region empty.
		for (size_t i = 0; i < c.kept.size(); i++) {
			const wlr_box &box = c.kept[i];
			pixman_region32_t part;
			pixman_region32_init_rect(&part, box.x, box.y, box.width, box.height);
			if (i == 0) {
				pixman_region32_union(&expected, &expected, &part);
			} else {
				pixman_region32_subtract(&expected, &expected, &part);
			}
			pixman_region32_fini(&part);
		}
		// Source and destination are the same region here, so the in-place use is covered as well.
		scene_region_scale_inward(&region, &region, c.width, c.height, c.dst_width,
			c.dst_height);
		const pixman_box32_t got = regionExtents(&region);
		EXPECT_TRUE(pixman_region32_equal(&region, &expected))
			<< c.name << ": kept " << got.x1 << "," << got.y1 << " to " << got.x2 << ","
			<< got.y2 << " in " << pixman_region32_n_rects(&region) << " rectangles";
		pixman_region32_fini(&expected);
		pixman_region32_fini(&region);
	}
}

// Adding the same pair twice must leave a single working tie, and the scene output must take its
// position from the layout.
TEST(SceneOutputLayout, TiesOnceAndFollowsTheLayout) {
	scene_harness *harness = harness_create(HARNESS_RENDERER_PIXMAN);
	ASSERT_NE(harness, nullptr);
	wlr_output_layout *layout = wlr_output_layout_create(harness->display);
	wlr_scene_output_layout *sol = wlr_scene_attach_output_layout(harness->scene, layout);
	ASSERT_NE(sol, nullptr);
	wlr_output *output =
		harness_add_output(harness, 100, 100, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
	wlr_output_layout_output *lo = wlr_output_layout_add(layout, output, 300, 40);
	wlr_scene_output *so = wlr_scene_output_create(harness->scene, output);
	wlr_scene_output_layout_add_output(sol, lo, so);
	wlr_scene_output_layout_add_output(sol, lo, so);
	EXPECT_EQ(so->x, 300);
	EXPECT_EQ(so->y, 40);
	// Adding an output that the layout already holds moves it, which should reach the scene output
	// without another call.
	wlr_output_layout_add(layout, output, 10, 20);
	EXPECT_EQ(so->x, 10);
	EXPECT_EQ(so->y, 20);
	wlr_scene_output_destroy(so);
	// The layout was created on the harness's display, so it goes before harness_destroy takes
	// that display down.
	wlr_output_layout_destroy(layout);
	harness_destroy(harness);
}

} // namespace
} // namespace halvoren::test
