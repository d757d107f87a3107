/* A window that locks or confines the pointer as soon as it is shown and
 * reports what it gets, one line each on standard output:
 *   "locked", "unlocked", "confined", "unconfined", "enter X Y",
 *   "motion X Y" (surface coordinates), "relative DX DY", "axis AXIS VALUE" and
 *   "button CODE STATE".
 * SIGUSR1 makes it destroy its constraint; "none" asks for no constraint;
 * "drag" starts a drag-and-drop of text at every button press ("dragging").
 *   constraint_client <app_id> lock|confine|none|drag [hint_x hint_y] */

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Registry callbacks fill the shared protocol objects, main builds one toplevel with its optional
   lock or confinement, and a poll loop then runs until the window is closed or the connection or
   poll fails. Input and constraint events reach the listeners, which turn them into flushed output
   lines. The window size travels from toplevel_configure through pending_w and pending_h to
   xdg_configure, which acknowledges it and draws. The signal handler only raises a flag, and the
   loop does the destroying, so no Wayland call runs inside the handler. */
static struct client_globals g;
static struct wl_seat *seat;
static struct wl_pointer *pointer;
static struct zwp_pointer_constraints_v1 *constraints;
static struct zwp_relative_pointer_manager_v1 *relative_manager;
static struct zwp_locked_pointer_v1 *locked;
static struct zwp_confined_pointer_v1 *confined;
static struct wl_surface *surface;
/* Size from the latest toplevel configure, kept until xdg_configure uses it. */
static int pending_w, pending_h;
/* A signal handler writes this while the loop reads it, hence volatile sig_atomic_t. */
static volatile sig_atomic_t release_requested;
static struct wl_data_device_manager *data_manager;
static struct wl_data_device *data_device;
static int drags;

/* With values nonzero the format must take exactly two doubles; otherwise it is printed as plain
   text and a and b are ignored. */
static void say(const char *format, double a, double b, int values) {
	if (values)
		printf(format, a, b);
	else
		fputs(format, stdout);
	/* Output to a pipe is block buffered, so without the flush a reader would not see an event
	   when it happens. */
	fflush(stdout);
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	/* Version 5 of the seat matches pointer_listener, which has handlers up to axis_discrete.
	   Binding higher would need more handlers there. */
	if (strcmp(interface, wl_seat_interface.name) == 0)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0)
		constraints = wl_registry_bind(registry, name, &zwp_pointer_constraints_v1_interface, 1);
	else if (strcmp(interface, wl_data_device_manager_interface.name) == 0)
		data_manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3);
	else if (strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
		relative_manager = wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void pointer_enter(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s, wl_fixed_t x,
                          wl_fixed_t y) {
	(void)data, (void)p, (void)serial, (void)s;
	say("enter %.1f %.1f\n", wl_fixed_to_double(x), wl_fixed_to_double(y), 1);
}

static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)p, (void)serial, (void)s;
}

static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)p, (void)time;
	say("motion %.1f %.1f\n", wl_fixed_to_double(x), wl_fixed_to_double(y), 1);
}

static void pointer_button(void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)p, (void)time;
	printf("button %u %u\n", button, state);
	fflush(stdout);
	/* Only a press starts a drag, never the release. When drags is set, main has already made sure
	   of data_manager and data_device. */
	if (!drags || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
	struct wl_data_source *source = wl_data_device_manager_create_data_source(data_manager);
	wl_data_source_offer(source, "text/plain");
	wl_data_source_set_actions(source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
	/* The serial must be that of the press, because the compositor ties the drag to the button
	   grab it began. The NULL means no icon surface. */
	wl_data_device_start_drag(data_device, source, surface, NULL, serial);
	say("dragging\n", 0, 0, 0);
}

static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)p, (void)time;
	/* The axis number is passed as a double to fit say. Axis 0 with a value of 15 prints "axis 0
	   15.0". */
	say("axis %.0f %.1f\n", axis, wl_fixed_to_double(value), 1);
}

static void pointer_frame(void *data, struct wl_pointer *p) { (void)data, (void)p; }

static void pointer_axis_source(void *data, struct wl_pointer *p, uint32_t source) {
	(void)data, (void)p, (void)source;
}

static void pointer_axis_stop(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis) {
	(void)data, (void)p, (void)time, (void)axis;
}

static void pointer_axis_discrete(void *data, struct wl_pointer *p, uint32_t axis, int32_t discrete) {
	(void)data, (void)p, (void)axis, (void)discrete;
}

/* The entries are positional and must keep the order of the protocol's events. The empty handlers
   are needed too, since libwayland aborts on an event whose handler is NULL. */
static const struct wl_pointer_listener pointer_listener = {
	pointer_enter, pointer_leave,       pointer_motion,    pointer_button,        pointer_axis,
	pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
};

static void relative_motion(void *data, struct zwp_relative_pointer_v1 *r, uint32_t hi, uint32_t lo, wl_fixed_t dx,
                            wl_fixed_t dy, wl_fixed_t udx, wl_fixed_t udy) {
	(void)data, (void)r, (void)hi, (void)lo, (void)udx, (void)udy;
	/* Prints the accelerated deltas; the unaccelerated pair is dropped. */
	say("relative %.1f %.1f\n", wl_fixed_to_double(dx), wl_fixed_to_double(dy), 1);
}

static const struct zwp_relative_pointer_v1_listener relative_listener = {relative_motion};

