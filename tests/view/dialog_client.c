/* A window with a dialog: the second toplevel names the first as its parent
 * once the first is shown.
 *   dialog_client <parent app_id> <dialog app_id> */

#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-shell-client-protocol.h"

static struct client_globals g;

struct window {
	struct wl_surface *surface;
	struct xdg_surface *xdg;
	struct xdg_toplevel *toplevel;
	int width, height;
	int shown;
};

static struct window parent, dialog;

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)toplevel, (void)states;
	struct window *window = data;
	window->width = width > 0 ? width : 300;
	window->height = height > 0 ? height : 200;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height) {
	(void)data, (void)toplevel, (void)width, (void)height;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *caps) {
	(void)data, (void)toplevel, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	struct window *window = data;
	xdg_surface_ack_configure(xdg, serial);
	struct wl_buffer *buffer = client_shm_buffer(g.shm, window->width, window->height, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) exit(4);
	wl_surface_attach(window->surface, buffer, 0, 0);
	wl_surface_damage(window->surface, 0, 0, window->width, window->height);
	wl_surface_commit(window->surface);
	window->shown = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

static void create(struct window *window, const char *app_id, struct xdg_toplevel *parent_toplevel) {
	window->surface = wl_compositor_create_surface(g.compositor);
	window->xdg = xdg_wm_base_get_xdg_surface(g.wm_base, window->surface);
	xdg_surface_add_listener(window->xdg, &xdg_surface_listener, window);
	window->toplevel = xdg_surface_get_toplevel(window->xdg);
	xdg_toplevel_add_listener(window->toplevel, &toplevel_listener, window);
	xdg_toplevel_set_app_id(window->toplevel, app_id);
	if (parent_toplevel) xdg_toplevel_set_parent(window->toplevel, parent_toplevel);
	wl_surface_commit(window->surface);
}

int main(int argc, char **argv) {
	if (argc != 3) return 1;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	xdg_wm_base_add_listener(g.wm_base, &wm_base_listener, NULL);
	create(&parent, argv[1], NULL);
	while (!parent.shown && wl_display_dispatch(display) != -1) {
	}
	wl_display_roundtrip(display);
	create(&dialog, argv[2], parent.toplevel);
	while (wl_display_dispatch(display) != -1) {
	}
	return 5;
}
