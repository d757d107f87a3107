#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <drm_fourcc.h>

#include "harness.h"
#include "scene/capture_exclusion.h"
extern "C" {
#define static
#include <wlr/render/interface.h>
#include <wlr/render/pass.h>
#include <wlr/render/swapchain.h>
#undef static
#include "render/fx_renderer/fx_renderer.h"
}
#include "types/scene/scene_frame.h"

namespace halvoren::test {
namespace {

struct Rgb {
	int r, g, b;
};

Rgb rgb(uint32_t pixel) {
	return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
}

// The largest difference of a colour channel between two 64 x 64 frames.
int worstDifference(const harness_frame *a, const harness_frame *b) {
	int worst = 0;
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			Rgb p = rgb(harness_pixel(a, x, y)), q = rgb(harness_pixel(b, x, y));
			worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g),
				std::abs(p.b - q.b)});
		}
	}
	return worst;
}

::testing::AssertionResult near(uint32_t pixel, Rgb expected, int tolerance = 3) {
	Rgb got = rgb(pixel);
	if (std::abs(got.r - expected.r) <= tolerance &&
		std::abs(got.g - expected.g) <= tolerance &&
		std::abs(got.b - expected.b) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure()
		<< "got (" << got.r << ", " << got.g << ", " << got.b << "), expected ("
		<< expected.r << ", " << expected.g << ", " << expected.b << ")";
}

class SceneFxFrames : public ::testing::Test {
      protected:
	void SetUp() override {
		harness = harness_create(HARNESS_RENDERER_FX);
		if (harness == nullptr) {
			const char *ci = std::getenv("CI");
			if (ci != nullptr && std::string(ci) == "true") {
				FAIL() << "no software renderer: GL tests cannot run in CI without one";
			}
			GTEST_SKIP() << "no software renderer";
		}
		scene = harness->scene;
		wlr_output *output =
			harness_add_output(harness, 64, 64, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
		ASSERT_NE(output, nullptr);
		sceneOutput = harness_add_scene_output(harness, output, 0, 0);
		wlr_scene_output_set_direct_scanout_enabled(sceneOutput, false);
		const float black[4] = {0, 0, 0, 1};
		wlr_scene_set_background_color(scene, black);
	}
	void TearDown() override {
		harness_destroy(harness);
	}

	harness_frame frame() {
		harness_frame f = harness_commit_frame(sceneOutput);
		EXPECT_TRUE(f.committed);
		EXPECT_TRUE(f.had_buffer);
		return f;
	}

	scene_harness *harness = nullptr;
	wlr_scene *scene = nullptr;
	wlr_scene_output *sceneOutput = nullptr;
};

TEST_F(SceneFxFrames, BackgroundClear) {
	const float background[4] = {0.2f, 0.4f, 0.6f, 1.0f};
	wlr_scene_set_background_color(scene, background);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 10, 10), {51, 102, 153}));
	EXPECT_TRUE(near(harness_pixel(&f, 63, 63), {51, 102, 153}));
	harness_frame_finish(&f);
}

TEST_F(SceneFxFrames, RoundedRectLeavesItsCornersToWhatLiesBelow) {
	wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueBlue);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 40, 40, kOpaqueRed);
	wlr_scene_node_set_position(&rect->node, 10, 10);
	wlr_scene_rect_set_corner_radius(rect, 12);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {255, 0, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 10, 10), {0, 0, 255}, 10));
	EXPECT_TRUE(near(harness_pixel(&f, 49, 49), {0, 0, 255}, 10));
	EXPECT_TRUE(near(harness_pixel(&f, 30, 10), {255, 0, 0}, 10));
	EXPECT_TRUE(near(harness_pixel(&f, 5, 5), {0, 0, 255}));
	harness_frame_finish(&f);
}

TEST_F(SceneFxFrames, BorderRing) {
	const float inner[4] = {1, 0, 0, 1};
	const float outer[4] = {0, 1, 0, 1};
	wlr_scene_border *border = wlr_scene_border_create(&scene->tree, inner, outer);
	wlr_scene_node_set_position(&border->node, 8, 8);
	clipped_region hole = {{8, 8, 32, 32}, {}};
	wlr_scene_border_set_geometry(border, 48, 48, 4, 4, hole, {}, {});
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 32, 32), {0, 0, 0})); // the hole
	EXPECT_TRUE(near(harness_pixel(&f, 8 + 6, 32), {255, 0, 0}, 20)); // inner band
	EXPECT_TRUE(near(harness_pixel(&f, 8 + 2, 32), {0, 255, 0}, 20)); // outer band
	EXPECT_TRUE(near(harness_pixel(&f, 2, 2), {0, 0, 0})); // outside
	harness_frame_finish(&f);
}

