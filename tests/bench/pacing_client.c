/* A window that measures how the compositor paces it, on the presentation clock.
 *   pacing_client animate <seconds> [warm-up seconds]
 *       redraws on every frame callback and prints
 *       "presented <per s> callbacks <per s> latency <median ms> p99 <ms>":
 *       presentation feedback "presented" events and frame callbacks per
 *       second, and the time from each commit to its presentation
 *   pacing_client show <windows>
 *       opens the windows one after another and prints
 *       "show <median ms> p99 <ms>": the time from a new window's first
 *       buffer commit to the presentation of the frame that holds it */

#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "presentation-time-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#define SIZE 256
#define BUFFERS 4
#define MAX_SAMPLES 65536

struct shm_buffer {
	struct wl_buffer *buffer;
	uint32_t *pixels;
	int busy;
};

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wp_presentation *presentation;
static clockid_t clock_id = CLOCK_MONOTONIC;

static struct shm_buffer buffers[BUFFERS];
static struct wl_surface *surface;
static struct xdg_surface *xdg;
static struct xdg_toplevel *toplevel;
static int configured, closed;
static int configured_width, configured_height;
static unsigned frame_number;

/* Measured window of the animation; counting starts with the first
 * presentation after the warm-up. */
static int measuring;
static long presented, callbacks;
static double samples[MAX_SAMPLES];
static long sample_count;
static double show_presented_ms = -1, show_committed_ms;
static int reconfigured;

static double now_ms(void) {
	struct timespec ts;
	clock_gettime(clock_id, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void buffer_release(void *data, struct wl_buffer *buffer) {
	(void)buffer;
	((struct shm_buffer *)data)->busy = 0;
}

static const struct wl_buffer_listener buffer_listener = {buffer_release};

static int make_buffers(void) {
	const int stride = SIZE * 4, size = stride * SIZE;
	int fd = memfd_create("pacing-client", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, (off_t)size * BUFFERS) < 0) return -1;
	uint8_t *data = mmap(NULL, (size_t)size * BUFFERS, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (data == MAP_FAILED) return -1;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size * BUFFERS);
	for (int i = 0; i < BUFFERS; i++) {
		buffers[i].pixels = (uint32_t *)(data + (size_t)size * i);
		buffers[i].buffer = wl_shm_pool_create_buffer(pool, size * i, SIZE, SIZE, stride, WL_SHM_FORMAT_XRGB8888);
		wl_buffer_add_listener(buffers[i].buffer, &buffer_listener, &buffers[i]);
	}
	wl_shm_pool_destroy(pool);
	close(fd);
	return 0;
}

/* A free buffer painted with the next frame's colour, or NULL when the
 * compositor holds them all. */
static struct shm_buffer *next_buffer(void) {
	for (int i = 0; i < BUFFERS; i++) {
		if (buffers[i].busy) continue;
		const uint32_t shade = (frame_number++ * 7) & 0xff;
		const uint32_t colour = 0xff000000u | shade << 16 | (255 - shade) << 8 | 0x40;
		for (int p = 0; p < SIZE * SIZE; p++) buffers[i].pixels[p] = colour;
		buffers[i].busy = 1;
		return &buffers[i];
	}
	return NULL;
}

/* Per commit of the animation: its commit time, to be matched by its feedback. */
struct commit {
	double committed_ms;
	int show;
};

static void feedback_sync(void *data, struct wp_presentation_feedback *feedback, struct wl_output *output) {
	(void)data, (void)feedback, (void)output;
}

static void feedback_presented(void *data, struct wp_presentation_feedback *feedback, uint32_t tv_sec_hi,
                               uint32_t tv_sec_lo, uint32_t tv_nsec, uint32_t refresh, uint32_t seq_hi,
                               uint32_t seq_lo, uint32_t flags) {
	(void)refresh, (void)seq_hi, (void)seq_lo, (void)flags;
	struct commit *commit = data;
	const double at = ((double)(((uint64_t)tv_sec_hi << 32) | tv_sec_lo)) * 1000.0 + tv_nsec / 1e6;
	if (commit->show) {
		if (show_presented_ms < 0) show_presented_ms = at - show_committed_ms;
	} else if (measuring) {
		presented++;
		if (sample_count < MAX_SAMPLES) samples[sample_count++] = at - commit->committed_ms;
	}
	free(commit);
	wp_presentation_feedback_destroy(feedback);
}

static void feedback_discarded(void *data, struct wp_presentation_feedback *feedback) {
	free(data);
	wp_presentation_feedback_destroy(feedback);
}

static const struct wp_presentation_feedback_listener feedback_listener = {feedback_sync, feedback_presented,
                                                                           feedback_discarded};

static void clock_id_event(void *data, struct wp_presentation *p, uint32_t id) {
	(void)data, (void)p;
	clock_id = (clockid_t)id;
}

static const struct wp_presentation_listener presentation_listener = {clock_id_event};

static void redraw(void);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	wl_callback_destroy(callback);
	if (measuring) callbacks++;
	redraw();
}

