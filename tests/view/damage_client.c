/* A window of a fixed size that keeps drawing new content in one rectangle
 * of itself: on every frame it commits the other of two buffers, which
 * differ only inside that rectangle, and damages only the rectangle.
 *   damage_client <app_id> <width> <height> <x> <y> <w> <h> */

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-shell-client-protocol.h"

/* Two buffers are painted once at the start and then take turns on a toplevel. The first configure
   commits one with full damage, and from then on each frame callback calls redraw, which commits
   the other with only the rectangle damaged. A buffer is marked busy when committed and freed by
   its release event, and next names the one whose turn it is. When that one is still busy the
   frame passes without new content, but the callback chain goes on. */
struct frame_buffer {
	struct wl_buffer *buffer;
	int busy;
};

static struct client_globals g;
static struct wl_surface *surface;
static struct frame_buffer buffers[2];
static int width, height;
static int rx, ry, rw, rh;
static int next;
static int configured;

/* The data pointer is the element of buffers that main registered with this listener. */
static void buffer_release(void *data, struct wl_buffer *buffer) {
	(void)buffer;
	((struct frame_buffer *)data)->busy = 0;
}

static const struct wl_buffer_listener buffer_listener = {buffer_release};

/* Grey everywhere, `inside` in the rectangle. */
static struct wl_buffer *painted_buffer(uint32_t inside) {
	/* Four bytes per pixel: a window of 100 by 50 has a stride of 400 and a size of 20000 bytes. */
	const int stride = width * 4;
	const size_t size = (size_t)stride * (size_t)height;
	int fd = memfd_create("damage-client", MFD_CLOEXEC);
	/* A new memfd is empty, and writing to the mapping before ftruncate has given it its length
	   would raise SIGBUS. */
	if (fd < 0 || ftruncate(fd, (off_t)size) < 0) return NULL;
	uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) return NULL;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x) {
			/* The right and bottom edges are exclusive: rx 10 and rw 5 cover columns 10 to 14.
			   Parts of the rectangle outside the window are simply not painted. */
			const int in = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
			pixels[y * width + x] = 0xff000000u | (in ? inside : 0x808080u);
		}
	/* The pixels live on in the memfd, and nothing writes to them after this. */
	munmap(pixels, size);
	struct wl_shm_pool *pool = wl_shm_create_pool(g.shm, fd, (int32_t)size);
	struct wl_buffer *made = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
	/* The buffer keeps the pool's memory alive, and libwayland sent or queued its own duplicate of
	   the descriptor, so both can go now. */
	wl_shm_pool_destroy(pool);
	close(fd);
	return made;
}

static void redraw(int whole);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	wl_callback_destroy(callback);
	redraw(0);
}

static const struct wl_callback_listener frame_listener = {frame_done};

/* Commits the next buffer when the compositor has let go of it; a buffer
 * still held waits for the next frame. */
static void redraw(int whole) {
	struct frame_buffer *target = &buffers[next];
	/* Requested even when the buffer is busy, since without a callback nothing would call redraw
	   again. */
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
	if (!target->busy) {
		wl_surface_attach(surface, target->buffer, 0, 0);
		/* The first frame has no earlier content to build on. Later ones differ from the frame
		   before only inside the rectangle, so damaging that is enough. */
		if (whole)
			wl_surface_damage_buffer(surface, 0, 0, width, height);
		else
			wl_surface_damage_buffer(surface, rx, ry, rw, rh);
		target->busy = 1;
		/* Moves on only after an attach, so a busy buffer keeps its turn. */
		next = 1 - next;
	}
	/* Without an attach this commit still carries the frame request. */
	wl_surface_commit(surface);
}

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg_surface, serial);
	/* Later configures are only acknowledged: the size is fixed, and another redraw would start a
	   second callback chain. */
	if (configured) {
		wl_surface_commit(surface);
		return;
	}
	configured = 1;
	redraw(1);
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

int main(int argc, char **argv) {
	if (argc != 8) {
		fprintf(stderr, "usage: damage_client APP_ID WIDTH HEIGHT X Y W H\n");
		return 2;
	}
	width = atoi(argv[2]);
	height = atoi(argv[3]);
	rx = atoi(argv[4]);
	ry = atoi(argv[5]);
	rw = atoi(argv[6]);
	rh = atoi(argv[7]);
	/* The rectangle's origin is not checked, so it may be negative or lie outside the window. */
	if (width <= 0 || height <= 0 || rw <= 0 || rh <= 0) return 2;

	struct wl_display *display = wl_display_connect(NULL);
	if (!display || client_globals_bind(display, &g)) return 1;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);
	/* Red and green for the rectangle, so that each swap visibly changes it. */
	const uint32_t colours[2] = {0xc02020u, 0x20c020u};
	for (int i = 0; i < 2; ++i) {
		buffers[i].buffer = painted_buffer(colours[i]);
		if (!buffers[i].buffer) return 1;
		wl_buffer_add_listener(buffers[i].buffer, &buffer_listener, &buffers[i]);
	}
	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &client_fixed_toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	/* A commit without a buffer, which asks for the configure that triggers the first redraw. */
	wl_surface_commit(surface);
	while (wl_display_dispatch(display) >= 0) {
	}
	return 0;
}
