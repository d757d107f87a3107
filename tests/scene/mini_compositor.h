#ifndef BRIVEL_TESTS_SCENE_MINI_COMPOSITOR_H
#define BRIVEL_TESTS_SCENE_MINI_COMPOSITOR_H

/*
 * A minimal compositor around the scene harness for tests with real clients:
 * a Wayland socket, the core globals, xdg-shell toplevels placed where the test
 * says, one output whose frames are committed and read back.
 */

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>

#include "harness.h"

#ifdef __cplusplus
extern "C" {
#endif

struct mini_compositor;

struct mini_toplevel_info {
	const char *app_id;
	int x, y, width, height;
	bool mapped;
	int commits;
	int frame_done_sent;
};

struct mini_compositor *mini_compositor_create(int width, int height);
void mini_compositor_destroy(struct mini_compositor *mc);
const char *mini_compositor_socket(struct mini_compositor *mc);
struct scene_harness *mini_compositor_harness(struct mini_compositor *mc);

/* Where the next toplevel is placed (layout coordinates). */
void mini_compositor_place_next(struct mini_compositor *mc, int x, int y);

/* Starts a client on the socket; its pid. */
pid_t mini_compositor_spawn(struct mini_compositor *mc, char *const argv[]);
void mini_compositor_stop_client(pid_t pid);

/* Runs the loop, committing frames, for at most timeout_ms or until the number
 * of mapped toplevels whose surfaces committed at least min_commits times
 * reaches count. */
bool mini_compositor_run_until(struct mini_compositor *mc, int timeout_ms, int count,
	int min_commits);

int mini_compositor_toplevel_count(struct mini_compositor *mc);
struct mini_toplevel_info mini_compositor_toplevel(struct mini_compositor *mc, int index);

struct wlr_scene_tree;
/* The scene tree of a toplevel (in order of appearance). */
struct wlr_scene_tree *mini_compositor_toplevel_tree(struct mini_compositor *mc, int index);

/* Committed positions of the subsurfaces of a toplevel's main surface, below
 * then above; returns how many were written. */
int mini_compositor_subsurface_positions(struct mini_compositor *mc, int index, int *xy, int max);

/* Another output right of the first, with its own refresh rate (mHz). */
bool mini_compositor_add_output(struct mini_compositor *mc, int width, int height, int refresh_mhz,
	int x, int y);
/* An output right of the first that is plugged in and out: plugged in again,
 * it is the same wlr_output object, as a DRM connector's output is. False
 * when it is already plugged in or cannot be brought up. */
bool mini_compositor_plug_output(struct mini_compositor *mc, int width, int height, int refresh_mhz,
	int x, int y);
void mini_compositor_unplug_output(struct mini_compositor *mc);
struct wlr_output *mini_compositor_plugged_output(struct mini_compositor *mc);

/* Which outputs send frame-done events (bit 0 the first output, then the
 * extra ones; MINI_PLUGGED_OUTPUT_BIT the plugged one). */
#define MINI_PLUGGED_OUTPUT_BIT (1u << 4)
void mini_compositor_set_frame_done_mask(struct mini_compositor *mc, uint32_t mask);
void mini_compositor_move_toplevel(struct mini_compositor *mc, int index, int x, int y);

/* Commits a frame now (damaging the whole output) and returns its pixels. */
struct harness_frame mini_compositor_capture(struct mini_compositor *mc);

#ifdef __cplusplus
}
#endif

#endif
