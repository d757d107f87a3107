/* A window with a drawn title bar of its own: a press of the left button
 * asks the compositor to move it (xdg_toplevel.move) or to resize it from
 * the given edges (xdg_toplevel.resize), the way a client-side decoration
 * does. It draws at whatever size it is configured to within its limits.
 *   grab_client <app_id> move|resize <edges> <min_w> <min_h> <max_w> <max_h> */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-shell-client-protocol.h"

static struct client_globals g;
static struct wl_seat *seat;
static struct wl_surface *surface;
static struct xdg_toplevel *toplevel;
static int resizes;
static uint32_t edges;
static int min_w, min_h, max_w, max_h;
static int pending_w, pending_h;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_seat_interface.name) == 0) seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void pointer_enter(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s, wl_fixed_t x,
                          wl_fixed_t y) {
	(void)data, (void)p, (void)serial, (void)s, (void)x, (void)y;
}

static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)p, (void)serial, (void)s;
}

static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)p, (void)time, (void)x, (void)y;
}

static void pointer_button(void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)p, (void)time, (void)button;
	if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
	if (resizes)
		xdg_toplevel_resize(toplevel, seat, serial, edges);
	else
		xdg_toplevel_move(toplevel, seat, serial);
	printf("%s\n", resizes ? "resizing" : "moving");
	fflush(stdout);
}

static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)p, (void)time, (void)axis, (void)value;
}

static void pointer_frame(void *data, struct wl_pointer *p) { (void)data, (void)p; }

static void pointer_axis_source(void *data, struct wl_pointer *p, uint32_t source) {
	(void)data, (void)p, (void)source;
}

static void pointer_axis_stop(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis) {
	(void)data, (void)p, (void)time, (void)axis;
}

static void pointer_axis_discrete(void *data, struct wl_pointer *p, uint32_t axis, int32_t discrete) {
	(void)data, (void)p, (void)axis, (void)discrete;
}

static const struct wl_pointer_listener pointer_listener = {
	pointer_enter, pointer_leave, pointer_motion, pointer_button, pointer_axis,
	pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
};

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {ping};

static int limit(int value, int fallback, int min, int max) {
	if (value <= 0) value = fallback;
	if (value < min) value = min;
	if (max > 0 && value > max) value = max;
	return value;
}

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)data, (void)t, (void)states;
	pending_w = width;
	pending_h = height;
}

static void toplevel_close(void *data, struct xdg_toplevel *t) {
	(void)data, (void)t;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *t, int32_t width, int32_t height) {
	(void)data, (void)t, (void)width, (void)height;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *t, struct wl_array *caps) {
	(void)data, (void)t, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	const int width = limit(pending_w, 400, min_w, max_w);
	const int height = limit(pending_h, 300, min_h, max_h);
	struct wl_buffer *buffer = client_shm_buffer(g.shm, width, height, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) exit(4);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, width, height);
	wl_surface_commit(surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	if (argc != 8) return 1;
	resizes = strcmp(argv[2], "resize") == 0;
	edges = (uint32_t)atoi(argv[3]);
	min_w = atoi(argv[4]);
	min_h = atoi(argv[5]);
	max_w = atoi(argv[6]);
	max_h = atoi(argv[7]);
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!seat) return 5;
	xdg_wm_base_add_listener(g.wm_base, &wm_base_listener, NULL);
	struct wl_pointer *pointer = wl_seat_get_pointer(seat);
	wl_pointer_add_listener(pointer, &pointer_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	xdg_toplevel_set_min_size(toplevel, min_w, min_h);
	xdg_toplevel_set_max_size(toplevel, max_w, max_h);
	wl_surface_commit(surface);
	while (wl_display_dispatch(display) != -1) {
	}
	return 0;
}
