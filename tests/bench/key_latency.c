/* The time from a key a virtual keyboard sends to the focused window's
 * wl_keyboard.key, on CLOCK_MONOTONIC. The window and the virtual keyboard
 * are this program's own.
 *   key_latency <keys>
 * Prints "key <median ms> p99 <ms>" after that many presses (each followed
 * by its release). */

#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "client_globals.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#define SIZE 128
#define MAX_KEYS 4096

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct xdg_wm_base *wm_base;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
static struct wl_keyboard *keyboard;
static int configured, focused;
/* Wayland knows 0 for released and 1 for pressed, so 2 means that no key event has come since the
   last send. */
static uint32_t last_key_state = 2;
static double last_key_ms;

/* Sending and receiving read this same clock, so their difference needs no correction. */
static double now_ms(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void keymap(void *data, struct wl_keyboard *k, uint32_t format, int32_t fd, uint32_t size) {
	(void)data, (void)k, (void)format, (void)size;
	/* The descriptor belongs to the client once the event arrives; the text itself is not needed. */
	close(fd);
}
static void enter(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s, struct wl_array *keys) {
	(void)data, (void)k, (void)serial, (void)s, (void)keys;
	focused = 1;
}
static void leave(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)k, (void)serial, (void)s;
	focused = 0;
}
static void key(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t time, uint32_t code, uint32_t state) {
	(void)data, (void)k, (void)serial, (void)time;
	/* Other keys must neither end the wait in send_key nor overwrite its time. */
	if (code != KEY_A) return;
	/* Taken before the state is stored, as the event is handled; the event's own time argument is
	   not used. */
	last_key_ms = now_ms();
	last_key_state = state;
}
static void modifiers(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t d, uint32_t la, uint32_t lo,
                      uint32_t g) {
	(void)data, (void)k, (void)serial, (void)d, (void)la, (void)lo, (void)g;
}
static void repeat_info(void *data, struct wl_keyboard *k, int32_t rate, int32_t delay) {
	(void)data, (void)k, (void)rate, (void)delay;
}

/* The entries follow the protocol's event order. The seat is bound at version 5, where repeat_info
   can arrive, and libwayland aborts on an event whose entry is null, so even the empty handlers
   are needed. */
static const struct wl_keyboard_listener keyboard_listener = {keymap, enter, leave, key, modifiers, repeat_info};

static void capabilities(void *data, struct wl_seat *s, uint32_t caps) {
	(void)data;
	/* Capabilities can be announced more than once; the check keeps a second wl_keyboard from
	   being made, which would report every key twice. */
	if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
		keyboard = wl_seat_get_keyboard(s);
		wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
	}
}
static void seat_name(void *data, struct wl_seat *s, const char *name) { (void)data, (void)s, (void)name; }

static const struct wl_seat_listener seat_listener = {capabilities, seat_name};