// A buffer covered on screen by an excluded node is drawn only into the
// capture frame: frames built for the capture count for it, and once a frame
// is built without the capture they no longer do.
TEST_F(SceneFxFrames, ABufferDrawnOnlyForACaptureCountsAsCapturedWhileTheCaptureRuns) {
	wlr_buffer *pixels = harness_solid_buffer(32, 32, DRM_FORMAT_ARGB8888, 0xff00ff00);
	wlr_scene_buffer *covered = wlr_scene_buffer_create(&scene->tree, pixels);
	wlr_buffer_drop(pixels);
	wlr_scene_rect *cover = wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueRed);
	ASSERT_TRUE(brivelfx_scene_node_set_capture_excluded(&cover->node, true));
	ASSERT_TRUE(regionEmpty(&covered->node.visible));
	SignalRecorder frameDone;
	frameDone.attach(&covered->events.frame_done);

	struct Step {
		bool capture;
		bool captured;
	};
	const Step steps[] = {{false, false}, {true, true}, {true, true}, {false, false},
		{false, false}, {true, true}};
	size_t reported = 0;
	for (size_t i = 0; i < std::size(steps); i++) {
		wlr_scene_output_state_options options = {};
		options.capture_exclusion = steps[i].capture;
		wlr_scene_output_damage_whole_for_test(sceneOutput);
		harness_frame f = harness_commit_frame_with_options(sceneOutput, &options);
		EXPECT_TRUE(f.committed) << "step " << i;
		harness_frame_finish(&f);
		timespec now = {};
		wlr_scene_output_send_frame_done(sceneOutput, &now);
		EXPECT_EQ(brivelfx_scene_buffer_captured(covered, sceneOutput), steps[i].captured)
			<< "step " << i;
		reported += steps[i].captured ? 1 : 0;
		EXPECT_EQ(frameDone.count(), reported) << "step " << i;
	}
}

TEST_F(SceneFxFrames, TexturedBufferAndHiddenNodes) {
	wlr_scene_rect *hidden = wlr_scene_rect_create(&scene->tree, 16, 16, kOpaqueBlue);
	wlr_buffer *buffer = harness_solid_buffer(32, 32, DRM_FORMAT_XRGB8888, 0xff00ff00);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 8, 8), {0, 255, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 40, 40), {0, 0, 0}));
	EXPECT_EQ(sceneOutput->render_list.size / sizeof(render_list_entry), 1u);
	EXPECT_TRUE(regionEmpty(&hidden->node.visible));
	harness_frame_finish(&f);

	wlr_scene_buffer_set_opacity(node, 0.5f);
	f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 20, 20), {0, 128, 0}, 6));
	EXPECT_TRUE(near(harness_pixel(&f, 8, 8), {0, 128, 128}, 6));
	harness_frame_finish(&f);
	wlr_scene_node_destroy(&node->node);
	wlr_buffer_drop(buffer);
}

TEST_F(SceneFxFrames, ShadowAndBlurDraw) {
	wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueBlue);
	const float shade[4] = {0, 0, 0, 0.8f};
	wlr_scene_shadow *shadow = wlr_scene_shadow_create(&scene->tree, 40, 40, 4, shade, 4.0f);
	wlr_scene_node_set_position(&shadow->node, 12, 12);
	wlr_scene_blur *blur = wlr_scene_blur_create(&scene->tree, 20, 20);
	wlr_scene_node_set_position(&blur->node, 0, 0);
	harness_frame f = frame();
	// The shadow darkens the blue in its middle, the far corner stays blue.
	Rgb middle = rgb(harness_pixel(&f, 32, 32));
	EXPECT_LT(middle.b, 200);
	EXPECT_TRUE(near(harness_pixel(&f, 63, 2), {0, 0, 255}, 6));
	harness_frame_finish(&f);
}

