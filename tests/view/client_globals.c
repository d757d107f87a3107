/*
 * Gets a small test client started on a compositor. Binding listens to the registry for one
 * blocking roundtrip and stores the matching proxies in the caller's struct, whose shm member can
 * then be used to make a buffer. The two exported listeners are not attached here: the caller adds
 * them to its own xdg_wm_base and toplevel.
 */
#include "client_globals.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "presentation-time-client-protocol.h"
#include "xdg-shell-client-protocol.h"

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	xdg_wm_base_pong(base, serial);
}

const struct xdg_wm_base_listener client_wm_base_listener = {ping};

static void fixed_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                            struct wl_array *states) {
	(void)data, (void)toplevel, (void)width, (void)height, (void)states;
}

static void fixed_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	exit(0);
}

/* Sent from version 4 of xdg_toplevel on, so a toplevel made from the version 1 base bound below
   never gets it. */
static void fixed_bounds(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height) {
	(void)data, (void)toplevel, (void)width, (void)height;
}

static void fixed_capabilities(void *data, struct xdg_toplevel *toplevel, struct wl_array *caps) {
	(void)data, (void)toplevel, (void)caps;
}

const struct xdg_toplevel_listener client_fixed_toplevel_listener = {fixed_configure, fixed_close, fixed_bounds,
                                                                     fixed_capabilities};

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	struct client_globals *globals = data;
	(void)version;
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		globals->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		globals->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		globals->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
	else if (strcmp(interface, wp_presentation_interface.name) == 0)
		globals->presentation = wl_registry_bind(registry, name, &wp_presentation_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* The struct must come in zeroed: only interfaces that are announced get written, and the result
   is read from the pointers. */
int client_globals_bind(struct wl_display *display, struct client_globals *globals) {
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, globals);
	/* The registry's initial announcements arrive before the roundtrip's reply, so global_added
	   has run for each of them by the next line. */
	wl_display_roundtrip(display);
	return !globals->compositor || !globals->shm || !globals->wm_base;
}

struct wl_buffer *client_shm_buffer(struct wl_shm *shm, int width, int height, uint32_t format) {
	/* Four bytes a pixel, so the format must be a 32-bit one: 250x200 gives a stride of 1000 and a
	   file of 200000 bytes. */
	const int stride = width * 4;
	int fd = memfd_create("test-client", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, stride * height) < 0) return NULL;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, stride * height);
	return wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
}
