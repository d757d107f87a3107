// A headless output's frame waits for the GPU when it is committed, not before.
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <GLES2/gl2.h>

#include "harness.h"

// Every glFinish of the program passes here, so that a test can count the
// ones a frame makes; the driver's own runs after.
namespace {
int glFinishCalls = 0;
}

extern "C" void glFinish(void) {
	++glFinishCalls;
	using Finish = void (*)(void);
	static Finish real = reinterpret_cast<Finish>(dlsym(RTLD_NEXT, "glFinish"));
	if (real != nullptr) real();
}

namespace halvoren::test {
namespace {

TEST(SceneFrameSync, HeadlessOutputsWaitForTheRendererAtTheCommitNotBefore) {
	scene_harness *harness = harness_create(HARNESS_RENDERER_FX);
	if (harness == nullptr) {
		const char *ci = std::getenv("CI");
		if (ci != nullptr && std::string(ci) == "true") FAIL() << "no software renderer";
		GTEST_SKIP() << "no software renderer";
	}
	wlr_output *output = harness_add_output(harness, 64, 64, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
	ASSERT_NE(output, nullptr);
	wlr_scene_output *sceneOutput = harness_add_scene_output(harness, output, 0, 0);
	wlr_scene_output_set_direct_scanout_enabled(sceneOutput, false);
	ASSERT_EQ(sceneOutput->in_timeline, nullptr);
	wlr_scene_rect_create(&harness->scene->tree, 64, 64, kOpaqueBlue);
	wlr_scene_rect *rect = wlr_scene_rect_create(&harness->scene->tree, 20, 20, kOpaqueRed);

	// Frames that follow one another, as an animation draws them.
	for (int frame = 0; frame < 3; ++frame) {
		wlr_scene_node_set_position(&rect->node, 10 + 10 * frame, 10);
		wlr_output_state state;
		wlr_output_state_init(&state);
		glFinishCalls = 0;
		ASSERT_TRUE(wlr_scene_output_build_state(sceneOutput, &state, nullptr));
		EXPECT_EQ(glFinishCalls, 0) << "frame " << frame;
		EXPECT_TRUE(wlr_output_commit_state(output, &state));
		wlr_output_state_finish(&state);
	}

	// What reads the buffer afterwards still sees the whole of the last frame.
	wlr_scene_node_set_position(&rect->node, 40, 40);
	harness_frame f = harness_commit_frame(sceneOutput);
	ASSERT_TRUE(f.had_buffer);
	EXPECT_EQ(harness_pixel(&f, 50, 50) & 0xffffff, 0xff0000u);
	EXPECT_EQ(harness_pixel(&f, 15, 15) & 0xffffff, 0x0000ffu);
	harness_frame_finish(&f);
	harness_destroy(harness);
}

} // namespace
} // namespace halvoren::test
