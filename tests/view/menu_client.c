/* A window with an open menu and an open submenu, the way an application
 * shows a menu bar's menu and one of its cascades: a 400 x 300 blue window,
 * a 150 x 100 green menu at (20, 20) of the window and a 120 x 80 red
 * submenu at (100, 40) of the menu. It prints "mapped" once all three are
 * drawn and stays until the compositor closes the window.
 * With a margin the window's buffer is that much larger on every side, the
 * way a client draws its own shadow, and its geometry begins inside it; the
 * menu is then 1000 wide and may slide sideways to stay on the screen.
 * With "translucent" the window's right half is yellow and only the menu
 * opens, half-transparent white across the middle of the window at (130,
 * 20); the menu then reports each buffer scale it is told ("menu scale N")
 * and when it first draws ("menu drawn").
 * With "grab" only the window opens; each press of the left button on it
 * while no menu is open opens the menu with a grab of the pointer and the
 * keyboard, as a menu bar's menu does. It prints "menu shown" once the menu
 * is drawn and "menu done" when the compositor dismisses it, and then
 * destroys it.
 *   menu_client <app_id> [margin | translucent | grab] */

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "fractional-scale-v1-client-protocol.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

struct part {
	struct wl_surface *surface;
	struct xdg_surface *xdg;
	struct xdg_popup *popup;
	int width, height;
	uint32_t rgb;
	int configured;
};

static struct client_globals g;
static struct wp_fractional_scale_manager_v1 *scales;
static int translucent;
static int grabbing;
static struct wl_seat *seat;
static struct part window = {.width = 400, .height = 300, .rgb = 0x0000ff};
static struct part menu = {.width = 150, .height = 100, .rgb = 0x00ff00};
static struct part submenu = {.width = 120, .height = 80, .rgb = 0xff0000};
static int margin;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
		scales = wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void preferred_scale(void *data, struct wp_fractional_scale_v1 *scale, uint32_t value) {
	(void)data, (void)scale;
	printf("menu scale %g\n", value / 120.0);
	fflush(stdout);
}

static const struct wp_fractional_scale_v1_listener scale_listener = {preferred_scale};

/* The translucent parts: the window blue on the left and yellow on the
 * right, the menu white at half alpha (premultiplied). */
static struct wl_buffer *probe_buffer(const struct part *part) {
	const int stride = part->width * 4;
	const size_t size = (size_t)stride * (size_t)part->height;
	int fd = memfd_create("menu-probe", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, (off_t)size) < 0) return NULL;
	uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) return NULL;
	const int is_menu = part == &menu;
	for (int y = 0; y < part->height; ++y)
		for (int x = 0; x < part->width; ++x)
			pixels[y * part->width + x] = is_menu               ? 0x80808080u
			                              : x < part->width / 2 ? 0xff0000ffu
			                                                    : 0xffffff00u;
	munmap(pixels, size);
	struct wl_shm_pool *pool = wl_shm_create_pool(g.shm, fd, (int32_t)size);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, part->width, part->height, stride,
	                                                     is_menu ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	return buffer;
}

static void surface_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	struct part *part = data;
	xdg_surface_ack_configure(xdg, serial);
	const int border = part == &window ? margin : 0;
	const int width = part->width + 2 * border, height = part->height + 2 * border;
	struct wl_buffer *buffer = translucent ? probe_buffer(part) : shm_fill_buffer(g.shm, width, height, part->rgb);
	if (!buffer) exit(1);
	if (border > 0) xdg_surface_set_window_geometry(xdg, border, border, part->width, part->height);
	wl_surface_attach(part->surface, buffer, 0, 0);
	wl_surface_damage_buffer(part->surface, 0, 0, width, height);
	wl_surface_commit(part->surface);
	if (translucent && part == &menu && !part->configured) {
		printf("menu drawn\n");
		fflush(stdout);
	}
	if (grabbing && part == &menu && !part->configured) {
		printf("menu shown\n");
		fflush(stdout);
	}
	part->configured = 1;
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

static void popup_configure(void *data, struct xdg_popup *popup, int32_t x, int32_t y, int32_t width, int32_t height) {
	(void)data, (void)popup, (void)x, (void)y, (void)width, (void)height;
}

static void popup_done(void *data, struct xdg_popup *popup) {
	struct part *part = data;
	(void)popup;
	if (!grabbing) return;
	printf("menu done\n");
	fflush(stdout);
	xdg_popup_destroy(part->popup);
	xdg_surface_destroy(part->xdg);
	wl_surface_destroy(part->surface);
	part->popup = NULL;
	part->surface = NULL;
	part->configured = 0;
}

