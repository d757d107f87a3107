/*
 * Checks the setters of the scene's shape, blur and buffer nodes: which values they store, when
 * they notify, and how they affect what is visible. Each test builds nodes under a fresh scene
 * root whose update listener feeds a recorder. The usual pattern is to clear the recorder after
 * setup, call a setter, then compare the count, because creating nodes may notify as well. Nothing
 * is rendered here; the tests read node fields and visible regions directly.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <drm_fourcc.h>

#include "harness.h"

namespace halvoren::test {
namespace {

class SceneShapes : public ::testing::Test {
      protected:
	void SetUp() override {
		scene = wlr_scene_create();
		// The listener sits on the root, yet the tests count changes made to child nodes, so they
		// rely on updates from below arriving here.
		wlr_scene_node_add_update_listener(&scene->tree.node, &updates.listener);
	}
	void TearDown() override {
		wlr_scene_node_destroy(&scene->tree.node);
	}
	wlr_scene *scene = nullptr;
	SignalRecorder updates;
};

TEST_F(SceneShapes, RectCornerRadiusIsClamped) {
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
	EXPECT_TRUE(rect->accepts_input);
	// Radii are held in 16 bits. The setter has to clamp to 65535, where a bare conversion would
	// wrap 70000 to 4464.
	wlr_scene_rect_set_corner_radius(rect, 70000);
	EXPECT_TRUE(fx_corner_radii_eq(rect->corner_radii, {65535, 65535, 65535, 65535}));
	// A negative radius becomes 0 on all corners and does not wrap to a huge one.
	wlr_scene_rect_set_corner_radius(rect, -3);
	EXPECT_TRUE(fx_corner_radii_is_empty(&rect->corner_radii));
}

TEST_F(SceneShapes, UnchangedSettersDoNothing) {
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
	wlr_scene_shadow *shadow =
		wlr_scene_shadow_create(&scene->tree, 10, 10, 4, kOpaqueRed, 3.0f);
	wlr_scene_blur *blur = wlr_scene_blur_create(&scene->tree, 10, 10);
	// Drops whatever the three creations emitted, so the count below belongs to the setters alone.
	updates.data.clear();
	// Each value from here to the mask source equals what the node already has, either from its
	// create call or as its default.
	wlr_scene_rect_set_color(rect, kOpaqueRed);
	wlr_scene_rect_set_size(rect, 10, 10);
	wlr_scene_rect_set_clipped_region(rect, clipped_region_get_default());
	wlr_scene_shadow_set_size(shadow, 10, 10);
	wlr_scene_shadow_set_corner_radius(shadow, 4);
	wlr_scene_shadow_set_blur_sigma(shadow, 3.0f);
	wlr_scene_shadow_set_color(shadow, kOpaqueRed);
	wlr_scene_blur_set_strength(blur, 1.0f);
	wlr_scene_blur_set_alpha(blur, 1.0f);
	wlr_scene_blur_set_ignore_alpha(blur, 0.0f);
	wlr_scene_blur_set_should_only_blur_bottom_layer(blur, false);
	wlr_scene_blur_set_transparency_mask_source(blur, nullptr);
	EXPECT_EQ(updates.count(), 0u);
	// A real change must give exactly one update. It also proves that the zero above did not come
	// from a listener that hears nothing.
	wlr_scene_shadow_set_blur_sigma(shadow, 4.0f);
	EXPECT_EQ(updates.count(), 1u);
}

TEST_F(SceneShapes, BorderGeometry) {
	const float inner[4] = {1, 0, 0, 1};
	const float outer[4] = {0, 0, 1, 1};
	wlr_scene_border *border = wlr_scene_border_create(&scene->tree, inner, outer);
	int w = -1, h = -1;
	// A border has no size of its own until its geometry is set. Starting from -1 shows that zeros
	// were really written.
	scene_node_get_size(&border->node, &w, &h);
	EXPECT_EQ(w, 0);
	EXPECT_EQ(h, 0);

	// The hole leaves 4 pixels on every side of the 100x100 border (100 - 92 - 4 = 4), which
	// matches the two widths of 2 passed below.
	clipped_region hole = {{4, 4, 92, 92}, {6, 6, 6, 6}};
	wlr_scene_border_set_geometry(border, 100, 100, 2, 2, hole, {8, 8, 8, 8}, {10, 10, 10, 10});
	updates.data.clear();
	wlr_scene_border_set_geometry(border, 100, 100, 2, 2, hole, {8, 8, 8, 8}, {10, 10, 10, 10});
	EXPECT_EQ(updates.count(), 0u);
	// Only the top left outer radius differs, 11 instead of 10, so the setter's comparison has to
	// cover single corners too.
	wlr_scene_border_set_geometry(border, 100, 100, 2, 2, hole, {8, 8, 8, 8}, {11, 10, 10, 10});
	EXPECT_EQ(updates.count(), 1u);
	EXPECT_EQ(border->outer_radii.top_left, 11);

	updates.data.clear();
	wlr_scene_border_set_colors(border, inner, outer);
	EXPECT_EQ(updates.count(), 0u);
	// Changing the outer colour alone is enough for an update. Its red component goes from 0 to 1.
	wlr_scene_border_set_colors(border, inner, inner);
	EXPECT_EQ(updates.count(), 1u);
	EXPECT_EQ(border->outer_color[0], 1.0f);
}

TEST_F(SceneShapes, TransparencyMaskLinks) {
	wlr_scene_blur *a = wlr_scene_blur_create(&scene->tree, 10, 10);
	wlr_scene_blur *b = wlr_scene_blur_create(&scene->tree, 10, 10);
	wlr_scene_buffer *mask = wlr_scene_buffer_create(&scene->tree, nullptr);
	EXPECT_EQ(a->strength, 1.0f);
	EXPECT_EQ(a->alpha, 1.0f);

	wlr_scene_blur_set_transparency_mask_source(a, mask);
	EXPECT_EQ(wlr_scene_blur_get_transparency_mask_source(a), mask);
	// A mask buffer serves one blur at a time: giving it to b silently takes it away from a, so
	// the link never has two owners.
	wlr_scene_blur_set_transparency_mask_source(b, mask);
	EXPECT_EQ(wlr_scene_blur_get_transparency_mask_source(a), nullptr);
	EXPECT_EQ(wlr_scene_blur_get_transparency_mask_source(b), mask);

	updates.data.clear();
	// The blur already lost its mask to b, so clearing it again changes nothing and must not
	// notify.
	wlr_scene_blur_set_transparency_mask_source(a, nullptr);
	EXPECT_EQ(updates.count(), 0u);
	wlr_scene_blur_set_transparency_mask_source(b, nullptr);
	// At least one update is required; the exact number is left open.
	EXPECT_GE(updates.count(), 1u);
	EXPECT_EQ(wlr_scene_blur_get_transparency_mask_source(b), nullptr);
	// Unlinking has to clear both ends, the blur's and the buffer's.
	EXPECT_EQ(mask->transparency_mask_link.link, nullptr);

	wlr_scene_blur_set_transparency_mask_source(a, mask);
	// Destroying either end must reset the other, or it would keep a dangling pointer. Here the
	// mask goes first, and further down the blur does.
	wlr_scene_node_destroy(&mask->node);
	EXPECT_EQ(wlr_scene_blur_get_transparency_mask_source(a), nullptr);

	wlr_scene_buffer *other = wlr_scene_buffer_create(&scene->tree, nullptr);
	wlr_scene_blur_set_transparency_mask_source(a, other);
	wlr_scene_node_destroy(&a->node);
	EXPECT_EQ(other->transparency_mask_link.link, nullptr);
}

TEST_F(SceneShapes, SceneBlurSettingsMarkOptimizedBlurDirty) {
	wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_create(&scene->tree, 10, 10);
	updates.data.clear();
	// These calls repeat the values a new scene starts with, so the optimized blur must stay
	// clean.
	wlr_scene_set_blur_radius(scene, 5);
	wlr_scene_set_blur_data(scene, 3, 5, 0.02f, 0.9f, 0.9f, 1.1f);
	EXPECT_EQ(updates.count(), 0u);
	EXPECT_FALSE(blur->dirty);

	// Only saturation differs, 1.0 instead of 1.1, and that alone has to invalidate the blur.
	wlr_scene_set_blur_data(scene, 3, 5, 0.02f, 0.9f, 0.9f, 1.0f);
	EXPECT_TRUE(blur->dirty);
	EXPECT_EQ(scene->blur_data.saturation, 1.0f);
	EXPECT_GE(updates.count(), 1u);

	// Reset by hand, because no frame is rendered here that could do it.
	blur->dirty = false;
	wlr_scene_set_blur_num_passes(scene, 2);
	EXPECT_TRUE(blur->dirty);
}

TEST_F(SceneShapes, DisabledOptimizedBlur) {
	wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_create(&scene->tree, 10, 10);
	wlr_scene_node_set_enabled(&blur->node, false);
	// A disabled node ignores the request. The resize below still stores the new size, but leaves
	// the flag alone as well.
	wlr_scene_optimized_blur_mark_dirty(blur);
	EXPECT_FALSE(blur->dirty);
	wlr_scene_optimized_blur_set_size(blur, 20, 30);
	EXPECT_EQ(blur->width, 20);
	EXPECT_EQ(blur->height, 30);
	EXPECT_FALSE(blur->dirty);
	// Null is accepted; the check is simply that the call returns.
	wlr_scene_optimized_blur_mark_dirty(nullptr);
}

TEST_F(SceneShapes, NullBufferOnEmptyNodeDoesNothing) {
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, nullptr);
	updates.data.clear();
	wlr_scene_buffer_set_buffer(node, nullptr);
	EXPECT_EQ(updates.count(), 0u);
}

TEST_F(SceneShapes, BufferColorSetters) {
	wlr_scene_buffer *src = wlr_scene_buffer_create(&scene->tree, nullptr);
	wlr_scene_buffer *dst = wlr_scene_buffer_create(&scene->tree, nullptr);
	updates.data.clear();
	// Null luminances, null primaries and full opacity are what a new node already has, so none of
	// these calls may notify.
	wlr_scene_buffer_set_luminances(dst, nullptr, false);
	wlr_scene_buffer_set_custom_primaries(dst, nullptr);
	wlr_scene_buffer_set_opacity(dst, 1.0f);
	EXPECT_EQ(updates.count(), 0u);

	wlr_color_primaries primaries = {{0.7f, 0.3f}, {0.2f, 0.7f}, {0.15f, 0.05f},
		{0.31f, 0.33f}};
	wlr_scene_buffer_set_custom_primaries(src, &primaries);
	wlr_scene_buffer_set_transfer_function(src, WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ);
	wlr_scene_buffer_luminances lum = {0.01f, 1000.0f, 203.0f};
	wlr_scene_buffer_set_luminances(src, &lum, true);
	wlr_scene_buffer_copy_color(dst, src);
	EXPECT_TRUE(dst->has_custom_primaries);
	EXPECT_EQ(dst->custom_primaries.red.x, 0.7f);
	EXPECT_EQ(dst->transfer_function, WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ);
	EXPECT_EQ(dst->luminances.reference, 203.0f);
	EXPECT_TRUE(dst->luminance_flag);

	wlr_scene_buffer_set_custom_primaries(src, nullptr);
	// Copying from a source without primaries must also wipe the old ones in the destination.
	// Otherwise the 0.7 from the first copy would linger behind a cleared flag.
	wlr_scene_buffer_copy_color(dst, src);
	EXPECT_FALSE(dst->has_custom_primaries);
	EXPECT_EQ(dst->custom_primaries.red.x, 0.0f);

	wlr_scene_buffer_set_corner_radius(dst, 70000);
	EXPECT_EQ(dst->corner_radii.bottom_left, 65535);
	wlr_box corner = {1, 2, 3, 4};
	wlr_scene_buffer_set_corner_box(dst, &corner);
	EXPECT_EQ(dst->corner_box.height, 4);
	// Null resets the corner box to zero.
	wlr_scene_buffer_set_corner_box(dst, nullptr);
	EXPECT_EQ(dst->corner_box.width, 0);
}

TEST_F(SceneShapes, BufferAttachAndRelease) {
	wlr_buffer *buffer = harness_solid_buffer(20, 10, DRM_FORMAT_XRGB8888, 0xff00ff00);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	EXPECT_TRUE(node->own_buffer);
	EXPECT_EQ(node->buffer_width, 20);
	// The format has no alpha channel, so the node counts as opaque without being told.
	EXPECT_TRUE(node->buffer_is_opaque);
	// Regions exclude their right and bottom edges, so 19, 9 is the last pixel of a 20x10 buffer.
	// After the swap to the wider one it is 39, 9.
	EXPECT_TRUE(regionContains(&node->node.visible, 19, 9));

	// Attaching a buffer of another size updates the whole node.
	wlr_buffer *bigger = harness_solid_buffer(40, 10, DRM_FORMAT_XRGB8888, 0xff00ff00);
	wlr_scene_buffer_set_buffer(node, bigger);
	EXPECT_TRUE(regionContains(&node->node.visible, 39, 9));

	wlr_scene_buffer_set_buffer(node, nullptr);
	EXPECT_EQ(node->buffer, nullptr);
	EXPECT_TRUE(regionEmpty(&node->node.visible));
	wlr_buffer_drop(buffer);
	wlr_buffer_drop(bigger);
}

TEST_F(SceneShapes, OpaqueRegionChangesVisibilityWithoutNotifying) {
	wlr_scene_rect *below = wlr_scene_rect_create(&scene->tree, 20, 10, kOpaqueBlue);
	wlr_buffer *buffer = harness_solid_buffer(20, 10, DRM_FORMAT_ARGB8888, 0x80000000);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	// The buffer has an alpha channel and no opaque region yet, so it hides nothing of the
	// rectangle beneath.
	EXPECT_TRUE(regionContains(&below->node.visible, 5, 5));
	updates.data.clear();
	pixman_region32_t opaque;
	pixman_region32_init_rect(&opaque, 0, 0, 10, 10);
	wlr_scene_buffer_set_opaque_region(node, &opaque);
	// Declaring x 0 to 9 opaque hides that half of the rectangle below, so visibility is
	// recomputed although no update is sent. The point at x 15 stays visible.
	EXPECT_EQ(updates.count(), 0u);
	EXPECT_FALSE(regionContains(&below->node.visible, 5, 5));
	EXPECT_TRUE(regionContains(&below->node.visible, 15, 5));

	// A translucent node cannot hide anything, so its opaque region stops counting and the
	// rectangle shows through again.
	wlr_scene_buffer_set_opacity(node, 0.5f);
	EXPECT_TRUE(regionContains(&below->node.visible, 5, 5));
	pixman_region32_fini(&opaque);
	wlr_scene_node_destroy(&node->node);
	wlr_buffer_drop(buffer);
}

} // namespace
} // namespace halvoren::test
