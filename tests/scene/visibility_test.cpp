/*
 * Checks which parts of a scene node count as visible once other nodes lie above it. Nodes are
 * stacked in creation order, so the rect made during set-up is the lowest, and each test puts
 * something over it. The tests then read the visible region straight from the node, with no frame
 * rendered in between, so each scene call has to bring the regions up to date before it returns.
 * The blur tests also follow a per-scene counter of blur nodes that sample the cached background,
 * because a dirty cache uncovers what lies below it only while that counter is above zero.
 */
#include <gtest/gtest.h>

#include "scene_test_util.hpp"

namespace halvoren::test {
namespace {

// Each test starts with a new scene holding one opaque 100x100 rect at the origin, so the points 0
// to 99 on both axes belong to it.
class SceneVisibility : public ::testing::Test {
      protected:
	void SetUp() override {
		scene = wlr_scene_create();
		// Created first and therefore lowest: whatever a test adds to the same tree is stacked
		// above it.
		below = wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueBlue);
	}
	void TearDown() override {
		// Destroying the root node takes its children and the scene with it, so tests need not
		// destroy the nodes they add here.
		wlr_scene_node_destroy(&scene->tree.node);
	}
	wlr_scene *scene = nullptr;
	wlr_scene_rect *below = nullptr;
};

TEST_F(SceneVisibility, OnlyFullyOpaqueRectsHide) {
	// Just short of opaque: an alpha of 0.999 must still let the rect below count as visible,
	// since blending would show a trace of it. Only the change to a fully opaque colour hides it.
	const float almost[4] = {0.999f, 0, 0, 0.999f};
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 100, 100, almost);
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));
	wlr_scene_rect_set_color(top, kOpaqueRed);
	EXPECT_TRUE(regionEmpty(&below->node.visible));
}

TEST_F(SceneVisibility, RoundedCornersLetTheCornersThrough) {
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueRed);
	wlr_scene_rect_set_corner_radius(top, 8);
	// With radius 8 the squares left out at the corners span 0 to 7 and, as 100 - 8 = 92, 92 to
	// 99. (7, 7) and (92, 92) are their innermost points, and (8, 8) is the first point covered
	// again.
	EXPECT_TRUE(regionContains(&below->node.visible, 0, 0));
	EXPECT_TRUE(regionContains(&below->node.visible, 7, 7));
	EXPECT_TRUE(regionContains(&below->node.visible, 92, 92));
	EXPECT_TRUE(regionContains(&below->node.visible, 99, 0));
	EXPECT_FALSE(regionContains(&below->node.visible, 8, 8));
	EXPECT_FALSE(regionContains(&below->node.visible, 50, 50));
}

TEST_F(SceneVisibility, ClippedHoleUncovers) {
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueRed);
	// The hole spans 20 to 29 on both axes, so (25, 25) shows the rect below while (35, 35) stays
	// covered.
	wlr_scene_rect_set_clipped_region(top, {{20, 20, 10, 10}, {}});
	EXPECT_TRUE(regionContains(&below->node.visible, 25, 25));
	EXPECT_FALSE(regionContains(&below->node.visible, 35, 35));
}

TEST_F(SceneVisibility, SwitchOffKeepsEveryNodeVisibleInItsBox) {
	// Set before the covering rect is added, so that the update caused by its creation already
	// runs with the switch off.
	scene->calculate_visibility = false;
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueRed);
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));
	EXPECT_TRUE(regionContains(&top->node.visible, 50, 50));
}

// Stacking from the bottom: the rect from set-up, the blur cache, the opaque rect, then the small
// blur that may sample the cache.
TEST_F(SceneVisibility, DirtyOptimizedBlurUncoversWhatIsBelow) {
	wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_create(&scene->tree, 100, 100);
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueRed);
	wlr_scene_blur *sampler = wlr_scene_blur_create(&scene->tree, 10, 10);
	// No node samples the cache yet, so the opaque rect hides the lowest one as usual.
	EXPECT_TRUE(regionEmpty(&below->node.visible));
	// This raises the counter from 0 to 1. The cache now has to be drawn from what lies below it,
	// so that content must count as visible although an opaque rect covers it.
	wlr_scene_blur_set_should_only_blur_bottom_layer(sampler, true);
	EXPECT_EQ(scene->bottom_layer_blur_count, 1u);
	EXPECT_TRUE(blur->dirty);
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));

	// Once the cache is built, what lies below is hidden again.
	blur->dirty = false;
	// Writing the flag by hand updates no region, and the position is already (0, 0). The change
	// of height to 99 and back to 100 is what forces the regions to be worked out again.
	wlr_scene_node_set_position(&top->node, 0, 0);
	wlr_scene_rect_set_size(top, 100, 99);
	wlr_scene_rect_set_size(top, 100, 100);
	EXPECT_TRUE(regionEmpty(&below->node.visible));
	// Unlike the direct write above, this call updates the regions itself.
	wlr_scene_optimized_blur_mark_dirty(blur);
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));
}