static void xdg_configure(void *data, struct xdg_surface *surf, uint32_t serial) {
	(void)data;
	/* The acknowledgement has to come before the commit that attaches the first buffer. */
	xdg_surface_ack_configure(surf, serial);
	configured = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

/* What the shared helper does not bind: the seat and the virtual keyboards. */
static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	/* With several seats the first one announced is used for both the virtual keyboard and the
	   focus. */
	if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
		keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* A memory file holding the text of the default keymap; its size in `size`. */
static int keymap_file(uint32_t *size) {
	/* A failed step passes NULL on to the next, so one path frees whatever was made; the release
	   functions accept NULL. */
	struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	struct xkb_keymap *map = context ? xkb_keymap_new_from_names(context, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
	char *text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
	int fd = -1;
	if (text) {
		*size = (uint32_t)strlen(text) + 1;
		/* The size counts the terminating zero, which the keymap format includes. */
		fd = memfd_create("key-latency-keymap", MFD_CLOEXEC);
		/* A short write counts as failure, since the compositor would otherwise map an incomplete
		   keymap. */
		if (fd >= 0 && write(fd, text, *size) != (ssize_t)*size) {
			close(fd);
			fd = -1;
		}
	}
	free(text);
	xkb_keymap_unref(map);
	xkb_context_unref(context);
	return fd;
}

static int compare(const void *a, const void *b) {
	const double x = *(const double *)a, y = *(const double *)b;
	/* Gives -1, 0 or 1. Returning x - y as an int would turn 0.3 ms into 0 and break the order. */
	return (x > y) - (x < y);
}

/* Sends the key in `state` and waits for it; the latency in ms, or -1. */
static double send_key(struct wl_display *display, struct zwp_virtual_keyboard_v1 *virtual_keyboard,
                       uint32_t state) {
	/* Cleared before the request goes out, so that the state left by an earlier key cannot end the
	   wait. */
	last_key_state = 2;
	const double sent = now_ms();
	zwp_virtual_keyboard_v1_key(virtual_keyboard, (uint32_t)sent, KEY_A, state);
	wl_display_flush(display);
	while (last_key_state != state) {
		if (wl_display_dispatch(display) < 0) return -1;
		if (now_ms() - sent > 2000.0) return -1;
	}
	/* The handler's time is used rather than the time the loop ends, which leaves out the rest of
	   the dispatch. */
	return last_key_ms - sent;
}

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: key_latency <keys>\n");
		return 1;
	}
	/* Text that is no number gives 0 and so becomes 1, and 5000 becomes 4096. The upper bound
	   keeps the count within the samples array. */
	int keys = atoi(argv[1]);
	if (keys < 1) keys = 1;
	if (keys > MAX_KEYS) keys = MAX_KEYS;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	struct client_globals globals = {0};
	/* Kept until the seat and the virtual keyboard manager have been looked for too, so one
	   message covers them all. */
	const int missing = client_globals_bind(display, &globals);
	compositor = globals.compositor;
	shm = globals.shm;
	wm_base = globals.wm_base;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (missing || !seat || !keyboard_manager) {
		fprintf(stderr, "key_latency: the compositor lacks a global this needs\n");
		return 3;
	}
	xdg_wm_base_add_listener(wm_base, &client_wm_base_listener, NULL);
	wl_seat_add_listener(seat, &seat_listener, NULL);

	/* The virtual keyboard first: a seat without a keyboard has no focus to give. */
	struct zwp_virtual_keyboard_v1 *virtual_keyboard =
		zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
	uint32_t size = 0;
	int fd = keymap_file(&size);
	if (fd < 0) return 4;
	zwp_virtual_keyboard_v1_keymap(virtual_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
	/* libwayland duplicates a descriptor when it queues the request, so this copy can be closed
	   before the flush. */
	close(fd);
	/* Lets the seat announce its keyboard, so that capabilities() can bind it before the window
	   opens. */
	wl_display_roundtrip(display);

	/* 128 * 4 = 512 bytes a row and 65536 in all. The file is never painted: its zeros make a
	   black window. */
	const int stride = SIZE * 4;
	int shm_fd = memfd_create("key-latency", MFD_CLOEXEC);
	if (shm_fd < 0 || ftruncate(shm_fd, stride * SIZE) < 0) return 4;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, shm_fd, stride * SIZE);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, SIZE, SIZE, stride, WL_SHM_FORMAT_XRGB8888);
	struct wl_surface *surface = wl_compositor_create_surface(compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_set_app_id(toplevel, "key-latency");
	/* The first commit carries no buffer. It asks for the configure event, and attaching a buffer
	   before that is a protocol error. */
	wl_surface_commit(surface);
	while (!configured)
		if (wl_display_dispatch(display) < 0) return 5;
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, SIZE, SIZE);
	wl_surface_commit(surface);
	/* Focus can come only once the window is mapped by the commit above, so the ten seconds start
	   here. */
	const double wait_from = now_ms();
	while (!focused) {
		if (wl_display_dispatch(display) < 0) return 5;
		if (now_ms() - wait_from > 10000.0) {
			fprintf(stderr, "key_latency: the window got no keyboard focus\n");
			return 6;
		}
	}

	/* The window's opening (an animation where the compositor has one)
	 * and the closing of the windows before it end before the first key is
	 * timed: a key measures the way to a settled window. */
	const struct timespec settle = {0, 10 * 1000 * 1000};
	for (const double focused_at = now_ms(); now_ms() - focused_at < 600.0;) {
		/* Round trips instead of one long sleep keep events handled while the window settles. */
		if (wl_display_roundtrip(display) < 0) return 5;
		nanosleep(&settle, NULL);
	}

	static double samples[MAX_KEYS];
	int count = 0;
	/* The gap of 8 ms after each release separates one key from the next. */
	const struct timespec pause = {0, 8 * 1000 * 1000};
	for (int i = 0; i < keys; i++) {
		const double pressed = send_key(display, virtual_keyboard, WL_KEYBOARD_KEY_STATE_PRESSED);
		/* A press that fails or times out gives no sample, but its release is still sent so that
		   the key does not stay down. */
		if (pressed >= 0) samples[count++] = pressed;
		/* A lost release ends the run; the samples taken so far are still reported. */
		if (send_key(display, virtual_keyboard, WL_KEYBOARD_KEY_STATE_RELEASED) < 0) break;
		nanosleep(&pause, NULL);
	}
	/* Without samples there is no element to index below. */
	if (count == 0) return 7;
	qsort(samples, (size_t)count, sizeof(*samples), compare);
	/* For 100 samples the median is element 50, the upper of the middle two, and p99 is element
	   98: 0.99 * 99 + 0.5 = 98.51, cut to a whole number. For a single sample both are element 0. */
	printf("key %.3f p99 %.3f\n", samples[count / 2], samples[(int)(0.99 * (count - 1) + 0.5)]);
	return 0;
}
