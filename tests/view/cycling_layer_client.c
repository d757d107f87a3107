/* A wallpaper that never stands still: a background layer over the whole
 * output that paints itself anew on every frame, whole, in the colours it is
 * given in turn, each for HOLD frames. It says "shown" once its first frame
 * is committed.
 *   cycling_layer_client HOLD RRGGBB [RRGGBB...] */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "shm_fill.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

/* The first sized configure makes one buffer per colour and paints; after that every frame
   callback paints again and asks for the next, so the compositor's frame events drive the
   animation while main only dispatches. The counter frame_number picks the buffer, and a
   buffer_width of zero marks that nothing has been painted yet. A configure with a new size
   replaces the buffers and leaves the running chain to show them. Clearing running, on a close or
   a failed buffer, ends the loop. */
enum { kMaxColors = 8 };

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct zwlr_layer_shell_v1 *layer_shell;
static struct wl_surface *surface;
static uint32_t colors[kMaxColors];
static struct wl_buffer *buffers[kMaxColors];
static int color_count;
static int hold = 1;
static int frame_number;
static int buffer_width, buffer_height;
static int running = 1;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
		layer_shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 4);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static void frame_done(void *data, struct wl_callback *callback, uint32_t time);

static const struct wl_callback_listener frame_listener = {frame_done};

/* The colour of this frame, the whole surface damaged, and a call for the next. */
static void paint(void) {
	/* With HOLD 3 and two colours, frames 0 to 2 take buffer 0, frames 3 to 5 buffer 1, and frame
	   6 is back at buffer 0. The divisors are never zero because main insists on a colour and a
	   HOLD of at least 1. */
	struct wl_buffer *buffer = buffers[(frame_number / hold) % color_count];
	++frame_number;
	/* The callback belongs to the commit that follows, so it must be requested before it. */
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
	wl_surface_attach(surface, buffer, 0, 0);
	/* Damaging everything even while the colour is held makes each frame count as new content.
	   This request needs wl_surface version 4, the version the compositor global is bound at. */
	wl_surface_damage_buffer(surface, 0, 0, buffer_width, buffer_height);
	wl_surface_commit(surface);
}

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	/* A frame callback fires once, and paint makes a new one. */
	wl_callback_destroy(callback);
	paint();
}

static void layer_configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                            uint32_t height) {
	(void)data;
	zwlr_layer_surface_v1_ack_configure(layer, serial);
	/* For an unchanged size the buffers stay, and the commit only puts the acknowledgement into
	   effect. */
	if ((int)width == buffer_width && (int)height == buffer_height) {
		wl_surface_commit(surface);
		return;
	}
	/* Has to be read before buffer_width is overwritten below. */
	const int first = buffer_width == 0;
	buffer_width = (int)width;
	buffer_height = (int)height;
	for (int i = 0; i < color_count; ++i) {
		/* Empty slots occur on the first pass, when no buffer exists yet. */
		if (buffers[i]) wl_buffer_destroy(buffers[i]);
		buffers[i] = shm_fill_buffer(shm, buffer_width, buffer_height, colors[i]);
		if (!buffers[i]) {
			running = 0;
			return;
		}
	}
	/* After a resize a frame callback is already pending and will paint with the new buffers.
	   Painting here as well would start a second chain and advance the colours twice as fast. */
	if (!first) return;
	paint();
	printf("shown\n");
	fflush(stdout);
}

static void layer_closed(void *data, struct zwlr_layer_surface_v1 *layer) {
	(void)data, (void)layer;
	running = 0;
}

static const struct zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

int main(int argc, char **argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: cycling_layer_client HOLD RRGGBB [RRGGBB...]\n");
		return 2;
	}
	hold = atoi(argv[1]);
	/* Colours are read as hexadecimal, and those after the eighth are ignored. */
	for (int i = 2; i < argc && color_count < kMaxColors; ++i)
		colors[color_count++] = (uint32_t)strtoul(argv[i], NULL, 16);
	if (hold < 1) return 2;

	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!compositor || !shm || !layer_shell) return 4;

	surface = wl_compositor_create_surface(compositor);
	/* The NULL output leaves the choice of output to the compositor. */
	struct zwlr_layer_surface_v1 *layer = zwlr_layer_shell_v1_get_layer_surface(
		layer_shell, surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
	zwlr_layer_surface_v1_add_listener(layer, &layer_listener, NULL);
	zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
	                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
	                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
	/* Zero asks the compositor for the size, which the protocol permits only with the surface
	   anchored to opposite edges, as above. */
	zwlr_layer_surface_v1_set_size(layer, 0, 0);
	/* With -1 the surface ignores the space other layers reserve, so it also reaches under panels. */
	zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
	/* The first commit must carry no buffer; it brings on the configure that starts everything. */
	wl_surface_commit(surface);

	while (running && wl_display_dispatch(display) != -1) {
	}
	return 0;
}