TEST_F(SceneFxFrames, ShadowLooksTheSameAtEveryScale) {
	wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueBlue);
	const float shade[4] = {0, 0, 0, 0.8f};
	wlr_scene_shadow *shadow = wlr_scene_shadow_create(&scene->tree, 24, 24, 4, shade, 4.0f);
	wlr_scene_node_set_position(&shadow->node, 4, 4);
	harness_frame one = frame();
	ASSERT_TRUE(
		harness_configure_output(sceneOutput->output, 2.0f, WL_OUTPUT_TRANSFORM_NORMAL));
	harness_frame two = frame();
	// Each pixel at scale 1 is the mean of the four it became at scale 2,
	// across the shadow's soft edge and its middle alike.
	int worst = 0;
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			int sum = 0;
			for (int i = 0; i < 4; i++) {
				sum += rgb(harness_pixel(&two, 2 * x + (i & 1), 2 * y + (i >> 1)))
					       .b;
			}
			worst = std::max(worst,
				std::abs(rgb(harness_pixel(&one, x, y)).b - sum / 4));
		}
	}
	EXPECT_LE(worst, 8);
	harness_frame_finish(&one);
	harness_frame_finish(&two);
}

// A window's two shadow layers, drawn as one from the second frame on, look as
// they do drawn by their shader one after the other: whole, under a partial
// redraw, with something opaque over both and with one layer clipped apart.
TEST_F(SceneFxFrames, AWindowsShadowLayersDrawnAsOneLookAsDrawnInTurn) {
	struct Case {
		const char *name;
		bool clipLower; // the lower layer clipped where both lie
		uint64_t copiesPerFrame; // from its atlas once the layers stayed the same
	};
	const Case cases[] = {{"as windows have them", false, 1}, {"clipped apart", true, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fx_renderer *renderer = fx_get_renderer(harness->renderer);
		// Frames of the scene with or without atlases; the last is kept.
		auto draw = [&](bool cached, uint64_t *lastCopies) {
			fx_renderer_disable_shadow_cache_for_test(harness->renderer, !cached);
			wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
			wlr_scene_rect_create(tree, 64, 64, kOpaqueBlue);
			wlr_scene_rect *changing = wlr_scene_rect_create(tree, 6, 6, kOpaqueRed);
			wlr_scene_node_set_position(&changing->node, 47, 38);
			const float shade[4] = {0, 0, 0, 0.6f}, ambient[4] = {0.1f, 0, 0, 0.3f};
			wlr_scene_shadow *lower =
				wlr_scene_shadow_create(tree, 52, 52, 6, shade, 8.0f);
			wlr_scene_node_set_position(&lower->node, 2, 2);
			wlr_scene_shadow_set_clipped_region(lower, {{8, 8, 36, 36}, {6, 6, 6, 6}});
			wlr_scene_shadow *upper =
				wlr_scene_shadow_create(tree, 40, 40, 6, ambient, 2.0f);
			wlr_scene_node_set_position(&upper->node, 8, 8);
			wlr_scene_shadow_set_clipped_region(upper, {{2, 2, 36, 36}, {6, 6, 6, 6}});
			if (c.clipLower) {
				pixman_region32_t clip;
				pixman_region32_init_rect(&clip, 0, 0, 52, 40);
				wlr_scene_node_set_clip_region(&lower->node, &clip);
				pixman_region32_fini(&clip);
			}
			wlr_scene_node_set_position(
				&wlr_scene_rect_create(tree, 36, 36, kOpaqueGreen)->node, 10, 10);
			wlr_scene_node_set_position(
				&wlr_scene_rect_create(tree, 20, 24, kOpaqueRed)->node, 0, 40);
			harness_frame last{};
			for (int i = 0; i < 4; i++) {
				const float *colour = i % 2 ? kOpaqueGreen : kOpaqueRed;
				wlr_scene_rect_set_color(changing, colour);
				uint64_t copies = renderer->shadow_cache.copies;
				harness_frame_finish(&last);
				last = frame();
				*lastCopies = renderer->shadow_cache.copies - copies;
			}
			wlr_scene_node_destroy(&tree->node);
			fx_renderer_disable_shadow_cache_for_test(harness->renderer, false);
			return last;
		};
		uint64_t copies = 0;
		harness_frame direct = draw(false, &copies);
		EXPECT_EQ(copies, 0u);
		harness_frame cached = draw(true, &copies);
		EXPECT_EQ(copies, c.copiesPerFrame);
		EXPECT_LE(worstDifference(&direct, &cached), 1);
		harness_frame_finish(&direct);
		harness_frame_finish(&cached);
	}
}

TEST_F(SceneFxFrames, OptimizedBlurIsBuiltOnlyWhenSampled) {
	wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueBlue);
	wlr_scene_optimized_blur *cache = wlr_scene_optimized_blur_create(&scene->tree, 64, 64);
	wlr_scene_optimized_blur_mark_dirty(cache);
	harness_frame f = frame();
	harness_frame_finish(&f);
	// Nothing samples it: it stays to be built, and the frame is done.
	EXPECT_TRUE(cache->dirty);
	EXPECT_FALSE(wlr_scene_output_needs_frame(sceneOutput));

	wlr_scene_blur *sampler = wlr_scene_blur_create(&scene->tree, 20, 20);
	wlr_scene_blur_set_should_only_blur_bottom_layer(sampler, true);
	EXPECT_TRUE(wlr_scene_output_needs_frame(sceneOutput));
	f = frame();
	EXPECT_FALSE(cache->dirty);
	EXPECT_TRUE(near(harness_pixel(&f, 10, 10), {0, 0, 255}, 40));
	EXPECT_TRUE(near(harness_pixel(&f, 40, 40), {0, 0, 255}, 6));
	harness_frame_finish(&f);
}

