#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mini_compositor.h"

extern "C" {
#define static
#include <wlr/types/wlr_compositor.h>
#undef static
}

namespace {

using halvoren::test::regionEmpty;

// Share of the pixels of a box that differ from the background colour.
double coverage(const harness_frame &frame, const mini_toplevel_info &info, uint32_t background) {
	int differing = 0, total = 0;
	for (int y = info.y; y < info.y + info.height && y < frame.height; y++) {
		for (int x = info.x; x < info.x + info.width && x < frame.width; x++) {
			total++;
			if ((harness_pixel(&frame, x, y) & 0xffffff) != (background & 0xffffff)) {
				differing++;
			}
		}
	}
	return total > 0 ? double(differing) / total : 0.0;
}

// Runs the loop until the toplevel has committed more than `count` times.
bool commitsExceed(mini_compositor *mc, int index, int count, int timeout_ms) {
	for (int waited = 0; waited < timeout_ms; waited += 50) {
		if (mini_compositor_toplevel(mc, index).commits > count) {
			return true;
		}
		mini_compositor_run_until(mc, 50, 0, 0);
	}
	return mini_compositor_toplevel(mc, index).commits > count;
}

class SceneClients : public ::testing::Test {
      protected:
	void SetUp() override {
		mc = mini_compositor_create(800, 600);
		if (mc == nullptr) {
			GTEST_SKIP() << "no compositor";
		}
	}
	void TearDown() override {
		for (pid_t pid : clients) {
			mini_compositor_stop_client(pid);
		}
		mini_compositor_destroy(mc);
	}

	void spawn(std::vector<std::string> args) {
		std::vector<char *> argv;
		for (std::string &arg : args) {
			argv.push_back(arg.data());
		}
		argv.push_back(nullptr);
		clients.push_back(mini_compositor_spawn(mc, argv.data()));
	}

	mini_compositor *mc = nullptr;
	std::vector<pid_t> clients;
};

TEST_F(SceneClients, RealClientsAppearAndReceiveFrameCallbacks) {
	mini_compositor_place_next(mc, 20, 20);
	spawn({"weston-simple-shm"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 5))
		<< "weston-simple-shm did not redraw";

	mini_compositor_place_next(mc, 300, 40);
	spawn({"weston-subsurfaces"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 20000, 2, 1))
		<< "weston-subsurfaces did not show";

	mini_compositor_place_next(mc, 40, 300);
	spawn({"foot", "--", "sleep", "30"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 30000, 3, 1)) << "foot did not show";
	mini_compositor_run_until(mc, 500, 0, 0);

	harness_frame frame = mini_compositor_capture(mc);
	ASSERT_TRUE(frame.had_buffer);
	ASSERT_EQ(mini_compositor_toplevel_count(mc), 3);
	for (int i = 0; i < 3; i++) {
		mini_toplevel_info info = mini_compositor_toplevel(mc, i);
		ASSERT_TRUE(info.mapped) << i;
		EXPECT_GT(info.width, 0) << i;
		EXPECT_GT(coverage(frame, info, 0xff000000), 0.3)
			<< (info.app_id ? info.app_id : "?");
	}
	// Frame callbacks keep weston-simple-shm drawing.
	int before = mini_compositor_toplevel(mc, 0).commits;
	EXPECT_TRUE(commitsExceed(mc, 0, before, 5000));
	harness_frame_finish(&frame);
}

wlr_scene_buffer *firstBuffer(wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_BUFFER) {
		return wlr_scene_buffer_from_node(node);
	}
	if (node->type != WLR_SCENE_NODE_TREE) {
		return nullptr;
	}
	wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
	for (wl_list *link = tree->children.next; link != &tree->children; link = link->next) {
		auto *child = reinterpret_cast<wlr_scene_node *>(
			reinterpret_cast<char *>(link) - offsetof(wlr_scene_node, link));
		if (wlr_scene_buffer *found = firstBuffer(child)) {
			return found;
		}
	}
	return nullptr;
}

std::vector<wlr_scene_node *> childTrees(wlr_scene_tree *tree) {
	std::vector<wlr_scene_node *> trees;
	for (wl_list *link = tree->children.next; link != &tree->children; link = link->next) {
		auto *child = reinterpret_cast<wlr_scene_node *>(
			reinterpret_cast<char *>(link) - offsetof(wlr_scene_node, link));
		if (child->type == WLR_SCENE_NODE_TREE) {
			trees.push_back(child);
		}
	}
	return trees;
}

