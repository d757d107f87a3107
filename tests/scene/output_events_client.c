/*
 * A test client: one xdg toplevel of 100x100 that draws again on every frame
 * callback and writes, one line each, to the file it is given: every output
 * it has bound, by name, once the name arrives ("output NAME"), and every
 * output its surface enters or leaves ("enter NAME", "leave NAME").
 *   output_events_client LOG
 */
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* kSize is the surface's side in pixels. kMaxOutputs bounds the outputs array; outputs announced
   after it is full are not bound. */
enum {
	kSize = 100,
	kMaxOutputs = 8
};

/* The name stays empty until the output's name event arrives, which is later than the bind. */
struct named_output {
	struct wl_output *output;
	char name[64];
};

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_surface *surface;
/* Null until the first configure, and so also the mark that drawing hasn't begun. */
static struct wl_buffer *buffer;
static struct named_output outputs[kMaxOutputs];
/* Only grows. Entries never move or get reused, so the pointers given to the output listeners stay
   valid. */
static int output_count;
static FILE *log_file;

/* Flushes after each line, so that whoever reads the file sees it while the client is still
   running. */
static void note(const char *what, const char *name) {
	fprintf(log_file, "%s %s\n", what, name);
	fflush(log_file);
}

/* The empty handlers are needed: libwayland aborts when an event arrives whose listener entry is
   null. */
static void output_geometry(void *data, struct wl_output *output, int32_t x, int32_t y,
		int32_t width, int32_t height, int32_t subpixel, const char *make,
		const char *model, int32_t transform) {
}

static void output_mode(void *data, struct wl_output *output, uint32_t flags, int32_t width,
		int32_t height, int32_t refresh) {
}

static void output_done(void *data, struct wl_output *output) {
}

static void output_scale(void *data, struct wl_output *output, int32_t factor) {
}

static void output_name(void *data, struct wl_output *output, const char *name) {
	struct named_output *named = data;
	/* Longer names are cut to 63 bytes and still terminated. */
	snprintf(named->name, sizeof(named->name), "%s", name);
	note("output", named->name);
}

static void output_description(void *data, struct wl_output *output, const char *description) {
}

static const struct wl_output_listener output_listener = {
	.geometry = output_geometry,
	.mode = output_mode,
	.done = output_done,
	.scale = output_scale,
	.name = output_name,
	.description = output_description,
};

/* Runs during the roundtrip in main() and again for each global announced later, so an output
   plugged in afterwards is bound too. */
static void registry_global(void *data, struct wl_registry *registry, uint32_t name,
		const char *interface, uint32_t version) {
	if (strcmp(interface, wl_compositor_interface.name) == 0) {
		/* Version 4 is the first with wl_surface_damage_buffer(), which draw() uses. */
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	} else if (strcmp(interface, wl_shm_interface.name) == 0) {
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	} else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
	} else if (strcmp(interface, wl_output_interface.name) == 0 && version >= 4 &&
			output_count < kMaxOutputs) {
		/* Outputs below version 4 are skipped because they have no name event. The array entry
		   becomes the listener's data, so output_name() knows which one to fill. */
		struct named_output *named = &outputs[output_count++];
		named->output = wl_registry_bind(registry, name, &wl_output_interface, 4);
		wl_output_add_listener(named->output, &output_listener, named);
	}
}

/* Entries of removed outputs are kept, so a leave event can still be logged by name. An output
   that returns as a new global takes a new entry. */
static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
}

static const struct wl_registry_listener registry_listener = {
	.global = registry_global,
	.global_remove = registry_global_remove,
};

/* Gives "?" for an output that isn't in the array or whose name hasn't arrived yet. */
static const char *output_name_of(struct wl_output *output) {
	for (int i = 0; i < output_count; i++) {
		if (outputs[i].output == output) {
			return outputs[i].name[0] != '\0' ? outputs[i].name : "?";
		}
	}
	return "?";
}

static void surface_enter(void *data, struct wl_surface *entered, struct wl_output *output) {
	note("enter", output_name_of(output));
}

static void surface_leave(void *data, struct wl_surface *left, struct wl_output *output) {
	note("leave", output_name_of(output));
}

static const struct wl_surface_listener surface_listener = {
	.enter = surface_enter,
	.leave = surface_leave,
};

static void wm_base_ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	/* The answer must carry the ping's serial, or the compositor may take the client for
	   unresponsive. */
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

/* Makes one opaque grey buffer in shared memory: 400 bytes a row times 100 rows, 40000 bytes.
   Returns null when the memory can't be had. */
static struct wl_buffer *grey_buffer(void) {
	const int stride = kSize * 4;
	const size_t size = (size_t)stride * kSize;
	int fd = memfd_create("output-events", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, (off_t)size) < 0) {
		return NULL;
	}
	uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) {
		close(fd);
		return NULL;
	}
	for (size_t i = 0; i < size / 4; i++) {
		pixels[i] = 0xff808080u;
	}
	munmap(pixels, size);
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
	struct wl_buffer *made = wl_shm_pool_create_buffer(pool, 0, kSize, kSize, stride,
			WL_SHM_FORMAT_XRGB8888);
	/* The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
	   sending, so both can go now. */
	wl_shm_pool_destroy(pool);
	close(fd);
	return made;
}

/* Declared early because draw() and frame_done() need each other through the listener. */
static void frame_done(void *data, struct wl_callback *callback, uint32_t time);

static const struct wl_callback_listener frame_listener = {.done = frame_done};

/* The callback is requested before the commit because it belongs to that commit. Each one leads to
   the next draw, so the client commits at the pace of the frame-done events it gets. The pixels
   never change after grey_buffer() filled them. */
static void draw(void) {
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, kSize, kSize);
	wl_surface_commit(surface);
}

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	wl_callback_destroy(callback);
	draw();
}

static void xdg_surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	/* The acknowledgement has to precede the commit that answers the configure. */
	xdg_surface_ack_configure(xdg_surface, serial);
	if (buffer != NULL) {
		/* Later configures commit without draw(): a frame callback is already pending, and another
		   would start a second chain of redraws. */
		wl_surface_commit(surface);
		return;
	}
	buffer = grey_buffer();
	if (buffer == NULL) {
		exit(1);
	}
	draw();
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
	if (argc < 2) {
		fprintf(stderr, "usage: output_events_client LOG\n");
		return 2;
	}
	/* Appends, so lines already in the log are kept. */
	log_file = fopen(argv[1], "a");
	struct wl_display *display = wl_display_connect(NULL);
	if (log_file == NULL || display == NULL) {
		fprintf(stderr, "cannot connect or open the log\n");
		return 1;
	}
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* Waits until the registry's globals have been announced and bound. Names of outputs bound
	   here arrive later, in the dispatch loop. */
	wl_display_roundtrip(display);
	if (compositor == NULL || shm == NULL || wm_base == NULL) {
		fprintf(stderr, "missing globals\n");
		return 1;
	}
	xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
	surface = wl_compositor_create_surface(compositor);
	wl_surface_add_listener(surface, &surface_listener, NULL);
	struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
	xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, "output-events");
	/* xdg-shell wants a first commit without a buffer. The configure that answers it sets off the
	   first draw. */
	wl_surface_commit(surface);
	/* Blocks for events until the connection fails; a close request leaves through exit() instead. */
	while (wl_display_dispatch(display) != -1) {
	}
	return 0;
}