static const struct wl_callback_listener frame_listener = {frame_done};

/* A buffer of the size the window was configured to (SIZE where the
 * compositor leaves the size to the client), painted; NULL on failure. */
static struct wl_buffer *configured_buffer(void) {
	const int width = configured_width > 0 ? configured_width : SIZE;
	const int height = configured_height > 0 ? configured_height : SIZE;
	const int stride = width * 4, size = stride * height;
	int fd = memfd_create("pacing-client-show", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, size) < 0) return NULL;
	uint32_t *pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) return NULL;
	for (int p = 0; p < width * height; p++) pixels[p] = 0xff3060a0u;
	munmap(pixels, (size_t)size);
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	return buffer;
}

/* Commits a frame of a new window, of the size it was given, with its
 * feedback; the buffer goes with the window. */
static struct wl_buffer *commit_first_frame(void) {
	struct wl_buffer *buffer = configured_buffer();
	if (!buffer) exit(4);
	struct commit *commit = calloc(1, sizeof(*commit));
	if (!commit) exit(6);
	commit->show = 1;
	wp_presentation_feedback_add_listener(wp_presentation_feedback(presentation, surface), &feedback_listener,
	                                      commit);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
	commit->committed_ms = now_ms();
	wl_surface_commit(surface);
	wl_display_flush(wl_proxy_get_display((struct wl_proxy *)surface));
	return buffer;
}

/* Commits the next frame of the animation with its feedback. */
static void commit_frame(void) {
	struct shm_buffer *buffer = next_buffer();
	/* Every buffer is held: wait for a release before the next frame. */
	for (int tries = 0; !buffer && tries < 100; tries++) {
		if (wl_display_roundtrip(wl_proxy_get_display((struct wl_proxy *)surface)) < 0) exit(5);
		buffer = next_buffer();
	}
	if (!buffer) exit(8);
	wl_callback_add_listener(wl_surface_frame(surface), &frame_listener, NULL);
	struct commit *commit = calloc(1, sizeof(*commit));
	if (!commit) exit(6);
	wp_presentation_feedback_add_listener(wp_presentation_feedback(presentation, surface), &feedback_listener,
	                                      commit);
	wl_surface_attach(surface, buffer->buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, SIZE, SIZE);
	commit->committed_ms = now_ms();
	wl_surface_commit(surface);
	wl_display_flush(wl_proxy_get_display((struct wl_proxy *)surface));
}

static void redraw(void) { commit_frame(); }

static void xdg_configure(void *data, struct xdg_surface *surf, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(surf, serial);
	if (configured) reconfigured = 1;
	configured = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h, struct wl_array *states) {
	(void)data, (void)t, (void)states;
	configured_width = w;
	configured_height = h;
}
static void toplevel_close(void *data, struct xdg_toplevel *t) {
	(void)data, (void)t;
	closed = 1;
}
static void toplevel_bounds(void *data, struct xdg_toplevel *t, int32_t w, int32_t h) {
	(void)data, (void)t, (void)w, (void)h;
}
static void toplevel_capabilities(void *data, struct xdg_toplevel *t, struct wl_array *caps) {
	(void)data, (void)t, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

/* Maps a new window up to its first configure; the buffer is not yet attached. */
static int open_window(struct wl_display *display) {
	configured = 0;
	surface = wl_compositor_create_surface(compositor);
	xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, "pacing-client");
	xdg_toplevel_set_title(toplevel, "pacing");
	wl_surface_commit(surface);
	while (!configured)
		if (wl_display_dispatch(display) < 0) return -1;
	return 0;
}