TEST_F(SceneClients, SubsurfaceTreeFollowsScaleAndClip) {
	mini_compositor_place_next(mc, 0, 0);
	spawn({"weston-subsurfaces"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 20000, 1, 1))
		<< "weston-subsurfaces did not show";
	mini_compositor_run_until(mc, 300, 0, 0);
	int xy[16];
	int count = mini_compositor_subsurface_positions(mc, 0, xy, 8);
	ASSERT_GT(count, 0);

	wlr_scene_tree *view = mini_compositor_toplevel_tree(mc, 0);
	std::vector<wlr_scene_node *> top = childTrees(view);
	ASSERT_EQ(top.size(), 1u);
	wlr_scene_tree *surfaceTree = wlr_scene_tree_from_node(top[0]);
	std::vector<wlr_scene_node *> children = childTrees(surfaceTree);
	ASSERT_EQ(static_cast<int>(children.size()), count);
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(children[i]->x, xy[2 * i]);
		EXPECT_EQ(children[i]->y, xy[2 * i + 1]);
	}

	wlr_scene_subsurface_tree_set_scale(&view->node, 2.0);
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(children[i]->x, static_cast<int>(std::lround(xy[2 * i] / 2.0)));
		EXPECT_EQ(children[i]->y, static_cast<int>(std::lround(xy[2 * i + 1] / 2.0)));
	}
	wlr_scene_subsurface_tree_set_scale(&view->node, 1.0);

	// A clip that ends left of the first subsurface hides it.
	wlr_box clip = {0, 0, xy[0] > 0 ? xy[0] : 1, 10000};
	wlr_scene_subsurface_tree_set_clip(&view->node, &clip);
	mini_compositor_run_until(mc, 100, 0, 0);
	wlr_scene_buffer *hidden = firstBuffer(children[0]);
	ASSERT_NE(hidden, nullptr);
	EXPECT_TRUE(regionEmpty(&hidden->node.visible));
	wlr_scene_subsurface_tree_set_clip(&view->node, nullptr);
	mini_compositor_run_until(mc, 100, 0, 0);
	EXPECT_FALSE(regionEmpty(&hidden->node.visible));
}

// A size given to a scene surface holds across the commits of a client that
// keeps its own size; giving it again tells nobody of a change, and 0x0
// gives the surface its own size back.
TEST_F(SceneClients, ASurfaceKeepsTheSizeItIsGivenAcrossCommits) {
	mini_compositor_place_next(mc, 10, 10);
	spawn({"weston-simple-shm"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 3))
		<< "weston-simple-shm did not redraw";
	wlr_scene_buffer *buffer = firstBuffer(&mini_compositor_toplevel_tree(mc, 0)->node);
	ASSERT_NE(buffer, nullptr);
	wlr_scene_surface *surface = wlr_scene_surface_try_from_buffer(buffer);
	ASSERT_NE(surface, nullptr);
	const int width = buffer->dst_width, height = buffer->dst_height;
	ASSERT_GT(width, 0);
	ASSERT_NE(width, 600);

	wlr_scene_surface_set_dest_size(surface, 600, 400);
	EXPECT_EQ(buffer->dst_width, 600);
	EXPECT_EQ(buffer->dst_height, 400);
	int before = mini_compositor_toplevel(mc, 0).commits;
	ASSERT_TRUE(commitsExceed(mc, 0, before + 2, 5000));
	EXPECT_EQ(buffer->dst_width, 600);
	EXPECT_EQ(buffer->dst_height, 400);

	halvoren::test::SignalRecorder updates;
	wlr_scene *scene = mini_compositor_harness(mc)->scene;
	ASSERT_TRUE(wlr_scene_node_add_update_listener(&scene->tree.node, &updates.listener));
	wlr_scene_surface_set_dest_size(surface, 600, 400);
	EXPECT_EQ(updates.count(), 0u);

	wlr_scene_surface_set_dest_size(surface, 0, 0);
	EXPECT_EQ(buffer->dst_width, width);
	EXPECT_EQ(buffer->dst_height, height);
	EXPECT_GT(updates.count(), 0u);
	before = mini_compositor_toplevel(mc, 0).commits;
	ASSERT_TRUE(commitsExceed(mc, 0, before + 2, 5000));
	EXPECT_EQ(buffer->dst_width, width);
}

