/*
 * A test client: one xdg toplevel showing a single-pixel buffer stretched to
 * 100x100 by the viewporter. The colour comes from the command line as four
 * 8-bit premultiplied components.
 */
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "single-pixel-buffer-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Handed to the listeners as their data pointer. It lives on main's stack, which is valid because
   main stays in the dispatch loop while callbacks run. */
struct client {
	struct wl_compositor *compositor;
	struct xdg_wm_base *wm_base;
	struct wp_single_pixel_buffer_manager_v1 *single_pixel;
	struct wp_viewporter *viewporter;
	struct wl_surface *surface;
	struct wp_viewport *viewport;
	uint32_t rgba[4];
	bool configured;
};

/* Runs once for each global the compositor announces and binds the four the client needs. Others
   are ignored, and a missing one leaves its pointer null for main to detect. */
static void registry_global(void *data, struct wl_registry *registry, uint32_t name,
		const char *interface, uint32_t version) {
	struct client *c = data;
	if (strcmp(interface, wl_compositor_interface.name) == 0) {
		/* Version 4 is the first with wl_surface_damage_buffer, which the configure handler uses. */
		c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	} else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
		c->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
	} else if (strcmp(interface, wp_single_pixel_buffer_manager_v1_interface.name) == 0) {
		c->single_pixel = wl_registry_bind(registry, name,
				&wp_single_pixel_buffer_manager_v1_interface, 1);
	} else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
		c->viewporter = wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
	}
}

/* Does nothing, but has to exist: libwayland aborts when an event arrives for a null handler. */
static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
}

static const struct wl_registry_listener registry_listener = {
	.global = registry_global,
	.global_remove = registry_global_remove,
};

static void wm_base_ping(void *data, struct xdg_wm_base *wm_base, uint32_t serial) {
	/* An unanswered ping lets the compositor treat the client as unresponsive. */
	xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

/* The buffer is attached here and not in main, because xdg-shell forbids attaching one before the
   first configure. The acknowledgement must come before the commit that answers it. */
static void xdg_surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	struct client *c = data;
	xdg_surface_ack_configure(xdg_surface, serial);
	/* Later configures need only a commit for the acknowledgement; the buffer and viewport size
	   persist. */
	if (c->configured) {
		wl_surface_commit(c->surface);
		return;
	}
	c->configured = true;
	struct wl_buffer *buffer = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(
			c->single_pixel, c->rgba[0], c->rgba[1], c->rgba[2], c->rgba[3]);
	wl_surface_attach(c->surface, buffer, 0, 0);
	wp_viewport_set_destination(c->viewport, 100, 100);
	/* Damage is in buffer coordinates, so 1x1 covers all of it despite the 100x100 destination. */
	wl_surface_damage_buffer(c->surface, 0, 0, 1, 1);
	wl_surface_commit(c->surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {
	.configure = xdg_surface_configure,
};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width,
		int32_t height, struct wl_array *states) {
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	exit(0);
}

static const struct xdg_toplevel_listener toplevel_listener = {
	.configure = toplevel_configure,
	.close = toplevel_close,
};

int main(int argc, char *argv[]) {
	struct client c = {0};
	for (int i = 0; i < 4; i++) {
		/* Missing arguments count as 255, so running without any gives opaque white. */
		unsigned value = argc > i + 1 ? (unsigned)strtoul(argv[i + 1], NULL, 10) : 255;
		/* Repeats the byte four times to span the 32-bit range: 128 becomes 0x80808080 and 255
		   becomes 0xffffffff. Components are expected to be 0 to 255. */
		c.rgba[i] = value * 0x01010101u;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (display == NULL) {
		fprintf(stderr, "cannot connect\n");
		return 1;
	}
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, &c);
	/* Waits until the announced globals have been handled; before this the pointers checked below
	   are still null. */
	wl_display_roundtrip(display);
	if (c.compositor == NULL || c.wm_base == NULL || c.single_pixel == NULL ||
			c.viewporter == NULL) {
		fprintf(stderr, "missing globals\n");
		return 1;
	}
	xdg_wm_base_add_listener(c.wm_base, &wm_base_listener, &c);
	c.surface = wl_compositor_create_surface(c.compositor);
	c.viewport = wp_viewporter_get_viewport(c.viewporter, c.surface);
	struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
	xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, &c);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
	xdg_toplevel_set_app_id(toplevel, "single-pixel");
	/* This first commit carries no buffer. It asks the compositor for the initial configure, which
	   then triggers the drawing. */
	wl_surface_commit(c.surface);
	/* Runs until the connection fails; a close request exits from its own handler. */
	while (wl_display_dispatch(display) != -1) {
	}
	return 0;
}
