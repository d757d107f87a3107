/* Test peer for the keyboard protocols. Every line it prints is flushed.
 *
 * keyboard_client inhibit
 *   A window (app id "inhibitor") that asks for keyboard shortcuts to be
 *   inhibited while it has focus; prints "active" and "inactive" as the
 *   inhibitor changes and "key NAME" for every key it is sent.
 * keyboard_client text
 *   A window (app id "text-field") with an enabled text input whose cursor
 *   rectangle is (20, 30, 5, 10); prints "preedit TEXT BEGIN END",
 *   "commit TEXT" and "delete BEFORE AFTER" as they arrive.
 * keyboard_client log
 *   A window (app id "key-log") that prints every keyboard event by evdev
 *   code: "enter CODE..." (the keys it is told are held), "leave",
 *   "key CODE 1" for a press and "key CODE 0" for a release.
 * keyboard_client mods
 *   The same window, which also prints every modifier state it is sent:
 *   "modifiers DEPRESSED LATCHED LOCKED GROUP".
 * keyboard_client grab
 *   An input method that grabs the keyboard and prints "grab key CODE" for
 *   every key pressed that the grab receives, "grab release CODE" for every
 *   release.
 * keyboard_client im [TEXT [PREEDIT [POPUP_W POPUP_H]]]
 *   An input method: prints "unavailable" when another one is in use and
 *   ends with status 3; otherwise prints "activate" and "deactivate", and on
 *   each activation sends PREEDIT and commits TEXT (each when given and not
 *   "-").
 *   With a popup size it shows a popup surface and prints
 *   "rectangle X Y W H" for each text input rectangle.
 */

#include <errno.h>
#include <stdarg.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_keymap.h"
#include "input-method-unstable-v2-client-protocol.h"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "shm_fill.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* These globals are filled by global_added during the roundtrip in main and stay NULL when the
   compositor does not offer the interface. main requires the first four in every mode and checks a
   manager only in the mode that needs it. */
static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct xdg_wm_base *wm_base;
static struct zwp_keyboard_shortcuts_inhibit_manager_v1 *inhibit_manager;
static struct zwp_text_input_manager_v3 *text_input_manager;
static struct zwp_input_method_manager_v2 *input_method_manager;
/* Ends the loop in main when nonzero: 1 after the window is closed, 3 when the input method is
   refused. Only 3 is passed on as the exit status; 1 becomes 0. */
static int done;

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Prints one line and flushes it at once. stdout is fully buffered when it goes to a file or a
   pipe, so without the flush a reader would see nothing until the buffer fills or the program
   ends. */
static void say(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
	putchar('\n');
	fflush(stdout);
}

/* Called once for each global the compositor announces. The versions asked for matter to the code
   below: wl_surface_damage_buffer needs wl_compositor 4, and the keyboard's repeat event exists
   from wl_seat 4 on. */
static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
	else if (strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0)
		inhibit_manager =
			wl_registry_bind(registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1);
	else if (strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0)
		text_input_manager = wl_registry_bind(registry, name, &zwp_text_input_manager_v3_interface, 1);
	else if (strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0)
		input_method_manager = wl_registry_bind(registry, name, &zwp_input_method_manager_v2_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* The window ------------------------------------------------------------- */

static struct wl_surface *window_surface;

static void wm_ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	/* A client that leaves pings unanswered may be treated as hung by the compositor. */
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_listener = {wm_ping};

/* Draws the window in answer to a configure. The first call maps it, since an xdg surface may not
   get a buffer before its first configure. The size is a fixed 300 by 200, whatever
   toplevel_configure was told. If no buffer can be made, the configure is acknowledged but nothing
   is committed. */
static void xdg_surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
	(void)data;
	/* The acknowledgement has to come before the commit that answers this configure. */
	xdg_surface_ack_configure(xdg_surface, serial);
	struct wl_buffer *buffer = shm_fill_buffer(shm, 300, 200, 0x3060a0);
	if (!buffer) return;
	wl_surface_attach(window_surface, buffer, 0, 0);
	wl_surface_damage_buffer(window_surface, 0, 0, 300, 200);
	wl_surface_commit(window_surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h,
                               struct wl_array *states) {
	(void)data, (void)toplevel, (void)w, (void)h, (void)states;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	/* The loop in main sees this after its current pass, so events already being dispatched are
	   still handled and printed. */
	done = 1;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close};

/* Builds the window up to its first commit and returns without waiting; it appears later, when the
   loop in main dispatches the configure. window_surface is set from here on, which the inhibit
   mode relies on. */
static void make_window(const char *app_id) {
	xdg_wm_base_add_listener(wm_base, &wm_listener, NULL);
	window_surface = wl_compositor_create_surface(compositor);
	struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, window_surface);
	xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, app_id);
	/* This commit carries no buffer on purpose: it asks the compositor for the first configure,
	   and xdg_surface_configure then attaches the pixels. */
	wl_surface_commit(window_surface);
}

