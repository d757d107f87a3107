// A scene of 200 nodes on one 1920x1080 output with one node moving per
// frame: prints the median CPU time per frame and the damaged area.
#include "scene_test_util.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <drm_fourcc.h>

#include "harness.h"
#include "scene/fx_effects.h"

namespace {

// Counts processor time used by the whole process, all threads together, so time spent asleep or
// blocked does not inflate a sample. One second and 500000 ns come out as 1000.5 ms.
double cpuMs() {
	timespec ts{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
	return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The rectangles of a pixman region never overlap, so adding up their areas counts each pixel
// once. An empty region has no rectangles and gives 0.
uint64_t area(const pixman_region32_t *region) {
	int count = 0;
	const pixman_box32_t *boxes =
		pixman_region32_rectangles(const_cast<pixman_region32_t *>(region), &count);
	uint64_t sum = 0;
	for (int i = 0; i < count; i++) {
		sum += uint64_t(boxes[i].x2 - boxes[i].x1) * uint64_t(boxes[i].y2 - boxes[i].y1);
	}
	return sum;
}

// Takes the vector by value, so sorting leaves the caller's samples in their order. With an even
// count it picks the upper of the two middle values: 120 samples give index 60. The vector must
// not be empty.
template <typename T> T median(std::vector<T> values) {
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

} // namespace

int main() {
	scene_harness *harness = harness_create(HARNESS_RENDERER_FX);
	if (harness == nullptr) {
		std::fprintf(stderr, "no renderer\n");
		return 1;
	}
	wlr_output *output =
		harness_add_output(harness, 1920, 1080, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
	wlr_scene_output *sceneOutput = harness_add_scene_output(harness, output, 0, 0);
	wlr_scene_output_set_direct_scanout_enabled(sceneOutput, false);
	wlr_scene *scene = harness->scene;

	wlr_buffer *texture = harness_solid_buffer(160, 120, DRM_FORMAT_ARGB8888, 0xc0408040);
	std::vector<wlr_scene_node *> nodes;
	for (int i = 0; i < 200; i++) {
		// The wrap limits are the output size minus the node size (1920 - 160 and 1080 - 120), so
		// each node starts fully on the output. Node 19, for example, lands at 1843 % 1760 = 83
		// and 1007 % 960 = 47.
		int x = (i * 97) % 1760;
		int y = (i * 53) % 960;
		if (i % 2 == 0) {
			const float color[4] = {0.1f * (i % 10), 0.3f, 0.5f, 1.0f};
			wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 160, 120, color);
			if (i % 4 == 0) {
				wlr_scene_rect_set_corner_radius(rect, 10);
			}
			nodes.push_back(&rect->node);
		} else {
			wlr_scene_buffer *buffer = wlr_scene_buffer_create(&scene->tree, texture);
			nodes.push_back(&buffer->node);
		}
		wlr_scene_node_set_position(nodes.back(), x, y);
	}

	// One frame is committed before timing starts, which keeps the first full draw out of the
	// samples.
	harness_frame warm = harness_commit_frame(sceneOutput);
	harness_frame_finish(&warm);

	std::vector<double> times;
	std::vector<uint64_t> damaged;
	for (int frame = 0; frame < 120; frame++) {
		double start = cpuMs();
		// There are fewer frames than nodes, so nodes 0 to 119 move once each.
		wlr_scene_node *node = nodes[frame % nodes.size()];
		wlr_scene_node_set_position(node, node->x + 7, node->y + 3);
		// Read after the move and before the commit, so that it holds the damage this frame is
		// about to draw. The summing itself falls inside the timed span.
		damaged.push_back(area(&sceneOutput->pending_commit_damage));
		wlr_output_state state;
		wlr_output_state_init(&state);
		wlr_scene_output_build_state(sceneOutput, &state, nullptr);
		wlr_output_commit_state(output, &state);
		wlr_output_state_finish(&state);
		times.push_back(cpuMs() - start);
	}

	std::printf("scene benchmark: 200 nodes, 1920x1080, one node moving per frame\n");
	std::printf("median CPU time per frame: %.3f ms\n", median(times));
	// As a yardstick, a 160x120 box joined with itself shifted by 7 and 3 covers 2 * 19200 - 153 *
	// 117 = 20499 px, about 0.99 % of the output.
	std::printf("median damaged area: %llu px (%.2f %% of the output)\n",
		static_cast<unsigned long long>(median(damaged)),
		100.0 * double(median(damaged)) / (1920.0 * 1080.0));

	// The same scene with nothing moving, then with one effect animation
	// running on one window: the CPU cost of drawing through an effect.
	auto runFrames = [&](auto perFrame) {
		// Both runs go through this one loop, so their medians differ by what perFrame does and by
		// what it makes the renderer draw.
		std::vector<double> cpu;
		for (int frame = 0; frame < 120; frame++) {
			double start = cpuMs();
			perFrame(frame);
			// Without this a still scene would have nothing to redraw, and the two runs would not
			// be comparable.
			wlr_scene_output_damage_whole_for_test(sceneOutput);
			wlr_output_state state;
			wlr_output_state_init(&state);
			wlr_scene_output_build_state(sceneOutput, &state, nullptr);
			wlr_output_commit_state(output, &state);
			wlr_output_state_finish(&state);
			cpu.push_back(cpuMs() - start);
		}
		return median(cpu);
	};
	double still = runFrames([](int) {});
	fx_effect_shader *fade = fx_effect_shader_create(harness->renderer,
		FX_EFFECT_KIND_ANIMATION,
		"vec4 animation(vec2 uv) { return brivel_sample(uv) * brivel_clamped_progress; }\n",
		"benchmark fade");
	// Stays at -1 when the shader could not be created, and is then printed as such.
	double animated = -1.0;
	if (fade != nullptr) {
		animated = runFrames([&](int frame) {
			fx_animation_parameters p{};
			// Dividing by 59 makes the sweep reach both ends: frame 0 gives 0.0, frame 59 gives
			// 1.0 and frame 60 starts again, so 120 frames play the effect twice.
			p.progress = float(frame % 60) / 59.0f;
			p.linear_progress = p.progress;
			p.direction = 1.0f;
			p.transition_id = 1;
			wlr_scene_node_set_animation(nodes[10], 7, fade, &p);
		});
		// The node lets go of the effect before the reference to the shader is given up.
		wlr_scene_node_clear_animations(nodes[10]);
		fx_effect_shader_unref(fade);
	}
	std::printf("whole-output frames, median CPU time per frame: %.3f ms without effect "
		    "animations, %.3f ms with one running\n",
		still, animated);

	wlr_buffer_drop(texture);
	harness_destroy(harness);
	return 0;
}
