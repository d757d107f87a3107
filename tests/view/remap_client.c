/* A window that leaves the screen and comes back: SIGUSR1 unmaps it (a null
 * buffer) and, on the next SIGUSR1, maps it again (a fresh initial commit,
 * with its app id set again: the unmapping discarded it).
 * It binds xdg-shell at up to version 6 and prints each set of
 * window-manager capabilities it is told as "capabilities" followed by the
 * values, each configure as "configure W H" followed by "maximized" and
 * "fullscreen" when set, and each mapping step as "unmapped" or "mapped",
 * one line each. Words after the app_id change how it opens:
 *   maximize-late, fullscreen-late: asks to be maximized (fullscreen) once
 *     it has its first configure, and draws only at the configure that
 *     answers;
 *   maximize, fullscreen: asks for the state before its initial commit;
 *   unfullscreen-unfocused: asks once to leave fullscreen when it is told
 *     fullscreen without being activated ("asked unfullscreen");
 *   app-id-late: maps without an app_id and sets it once it has drawn.
 *   remap_client <app_id> [word...] */

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

static struct client_globals g;
static struct xdg_wm_base *wm_base;
static struct wl_surface *surface;
static struct xdg_surface *xdg;
static struct xdg_toplevel *toplevel;
static int pending_w, pending_h;
static int mapped;
/* Between the unmapping commit and the next initial commit: configures
 * still arriving were sent for the old mapping and are not acked. */
static int unmapped_waiting;
/* Asks to be maximized or fullscreen between its first configure and its
 * first buffer. */
static int maximize_late, fullscreen_late;
static int unfullscreen_unfocused, app_id_late;
static const char *app_id;
static volatile sig_atomic_t toggle_requested;

static void on_signal(int number) {
	(void)number;
	toggle_requested = 1;
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data;
	if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, version < 6 ? version : 6);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void toplevel_configure(void *data, struct xdg_toplevel *object, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)data, (void)object;
	pending_w = width;
	pending_h = height;
	printf("configure %d %d", width, height);
	int fullscreen = 0, activated = 0;
	uint32_t *state;
	wl_array_for_each(state, states) {
		if (*state == XDG_TOPLEVEL_STATE_MAXIMIZED) printf(" maximized");
		if (*state == XDG_TOPLEVEL_STATE_FULLSCREEN) printf(" fullscreen");
		fullscreen |= *state == XDG_TOPLEVEL_STATE_FULLSCREEN;
		activated |= *state == XDG_TOPLEVEL_STATE_ACTIVATED;
	}
	printf("\n");
	if (unfullscreen_unfocused && mapped && fullscreen && !activated) {
		unfullscreen_unfocused = 0;
		xdg_toplevel_unset_fullscreen(toplevel);
		printf("asked unfullscreen\n");
	}
	fflush(stdout);
}

static void toplevel_close(void *data, struct xdg_toplevel *object) {
	(void)data, (void)object;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *object, int32_t width, int32_t height) {
	(void)data, (void)object, (void)width, (void)height;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *object, struct wl_array *caps) {
	(void)data, (void)object;
	printf("capabilities");
	uint32_t *cap;
	wl_array_for_each(cap, caps) printf(" %u", *cap);
	printf("\n");
	fflush(stdout);
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void xdg_configure(void *data, struct xdg_surface *object, uint32_t serial) {
	(void)data;
	if (unmapped_waiting) return;
	xdg_surface_ack_configure(object, serial);
	if (maximize_late || fullscreen_late) {
		if (maximize_late) xdg_toplevel_set_maximized(toplevel);
		if (fullscreen_late) xdg_toplevel_set_fullscreen(toplevel, NULL);
		printf(maximize_late ? "asked maximized\n" : "asked fullscreen\n");
		fflush(stdout);
		maximize_late = fullscreen_late = 0;
		return;
	}
	const int width = pending_w > 0 ? pending_w : 400;
	const int height = pending_h > 0 ? pending_h : 300;
	struct wl_buffer *buffer = shm_fill_buffer(g.shm, width, height, 0x00ff00);
	if (!buffer) exit(4);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, width, height);
	wl_surface_commit(surface);
	if (!mapped) {
		mapped = 1;
		printf("mapped\n");
		fflush(stdout);
		if (app_id_late) {
			app_id_late = 0;
			xdg_toplevel_set_app_id(toplevel, app_id);
			wl_surface_commit(surface);
		}
	}
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	if (argc < 2) return 1;
	app_id = argv[1];
	int maximize = 0, fullscreen = 0;
	for (int i = 2; i < argc; ++i) {
		if (strcmp(argv[i], "maximize-late") == 0)
			maximize_late = 1;
		else if (strcmp(argv[i], "fullscreen-late") == 0)
			fullscreen_late = 1;
		else if (strcmp(argv[i], "maximize") == 0)
			maximize = 1;
		else if (strcmp(argv[i], "fullscreen") == 0)
			fullscreen = 1;
		else if (strcmp(argv[i], "unfullscreen-unfocused") == 0)
			unfullscreen_unfocused = 1;
		else if (strcmp(argv[i], "app-id-late") == 0)
			app_id_late = 1;
		else
			return 1;
	}
	signal(SIGUSR1, on_signal);
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!wm_base) return 6;
	xdg_wm_base_add_listener(wm_base, &client_wm_base_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	if (!app_id_late) xdg_toplevel_set_app_id(toplevel, app_id);
	if (maximize) xdg_toplevel_set_maximized(toplevel);
	if (fullscreen) xdg_toplevel_set_fullscreen(toplevel, NULL);
	wl_surface_commit(surface);
	for (;;) {
		while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
		wl_display_flush(display);
		struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
		if (poll(&fd, 1, 50) > 0) {
			if (wl_display_read_events(display) != 0) return 5;
		} else {
			wl_display_cancel_read(display);
		}
		if (wl_display_dispatch_pending(display) < 0) return 5;
		if (!toggle_requested) continue;
		toggle_requested = 0;
		if (mapped) {
			/* Unmapped: the next commit without a buffer starts over. */
			mapped = 0;
			unmapped_waiting = 1;
			pending_w = pending_h = 0;
			wl_surface_attach(surface, NULL, 0, 0);
			wl_surface_commit(surface);
			printf("unmapped\n");
			fflush(stdout);
		} else {
			unmapped_waiting = 0;
			pending_w = pending_h = 0;
			xdg_toplevel_set_app_id(toplevel, app_id);
			wl_surface_commit(surface);
		}
	}
}