TEST_F(SceneFxFrames, BuiltOptimizedBlurHidesWhatWindowsCoverAgain) {
	wlr_scene_rect *background = wlr_scene_rect_create(&scene->tree, 64, 64, kOpaqueBlue);
	wlr_scene_optimized_blur *cache = wlr_scene_optimized_blur_create(&scene->tree, 64, 64);
	wlr_scene_rect *window = wlr_scene_rect_create(&scene->tree, 32, 32, kOpaqueRed);
	wlr_scene_blur *sampler = wlr_scene_blur_create(&scene->tree, 8, 8);
	wlr_scene_node_set_position(&sampler->node, 48, 48);
	wlr_scene_blur_set_should_only_blur_bottom_layer(sampler, true);
	// The cache waits for a whole background.
	EXPECT_TRUE(regionContains(&background->node.visible, 16, 16));

	harness_frame f = frame();
	EXPECT_FALSE(cache->dirty);
	EXPECT_TRUE(near(harness_pixel(&f, 16, 16), {255, 0, 0}));
	harness_frame_finish(&f);
	// Built: the window hides the background again, later frames skip it there.
	EXPECT_FALSE(regionContains(&background->node.visible, 16, 16));
	EXPECT_TRUE(regionContains(&background->node.visible, 40, 40));

	wlr_scene_rect_set_color(window, kOpaqueGreen);
	f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 16, 16), {0, 255, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 40, 40), {0, 0, 255}, 6));
	harness_frame_finish(&f);

	wlr_scene_optimized_blur_mark_dirty(cache);
	EXPECT_TRUE(regionContains(&background->node.visible, 16, 16));
}

TEST_F(SceneFxFrames, DamageRingLimitsRedraw) {
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	harness_frame f = frame();
	harness_frame_finish(&f);
	EXPECT_FALSE(wlr_scene_output_needs_frame(sceneOutput));

	wlr_scene_node_set_position(&rect->node, 40, 40);
	pixman_region32_t expected;
	pixman_region32_init_rect(&expected, 0, 0, 8, 8);
	pixman_region32_union_rect(&expected, &expected, 40, 40, 8, 8);
	EXPECT_TRUE(pixman_region32_equal(&expected, &sceneOutput->damage_ring.current));
	pixman_region32_fini(&expected);
	f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 44, 44), {255, 0, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 4, 4), {0, 0, 0}));
	harness_frame_finish(&f);
}