TEST_F(SceneClients, FrameCallbacksComeFromTheFastestOutput) {
	// The first output runs at 60 Hz, the second at 144 Hz.
	ASSERT_TRUE(mini_compositor_add_output(mc, 800, 600, 144000, 800, 0));
	mini_compositor_place_next(mc, 700, 100);
	spawn({"weston-simple-shm"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 3))
		<< "weston-simple-shm did not redraw";

	// Only the slow output reports frames: the client waits.
	mini_compositor_set_frame_done_mask(mc, 1u);
	mini_compositor_run_until(mc, 200, 0, 0);
	int before = mini_compositor_toplevel(mc, 0).commits;
	mini_compositor_run_until(mc, 400, 0, 0);
	EXPECT_LE(mini_compositor_toplevel(mc, 0).commits, before + 1);

	// The fast output's frames drive it.
	mini_compositor_set_frame_done_mask(mc, 2u);
	EXPECT_TRUE(commitsExceed(mc, 0, before + 2, 5000));

	// Moved entirely onto the slow output, the slow output paces it.
	mini_compositor_move_toplevel(mc, 0, 10, 10);
	mini_compositor_set_frame_done_mask(mc, 1u);
	mini_compositor_run_until(mc, 200, 0, 0);
	before = mini_compositor_toplevel(mc, 0).commits;
	EXPECT_TRUE(commitsExceed(mc, 0, before + 2, 5000));
}

// A display unplugged and plugged in again comes back on the same output
// object: a window shown only there keeps its frame callbacks without being
// moved.
TEST_F(SceneClients, AWindowOnAnOutputPluggedInAgainKeepsGettingFrameCallbacks) {
	ASSERT_TRUE(mini_compositor_plug_output(mc, 800, 600, 60000, 800, 0));
	wlr_output *first = mini_compositor_plugged_output(mc);
	mini_compositor_place_next(mc, 900, 100);
	spawn({"weston-simple-shm"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 3))
		<< "weston-simple-shm did not redraw";
	int before = mini_compositor_toplevel(mc, 0).commits;
	ASSERT_TRUE(commitsExceed(mc, 0, before + 2, 5000));

	for (int round = 0; round < 2; round++) {
		mini_compositor_unplug_output(mc);
		mini_compositor_run_until(mc, 200, 0, 0);
		ASSERT_TRUE(mini_compositor_plug_output(mc, 800, 600, 60000, 800, 0));
		ASSERT_EQ(mini_compositor_plugged_output(mc), first);
		mini_compositor_run_until(mc, 100, 0, 0);
		before = mini_compositor_toplevel(mc, 0).commits;
		EXPECT_TRUE(commitsExceed(mc, 0, before + 2, 5000)) << "round " << round;
	}
}