/* log ---------------------------------------------------------------------- */

static void log_keymap(void *data, struct wl_keyboard *kb, uint32_t format, int32_t fd, uint32_t size) {
	(void)data, (void)kb, (void)format, (void)size;
	/* The descriptor belongs to the receiver, so it is closed even though the keymap is not read;
	   otherwise each keymap event would leak one. */
	close(fd);
}

/* Prints the held keys on the same line, so it writes piece by piece instead of using say, which
   ends the line. With keys 30 and 42 held the line is "enter 30 42"; with none it is just "enter". */
static void log_enter(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *s,
                      struct wl_array *keys) {
	(void)data, (void)kb, (void)serial, (void)s;
	printf("enter");
	uint32_t *key;
	wl_array_for_each(key, keys) printf(" %u", *key);
	putchar('\n');
	fflush(stdout);
}

static void log_leave(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)kb, (void)serial, (void)s;
	say("leave");
}

static void log_key(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t time, uint32_t key, uint32_t state) {
	(void)data, (void)kb, (void)serial, (void)time;
	/* The state is printed as the protocol's number, 1 for pressed and 0 for released: pressing
	   key 28 gives "key 28 1". */
	say("key %u %u", key, state);
}

/* Tells the mods mode from the log mode, which share one listener. main sets it before the
   listener is added, so the first modifiers event is already printed. */
static int log_mods;

static void log_modifiers(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t depressed, uint32_t latched,
                          uint32_t locked, uint32_t group) {
	(void)data, (void)kb, (void)serial;
	if (log_mods) say("modifiers %u %u %u %u", depressed, latched, locked, group);
}

/* Empty but needed: libwayland aborts the program when an event arrives whose listener entry is
   NULL. The same holds for the other empty handlers here. */