static void popup_repositioned(void *data, struct xdg_popup *popup, uint32_t token) {
	(void)data, (void)popup, (void)token;
}

static const struct xdg_popup_listener popup_listener = {popup_configure, popup_done, popup_repositioned};

static void make_surface(struct part *part) {
	part->surface = wl_compositor_create_surface(g.compositor);
	if (part == &menu && scales)
		wp_fractional_scale_v1_add_listener(
			wp_fractional_scale_manager_v1_get_fractional_scale(scales, part->surface), &scale_listener,
			NULL);
	part->xdg = xdg_wm_base_get_xdg_surface(g.wm_base, part->surface);
	xdg_surface_add_listener(part->xdg, &surface_listener, part);
}

/* A popup of `parent` at (x, y) of the parent's geometry; with a serial
 * other than 0 it grabs the seat for the press of that serial. */
static void open_popup(struct part *part, struct part *parent, int x, int y, uint32_t grab_serial) {
	make_surface(part);
	struct xdg_positioner *positioner = xdg_wm_base_create_positioner(g.wm_base);
	xdg_positioner_set_size(positioner, part->width, part->height);
	xdg_positioner_set_anchor_rect(positioner, x, y, 1, 1);
	xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
	xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
	if (margin > 0)
		xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X);
	part->popup = xdg_surface_get_popup(part->xdg, parent->xdg, positioner);
	xdg_popup_add_listener(part->popup, &popup_listener, part);
	xdg_positioner_destroy(positioner);
	if (grab_serial != 0) xdg_popup_grab(part->popup, seat, grab_serial);
	wl_surface_commit(part->surface);
}

/* The pointer of "grab": a left press on the window opens the menu. */

static struct wl_surface *pointer_surface;

static void pointer_enter(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *surface,
                          wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)pointer, (void)serial, (void)x, (void)y;
	pointer_surface = surface;
}

static void pointer_leave(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *surface) {
	(void)data, (void)pointer, (void)serial, (void)surface;
	pointer_surface = NULL;
}

static void pointer_motion(void *data, struct wl_pointer *pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)pointer, (void)time, (void)x, (void)y;
}

static void pointer_button(void *data, struct wl_pointer *pointer, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)pointer, (void)time;
	if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
	if (pointer_surface != window.surface || menu.surface) return;
	open_popup(&menu, &window, 20, 20, serial);
}

static void pointer_axis(void *data, struct wl_pointer *pointer, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)pointer, (void)time, (void)axis, (void)value;
}

static const struct wl_pointer_listener pointer_listener = {pointer_enter, pointer_leave, pointer_motion,
                                                            pointer_button, pointer_axis};

static int dispatch_until(struct wl_display *display, const int *flag) {
	while (!*flag)
		if (wl_display_dispatch(display) < 0) return -1;
	return 0;
}

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: menu_client <app_id> [margin | translucent]\n");
		return 2;
	}
	translucent = argc > 2 && strcmp(argv[2], "translucent") == 0;
	grabbing = argc > 2 && strcmp(argv[2], "grab") == 0;
	if (argc > 2 && !translucent && !grabbing) {
		margin = atoi(argv[2]);
		if (margin > 0) menu.width = 1000;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display || client_globals_bind(display, &g) != 0) return 1;
	if (translucent || grabbing) {
		struct wl_registry *registry = wl_display_get_registry(display);
		wl_registry_add_listener(registry, &registry_listener, NULL);
		wl_display_roundtrip(display);
	}
	if (grabbing) {
		if (!seat) return 1;
		wl_pointer_add_listener(wl_seat_get_pointer(seat), &pointer_listener, NULL);
	}
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	make_surface(&window);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(window.xdg);
	xdg_toplevel_add_listener(toplevel, &client_fixed_toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	wl_surface_commit(window.surface);
	if (dispatch_until(display, &window.configured) != 0) return 1;

	if (!grabbing) {
		open_popup(&menu, &window, translucent ? 130 : 20, 20, 0);
		if (dispatch_until(display, &menu.configured) != 0) return 1;
	}
	if (!translucent && !grabbing) {
		open_popup(&submenu, &menu, 100, 40, 0);
		if (dispatch_until(display, &submenu.configured) != 0) return 1;
	}
	wl_display_roundtrip(display);
	printf("mapped\n");
	fflush(stdout);
	while (wl_display_dispatch(display) >= 0) {
	}
	return 0;
}