// Nothing outside the renderer reads a headless output's buffer unless the
// caller says a reader takes it, so its other frames are only flushed (the
// harness waits before it reads them); a buffer drawn for another reader is
// still handed over fenced or after a wait.
TEST_F(SceneFxFrames, HeadlessFramesAreOnlyFlushedUnlessAReaderTakesTheirBuffer) {
	fx_renderer *fx = fx_get_renderer(harness->renderer);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	const struct {
		int x;
		bool external_reader;
	} frames[] = {{0, false}, {20, true}, {40, false}, {10, true}, {30, true}, {50, false}};
	uint64_t expected = fx->implicit_syncs;
	for (const auto &step : frames) {
		wlr_scene_node_set_position(&rect->node, step.x, step.x);
		wlr_scene_output_state_options options = {};
		options.external_reader = step.external_reader;
		harness_frame f = harness_commit_frame_with_options(sceneOutput, &options);
		EXPECT_TRUE(f.committed) << step.x;
		EXPECT_TRUE(near(harness_pixel(&f, step.x + 4, step.x + 4), {255, 0, 0})) << step.x;
		EXPECT_TRUE(near(harness_pixel(&f, 60 - step.x / 2, 2), {0, 0, 0})) << step.x;
		harness_frame_finish(&f);
		expected += step.external_reader ? 1 : 0;
		EXPECT_EQ(fx->implicit_syncs, expected) << step.x;
	}
	const uint64_t before = fx->implicit_syncs;

	// A buffer of the output's kind, drawn as a copy for a client would be.
	wlr_buffer *target = wlr_swapchain_acquire(sceneOutput->output->swapchain);
	ASSERT_NE(target, nullptr);
	wlr_render_pass *pass = wlr_renderer_begin_buffer_pass(harness->renderer, target, nullptr);
	ASSERT_NE(pass, nullptr);
	EXPECT_TRUE(wlr_render_pass_submit(pass));
	EXPECT_EQ(fx->implicit_syncs, before + 1);
	wlr_buffer_unlock(target);
}

TEST_F(SceneFxFrames, ScatteredDamageRedrawsOnlyWhatChanged) {
	// Two interleaved grids of one-pixel rects, changed one grid per frame:
	// more rectangles than the damage ring keeps apart.
	struct Case {
		int side; // rects per grid row and column
		bool precise; // few enough to be drawn one by one
	};
	const Case cases[] = {{5, true}, {9, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.side);
		const int step = 64 / c.side;
		std::vector<wlr_scene_rect *> grids[2];
		for (int g = 0; g < 2; g++) {
			for (int i = 0; i < c.side * c.side; i++) {
				wlr_scene_rect *rect =
					wlr_scene_rect_create(&scene->tree, 1, 1, kOpaqueRed);
				wlr_scene_node_set_position(&rect->node,
					(i % c.side) * step + g * step / 2,
					(i / c.side) * step + g * step / 2);
				grids[g].push_back(rect);
			}
		}
		for (int i = 0; i < 4; i++) {
			wlr_scene_output_damage_whole_for_test(sceneOutput);
			harness_frame f = frame();
			harness_frame_finish(&f);
		}
		// What was not damaged keeps the old background in every buffer.
		scene->background_color[2] = 1.0f;
		harness_frame last{};
		for (auto &grid : grids) {
			for (wlr_scene_rect *rect : grid) {
				wlr_scene_rect_set_color(rect, kOpaqueGreen);
			}
			harness_frame_finish(&last);
			last = frame();
		}
		for (auto &grid : grids) {
			for (wlr_scene_rect *rect : grid) {
				EXPECT_TRUE(near(harness_pixel(&last, rect->node.x, rect->node.y),
					{0, 255, 0}));
			}
		}
		if (c.precise) {
			const int between = step / 4;
			EXPECT_TRUE(near(harness_pixel(&last, between, between), {0, 0, 0}));
			EXPECT_TRUE(near(harness_pixel(&last, 2 * step + between, step + between),
				{0, 0, 0}));
		}
		harness_frame_finish(&last);
		for (auto &grid : grids) {
			for (wlr_scene_rect *rect : grid) {
				wlr_scene_node_destroy(&rect->node);
			}
		}
		scene->background_color[2] = 0.0f;
	}
}

TEST_F(SceneFxFrames, FullRedrawThroughTheRingIsDrawnWhole) {
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 4, 4, kOpaqueRed);
	// Frames with small damage, so that the output's buffer has a history.
	for (int i = 0; i < 8; i++) {
		wlr_scene_node_set_position(&rect->node, 4 * (i % 4), 0);
		harness_frame f = frame();
		harness_frame_finish(&f);
	}
	// A change no damage tells of, then a full redraw asked for through the
	// ring, as after a failed frame or by the compositor: the buffer's history
	// must not narrow it.
	scene->background_color[2] = 1.0f;
	wlr_damage_ring_add_whole(&sceneOutput->damage_ring);
	wlr_scene_node_set_position(&rect->node, 0, 8);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 40, 40), {0, 0, 255}));
	EXPECT_TRUE(near(harness_pixel(&f, 1, 9), {255, 0, 0}));
	harness_frame_finish(&f);
	scene->background_color[2] = 0.0f;
}

