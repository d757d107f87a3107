/* A client that commits a buffer to a toplevel that was never configured, a
 * protocol error; it then waits to be disconnected and exits 0 when it was. */

#include <stdio.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-shell-client-protocol.h"

/* Static, so that what the client still holds at exit stays reachable. */
static struct client_globals g;

int main(void) {
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_buffer *buffer = client_shm_buffer(g.shm, 64, 64, WL_SHM_FORMAT_ARGB8888);
	if (!buffer) return 4;

	struct wl_surface *surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_set_app_id(toplevel, "garbage");
	/* A buffer before the first configure was acknowledged. */
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_commit(surface);

	while (wl_display_dispatch(display) != -1) {
	}
	const int error = wl_display_get_error(display);
	printf("error %d\n", error);
	return error != 0 ? 0 : 1;
}
