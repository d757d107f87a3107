/* A client of the export-dmabuf protocol for the tests, with a window whose
 * frames it reads. The window paints itself one solid colour a frame, the
 * next of five colours nothing else on screen is drawn in, at the size it
 * was last configured to.
 *
 * First it paints at every frame callback, <free> times, without asking for
 * frames. Then, <frames> times, it asks for the next frame of the first
 * output and commits its next colour with it; once that frame is ready it
 * maps the dma-buf the frame hands over, counts the colours of the window in
 * it and only then goes on, so that nothing draws into the buffer while it
 * is read. A frame drawn whole holds the colour committed with it where the
 * window shows; one read while it was still being drawn also holds a colour
 * of the frames before. For each frame it prints
 *   frame <colour committed> <colours seen> <colour seen most>
 * (the colours as their places in the cycle), then "done", and goes on
 * painting at every frame callback until it is ended. A frame the
 * compositor cancels prints "cancel <reason>" and ends it with status 6.
 *   export_client <app_id> <free> <frames> */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <drm_fourcc.h>
#include <linux/dma-buf.h>
#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "wlr-export-dmabuf-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { COLOR_COUNT = 5 };

/* Five, so that a buffer of a swapchain of two to four holds another
 * colour than the frame drawn into it next. */
static const uint32_t colors[COLOR_COUNT] = {0xe0301c, 0x1cc050, 0x2848d8, 0xd8c020, 0xa828c8};

static struct client_globals g;
static struct wl_output *output;
static struct zwlr_export_dmabuf_manager_v1 *manager;
static struct wl_surface *surface;
static struct wl_buffer *buffers[COLOR_COUNT];
static int width = 400, height = 300;
static int pending_w, pending_h;
static int next_color;
static int painting;
static int free_left, frames_left;

struct export_frame {
	uint32_t width, height, format;
	int fd;
	uint32_t size, offset, stride;
	int color; /* committed with the frame */
};

static struct export_frame current = {.fd = -1};

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_output_interface.name) == 0 && !output)
		output = wl_registry_bind(registry, name, &wl_output_interface, 1);
	else if (strcmp(interface, zwlr_export_dmabuf_manager_v1_interface.name) == 0)
		manager = wl_registry_bind(registry, name, &zwlr_export_dmabuf_manager_v1_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* The place of 0xRRGGBB in the cycle, within two steps of rounding a
 * channel; -1 for any other colour. */
static int color_index(uint32_t rgb) {
	for (int i = 0; i < COLOR_COUNT; i++) {
		int close = 1;
		for (int shift = 0; shift < 24; shift += 8) {
			int delta = (int)((rgb >> shift) & 0xff) - (int)((colors[i] >> shift) & 0xff);
			close &= delta >= -2 && delta <= 2;
		}
		if (close) return i;
	}
	return -1;
}

/* 0xRRGGBB of a pixel of the formats an output draws in with 8 bits a channel. */
static int pixel_rgb(uint32_t format, uint32_t pixel, uint32_t *rgb) {
	switch (format) {
	case DRM_FORMAT_XRGB8888:
	case DRM_FORMAT_ARGB8888: *rgb = pixel & 0xffffff; return 1;
	case DRM_FORMAT_XBGR8888:
	case DRM_FORMAT_ABGR8888: *rgb = (pixel & 0xff) << 16 | (pixel & 0xff00) | (pixel >> 16 & 0xff); return 1;
	default: return 0;
	}
}

/* Counts the pixels of each colour of the cycle and prints what the frame holds. */
static int read_frame(const struct export_frame *frame) {
	const size_t length = (size_t)frame->offset + (size_t)frame->stride * frame->height;
	if (frame->size < length) return 0;
	uint8_t *map = mmap(NULL, length, PROT_READ, MAP_SHARED, frame->fd, 0);
	if (map == MAP_FAILED) return 0;
	/* A real dma-buf wants its CPU access bracketed; a memory file takes no such request. */
	struct dma_buf_sync sync = {.flags = DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ};
	ioctl(frame->fd, DMA_BUF_IOCTL_SYNC, &sync);
	long counts[COLOR_COUNT] = {0};
	int known = 1;
	for (uint32_t y = 0; y < frame->height && known; y++) {
		const uint32_t *row = (const uint32_t *)(map + frame->offset + (size_t)frame->stride * y);
		for (uint32_t x = 0; x < frame->width; x++) {
			uint32_t rgb;
			if (!pixel_rgb(frame->format, row[x], &rgb)) {
				known = 0;
				break;
			}
			const int index = color_index(rgb);
			if (index >= 0) counts[index]++;
		}
	}
	sync.flags = DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ;
	ioctl(frame->fd, DMA_BUF_IOCTL_SYNC, &sync);
	munmap(map, length);
	if (!known) return 0;
	int seen = 0, most = -1;
	for (int i = 0; i < COLOR_COUNT; i++) {
		if (counts[i] == 0) continue;
		seen++;
		if (most < 0 || counts[i] > counts[most]) most = i;
	}
	printf("frame %d %d %d\n", frame->color, seen, most);
	fflush(stdout);
	return 1;
}

static void paint(int with_frame_callback);
static void export_next(void);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	wl_callback_destroy(callback);
	if (free_left > 0 && --free_left == 0 && frames_left > 0) {
		export_next();
	} else {
		paint(1);
	}
}

