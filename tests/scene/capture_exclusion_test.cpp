/*
 * Checks which scene nodes are hidden from captures and how outputs are redrawn when that changes.
 * The first group works on bare scenes and follows capture_excluded_count, which counts nodes
 * marked themselves or through a shared policy, not those hidden by an ancestor. The second group
 * adds a real output from the scene harness and watches pending_commit_damage. Damage has to be
 * cleared before the step under test, or leftovers from the setup would satisfy the checks.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include "harness.h"
#include "scene/capture_exclusion.h"
extern "C" {
#include "types/scene/scene_output_effects.h"
}

namespace halvoren::test {
namespace {

// Gives a test an empty scene with no outputs. Destroying the root node takes the remaining nodes
// with it, so the tests free only what lives in another scene.
class CaptureExclusion : public ::testing::Test {
      protected:
	void SetUp() override {
		scene = wlr_scene_create();
	}
	void TearDown() override {
		wlr_scene_node_destroy(&scene->tree.node);
	}

	wlr_scene_node *rect(wlr_scene_tree *parent) {
		return &wlr_scene_rect_create(parent, 10, 10, kOpaqueRed)->node;
	}

	wlr_scene *scene = nullptr;
};

TEST_F(CaptureExclusion, ExcludingTwiceCountsOnce) {
	wlr_scene_node *node = rect(&scene->tree);
	EXPECT_FALSE(brivelfx_scene_has_capture_exclusion(scene));
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(node, true));
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(node, true));
	// The count follows changes of state, not calls. Counting the repeated call would leave 1
	// behind after the single reset, and the scene would go on claiming an exclusion.
	EXPECT_EQ(scene->capture_excluded_count, 1u);
	EXPECT_TRUE(brivelfx_scene_node_capture_excluded(node));
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(node, false));
	EXPECT_EQ(scene->capture_excluded_count, 0u);
	EXPECT_FALSE(brivelfx_scene_has_capture_exclusion(scene));
}

TEST_F(CaptureExclusion, AnExcludedAncestorHidesItsSubtree) {
	wlr_scene_tree *window = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *inner = wlr_scene_tree_create(window);
	wlr_scene_node *content = rect(inner);
	// Clearing a node that was not excluded succeeds. It also shows that a node's own "not
	// excluded" does not override its ancestor, as the check after the window is marked expects
	// true.
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(content, false));
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(&window->node, true));
	EXPECT_TRUE(brivelfx_scene_node_capture_excluded(content));
	EXPECT_FALSE(brivelfx_scene_node_capture_excluded(rect(&scene->tree)));
	// Destroying the excluded tree takes its count with it.
	wlr_scene_node_destroy(&window->node);
	EXPECT_EQ(scene->capture_excluded_count, 0u);
}

TEST_F(CaptureExclusion, NodesSharingAPolicyGoTogether) {
	wlr_scene_node *source = rect(&scene->tree);
	wlr_scene_tree *copy = wlr_scene_tree_create(&scene->tree);
	// A source without a record gets one.
	ASSERT_TRUE(brivelfx_scene_node_share_capture_policy(&copy->node, source));
	// Sharing alone excludes nothing. The copy is joined before the source is marked, so the next
	// change has to reach it through the shared policy.
	EXPECT_FALSE(brivelfx_scene_node_capture_excluded(&copy->node));
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(source, true));
	EXPECT_TRUE(brivelfx_scene_node_capture_excluded(&copy->node));
	// Two nodes use the one policy, so both are counted, and sharing again must not add a third.
	EXPECT_EQ(scene->capture_excluded_count, 2u);
	ASSERT_TRUE(brivelfx_scene_node_share_capture_policy(&copy->node, source));
	EXPECT_EQ(scene->capture_excluded_count, 2u);
	wlr_scene_node_destroy(source);
	// The policy outlives the node it came from: the copy stays excluded and remains as the one
	// counted user.
	EXPECT_EQ(scene->capture_excluded_count, 1u);
	EXPECT_TRUE(brivelfx_scene_node_capture_excluded(&copy->node));
}

TEST_F(CaptureExclusion, ANodeMovedToAnotherSceneTakesItsCount) {
	wlr_scene *other = wlr_scene_create();
	wlr_scene_tree *window = wlr_scene_tree_create(&scene->tree);
	// The mark sits on a child of the window, so moving the window has to carry over counts from
	// its whole subtree, not just from the node being moved.
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(rect(window), true));
	EXPECT_EQ(scene->capture_excluded_count, 1u);
	wlr_scene_node_reparent(&window->node, &other->tree);
	EXPECT_EQ(scene->capture_excluded_count, 0u);
	EXPECT_EQ(other->capture_excluded_count, 1u);
	// TearDown destroys only the fixture's own scene.
	wlr_scene_node_destroy(&other->tree.node);
}

// Runs a scene with one 100 by 100 output on the pixman renderer, so no GPU is needed.
class CapturePolicy : public ::testing::Test {
      protected:
	void SetUp() override {
		harness = harness_create(HARNESS_RENDERER_PIXMAN);
		ASSERT_NE(harness, nullptr);
		wlr_output *output =
			harness_add_output(harness, 100, 100, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
		ASSERT_NE(output, nullptr);
		sceneOutput = harness_add_scene_output(harness, output, 0, 0);
		// Starts the tests without damage, so later damage comes from the call under test.
		pixman_region32_clear(&sceneOutput->pending_commit_damage);
	}
	void TearDown() override {
		harness_destroy(harness);
	}

	scene_harness *harness = nullptr;
	wlr_scene_output *sceneOutput = nullptr;
};

TEST_F(CapturePolicy, ZeroOnAnOutputWithoutEffectsCreatesNothing) {
	wlr_scene_output_set_effect_capture_policy(sceneOutput, 0);
	// Zero is already the policy of an output without effects state, so setting it must neither
	// allocate that state nor cause a redraw.
	EXPECT_EQ(scene_output_effects_get(sceneOutput), nullptr);
	EXPECT_TRUE(regionEmpty(&sceneOutput->pending_commit_damage));
}

TEST_F(CapturePolicy, AChangedPolicyRedrawsTheOutputOnce) {
	wlr_scene_output_set_effect_capture_policy(sceneOutput, 1);
	ASSERT_NE(scene_output_effects_get(sceneOutput), nullptr);
	EXPECT_EQ(scene_output_effects_get(sceneOutput)->in_capture, 1);
	EXPECT_TRUE(regionContains(&sceneOutput->pending_commit_damage, 50, 50));
	pixman_region32_clear(&sceneOutput->pending_commit_damage);
	// Setting the same value again must add no damage, or a caller repeating it per frame would
	// keep the output redrawing.
	wlr_scene_output_set_effect_capture_policy(sceneOutput, 1);
	EXPECT_TRUE(regionEmpty(&sceneOutput->pending_commit_damage));
}

TEST_F(CapturePolicy, ExclusionChangesRedrawTheScenesOutputs) {
	wlr_scene_node *node =
		&wlr_scene_rect_create(&harness->scene->tree, 10, 10, kOpaqueRed)->node;
	// Creating the rectangle may damage the output as well, so that is cleared before the
	// exclusion.
	pixman_region32_clear(&sceneOutput->pending_commit_damage);
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(node, true));
	// The whole output, not only the node's area.
	EXPECT_TRUE(regionContains(&sceneOutput->pending_commit_damage, 90, 90));
}

} // namespace
} // namespace halvoren::test