static void log_repeat(void *data, struct wl_keyboard *kb, int32_t rate, int32_t delay) {
	(void)data, (void)kb, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener log_listener = {log_keymap, log_enter,     log_leave,
                                                         log_key,    log_modifiers, log_repeat};

/* inhibit ------------------------------------------------------------------ */

static void inhibitor_active(void *data, struct zwp_keyboard_shortcuts_inhibitor_v1 *inhibitor) {
	(void)data, (void)inhibitor;
	say("active");
}

static void inhibitor_inactive(void *data, struct zwp_keyboard_shortcuts_inhibitor_v1 *inhibitor) {
	(void)data, (void)inhibitor;
	say("inactive");
}

static const struct zwp_keyboard_shortcuts_inhibitor_v1_listener inhibitor_listener = {inhibitor_active,
                                                                                       inhibitor_inactive};

/* text ----------------------------------------------------------------------- */

static struct zwp_text_input_v3 *text_input;

/* Text input requests are collected and take effect together at the commit. The rectangle has to
   follow the enable, because enabling resets the state set before it. The line is printed after
   the requests are queued; they are sent at the next flush. */
static void ti_enter(void *data, struct zwp_text_input_v3 *ti, struct wl_surface *surface) {
	(void)data, (void)surface;
	zwp_text_input_v3_enable(ti);
	zwp_text_input_v3_set_cursor_rectangle(ti, 20, 30, 5, 10);
	zwp_text_input_v3_commit(ti);
	say("enter");
}

static void ti_leave(void *data, struct zwp_text_input_v3 *ti, struct wl_surface *surface) {
	(void)data, (void)surface;
	/* Like the enable, the disable has no effect until it is committed. */
	zwp_text_input_v3_disable(ti);
	zwp_text_input_v3_commit(ti);
	say("leave");
}

static void ti_preedit(void *data, struct zwp_text_input_v3 *ti, const char *text, int32_t begin, int32_t end) {
	(void)data, (void)ti;
	/* The text may be NULL, meaning an empty preedit, which must not reach %s. A cleared preedit
	   with both offsets 0 prints as "preedit  0 0", with two spaces. The offsets count bytes, not
	   characters. */
	say("preedit %s %d %d", text ? text : "", begin, end);
}

static void ti_commit(void *data, struct zwp_text_input_v3 *ti, const char *text) {
	(void)data, (void)ti;
	say("commit %s", text ? text : "");
}

static void ti_delete(void *data, struct zwp_text_input_v3 *ti, uint32_t before, uint32_t after) {
	(void)data, (void)ti;
	say("delete %u %u", before, after);
}

/* The protocol applies preedit, commit and delete together at this event. Here they are printed as
   they arrive, so the output keeps the order of the events and shows no grouping. */
static void ti_done(void *data, struct zwp_text_input_v3 *ti, uint32_t serial) { (void)data, (void)ti, (void)serial; }

static const struct zwp_text_input_v3_listener text_input_listener = {ti_enter,  ti_leave,  ti_preedit,
                                                                      ti_commit, ti_delete, ti_done};

/* im -------------------------------------------------------------------------- */

static struct zwp_input_method_v2 *input_method;
/* Point into argv, or are NULL when the argument was not given. */
static const char *im_text, *im_preedit;
/* Number of done events received, which the protocol requires as the serial of each commit. */
static uint32_t im_serial;
/* An activation passes through these in turn: im_activate sets the pending flag, im_done turns it
   into active and asks for a text, and im_send_text clears im_compose once it has sent it. */
static int im_pending_activate, im_active, im_compose;

static void im_activate(void *data, struct zwp_input_method_v2 *im) {
	(void)data, (void)im;
	/* Only noted here: the activation counts from the done event that follows, so im_done
	   announces it. */
	im_pending_activate = 1;
}

/* Takes effect at once, without waiting for done. An activation still pending is dropped, so
   activate, deactivate, done prints nothing when the method was not active before. */
static void im_deactivate(void *data, struct zwp_input_method_v2 *im) {
	(void)data, (void)im;
	im_pending_activate = 0;
	if (im_active) say("deactivate");
	im_active = 0;
}

static void im_surrounding(void *data, struct zwp_input_method_v2 *im, const char *text, uint32_t c, uint32_t a) {
	(void)data, (void)im, (void)text, (void)c, (void)a;
}

static void im_cause(void *data, struct zwp_input_method_v2 *im, uint32_t cause) { (void)data, (void)im, (void)cause; }

static void im_content(void *data, struct zwp_input_method_v2 *im, uint32_t hint, uint32_t purpose) {
	(void)data, (void)im, (void)hint, (void)purpose;
}

static void im_done(void *data, struct zwp_input_method_v2 *im) {
	(void)data, (void)im;
	/* Counted before the early return, because a done that follows other changes, such as new
	   surrounding text, raises the expected serial too. */
	++im_serial;
	if (!im_pending_activate) return;
	im_pending_activate = 0;
	im_active = 1;
	im_compose = 1;
	say("activate");
}

/* Run once the events at hand are read: the commit must carry the number of
 * done events received so far. */
static void im_send_text(void) {
	/* The loop calls this on every pass; the flag limits it to one send for an activation. */
	if (!im_compose) return;
	im_compose = 0;
	/* A "-" stands for an argument left out, so "im - abc" sends a preedit without a text. The
	   cursor range is in bytes and spans the whole preedit: 0 to 3 for "abc". */
	if (im_preedit && strcmp(im_preedit, "-") != 0)
		zwp_input_method_v2_set_preedit_string(input_method, im_preedit, 0, (int32_t)strlen(im_preedit));
	if (im_text && strcmp(im_text, "-") != 0) zwp_input_method_v2_commit_string(input_method, im_text);
	/* Sent even when both strings are left out. The preedit and the text take effect together with
	   this commit. */
	zwp_input_method_v2_commit(input_method, im_serial);
}

static void im_unavailable(void *data, struct zwp_input_method_v2 *im) {
	(void)data, (void)im;
	say("unavailable");
	/* Becomes the exit status, by which a caller can tell a refused input method from a normal
	   end. */
	done = 3;
}

static const struct zwp_input_method_v2_listener input_method_listener = {
	im_activate, im_deactivate, im_surrounding, im_cause, im_content, im_done, im_unavailable};

static void popup_rectangle(void *data, struct zwp_input_popup_surface_v2 *popup, int32_t x, int32_t y, int32_t w,
                            int32_t h) {
	(void)data, (void)popup;
	say("rectangle %d %d %d %d", x, y, w, h);
}

static const struct zwp_input_popup_surface_v2_listener popup_listener = {popup_rectangle};

static void grab_keymap(void *data, struct zwp_input_method_keyboard_grab_v2 *grab, uint32_t format, int32_t fd,
                        uint32_t size) {
	(void)data, (void)grab, (void)format, (void)size;
	close(fd);
}

/* Needs no focused window: the grab sends the keys to the input method itself. Any state other
   than pressed is printed as a release. */
static void grab_key(void *data, struct zwp_input_method_keyboard_grab_v2 *grab, uint32_t serial, uint32_t time,
                     uint32_t key, uint32_t state) {
	(void)data, (void)grab, (void)serial, (void)time;
	if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
		say("grab key %u", key);
	else
		say("grab release %u", key);
}

static void grab_modifiers(void *data, struct zwp_input_method_keyboard_grab_v2 *grab, uint32_t serial,
                           uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
	(void)data, (void)grab, (void)serial, (void)depressed, (void)latched, (void)locked, (void)group;
}

static void grab_repeat(void *data, struct zwp_input_method_keyboard_grab_v2 *grab, int32_t rate, int32_t delay) {
	(void)data, (void)grab, (void)rate, (void)delay;
}

static const struct zwp_input_method_keyboard_grab_v2_listener grab_listener = {grab_keymap, grab_key, grab_modifiers,
                                                                                grab_repeat};

/* Needs input_method, so main calls it after creating that. Unlike the window, this kind of
   surface has no configure to wait for, and the buffer is attached right away. The compositor
   chooses its place and shows it only while the input method is active. */
static void make_popup(int width, int height) {
	struct wl_surface *surface = wl_compositor_create_surface(compositor);
	struct zwp_input_popup_surface_v2 *popup = zwp_input_method_v2_get_input_popup_surface(input_method, surface);
	zwp_input_popup_surface_v2_add_listener(popup, &popup_listener, NULL);
	struct wl_buffer *buffer = shm_fill_buffer(shm, width, height, 0xa03060);
	if (!buffer) return;
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, width, height);
	wl_surface_commit(surface);
}

