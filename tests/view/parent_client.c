/* A window that asks for a parent before it maps, whose parent then goes
 * away before it maps: a white main window, then a blue child window with
 * the main window as its parent; the main window is destroyed and only then
 * does the child map. With "unset" the child also clears its parent
 * (set_parent with no parent) before it maps.
 *   parent_client <app_id> [orphan|unset]
 * The child's app_id is <app_id>-child. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

struct window {
	struct wl_surface *surface;
	struct xdg_surface *xdg;
	struct xdg_toplevel *toplevel;
	uint32_t rgb;
	int shown;
};

static struct client_globals g;

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	struct window *window = data;
	xdg_surface_ack_configure(xdg, serial);
	struct wl_buffer *buffer = shm_fill_buffer(g.shm, 300, 200, window->rgb);
	if (!buffer) exit(4);
	wl_surface_attach(window->surface, buffer, 0, 0);
	wl_surface_damage(window->surface, 0, 0, 300, 200);
	wl_surface_commit(window->surface);
	window->shown = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

static void create_window(struct window *window, const char *app_id) {
	window->surface = wl_compositor_create_surface(g.compositor);
	window->xdg = xdg_wm_base_get_xdg_surface(g.wm_base, window->surface);
	xdg_surface_add_listener(window->xdg, &xdg_surface_listener, window);
	window->toplevel = xdg_surface_get_toplevel(window->xdg);
	xdg_toplevel_add_listener(window->toplevel, &client_fixed_toplevel_listener, window);
	xdg_toplevel_set_app_id(window->toplevel, app_id);
}

int main(int argc, char **argv) {
	if (argc != 3) return 1;
	const int unset = strcmp(argv[2], "unset") == 0;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	struct window main_window = {.rgb = 0xffffff}, child = {.rgb = 0x0000ff};
	create_window(&main_window, argv[1]);
	wl_surface_commit(main_window.surface);
	while (!main_window.shown)
		if (wl_display_dispatch(display) < 0) return 5;

	char child_id[256];
	snprintf(child_id, sizeof child_id, "%s-child", argv[1]);
	create_window(&child, child_id);
	xdg_toplevel_set_parent(child.toplevel, main_window.toplevel);
	wl_display_roundtrip(display);
	xdg_toplevel_destroy(main_window.toplevel);
	xdg_surface_destroy(main_window.xdg);
	wl_surface_destroy(main_window.surface);
	if (unset) xdg_toplevel_set_parent(child.toplevel, NULL);
	wl_display_roundtrip(display);
	wl_surface_commit(child.surface);
	while (wl_display_dispatch(display) >= 0) {
	}
	return 5;
}
