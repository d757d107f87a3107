#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mini_compositor.h"

namespace {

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
	ASSERT_TRUE(mini_compositor_run_until(mc, 15000, 1, 5)) << "weston-simple-shm did not redraw";

	mini_compositor_place_next(mc, 300, 40);
	spawn({"weston-subsurfaces"});
	ASSERT_TRUE(mini_compositor_run_until(mc, 20000, 2, 1)) << "weston-subsurfaces did not show";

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
		EXPECT_GT(coverage(frame, info, 0xff000000), 0.3) << (info.app_id ? info.app_id : "?");
	}
	// Frame callbacks keep weston-simple-shm drawing.
	int before = mini_compositor_toplevel(mc, 0).commits;
	mini_compositor_run_until(mc, 500, 0, 0);
	EXPECT_GT(mini_compositor_toplevel(mc, 0).commits, before);
	harness_frame_finish(&frame);
}

} // namespace
