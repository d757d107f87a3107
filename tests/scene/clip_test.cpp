/*
 * Builds bare scene graphs, with no output attached, and checks how clips limit what is visible
 * and what a point hits. The base fixture makes and destroys a scene around each test, and a
 * derived one adds a blue background with a red window tree above it for the hit tests. The tests
 * change a clip, a hole or a flag and then read the visible regions, hit results or bounds
 * straight away, without drawing a frame. Where a listener counts update signals, the count tells
 * a real change from a repeated setting.
 */
#include <gtest/gtest.h>

#include "scene_test_util.hpp"

namespace halvoren::test {
namespace {

class SceneClip : public ::testing::Test {
      protected:
	// The scene has no output, so what the tests read as visible comes from node geometry and
	// clips alone.
	void SetUp() override {
		scene = wlr_scene_create();
	}
	void TearDown() override {
		// Destroying the root node takes every node below it along, so tests need not destroy the
		// trees and rects they create.
		wlr_scene_node_destroy(&scene->tree.node);
	}
	wlr_scene *scene = nullptr;
};

TEST_F(SceneClip, EmptyTreeClipRemovesItAndRepeatsAreFree) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect *rect = wlr_scene_rect_create(tree, 100, 100, kOpaqueRed);
	SignalRecorder updates;
	wlr_scene_node_add_update_listener(&tree->node, &updates.listener);

	// A box of zero width is empty even though its height is 50, and an empty box means no clip.
	// The tree has no clip yet, so neither this box nor null changes anything and the count stays
	// at 0.
	wlr_box none = {0, 0, 0, 50};
	wlr_scene_tree_set_clip(tree, &none);
	wlr_scene_tree_set_clip(tree, nullptr);
	EXPECT_EQ(updates.count(), 0u);

	wlr_box clip = {0, 0, 50, 50};
	wlr_scene_tree_set_clip(tree, &clip);
	EXPECT_EQ(updates.count(), 1u);
	// The clip covers 0 to 49 on both axes: 49 is the last pixel inside, and 50 is cut off
	// although the rect reaches to 99.
	EXPECT_TRUE(regionContains(&rect->node.visible, 49, 49));
	EXPECT_FALSE(regionContains(&rect->node.visible, 50, 10));
	wlr_scene_tree_set_clip(tree, &clip);
	EXPECT_EQ(updates.count(), 1u);

	// The same empty box now takes away a real clip, so this time it counts as a change and the
	// far part of the rect comes back.
	wlr_scene_tree_set_clip(tree, &none);
	EXPECT_EQ(updates.count(), 2u);
	EXPECT_TRUE(regionContains(&rect->node.visible, 90, 90));
}

TEST_F(SceneClip, ClipRegionAndTreeBoxIntersect) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect *rect = wlr_scene_rect_create(tree, 100, 100, kOpaqueRed);
	pixman_region32_t region;
	// The region spans x 20 to 99 and the box below spans 0 to 59, which leaves x 20 to 59 and y 0
	// to 59. So (10, 10) fails the region, (70, 30) fails the box and (30, 30) passes both.
	pixman_region32_init_rect(&region, 20, 0, 80, 100);
	ASSERT_TRUE(wlr_scene_node_set_clip_region(&tree->node, &region));
	wlr_box box = {0, 0, 60, 60};
	wlr_scene_tree_set_clip(tree, &box);
	EXPECT_FALSE(regionContains(&rect->node.visible, 10, 10));
	EXPECT_TRUE(regionContains(&rect->node.visible, 30, 30));
	EXPECT_FALSE(regionContains(&rect->node.visible, 70, 30));

	SignalRecorder updates;
	// Added after both clips are in place, so the count covers the repeated region alone.
	wlr_scene_node_add_update_listener(&tree->node, &updates.listener);
	ASSERT_TRUE(wlr_scene_node_set_clip_region(&tree->node, &region));
	EXPECT_EQ(updates.count(), 0u);
	const pixman_region32_t *stored = wlr_scene_node_get_clip_region(&tree->node);
	ASSERT_NE(stored, nullptr);
	EXPECT_TRUE(pixman_region32_equal(const_cast<pixman_region32_t *>(stored), &region));

	ASSERT_TRUE(wlr_scene_node_set_clip_region(&tree->node, nullptr));
	EXPECT_EQ(wlr_scene_node_get_clip_region(&tree->node), nullptr);
	// The box of 60x60 is still set; (10, 10) lies inside it and had been hidden by the region
	// only.
	EXPECT_TRUE(regionContains(&rect->node.visible, 10, 10));
	pixman_region32_fini(&region);
}

class SceneHitTest : public SceneClip {
      protected:
	void SetUp() override {
		// The base must run first, as it creates the scene. The window is created after the
		// background and so is stacked above it.
		SceneClip::SetUp();
		background = wlr_scene_rect_create(&scene->tree, 200, 200, kOpaqueBlue);
		window = wlr_scene_tree_create(&scene->tree);
		wlr_scene_node_set_position(&window->node, 50, 50);
		// The rect has no offset of its own, so it covers 50 to 149 on both axes in scene
		// coordinates.
		content = wlr_scene_rect_create(window, 100, 100, kOpaqueRed);
	}
	wlr_scene_rect *background = nullptr;
	wlr_scene_tree *window = nullptr;
	wlr_scene_rect *content = nullptr;
};

