/* What the small test clients need of a compositor: its globals, bound after
 * one roundtrip, and a shared-memory buffer. */
#ifndef BRIVEL_TESTS_VIEW_CLIENT_GLOBALS_H
#define BRIVEL_TESTS_VIEW_CLIENT_GLOBALS_H

#include <stdint.h>

#include <wayland-client.h>

struct xdg_toplevel_listener;
struct xdg_wm_base_listener;

struct client_globals {
	struct wl_compositor *compositor;
	struct wl_shm *shm;
	struct xdg_wm_base *wm_base;
	struct wp_presentation *presentation; /* NULL when not offered */
};

/* Binds the globals offered; nonzero when compositor, shm or xdg_wm_base is missing. */
int client_globals_bind(struct wl_display *display, struct client_globals *globals);

/* Answers the compositor's pings. */
extern const struct xdg_wm_base_listener client_wm_base_listener;

/* For windows that keep a size of their own: it ignores configures, bounds
 * and capabilities, and ends the program (status 0) when the window is closed. */
extern const struct xdg_toplevel_listener client_fixed_toplevel_listener;

/* A width x height buffer of the format in a fresh memory file; NULL on failure. */
struct wl_buffer *client_shm_buffer(struct wl_shm *shm, int width, int height, uint32_t format);

#endif