TEST_F(SceneFxFrames, OutputChangesRedrawEveryBufferWhole) {
	// The output's buffer is kept through these changes (the output is square):
	// its history must not narrow the whole redraw they ask for.
	struct Case {
		const char *name;
		float scale;
		wl_output_transform transform;
		int redPixels; // the rect, and nothing left of its old place
	};
	const Case cases[] = {
		{"scale", 2.0f, WL_OUTPUT_TRANSFORM_NORMAL, 64},
		{"rotation", 1.0f, WL_OUTPUT_TRANSFORM_90, 16},
		{"flip", 1.0f, WL_OUTPUT_TRANSFORM_FLIPPED_180, 16},
	};
	wlr_output *output = sceneOutput->output;
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 4, 4, kOpaqueRed);
	wlr_scene_rect *blinker = wlr_scene_rect_create(&scene->tree, 1, 1, kOpaqueGreen);
	wlr_scene_node_set_position(&blinker->node, 30, 30);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness_configure_output(output, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL));
		wlr_scene_node_set_position(&rect->node, 4, 20);
		// Frames with one small change each, so that the buffer has a history.
		for (int i = 0; i < 8; i++) {
			wlr_scene_node_set_enabled(&blinker->node, i % 2 == 0);
			harness_frame f = frame();
			harness_frame_finish(&f);
		}
		ASSERT_TRUE(harness_configure_output(output, c.scale, c.transform));
		harness_frame f = frame();
		int red = 0;
		for (int y = 0; y < f.height; y++) {
			for (int x = 0; x < f.width; x++) {
				red += near(harness_pixel(&f, x, y), {255, 0, 0});
			}
		}
		EXPECT_EQ(red, c.redPixels);
		harness_frame_finish(&f);
	}
}

TEST_F(SceneFxFrames, BufferWithoutTextureFailsTheFrameAndIsDrawnAgain) {
	// A format no texture can be made from.
	wlr_buffer *buffer = harness_solid_buffer(16, 16, DRM_FORMAT_NV12, 0xffffffff);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	wlr_scene_node_set_position(&rect->node, 40, 40);
	wlr_output_state state;
	wlr_output_state_init(&state);
	// The frame would not show what the scene holds: it fails...
	EXPECT_FALSE(wlr_scene_output_build_state(sceneOutput, &state, nullptr));
	wlr_output_state_finish(&state);
	EXPECT_EQ(node->texture, nullptr);
	// ...and the buffer's area is damaged again, so the next frame retries.
	EXPECT_TRUE(wlr_scene_output_needs_frame(sceneOutput));
	EXPECT_TRUE(
		pixman_region32_contains_point(&sceneOutput->pending_commit_damage, 8, 8, nullptr));

	wlr_scene_node_destroy(&node->node);
	wlr_buffer_drop(buffer);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 44, 44), {255, 0, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 4, 4), {0, 0, 0}));
	harness_frame_finish(&f);
}

