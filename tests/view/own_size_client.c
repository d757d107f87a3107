/* A window of one colour that picks its own size. It reports every size it
 * is configured to ("configure W H") and every size it draws ("size W H").
 * Options, after the app_id, colour and size:
 *   follow       draw at the size a configure names, when it names one
 *   cells=N      with follow, draw that size cut down to whole cells of
 *                N x N pixels (the way a terminal keeps to its cells)
 *   then=WxH     on SIGUSR1, draw at this size instead (a resize of its own)
 *   async        ask for asynchronous (tearing) presentation
 *   fullscreen   ask to be fullscreen before the first commit
 *   inset=N      a yellow margin of N pixels around the window, outside its
 *                window geometry (the way client-side shadows lie)
 *   redraw=X,Y,W,H  on every frame, new content in this rectangle of the
 *                buffer, red and green in turn, with only the rectangle
 *                damaged
 *   translucent=N  a dark translucent margin of N pixels around an opaque
 *                centre, which alone is the surface's opaque region (the
 *                way a client draws its own shadow or border)
 *   own_size_client <app_id> <RRGGBB> <width> <height> [options...] */

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "tearing-control-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

static struct client_globals g;
static struct wp_tearing_control_manager_v1 *tearing_manager;
static struct wl_surface *surface;
static struct wl_buffer *buffer;
static uint32_t color;
static int width, height;
static int drawn_width, drawn_height;
static int follow;
static int cell;
static int then_width, then_height;
static int inset;
static int translucent;
static int redraw_x, redraw_y, redraw_w, redraw_h;
/* The two pictures of a redrawn window, which differ in the rectangle only. */
static struct wl_buffer *redrawn[2];
static int next_redrawn;
static struct xdg_surface *xdg_surface;
static int running = 1;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wp_tearing_control_manager_v1_interface.name) == 0)
		tearing_manager = wl_registry_bind(registry, name, &wp_tearing_control_manager_v1_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

/* The colour inside the window geometry, yellow in the margin around it,
 * `redrawn` in the redrawn rectangle, and a quarter of black (premultiplied)
 * in the translucent margin. */
static uint32_t pixel_at(int x, int y, uint32_t redrawn_color) {
	if (x < translucent || y < translucent || x >= width - translucent || y >= height - translucent)
		return 0x40000000u;
	if (x < inset || y < inset || x >= width - inset || y >= height - inset) return 0xffffff00u;
	if (x >= redraw_x && x < redraw_x + redraw_w && y >= redraw_y && y < redraw_y + redraw_h)
		return 0xff000000u | redrawn_color;
	return 0xff000000u | color;
}

static struct wl_buffer *painted_buffer(uint32_t redrawn_color) {
	const int stride = width * 4;
	const size_t size = (size_t)stride * (size_t)height;
	int fd = memfd_create("own-size", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, (off_t)size) < 0) return NULL;
	uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) return NULL;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x) pixels[y * width + x] = pixel_at(x, y, redrawn_color);
	munmap(pixels, size);
	struct wl_shm_pool *pool = wl_shm_create_pool(g.shm, fd, (int32_t)size);
	struct wl_buffer *made = wl_shm_pool_create_buffer(
		pool, 0, width, height, stride, translucent > 0 ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	return made;
}

static void frame_done(void *data, struct wl_callback *callback, uint32_t time);

static const struct wl_callback_listener frame_listener = {frame_done};

/* Asks for the next frame, on which the rectangle is drawn anew. */
static void request_frame(void) {
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
}

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	wl_callback_destroy(callback);
	if (!redrawn[next_redrawn]) return;
	wl_surface_attach(surface, redrawn[next_redrawn], 0, 0);
	wl_surface_damage_buffer(surface, redraw_x, redraw_y, redraw_w, redraw_h);
	next_redrawn = 1 - next_redrawn;
	request_frame();
	wl_surface_commit(surface);
}

