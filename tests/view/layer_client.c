/* A layer-shell surface for the tests: a plain coloured panel on a given
 * layer with given anchors, exclusive zone, size and keyboard interactivity;
 * a colour "RRGGBB/N" paints it inside a fully transparent margin of N
 * pixels, as a panel with rounded or floating shapes leaves one.
 * It reports on standard output each size it is configured to ("configured
 * W H"), keyboard focus ("enter", "leave"), keys ("key NAME", by keysym name), the
 * pointer ("pointer enter", "pointer motion X Y" in whole surface pixels,
 * "pointer button CODE STATE", "pointer axis AXIS VALUE" in whole steps of the
 * value, "pointer leave") and, with a popup asked for,
 * where its popup was placed ("popup X Y W H", relative to the surface).
 * Escape ends it; so does the compositor closing the surface.
 *
 * layer_client NAMESPACE LAYER ANCHOR EXCLUSIVE WIDTH HEIGHT RRGGBB[/N] KEYBOARD [POPUP_W POPUP_H]
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_keymap.h"
#include "shm_fill.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct xdg_wm_base *wm_base;
static struct zwlr_layer_shell_v1 *layer_shell;
static struct wl_surface *surface;
static struct zwlr_layer_surface_v1 *layer_surface;
static uint32_t color;
static int clear_margin;
static int popup_width, popup_height;
static int popup_made;
static int running = 1;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 3);
	else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
		layer_shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 4);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static void wm_ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_listener = {wm_ping};

/* The popup ------------------------------------------------------------- */

static struct wl_surface *popup_surface;

static void popup_surface_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	struct wl_buffer *buffer = shm_fill_buffer(shm, popup_width, popup_height, 0x0000ff);
	wl_surface_attach(popup_surface, buffer, 0, 0);
	wl_surface_commit(popup_surface);
}

static const struct xdg_surface_listener popup_surface_listener = {popup_surface_configure};

static void popup_configure(void *data, struct xdg_popup *popup, int32_t x, int32_t y, int32_t w, int32_t h) {
	(void)data, (void)popup;
	printf("popup %d %d %d %d\n", x, y, w, h);
	fflush(stdout);
}

static void popup_done(void *data, struct xdg_popup *popup) { (void)data, (void)popup; }

static void popup_repositioned(void *data, struct xdg_popup *popup, uint32_t token) {
	(void)data, (void)popup, (void)token;
}

static const struct xdg_popup_listener popup_listener = {popup_configure, popup_done, popup_repositioned};

/* A popup anchored at the surface's bottom right corner and growing further
 * right and down, where it would leave the output unless it is moved. */
static void make_popup(uint32_t width, uint32_t height) {
	struct xdg_positioner *positioner = xdg_wm_base_create_positioner(wm_base);
	xdg_positioner_set_size(positioner, popup_width, popup_height);
	xdg_positioner_set_anchor_rect(positioner, (int32_t)width - 1, (int32_t)height - 1, 1, 1);
	xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_BOTTOM_RIGHT);
	xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
	xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
	                                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
	popup_surface = wl_compositor_create_surface(compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm_base, popup_surface);
	xdg_surface_add_listener(xdg, &popup_surface_listener, NULL);
	struct xdg_popup *popup = xdg_surface_get_popup(xdg, NULL, positioner);
	xdg_popup_add_listener(popup, &popup_listener, NULL);
	zwlr_layer_surface_v1_get_popup(layer_surface, popup);
	wl_surface_commit(popup_surface);
	xdg_positioner_destroy(positioner);
}

/* The layer surface ------------------------------------------------------ */

static void layer_configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                            uint32_t height) {
	(void)data;
	zwlr_layer_surface_v1_ack_configure(layer, serial);
	printf("configured %u %u\n", width, height);
	fflush(stdout);
	struct wl_buffer *buffer = clear_margin > 0
	                                   ? shm_fill_framed_buffer(shm, (int)width, (int)height, color, clear_margin)
	                                   : shm_fill_buffer(shm, (int)width, (int)height, color);
	if (!buffer) return;
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, (int32_t)width, (int32_t)height);
	wl_surface_commit(surface);
	if (popup_width > 0 && !popup_made) {
		popup_made = 1;
		make_popup(width, height);
	}
}