TEST_F(SceneHitTest, TopmostNodeWithLocalPoint) {
	double nx = 0, ny = 0;
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 60.5, 70.25, &nx, &ny), &content->node);
	// Local points are relative to the node hit and keep their fraction: 60.5 - 50 = 10.5 and
	// 70.25 - 50 = 20.25.
	EXPECT_DOUBLE_EQ(nx, 10.5);
	EXPECT_DOUBLE_EQ(ny, 20.25);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 10, 10, nullptr, nullptr),
		&background->node);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 500, 500, nullptr, nullptr), nullptr);
}

TEST_F(SceneHitTest, AncestorClipLetsThePointFallThrough) {
	// The clip is in the window's own coordinates, so it covers 50 to 99 in the scene. The point
	// (120, 120) is on the rect but outside the clip and lands on the background.
	wlr_box clip = {0, 0, 50, 50};
	wlr_scene_tree_set_clip(window, &clip);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 120, 120, nullptr, nullptr),
		&background->node);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 60, 60, nullptr, nullptr), &content->node);
}

TEST_F(SceneHitTest, RectHoleAndDecorationsAreTransparentToInput) {
	// The hole is relative to the rect: 30x30 at (10, 10) becomes 60 to 89 in the scene. So (70,
	// 70) goes through it, while (55, 55) is still on the rect.
	clipped_region hole = {{10, 10, 30, 30}, {}};
	wlr_scene_rect_set_clipped_region(content, hole);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 70, 70, nullptr, nullptr),
		&background->node);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 55, 55, nullptr, nullptr), &content->node);

	content->accepts_input = false;
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 55, 55, nullptr, nullptr),
		&background->node);
	content->accepts_input = true;

	const float color[4] = {0, 0, 0, 0.5f};
	// The border, shadow and blur are created after the content and lie above it in the window,
	// yet the point must still reach the content.
	wlr_scene_border *border = wlr_scene_border_create(window, color, color);
	wlr_scene_border_set_geometry(border, 100, 100, 4, 0, clipped_region_get_default(), {}, {});
	wlr_scene_shadow *shadow = wlr_scene_shadow_create(window, 100, 100, 0, color, 5.0f);
	wlr_scene_blur *blur = wlr_scene_blur_create(window, 100, 100);
	EXPECT_EQ(wlr_scene_node_at(&scene->tree.node, 55, 55, nullptr, nullptr), &content->node);
	wlr_scene_node_destroy(&border->node);
	wlr_scene_node_destroy(&shadow->node);
	wlr_scene_node_destroy(&blur->node);
}

TEST_F(SceneHitTest, ExcludedSubtreeIsSkipped) {
	// Leaving out the window leaves out its children too, so the point passes the red rect. With
	// null as the excluded node the search is the ordinary one.
	EXPECT_EQ(wlr_scene_node_at_excluding(&scene->tree.node, 60, 60, nullptr, nullptr,
			  &window->node),
		&background->node);
	EXPECT_EQ(wlr_scene_node_at_excluding(&scene->tree.node, 60, 60, nullptr, nullptr, nullptr),
		&content->node);
}

TEST_F(SceneHitTest, VisibleInBox) {
	wlr_box inside = {60, 60, 5, 5};
	wlr_box outside = {300, 300, 5, 5};
	EXPECT_TRUE(wlr_scene_node_visible_in_box(&window->node, &inside));
	EXPECT_FALSE(wlr_scene_node_visible_in_box(&window->node, &outside));
	// A null node is accepted and counts as not visible.
	EXPECT_FALSE(wlr_scene_node_visible_in_box(nullptr, &inside));
	wlr_scene_node_set_enabled(&window->node, false);
	EXPECT_FALSE(wlr_scene_node_visible_in_box(&window->node, &inside));
}

TEST_F(SceneClip, EffectBounds) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	// Filled with ones so that the checks prove an empty tree resets the box as well as returning
	// false.
	wlr_box box = {1, 1, 1, 1};
	EXPECT_FALSE(wlr_scene_node_effect_bounds(&tree->node, &box));
	EXPECT_EQ(box.width, 0);
	EXPECT_EQ(box.x, 0);

	wlr_scene_rect *child = wlr_scene_rect_create(tree, 20, 20, kOpaqueRed);
	wlr_scene_node_set_position(&child->node, -10, 5);
	ASSERT_TRUE(wlr_scene_node_effect_bounds(&tree->node, &box));
	// A negative origin is kept, not cut to zero. The tree sits at the origin, so the numbers are
	// the child's own position and size.
	EXPECT_EQ(box.x, -10);
	EXPECT_EQ(box.y, 5);
	EXPECT_EQ(box.width, 20);
	EXPECT_EQ(box.height, 20);
}

} // namespace
} // namespace halvoren::test
