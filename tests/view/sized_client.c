/* A window with size limits that draws at whatever size it is configured
 * to, but never below its minimum or above a non-zero maximum. With
 * "activate" it asks, once it has lost the activated state, to be activated
 * again with a token that no input event backs.
 *   sized_client <app_id> <min_w> <min_h> <max_w> <max_h> [activate] */

#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Configure events drive the drawing. The toplevel handler stores the suggested size and follows
   the activated state, and the surface handler that runs after it acknowledges, limits the size
   and commits a buffer of that size. The handlers get no user data, so what they share with main
   lies in these file-level variables. The loop in main dispatches events until the connection
   fails, and asks for activation at most once. Exit codes tell the failing step; 0 follows a close
   request. */
static struct client_globals g;
static struct wl_surface *surface;
static int min_w, min_h, max_w, max_h;
static int pending_w, pending_h;
static struct xdg_activation_v1 *activation;
static int was_activated, lost_activation;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
		activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void token_done(void *data, struct xdg_activation_token_v1 *token, const char *text) {
	(void)data;
	/* Runs when the compositor hands out the token text, which names this request to it. The token
	   object has no further use after that, and nothing else destroys it. */
	xdg_activation_v1_activate(activation, text, surface);
	xdg_activation_token_v1_destroy(token);
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

static int limit(int value, int fallback, int min, int max) {
	/* A configure size of 0 leaves the choice to the client, hence the fallback. The maximum is
	   applied last, so it wins over a larger minimum, and 0 means no maximum. With fallback 400,
	   min 200 and max 500, a value of 0 gives 400, 100 gives 200 and 900 gives 500. */
	if (value <= 0) value = fallback;
	if (value < min) value = min;
	if (max > 0 && value > max) value = max;
	return value;
}

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)data, (void)toplevel;
	/* Only stored here: the xdg_surface configure that ends the sequence does the drawing. */
	pending_w = width;
	pending_h = height;
	int activated = 0;
	uint32_t *state;
	/* The array lists only the states that are set, so a missing entry means not activated. */
	wl_array_for_each(state, states) activated |= *state == XDG_TOPLEVEL_STATE_ACTIVATED;
	/* Tested before the line below updates the flag. As was_activated never goes back to 0,
	   configures before the first activation do not count as a loss. */
	if (was_activated && !activated) lost_activation = 1;
	was_activated |= activated;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height) {
	(void)data, (void)toplevel, (void)width, (void)height;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *caps) {
	(void)data, (void)toplevel, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	/* The acknowledgement has to come before the commit that answers this configure. */
	xdg_surface_ack_configure(xdg, serial);
	const int width = limit(pending_w, 400, min_w, max_w);
	const int height = limit(pending_h, 300, min_h, max_h);
	struct wl_buffer *buffer = client_shm_buffer(g.shm, width, height, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) exit(4);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, width, height);
	wl_surface_commit(surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	if (argc != 6 && argc != 7) return 1;
	int activate = argc == 7 && strcmp(argv[6], "activate") == 0;
	min_w = atoi(argv[2]);
	min_h = atoi(argv[3]);
	max_w = atoi(argv[4]);
	max_h = atoi(argv[5]);
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	if (activate) {
		struct wl_registry *registry = wl_display_get_registry(display);
		wl_registry_add_listener(registry, &registry_listener, NULL);
		/* The globals are announced only in answer to the registry request, so activation stays
		   null until this returns. */
		wl_display_roundtrip(display);
		if (!activation) return 6;
	}
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	xdg_toplevel_set_min_size(toplevel, min_w, min_h);
	xdg_toplevel_set_max_size(toplevel, max_w, max_h);
	/* A first commit without a buffer asks for the initial configure; attaching one before that is
	   a protocol error. */
	wl_surface_commit(surface);
	while (wl_display_dispatch(display) != -1) {
		if (activate && lost_activation) {
			/* Cleared first, because lost_activation stays set and would start another request
			   after each later dispatch. */
			activate = 0;
			struct xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(activation);
			xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
			xdg_activation_token_v1_commit(token);
			wl_display_flush(display);
		}
	}
	return 5;
}
