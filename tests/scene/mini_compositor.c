/*
 * Runs a small Wayland compositor inside the test process, so that real clients can connect and
 * their windows be inspected. mini_compositor_create sets up the globals, a first output and a
 * socket; spawned clients connect to it, and their toplevels join a list through listeners.
 * Nothing advances by itself: mini_compositor_run_until dispatches client requests, commits
 * outputs that need a frame and sends frame callbacks. Queries and captures then read the state
 * left between such runs.
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server-core.h>
#include <wlr/backend.h>
#include <wlr/interfaces/wlr_output.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_shm.h>
#include <wlr/types/wlr_single_pixel_buffer_v1.h>
#include <wlr/types/wlr_subcompositor.h>
#include <wlr/types/wlr_viewporter.h>
#include <wlr/types/wlr_xdg_shell.h>

#include "mini_compositor.h"
#include "scene/wlr_scene.h"

struct wlr_scene_tree *mini_compositor_toplevel_tree(struct mini_compositor *mc, int index);

// One client window, allocated in handle_new_toplevel and freed by its destroy listener. x and y
// hold the position given at creation.
struct mini_toplevel {
	struct mini_compositor *mc;
	struct wlr_xdg_toplevel *toplevel;
	struct wlr_scene_tree *tree;
	int x, y;
	// Counts surface commits after the initial one, so tests can wait for a client to have drawn a
	// number of times.
	int commits;
	struct wl_list link;
	struct wl_listener commit;
	struct wl_listener destroy;
};

/* An output object of the test's own, brought up and finished again as a
 * DRM connector's output is when its display is unplugged and plugged in. */
struct mini_plugged_output {
	// Embedded by value, so the output keeps the same address through unplugging and plugging in
	// again.
	struct wlr_output output;
	struct wlr_scene_output *scene_output; // NULL while unplugged
};

struct mini_compositor {
	struct scene_harness *harness;
	const char *socket;
	struct wlr_output *output;
	struct wlr_scene_output *scene_output;
	// Holds only outputs from mini_compositor_add_output; entry n answers to bit n + 1 of the
	// mask.
	struct wlr_scene_output *extra_outputs[3];
	int extra_count;
	struct mini_plugged_output plugged;
	uint32_t frame_done_mask; // bit 0: the first output, then the extra ones
	struct wlr_xdg_shell *xdg_shell;
	struct wlr_seat *seat;
	struct wl_list toplevels;
	struct wl_listener new_toplevel;
	// Stays in force until changed, so several windows opened in a row share one position.
	int next_x, next_y;
};

static void toplevel_handle_commit(struct wl_listener *listener, void *data) {
	struct mini_toplevel *view = wl_container_of(listener, view, commit);
	struct wlr_xdg_surface *base = view->toplevel->base;
	// An xdg client may not attach a buffer before it has been configured, so the initial commit
	// is answered with a configure. Size 0 by 0 lets the client choose its own.
	if (base->initial_commit) {
		wlr_xdg_toplevel_set_size(view->toplevel, 0, 0);
		wlr_xdg_toplevel_set_activated(view->toplevel, true);
		return;
	}
	view->commits++;
}

// The listeners sit inside view, so they have to leave their signals before the memory is freed.
// The scene tree is left to the scene's xdg surface helper.
static void toplevel_handle_destroy(struct wl_listener *listener, void *data) {
	struct mini_toplevel *view = wl_container_of(listener, view, destroy);
	wl_list_remove(&view->commit.link);
	wl_list_remove(&view->destroy.link);
	wl_list_remove(&view->link);
	free(view);
}

static void handle_new_toplevel(struct wl_listener *listener, void *data) {
	struct mini_compositor *mc = wl_container_of(listener, mc, new_toplevel);
	struct wlr_xdg_toplevel *toplevel = data;
	struct mini_toplevel *view = calloc(1, sizeof(*view));
	view->mc = mc;
	view->toplevel = toplevel;
	view->x = mc->next_x;
	view->y = mc->next_y;
	view->tree = wlr_scene_xdg_surface_create(&mc->harness->scene->tree, toplevel->base);
	wlr_scene_node_set_position(&view->tree->node, view->x, view->y);
	view->commit.notify = toplevel_handle_commit;
	wl_signal_add(&toplevel->base->surface->events.commit, &view->commit);
	view->destroy.notify = toplevel_handle_destroy;
	wl_signal_add(&toplevel->events.destroy, &view->destroy);
	// Inserting after the last element appends, so an index counts windows in order of creation.
	// When one is destroyed, the indices of later ones drop by one.
	wl_list_insert(mc->toplevels.prev, &view->link);
}

