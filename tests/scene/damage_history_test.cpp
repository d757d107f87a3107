/*
 * Checks the history that works out, for each reused buffer, what changed since it was last drawn.
 * The tests rotate small buffers through one history, hand in the damage of each frame and read
 * back the region to redraw. A false result stands for a buffer the history does not know, which
 * has no such region. The buffers matter here by identity; their pixels are not looked at.
 */
#include <gtest/gtest.h>

// First: it makes wlroots' headers readable from C++.
#include "scene_test_util.hpp"

#include <drm_fourcc.h>

#include "harness.h"

extern "C" {
#include "types/scene/scene_damage_history.h"
}

namespace halvoren::test {
namespace {

// Ties a pixman region to a scope, so the temporaries passed as damage are freed once the call's
// statement ends. Copying is deleted because two owners would free the same rectangles.
struct Region {
	pixman_region32_t r;
	Region() {
		pixman_region32_init(&r);
	}
	Region(int x, int y, int w, int h) {
		pixman_region32_init_rect(&r, x, y, w, h);
	}
	~Region() {
		pixman_region32_fini(&r);
	}
	Region(const Region &) = delete;
	Region &operator=(const Region &) = delete;
};

class DamageHistory : public ::testing::Test {
      protected:
	void SetUp() override {
		scene_damage_history_init(&history);
	}
	void TearDown() override {
		scene_damage_history_finish(&history);
		for (wlr_buffer *buffer : buffers) {
			// A null entry marks a buffer that a test has dropped itself; dropping it here again
			// would release it twice.
			if (buffer != nullptr) {
				wlr_buffer_drop(buffer);
			}
		}
	}
	wlr_buffer *buffer() {
		buffers.push_back(harness_solid_buffer(4, 4, DRM_FORMAT_XRGB8888, 0));
		return buffers.back();
	}
	// Rotates buffer with one damaged rect; the redraw region when known.
	bool rotate(wlr_buffer *target, const Region &damage, Region &out) {
		return scene_damage_history_rotate(&history, target, &damage.r, &out.r);
	}

	scene_damage_history history{};
	std::vector<wlr_buffer *> buffers;
};

TEST_F(DamageHistory, EachBufferRedrawsWhatItMissed) {
	wlr_buffer *a = buffer(), *b = buffer();
	Region out(0, 0, 1, 1);
	EXPECT_FALSE(rotate(a, Region(0, 0, 10, 10), out));
	EXPECT_TRUE(regionContains(&out.r, 0, 0)); // left alone for a new buffer
	EXPECT_FALSE(rotate(b, Region(20, 0, 10, 10), out));

	Region first;
	ASSERT_TRUE(rotate(a, Region(40, 0, 10, 10), first));
	EXPECT_TRUE(regionContains(&first.r, 25, 5)); // drawn into b only
	EXPECT_TRUE(regionContains(&first.r, 45, 5)); // this frame's
	EXPECT_FALSE(regionContains(&first.r, 5, 5)); // a has it already
	// The two rects are x 20 to 29 and x 40 to 49: they do not touch, so they stay separate.
	EXPECT_EQ(pixman_region32_n_rects(&first.r), 2);

	// Buffer b was last drawn with the damage at 20. Since then it missed the frame at 40, and the
	// current one adds 60.
	Region second;
	ASSERT_TRUE(rotate(b, Region(60, 0, 10, 10), second));
	EXPECT_TRUE(regionContains(&second.r, 45, 5));
	EXPECT_TRUE(regionContains(&second.r, 65, 5));
	EXPECT_FALSE(regionContains(&second.r, 25, 5));
}

TEST_F(DamageHistory, ForgetsDestroyedAndLongUnusedBuffers) {
	wlr_buffer *gone = buffer();
	Region out;
	rotate(gone, Region(0, 0, 1, 1), out);
	wlr_buffer_drop(gone);
	// Keeps TearDown from dropping the buffer a second time.
	buffers.back() = nullptr;
	// A new buffer may take the freed one's place: it must not inherit it.
	wlr_buffer *next = buffer();
	EXPECT_FALSE(rotate(next, Region(0, 0, 1, 1), out));

	wlr_buffer *old = buffer();
	rotate(old, Region(0, 0, 1, 1), out);
	// Eight newer buffers are enough to push the old one out, so it is treated as new again.
	for (int i = 0; i < 8; i++) {
		rotate(buffer(), Region(0, 0, 1, 1), out);
	}
	EXPECT_FALSE(rotate(old, Region(0, 0, 1, 1), out));
}

TEST_F(DamageHistory, CrumbledDamageBecomesItsBoundingBox) {
	wlr_buffer *a = buffer(), *b = buffer();
	Region out;
	rotate(a, Region(0, 0, 1, 1), out);
	for (int i = 0; i < 300; i++) {
		// Frame i damages the pixel (2i, 2i), so no two rects touch and none can merge. Buffer a
		// misses 300 of them, the last at (598, 598), but must get back at most 256 rects that
		// still cover both ends.
		rotate(b, Region(2 * i, 2 * i, 1, 1), out);
	}
	Region redraw;
	ASSERT_TRUE(rotate(a, Region(0, 0, 1, 1), redraw));
	EXPECT_LE(pixman_region32_n_rects(&redraw.r), 256);
	EXPECT_TRUE(regionContains(&redraw.r, 598, 598));
	EXPECT_TRUE(regionContains(&redraw.r, 0, 0));
}

} // namespace
} // namespace halvoren::test