/* Draws at the wanted size when it differs from the drawn one; commits in any case. */
static void draw(void) {
	if (width != drawn_width || height != drawn_height || !buffer) {
		if (buffer) wl_buffer_destroy(buffer);
		buffer = inset > 0 || redraw_w > 0 || translucent > 0 ? painted_buffer(color)
		                                                      : shm_fill_buffer(g.shm, width, height, color);
		if (!buffer) {
			running = 0;
			return;
		}
		if (redraw_w > 0) {
			const uint32_t colors[2] = {0xc02020u, 0x20c020u};
			for (int i = 0; i < 2; ++i) {
				if (redrawn[i]) wl_buffer_destroy(redrawn[i]);
				redrawn[i] = painted_buffer(colors[i]);
			}
			if (drawn_width == 0) request_frame();
		}
		if (inset > 0)
			xdg_surface_set_window_geometry(xdg_surface, inset, inset, width - 2 * inset,
			                                height - 2 * inset);
		if (translucent > 0) {
			struct wl_region *opaque = wl_compositor_create_region(g.compositor);
			wl_region_add(opaque, translucent, translucent, width - 2 * translucent,
			              height - 2 * translucent);
			wl_surface_set_opaque_region(surface, opaque);
			wl_region_destroy(opaque);
		}
		drawn_width = width;
		drawn_height = height;
		wl_surface_attach(surface, buffer, 0, 0);
		wl_surface_damage(surface, 0, 0, width, height);
		printf("size %d %d\n", width, height);
		fflush(stdout);
	}
	wl_surface_commit(surface);
}

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h,
                               struct wl_array *states) {
	(void)data, (void)toplevel, (void)states;
	printf("configure %d %d\n", w, h);
	fflush(stdout);
	if (follow && w > 0 && h > 0) {
		width = cell > 0 && w > cell ? w - w % cell : w;
		height = cell > 0 && h > cell ? h - h % cell : h;
	}
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	running = 0;
}

static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h) {
	(void)data, (void)toplevel, (void)w, (void)h;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *capabilities) {
	(void)data, (void)toplevel, (void)capabilities;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg_surface, serial);
	draw();
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

int main(int argc, char **argv) {
	if (argc < 5) {
		fprintf(stderr, "usage: own_size_client APP_ID RRGGBB WIDTH HEIGHT [options...]\n");
		return 2;
	}
	color = (uint32_t)strtoul(argv[2], NULL, 16);
	width = atoi(argv[3]);
	height = atoi(argv[4]);
	int async = 0, fullscreen = 0;
	for (int i = 5; i < argc; i++) {
		if (strcmp(argv[i], "follow") == 0)
			follow = 1;
		else if (strcmp(argv[i], "async") == 0)
			async = 1;
		else if (strcmp(argv[i], "fullscreen") == 0)
			fullscreen = 1;
		else if (sscanf(argv[i], "inset=%d", &inset) == 1)
			continue;
		else if (sscanf(argv[i], "cells=%d", &cell) == 1)
			continue;
		else if (sscanf(argv[i], "translucent=%d", &translucent) == 1)
			continue;
		else if (sscanf(argv[i], "redraw=%d,%d,%d,%d", &redraw_x, &redraw_y, &redraw_w, &redraw_h) == 4)
			continue;
		else if (sscanf(argv[i], "then=%dx%d", &then_width, &then_height) != 2) {
			fprintf(stderr, "own_size_client: unknown option %s\n", argv[i]);
			return 2;
		}
	}
	if (width <= 0 || height <= 0) return 2;

	sigset_t mask;
	sigemptyset(&mask);
	sigaddset(&mask, SIGUSR1);
	sigprocmask(SIG_BLOCK, &mask, NULL);
	const int signals = signalfd(-1, &mask, SFD_CLOEXEC);
	if (signals < 0) return 1;

	struct wl_display *display = wl_display_connect(NULL);
	if (!display || client_globals_bind(display, &g)) return 1;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);
	surface = wl_compositor_create_surface(g.compositor);
	if (async) {
		if (!tearing_manager) return 1;
		struct wp_tearing_control_v1 *control =
			wp_tearing_control_manager_v1_get_tearing_control(tearing_manager, surface);
		wp_tearing_control_v1_set_presentation_hint(control, WP_TEARING_CONTROL_V1_PRESENTATION_HINT_ASYNC);
	}
	xdg_surface = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	if (fullscreen) xdg_toplevel_set_fullscreen(toplevel, NULL);
	wl_surface_commit(surface);

	struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signals, POLLIN, 0}};
	while (running) {
		while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
		wl_display_flush(display);
		if (poll(fds, 2, -1) < 0) {
			wl_display_cancel_read(display);
			break;
		}
		if (fds[0].revents & POLLIN) {
			if (wl_display_read_events(display) < 0) break;
		} else {
			wl_display_cancel_read(display);
		}
		if (fds[0].revents & (POLLERR | POLLHUP)) break;
		if (wl_display_dispatch_pending(display) < 0) break;
		if (fds[1].revents & POLLIN) {
			struct signalfd_siginfo info;
			if (read(signals, &info, sizeof info) == sizeof info && then_width > 0 && then_height > 0) {
				width = then_width;
				height = then_height;
				draw();
			}
		}
	}
	return 0;
}