struct mini_compositor *mini_compositor_create(int width, int height) {
	// The Wayland socket is created in this directory, and clients look it up there too. setenv
	// copies the string, so the local array may go out of scope.
	if (getenv("XDG_RUNTIME_DIR") == NULL) {
		char template[] = "/tmp/scene-runtime-XXXXXX";
		char *dir = mkdtemp(template);
		if (dir != NULL) {
			setenv("XDG_RUNTIME_DIR", dir, 1);
		}
	}
	struct mini_compositor *mc = calloc(1, sizeof(*mc));
	mc->harness = harness_create(HARNESS_RENDERER_FX);
	if (mc->harness == NULL) {
		free(mc);
		return NULL;
	}
	wl_list_init(&mc->toplevels);
	struct wl_display *display = mc->harness->display;
	// Advertises wl_shm and the renderer's other buffer protocols, without which clients couldn't
	// submit pictures.
	wlr_renderer_init_wl_display(mc->harness->renderer, display);
	wlr_subcompositor_create(display);
	wlr_data_device_manager_create(display);
	wlr_single_pixel_buffer_manager_v1_create(display);
	wlr_viewporter_create(display);
	mc->xdg_shell = wlr_xdg_shell_create(display, 6);
	mc->new_toplevel.notify = handle_new_toplevel;
	wl_signal_add(&mc->xdg_shell->events.new_toplevel, &mc->new_toplevel);
	mc->seat = wlr_seat_create(display, "seat0");
	wlr_seat_set_capabilities(mc->seat,
			WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);

	mc->output = harness_add_output(mc->harness, width, height, 1.0f,
			WL_OUTPUT_TRANSFORM_NORMAL);
	wlr_output_create_global(mc->output, display);
	mc->scene_output = harness_add_scene_output(mc->harness, mc->output, 0, 0);
	// With direct scanout a commit can carry a client's own buffer. Turning it off makes captures
	// show the composed scene.
	wlr_scene_output_set_direct_scanout_enabled(mc->scene_output, false);

	// Every output gets frame callbacks until a test narrows the mask.
	mc->frame_done_mask = ~0u;
	mc->socket = wl_display_add_socket_auto(display);
	if (mc->socket == NULL) {
		mini_compositor_destroy(mc);
		return NULL;
	}
	return mc;
}

// Accepts NULL. The plugged output goes before the harness because it uses the harness's backend,
// allocator and renderer. mc is freed last: destroying the clients in harness_destroy runs
// toplevel_handle_destroy, which unlinks views from the list head inside mc.
void mini_compositor_destroy(struct mini_compositor *mc) {
	if (mc == NULL) {
		return;
	}
	wl_list_remove(&mc->new_toplevel.link);
	mini_compositor_unplug_output(mc);
	harness_destroy(mc->harness);
	free(mc);
}

const char *mini_compositor_socket(struct mini_compositor *mc) {
	return mc->socket;
}

struct scene_harness *mini_compositor_harness(struct mini_compositor *mc) {
	return mc->harness;
}

void mini_compositor_place_next(struct mini_compositor *mc, int x, int y) {
	mc->next_x = x;
	mc->next_y = y;
}

// argv must end with NULL, and argv[0] is searched for in PATH. Returns the child's pid, or -1
// when fork fails, which mini_compositor_stop_client ignores.
pid_t mini_compositor_spawn(struct mini_compositor *mc, char *const argv[]) {
	pid_t pid = fork();
	if (pid == 0) {
		setenv("WAYLAND_DISPLAY", mc->socket, 1);
		// Keeps a toolkit from falling back to an X server. WAYLAND_SOCKET goes as well, since
		// libwayland prefers an inherited descriptor over WAYLAND_DISPLAY.
		unsetenv("DISPLAY");
		unsetenv("WAYLAND_SOCKET");
		setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
		execvp(argv[0], argv);
		// Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
		// from the test process.
		_exit(127);
	}
	return pid;
}

void mini_compositor_stop_client(pid_t pid) {
	// kill gives 0 and negative pids a wider meaning: 0 signals the caller's process group and -1
	// every process it may signal.
	if (pid <= 0) {
		return;
	}
	kill(pid, SIGTERM);
	// Polls 100 times at 10 ms, so a client has about a second to quit before SIGKILL. Either way
	// waitpid reaps it and no zombie remains.
	for (int i = 0; i < 100; i++) {
		if (waitpid(pid, NULL, WNOHANG) == pid) {
			return;
		}
		usleep(10000);
	}
	kill(pid, SIGKILL);
	waitpid(pid, NULL, 0);
}

