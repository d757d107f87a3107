/* A white main window and, once it is shown, a blue dialog of the same client with the
 * main window as its parent, marked modal through xdg-dialog-v1 unless
 * "plain" is given; with "orphan" the modal dialog maps without a parent,
 * with "later" it is made only on the first SIGUSR1 ("later-plain": not
 * marked modal). SIGUSR1 switches the
 * dialog's modal flag (gives an orphan its parent first), SIGUSR2 closes
 * the dialog. Pointer entries and button presses are
 * printed as "enter main", "button dialog" and so on, one line each. With a
 * title, the dialog takes it only once it is shown. With "small" first the
 * main window keeps its 600x400 whatever size it is asked to take (made
 * fullscreen, it stays smaller than its output); with "fullscreen" first
 * the dialog asks to be fullscreen before its first commit.
 *   dialog_client <app_id> [small] [fullscreen] [modal|plain|orphan|later|later-plain [title]]
 * The dialog's app_id is <app_id>-dialog. */

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "shm_fill.h"
#include "xdg-dialog-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* Runs a small Wayland client whose windows are plain colour fills and whose behaviour is steered
   from outside by arguments and signals. Configure events store a size, then draw and commit a
   buffer for it, which marks the window as shown. The main loop waits for that mark on the main
   window before it creates the dialog. Signal handlers leave only flags behind, and the loop turns
   them into requests after dispatching events. Pointer handlers share the last entered surface, so
   that a press can be attributed to a window. */
struct window {
	struct wl_surface *surface;
	struct xdg_surface *xdg;
	struct xdg_toplevel *toplevel;
	int width, height; /* the size drawn when the compositor leaves it open */
	uint32_t rgb;
	/* Size from the latest toplevel configure, read when the surface configure follows; zero means
	   the client chooses. */
	int pending_w, pending_h;
	int shown;
};

static struct client_globals g;
static struct xdg_wm_dialog_v1 *dialog_manager;
/* The colours matter to the screenshots: white under a 30% black shade comes out near 255 * 0.7 =
   178.5, the 179 the tests look for, while the dialog stays pure blue. */
static struct window main_window = {.width = 600, .height = 400, .rgb = 0xffffff};
static struct window dialog = {.width = 240, .height = 160, .rgb = 0x0000ff};
static struct xdg_dialog_v1 *dialog_object;
static struct wl_seat *seat;
static struct wl_pointer *pointer;
static struct wl_surface *pointer_surface;
/* Plain flags, not counters: two SIGUSR1 that arrive before the loop looks count as one. */
static volatile sig_atomic_t toggle_requested, close_requested;
static int main_keeps_size, dialog_fullscreen;

/* Wayland requests may not be made from a signal handler, so it only records what was asked. The
   loop notices when the signal interrupts poll or, at the latest, when its 50 ms timeout passes. */
static void on_signal(int signal) {
	if (signal == SIGUSR1) toggle_requested = 1;
	if (signal == SIGUSR2) close_requested = 1;
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, xdg_wm_dialog_v1_interface.name) == 0)
		dialog_manager = wl_registry_bind(registry, name, &xdg_wm_dialog_v1_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

/* The null checks matter once the dialog is closed: its surface is then NULL, and a press with no
   surface entered would otherwise be reported as "dialog". */
static const char *window_name(struct wl_surface *surface) {
	if (surface && surface == main_window.surface) return "main";
	if (surface && surface == dialog.surface) return "dialog";
	return "other";
}

static void pointer_enter(void *data, struct wl_pointer *object, uint32_t serial, struct wl_surface *surface,
                          wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)object, (void)serial, (void)x, (void)y;
	/* Button events carry no surface, so the entered one is kept for pointer_button. */
	pointer_surface = surface;
	printf("enter %s\n", window_name(surface));
	/* Output to a file is block buffered; without the flush a test polling the report would not
	   see the line while the client runs. */
	fflush(stdout);
}

static void pointer_leave(void *data, struct wl_pointer *object, uint32_t serial, struct wl_surface *surface) {
	(void)data, (void)object, (void)serial, (void)surface;
	pointer_surface = NULL;
}

static void pointer_motion(void *data, struct wl_pointer *object, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)object, (void)time, (void)x, (void)y;
}

static void pointer_button(void *data, struct wl_pointer *object, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)object, (void)serial, (void)time, (void)button;
	/* Releases are dropped, so a click gives one line. */
	if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
	printf("button %s\n", window_name(pointer_surface));
	fflush(stdout);
}

static void pointer_axis(void *data, struct wl_pointer *object, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)object, (void)time, (void)axis, (void)value;
}

/* Five handlers are enough because the seat is bound at version 1, which has no later pointer
   events such as frame. */
static const struct wl_pointer_listener pointer_listener = {pointer_enter, pointer_leave, pointer_motion,
                                                            pointer_button, pointer_axis};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)toplevel, (void)states;
	struct window *window = data;
	window->pending_w = width;
	window->pending_h = height;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
	(void)data, (void)toplevel;
	/* Closing either window ends the whole process with status 0. */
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

/* Ends a configure sequence by drawing the window at the resulting size. Width and height are
   settled separately: a dialog offered 800x0 is drawn 800x160. */
static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	struct window *window = data;
	/* The acknowledgement has to precede the commit that answers this configure. */
	xdg_surface_ack_configure(xdg, serial);
	const int follows = !(window == &main_window && main_keeps_size);
	const int width = follows && window->pending_w > 0 ? window->pending_w : window->width;
	const int height = follows && window->pending_h > 0 ? window->pending_h : window->height;
	struct wl_buffer *buffer = shm_fill_buffer(g.shm, width, height, window->rgb);
	if (!buffer) exit(4);
	wl_surface_attach(window->surface, buffer, 0, 0);
	wl_surface_damage(window->surface, 0, 0, width, height);
	wl_surface_commit(window->surface);
	window->shown = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

