/* A window with a drawn title bar of its own: a press of the left button
 * asks the compositor to move it (xdg_toplevel.move) or to resize it from
 * the given edges (xdg_toplevel.resize), the way a client-side decoration
 * does; it draws at whatever size it is configured to within its limits.
 * With "carry" a second window "<app_id>-torn" opens, and the press starts a
 * drag-and-drop of text that carries it (xdg-toplevel-drag-v1), the way a
 * browser drags a tab out into a window of its own. What happens is printed,
 * one word a line: "moving", "resizing", "dragging", and what the data
 * source hears: "performed", "finished", "cancelled". "select" offers the
 * source of a toplevel drag as the clipboard instead, which is refused: the
 * client then ends with status 7 for the protocol error it got. "drag"
 * starts a plain drag-and-drop of the text "torn" on the press; "drop"
 * takes such a drop and prints "received <text>". "tear" is "carry" with the
 * torn window made only at the press, so that it maps while it is dragged.
 * "late" takes a drop as "drop" does but prints "dropped" and reads it only
 * at the next press of a button over its window, as a target that asks the
 * user first. "bare" starts a drag without a data source on the press, one
 * that stays within the client's own window, with a 16 x 16 icon.
 *   grab_client <app_id> move|resize|carry|select|drag|drop|tear|late|bare <edges> <min_w> <min_h> <max_w> <max_h> */

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "xdg-shell-client-protocol.h"
#include "xdg-toplevel-drag-v1-client-protocol.h"

/* Passed as listener data for both windows, so that one set of callbacks serves them. The limits
   must be filled in before open_window; a maximum of 0 means no limit. */
struct window {
	struct wl_surface *surface;
	struct xdg_surface *xdg;
	struct xdg_toplevel *toplevel;
	int width, height;
	int min_w, min_h, max_w, max_h;
};

/* The order matters twice: main turns the index of a name in its names table into this enum, and
   its check of the globals takes all from CARRY on as needing the data device manager. */
enum mode { MOVE, RESIZE, CARRY, SELECT, DRAG, DROP, TEAR, LATE, BARE };

/* Shared state: the data, pointer and registry listeners are added with NULL data, so their
   callbacks reach everything through these variables. */
static struct client_globals g;
static struct wl_display *display;
static struct wl_seat *seat;
static struct wl_data_device_manager *data_manager;
static struct wl_data_device *data_device;
static struct xdg_toplevel_drag_manager_v1 *drag_manager;
static struct window main_window, torn_window;
/* Kept beyond main's setup because "tear" reads it only when a button is pressed. */
static char torn_id[256];
static void open_window(struct window *window, const char *app_id);
static enum mode mode;
static uint32_t edges;

/* Flushed on each word: a stdout that is a pipe is fully buffered, and a reader waiting for the
   word would otherwise get nothing until exit. */
static void say(const char *word) {
	printf("%s\n", word);
	fflush(stdout);
}

/* Collects what client_globals has no field used here for: the seat and the two drag managers. One
   that is not announced stays NULL, which main checks after its roundtrip. */
static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version) {
	(void)data, (void)version;
	/* Version 5 of the seat matches pointer_listener, which ends at the axis events of that
	   version. Version 3 of the data device manager is the one that brought set_actions and
	   finish. */
	if (strcmp(interface, wl_seat_interface.name) == 0)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, wl_data_device_manager_interface.name) == 0)
		data_manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3);
	else if (strcmp(interface, xdg_toplevel_drag_manager_v1_interface.name) == 0)
		drag_manager = wl_registry_bind(registry, name, &xdg_toplevel_drag_manager_v1_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void source_target(void *data, struct wl_data_source *source, const char *mime) {
	(void)data, (void)source, (void)mime;
}

/* Runs when a target asks for the text. Four bytes go out without a terminating zero; closing the
   descriptor is what tells the reader that the text has ended. */
static void source_send(void *data, struct wl_data_source *source, const char *mime, int32_t fd) {
	(void)data, (void)source, (void)mime;
	if (write(fd, "torn", 4) < 0) say("write failed");
	close(fd);
}

static void source_cancelled(void *data, struct wl_data_source *source) {
	(void)data, (void)source;
	say("cancelled");
}

/* Heard when the button is released over a target that accepted; "finished" follows only once the
   target has sent its finish request, which in "late" mode waits for another press. */
static void source_performed(void *data, struct wl_data_source *source) {
	(void)data, (void)source;
	say("performed");
}

/* Serves "drag", "carry" and "tear" alike, but only the plain drag destroys its source here. */
static void source_finished(void *data, struct wl_data_source *source) {
	(void)data;
	say("finished");
	/* Done with, as a client drops a finished source. */
	if (mode == DRAG) wl_data_source_destroy(source);
}

static void source_action(void *data, struct wl_data_source *source, uint32_t action) {
	(void)data, (void)source, (void)action;
}

static const struct wl_data_source_listener source_listener = {source_target,    source_send,     source_cancelled,
                                                               source_performed, source_finished, source_action};

static void pointer_enter(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s, wl_fixed_t x,
                          wl_fixed_t y) {
	(void)data, (void)p, (void)serial, (void)s, (void)x, (void)y;
}

static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)p, (void)serial, (void)s;
}

