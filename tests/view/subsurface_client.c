/* A red 400x300 window with a blue 200x150 subsurface over its middle, at
 * (100, 75), or with "corner" over its top left corner, at (0, 0); it keeps
 * that size whatever it is configured to.
 *   subsurface_client <app_id> [corner] */

#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

/* Shows two surfaces as one window: a parent with the toplevel role, painted anew at each
   configure, and a child that main paints once. The child is set up completely before the parent's
   first commit, so it is ready when the parent gets its first buffer. The globals come from two
   places, the shared helper and a registry listener of this program for the subcompositor. Each
   setup failure in main has its own exit code, and 6 means the connection ended. */
static struct client_globals g;
static struct wl_subcompositor *subcompositor;
static struct wl_surface *surface;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_subcompositor_interface.name) == 0)
		subcompositor = wl_registry_bind(registry, name, &wl_subcompositor_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	struct wl_buffer *buffer = shm_fill_buffer(g.shm, 400, 300, 0xff0000);
	if (!buffer) return;
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, 400, 300);
	wl_surface_commit(surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

int main(int argc, char **argv) {
	/* A third argument other than "corner" is refused, so the count alone decides the placement
	   below. */
	if (argc != 2 && !(argc == 3 && strcmp(argv[2], "corner") == 0)) return 1;
	const int corner = argc == 3;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* Waits for the announced globals; subcompositor is null before that. */
	wl_display_roundtrip(display);
	if (!subcompositor) return 4;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	struct wl_surface *child = wl_compositor_create_surface(g.compositor);
	struct wl_subsurface *subsurface = wl_subcompositor_get_subsurface(subcompositor, child, surface);
	/* The position belongs to the parent's state and takes effect when the parent is committed. */
	wl_subsurface_set_position(subsurface, corner ? 0 : 100, corner ? 0 : 75);
	/* Desynchronized, the child's commits do not wait for a commit of the parent. */
	wl_subsurface_set_desync(subsurface);
	struct wl_buffer *blue = shm_fill_buffer(g.shm, 200, 150, 0x0000ff);
	if (!blue) return 5;
	wl_surface_attach(child, blue, 0, 0);
	wl_surface_damage(child, 0, 0, 200, 150);
	wl_surface_commit(child);

	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &client_fixed_toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	/* Carries no buffer: it only asks for the configure on which xdg_configure paints. */
	wl_surface_commit(surface);
	while (wl_display_dispatch(display) != -1) {
	}
	return 6;
}
