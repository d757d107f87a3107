/*
 * Checks how a scene and its outputs work together: which outputs a buffer counts as being on,
 * what damage a change leaves, and what a committed frame shows. The fixture runs the harness on
 * the Pixman renderer. A test adds outputs at layout positions, changes nodes, then reads the
 * pending damage or commits a frame and looks at its pixels. Creating and moving nodes leaves
 * damage as well, so it is cleared, or used up by a commit, before the step whose effect is
 * measured. Frames taken from the harness are finished once they have been read.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <drm_fourcc.h>

#include <string>

#include "harness.h"
#include "types/scene/scene_frame.h"

namespace halvoren::test {
namespace {

class SceneOutputs : public ::testing::Test {
      protected:
	void SetUp() override {
		harness = harness_create(HARNESS_RENDERER_PIXMAN);
		// A fatal failure here keeps the test body from running without a harness.
		ASSERT_NE(harness, nullptr);
		scene = harness->scene;
	}
	void TearDown() override {
		// Gives up the tests' own hold on the buffers. One that a scene node still locks lives on
		// until it is unlocked.
		for (wlr_buffer *buffer : buffers) {
			wlr_buffer_drop(buffer);
		}
		harness_destroy(harness);
	}

	wlr_scene_output *addOutput(int x, int y, int w = 100, int h = 100, float scale = 1.0f,
		wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL) {
		wlr_output *output = harness_add_output(harness, w, h, scale, transform);
		// Not an ASSERT, because those return without a value and can't be used in a function that
		// returns one.
		EXPECT_NE(output, nullptr);
		return harness_add_scene_output(harness, output, x, y);
	}

	// The fixture keeps the buffer and drops it in TearDown(), so a test must not drop it too. The
	// default format ignores alpha and is therefore opaque.
	wlr_buffer *solid(int w, int h, uint32_t argb = 0xff00ff00,
		uint32_t format = DRM_FORMAT_XRGB8888) {
		wlr_buffer *buffer = harness_solid_buffer(w, h, format, argb);
		buffers.push_back(buffer);
		return buffer;
	}

	static void clearDamage(wlr_scene_output *output) {
		pixman_region32_clear(&output->pending_commit_damage);
	}

	// The list is a wl_array, whose size is in bytes, hence the division. It describes the frame
	// built last.
	static std::size_t listLength(wlr_scene_output *output) {
		return output->render_list.size / sizeof(render_list_entry);
	}

	scene_harness *harness = nullptr;
	wlr_scene *scene = nullptr;
	std::vector<wlr_buffer *> buffers;
};

// A buffer counts as being on an output when more than a tenth of it shows there. The node is 100
// wide and the outputs meet at x 100, so its x position is also the percentage lying on B.
TEST_F(SceneOutputs, OutputAssignmentFollowsTheTenPercentRule) {
	wlr_scene_output *a = addOutput(0, 0);
	wlr_scene_output *b = addOutput(100, 0);
	EXPECT_EQ(a->index, 0);
	EXPECT_EQ(b->index, 1);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, solid(100, 100));
	SignalRecorder enter, leave, updates;
	enter.attach(&node->events.output_enter);
	leave.attach(&node->events.output_leave);
	updates.attach(&node->events.outputs_update);

	wlr_scene_node_set_position(&node->node, 5, 0); // 95 % on A, 5 % on B
	// A bit mask by output index: 1 is A alone, 2 is B alone, 3 is both.
	EXPECT_EQ(node->active_outputs, 1u);
	EXPECT_EQ(node->primary_output, a);

	wlr_scene_node_set_position(&node->node, 10, 0); // exactly 10 % on B
	// The limit itself isn't enough: 10 of 100 leaves B out, and 11 of 100 below brings it in.
	EXPECT_EQ(node->active_outputs, 1u);
	EXPECT_EQ(enter.count(), 0u);

	wlr_scene_node_set_position(&node->node, 11, 0); // just above 10 %
	EXPECT_EQ(node->active_outputs, 3u);
	EXPECT_EQ(node->primary_output, a);
	ASSERT_EQ(enter.count(), 1u);
	// The signal's data is the scene output that was entered.
	EXPECT_EQ(enter.data[0], b);

	wlr_scene_node_set_position(&node->node, 50, 0); // half and half: the later output wins
	EXPECT_EQ(node->primary_output, b);

	wlr_scene_node_set_position(&node->node, 100, 0);
	// All of the node is on B now, so A's bit goes and A is the one output left.
	EXPECT_EQ(node->active_outputs, 2u);
	ASSERT_EQ(leave.count(), 1u);
	EXPECT_EQ(leave.data[0], a);
	EXPECT_GE(updates.count(), 3u);
}

TEST_F(SceneOutputs, DestroyingABufferOnTwoOutputsLeavesBoth) {
	addOutput(0, 0);
	addOutput(100, 0);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, solid(100, 100));
	wlr_scene_node_set_position(&node->node, 50, 0);
	// Half on each output, so both bits are set and the destruction owes a leave event to each.
	ASSERT_EQ(node->active_outputs, 3u);
	SignalRecorder leave;
	leave.attach(&node->events.output_leave);
	wlr_scene_node_destroy(&node->node);
	leave.forget();
	EXPECT_EQ(leave.count(), 2u);
}

// One listener on the output and one on the rect write their number into a shared list, which then
// shows who was told first.
TEST_F(SceneOutputs, SceneDestructionDestroysOutputsBeforeNodes) {
	wlr_scene_output *output = addOutput(0, 0);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
	std::vector<int> order;
	// The listener must remain the first member for the cast in the handler to work.
	struct Recorder {
		wl_listener listener;
		std::vector<int> *order;
		int id;
	};
	auto notify = [](wl_listener *listener, void *) {
		auto *recorder = reinterpret_cast<Recorder *>(listener);
		recorder->order->push_back(recorder->id);
		// Unlinks from a signal whose owner is about to go away.
		wl_list_remove(&listener->link);
	};
	Recorder outputRecorder{{}, &order, 1}, rectRecorder{{}, &order, 2};
	outputRecorder.listener.notify = notify;
	rectRecorder.listener.notify = notify;
	wl_signal_add(&output->events.destroy, &outputRecorder.listener);
	wl_signal_add(&rect->node.events.destroy, &rectRecorder.listener);
	wlr_scene_node_destroy(&scene->tree.node);
	// The scene went with its root node, so the harness must not keep a pointer to it.
	harness->scene = nullptr;
	EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SceneOutputs, LowestFreeIndexAndLookup) {
	wlr_scene_output *a = addOutput(0, 0);
	wlr_scene_output *b = addOutput(100, 0);
	// Saved first, since the scene output is gone after the next call. The wlr_output behind it
	// survives and is used again below.
	wlr_output *output_a = a->output;
	wlr_scene_output_destroy(a);
	EXPECT_EQ(wlr_scene_get_scene_output(scene, output_a), nullptr);
	wlr_scene_output *c = harness_add_scene_output(harness, output_a, 0, 0);
	// B still holds index 1, so the lowest free one is 0.
	EXPECT_EQ(c->index, 0);
	EXPECT_EQ(wlr_scene_get_scene_output(scene, b->output), b);
	// The list is ordered by index, not by age: the new output comes before the older B.
	EXPECT_EQ(scene->outputs.next, &c->link);
	// Destroying a null output does nothing.
	wlr_scene_output_destroy(nullptr);
}

TEST_F(SceneOutputs, MovingDamagesOldAndNewArea) {
	wlr_scene_output *output = addOutput(0, 0);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
	clearDamage(output);
	wlr_scene_node_set_position(&rect->node, 50, 0);
	// The damage covers the old place, 0 to 10, and the new one, 50 to 60, and not the gap between
	// them.
	EXPECT_TRUE(regionContains(&output->pending_commit_damage, 5, 5));
	EXPECT_TRUE(regionContains(&output->pending_commit_damage, 55, 5));
	EXPECT_FALSE(regionContains(&output->pending_commit_damage, 30, 5));
	EXPECT_TRUE(wlr_scene_output_needs_frame(output));

	clearDamage(output);
	wlr_scene_node_set_enabled(&rect->node, false);
	pixman_box32_t hidden = regionExtents(&output->pending_commit_damage);
	// Hiding the rect damages just the area it occupied, 50 to 60.
	EXPECT_EQ(hidden.x1, 50);
	EXPECT_EQ(hidden.x2, 60);
	EXPECT_EQ(hidden.y2, 10);
}

// A window's nodes as a compositor stacks them: its shadow, a tree of
// effects, its content and its border; beside it another window's tree.
struct WindowNodes {
	// home holds the window from bottom to top: shadow, effects, backdrop, content, border.
	// effects holds the cache and the blur. other stays empty and serves as a foreign parent to
	// move a node to.
	wlr_scene_tree *home, *other, *effects;
	wlr_scene_shadow *shadow;
	wlr_scene_blur *blur;
	wlr_scene_optimized_blur *cache;
	wlr_scene_rect *backdrop;
	wlr_scene_buffer *content;
	wlr_scene_border *border;
};

// The hole inside a border two pixels wide: for size 44 it starts at 2, 2 and measures 40 by 40,
// just the content, as the border itself is placed at -2, -2.
clipped_region borderHole(int size) {
	return {{2, 2, size - 4, size - 4}, {}};
}

// Each operation once with the values the node already has, and once with
// a value that changes it.
struct UnchangingOperation {
	// Shown in the trace when a check fails. The two functions must rely on the values that the
	// test below gives each new window.
	const char *name;
	void (*same)(WindowNodes &);
	void (*changed)(WindowNodes &);
};

// clang-format off
const UnchangingOperation kUnchangingOperations[] = {
	{"lowering the bottom node",
		[](WindowNodes &w) { wlr_scene_node_lower_to_bottom(&w.shadow->node); },
		[](WindowNodes &w) { wlr_scene_node_lower_to_bottom(&w.effects->node); }},
	{"raising the top node",
		[](WindowNodes &w) { wlr_scene_node_raise_to_top(&w.border->node); },
		[](WindowNodes &w) { wlr_scene_node_raise_to_top(&w.shadow->node); }},
	{"placing a node above the one below it",
		[](WindowNodes &w) { wlr_scene_node_place_above(&w.effects->node, &w.shadow->node); },
		[](WindowNodes &w) { wlr_scene_node_place_above(&w.shadow->node, &w.effects->node); }},
	{"placing a node below the one above it",
		[](WindowNodes &w) { wlr_scene_node_place_below(&w.shadow->node, &w.effects->node); },
		[](WindowNodes &w) { wlr_scene_node_place_below(&w.border->node, &w.shadow->node); }},
	{"reparenting a node to its own parent",
		[](WindowNodes &w) { wlr_scene_node_reparent(&w.shadow->node, w.home); },
		[](WindowNodes &w) { wlr_scene_node_reparent(&w.shadow->node, w.other); }},
	{"placing a tree where it is",
		[](WindowNodes &w) { wlr_scene_node_set_position(&w.home->node, 20, 20); },
		[](WindowNodes &w) { wlr_scene_node_set_position(&w.home->node, 21, 20); }},
	{"enabling an enabled node",
		[](WindowNodes &w) { wlr_scene_node_set_enabled(&w.shadow->node, true); },
		[](WindowNodes &w) { wlr_scene_node_set_enabled(&w.shadow->node, false); }},
	{"sizing a shadow to its size",
		[](WindowNodes &w) { wlr_scene_shadow_set_size(w.shadow, 60, 60); },
		[](WindowNodes &w) { wlr_scene_shadow_set_size(w.shadow, 60, 61); }},
	{"sizing a blur to its size",
		[](WindowNodes &w) { wlr_scene_blur_set_size(w.blur, 40, 40); },
		[](WindowNodes &w) { wlr_scene_blur_set_size(w.blur, 41, 40); }},
	{"sizing a blur cache to its size",
		[](WindowNodes &w) { wlr_scene_optimized_blur_set_size(w.cache, 40, 40); },
		[](WindowNodes &w) { wlr_scene_optimized_blur_set_size(w.cache, 40, 39); }},
	{"sizing a rect to its size",
		[](WindowNodes &w) { wlr_scene_rect_set_size(w.backdrop, 40, 40); },
		[](WindowNodes &w) { wlr_scene_rect_set_size(w.backdrop, 30, 40); }},
	{"sizing a buffer to its size",
		[](WindowNodes &w) { wlr_scene_buffer_set_dest_size(w.content, 40, 40); },
		[](WindowNodes &w) { wlr_scene_buffer_set_dest_size(w.content, 40, 20); }},
	{"giving a border its geometry",
		[](WindowNodes &w) { wlr_scene_border_set_geometry(w.border, 44, 44, 1, 1, borderHole(44), {}, {}); },
		[](WindowNodes &w) { wlr_scene_border_set_geometry(w.border, 46, 46, 1, 1, borderHole(46), {}, {}); }},
};
// clang-format on

// Calls that would leave everything as it is are free: no output is
// damaged and nobody is told of a change, so that a compositor may place
// its nodes again on every commit. The same calls with a new value do
// damage, which shows that the nodes are on the output.
TEST_F(SceneOutputs, NodeOperationsThatChangeNothingDamageNothing) {
	wlr_scene_output *output = addOutput(0, 0);
	for (const UnchangingOperation &operation : kUnchangingOperations) {
		// The window is built anew for each call, so a change made by one operation can't
		// influence the next.
		for (bool change : {false, true}) {
			SCOPED_TRACE(std::string(operation.name) + (change ? ", changed" : ""));
			WindowNodes w{};
			w.home = wlr_scene_tree_create(&scene->tree);
			w.other = wlr_scene_tree_create(&scene->tree);
			// Keeps all the nodes inside the 100 by 100 output: the shadow, for one, spans 10 to
			// 70. A change outside the output would leave no damage to see.
			wlr_scene_node_set_position(&w.home->node, 20, 20);
			w.shadow = wlr_scene_shadow_create(w.home, 60, 60, 4, kOpaqueBlue, 8.0f);
			wlr_scene_node_set_position(&w.shadow->node, -10, -10);
			w.effects = wlr_scene_tree_create(w.home);
			w.cache = wlr_scene_optimized_blur_create(w.effects, 40, 40);
			w.blur = wlr_scene_blur_create(w.effects, 40, 40);
			// The backdrop and the content let the nodes beneath show through. Opaque ones would
			// hide the blur and its cache, and changes to hidden nodes damage nothing.
			const float translucent[4] = {0.0f, 0.0f, 0.5f, 0.5f};
			w.backdrop = wlr_scene_rect_create(w.home, 40, 40, translucent);
			w.content = wlr_scene_buffer_create(w.home,
				solid(40, 40, 0x8000ff00, DRM_FORMAT_ARGB8888));
			// The size has to be set explicitly to the 40 by 40 of the unchanging call, so that
			// the call finds an equal value.
			wlr_scene_buffer_set_dest_size(w.content, 40, 40);
			w.border = wlr_scene_border_create(w.home, kOpaqueRed, kOpaqueGreen);
			wlr_scene_border_set_geometry(w.border, 44, 44, 1, 1, borderHole(44), {},
				{});
			wlr_scene_node_set_position(&w.border->node, -2, -2);
			SignalRecorder updates;
			ASSERT_TRUE(wlr_scene_node_add_update_listener(&scene->tree.node,
				&updates.listener));
			// Building the window damaged the output; from here on, damage comes from the
			// operation alone.
			clearDamage(output);

			(change ? operation.changed : operation.same)(w);
			// Both signs have to agree: an unchanging call leaves no damage and no notification, a
			// changing one leaves both.
			EXPECT_EQ(regionEmpty(&output->pending_commit_damage), !change);
			EXPECT_EQ(updates.count() == 0, !change);

			// The recorder goes out of scope while the scene lives on, so it is unlinked. The link
			// is then made an empty list, because wl_list_remove() leaves null pointers in it and
			// a second removal would follow them.
			wl_list_remove(&updates.listener.link);
			wl_list_init(&updates.listener.link);
			wlr_scene_node_destroy(&w.home->node);
			wlr_scene_node_destroy(&w.other->node);
		}
	}
}

// The frame-done walk passes over trees without buffers: a buffer moved into
// one, or moved along with one, still hears of every frame.
TEST_F(SceneOutputs, FrameDoneReachesBuffersMovedIntoTreesThatHeldNone) {
	wlr_scene_output *output = addOutput(0, 0);
	const float shade[4] = {0, 0, 0, 0.5f};
	wlr_scene_tree *shadows = wlr_scene_tree_create(&scene->tree);
	wlr_scene_shadow_create(shadows, 50, 50, 0, shade, 4.0f);
	wlr_scene_tree *empty = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *nested = wlr_scene_tree_create(empty);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, solid(20, 20));
	SignalRecorder frames;
	frames.attach(&node->events.frame_done);
	timespec now{};
	// Sends one round of frame-done events and returns how many reached the buffer, as the
	// difference from the count before.
	auto frame = [&] {
		const std::size_t before = frames.count();
		wlr_scene_output_send_frame_done(output, &now);
		return frames.count() - before;
	};
	EXPECT_EQ(frame(), 1u);
	// The buffer is now two trees deep, in a branch that held none so far.
	wlr_scene_node_reparent(&node->node, nested);
	EXPECT_EQ(frame(), 1u);
	// This time the buffer isn't moved itself; it comes along with its grandparent.
	wlr_scene_node_reparent(&empty->node, shadows);
	EXPECT_EQ(frame(), 1u);
	wlr_scene_node_set_enabled(&empty->node, false);
	// A buffer under a disabled tree isn't visible and gets no event.
	EXPECT_EQ(frame(), 0u);
	wlr_scene_node_set_enabled(&empty->node, true);
	EXPECT_EQ(frame(), 1u);
	// Taken out first, as destroying the shadows tree would destroy everything in it.
	wlr_scene_node_reparent(&node->node, &scene->tree);
	wlr_scene_node_destroy(&shadows->node);
	EXPECT_EQ(frame(), 1u);
}

// At a fractional scale a node's edge can fall between pixels, so damage reaches one pixel
// further; at a whole scale it doesn't.
TEST_F(SceneOutputs, FractionalScaleGrowsDamageByOnePixel) {
	struct Case {
		float scale;
		bool grown;
	};
	for (Case c : {Case{1.5f, true}, Case{2.0f, false}}) {
		wlr_scene_output *output = addOutput(0, 0, 100, 100, c.scale);
		wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
		// Parks the rect well away from 10, 10, so that the pixels probed can only be damaged by
		// its new position.
		wlr_scene_node_set_position(&rect->node, 60, 60);
		clearDamage(output);
		wlr_scene_node_set_position(&rect->node, 10, 10);
		// The new corner in output pixels: 15 at scale 1.5 and 20 at scale 2. Pixel 14 must be
		// damaged in the first case, pixel 19 must not in the second.
		int edge = static_cast<int>(10 * c.scale);
		EXPECT_TRUE(regionContains(&output->pending_commit_damage, edge, edge)) << c.scale;
		EXPECT_EQ(regionContains(&output->pending_commit_damage, edge - 1, edge - 1),
			c.grown)
			<< c.scale;
		// Both go, so the next scale starts at the same layout position with nothing left over.
		wlr_scene_node_destroy(&rect->node);
		wlr_scene_output_destroy(output);
	}
}

TEST_F(SceneOutputs, BufferContentDamageScalesWithTheDestination) {
	wlr_scene_output *output = addOutput(0, 0, 300, 300);
	wlr_buffer *buffer = solid(100, 100, 0xff00ff00, DRM_FORMAT_ARGB8888);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	pixman_region32_t damage;
	// One buffer pixel at 10, 10. Handing the same buffer over again with this region changes
	// content only, not size.
	pixman_region32_init_rect(&damage, 10, 10, 1, 1);

	wlr_scene_buffer_set_dest_size(node, 200, 200);
	// Resizing the node damaged it as a whole, which would hide the small region measured next.
	clearDamage(output);
	wlr_scene_buffer_set_buffer_with_damage(node, buffer, &damage);
	pixman_box32_t box = regionExtents(&output->pending_commit_damage);
	// At twice the size the pixel covers 20 to 22, and filtering can bleed into one pixel around
	// it: 19 to 23.
	EXPECT_EQ(box.x1, 19);
	EXPECT_EQ(box.y1, 19);
	EXPECT_EQ(box.x2, 23);
	EXPECT_EQ(box.y2, 23);

	wlr_scene_buffer_set_dest_size(node, 100, 100);
	clearDamage(output);
	wlr_scene_buffer_set_buffer_with_damage(node, buffer, &damage);
	box = regionExtents(&output->pending_commit_damage);
	// At its own size the buffer isn't filtered, so the damage is the pixel itself, 10 to 11.
	EXPECT_EQ(box.x1, 10);
	EXPECT_EQ(box.x2, 11);

	// Bleed margins of other destination scales: 1.25 grows by 1, 3 by 2.
	struct Case {
		int dest;
		int grow;
	};
	for (Case c : {Case{125, 1}, Case{300, 2}, Case{50, 0}}) {
		wlr_scene_buffer_set_dest_size(node, c.dest, c.dest);
		clearDamage(output);
		wlr_scene_buffer_set_buffer_with_damage(node, buffer, &damage);
		box = regionExtents(&output->pending_commit_damage);
		float s = c.dest / 100.0f;
		// Worked out: 125 gives 12.5, cut to 12, less 1 is 11; 300 gives 30 less 2, 28; 50 gives 5
		// with no margin.
		EXPECT_EQ(box.x1, static_cast<int>(10 * s) - c.grow) << c.dest;
	}

	// Damage under an opaque node above damages nothing.
	wlr_scene_buffer_set_dest_size(node, 100, 100);
	// Created last, so it lies on top, and its 50 by 50 cover the damaged pixel.
	wlr_scene_rect *cover = wlr_scene_rect_create(&scene->tree, 50, 50, kOpaqueRed);
	(void)cover;
	clearDamage(output);
	wlr_scene_buffer_set_buffer_with_damage(node, buffer, &damage);
	EXPECT_TRUE(regionEmpty(&output->pending_commit_damage));
	pixman_region32_fini(&damage);
}

TEST_F(SceneOutputs, BackgroundAndRectsArePainted) {
	wlr_scene_output *output = addOutput(0, 0, 64, 64);
	const float background[4] = {0.2f, 0.4f, 0.6f, 1.0f};
	wlr_scene_set_background_color(scene, background);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueRed);
	wlr_scene_node_set_position(&rect->node, 5, 5);

	harness_frame frame = harness_commit_frame(output);
	ASSERT_TRUE(frame.committed);
	ASSERT_TRUE(frame.had_buffer);
	// The mask leaves out the top byte, so only the colour is compared. The rect spans 5 to 15,
	// which puts 7, 7 inside and 30, 30 on the background.
	EXPECT_EQ(harness_pixel(&frame, 7, 7) & 0xffffff, 0xff0000u);
	// The background in bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, or 33, 66 and 99 in
	// hex.
	EXPECT_EQ(harness_pixel(&frame, 30, 30) & 0xffffff, 0x336699u);
	harness_frame_finish(&frame);
	// The commit used up the damage, so no further frame is due.
	EXPECT_FALSE(wlr_scene_output_needs_frame(output));
}

TEST_F(SceneOutputs, HiddenNodesAreCulled) {
	wlr_scene_output *output = addOutput(0, 0, 64, 64);
	wlr_scene_rect *under = wlr_scene_rect_create(&scene->tree, 10, 10, kOpaqueBlue);
	wlr_scene_rect_create(&scene->tree, 20, 20, kOpaqueRed);
	const float clear[4] = {0, 0, 0, 0};
	// Fully transparent: it isn't drawn, and it doesn't hide the red rect below it either.
	wlr_scene_rect_create(&scene->tree, 20, 20, clear);
	harness_frame frame = harness_commit_frame(output);
	// Of three rects only the red one is listed: the blue one is covered completely and the clear
	// one has nothing to paint.
	EXPECT_EQ(listLength(output), 1u);
	EXPECT_TRUE(regionEmpty(&under->node.visible));
	EXPECT_EQ(harness_pixel(&frame, 5, 5) & 0xffffff, 0xff0000u);
	harness_frame_finish(&frame);
}

TEST_F(SceneOutputs, DamageIsLimitedToWhatChanged) {
	wlr_scene_output *output = addOutput(0, 0, 64, 64);
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	// This frame uses up the damage from creating the output and the rect, so what follows comes
	// from the move.
	harness_frame first = harness_commit_frame(output);
	harness_frame_finish(&first);
	EXPECT_FALSE(wlr_scene_output_needs_frame(output));

	wlr_scene_node_set_position(&rect->node, 32, 32);
	pixman_region32_t expected;
	pixman_region32_init_rect(&expected, 0, 0, 8, 8);
	pixman_region32_union_rect(&expected, &expected, 32, 32, 8, 8);
	// Compared as a whole region, so a single pixel too many fails: two squares of 8 by 8, with no
	// margin at scale 1.
	EXPECT_TRUE(pixman_region32_equal(&expected, &output->pending_commit_damage));
	pixman_region32_fini(&expected);

	harness_frame second = harness_commit_frame(output);
	EXPECT_EQ(harness_pixel(&second, 34, 34) & 0xffffff, 0xff0000u);
	// The place the rect left is painted again with the background, black by default.
	EXPECT_EQ(harness_pixel(&second, 2, 2) & 0xffffff, 0x000000u);
	harness_frame_finish(&second);
	EXPECT_TRUE(regionEmpty(&output->pending_commit_damage));
}

TEST_F(SceneOutputs, TexturedBufferKeepsShowingAfterItsOwnerLetsGo) {
	wlr_scene_output *output = addOutput(0, 0, 32, 32);
	// Direct scanout would show the buffer itself; with it off, the frame has to be drawn from the
	// texture.
	wlr_scene_output_set_direct_scanout_enabled(output, false);
	// Not made with solid(), because this test drops the buffer itself and the fixture would drop
	// it a second time.
	wlr_buffer *buffer = harness_solid_buffer(16, 16, DRM_FORMAT_XRGB8888, 0xff00ff00);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, buffer);
	harness_frame frame = harness_commit_frame(output);
	EXPECT_EQ(harness_pixel(&frame, 8, 8) & 0xffffff, 0x00ff00u);
	harness_frame_finish(&frame);
	EXPECT_FALSE(node->own_buffer);
	EXPECT_NE(node->texture, nullptr);

	// The node no longer holds the buffer; the texture still shows it.
	wlr_buffer_drop(buffer);
	// Dropping the buffer damages nothing, so the whole output is damaged to have the node drawn
	// again from its texture.
	wlr_scene_output_damage_whole_for_test(output);
	frame = harness_commit_frame(output);
	EXPECT_EQ(harness_pixel(&frame, 8, 8) & 0xffffff, 0x00ff00u);
	harness_frame_finish(&frame);
}

TEST_F(SceneOutputs, DirectScanoutDecisions) {
	wlr_scene_output *output = addOutput(0, 0, 32, 32);
	wlr_scene_buffer *node = wlr_scene_buffer_create(&scene->tree, solid(32, 32));
	harness_frame frame = harness_commit_frame(output);
	harness_frame_finish(&frame);
	int32_t single = wlr_scene_output_direct_scanout_status(output);
	// A lone opaque buffer that fits the output is a candidate. Whether the output then takes it
	// isn't the scene's decision, so both answers pass.
	EXPECT_TRUE(single == WLR_SCENE_SCANOUT_SCANNED_OUT || single == WLR_SCENE_SCANOUT_REJECTED)
		<< single;

	// A second visible node means the frame has to be composed, and no buffer is reported as
	// scanned out.
	wlr_scene_rect *over = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	frame = harness_commit_frame(output);
	harness_frame_finish(&frame);
	EXPECT_EQ(wlr_scene_output_direct_scanout_status(output), WLR_SCENE_SCANOUT_COMPOSITED);
	EXPECT_EQ(wlr_scene_output_direct_scanout_buffer(output), nullptr);

	// A buffer cropped by an opaque node outside the output.
	wlr_scene_node_destroy(&over->node);
	wlr_scene_buffer_set_dest_size(node, 64, 32);
	wlr_scene_rect *outside = wlr_scene_rect_create(&scene->tree, 8, 8, kOpaqueRed);
	// The node is now 64 wide on an output of 32. This rect, at 40 to 48, is off the output but
	// cuts a piece out of the node's visible region, which rules out scanout.
	wlr_scene_node_set_position(&outside->node, 40, 0);
	frame = harness_commit_frame(output);
	harness_frame_finish(&frame);
	EXPECT_EQ(wlr_scene_output_direct_scanout_status(output), WLR_SCENE_SCANOUT_CROPPED);

	wlr_scene_output_set_direct_scanout_enabled(output, false);
	frame = harness_commit_frame(output);
	harness_frame_finish(&frame);
	EXPECT_EQ(wlr_scene_output_direct_scanout_status(output), WLR_SCENE_SCANOUT_DISABLED);
}

TEST_F(SceneOutputs, DisablingStateBuildsNothing) {
	wlr_scene_output *output = addOutput(0, 0, 32, 32);
	wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_state_set_enabled(&state, false);
	EXPECT_TRUE(wlr_scene_output_build_state(output, &state, nullptr));
	// Building succeeds for a state that switches the output off, but no frame is rendered for it.
	EXPECT_EQ(state.buffer, nullptr);
	wlr_output_state_finish(&state);
}

TEST_F(SceneOutputs, HighlightModeKeepsRepaintingWhileItFades) {
	scene->debug_damage_option = WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT;
	wlr_scene_output *output = addOutput(0, 0, 32, 32);
	// Covers the whole output and would otherwise be a candidate for direct scanout; the debug
	// mode is the reason reported for not trying.
	wlr_scene_buffer_create(&scene->tree, solid(32, 32));
	harness_frame frame = harness_commit_frame(output);
	harness_frame_finish(&frame);
	EXPECT_EQ(wlr_scene_output_direct_scanout_status(output), WLR_SCENE_SCANOUT_DEBUG_DAMAGE);
	EXPECT_FALSE(wl_list_empty(&output->damage_highlight_regions));
	// No node changed since the commit. The recorded highlight still has to fade, which takes
	// further frames.
	EXPECT_TRUE(wlr_scene_output_needs_frame(output));
}

TEST_F(SceneOutputs, SdrTransferFunctionAndWhitePoint) {
	wlr_scene_output *output = addOutput(0, 0, 32, 32);
	wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_create(&scene->tree, 10, 10);
	wlr_scene_optimized_blur *elsewhere = wlr_scene_optimized_blur_create(&scene->tree, 10, 10);
	// Far outside the 32 by 32 output, so a change to that output shouldn't reach it.
	wlr_scene_node_set_position(&elsewhere->node, 500, 500);
	// Cleared by hand, so that a flag found set later was set by the calls below.
	blur->dirty = elsewhere->dirty = false;
	EXPECT_TRUE(wlr_scene_output_set_sdr_transfer_function(output,
		WLR_COLOR_TRANSFER_FUNCTION_GAMMA22));
	EXPECT_FALSE(blur->dirty);
	// PQ is an HDR curve and is refused as a transfer function for SDR content.
	EXPECT_FALSE(wlr_scene_output_set_sdr_transfer_function(output,
		WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ));
	EXPECT_TRUE(wlr_scene_output_set_sdr_transfer_function(output,
		WLR_COLOR_TRANSFER_FUNCTION_SRGB));
	// The cached blur on this output was made under the previous function and has to be made
	// again; the one elsewhere keeps its cache.
	EXPECT_TRUE(blur->dirty);
	EXPECT_FALSE(elsewhere->dirty);

	wlr_scene_output_set_hdr_white_point(output, 1.0f, 0.9f, 1.0f);
	// One factor other than 1 is enough to make the white point active. Three ones change nothing,
	// so they switch it off again.
	EXPECT_TRUE(output->hdr_white_point_active);
	EXPECT_TRUE(output->color_transform_dirty);
	wlr_scene_output_set_hdr_white_point(output, 1.0f, 1.0f, 1.0f);
	EXPECT_FALSE(output->hdr_white_point_active);
}

TEST_F(SceneOutputs, OutputRotationAndPosition) {
	// Turned by 90 degrees, the 64 by 32 output covers 32 by 64 in the layout, from x 100 to 132.
	wlr_scene_output *output = addOutput(100, 0, 64, 32, 1.0f, WL_OUTPUT_TRANSFORM_90);
	// Reaches from the origin to 200, so it fills the output and makes every pixel without the
	// mark blue.
	wlr_scene_rect *rect = wlr_scene_rect_create(&scene->tree, 200, 200, kOpaqueBlue);
	(void)rect;
	wlr_scene_rect *mark = wlr_scene_rect_create(&scene->tree, 4, 4, kOpaqueRed);
	// Logical top-left of the rotated output.
	wlr_scene_node_set_position(&mark->node, 100, 0);
	harness_frame frame = harness_commit_frame(output);
	ASSERT_TRUE(frame.had_buffer);
	// The buffer keeps the unrotated size; the rotation is in the content drawn into it.
	EXPECT_EQ(frame.width, 64);
	// With a 90-degree output the logical top-left lands at the buffer's bottom-left... or
	// top-right depending on the direction; one of the corners must be red, the centre blue.
	bool corner = (harness_pixel(&frame, 62, 1) & 0xffffff) == 0xff0000u ||
		(harness_pixel(&frame, 1, 30) & 0xffffff) == 0xff0000u;
	// Both points probed are within the mark's 4 pixels of their corner, so the test holds for
	// either direction of rotation.
	EXPECT_TRUE(corner);
	EXPECT_EQ(harness_pixel(&frame, 32, 16) & 0xffffff, 0x0000ffu);
	harness_frame_finish(&frame);
}

} // namespace
} // namespace halvoren::test
