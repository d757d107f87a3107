/* A client that commits a buffer to a toplevel that was never configured, a
 * protocol error; it then waits to be disconnected and exits 0 when it was. */

#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data;
	(void)version;
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data;
	(void)registry;
	(void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

int main(void) {
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!compositor || !shm || !wm_base) return 3;

	const int width = 64, height = 64, stride = width * 4;
	int fd = memfd_create("garbage", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, stride * height) < 0) return 4;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, stride * height);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);

	struct wl_surface *surface = wl_compositor_create_surface(compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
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