// A buffer with rounded corners and the border right above it get their
// corners and the border in one draw, and look as drawn in turn: whole, with
// an opaque node over part of both and redrawn only in part, on turned and
// flipped outputs too. With a node between the two they are drawn in turn.
TEST_F(SceneFxFrames, ABuffersCornersAndItsBorderDrawnAsOneLookAsDrawnInTurn) {
	struct Case {
		const char *name;
		bool cover; // an opaque node over part of the buffer and its border
		bool between; // a node between the buffer and its border
		wl_output_transform transform;
		uint64_t joinedPerFrame;
	};
	const Case cases[] = {{"alone", false, false, WL_OUTPUT_TRANSFORM_NORMAL, 1},
		{"partly covered", true, false, WL_OUTPUT_TRANSFORM_NORMAL, 1},
		{"something between", false, true, WL_OUTPUT_TRANSFORM_NORMAL, 0},
		{"on a turned output", true, false, WL_OUTPUT_TRANSFORM_90, 1},
		{"on a flipped output", false, false, WL_OUTPUT_TRANSFORM_FLIPPED_180, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness_configure_output(sceneOutput->output, 1.0f, c.transform));
		fx_renderer *renderer = fx_get_renderer(harness->renderer);
		// Frames of the scene, the corners joined to the border or not; the
		// last one, a partial redraw, is kept.
		auto draw = [&](bool joined, uint64_t *lastJoined) {
			fx_renderer_disable_frame_draws_for_test(harness->renderer, !joined);
			wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
			wlr_scene_rect_create(tree, 64, 64, kOpaqueBlue);
			wlr_scene_rect *changing = wlr_scene_rect_create(tree, 10, 10, kOpaqueRed);
			wlr_scene_node_set_position(&changing->node, 6, 6);
			wlr_buffer *pixels =
				harness_solid_buffer(36, 32, DRM_FORMAT_ARGB8888, 0xc0a06020);
			wlr_scene_buffer *buffer = wlr_scene_buffer_create(tree, pixels);
			wlr_buffer_drop(pixels);
			wlr_scene_node_set_position(&buffer->node, 12, 14);
			wlr_scene_buffer_set_corner_radius(buffer, 8);
			if (c.between) {
				wlr_scene_node_set_position(
					&wlr_scene_rect_create(tree, 4, 4, kOpaqueRed)->node, 30, 20);
			}
			const float inner[4] = {0.6f, 0, 0, 0.8f}, outer[4] = {0.5f, 0.5f, 0.5f, 0.9f};
			wlr_scene_border *border = wlr_scene_border_create(tree, inner, outer);
			wlr_scene_node_set_position(&border->node, 9, 11);
			wlr_scene_border_set_geometry(border, 42, 38, 1, 2, {{3, 3, 36, 32}, {8, 8, 8, 8}},
				{9, 9, 9, 9}, {11, 11, 11, 11});
			if (c.cover) {
				wlr_scene_node_set_position(
					&wlr_scene_rect_create(tree, 20, 30, kOpaqueGreen)->node, 40, 0);
			}
			harness_frame last{};
			for (int i = 0; i < 3; i++) {
				// The changing rectangle reaches under the buffer's top-left corner.
				wlr_scene_rect_set_size(changing, 10 + 4 * (i % 2), 10);
				uint64_t before = renderer->frame_draws;
				harness_frame_finish(&last);
				last = frame();
				*lastJoined = renderer->frame_draws - before;
			}
			wlr_scene_node_destroy(&tree->node);
			fx_renderer_disable_frame_draws_for_test(harness->renderer, false);
			return last;
		};
		uint64_t joinedDraws = 0;
		harness_frame apart = draw(false, &joinedDraws);
		EXPECT_EQ(joinedDraws, 0u);
		harness_frame joined = draw(true, &joinedDraws);
		EXPECT_EQ(joinedDraws, c.joinedPerFrame);
		EXPECT_LE(worstDifference(&apart, &joined), 1);
		harness_frame_finish(&apart);
		harness_frame_finish(&joined);
	}
	ASSERT_TRUE(harness_configure_output(sceneOutput->output, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL));
}

