#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"


#include "harness.h"

namespace halvoren::test {
namespace {

TEST(SceneLinkCheck, HelpersResolveToThisProgram) {
	EXPECT_EQ(brivelfx_scene_check_helpers(), nullptr);
}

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

constexpr uint32_t kTop = 1;
constexpr uint32_t kLeft = 4;
constexpr uint32_t kRight = 8;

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
	wlr_output_layout_add(layout, output, 10, 20);
	EXPECT_EQ(so->x, 10);
	EXPECT_EQ(so->y, 20);
	wlr_scene_output_destroy(so);
	wlr_output_layout_destroy(layout);
	harness_destroy(harness);
}

} // namespace
} // namespace halvoren::test