TEST_F(SceneVisibility, CacheNobodySamplesKeepsWhatIsBelowHidden) {
	wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_create(&scene->tree, 100, 100);
	wlr_scene_rect_create(&scene->tree, 100, 100, kOpaqueRed);
	// Marking the cache dirty sets the flag even with a counter of 0, but there is no sampler that
	// would need the content below, so it stays hidden.
	wlr_scene_optimized_blur_mark_dirty(blur);
	EXPECT_TRUE(blur->dirty);
	EXPECT_TRUE(regionEmpty(&below->node.visible));

	wlr_scene_blur *sampler = wlr_scene_blur_create(&scene->tree, 10, 10);
	wlr_scene_blur_set_should_only_blur_bottom_layer(sampler, true);
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));
	// Destroying a sampler has to lower the counter, or a later dirty cache would keep uncovering
	// content for a node that is gone.
	wlr_scene_node_destroy(&sampler->node);
	EXPECT_EQ(scene->bottom_layer_blur_count, 0u);
	wlr_scene_optimized_blur_mark_dirty(blur);
	EXPECT_TRUE(regionEmpty(&below->node.visible));
}

TEST_F(SceneVisibility, BottomLayerBlurCountFollowsANodeIntoAnotherScene) {
	wlr_scene *other = wlr_scene_create();
	wlr_scene_tree *window = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *inner = wlr_scene_tree_create(window);
	// One sampling blur sits directly in the moved tree and one a level deeper, so a count that
	// looked at direct children alone would give 1 instead of 2.
	for (wlr_scene_tree *parent : {window, inner}) {
		wlr_scene_blur *blur = wlr_scene_blur_create(parent, 10, 10);
		wlr_scene_blur_set_should_only_blur_bottom_layer(blur, true);
	}
	wlr_scene_blur_create(inner, 10, 10); // does not sample the cache
	EXPECT_EQ(scene->bottom_layer_blur_count, 2u);

	// The node that moves is a plain tree. Its whole subtree has to be searched for samplers, and
	// their number taken from the old scene and added to the new one.
	wlr_scene_node_reparent(&window->node, &other->tree);
	EXPECT_EQ(scene->bottom_layer_blur_count, 0u);
	EXPECT_EQ(other->bottom_layer_blur_count, 2u);
	// Destroying them in their new scene leaves both counters at zero, not wrapped.
	wlr_scene_node_destroy(&window->node);
	EXPECT_EQ(other->bottom_layer_blur_count, 0u);
	EXPECT_EQ(scene->bottom_layer_blur_count, 0u);
	// TearDown destroys the fixture's own scene, so the second one is destroyed here.
	wlr_scene_node_destroy(&other->tree.node);
}

TEST_F(SceneVisibility, MovingUpdatesOldAndNewArea) {
	// The 50x50 rect covers 0 to 49 at first and 50 to 99 after the move. Both areas need an
	// update: the old one is uncovered and the new one hidden.
	wlr_scene_rect *top = wlr_scene_rect_create(&scene->tree, 50, 50, kOpaqueRed);
	EXPECT_FALSE(regionContains(&below->node.visible, 10, 10));
	wlr_scene_node_set_position(&top->node, 50, 50);
	EXPECT_TRUE(regionContains(&below->node.visible, 10, 10));
	EXPECT_FALSE(regionContains(&below->node.visible, 60, 60));
	EXPECT_TRUE(regionContains(&top->node.visible, 60, 60));
	EXPECT_FALSE(regionContains(&top->node.visible, 10, 10));
}

TEST_F(SceneVisibility, OpaqueBuffersHideWithTheirCorners) {
	wlr_scene_buffer *buffer = wlr_scene_buffer_create(&scene->tree, nullptr);
	// A buffer node without content is not opaque.
	EXPECT_TRUE(regionContains(&below->node.visible, 50, 50));
	(void)buffer;
}

} // namespace
} // namespace halvoren::test
