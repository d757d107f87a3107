/* A small window that redraws on every frame and counts the frames the
 * compositor reports as presented; prints the count after the given seconds.
 *   frame_counter <seconds> */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "presentation-time-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Keeps one surface redrawing itself and measures how many of its commits reach the screen. The
   first configure starts a loop in which each frame callback commits again, and every commit
   carries its own presentation feedback. The handlers run inside the dispatch loop in main, which
   reads the count they share through file-level state and prints the frames and the elapsed
   seconds. */
static struct client_globals g;
static struct wl_surface *surface;
static struct wl_buffer *buffer;
static long presented;
static int configured;

static void feedback_sync(void *data, struct wp_presentation_feedback *feedback, struct wl_output *output) {
	(void)data, (void)feedback, (void)output;
}
static void feedback_presented(void *data, struct wp_presentation_feedback *feedback, uint32_t a, uint32_t b,
                               uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
	(void)data, (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g;
	presented++;
	/* A feedback object reports one commit and is finished after presented or discarded, so both
	   handlers destroy it. */
	wp_presentation_feedback_destroy(feedback);
}
static void feedback_discarded(void *data, struct wp_presentation_feedback *feedback) {
	(void)data;
	/* Dropped without counting, since this commit was never shown. */
	wp_presentation_feedback_destroy(feedback);
}

static const struct wp_presentation_feedback_listener feedback_listener = {feedback_sync, feedback_presented,
                                                                           feedback_discarded};

static void redraw(void);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	wl_callback_destroy(callback);
	redraw();
}

static const struct wl_callback_listener frame_listener = {frame_done};

static void redraw(void) {
	/* The frame callback and the feedback both belong to the next commit, so they are requested
	   before it. */
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
	wp_presentation_feedback_add_listener(wp_presentation_feedback(g.presentation, surface), &feedback_listener,
	                                      NULL);
	wl_surface_attach(surface, buffer, 0, 0);
	/* One damaged pixel is enough to mark new content, though the buffer never changes. */
	wl_surface_damage(surface, 0, 0, 1, 1);
	wl_surface_commit(surface);
}

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	/* Later configures are only acknowledged: another redraw here would start a second callback
	   chain and double the commits. */
	if (!configured) {
		configured = 1;
		redraw();
	}
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g) || !g.presentation) return 3;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	buffer = client_shm_buffer(g.shm, 16, 16, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) return 4;

	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_set_app_id(toplevel, "frame-counter");
	/* This commit has no buffer; it asks for the first configure, before which xdg-shell forbids
	   attaching one. */
	wl_surface_commit(surface);

	struct timespec start, now;
	clock_gettime(CLOCK_MONOTONIC, &start);
	long startCount = -1;
	while (wl_display_dispatch(display) != -1) {
		/* Timing starts at the first presented frame, leaving set-up out. That frame is the
		   baseline: with startCount 1 and presented 601, 600 frames are printed. */
		if (startCount < 0 && presented > 0) {
			startCount = presented;
			clock_gettime(CLOCK_MONOTONIC, &start);
		}
		clock_gettime(CLOCK_MONOTONIC, &now);
		/* The nanosecond part may be negative: from 1.9 s to 12.1 s gives 11 - 0.8 = 10.2. */
		const double elapsed = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
		if (startCount >= 0 && elapsed >= seconds) {
			/* The time is checked only after events arrive and can overshoot the request, so the
			   real span is printed for computing rates. */
			printf("%ld %.3f\n", presented - startCount, elapsed);
			return 0;
		}
	}
	/* The connection broke before the time was up, so nothing was printed. */
	return 5;
}