static void layer_closed(void *data, struct zwlr_layer_surface_v1 *layer) {
	(void)data, (void)layer;
	printf("closed\n");
	fflush(stdout);
	running = 0;
}

static const struct zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

/* The pointer ------------------------------------------------------------ */

static void pointer_enter(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *entered,
                          wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)pointer, (void)serial, (void)entered, (void)x, (void)y;
	printf("pointer enter\n");
	fflush(stdout);
}

static void pointer_leave(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *left) {
	(void)data, (void)pointer, (void)serial, (void)left;
	printf("pointer leave\n");
	fflush(stdout);
}

static void pointer_motion(void *data, struct wl_pointer *pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)pointer, (void)time;
	printf("pointer motion %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
	fflush(stdout);
}

static void pointer_button(void *data, struct wl_pointer *pointer, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)pointer, (void)serial, (void)time;
	printf("pointer button %u %u\n", button, state);
	fflush(stdout);
}

static void pointer_axis(void *data, struct wl_pointer *pointer, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)pointer, (void)time;
	printf("pointer axis %u %d\n", axis, wl_fixed_to_int(value));
	fflush(stdout);
}

static void pointer_frame(void *data, struct wl_pointer *pointer) { (void)data, (void)pointer; }

static void pointer_axis_source(void *data, struct wl_pointer *pointer, uint32_t source) {
	(void)data, (void)pointer, (void)source;
}

static void pointer_axis_stop(void *data, struct wl_pointer *pointer, uint32_t time, uint32_t axis) {
	(void)data, (void)pointer, (void)time, (void)axis;
}

static void pointer_axis_discrete(void *data, struct wl_pointer *pointer, uint32_t axis, int32_t discrete) {
	(void)data, (void)pointer, (void)axis, (void)discrete;
}

static const struct wl_pointer_listener pointer_listener = {
	pointer_enter, pointer_leave,       pointer_motion,    pointer_button,        pointer_axis,
	pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
};

/* The keyboard ----------------------------------------------------------- */

static void key_pressed(const char *name) {
	if (strcmp(name, "Escape") == 0) running = 0;
}

int main(int argc, char **argv) {
	if (argc < 9) {
		fprintf(stderr, "usage: layer_client NAMESPACE LAYER ANCHOR EXCLUSIVE W H RRGGBB[/N] KEYBOARD [PW PH]\n");
		return 2;
	}
	const char *name_space = argv[1];
	const uint32_t layer = (uint32_t)atoi(argv[2]);
	const uint32_t anchor = (uint32_t)atoi(argv[3]);
	const int32_t exclusive = atoi(argv[4]);
	const uint32_t width = (uint32_t)atoi(argv[5]);
	const uint32_t height = (uint32_t)atoi(argv[6]);
	char *color_end = NULL;
	color = (uint32_t)strtoul(argv[7], &color_end, 16);
	if (color_end && *color_end == '/') clear_margin = atoi(color_end + 1);
	const uint32_t keyboard = (uint32_t)atoi(argv[8]);
	if (argc >= 11) {
		popup_width = atoi(argv[9]);
		popup_height = atoi(argv[10]);
	}

	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!compositor || !shm || !layer_shell || !wm_base) return 4;
	xdg_wm_base_add_listener(wm_base, &wm_listener, NULL);
	if (seat) {
		client_keymap_print_keys(seat, 1, key_pressed);
		/* The seat has its pointer from the start: the compositor always offers one. */
		wl_pointer_add_listener(wl_seat_get_pointer(seat), &pointer_listener, NULL);
	}

	surface = wl_compositor_create_surface(compositor);
	layer_surface = zwlr_layer_shell_v1_get_layer_surface(layer_shell, surface, NULL, layer, name_space);
	zwlr_layer_surface_v1_add_listener(layer_surface, &layer_listener, NULL);
	zwlr_layer_surface_v1_set_anchor(layer_surface, anchor);
	zwlr_layer_surface_v1_set_size(layer_surface, width, height);
	zwlr_layer_surface_v1_set_exclusive_zone(layer_surface, exclusive);
	zwlr_layer_surface_v1_set_keyboard_interactivity(layer_surface, keyboard);
	wl_surface_commit(surface);

	while (running && wl_display_dispatch(display) != -1) {
	}
	return 0;
}