/* Sets up the mode named by the first argument, then dispatches events until done is set. The exit
   status tells where it stopped: 2 for wrong usage, 3 for a refused input method, 4 without a
   display, 5 without a basic global, 6 without the protocol the mode needs, 7 when poll fails and
   8 when dispatching fails. */
int main(int argc, char **argv) {
	if (argc < 2) {
		fprintf(stderr,
		        "usage: keyboard_client inhibit|log|mods|text|grab|im [TEXT [PREEDIT [POPUP_W POPUP_H]]]\n");
		return 2;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 4;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* One roundtrip is enough: the compositor announces its present globals before it answers the
	   sync. Later objects get their listeners before the loop reads any more events, so none of
	   theirs are lost. */
	wl_display_roundtrip(display);
	/* wm_base is required here even for grab and im, which open no toplevel window. */
	if (!compositor || !shm || !seat || !wm_base) return 5;

	if (strcmp(argv[1], "inhibit") == 0) {
		if (!inhibit_manager) return 6;
		client_keymap_print_keys(seat, 0, NULL);
		make_window("inhibitor");
		/* The inhibitor is bound to one surface and one seat, so the window has to be made first. */
		struct zwp_keyboard_shortcuts_inhibitor_v1 *inhibitor =
			zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(inhibit_manager, window_surface,
		                                                                    seat);
		zwp_keyboard_shortcuts_inhibitor_v1_add_listener(inhibitor, &inhibitor_listener, NULL);
	} else if (strcmp(argv[1], "log") == 0 || strcmp(argv[1], "mods") == 0) {
		log_mods = strcmp(argv[1], "mods") == 0;
		wl_keyboard_add_listener(wl_seat_get_keyboard(seat), &log_listener, NULL);
		make_window("key-log");
	} else if (strcmp(argv[1], "text") == 0) {
		if (!text_input_manager) return 6;
		make_window("text-field");
		text_input = zwp_text_input_manager_v3_get_text_input(text_input_manager, seat);
		zwp_text_input_v3_add_listener(text_input, &text_input_listener, NULL);
	} else if (strcmp(argv[1], "grab") == 0) {
		if (!input_method_manager) return 6;
		input_method = zwp_input_method_manager_v2_get_input_method(input_method_manager, seat);
		/* The same listener as in the im mode, so this mode also prints "activate" and
		   "deactivate" and ends with status 3 when refused. With im_text and im_preedit NULL, its
		   commits carry no text. */
		zwp_input_method_v2_add_listener(input_method, &input_method_listener, NULL);
		struct zwp_input_method_keyboard_grab_v2 *grab = zwp_input_method_v2_grab_keyboard(input_method);
		zwp_input_method_keyboard_grab_v2_add_listener(grab, &grab_listener, NULL);
	} else if (strcmp(argv[1], "im") == 0) {
		if (!input_method_manager) return 6;
		im_text = argc > 2 ? argv[2] : NULL;
		im_preedit = argc > 3 ? argv[3] : NULL;
		input_method = zwp_input_method_manager_v2_get_input_method(input_method_manager, seat);
		zwp_input_method_v2_add_listener(input_method, &input_method_listener, NULL);
		/* Both sizes must be given: with four arguments after the program name argc is 5, and no
		   popup is made. */
		if (argc > 5) make_popup(atoi(argv[4]), atoi(argv[5]));
	} else {
		return 2;
	}

	while (!done) {
		/* Sends what the setup or the previous pass queued, including the commit from
		   im_send_text; waiting without it could mean waiting for an answer to a request still in
		   the buffer. */
		wl_display_flush(display);
		struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
		/* A signal is no error: revents stays 0 from the initializer and the pass goes on. The
		   same happens when 100 ms go by without events. */
		if (poll(&fd, 1, 100) < 0 && errno != EINTR) return 7;
		/* Called only when there is data to read, since wl_display_dispatch would otherwise block.
		   It returns -1 once the connection is lost, for example when the compositor exits. */
		if ((fd.revents & POLLIN) && wl_display_dispatch(display) == -1) return 8;
		wl_display_dispatch_pending(display);
		/* Placed after the dispatching so that im_serial counts all done events just handled. If
		   two arrive in one batch, the commit carries the count after the second. */
		im_send_text();
	}
	return done == 3 ? 3 : 0;
}