// The monotonic clock keeps deadlines unaffected by changes to the system time. 2 s and 345678901
// ns give 2345.
static int64_t now_ms(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Frame callbacks don't depend on a commit having happened, so a client waiting for one goes on
// even when the scene is unchanged. The frame's pixels are freed unread.
static void output_tick(struct wlr_scene_output *scene_output, bool frame_done,
		const struct timespec *now) {
	if (wlr_scene_output_needs_frame(scene_output)) {
		struct harness_frame frame = harness_commit_frame(scene_output);
		harness_frame_finish(&frame);
	}
	if (frame_done) {
		struct timespec when = *now;
		wlr_scene_output_send_frame_done(scene_output, &when);
	}
}

static void frame_tick(struct mini_compositor *mc) {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Index 0 is the first output and i the extra output i - 1. With two extra outputs the bits
	// tested are 1, 2 and 4. All outputs share one timestamp.
	for (int i = 0; i <= mc->extra_count; i++) {
		struct wlr_scene_output *scene_output =
				i == 0 ? mc->scene_output : mc->extra_outputs[i - 1];
		output_tick(scene_output, mc->frame_done_mask & (1u << i), &now);
	}
	if (mc->plugged.scene_output != NULL) {
		output_tick(mc->plugged.scene_output, mc->frame_done_mask & MINI_PLUGGED_OUTPUT_BIT,
				&now);
	}
}

// Accepts any state, as there is no hardware to program; frame_tick drives the output's frames.
static bool plugged_output_commit(struct wlr_output *output, const struct wlr_output_state *state) {
	return true;
}

static const struct wlr_output_impl plugged_output_impl = {
	.commit = plugged_output_commit,
};

// Only one output can be plugged at a time, and a second call returns false. refresh_mhz is in
// millihertz, so 60 Hz is 60000.
bool mini_compositor_plug_output(struct mini_compositor *mc, int width, int height, int refresh_mhz,
		int x, int y) {
	struct mini_plugged_output *plugged = &mc->plugged;
	if (plugged->scene_output != NULL) {
		return false;
	}
	struct wl_display *display = mc->harness->display;
	struct wlr_output *output = &plugged->output;
	// The connector's way: the finished object is cleared and brought up again.
	memset(output, 0, sizeof(*output));
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_state_set_custom_mode(&state, width, height, refresh_mhz);
	wlr_output_init(output, mc->harness->backend, &plugged_output_impl,
			wl_display_get_event_loop(display), &state);
	wlr_output_state_finish(&state);
	wlr_output_set_name(output, "PLUGGED-1");
	bool ok = wlr_output_init_render(output, mc->harness->allocator, mc->harness->renderer);
	// The finished state is initialised anew for a second commit, which is skipped if render setup
	// failed.
	wlr_output_state_init(&state);
	wlr_output_state_set_enabled(&state, true);
	ok = ok && wlr_output_commit_state(output, &state);
	wlr_output_state_finish(&state);
	wlr_output_create_global(output, display);
	// A non-NULL scene_output is what marks the output as plugged, for frame_tick and for the
	// functions below.
	plugged->scene_output = harness_add_scene_output(mc->harness, output, x, y);
	if (plugged->scene_output == NULL) {
		wlr_output_finish(output);
		return false;
	}
	wlr_scene_output_set_direct_scanout_enabled(plugged->scene_output, false);
	return ok;
}

// Does nothing when no output is plugged, so mini_compositor_destroy can call it unconditionally.
void mini_compositor_unplug_output(struct mini_compositor *mc) {
	struct mini_plugged_output *plugged = &mc->plugged;
	if (plugged->scene_output == NULL) {
		return;
	}
	// The scene output goes with the output's addons.
	plugged->scene_output = NULL;
	wlr_output_finish(&plugged->output);
}

struct wlr_output *mini_compositor_plugged_output(struct mini_compositor *mc) {
	return mc->plugged.scene_output != NULL ? &mc->plugged.output : NULL;
}

// Takes up to three outputs, the size of extra_outputs, and returns false beyond that.
bool mini_compositor_add_output(struct mini_compositor *mc, int width, int height, int refresh_mhz,
		int x, int y) {
	if (mc->extra_count >= 3) {
		return false;
	}
	struct wlr_output *output = harness_add_output(mc->harness, width, height, 1.0f,
			WL_OUTPUT_TRANSFORM_NORMAL);
	if (output == NULL) {
		return false;
	}
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	// harness_add_output sets no refresh rate, so the mode is committed separately.
	wlr_output_state_set_custom_mode(&state, width, height, refresh_mhz);
	bool ok = wlr_output_commit_state(output, &state);
	wlr_output_state_finish(&state);
	wlr_output_create_global(output, mc->harness->display);
	struct wlr_scene_output *scene_output = harness_add_scene_output(mc->harness, output, x, y);
	wlr_scene_output_set_direct_scanout_enabled(scene_output, false);
	mc->extra_outputs[mc->extra_count++] = scene_output;
	return ok;
}

// Clearing an output's bit withholds its frame callbacks while its commits go on.
void mini_compositor_set_frame_done_mask(struct mini_compositor *mc, uint32_t mask) {
	mc->frame_done_mask = mask;
}

// An index without a window is ignored.
void mini_compositor_move_toplevel(struct mini_compositor *mc, int index, int x, int y) {
	struct wlr_scene_tree *tree = mini_compositor_toplevel_tree(mc, index);
	if (tree != NULL) {
		wlr_scene_node_set_position(&tree->node, x, y);
	}
}

static int ready_count(struct mini_compositor *mc, int min_commits) {
	int count = 0;
	struct mini_toplevel *view;
	wl_list_for_each(view, &mc->toplevels, link) {
		if (view->toplevel->base->surface->mapped && view->commits >= min_commits) {
			count++;
		}
	}
	return count;
}

// With a positive count, returns true as soon as that many windows are mapped with at least
// min_commits commits, or false at the deadline. With a count of 0 or less it runs for the whole
// timeout and returns true.
bool mini_compositor_run_until(struct mini_compositor *mc, int timeout_ms, int count,
		int min_commits) {
	struct wl_event_loop *loop = wl_display_get_event_loop(mc->harness->display);
	int64_t deadline = now_ms() + timeout_ms;
	while (now_ms() < deadline) {
		wl_display_flush_clients(mc->harness->display);
		// Waits at most 16 ms for events, so outputs are ticked regularly even when clients are
		// quiet.
		wl_event_loop_dispatch(loop, 16);
		frame_tick(mc);
		if (count > 0 && ready_count(mc, min_commits) >= count) {
			return true;
		}
	}
	return count <= 0;
}

int mini_compositor_toplevel_count(struct mini_compositor *mc) {
	return wl_list_length(&mc->toplevels);
}

// An index without a window gives a zeroed result. app_id is borrowed from the toplevel, so it
// must not be used after the window is gone or has changed it.
struct mini_toplevel_info mini_compositor_toplevel(struct mini_compositor *mc, int index) {
	struct mini_toplevel_info info = {0};
	struct mini_toplevel *view;
	int i = 0;
	wl_list_for_each(view, &mc->toplevels, link) {
		if (i++ != index) {
			continue;
		}
		struct wlr_surface *surface = view->toplevel->base->surface;
		info.app_id = view->toplevel->app_id;
		info.x = view->x;
		info.y = view->y;
		info.width = surface->current.width;
		info.height = surface->current.height;
		info.mapped = surface->mapped;
		info.commits = view->commits;
		break;
	}
	return info;
}

struct harness_frame mini_compositor_capture(struct mini_compositor *mc) {
	// Damages the whole output so that a frame is drawn even if nothing changed since the last
	// commit. The caller releases the result with harness_frame_finish.
	wlr_scene_output_damage_whole_for_test(mc->scene_output);
	return harness_commit_frame(mc->scene_output);
}

struct wlr_scene_tree *mini_compositor_toplevel_tree(struct mini_compositor *mc, int index) {
	struct mini_toplevel *view;
	int i = 0;
	wl_list_for_each(view, &mc->toplevels, link) {
		if (i++ == index) {
			return view->tree;
		}
	}
	return NULL;
}

// Writes x and y pairs relative to the window's surface, first for subsurfaces below it, then for
// those above; nested ones aren't visited. xy needs room for 2 * max ints. With three subsurfaces
// and a max of 2, xy[0] to xy[3] are filled and 2 is returned.
int mini_compositor_subsurface_positions(struct mini_compositor *mc, int index, int *xy, int max) {
	struct mini_toplevel *view;
	int i = 0;
	wl_list_for_each(view, &mc->toplevels, link) {
		if (i++ != index) {
			continue;
		}
		struct wlr_surface *surface = view->toplevel->base->surface;
		int count = 0;
		struct wl_list *lists[] = {&surface->current.subsurfaces_below,
			&surface->current.subsurfaces_above};
		for (int l = 0; l < 2; l++) {
			struct wlr_subsurface *subsurface;
			wl_list_for_each(subsurface, lists[l], current.link) {
				if (count < max) {
					xy[2 * count] = subsurface->current.x;
					xy[2 * count + 1] = subsurface->current.y;
				}
				count++;
			}
		}
		return count < max ? count : max;
	}
	return 0;
}
