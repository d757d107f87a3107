/*
 * Gives scene tests a way to observe signals and to query pixman regions held through const
 * pointers, and makes wlroots' C headers usable from C++. A recorder sits in at most one signal's
 * listener list at a time and appends each payload it receives, so tests clear the data and then
 * count what a call emitted. The region helpers cast const away because pixman's functions may
 * take mutable pointers, though these queries change nothing.
 */
#pragma once

#include <pixman.h>
#include <wayland-server-core.h>

#include <cstddef>
#include <vector>

#include "scene/wlr_scene.h"

// wlroots' headers are C only: no linkage block, C99 array parameters.
extern "C" {
#define static
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/util/box.h>
#include <wlr/util/edges.h>
#undef static
}

namespace halvoren::test {

// Counts the emissions of a signal and keeps their data pointers.
struct SignalRecorder {
	// Must stay the first member: onNotify casts the listener pointer straight back to the
	// recorder.
	wl_listener listener{};
	std::vector<void *> data;

	SignalRecorder() {
		listener.notify = &SignalRecorder::onNotify;
		// A self-linked entry can be removed harmlessly, so attach and the destructor work even if
		// no signal was ever joined.
		wl_list_init(&listener.link);
	}
	~SignalRecorder() {
		wl_list_remove(&listener.link);
	}
	SignalRecorder(const SignalRecorder &) = delete;
	SignalRecorder &operator=(const SignalRecorder &) = delete;

	void attach(wl_signal *signal) {
		// Leaves the previous signal first, since one link cannot be in two lists. Data already
		// recorded is kept.
		wl_list_remove(&listener.link);
		wl_signal_add(signal, &listener);
	}
	std::size_t count() const {
		return data.size();
	}
	// For a signal whose owner is already gone.
	void forget() {
		// Resets the link without touching its neighbours, which may be freed memory by now. A
		// plain removal would write to them.
		wl_list_init(&listener.link);
	}

	static void onNotify(wl_listener *listener, void *payload) {
		reinterpret_cast<SignalRecorder *>(listener)->data.push_back(payload);
	}
};

inline bool regionContains(const pixman_region32_t *region, int x, int y) {
	return pixman_region32_contains_point(const_cast<pixman_region32_t *>(region), x, y,
		nullptr);
}

inline bool regionEmpty(const pixman_region32_t *region) {
	return !pixman_region32_not_empty(const_cast<pixman_region32_t *>(region));
}

inline pixman_box32_t regionExtents(const pixman_region32_t *region) {
	return *pixman_region32_extents(const_cast<pixman_region32_t *>(region));
}

constexpr float kOpaqueRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kOpaqueGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kOpaqueBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

} // namespace halvoren::test