std::string readLog(const std::string &path) {
	std::ifstream in(path);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the loop until the client's log holds the line; false after the deadline.
bool logShows(mini_compositor *mc, const std::string &path, const std::string &line) {
	for (int waited = 0; waited < 15000; waited += 50) {
		if (readLog(path).find(line + "\n") != std::string::npos) {
			return true;
		}
		mini_compositor_run_until(mc, 50, 0, 0);
	}
	return readLog(path).find(line + "\n") != std::string::npos;
}

// Whether the surface holds a record of the output among its current outputs.
bool surfaceRecordsOutput(wlr_surface *surface, wlr_output *output) {
	for (wl_list *link = surface->current_outputs.next; link != &surface->current_outputs;
		link = link->next) {
		auto *record = reinterpret_cast<wlr_surface_output *>(
			reinterpret_cast<char *>(link) - offsetof(wlr_surface_output, link));
		if (record->output == output) {
			return true;
		}
	}
	return false;
}

// A window moved onto an output by a handler of the output's destroy event
// that runs before the scene's enters it then; it must leave it again before
// the output is gone, hidden or not: the client is told, and the surface keeps
// no record of the output (wlroots would be left holding it past the output).
TEST_F(SceneClients, ASurfaceThatEntersAnOutputBeingDestroyedLeavesIt) {
	const std::string log =
		::testing::TempDir() + "scene-output-events-" + std::to_string(getpid()) + ".log";
	std::remove(log.c_str());
	mini_compositor_place_next(mc, 100, 100);
	spawn({OUTPUT_EVENTS_CLIENT, log});
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 3)) << "the client did not redraw";
	scene_harness *harness = mini_compositor_harness(mc);
	wlr_output *output =
		harness_add_output(harness, 400, 300, 1.0f, WL_OUTPUT_TRANSFORM_NORMAL);
	ASSERT_NE(output, nullptr);
	const std::string name = output->name;
	wlr_output_create_global(output, harness->display);
	// The client has bound the output once it knows its name.
	ASSERT_TRUE(logShows(mc, log, "output " + name)) << readLog(log);

	struct MoveOnto {
		wl_listener listener;
		mini_compositor *mc;
		bool moved;
	} move{{}, mc, false};
	move.listener.notify = [](wl_listener *listener, void *) {
		auto *self = reinterpret_cast<MoveOnto *>(listener);
		wl_list_remove(&listener->link);
		wl_list_init(&listener->link);
		// Only on the output that goes.
		mini_compositor_move_toplevel(self->mc, 0, 900, 100);
		self->moved = true;
	};
	// Before the scene's own listener, as the compositor's output is.
	wl_signal_add(&output->events.destroy, &move.listener);
	ASSERT_NE(harness_add_scene_output(harness, output, 800, 0), nullptr);

	// After the scene's listener: the surface has left the output by then.
	wlr_scene_buffer *buffer = firstBuffer(&mini_compositor_toplevel_tree(mc, 0)->node);
	wlr_scene_surface *scene_surface =
		buffer != nullptr ? wlr_scene_surface_try_from_buffer(buffer) : nullptr;
	ASSERT_NE(scene_surface, nullptr);
	struct CheckRecord {
		wl_listener listener;
		wlr_surface *surface;
		bool checked;
	} check{{}, scene_surface->surface, false};
	check.listener.notify = [](wl_listener *listener, void *data) {
		auto *self = reinterpret_cast<CheckRecord *>(listener);
		wl_list_remove(&listener->link);
		wl_list_init(&listener->link);
		// Said here: wlroots aborts when the output finishes with the record kept.
		EXPECT_FALSE(surfaceRecordsOutput(self->surface, static_cast<wlr_output *>(data)))
			<< "the surface still holds a record of the output at its end";
		self->checked = true;
	};
	wl_signal_add(&output->events.destroy, &check.listener);
	wlr_output_destroy(output);
	EXPECT_TRUE(move.moved);
	EXPECT_TRUE(check.checked);

	// The client saw the surface enter the output as it went, and leave it.
	ASSERT_TRUE(logShows(mc, log, "leave " + name)) << readLog(log);
	const std::string seen = readLog(log);
	EXPECT_LT(seen.find("enter " + name), seen.find("leave " + name)) << seen;

	// The window goes on drawing on the first output once it is back there.
	mini_compositor_move_toplevel(mc, 0, 100, 100);
	const int before = mini_compositor_toplevel(mc, 0).commits;
	EXPECT_TRUE(commitsExceed(mc, 0, before + 2, 5000));
}

TEST_F(SceneClients, SinglePixelBufferIsDrawnAsARectWithOpacity) {
	mini_compositor_place_next(mc, 50, 50);
	spawn({SINGLE_PIXEL_CLIENT, "255", "0", "0", "255"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 10000, 1, 1)) << "the client did not map";
	wlr_scene_tree *tree = mini_compositor_toplevel_tree(mc, 0);
	ASSERT_NE(tree, nullptr);
	wlr_scene_buffer *buffer = firstBuffer(&tree->node);
	ASSERT_NE(buffer, nullptr);
	EXPECT_TRUE(buffer->is_single_pixel_buffer);

	ASSERT_TRUE(wlr_scene_node_set_surface_opacity(&tree->node, 0.5f));
	EXPECT_EQ(buffer->opacity, 0.5f);
	mini_compositor_run_until(mc, 200, 0, 0);
	harness_frame frame = mini_compositor_capture(mc);
	ASSERT_TRUE(frame.had_buffer);
	uint32_t inside = harness_pixel(&frame, 100, 100);
	int red = int((inside >> 16) & 0xff);
	EXPECT_NEAR(red, 128, 3);
	EXPECT_EQ(inside & 0xffff, 0u);
	EXPECT_EQ(harness_pixel(&frame, 10, 10) & 0xffffff, 0u);
	EXPECT_EQ(buffer->texture, nullptr);
	harness_frame_finish(&frame);
}

} // namespace
