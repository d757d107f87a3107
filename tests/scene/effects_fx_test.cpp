/*
 * Draws small scenes with the FX renderer and checks shader effects by reading pixels back. The
 * fixture sets up a 64x64 output with a dark grey background and collects log messages in a global
 * list. A typical test compiles a GLSL source, sets it on a node's slot or on the output, commits
 * a frame and compares pixels with colours worked out by hand. Other tests look at the state
 * behind the effects: damage, slots, lights, pointer history and capture sources. Tests finish the
 * frames they take, while the fixture releases the shaders before the harness goes.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <GLES2/gl2.h>
#include <drm_fourcc.h>

#include "harness.h"
#include "scene/capture_source.h"
#include "scene/fx_effects.h"
#include "scene/scanout_status.h"
extern "C" {
#define static
#include <wlr/render/interface.h>
#include <wlr/render/wlr_renderer.h>
#undef static
#include "render/egl.h"
#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_output_effects.h"
}

extern "C" {
#define static
#include <wlr/types/wlr_ext_image_capture_source_v1.h>
#include <wlr/interfaces/wlr_ext_image_capture_source_v1.h>
#include <wlr/util/log.h>
#undef static
}

namespace halvoren::test {
namespace {

struct Rgb {
	int r, g, b;
};

// Takes the three colour bytes out of the pixel and ignores the top byte: 0x336699 gives 51, 102,
// 153.
Rgb rgb(uint32_t pixel) {
	return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
}

::testing::AssertionResult near(uint32_t pixel, Rgb expected, int tolerance = 4) {
	Rgb got = rgb(pixel);
	// The tolerance applies to each channel by itself. It absorbs rounding, such as 0.5 * 255 =
	// 127.5 being compared with 128.
	if (std::abs(got.r - expected.r) <= tolerance &&
		std::abs(got.g - expected.g) <= tolerance &&
		std::abs(got.b - expected.b) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure()
		<< "got (" << got.r << ", " << got.g << ", " << got.b << "), expected ("
		<< expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Global because the wlroots log callback is a plain function without a user pointer. SetUp
// empties it, so a test does not find the messages of the one before.
std::vector<std::string> gLogs;

void captureLog(wlr_log_importance, const char *fmt, va_list args) {
	char line[4096];
	// A message longer than 4095 characters is cut here, and logged() cannot find text beyond that
	// point.
	vsnprintf(line, sizeof(line), fmt, args);
	gLogs.emplace_back(line);
}

// Matches part of a line and looks at everything since the list was last cleared. A test that
// expects no message must therefore clear the list after earlier matches.
bool logged(const std::string &text) {
	for (const auto &line : gLogs) {
		if (line.find(text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

// An effect read from a file, as presets are.
std::string writeShaderFile(const std::string &name, const std::string &source) {
	std::string path = ::testing::TempDir() + "/" + name;
	// The stream is a temporary: it is flushed and closed at the end of this statement, so the
	// file is complete before anyone reads the path.
	std::ofstream(path) << source;
	return path;
}

std::string readFile(const std::string &path) {
	std::ifstream in(path);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fx_animation_parameters withProgress(float progress) {
	// Zeroing leaves the parameters without uniforms, margin or light; tests switch on what they
	// need. The fixed transition id makes repeated calls count as steps of one running transition,
	// and a test that wants a new transition has to change it.
	fx_animation_parameters p{};
	p.progress = progress;
	p.linear_progress = progress;
	p.direction = 1.0f;
	p.transition_id = 1;
	return p;
}

class SceneEffects : public ::testing::Test {
      protected:
	void SetUp() override {
		// The level is the most verbose one and is set before the renderer exists, so messages
		// from its creation and from shader compiling are captured.
		wlr_log_init(WLR_DEBUG, captureLog);
		gLogs.clear();
		harness = harness_create(HARNESS_RENDERER_FX);
		if (harness == nullptr) {
			// In CI a missing renderer is a failure, because skipped tests would pass unnoticed
			// there. Elsewhere the tests are skipped.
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
		// Off by default, so that frames are composited and their effects can be read back. The
		// scan-out test turns it on again for itself.
		wlr_scene_output_set_direct_scanout_enabled(sceneOutput, false);
		// 0.2 * 255 = 51, the value of each channel in kBackground.
		const float background[4] = {0.2f, 0.2f, 0.2f, 1.0f};
		wlr_scene_set_background_color(scene, background);
	}
	void TearDown() override {
		// The shaders were compiled with the harness's renderer, so their references are given
		// back while it still exists.
		for (fx_effect_shader *shader : shaders) {
			fx_effect_shader_unref(shader);
		}
		harness_destroy(harness);
		// A null callback brings back wlroots' own logger, so nothing is added to gLogs after the
		// test.
		wlr_log_init(WLR_ERROR, nullptr);
	}

	// Keeps the reference for TearDown, so tests do not unref what they get. A rejected source
	// gives null, which is not stored; the caller has to check for it.
	fx_effect_shader *compile(uint32_t kind, const std::string &source, const char *name) {
		fx_effect_shader *shader =
			fx_effect_shader_create(harness->renderer, kind, source.c_str(), name);
		if (shader != nullptr) {
			shaders.push_back(shader);
		}
		return shader;
	}

	// The caller must finish the frame it gets. The checks are EXPECT because ASSERT cannot be
	// used in a function that returns a value.
	harness_frame frame() {
		harness_frame f = harness_commit_frame(sceneOutput);
		EXPECT_TRUE(f.committed);
		EXPECT_TRUE(f.had_buffer);
		return f;
	}

	wlr_scene_rect *window(int x, int y, int size, const float color[4]) {
		// The rect goes directly under the root, above the siblings created before it. Tests that
		// depend on stacking rely on the order of creation.
		wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, size, size, color);
		wlr_scene_node_set_position(&rect->node, x, y);
		return rect;
	}

	scene_harness *harness = nullptr;
	wlr_scene *scene = nullptr;
	wlr_scene_output *sceneOutput = nullptr;
	std::vector<fx_effect_shader *> shaders;
};

const float kRed[4] = {1, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};
const Rgb kBackground = {51, 51, 51};

TEST_F(SceneEffects, UserShaderFromFileDrawsWhatItComputes) {
	std::string path = writeShaderFile("tint.glsl",
		"uniform vec4 tint;\n"
		"vec4 animation(vec2 uv) {\n"
		"	vec4 c = brivel_sample(uv);\n"
		"	float right = uv.x > 0.5 ? 1.0 : 0.0;\n"
		"	return vec4(c.r * brivel_progress, tint.g, right * brivel_size.x / 32.0, 1.0) * c.a;\n"
		"}\n");
	fx_effect_shader *shader = compile(FX_EFFECT_KIND_ANIMATION, readFile(path), "tint");
	ASSERT_NE(shader, nullptr);
	// The shader uses its own uniform, so the compiled program still has it and it can be found by
	// name.
	EXPECT_TRUE(fx_effect_shader_reads(shader, "tint"));
	EXPECT_TRUE(logged("Compiling animation shader: tint"));

	wlr_scene_rect *rect = window(16, 16, 32, kRed);
	fx_animation_parameters p = withProgress(0.5f);
	p.uniform_count = 1;
	std::snprintf(p.uniforms[0].name, sizeof(p.uniforms[0].name), "tint");
	p.uniforms[0].type = FX_EFFECT_UNIFORM_VEC4;
	p.uniforms[0].count = 1;
	// Sets the green part of the vec4 and leaves the others at zero; the value reaches the shader
	// through the uniform's name. 0.25 comes out as 64.
	p.uniforms[0].floats[1] = 0.25f;
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 3, shader, &p));

	harness_frame f = frame();
	// Red is 1 * progress 0.5 = 128. Blue depends on the side: the window covers x 16 to 47, so x
	// 20 is at uv 0.14 and gets none, while x 44 is at uv 0.89 and gets 32 / 32 = 1.
	EXPECT_TRUE(near(harness_pixel(&f, 20, 30), {128, 64, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 44, 30), {128, 64, 255}));
	EXPECT_TRUE(near(harness_pixel(&f, 4, 4), kBackground));
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, BrokenShaderReportsItsErrorAndTheNodeDrawsPlainly) {
	fx_effect_shader *shader = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return undefined_name; }\n", "broken");
	EXPECT_EQ(shader, nullptr);
	// The compiler's own text must reach the log, so that the author of the effect sees which name
	// was wrong.
	EXPECT_TRUE(logged("undefined_name"));
	// The error counts lines from the user's code, whatever the preamble's length.
	EXPECT_TRUE(logged("0:1(")) << "compiler messages name line 1";
	EXPECT_TRUE(
		logged("Animation effect 'broken' [animation] rejected; using built-in animation"));

	wlr_scene_rect *rect = window(16, 16, 32, kRed);
	// A null shader on an empty slot is accepted and creates no state. The result of a failed
	// compile can thus be passed on unchecked, and the node is drawn as usual.
	EXPECT_TRUE(wlr_scene_node_set_animation(&rect->node, 3, shader, nullptr));
	EXPECT_EQ(scene_node_animation_get(&rect->node), nullptr);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {255, 0, 0}));
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, SlotOutsideTheThirteenIsRefused) {
	fx_effect_shader *shader = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "plain");
	ASSERT_NE(shader, nullptr);
	wlr_scene_rect *rect = window(0, 0, 8, kRed);
	// Slots run from 0 to 12. The first number past the end is refused and leaves no state behind
	// on the node; 12 is still accepted.
	EXPECT_FALSE(wlr_scene_node_set_animation(&rect->node, 13, shader, nullptr));
	EXPECT_EQ(scene_node_animation_get(&rect->node), nullptr);
	EXPECT_TRUE(wlr_scene_node_set_animation(&rect->node, 12, shader, nullptr));
	EXPECT_NE(scene_node_animation_get(&rect->node), nullptr);
}

TEST_F(SceneEffects, AnimationChangesPixelsOverItsDurationAndEndsAtTheFinalState) {
	fx_effect_shader *fade = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv) * brivel_clamped_progress; }\n",
		"fade");
	ASSERT_NE(fade, nullptr);
	wlr_scene_rect *rect = window(16, 16, 32, kWhite);
	harness_frame plain = frame();
	// Taken before any effect is set, as the reference for the pixel after the animation has
	// ended.
	uint32_t finalPixel = harness_pixel(&plain, 30, 30);
	harness_frame_finish(&plain);

	int previous = -1;
	for (float progress : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
		fx_animation_parameters p = withProgress(progress);
		ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 7, fade, &p));
		harness_frame f = frame();
		int red = rgb(harness_pixel(&f, 30, 30)).r;
		// White faded in over the grey background.
		int expected = int(51 + (255 - 51) * progress + 0.5f);
		// Worked for progress 0.25: 51 + 204 * 0.25 = 102. At 0 the window adds nothing and the
		// background's 51 remains.
		EXPECT_NEAR(red, expected, 4) << "progress " << progress;
		// Starting from -1 lets the first step pass. After that the value must rise strictly,
		// which would fail if new parameters did not cause a redraw.
		EXPECT_GT(red, previous);
		previous = red;
		EXPECT_TRUE(near(harness_pixel(&f, 4, 4), kBackground));
		harness_frame_finish(&f);
	}
	wlr_scene_node_set_animation(&rect->node, 7, nullptr, nullptr);
	EXPECT_EQ(scene_node_animation_get(&rect->node), nullptr);
	harness_frame done = frame();
	// Compared exactly, without a tolerance: once the slot is empty the node must be drawn as it
	// was before it had an effect.
	EXPECT_EQ(harness_pixel(&done, 30, 30), finalPixel);
	harness_frame_finish(&done);
}

// An effect that returns what it samples changes nothing: offscreen levels and
// their composition give the pixels of a plain draw.
TEST_F(SceneEffects, PassThroughEffectsGiveThePlainPixels) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_node_set_position(&tree->node, 8, 8);
	// Colours are premultiplied: half green at half opacity. Together with the overlap and the
	// rounded corners this makes blending errors show, which opaque squares would hide.
	const float translucent[4] = {0, 0.5f, 0, 0.5f};
	wlr_scene_rect *a = wlr_scene_rect_create(tree, 30, 20, kRed);
	wlr_scene_rect *b = wlr_scene_rect_create(tree, 20, 30, translucent);
	wlr_scene_node_set_position(&b->node, 10, 10);
	wlr_scene_rect_set_corner_radius(a, 6);
	harness_frame plain = frame();

	fx_effect_shader *same = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "same");
	fx_effect_shader *window = compile(FX_EFFECT_KIND_WINDOW,
		"vec4 window(vec2 uv) { return brivel_sample(uv); }\n", "same window");
	ASSERT_NE(same, nullptr);
	ASSERT_NE(window, nullptr);
	fx_animation_parameters p = withProgress(1.0f);
	struct Case {
		uint32_t slot;
		fx_effect_shader *shader;
	} cases[] = {{3, same}, {5, same}, {0, window}};
	for (const Case &c : cases) {
		// All three effects sit on the tree at the same time, so the content passes through
		// several of them before it reaches the output.
		ASSERT_TRUE(wlr_scene_node_set_animation(&tree->node, c.slot, c.shader, &p));
	}
	// Isolated: slot 3 and 5 are not shape-preserving.
	ASSERT_NE(scene_node_animation_get(&tree->node), nullptr);
	EXPECT_TRUE(scene_node_animation_get(&tree->node)->needs_isolation);
	harness_frame effected = frame();
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			// Every pixel is compared, with a tolerance of 2 instead of the usual 4. ASSERT stops
			// at the first mismatch, so one error does not print thousands of lines.
			ASSERT_TRUE(near(harness_pixel(&effected, x, y),
				rgb(harness_pixel(&plain, x, y)), 2))
				<< "at " << x << "," << y;
		}
	}
	harness_frame_finish(&effected);
	harness_frame_finish(&plain);
}

TEST_F(SceneEffects, ShadowFollowsTheAnimatedShapeOfItsSource) {
	// White, so that a shadow shows as a drop in brightness.
	const float background[4] = {1, 1, 1, 1};
	wlr_scene_set_background_color(scene, background);
	const float shade[4] = {0, 0, 0, 1};
	// Created before the window, so it lies beneath it.
	wlr_scene_shadow *shadow = wlr_scene_shadow_create(&scene->tree, 32, 32, 0, shade, 4.0f);
	wlr_scene_node_set_position(&shadow->node, 16, 16);
	wlr_scene_rect *rect = window(16, 16, 32, kRed);
	// The effect keeps only the left half of the window.
	fx_effect_shader *half = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return uv.x < 0.5 ? brivel_sample(uv) : vec4(0.0); }\n",
		"half");
	ASSERT_NE(half, nullptr);
	fx_animation_parameters p = withProgress(1.0f);
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 7, half, &p));
	// The box moves the shadow by 4 px on both axes. The visible half covers x 16 to 31, so its
	// shadow covers about 20 to 35 plus the blur: x 34 is inside it, and x 44 is beyond it.
	wlr_box offset = {4, 4, 0, 0};
	wlr_scene_shadow_set_animation_source(shadow, &rect->node, &offset);

	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 20, 30), {255, 0, 0})); // the visible half
	// Right of the visible half, below its offset shadow: darkened.
	Rgb cast = rgb(harness_pixel(&f, 34, 40));
	EXPECT_LT(cast.r, 200) << "the shadow of the left half";
	// Where the window's right half was there is no shadow of it.
	EXPECT_TRUE(near(harness_pixel(&f, 44, 24), {255, 255, 255}, 12));
	EXPECT_TRUE(near(harness_pixel(&f, 4, 4), {255, 255, 255}));
	harness_frame_finish(&f);

	wlr_scene_node_destroy(&rect->node);
	// The shadow outlives its source but is switched off, so it does not stay on screen without a
	// window.
	EXPECT_FALSE(shadow->node.enabled);
}

TEST_F(SceneEffects, ScreenEffectRunsOverTheWholeOutput) {
	window(16, 16, 32, kRed);
	fx_effect_shader *invert = compile(FX_EFFECT_KIND_SCREEN,
		"vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n",
		"invert");
	ASSERT_NE(invert, nullptr);
	// Set on the output, not on a node, so background and window both go through it: 51 becomes
	// 255 - 51 = 204 and red becomes cyan.
	wlr_scene_output_set_screen_effect(sceneOutput, invert, nullptr);
	EXPECT_TRUE(sceneOutput->output_effects_active);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {0, 255, 255}));
	EXPECT_TRUE(near(harness_pixel(&f, 2, 2), {204, 204, 204}));
	harness_frame_finish(&f);

	// A null shader takes the effect away; the flag drops at once and the next frame has the plain
	// colours.
	wlr_scene_output_set_screen_effect(sceneOutput, nullptr, nullptr);
	EXPECT_FALSE(sceneOutput->output_effects_active);
	f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {255, 0, 0}));
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, CursorEffectDrawsAroundThePointerOnly) {
	fx_effect_shader *spot = compile(FX_EFFECT_KIND_CURSOR,
		"vec4 cursor(vec2 uv) { return distance(uv, brivel_pointer) < 0.2 ?"
		" vec4(0.0, 1.0, 0.0, 1.0) : brivel_sample(uv); }\n",
		"spot");
	ASSERT_NE(spot, nullptr);
	// A reach of 8 gives a square of 2 * 8 + 1 = 17 px around the pointer. At (20, 40) it covers x
	// 12 to 28 and y 32 to 48, so both background samples below lie outside.
	wlr_scene_output_set_cursor_effect(sceneOutput, spot, nullptr, 8);
	wlr_scene_output_set_effect_pointer(sceneOutput, true, 20.0, 40.0);
	EXPECT_TRUE(scene_output_effects_get(sceneOutput)->pointer_inside);
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 20, 40), {0, 255, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 20, 50), kBackground)); // outside the 17 px square
	EXPECT_TRUE(near(harness_pixel(&f, 40, 40), kBackground));
	harness_frame_finish(&f);

	// Moving the pointer off the output takes the effect away.
	wlr_scene_output_set_effect_pointer(sceneOutput, true, 100.0, 40.0);
	// The pointer is still reported as present, but x 100 is past the 64 px width. Being inside is
	// worked out from the position, not taken from the flag alone.
	EXPECT_FALSE(scene_output_effects_get(sceneOutput)->pointer_inside);
	f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 20, 40), kBackground));
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, BorderLightGlowsAroundTheWindowAndNowhereElse) {
	wlr_scene_rect *rect = window(24, 24, 16, kRed);
	// Created after the window and so stacked above it. A window has a light only while it is
	// below this layer, which the raise further down relies on.
	wlr_scene_tree *lights = wlr_scene_tree_create(&scene->tree);
	wlr_scene_set_effect_light_layer(scene, lights);
	fx_effect_shader *glow = compile(FX_EFFECT_KIND_BORDER,
		"vec4 border(vec2 uv) { return vec4(1.0); }\n", "glow");
	ASSERT_NE(glow, nullptr);
	fx_animation_parameters p = withProgress(1.0f);
	p.emits_light = true;
	p.light_spread = 4.0f;
	p.light_intensity = 2.0f;
	p.light_threshold = 0.5f;
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 2, glow, &p));
	scene_animation *state = scene_node_animation_get(&rect->node);
	ASSERT_NE(state, nullptr);
	ASSERT_NE(state->light, nullptr);
	// Spread 4: ceil(2 * 4 + 8) = 16 pixels around the window.
	EXPECT_EQ(state->light->rect->width, 16 + 32);
	// The window starts at 24 and the light reaches 16 px further, so the light starts at 8 and
	// ends at 8 + 48 = 56.
	EXPECT_EQ(state->light->rect->node.x, 24 - 16);
	// Asked of the root, though the effect is on a child: the requirements cover the whole
	// subtree.
	EXPECT_TRUE(wlr_scene_node_effect_requirements(&scene->tree.node).light);

	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 32, 32), {255, 255, 255})); // the border effect
	// Two pixels left of the window's edge at x 24, so what shows here is glow on the background.
	Rgb lit = rgb(harness_pixel(&f, 22, 32));
	EXPECT_GT(lit.r, kBackground.r + 20) << "the glow next to the window";
	// (2, 2) and (60, 60) are both outside the light rect, which runs from 8 to 56, so they must
	// match the background almost exactly.
	EXPECT_TRUE(near(harness_pixel(&f, 2, 2), kBackground, 1)) << "far away: no light";
	EXPECT_TRUE(near(harness_pixel(&f, 60, 60), kBackground, 1));
	harness_frame_finish(&f);

	// The light follows its window.
	wlr_scene_node_set_position(&rect->node, 30, 24);
	// The light has moved already, before any frame is drawn.
	EXPECT_EQ(state->light->rect->node.x, 30 - 16);
	// A window stacked above the light layer gets no light.
	wlr_scene_node_raise_to_top(&rect->node);
	EXPECT_EQ(state->light, nullptr);
	wlr_scene_node_lower_to_bottom(&rect->node);
	// The light was destroyed when the window was raised and is made again here, so it has to be
	// read from the state anew and not kept in a pointer.
	ASSERT_NE(state->light, nullptr);

	// No light wanted any more: the rect goes.
	p.light_intensity = 0.0f;
	// The transition id is unchanged, so this updates the running effect. An intensity of zero is
	// enough to drop the light, even with emits_light still set.
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 2, glow, &p));
	EXPECT_EQ(state->light, nullptr);
	wlr_scene_set_effect_light_layer(scene, nullptr);
}

// Copies the pending damage before committing, because the commit uses it up. The caller owns both
// results and must finish the region and the frame.
pixman_region32_t commitAndTakeDamage(wlr_scene_output *sceneOutput, harness_frame *out) {
	pixman_region32_t damage;
	pixman_region32_init(&damage);
	pixman_region32_copy(&damage, &sceneOutput->pending_commit_damage);
	*out = harness_commit_frame(sceneOutput);
	return damage;
}

TEST_F(SceneEffects, DamageCoversEveryPixelAnEffectChanges) {
	wlr_scene_rect *rect = window(20, 20, 16, kRed);
	fx_effect_shader *halo = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return vec4(brivel_progress, 0.0, 1.0, 1.0); }\n",
		"halo");
	ASSERT_NE(halo, nullptr);
	fx_animation_parameters p = withProgress(0.0f);
	// The effect may draw 6 px past the node on each side, so its area starts at 20 - 6 = 14 and
	// ends at 42.
	p.expand = 6;
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 2, halo, &p));
	// At progress 0 the whole area is blue; at progress 1 it turns magenta. Every pixel of it
	// therefore changes and none can escape the check by keeping its colour.
	harness_frame before = frame();
	// Damage touching only a corner of the effect area grows to all of it.
	wlr_box corner = {12, 12, 4, 4};
	// The box covers 12 to 15 and meets the effect area, which starts at 14, in a corner of 2x2
	// pixels.
	wlr_scene_output_damage_box(sceneOutput, &corner);
	p.progress = 1.0f;
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 2, halo, &p));

	harness_frame after{};
	pixman_region32_t damage = commitAndTakeDamage(sceneOutput, &after);
	// What the frame builder set as the state's damage is what it recorded.
	// The output has no alpha: its padding byte may differ between two
	// ways of filling the same colour.
	int changed = 0;
	// Checks one direction: a changed pixel must be inside the damage. Damage that covers more
	// than needed does not fail the test.
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			if ((harness_pixel(&before, x, y) & 0xffffff) ==
				(harness_pixel(&after, x, y) & 0xffffff)) {
				continue;
			}
			changed++;
			EXPECT_TRUE(pixman_region32_contains_point(&damage, x, y, nullptr))
				<< "changed pixel " << x << "," << y << " outside the damage";
		}
	}
	// 16 + 2 * 6 = 28 pixels per side. The exact count also proves that the effect really drew its
	// margin, without which the damage check would show little.
	EXPECT_EQ(changed, 28 * 28) << "the node and its 6 px margin change colour";
	harness_frame_finish(&before);
	harness_frame_finish(&after);
	pixman_region32_fini(&damage);
}

TEST_F(SceneEffects, PartialDamageGrowsToTheWholeEffectArea) {
	wlr_scene_rect *rect = window(20, 20, 16, kRed);
	fx_effect_shader *window = compile(FX_EFFECT_KIND_WINDOW,
		"vec4 window(vec2 uv) { return brivel_sample(uv); }\n", "window");
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 0, window, nullptr));
	// Uses up the damage left by creating the window and setting the effect, so the first case
	// starts with its own box alone.
	harness_frame f = frame();
	harness_frame_finish(&f);

	// The effect reads the whole window: any part of it damaged redraws all of it.
	struct Case {
		wlr_box box;
		// Corners with exclusive ends: x1, y1, x2, y2. The box {18, 18, 4, 4} touches the window
		// at 20 to 35, and both together span 18 to 36.
		pixman_box32_t extents;
	} cases[] = {
		{{18, 18, 4, 4}, {18, 18, 36, 36}}, // a corner grows to the window
		{{24, 24, 4, 4}, {20, 20, 36, 36}}, // inside, too
		{{10, 10, 40, 40}, {10, 10, 50, 50}}, // covering it: left alone
		{{50, 50, 4, 4}, {50, 50, 54, 54}}, // outside: left alone
	};
	for (const Case &c : cases) {
		wlr_scene_output_damage_box(sceneOutput, &c.box);
		// The state is built by hand here, not by the harness, because the test has to read its
		// damage before the commit.
		wlr_output_state state;
		wlr_output_state_init(&state);
		ASSERT_TRUE(wlr_scene_output_build_state(sceneOutput, &state, nullptr));
		const pixman_box32_t *e = pixman_region32_extents(&state.damage);
		EXPECT_EQ(e->x1, c.extents.x1) << c.box.x << "," << c.box.y;
		EXPECT_EQ(e->y1, c.extents.y1) << c.box.x << "," << c.box.y;
		EXPECT_EQ(e->x2, c.extents.x2) << c.box.x << "," << c.box.y;
		EXPECT_EQ(e->y2, c.extents.y2) << c.box.x << "," << c.box.y;
		// Committing uses up this case's damage; without it the next case would measure both boxes
		// together.
		wlr_output_commit_state(sceneOutput->output, &state);
		wlr_output_state_finish(&state);
	}
}

TEST_F(SceneEffects, ClearingTheLastSlotFreesTheBookkeeping) {
	fx_effect_shader *shader = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "plain");
	ASSERT_NE(shader, nullptr);
	// Marks the effect as one that does not change the outline of what it draws. The node then
	// needs no isolation, and the scene counts it as shape-only.
	fx_effect_shader_set_shape_preserving(shader, true);
	wlr_scene_rect *rect = window(0, 0, 8, kRed);
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 3, shader, nullptr));
	scene_animation *state = scene_node_animation_get(&rect->node);
	ASSERT_NE(state, nullptr);
	EXPECT_TRUE(state->shape_only);
	EXPECT_FALSE(state->needs_isolation);
	EXPECT_EQ(scene_effects_get(scene)->shape_only_count, 1);
	wlr_scene_node_clear_animations(&rect->node);
	EXPECT_EQ(scene_node_animation_get(&rect->node), nullptr);
	// This was the only node with an effect, so the scene's own record goes along with the node's.
	EXPECT_EQ(scene_effects_get(scene), nullptr);
}

} // namespace
} // namespace halvoren::test

namespace halvoren::test {
namespace {

TEST_F(SceneEffects, RevealDrawsEachWorkspaceAloneAndBlendsThem) {
	const float blue[4] = {0, 0, 1, 1};
	// The addresses of these two variables serve as isolation keys. They must differ for the
	// workspaces to be told apart; the values are not used here.
	int outgoingKey = 0, incomingKey = 0;
	wlr_scene_tree *outgoing = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *incoming = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect_create(outgoing, 64, 64, kRed);
	// Created last, so in an ordinary frame the blue workspace would cover the red one completely.
	wlr_scene_rect_create(incoming, 64, 64, blue);
	fx_effect_shader *wipe = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) {\n"
		"	return uv.x < brivel_progress ? brivel_sample_incoming(uv) : brivel_sample(uv);\n"
		"}\n",
		"wipe");
	fx_effect_shader *still = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "still");
	ASSERT_NE(wipe, nullptr);
	ASSERT_NE(still, nullptr);
	fx_effect_shader_set_shape_preserving(still, true);
	// Puts the edge of the wipe at 0.25 * 64 = 16 px: x 8 is left of it and shows the incoming
	// blue, x 40 is right of it and shows the outgoing red.
	fx_animation_parameters p = withProgress(0.25f);
	ASSERT_TRUE(wlr_scene_node_set_animation(&outgoing->node, 11, wipe, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation(&incoming->node, 11, still, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&outgoing->node, 11, &outgoingKey));
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&incoming->node, 11, &incomingKey));

	wlr_scene_output_state_options options{};
	// The active flag and the two roots belong together: they tell the frame which tree is leaving
	// and which is coming in.
	options.reveal_active = true;
	options.reveal_root = &outgoing->node;
	options.reveal_root_incoming = &incoming->node;
	harness_frame f = harness_commit_frame_with_options(sceneOutput, &options);
	ASSERT_TRUE(f.had_buffer);
	// The outgoing workspace is drawn without the incoming one above it.
	EXPECT_TRUE(near(harness_pixel(&f, 8, 32), {0, 0, 255}));
	EXPECT_TRUE(near(harness_pixel(&f, 40, 32), {255, 0, 0}));
	harness_frame_finish(&f);
}

// A GL error some earlier work left in the renderer's context does not fail
// a frame that draws a workspace reveal, with or without its roots.
TEST_F(SceneEffects, AnErrorLeftFromBeforeDoesNotFailARevealFrame) {
	const float blue[4] = {0, 0, 1, 1};
	int outgoingKey = 0, incomingKey = 0;
	wlr_scene_tree *outgoing = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *incoming = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect_create(outgoing, 64, 64, kRed);
	wlr_scene_rect_create(incoming, 64, 64, blue);
	fx_effect_shader *still = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "still");
	ASSERT_NE(still, nullptr);
	fx_effect_shader_set_shape_preserving(still, true);
	fx_animation_parameters p = withProgress(0.5f);
	ASSERT_TRUE(wlr_scene_node_set_animation(&outgoing->node, 11, still, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation(&incoming->node, 11, still, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&outgoing->node, 11, &outgoingKey));
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&incoming->node, 11, &incomingKey));
	fx_renderer *fx = fx_get_renderer(harness->renderer);
	// Runs the frame both ways, since a reveal marked active without roots is drawn as ordinary
	// stacked trees.
	for (bool roots : {true, false}) {
		SCOPED_TRACE(roots ? "with its roots" : "marked active only");
		egl_saved_context saved{};
		// The error has to be raised in the renderer's own context. The context that was current
		// before is saved and put back afterwards.
		ASSERT_TRUE(wlr_egl_make_current(fx->egl, &saved));
		// The error is not read here, and GL keeps its flag until somebody does, so the next frame
		// starts with it pending.
		glEnable(0x1234); // not a capability: GL_INVALID_ENUM
		wlr_egl_restore_context(&saved);
		// Damages the whole output, so that the second round also has something to draw although
		// the scene has not changed.
		wlr_scene_output_damage_whole_for_test(sceneOutput);
		wlr_scene_output_state_options options{};
		options.reveal_active = true;
		options.reveal_root = roots ? &outgoing->node : nullptr;
		options.reveal_root_incoming = roots ? &incoming->node : nullptr;
		harness_frame f = harness_commit_frame_with_options(sceneOutput, &options);
		EXPECT_TRUE(f.had_buffer);
		// The check above does not end the test, so the pixel is read only if there is a buffer,
		// and the other round still runs.
		if (f.had_buffer) {
			// The outgoing workspace alone, or the incoming one drawn above it.
			const uint8_t r = roots ? 255 : 0, b = roots ? 0 : 255;
			// With roots, the effect samples the outgoing tree alone, which gives red even halfway
			// through. Without them the blue tree lies on top.
			EXPECT_TRUE(near(harness_pixel(&f, 32, 32), {r, 0, b}));
		}
		harness_frame_finish(&f);
	}
}

TEST_F(SceneEffects, DeformedWindowReachingPastTheOutputIsCapturedWhole) {
	// A window whose left, green half lies left of the output.
	const float green[4] = {0, 1, 0, 1};
	wlr_scene_tree *window = wlr_scene_tree_create(&scene->tree);
	// The window covers x -20 to 19: the green half is at -20 to -1 and the red half at 0 to 19.
	wlr_scene_node_set_position(&window->node, -20, 16);
	wlr_scene_rect_create(window, 20, 40, green);
	wlr_scene_rect *right = wlr_scene_rect_create(window, 20, 40, kRed);
	wlr_scene_node_set_position(&right->node, 20, 0);
	// The deformation may draw 20 px around the window and moves its content
	// right by a quarter of that grown box (20 px).
	fx_effect_shader *shift = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv - vec2(0.25, 0.0)); }\n",
		"shift");
	ASSERT_NE(shift, nullptr);
	fx_animation_parameters p = withProgress(1.0f);
	// The box grows from 40 to 40 + 2 * 20 = 80 px wide, and a quarter of that is the shift of 20
	// px. Green lands on x 0 to 19 and red on 20 to 39, so x 50 stays background.
	p.expand = 20;
	ASSERT_TRUE(wlr_scene_node_set_animation(&window->node, 6, shift, &p));
	harness_frame f = frame();
	// The half that was off the output comes into view.
	EXPECT_TRUE(near(harness_pixel(&f, 10, 30), {0, 255, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {255, 0, 0}));
	EXPECT_TRUE(near(harness_pixel(&f, 50, 30), kBackground));
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, WindowEffectKeepsABufferFromScanOut) {
	// Turned on again for this test: with scan-out disabled, the status could not show that the
	// effect was the reason.
	wlr_scene_output_set_direct_scanout_enabled(sceneOutput, true);
	// As large as the output and without alpha, so the buffer covers the screen by itself and
	// composition is needed for the effect alone.
	wlr_buffer *buffer = harness_solid_buffer(64, 64, DRM_FORMAT_XRGB8888, 0xff00ff00);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	fx_effect_shader *window = compile(FX_EFFECT_KIND_WINDOW,
		"vec4 window(vec2 uv) { return vec4(1.0, 0.0, 1.0, 1.0); }\n", "magenta");
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(wlr_scene_node_set_animation(&node->node, 0, window, nullptr));
	harness_frame f = frame();
	EXPECT_EQ(wlr_scene_output_direct_scanout_status(sceneOutput), WLR_SCENE_SCANOUT_EFFECTS);
	EXPECT_STREQ(
		wlr_scene_scanout_status_word(wlr_scene_output_direct_scanout_status(sceneOutput)),
		"effects");
	// The buffer is green, so magenta proves that the shader ran and the buffer was not shown
	// directly.
	EXPECT_TRUE(near(harness_pixel(&f, 32, 32), {255, 0, 255}));
	harness_frame_finish(&f);
	wlr_scene_node_destroy(&node->node);
	wlr_buffer_drop(buffer);

	struct {
		int32_t status;
		const char *word;
	} words[] = {{0, ""}, {3, "composited"}, {12, "rejected"}, {13, "debug_damage"}};
	// Status 0 has an empty word, which differs from having none: 14 is past the last status and
	// gives null, so callers must be ready for it.
	for (const auto &w : words) {
		EXPECT_STREQ(wlr_scene_scanout_status_word(w.status), w.word);
	}
	EXPECT_EQ(wlr_scene_scanout_status_word(14), nullptr);
}

TEST_F(SceneEffects, PreviousFrameIsTheLastOneSubmitted) {
	wlr_scene_rect *rect = window(16, 16, 32, kRed);
	fx_effect_shader *trail = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) {\n"
		"	return mix(brivel_sample(uv), brivel_sample_previous(uv), 0.5);\n"
		"}\n",
		"trail");
	ASSERT_NE(trail, nullptr);
	fx_animation_parameters p = withProgress(0.5f);
	// The shader mixes the content with the previous frame half and half, so what was drawn
	// earlier fades out over several frames.
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 7, trail, &p));
	// First draw: no previous frame, the content stands in for it.
	harness_frame f = frame();
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {255, 0, 0}));
	harness_frame_finish(&f);
	const float blue[4] = {0, 0, 1, 1};
	wlr_scene_rect_set_color(rect, blue);
	f = frame();
	// Half of the new blue and half of the red drawn before: (128, 0, 128).
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {128, 0, 128}));
	harness_frame_finish(&f);
	// Nothing in the scene changes from here on, yet frame() expects a buffer: an effect that
	// reads its previous frame keeps causing redraws.
	f = frame();
	// The previous frame is the effect's own result, not the plain content. Half of 128 leaves 64
	// red, and blue rises to 0.5 * 255 + 0.5 * 128, about 191.
	EXPECT_TRUE(near(harness_pixel(&f, 30, 30), {64, 0, 191}));
	harness_frame_finish(&f);
	f = frame();
	// Each frame of blue halves what is left of the red.
	EXPECT_LT(rgb(harness_pixel(&f, 30, 30)).r, 40);
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, UniformsOfTheWrongShapeAreRefusedOnce) {
	fx_effect_shader *palette = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_palette_at(uv.x) + brivel_time; }\n",
		"palette");
	ASSERT_NE(palette, nullptr);
	// Neither name is declared in the source above. The palette is read through a helper function,
	// and that counts as reading it.
	EXPECT_TRUE(fx_effect_shader_reads(palette, "brivel_palette"));
	EXPECT_TRUE(fx_effect_shader_reads(palette, "brivel_time"));
	EXPECT_FALSE(fx_effect_shader_reads(palette, "brivel_pointer_path"));
	// Room for 8 vec4 values. A count of 4 needs 16 floats and fits, while a count of 9 would need
	// 36 and read past the end.
	float floats[32] = {};
	egl_saved_context saved{};
	ASSERT_TRUE(wlr_egl_make_current(fx_get_renderer(harness->renderer)->egl, &saved));
	// GL sets uniforms on the program in use, so this one must be current before any value is
	// bound.
	glUseProgram(palette->program);
	fx_effect_shader_bind_uniform_data(palette, "brivel_palette", FX_EFFECT_UNIFORM_VEC4, 4,
		floats, sizeof(floats));
	EXPECT_FALSE(logged("does not match"));
	// Refused because of its size, with a message and without reading beyond the array.
	fx_effect_shader_bind_uniform_data(palette, "brivel_palette", FX_EFFECT_UNIFORM_VEC4, 9,
		floats, sizeof(floats));
	EXPECT_TRUE(
		logged("Effect uniform 'brivel_palette' does not match the program's declaration "
		       "or its own storage; ignoring it"));
	// Cleared so that the next check cannot find the message of the call before it.
	gLogs.clear();
	// A float where the program has a vec4 does not fit either, but this uniform has been reported
	// already, so the second refusal stays silent.
	fx_effect_shader_bind_uniform_data(palette, "brivel_palette", FX_EFFECT_UNIFORM_FLOAT, 1,
		floats, sizeof(floats));
	EXPECT_FALSE(logged("does not match")) << "one message per uniform";
	// Unbinds the program and puts the earlier context back, so the test leaves no GL state of its
	// own behind.
	glUseProgram(0);
	wlr_egl_restore_context(&saved);

	fx_animation_parameters a = withProgress(0.5f), b = a;
	EXPECT_TRUE(parameters_equal(&a, &b));
	// Both sides hold the same NaN, so comparing bytes would call them equal. Comparing as floats
	// does not, and such parameters count as changed.
	b.progress = NAN;
	a.progress = NAN;
	EXPECT_FALSE(parameters_equal(&a, &b)) << "NaN never compares equal";
}

TEST_F(SceneEffects, SlotChangesKeepOrRestartTheRunningTransition) {
	const std::string source = "vec4 animation(vec2 uv) { return brivel_sample(uv); }\n";
	// The two compiles give two separate objects with the same source and name, as when an effect
	// is loaded again while it is running.
	fx_effect_shader *first = compile(FX_EFFECT_KIND_ANIMATION, source, "move");
	fx_effect_shader *copy = compile(FX_EFFECT_KIND_ANIMATION, source, "move");
	ASSERT_NE(first, nullptr);
	ASSERT_NE(copy, nullptr);
	wlr_scene_rect *rect = window(8, 8, 16, kRed);
	harness_frame f = frame();
	harness_frame_finish(&f);

	fx_animation_parameters p = withProgress(0.5f);
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 0, first, &p));
	f = frame();
	harness_frame_finish(&f);
	// The same shader with equal parameters again: nothing to redraw.
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 0, first, &p));
	// The frame before used up the damage, so anything pending here would come from the repeated
	// call.
	EXPECT_FALSE(pixman_region32_not_empty(&sceneOutput->pending_commit_damage));

	// A recompiled copy of a running transition keeps the first program...
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 5, first, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 5, copy, &p));
	scene_animation *state = scene_node_animation_get(&rect->node);
	// The transition id is the same in both calls, so the running transition keeps the program it
	// began with although another was handed in.
	EXPECT_EQ(state->shaders[5], first);
	// ...a new transition takes the new one.
	p.transition_id = 2;
	ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, 5, copy, &p));
	// The state pointer read earlier is still good: changing a slot updates the node's record in
	// place.
	EXPECT_EQ(state->shaders[5], copy);
}

TEST_F(SceneEffects, SnapshotTakesTheHighestUpperSlotWithoutLight) {
	const std::string source = "vec4 animation(vec2 uv) { return brivel_sample(uv); }\n";
	fx_effect_shader *shaders[3];
	// Taken by reference, so that the compiled shaders land in the array. They are three separate
	// objects, and the pointer later tells which slot was copied.
	for (auto &shader : shaders) {
		shader = compile(FX_EFFECT_KIND_ANIMATION, source, "slot");
		ASSERT_NE(shader, nullptr);
	}
	wlr_scene_rect *rect = window(8, 8, 16, kRed);
	wlr_scene_rect *snapshot = window(8, 8, 16, kRed);
	uint32_t slots[] = {7, 9, 11};
	for (int k = 0; k < 3; k++) {
		// Progress is 0.1, 0.2 and 0.3 for slots 7, 9 and 11, so the value found in the copy also
		// shows where it came from.
		fx_animation_parameters p = withProgress(0.1f * float(k + 1));
		p.transition_id = 10 + k; // each slot runs its own transition
		p.emits_light = true;
		ASSERT_TRUE(wlr_scene_node_set_animation(&rect->node, slots[k], shaders[k], &p));
	}
	// The snapshot gets the effect of the highest slot in use, 11, and holds it in slot 7. Slots 9
	// and 11 stay empty, and the light is switched off even though the source had asked for one.
	wlr_scene_node_copy_animations_for_snapshot(&snapshot->node, &rect->node);
	scene_animation *state = scene_node_animation_get(&snapshot->node);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->shaders[7], shaders[2]);
	EXPECT_FLOAT_EQ(state->parameters[7].progress, 0.3f);
	EXPECT_FALSE(state->parameters[7].emits_light);
	EXPECT_EQ(state->shaders[9], nullptr);
	EXPECT_EQ(state->shaders[11], nullptr);
}

} // namespace
} // namespace halvoren::test

namespace halvoren::test {
namespace {

// Records the size of every frame a capture source sends. The listener must stay the first member,
// because onFrame turns its address back into the whole struct.
struct FrameSizes {
	wl_listener listener{};
	std::vector<std::pair<int, int>> sizes;
	static void onFrame(wl_listener *listener, void *data);
};

// The frame event of a scene-node source carries the rendered buffer right after its base.
struct SourceFrame {
	// Must stay first: onFrame casts the event pointer to this struct and finds the buffer behind
	// the base.
	wlr_ext_image_capture_source_v1_frame_event base;
	wlr_buffer *buffer;
};

void FrameSizes::onFrame(wl_listener *listener, void *data) {
	auto *self = reinterpret_cast<FrameSizes *>(listener);
	auto *event = static_cast<SourceFrame *>(data);
	// Copies the size out during the event, so the recorder needs no hold on the buffer
	// afterwards.
	self->sizes.emplace_back(event->buffer->width, event->buffer->height);
}

TEST_F(SceneEffects, PointerHistoryKeepsWhatTheCursorEffectReads) {
	struct Case {
		const char *source;
		uint32_t kept; // after 100 samples 10 ms apart
	} cases[] = {
		{"vec4 cursor(vec2 uv) { return brivel_pointer_path[0] + brivel_sample(uv); }\n",
			64},
		{"vec4 cursor(vec2 uv) { return brivel_pointer_history[0] + brivel_sample(uv); }\n",
			8},
		{"vec4 cursor(vec2 uv) { return brivel_sample(uv); }\n", 0},
	};
	for (const Case &c : cases) {
		fx_effect_shader *shader = compile(FX_EFFECT_KIND_CURSOR, c.source, "trail");
		ASSERT_NE(shader, nullptr);
		wlr_scene_output_set_cursor_effect(sceneOutput, shader, nullptr, 4);
		scene_output_effects *effects = scene_output_effects_get(sceneOutput);
		for (int k = 0; k < 100; k++) {
			// The clock moves on before each pointer sample, so the samples are 10 ms apart and
			// run over 990 ms in all.
			wlr_scene_output_set_effect_time(sceneOutput, 1000 + 10 * uint64_t(k));
			wlr_scene_output_set_effect_pointer(sceneOutput, true, 10.0 + k * 0.25,
				20.0);
		}
		// The limit depends on what the shader reads: 64 points for the path, 8 for the history
		// and none for a shader that reads neither.
		EXPECT_LE(effects->pointer_count, c.kept) << c.kept;
		if (c.kept > 0) {
			// A lower bound as well, so that a history which keeps next to nothing does not pass:
			// more than 32 or more than 4 points.
			EXPECT_GT(effects->pointer_count, c.kept / 2) << c.kept;
			// Every point is at least 32 ms after the one before it, but the newest.
			for (uint32_t k = 1; k + 1 < effects->pointer_count; k++) {
				EXPECT_GE(effects->pointer_points[k].time -
						effects->pointer_points[k - 1].time,
					30u);
			}
			// The newest point is the last sample, 10 + 99 * 0.25 = 34.75, however soon it came
			// after the one before. The trail thus ends at the pointer.
			EXPECT_DOUBLE_EQ(effects->pointer_points[effects->pointer_count - 1].x,
				10.0 + 99 * 0.25);
		} else {
			EXPECT_EQ(effects->pointer_count, 0u);
		}
		// Ends this case. The next one sets its own effect and fetches the record again instead of
		// reusing the pointer.
		wlr_scene_output_set_cursor_effect(sceneOutput, nullptr, nullptr, 0);
	}
}

TEST_F(SceneEffects, AudioRedrawsOnlyWhenAShownEffectReadsIt) {
	float audio[65] = {};
	// Silence on an output without effects creates nothing.
	wlr_scene_output_set_effect_audio(sceneOutput, audio);
	// Feeding audio to an output without effects must not allocate a record for it.
	EXPECT_EQ(scene_output_effects_get(sceneOutput), nullptr);

	fx_effect_shader *bars = compile(FX_EFFECT_KIND_SCREEN,
		"vec4 screen(vec2 uv) { return brivel_sample(uv) + brivel_audio_spectrum(uv.x); }\n",
		"bars");
	ASSERT_NE(bars, nullptr);
	wlr_scene_output_set_screen_effect(sceneOutput, bars, nullptr);
	// The spectrum is read through a helper in the shader; that is enough for the output to count
	// as wanting audio.
	EXPECT_TRUE(wlr_scene_output_audio_active(sceneOutput));
	harness_frame f = frame();
	// The frame uses up the damage from setting the effect, so the damage checked below comes from
	// the new levels.
	harness_frame_finish(&f);
	audio[3] = 0.5f;
	audio[64] = 1.0f;
	wlr_scene_output_set_effect_audio(sceneOutput, audio);
	EXPECT_TRUE(pixman_region32_not_empty(&sceneOutput->pending_commit_damage));
	f = frame();
	harness_frame_finish(&f);
	// The same levels again: nothing to redraw.
	wlr_scene_output_set_effect_audio(sceneOutput, audio);
	EXPECT_FALSE(pixman_region32_not_empty(&sceneOutput->pending_commit_damage));
}

TEST_F(SceneEffects, BlurUnderAnIsolatedWindowSeesOnlyItsOwnWorkspace) {
	// Two variables whose addresses tell the workspaces apart; what they hold does not matter.
	int mine = 0, other = 0;
	// Another workspace's red window below, and this workspace's window with a blur.
	wlr_scene_tree *elsewhere = wlr_scene_tree_create(&scene->tree);
	// Fills the output below the window, so any red that got into the backdrop would show in the
	// blurred pixel.
	wlr_scene_rect_create(elsewhere, 64, 64, kRed);
	wlr_scene_tree *window = wlr_scene_tree_create(&scene->tree);
	wlr_scene_blur_create(window, 64, 64);
	fx_effect_shader *same = compile(FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "same");
	ASSERT_NE(same, nullptr);
	fx_animation_parameters p = withProgress(1.0f);
	ASSERT_TRUE(wlr_scene_node_set_animation(&elsewhere->node, 11, same, &p));
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&elsewhere->node, 11, &other));
	ASSERT_TRUE(wlr_scene_node_set_animation(&window->node, 11, same, &p));
	// The key differs from the other tree's, which is what keeps the two apart; the slot and the
	// shader are the same for both.
	ASSERT_TRUE(wlr_scene_node_set_animation_isolation(&window->node, 11, &mine));
	wlr_scene_set_blur_data(scene, 2, 4, 0.0f, 1.0f, 1.0f, 1.0f);

	harness_frame f = frame();
	// The blur is drawn over a backdrop without the other workspace: it is grey,
	// and the red shows only where the blur lets it (nowhere: it covers all).
	Rgb blurred = rgb(harness_pixel(&f, 32, 32));
	// Red mixed into the backdrop would raise the first channel above 51 and lower the other two.
	// The tolerance is a little wider than usual because the colour went through the blur.
	EXPECT_TRUE(near(harness_pixel(&f, 32, 32), kBackground, 6))
		<< blurred.r << "," << blurred.g << "," << blurred.b;
	harness_frame_finish(&f);
}

TEST_F(SceneEffects, SceneNodeCaptureSourceRendersTheSubtreeAtItsScale) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_node_set_position(&tree->node, 10, 10);
	wlr_scene_rect_create(tree, 20, 12, kRed);
	wlr_ext_image_capture_source_v1 *source =
		wlr_ext_image_capture_source_v1_create_with_scene_node(&tree->node,
			wl_display_get_event_loop(harness->display), harness->allocator,
			harness->renderer);
	ASSERT_NE(source, nullptr);
	FrameSizes frames;
	frames.listener.notify = &FrameSizes::onFrame;
	// Connected before the start, because start sends the first frame before it returns; a
	// listener added later would miss it.
	wl_signal_add(&source->events.frame, &frames.listener);

	source->impl->start(source, false);
	ASSERT_EQ(frames.sizes.size(), 1u);
	// The frame is as large as the subtree's content, 20x12. The tree's position at (10, 10) adds
	// nothing to it.
	EXPECT_EQ(frames.sizes[0], std::make_pair(20, 12));
	brivelfx_scene_capture_source_set_scale(source, 2.0f);
	// A new scale sends a frame at once, without a turn of the event loop: 20 * 2 = 40 by 12 * 2 =
	// 24.
	ASSERT_EQ(frames.sizes.size(), 2u);
	EXPECT_EQ(frames.sizes[1], std::make_pair(40, 24));

	// Revoked: gone on the next loop turn, not inside the call.
	// wlroots wants destroy listeners gone once they have run.
	struct OneShot {
		// First member, since the handler casts the listener's address back to the struct.
		wl_listener listener{};
		int count = 0;
	} destroyed;
	destroyed.listener.notify = [](wl_listener *listener, void *) {
		wl_list_remove(&listener->link);
		// Leaves the link pointing at itself, so the listener is off the signal and removing it
		// once more would do no harm.
		wl_list_init(&listener->link);
		reinterpret_cast<OneShot *>(listener)->count++;
	};
	wl_signal_add(&source->events.destroy, &destroyed.listener);
	// Unlinked while the source still exists. Later the signal's list would be gone, and the
	// listener is a local that must not stay linked.
	wl_list_remove(&frames.listener.link);
	brivelfx_scene_capture_source_revoke(source);
	// Nothing has been destroyed yet, so a caller may still touch the source right after revoking
	// it, until the loop runs.
	EXPECT_EQ(destroyed.count, 0);
	// Waits for at most 100 turns with 2 ms between them, and stops as soon as the event has come.
	for (int i = 0; i < 100 && destroyed.count == 0; i++) {
		usleep(2000);
		harness_dispatch(harness, 1);
	}
	// Exactly one: the loop above would also end after its last turn with none, and that must
	// fail.
	EXPECT_EQ(destroyed.count, 1);
	EXPECT_EQ(brivelfx_scene_check_helpers(), nullptr);
}

} // namespace
} // namespace halvoren::test
