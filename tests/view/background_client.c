/* A window that redraws on every frame callback and reports, one line each,
 * every size it is configured to ("configure W H"), every frame callback it
 * gets ("frame") and every change of its suspended state ("suspended 0" or
 * "suspended 1").
 * With a title, the window takes it only once it is mapped; with "on-signal"
 * after it, only on the first frame after a SIGUSR1. It is black unless
 * "color=RRGGBB" after the title paints it.
 *   background_client <app_id> [title [on-signal] [color=RRGGBB]] */

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

static struct client_globals g;
static struct xdg_wm_base *wm_base; /* version 6: it carries the suspended state */
static struct wl_surface *surface;
static struct wl_buffer *buffer;
/* Neither 0 nor 1, so the first configure reports the state whichever it is. */
static int suspended = -1;
/* Set by the first configure; from then on the frame callbacks keep the drawing going. */
static int drawn;
static struct xdg_toplevel *toplevel;
/* The title still to be set, or NULL when there is none or it has been sent. */
static const char *late_title;
/* Starts at 1 so that, without on-signal, the title goes out with the first frame. */
static volatile sig_atomic_t title_due = 1;

/* Only sets a flag, because Wayland calls must not be made from a signal handler; the next
   frame_done sends the title. */
static void on_title_signal(int signal) {
	(void)signal;
	title_due = 1;
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data;
	/* An older version is left unbound, and main then exits with status 1. */
	if (strcmp(interface, xdg_wm_base_interface.name) == 0 && version >= 6)
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 6);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void redraw(void);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
	(void)data, (void)time;
	/* A frame callback fires once, so it is destroyed here and redraw asks for a new one. */
	wl_callback_destroy(callback);
	printf("frame\n");
	/* Output to a file or pipe is buffered in blocks; without the flush a reader would see the
	   line much later. */
	fflush(stdout);
	if (late_title && title_due) {
		xdg_toplevel_set_title(toplevel, late_title);
		late_title = NULL;
	}
	redraw();
}

static const struct wl_callback_listener frame_listener = {frame_done};

static void redraw(void) {
	/* The frame request takes effect with the next commit, so it has to come before it. */
	struct wl_callback *callback = wl_surface_frame(surface);
	wl_callback_add_listener(callback, &frame_listener, NULL);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, 1, 1);
	wl_surface_commit(surface);
}

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)data, (void)toplevel;
	printf("configure %d %d\n", width, height);
	fflush(stdout);
	int now = 0;
	uint32_t *state;
	/* The array lists only the states that hold, so a missing entry means the window is not
	   suspended. */
	wl_array_for_each(state, states) if (*state == XDG_TOPLEVEL_STATE_SUSPENDED) now = 1;
	if (now != suspended) {
		suspended = now;
		printf("suspended %d\n", now);
		fflush(stdout);
	}
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) { (void)data, (void)toplevel; }
static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height) {
	(void)data, (void)toplevel, (void)width, (void)height;
}
static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *capabilities) {
	(void)data, (void)toplevel, (void)capabilities;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

/* Arrives after the toplevel's own configure and closes that sequence. The first one starts the
   drawing, since xdg-shell forbids attaching a buffer before it is acknowledged. */
static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg_surface, serial);
	/* The commit only applies the acknowledgement. Calling redraw here would start a second chain
	   of frame callbacks and add extra frame lines. */
	if (drawn) {
		wl_surface_commit(surface);
		return;
	}
	drawn = 1;
	redraw();
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: background_client APP_ID [TITLE [on-signal]]\n");
		return 2;
	}
	int on_signal = 0;
	int coloured = 0;
	uint32_t rgb = 0;
	/* Options start after the app id and the title, so they cannot be given without a title. */
	for (int i = 3; i < argc; i++) {
		if (strcmp(argv[i], "on-signal") == 0) {
			on_signal = 1;
		} else if (strncmp(argv[i], "color=", 6) == 0) {
			coloured = 1;
			rgb = (uint32_t)strtoul(argv[i] + 6, NULL, 16);
		} else {
			fprintf(stderr, "background_client: unknown option %s\n", argv[i]);
			return 2;
		}
	}
	if (on_signal) {
		/* Cleared before the handler is installed; the other way round, a signal arriving in
		   between would be lost. */
		title_due = 0;
		struct sigaction action = {0};
		action.sa_handler = on_title_signal;
		sigemptyset(&action.sa_mask);
		if (sigaction(SIGUSR1, &action, NULL) != 0) return 1;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display || client_globals_bind(display, &g)) return 1;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* Waits until the registry has announced its globals, so that wm_base can be tested. */
	wl_display_roundtrip(display);
	if (!wm_base) return 1;
	xdg_wm_base_add_listener(wm_base, &client_wm_base_listener, NULL);
	/* The buffer stays at 320 by 240 whatever size is configured; sizes are reported but not
	   followed. */
	buffer = coloured ? shm_fill_buffer(g.shm, 320, 240, rgb)
	                  : client_shm_buffer(g.shm, 320, 240, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) return 1;
	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
	xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
	late_title = argc > 2 ? argv[2] : NULL;
	toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	/* This commit has no buffer: it asks for the first configure, which leads to surface_configure
	   and the first redraw. */
	wl_surface_commit(surface);
	/* Runs until the connection fails, as when the compositor exits, and that counts as a normal
	   end with status 0. */
	while (wl_display_dispatch(display) != -1) {
	}
	return 0;
}