static void on_locked(void *data, struct zwp_locked_pointer_v1 *l) {
	(void)data, (void)l;
	say("locked\n", 0, 0, 0);
}

static void on_unlocked(void *data, struct zwp_locked_pointer_v1 *l) {
	(void)data, (void)l;
	say("unlocked\n", 0, 0, 0);
}

static const struct zwp_locked_pointer_v1_listener locked_listener = {on_locked, on_unlocked};

static void on_confined(void *data, struct zwp_confined_pointer_v1 *c) {
	(void)data, (void)c;
	say("confined\n", 0, 0, 0);
}

static void on_unconfined(void *data, struct zwp_confined_pointer_v1 *c) {
	(void)data, (void)c;
	say("unconfined\n", 0, 0, 0);
}

static const struct zwp_confined_pointer_v1_listener confined_listener = {on_confined, on_unconfined};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)data, (void)toplevel, (void)states;
	/* Only stored here: the xdg_surface configure that follows ends the sequence, and drawing
	   waits for it. */
	pending_w = width;
	pending_h = height;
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
	/* A dimension of zero leaves the choice to the client, and each is decided alone: 0 by 0 gives
	   400 by 300, 640 by 0 gives 640 by 300. */
	const int width = pending_w > 0 ? pending_w : 400;
	const int height = pending_h > 0 ? pending_h : 300;
	struct wl_buffer *buffer = client_shm_buffer(g.shm, width, height, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) exit(4);
	/* The first attach and commit map the window, which is allowed only after the first configure
	   has been acknowledged. */
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage(surface, 0, 0, width, height);
	wl_surface_commit(surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

static void on_release(int signal) {
	(void)signal;
	release_requested = 1;
}

int main(int argc, char **argv) {
	/* The hint is a pair, so one coordinate alone is refused. */
	if (argc != 3 && argc != 5) return 1;
	/* Any word other than these three, "none" included, leaves all the flags at zero and the
	   window without a constraint. */
	const int lock = strcmp(argv[2], "lock") == 0;
	const int confine = strcmp(argv[2], "confine") == 0;
	drags = strcmp(argv[2], "drag") == 0;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* The round trip lets registry_global see the globals already announced, so the pointers can
	   be tested right after it. */
	wl_display_roundtrip(display);
	if (!seat || !constraints || !relative_manager) return 5;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);
	/* The data device manager is required for "drag" alone; the other modes run without it. */
	if (drags) {
		if (!data_manager) return 5;
		data_device = wl_data_device_manager_get_data_device(data_manager, seat);
	}
	pointer = wl_seat_get_pointer(seat);
	wl_pointer_add_listener(pointer, &pointer_listener, NULL);
	struct zwp_relative_pointer_v1 *relative =
		zwp_relative_pointer_manager_v1_get_relative_pointer(relative_manager, pointer);
	zwp_relative_pointer_v1_add_listener(relative, &relative_listener, NULL);

	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, argv[1]);
	/* The constraint is requested before the window can be mapped, so it is in place when the
	   pointer first enters. The NULL region stands for the whole surface, and the persistent
	   lifetime lets the constraint become active again after it was lost, so its lines can repeat. */
	if (lock) {
		locked = zwp_pointer_constraints_v1_lock_pointer(constraints, surface, pointer, NULL,
		                                                 ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
		zwp_locked_pointer_v1_add_listener(locked, &locked_listener, NULL);
		/* The hint is pending state that takes effect with the next surface commit, here the one
		   below. With "confine" the two numbers are accepted but unused. */
		if (argc == 5)
			zwp_locked_pointer_v1_set_cursor_position_hint(locked, wl_fixed_from_double(atof(argv[3])),
			                                               wl_fixed_from_double(atof(argv[4])));
	} else if (confine) {
		confined = zwp_pointer_constraints_v1_confine_pointer(constraints, surface, pointer, NULL,
		                                                      ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
		zwp_confined_pointer_v1_add_listener(confined, &confined_listener, NULL);
	}
	/* This commit carries no buffer: it asks for the first configure, and xdg_configure does the
	   drawing. */
	wl_surface_commit(surface);
	/* Until this line runs SIGUSR1 has its default action and ends the process. */
	signal(SIGUSR1, on_release);

	struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
	for (;;) {
		/* Setting the pointers to NULL keeps a second signal from destroying a proxy twice. The
		   line "released" is printed even if there was no constraint. */
		if (release_requested) {
			release_requested = 0;
			if (locked) zwp_locked_pointer_v1_destroy(locked);
			if (confined) zwp_confined_pointer_v1_destroy(confined);
			locked = NULL;
			confined = NULL;
			say("released\n", 0, 0, 0);
		}
		while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
		/* Sends the requests queued so far, the destroy above among them. Without it poll could
		   wait for answers to requests that never left. */
		wl_display_flush(display);
		/* A signal that lands between the flag check and poll does not interrupt the wait, so the
		   50 ms limit bounds how late it is noticed. One that lands during poll gives EINTR, which
		   is no failure. */
		if (poll(&fd, 1, 50) < 0 && errno != EINTR) return 6;
		/* Each successful prepare_read must be followed by a read or a cancel, so the branch
		   without data cancels. */
		if (fd.revents & POLLIN) {
			if (wl_display_read_events(display) < 0) return 0;
		} else {
			wl_display_cancel_read(display);
		}
		/* Runs the listeners for what was just read. A lost connection counts as a normal end,
		   with status 0. */
		if (wl_display_dispatch_pending(display) < 0) return 0;
	}
}