/* Needs the compositor and wm_base globals bound and, if a parent is given, the parent's toplevel
   already created. */
static void create_window(struct window *window, const char *app_id, struct window *parent) {
	window->surface = wl_compositor_create_surface(g.compositor);
	window->xdg = xdg_wm_base_get_xdg_surface(g.wm_base, window->surface);
	xdg_surface_add_listener(window->xdg, &xdg_surface_listener, window);
	window->toplevel = xdg_surface_get_toplevel(window->xdg);
	xdg_toplevel_add_listener(window->toplevel, &toplevel_listener, window);
	xdg_toplevel_set_app_id(window->toplevel, app_id);
	if (parent) xdg_toplevel_set_parent(window->toplevel, parent->toplevel);
	/* A NULL output leaves the choice of output to the compositor. */
	if (window == &dialog && dialog_fullscreen) xdg_toplevel_set_fullscreen(window->toplevel, NULL);
	/* This first commit carries no buffer: xdg-shell forbids attaching one before the first
	   configure, which this commit asks for. Drawing then happens in xdg_configure. */
	wl_surface_commit(window->surface);
}

/* Objects go in the reverse order of their creation, as xdg-shell wants the toplevel gone before
   its xdg_surface, and that before the wl_surface. The NULLs left behind make the loop ignore
   further toggles and closes. */
static void destroy_window(struct window *window) {
	if (dialog_object) xdg_dialog_v1_destroy(dialog_object);
	dialog_object = NULL;
	xdg_toplevel_destroy(window->toplevel);
	xdg_surface_destroy(window->xdg);
	wl_surface_destroy(window->surface);
	window->surface = NULL;
}

int main(int argc, char **argv) {
	/* Each leading option is removed by copying the app_id over it and moving argv on. "small
	   small modal" becomes "small modal": the first word is the app_id, the second the option. */
	while (argc >= 3 && (strcmp(argv[2], "small") == 0 || strcmp(argv[2], "fullscreen") == 0)) {
		if (strcmp(argv[2], "small") == 0)
			main_keeps_size = 1;
		else
			dialog_fullscreen = 1;
		argv[2] = argv[1];
		--argc, ++argv;
	}
	if (argc < 2 || argc > 4) return 1;
	const char *late_title = argc == 4 ? argv[3] : NULL;
	int modal = argc == 2 || (strcmp(argv[2], "plain") != 0 && strcmp(argv[2], "later-plain") != 0);
	int orphan = argc == 3 && strcmp(argv[2], "orphan") == 0;
	int later = argc == 3 && (strcmp(argv[2], "later") == 0 || strcmp(argv[2], "later-plain") == 0);
	signal(SIGUSR1, on_signal);
	signal(SIGUSR2, on_signal);
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* Waits until the registry's globals have been announced, so the check below sees the final
	   result. */
	wl_display_roundtrip(display);
	/* Required even for a plain dialog, which gets a dialog object too. */
	if (!dialog_manager) return 6;
	if (seat) {
		pointer = wl_seat_get_pointer(seat);
		wl_pointer_add_listener(pointer, &pointer_listener, NULL);
	}
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);

	char dialog_id[256];
	snprintf(dialog_id, sizeof dialog_id, "%s-dialog", argv[1]);
	create_window(&main_window, argv[1], NULL);
	int dialog_made = 0;
	/* Each successful prepare_read must be matched by a read or a cancel. Preparing fails while
	   events are queued, hence the dispatch until it succeeds. */
	for (;;) {
		while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
		/* Sends queued requests before sleeping; otherwise both sides could wait for each other. */
		wl_display_flush(display);
		struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
		if (poll(&fd, 1, 50) > 0) {
			if (wl_display_read_events(display) != 0) return 5;
		} else {
			wl_display_cancel_read(display);
		}
		if (wl_display_dispatch_pending(display) < 0) return 5;
		if (main_window.shown && !dialog_made && (!later || toggle_requested)) {
			dialog_made = 1;
			/* Uses up the signal that made the dialog, or the toggle below would flip its modal
			   flag in the same pass. */
			if (later) toggle_requested = 0;
			create_window(&dialog, dialog_id, orphan ? NULL : &main_window);
			/* Made in every mode, so that a plain dialog can be switched to modal later. */
			dialog_object = xdg_wm_dialog_v1_get_xdg_dialog(dialog_manager, dialog.toplevel);
			if (modal) xdg_dialog_v1_set_modal(dialog_object);
			wl_surface_commit(dialog.surface);
		}
		if (late_title && dialog.shown) {
			xdg_toplevel_set_title(dialog.toplevel, late_title);
			late_title = NULL;
		}
		/* An orphan's first SIGUSR1 ends here with the flag cleared, so the block below leaves the
		   modal flag alone; the next one reaches it. */
		if (toggle_requested && dialog_object && orphan) {
			toggle_requested = 0;
			orphan = 0;
			xdg_toplevel_set_parent(dialog.toplevel, main_window.toplevel);
			wl_surface_commit(dialog.surface);
		}
		if (toggle_requested && dialog_object) {
			toggle_requested = 0;
			modal = !modal;
			if (modal)
				xdg_dialog_v1_set_modal(dialog_object);
			else
				xdg_dialog_v1_unset_modal(dialog_object);
			wl_surface_commit(dialog.surface);
		}
		/* A SIGUSR2 that comes before the dialog exists stays pending and closes it as soon as it
		   is made. */
		if (close_requested && dialog.surface) {
			close_requested = 0;
			destroy_window(&dialog);
		}
	}
}