static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)p, (void)time, (void)x, (void)y;
}

/* Needs torn_window.toplevel to exist, so open_window must have run for it; the window need not be
   mapped yet. */
static void carry(uint32_t serial) {
	struct wl_data_source *source = wl_data_device_manager_create_data_source(data_manager);
	wl_data_source_add_listener(source, &source_listener, NULL);
	wl_data_source_offer(source, "text/plain");
	wl_data_source_set_actions(source, WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
	/* The toplevel drag has to be made from the source before start_drag uses that source; the
	   protocol refuses it afterwards. */
	struct xdg_toplevel_drag_v1 *drag = xdg_toplevel_drag_manager_v1_get_xdg_toplevel_drag(drag_manager, source);
	/* The offset is where the pointer holds the torn window: with the pointer at 300, 200 its top
	   left corner lies at 280, 180. */
	xdg_toplevel_drag_v1_attach(drag, torn_window.toplevel, 20, 20);
	/* The serial is that of the button press, by which the compositor ties the drag to a button
	   still held. */
	wl_data_device_start_drag(data_device, source, main_window.surface, NULL, serial);
}

/* The receiving side of a plain drag: the offer under the pointer is taken
 * as text and read once it is dropped (in "late" mode at the next press). */
static struct wl_data_offer *entered_offer, *dropped_offer;

static void offer_offer(void *data, struct wl_data_offer *offer, const char *mime) {
	(void)data, (void)offer, (void)mime;
}

static void offer_source_actions(void *data, struct wl_data_offer *offer, uint32_t actions) {
	(void)data, (void)offer, (void)actions;
}

static void offer_action(void *data, struct wl_data_offer *offer, uint32_t action) {
	(void)data, (void)offer, (void)action;
}

static const struct wl_data_offer_listener offer_listener = {offer_offer, offer_source_actions, offer_action};

/* The listener goes on at once, since the offer's MIME types and actions follow directly after
   this event. Clipboard offers arrive here too, and device_selection ignores them. */
static void device_data_offer(void *data, struct wl_data_device *device, struct wl_data_offer *offer) {
	(void)data, (void)device;
	wl_data_offer_add_listener(offer, &offer_listener, NULL);
}

/* Accepting the type and naming the actions are both needed for a drop to succeed; without them
   the release cancels the drag. Copy and move are allowed, with move preferred. */
static void device_enter(void *data, struct wl_data_device *device, uint32_t serial, struct wl_surface *surface,
                         wl_fixed_t x, wl_fixed_t y, struct wl_data_offer *offer) {
	(void)data, (void)device, (void)surface, (void)x, (void)y;
	entered_offer = offer;
	/* A drag without a data source enters with no offer, and device_drop then has nothing to read. */
	if (!offer) return;
	wl_data_offer_accept(offer, serial, "text/plain");
	wl_data_offer_set_actions(offer,
	                          WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE,
	                          WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
}

/* Clears only entered_offer; an offer that "late" has put by in dropped_offer outlives the leave. */
static void device_leave(void *data, struct wl_data_device *device) {
	(void)data, (void)device;
	entered_offer = NULL;
}

static void device_motion(void *data, struct wl_data_device *device, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
	(void)data, (void)device, (void)time, (void)x, (void)y;
}

/* Reads the whole text while blocking, so the source must belong to another process: this client
   could not dispatch its own source_send meanwhile. */
static void receive_text(struct wl_data_offer *offer) {
	int fds[2];
	if (pipe(fds) != 0) return;
	wl_data_offer_receive(offer, "text/plain", fds[1]);
	/* libwayland has duplicated the descriptor for the request. Were this copy of the write end
	   left open, read would never report the end of the text. */
	close(fds[1]);
	/* The request is still in the client's buffer; unless it is sent now, the source never writes
	   and the read below waits forever. */
	wl_display_flush(display);
	char text[64] = {0};
	size_t got = 0;
	/* Reads until the end of the pipe or 63 bytes, which leaves the last zero of the array as
	   terminator. For "torn" the first read gives 4 bytes and the second gives 0, ending the loop. */
	for (ssize_t n; got < sizeof(text) - 1 && (n = read(fds[0], text + got, sizeof(text) - 1 - got)) != 0;) {
		if (n < 0 && errno == EINTR) continue;
		if (n < 0) break;
		got += (size_t)n;
	}
	close(fds[0]);
	printf("received %s\n", text);
	fflush(stdout);
	/* Sent after the reading, as it tells the source that the transfer is over and it may go. */
	wl_data_offer_finish(offer);
}

static void device_drop(void *data, struct wl_data_device *device) {
	(void)data, (void)device;
	if (!entered_offer) return;
	/* The offer is kept without finish, so the source stays waiting until pointer_button reads it. */
	if (mode == LATE) {
		dropped_offer = entered_offer;
		say("dropped");
		return;
	}
	receive_text(entered_offer);
}

static void device_selection(void *data, struct wl_data_device *device, struct wl_data_offer *offer) {
	(void)data, (void)device, (void)offer;
}

static const struct wl_data_device_listener device_listener = {device_data_offer, device_enter, device_leave,
                                                               device_motion,     device_drop,  device_selection};

/* Unlike carry, it makes no toplevel drag and offers copy as well as move, so the target's choice
   decides. */
static void start_plain_drag(uint32_t serial) {
	struct wl_data_source *source = wl_data_device_manager_create_data_source(data_manager);
	wl_data_source_add_listener(source, &source_listener, NULL);
	wl_data_source_offer(source, "text/plain");
	wl_data_source_set_actions(source,
	                           WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
	wl_data_device_start_drag(data_device, source, main_window.surface, NULL, serial);
}

/* Acts on a press of any button, as the button code is not looked at. The serial of this press is
   what lets the compositor honour the move, resize, drag or selection. */
static void pointer_button(void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
	(void)data, (void)p, (void)time, (void)button;
	if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
	switch (mode) {
	case MOVE:
		xdg_toplevel_move(main_window.toplevel, seat, serial);
		say("moving");
		break;
	case RESIZE:
		xdg_toplevel_resize(main_window.toplevel, seat, serial, edges);
		say("resizing");
		break;
	case TEAR:
		/* Only the first press tears; later ones find the window made and do nothing. */
		if (torn_window.toplevel) break;
		torn_window.min_w = torn_window.min_h = 1;
		/* Only the first, bufferless commit is made here. The configure is answered from the main
		   loop, after the drag has begun, so the window maps while it is carried. */
		open_window(&torn_window, torn_id);
		/* fall through */
	case CARRY:
		carry(serial);
		say("dragging");
		break;
	/* "selecting" is printed before the refusal is known: the error arrives in a later dispatch,
	   ends the loop in main and gives the exit status. */
	case SELECT: {
		struct wl_data_source *source = wl_data_device_manager_create_data_source(data_manager);
		wl_data_source_offer(source, "text/plain");
		xdg_toplevel_drag_manager_v1_get_xdg_toplevel_drag(drag_manager, source);
		wl_data_device_set_selection(data_device, source, serial);
		say("selecting");
		break;
	}
	case DRAG:
		start_plain_drag(serial);
		say("dragging");
		break;
	case LATE:
		/* A press before any drop has nothing to read. Clearing the offer afterwards keeps a
		   further press from reading and finishing it twice. */
		if (!dropped_offer) break;
		receive_text(dropped_offer);
		dropped_offer = NULL;
		break;
	case BARE: {
		struct wl_surface *icon = wl_compositor_create_surface(g.compositor);
		/* Starting the drag gives the surface its role as icon; the buffer committed below then
		   gives it content. */
		wl_data_device_start_drag(data_device, NULL, main_window.surface, icon, serial);
		struct wl_buffer *buffer = client_shm_buffer(g.shm, 16, 16, WL_SHM_FORMAT_XRGB8888);
		if (!buffer) exit(4);
		wl_surface_attach(icon, buffer, 0, 0);
		wl_surface_damage(icon, 0, 0, 16, 16);
		wl_surface_commit(icon);
		say("dragging");
		break;
	}
	/* Nothing to do on a press: device_drop reads the text as soon as it is dropped. */
	case DROP: break;
	}
}

static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value) {
	(void)data, (void)p, (void)time, (void)axis, (void)value;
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

static const struct wl_pointer_listener pointer_listener = {
	pointer_enter, pointer_leave,       pointer_motion,    pointer_button,        pointer_axis,
	pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
};

/* The maximum is applied last and so wins over a larger minimum. With a fallback of 400, a minimum
   of 500 and no maximum, 0 becomes 400 and then 500; with a maximum of 300 and a minimum of 1 it
   becomes 300. */
static int limit(int value, int fallback, int min, int max) {
	if (value <= 0) value = fallback;
	if (value < min) value = min;
	if (max > 0 && value > max) value = max;
	return value;
}

/* Only stores the size; the xdg_surface configure that closes the sequence draws at it. A width or
   height of 0 leaves the choice to the client, hence the fallbacks. */
static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t width, int32_t height,
                               struct wl_array *states) {
	(void)t, (void)states;
	struct window *window = data;
	window->width = limit(width, 400, window->min_w, window->max_w);
	window->height = limit(height, 300, window->min_h, window->max_h);
}

/* Closing either window ends the whole client, as both share this listener. */
static void toplevel_close(void *data, struct xdg_toplevel *t) {
	(void)data, (void)t;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *t, int32_t width, int32_t height) {
	(void)data, (void)t, (void)width, (void)height;
}

static void toplevel_capabilities(void *data, struct xdg_toplevel *t, struct wl_array *caps) {
	(void)data, (void)t, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                               toplevel_capabilities};

/* Runs for the first configure, where the buffer maps the window, and for each later one, where it
   redraws at the new size. The acknowledgement must precede the commit that answers it. */
static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	struct window *window = data;
	xdg_surface_ack_configure(xdg, serial);
	struct wl_buffer *buffer = client_shm_buffer(g.shm, window->width, window->height, WL_SHM_FORMAT_XRGB8888);
	if (!buffer) exit(4);
	wl_surface_attach(window->surface, buffer, 0, 0);
	wl_surface_damage(window->surface, 0, 0, window->width, window->height);
	wl_surface_commit(window->surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

/* The listeners are added before the commit, so that the first configure finds them. */
static void open_window(struct window *window, const char *app_id) {
	window->width = limit(0, 400, window->min_w, window->max_w);
	window->height = limit(0, 300, window->min_h, window->max_h);
	window->surface = wl_compositor_create_surface(g.compositor);
	window->xdg = xdg_wm_base_get_xdg_surface(g.wm_base, window->surface);
	xdg_surface_add_listener(window->xdg, &xdg_surface_listener, window);
	window->toplevel = xdg_surface_get_toplevel(window->xdg);
	xdg_toplevel_add_listener(window->toplevel, &toplevel_listener, window);
	xdg_toplevel_set_app_id(window->toplevel, app_id);
	xdg_toplevel_set_min_size(window->toplevel, window->min_w, window->min_h);
	xdg_toplevel_set_max_size(window->toplevel, window->max_w, window->max_h);
	/* Commits without a buffer to ask for the first configure; attaching one before that is
	   acknowledged would be a protocol error. */
	wl_surface_commit(window->surface);
}

int main(int argc, char **argv) {
	if (argc != 8) return 1;
	static const char *const names[] = {"move", "resize", "carry", "select", "drag",
	                                    "drop", "tear",   "late",  "bare"};
	/* An unknown word leaves the mode at MOVE. */
	mode = MOVE;
	for (int i = 0; i < (int)(sizeof(names) / sizeof(names[0])); ++i)
		if (strcmp(argv[2], names[i]) == 0) mode = (enum mode)i;
	/* Bits as in the resize_edge enum of xdg_toplevel: 2 for bottom and 8 for right make 10, the
	   bottom right corner. Only "resize" uses it. */
	edges = (uint32_t)atoi(argv[3]);
	main_window.min_w = atoi(argv[4]);
	main_window.min_h = atoi(argv[5]);
	main_window.max_w = atoi(argv[6]);
	main_window.max_h = atoi(argv[7]);
	display = wl_display_connect(NULL);
	if (!display) return 2;
	if (client_globals_bind(display, &g)) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	/* Waits until the globals have been announced; before that, seat and the managers are still
	   NULL. */
	wl_display_roundtrip(display);
	if (!seat || (mode >= CARRY && !data_manager) ||
	    ((mode == CARRY || mode == SELECT || mode == TEAR) && !drag_manager))
		return 5;
	xdg_wm_base_add_listener(g.wm_base, &client_wm_base_listener, NULL);
	if (data_manager) data_device = wl_data_device_manager_get_data_device(data_manager, seat);
	/* Without a listener libwayland discards the device's events, so the other modes take no
	   drops. */
	if (data_device && (mode == DROP || mode == LATE))
		wl_data_device_add_listener(data_device, &device_listener, NULL);
	struct wl_pointer *pointer = wl_seat_get_pointer(seat);
	wl_pointer_add_listener(pointer, &pointer_listener, NULL);

	snprintf(torn_id, sizeof torn_id, "%s-torn", argv[1]);
	/* Here the torn window opens from the start, before the main one. Its minimum is 1 and its
	   maximum stays 0, so it takes 400 x 300 unless configured otherwise. */
	if (mode == CARRY) {
		torn_window.min_w = torn_window.min_h = 1;
		open_window(&torn_window, torn_id);
	}
	open_window(&main_window, argv[1]);
	/* Every callback runs from this dispatch, which returns -1 once the connection has failed. */
	while (wl_display_dispatch(display) != -1) {
	}
	/* Any protocol error gives 7, in whichever mode; a connection lost for another reason counts
	   as a normal end. */
	return wl_display_get_error(display) == EPROTO ? 7 : 0;
}