static void close_window(void) {
	xdg_toplevel_destroy(toplevel);
	xdg_surface_destroy(xdg);
	wl_surface_destroy(surface);
	for (int i = 0; i < BUFFERS; i++) buffers[i].busy = 0;
}

static int compare(const void *a, const void *b) {
	const double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

static double percentile(double *values, long count, double p) {
	if (count == 0) return 0;
	qsort(values, (size_t)count, sizeof(*values), compare);
	long index = (long)(p * (double)(count - 1) + 0.5);
	return values[index];
}

static int animate(struct wl_display *display, double seconds, double warmup) {
	if (open_window(display)) return 5;
	redraw();
	const double start = now_ms();
	double measured_from = -1;
	while (!closed && wl_display_dispatch(display) != -1) {
		const double now = now_ms();
		if (!measuring && now - start >= warmup * 1000.0) {
			measuring = 1;
			measured_from = now;
		}
		if (measuring && now - measured_from >= seconds * 1000.0) {
			const double elapsed = (now - measured_from) / 1000.0;
			const long count = sample_count;
			const double median = percentile(samples, count, 0.5), p99 = percentile(samples, count, 0.99);
			printf("presented %.2f callbacks %.2f latency %.3f p99 %.3f\n", presented / elapsed,
			       callbacks / elapsed, median, p99);
			return 0;
		}
	}
	return 5;
}

static int show(struct wl_display *display, int windows) {
	double shows[256];
	int count = 0;
	if (windows > 256) windows = 256;
	/* Windows that closed just before, the run's first one's included (the
	 * animating windows of the benchmark's last step), end their closing
	 * animations before the next one opens: a show times the new window
	 * alone. */
	const struct timespec pause = {0, 400 * 1000 * 1000};
	for (int i = 0; i < windows; i++) {
		nanosleep(&pause, NULL);
		if (open_window(display)) return 5;
		show_presented_ms = -1;
		reconfigured = 0;
		show_committed_ms = now_ms();
		struct wl_buffer *frames[16];
		int frame_count = 0;
		frames[frame_count++] = commit_first_frame();
		const double deadline = now_ms() + 5000.0;
		while (show_presented_ms < 0 && now_ms() < deadline) {
			if (wl_display_dispatch(display) < 0) return 5;
			/* A compositor that gives the window its place with a new
			 * size shows it once the client has drawn that size. */
			if (reconfigured && frame_count < 16) {
				reconfigured = 0;
				frames[frame_count++] = commit_first_frame();
			}
		}
		if (show_presented_ms >= 0) shows[count++] = show_presented_ms;
		close_window();
		for (int f = 0; f < frame_count; f++) wl_buffer_destroy(frames[f]);
		wl_display_roundtrip(display);
	}
	if (count == 0) return 7;
	const double median = percentile(shows, count, 0.5), p99 = percentile(shows, count, 0.99);
	printf("show %.3f p99 %.3f\n", median, p99);
	return 0;
}

int main(int argc, char **argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: pacing_client animate <seconds> [warm-up] | show <windows>\n");
		return 1;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	struct client_globals globals = {0};
	if (client_globals_bind(display, &globals) || !globals.presentation) return 3;
	compositor = globals.compositor;
	shm = globals.shm;
	wm_base = globals.wm_base;
	presentation = globals.presentation;
	wp_presentation_add_listener(presentation, &presentation_listener, NULL);
	xdg_wm_base_add_listener(wm_base, &client_wm_base_listener, NULL);
	wl_display_roundtrip(display);
	if (make_buffers()) return 4;
	setvbuf(stdout, NULL, _IOLBF, 0);
	if (strcmp(argv[1], "animate") == 0) return animate(display, atof(argv[2]), argc > 3 ? atof(argv[3]) : 2.0);
	if (strcmp(argv[1], "show") == 0) return show(display, atoi(argv[2]));
	fprintf(stderr, "pacing_client: unknown mode %s\n", argv[1]);
	return 1;
}