// A window's two shadow layers right under its framed buffer are copied from
// their atlas in the draw of the buffer's corners and border once the atlas
// is built (it is on the second sight), and the window looks as with the
// shadows drawn before it: redrawn in part or whole, on a turned output too.
// A shadow that reaches under the part of the buffer's inside that is drawn,
// or a node between the shadows and the buffer, keeps the shadows apart.
TEST_F(SceneFxFrames, AWindowsShadowsDrawnWithItsFrameLookAsDrawnBeforeIt) {
	struct Case {
		const char *name;
		bool whole; // every frame redrawn whole
		bool holeless; // the shadows have no hole under a translucent buffer
		bool between; // a node between the shadows and the buffer
		wl_output_transform transform;
		std::vector<uint64_t> joinedPerFrame;
	};
	const Case cases[] = {
		{"as windows have them", false, false, false, WL_OUTPUT_TRANSFORM_NORMAL, {0, 0, 1, 1}},
		{"redrawn whole", true, false, false, WL_OUTPUT_TRANSFORM_NORMAL, {0, 0, 1, 1}},
		{"on a turned output", false, false, false, WL_OUTPUT_TRANSFORM_90, {0, 0, 1, 1}},
		{"a shadow under the inside", true, true, false, WL_OUTPUT_TRANSFORM_NORMAL, {0, 0, 0, 0}},
		{"something between", false, false, true, WL_OUTPUT_TRANSFORM_NORMAL, {0, 0, 0, 0}}};
	float tint = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness_configure_output(sceneOutput->output, 1.0f, c.transform));
		fx_renderer *renderer = fx_get_renderer(harness->renderer);
		// Shadows of their own in each case, whose atlases are not built yet.
		tint += 0.05f;
		// Frames of the scene, the shadows joined to the frame draw or not;
		// the last one is kept.
		auto draw = [&](bool joined, std::vector<uint64_t> *perFrame) {
			fx_renderer_disable_shadowed_frame_draws_for_test(harness->renderer, !joined);
			wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
			wlr_scene_rect_create(tree, 64, 64, kOpaqueBlue);
			wlr_scene_rect *changing = wlr_scene_rect_create(tree, 10, 10, kOpaqueRed);
			wlr_scene_node_set_position(&changing->node, 6, 8);
			const float shade[4] = {0, 0, tint, 0.6f}, ambient[4] = {0.1f, 0, 0, 0.3f};
			wlr_scene_shadow *lower = wlr_scene_shadow_create(tree, 48, 44, 8, shade, 6.0f);
			wlr_scene_node_set_position(&lower->node, 6, 8);
			wlr_scene_shadow *upper = wlr_scene_shadow_create(tree, 40, 36, 8, ambient, 2.0f);
			wlr_scene_node_set_position(&upper->node, 10, 12);
			if (!c.holeless) {
				wlr_scene_shadow_set_clipped_region(lower, {{6, 6, 36, 32}, {8, 8, 8, 8}});
				wlr_scene_shadow_set_clipped_region(upper, {{2, 2, 36, 32}, {8, 8, 8, 8}});
			}
			if (c.between) {
				wlr_scene_node_set_position(
					&wlr_scene_rect_create(tree, 4, 4, kOpaqueRed)->node, 2, 50);
			}
			wlr_buffer *pixels = harness_solid_buffer(36, 32,
				c.holeless ? DRM_FORMAT_ARGB8888 : DRM_FORMAT_XRGB8888,
				c.holeless ? 0xc0a06020 : 0xffa06020);
			wlr_scene_buffer *buffer = wlr_scene_buffer_create(tree, pixels);
			wlr_buffer_drop(pixels);
			wlr_scene_node_set_position(&buffer->node, 12, 14);
			wlr_scene_buffer_set_corner_radius(buffer, 8);
			const float inner[4] = {0.6f, 0, 0, 0.8f}, outer[4] = {0.5f, 0.5f, 0.5f, 0.9f};
			wlr_scene_border *border = wlr_scene_border_create(tree, inner, outer);
			wlr_scene_node_set_position(&border->node, 9, 11);
			wlr_scene_border_set_geometry(border, 42, 38, 1, 2, {{3, 3, 36, 32}, {8, 8, 8, 8}},
				{9, 9, 9, 9}, {11, 11, 11, 11});
			harness_frame last{};
			perFrame->clear();
			for (int i = 0; i < 4; i++) {
				// The changing rectangle reaches under the shadows, the
				// border and the buffer's top-left corner. The first two
				// frames are whole: the second, from the atlas in both
				// runs, leaves the pixels the later ones do not redraw.
				wlr_scene_rect_set_size(changing, 10 + 4 * (i % 2), 10);
				if (c.whole || i < 2) {
					wlr_scene_output_damage_whole_for_test(sceneOutput);
				}
				uint64_t before = renderer->shadowed_frame_draws;
				harness_frame_finish(&last);
				last = frame();
				perFrame->push_back(renderer->shadowed_frame_draws - before);
			}
			wlr_scene_node_destroy(&tree->node);
			fx_renderer_disable_shadowed_frame_draws_for_test(harness->renderer, false);
			return last;
		};
		// Joined first: the atlases are not built yet.
		std::vector<uint64_t> perFrame;
		harness_frame joined = draw(true, &perFrame);
		EXPECT_EQ(perFrame, c.joinedPerFrame);
		harness_frame apart = draw(false, &perFrame);
		EXPECT_EQ(perFrame, std::vector<uint64_t>(4, 0));
		EXPECT_EQ(worstDifference(&apart, &joined), 0);
		harness_frame_finish(&apart);
		harness_frame_finish(&joined);
	}
	ASSERT_TRUE(harness_configure_output(sceneOutput->output, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL));
}

} // namespace
} // namespace halvoren::test
