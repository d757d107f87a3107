/* A screen locker for the tests over ext-session-lock: it locks, paints one
 * colour on every output, reports "locked" once the compositor confirms the
 * lock, and the keys it receives ("key NAME", by keysym name). With an unlock delay it
 * unlocks that many milliseconds after the confirmation (with "after-key",
 * after the first key it receives), reports "unlocked" and ends; without one
 * it stays until it is killed. A refused lock reports
 * "finished" and ends with status 3.
 *
 * With "-" for the colour it makes no lock surfaces at all.
 *
 * lock_client RRGGBB|- [UNLOCK_AFTER_MS [after-key]]
 */

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

#include "ext-session-lock-v1-client-protocol.h"
#include "client_keymap.h"
#include "shm_fill.h"

/* Registry callbacks bind the globals, and main then takes the lock and asks for a lock surface on
   each output known by then. From there the callbacks only paint surfaces or set the flags locked,
   finished and got_key. The loop in main reads those flags on each pass and decides when to unlock
   or end, so everything runs on one thread without locking. */
#define MAX_OUTPUTS 8

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct ext_session_lock_manager_v1 *manager;
static struct wl_output *outputs[MAX_OUTPUTS];
static int output_count;
static uint32_t color;
static int locked, finished;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	/* The versions are fixed, whatever the compositor advertises; wl_compositor is bound at 4
	   because wl_surface_damage_buffer needs that version. Outputs beyond MAX_OUTPUTS are skipped
	   so that the array can't overflow. */
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0)
		manager = wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1);
	else if (strcmp(interface, wl_output_interface.name) == 0 && output_count < MAX_OUTPUTS)
		outputs[output_count++] = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static void surface_configure(void *data, struct ext_session_lock_surface_v1 *lock_surface, uint32_t serial,
                              uint32_t width, uint32_t height) {
	/* The surface arrives as the listener's data, set in main. The acknowledgement has to come
	   before the commit, and the buffer takes exactly the configured size, as the protocol demands
	   of a lock surface. */
	struct wl_surface *surface = data;
	ext_session_lock_surface_v1_ack_configure(lock_surface, serial);
	struct wl_buffer *buffer = shm_fill_buffer(shm, (int)width, (int)height, color);
	if (!buffer) return;
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, (int32_t)width, (int32_t)height);
	wl_surface_commit(surface);
}

static const struct ext_session_lock_surface_v1_listener surface_listener = {surface_configure};

static void lock_locked(void *data, struct ext_session_lock_v1 *lock) {
	(void)data, (void)lock;
	locked = 1;
	printf("locked\n");
	/* Stdout is fully buffered when it is a file or a pipe, so without the flush a reader would
	   not see the line while the client runs, and a kill would lose it. */
	fflush(stdout);
}

static void lock_finished(void *data, struct ext_session_lock_v1 *lock) {
	(void)data, (void)lock;
	finished = 1;
	printf("finished\n");
	fflush(stdout);
}

static const struct ext_session_lock_v1_listener lock_listener = {lock_locked, lock_finished};

/* Never reset, and set even by a key that arrives before the lock is confirmed. */
static int got_key;

static void key_pressed(const char *name) {
	(void)name;
	got_key = 1;
}

/* The monotonic clock keeps the delay right when the wall clock is set. 12 s and 345678901 ns give
   12345. */
static long long now_ms(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr, "usage: lock_client RRGGBB|- [UNLOCK_AFTER_MS [after-key]]\n");
		return 2;
	}
	const int surfaces = strcmp(argv[1], "-") != 0;
	color = surfaces ? (uint32_t)strtoul(argv[1], NULL, 16) : 0;
	/* -1 means never unlock; 0 unlocks on the pass that sees the confirmation. */
	const int unlock_after = argc >= 3 ? atoi(argv[2]) : -1;
	const int after_key = argc >= 4 && strcmp(argv[3], "after-key") == 0;

	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 4;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* The globals are announced during this round trip, so the pointers can't be checked before
	   it. The seat may be missing. */
	wl_display_roundtrip(display);
	if (!compositor || !shm || !manager) return 5;
	if (seat) client_keymap_print_keys(seat, 0, key_pressed);

	struct ext_session_lock_v1 *lock = ext_session_lock_manager_v1_lock(manager);
	ext_session_lock_v1_add_listener(lock, &lock_listener, NULL);
	for (int i = 0; surfaces && i < output_count; ++i) {
		struct wl_surface *surface = wl_compositor_create_surface(compositor);
		struct ext_session_lock_surface_v1 *lock_surface =
			ext_session_lock_v1_get_lock_surface(lock, surface, outputs[i]);
		/* No commit follows here: the protocol forbids one before the first configure is
		   acknowledged, so surface_configure makes the first. */
		ext_session_lock_surface_v1_add_listener(lock_surface, &surface_listener, surface);
	}

	long long unlock_at = -1;
	while (!finished) {
		/* The deadline is set once, as unlock_at stays below 0 only until then. With a delay of
		   500 seen at 10000 it becomes 10500. */
		if (locked && unlock_after >= 0 && unlock_at < 0 && (!after_key || got_key))
			unlock_at = now_ms() + unlock_after;
		if (unlock_at >= 0 && now_ms() >= unlock_at) {
			ext_session_lock_v1_unlock_and_destroy(lock);
			/* Waits until the compositor has handled the unlock, so "unlocked" is not reported
			   early. */
			wl_display_roundtrip(display);
			printf("unlocked\n");
			fflush(stdout);
			return 0;
		}
		/* Requests are only queued until flushed; polling first could wait for replies to requests
		   never sent. */
		wl_display_flush(display);
		struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
		/* At 10200 with a deadline of 10500 this waits 300 ms; a deadline already past gives 0,
		   since a negative timeout would block for good. */
		const int timeout = unlock_at >= 0 ? (int)(unlock_at - now_ms() > 0 ? unlock_at - now_ms() : 0) : 100;
		if (poll(&fd, 1, timeout) < 0 && errno != EINTR) return 6;
		/* wl_display_dispatch blocks when nothing has arrived, which would overrun the deadline,
		   hence the POLLIN test. */
		if ((fd.revents & POLLIN) && wl_display_dispatch(display) == -1) return 7;
		wl_display_dispatch_pending(display);
	}
	return finished ? 3 : 0;
}