static const struct wl_callback_listener frame_callback_listener = {frame_done};

/* Commits the next colour; with a frame callback the painting goes on by itself. */
static void paint(int with_frame_callback) {
	if (with_frame_callback) {
		struct wl_callback *callback = wl_surface_frame(surface);
		wl_callback_add_listener(callback, &frame_callback_listener, NULL);
	}
	wl_surface_attach(surface, buffers[next_color], 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, width, height);
	wl_surface_commit(surface);
	next_color = (next_color + 1) % COLOR_COUNT;
}

static void frame_frame(void *data, struct zwlr_export_dmabuf_frame_v1 *frame, uint32_t w, uint32_t h,
                        uint32_t offset_x, uint32_t offset_y, uint32_t buffer_flags, uint32_t flags, uint32_t format,
                        uint32_t mod_high, uint32_t mod_low, uint32_t num_objects) {
	(void)data, (void)frame, (void)offset_x, (void)offset_y, (void)buffer_flags, (void)flags;
	current.width = w;
	current.height = h;
	current.format = format;
	/* Only single-plane linear buffers are read. */
	if (num_objects != 1 || ((uint64_t)mod_high << 32 | mod_low) != DRM_FORMAT_MOD_LINEAR) exit(7);
}

static void frame_object(void *data, struct zwlr_export_dmabuf_frame_v1 *frame, uint32_t index, int32_t fd,
                         uint32_t size, uint32_t offset, uint32_t stride, uint32_t plane_index) {
	(void)data, (void)frame, (void)index, (void)plane_index;
	current.fd = fd;
	current.size = size;
	current.offset = offset;
	current.stride = stride;
}

static void frame_ready(void *data, struct zwlr_export_dmabuf_frame_v1 *frame, uint32_t tv_sec_hi, uint32_t tv_sec_lo,
                        uint32_t tv_nsec) {
	(void)data, (void)tv_sec_hi, (void)tv_sec_lo, (void)tv_nsec;
	zwlr_export_dmabuf_frame_v1_destroy(frame);
	if (current.fd < 0 || !read_frame(&current)) exit(8);
	close(current.fd);
	current.fd = -1;
	if (--frames_left > 0) {
		export_next();
		return;
	}
	printf("done\n");
	fflush(stdout);
	paint(1);
}

static void frame_cancel(void *data, struct zwlr_export_dmabuf_frame_v1 *frame, uint32_t reason) {
	(void)data, (void)frame;
	printf("cancel %u\n", reason);
	fflush(stdout);
	exit(6);
}

static const struct zwlr_export_dmabuf_frame_v1_listener export_listener = {frame_frame, frame_object, frame_ready,
                                                                            frame_cancel};

/* Asks for the output's next frame and commits the next colour for it. */
static void export_next(void) {
	struct zwlr_export_dmabuf_frame_v1 *frame = zwlr_export_dmabuf_manager_v1_capture_output(manager, 0, output);
	zwlr_export_dmabuf_frame_v1_add_listener(frame, &export_listener, NULL);
	current.color = next_color;
	paint(0);
}

/* One buffer of each colour at the current size. */
static void make_buffers(void) {
	for (int i = 0; i < COLOR_COUNT; i++) {
		if (buffers[i]) wl_buffer_destroy(buffers[i]);
		buffers[i] = shm_fill_buffer(g.shm, width, height, colors[i]);
		if (!buffers[i]) exit(4);
	}
}

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h,
                               struct wl_array *states) {
	(void)data, (void)toplevel, (void)states;
	pending_w = w;
	pending_h = h;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h) {
	(void)data, (void)toplevel, (void)w, (void)h;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *caps) {
	(void)data, (void)toplevel, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	const int w = pending_w > 0 ? pending_w : width;
	const int h = pending_h > 0 ? pending_h : height;
	if (!buffers[0] || w != width || h != height) {
		width = w;
		height = h;
		make_buffers();
	}
	/* Once begun, the painting is carried on by frame callbacks and exported frames. */
	if (!painting) {
		painting = 1;
		paint(1);
	}
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	if (argc != 4) return 1;
	free_left = atoi(argv[2]);
	frames_left = atoi(argv[3]);
	if (free_left <= 0 || frames_left <= 0) return 1;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!output || !manager) return 3;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	wl_surface_commit(surface);
	while (wl_display_dispatch(display) != -1) {
	}
	return 5;
}
