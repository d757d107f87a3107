// An input-capture client for the tests: starts a session for the
// application named by its first argument (asking, with a second argument,
// that the grant be remembered in that persist mode), puts one barrier on the left edge
// of the first zone, takes the libei connection as a receiver and enables
// the session. It reports each step on standard output ("started S",
// "barriers S", "enabled S", "bound", "activated ID", "motion DX DY",
// "key CODE PRESSED", "released", "deactivated", "disabled",
// "zones_changed SERIAL", "closed") and releases the capture, moving the
// pointer to the zone's centre, when A (key code 30) is pressed. SIGUSR1
// enables the session again after the compositor disabled it; SIGUSR2 asks
// to disable it and to release its last activation, and reports the
// answers ("disable S", "release S"). With the
// word "keyboard" after the application it asks to capture the keyboard
// alone, and reports "bound" once its keyboard is there.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libei.h>
#include <wayland-client.h>

#include "brivel-input-capture-v1-client-protocol.h"

// The session is set up by a chain of requests, each sent from the handler that receives the
// answer to the one before: start, zones, barrier, libei connection, enable. main() sends only the
// first and then polls three descriptors: the Wayland socket, the libei socket and a pipe fed by
// the signal handler. The handlers share their state through these globals, as the listeners are
// registered with a null data pointer. Requests carry fixed serials from 1 to 8, and onResult()
// tells the answers apart by them.
static struct brivel_input_capture_manager_v1 *manager;
static struct brivel_input_capture_session_v1 *session;
static struct ei *ei;
static int zoneX, zoneY, zoneWidth, zoneHeight, haveZone;
// activation is 0 until the first activation and keeps the last id after a deactivation, so
// SIGUSR2 can still name it.
static uint32_t zoneSerial, activation;
static int step;
static int keyboardOnly;
static int wakeup[2] = {-1, -1};

// Only write() is called here, as it may be used in a signal handler; a Wayland request could
// interrupt the library halfway through its own work. The main loop reads the byte and sends the
// requests.
static void onSignal(int signal) {
	const char byte = signal == SIGUSR2 ? 2 : 1;
	if (write(wakeup[1], &byte, 1) < 0) return;
}

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
	printf("\n");
	// Output to a file is buffered in blocks, so without the flush a test waiting for a line in
	// the report would not see it.
	fflush(stdout);
}

static void onGlobal(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
	if (strcmp(interface, brivel_input_capture_manager_v1_interface.name) == 0)
		manager = wl_registry_bind(registry, name, &brivel_input_capture_manager_v1_interface, 2);
}

static void onGlobalRemove(void *data, struct wl_registry *registry, uint32_t name) {}

static const struct wl_registry_listener kRegistry = {onGlobal, onGlobalRemove};

static void onStarted(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t status,
                      uint32_t caps) {
	say("started %u", status);
	// On any other status the chain ends here and the client just stays in its poll loop.
	if (status == 0) brivel_input_capture_session_v1_get_zones(s, 2);
}

static void onZone(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t width,
                   uint32_t height, int32_t x, int32_t y) {
	// Called once per zone; the first one is kept and haveZone is never reset, so later lists do
	// not move the barrier.
	if (haveZone) return;
	haveZone = 1;
	zoneX = x;
	zoneY = y;
	zoneWidth = (int)width;
	zoneHeight = (int)height;
}

static void onZonesDone(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t status,
                        uint32_t serialOfZones) {
	zoneSerial = serialOfZones;
	if (status != 0 || !haveZone) return;
	// Both ends belong to the barrier, hence the -1: a zone at y 0 with height 600 gives a line
	// from 0 to 599. The barrier gets id 1, which comes back in "activated ID 1".
	brivel_input_capture_session_v1_add_barrier(s, 1, zoneX, zoneY, zoneX, zoneY + zoneHeight - 1);
	// The serial says which zone list the coordinates were taken from.
	brivel_input_capture_session_v1_commit_barriers(s, 3, zoneSerial);
}

static void onBarrierFailed(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t id) {
	say("barrier_failed %u", id);
}

static void onBarriersDone(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t status) {
	say("barriers %u", status);
	if (status == 0) brivel_input_capture_session_v1_connect_eis(s, 4);
}

static void onEisFd(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, int32_t fd) {
	ei = ei_new_receiver(NULL);
	// libei wants the name before the backend is set up. Once ei is set, the next pass of the main
	// loop polls its descriptor.
	ei_configure_name(ei, "capture test");
	if (ei_setup_backend_fd(ei, fd) != 0) say("ei failed");
}

static void onResult(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t status) {
	if (serial == 4 && status == 0) brivel_input_capture_session_v1_enable(s, 5);
	// The first enable and the one after SIGUSR1 both use serial 5, so both are reported by this
	// line.
	if (serial == 5) say("enabled %u", status);
	if (serial == 6) say("released");
	if (serial == 7) say("disable %u", status);
	if (serial == 8) say("release %u", status);
}

static void onActivated(void *data, struct brivel_input_capture_session_v1 *s, uint32_t id, wl_fixed_t x, wl_fixed_t y,
                        uint32_t barrier) {
	activation = id;
	say("activated %u %u", id, barrier);
}

static void onDeactivated(void *data, struct brivel_input_capture_session_v1 *s, uint32_t id) { say("deactivated"); }
static void onDisabled(void *data, struct brivel_input_capture_session_v1 *s) { say("disabled"); }
static void onZonesChanged(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial) {
	say("zones_changed %u", serial);
}
static void onClosed(void *data, struct brivel_input_capture_session_v1 *s) {
	say("closed");
	// A status of its own, apart from 1 for failures and 2 for wrong usage.
	exit(3);
}
static void onGrant(void *data, struct brivel_input_capture_session_v1 *s, uint32_t serial, uint32_t mode,
                    const char *token) {
	say("grant %u %s", mode, token);
}

// The entries are matched by position, so they must follow the order of the events in the
// protocol. libwayland aborts when an event arrives whose entry is null.
static const struct brivel_input_capture_session_v1_listener kSession = {
	onStarted,   onZone,        onZonesDone, onBarrierFailed, onBarriersDone, onEisFd, onResult,
	onActivated, onDeactivated, onDisabled,  onZonesChanged,  onClosed,       onGrant,
};

static void handleEi(void) {
	ei_dispatch(ei);
	struct ei_event *event;
	// The queue is emptied completely, because poll() only reports new bytes on the socket and not
	// events already read.
	while ((event = ei_get_event(ei))) {
		switch (ei_event_get_type(event)) {
		case EI_EVENT_SEAT_ADDED:
			ei_seat_bind_capabilities(ei_event_get_seat(event), EI_DEVICE_CAP_POINTER,
			                          EI_DEVICE_CAP_KEYBOARD, EI_DEVICE_CAP_BUTTON, EI_DEVICE_CAP_SCROLL,
			                          NULL);
			break;
		case EI_EVENT_DEVICE_RESUMED:
			// Reported each time a matching device resumes, so "bound" can appear more than once.
			if (ei_device_has_capability(ei_event_get_device(event),
			                             keyboardOnly ? EI_DEVICE_CAP_KEYBOARD : EI_DEVICE_CAP_POINTER))
				say("bound");
			break;
		case EI_EVENT_POINTER_MOTION:
			say("motion %.0f %.0f", ei_event_pointer_get_dx(event), ei_event_pointer_get_dy(event));
			break;
		case EI_EVENT_KEYBOARD_KEY: {
			const bool pressed = ei_event_keyboard_get_key_is_press(event);
			say("key %u %d", ei_event_keyboard_get_key(event), pressed);
			// Only the press counts, so one tap releases once. The centre uses whole-number
			// division: a zone at x 0 with width 1281 gives 640.
			if (pressed && activation && ei_event_keyboard_get_key(event) == 30)
				brivel_input_capture_session_v1_release(session, 6, activation, 1,
				                                        wl_fixed_from_int(zoneX + zoneWidth / 2),
				                                        wl_fixed_from_int(zoneY + zoneHeight / 2));
			break;
		}
		case EI_EVENT_DISCONNECT: say("ei disconnected"); break;
		default: break;
		}
		// Each event from ei_get_event() is owned by the caller and would leak without this.
		ei_event_unref(event);
	}
}

int main(int argc, char **argv) {
	if (argc >= 3 && strcmp(argv[2], "keyboard") == 0) {
		keyboardOnly = 1;
		// Cuts "keyboard" out by moving the words before it up one place: PROG APP keyboard 2
		// becomes PROG APP 2. APP has to move first, or the program name would overwrite it.
		argv[2] = argv[1];
		argv[1] = argv[0];
		++argv;
		--argc;
	}
	if (argc != 2 && argc != 3) {
		fprintf(stderr, "usage: %s APP [keyboard] [PERSIST_MODE]\n", argv[0]);
		return 2;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 1;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &kRegistry, NULL);
	// Waits until the globals have been announced, so a null manager afterwards means that the
	// compositor does not offer it.
	wl_display_roundtrip(display);
	if (!manager) {
		say("no manager");
		return 1;
	}
	session = brivel_input_capture_manager_v1_create_session(manager);
	brivel_input_capture_session_v1_add_listener(session, &kSession, NULL);
	// Sent before the start request, as requests are handled in order.
	if (argc == 3) brivel_input_capture_session_v1_set_persistence(session, (uint32_t)atoi(argv[2]), "", "");
	brivel_input_capture_session_v1_start(session, 1, argv[1], keyboardOnly ? 1 : 3);
	(void)step;
	// The pipe must exist before the handlers that write to it are installed.
	if (pipe(wakeup) != 0) return 1;
	signal(SIGUSR1, onSignal);
	signal(SIGUSR2, onSignal);
	for (;;) {
		// Handlers only queue their requests; without the flush, poll() could wait for an answer
		// to something never sent.
		wl_display_flush(display);
		// poll() skips a negative descriptor, so the libei slot is idle until the connection
		// exists.
		struct pollfd fds[3] = {{.fd = wl_display_get_fd(display), .events = POLLIN},
		                        {.fd = ei ? ei_get_fd(ei) : -1, .events = POLLIN},
		                        {.fd = wakeup[0], .events = POLLIN}};
		if (poll(fds, 3, -1) < 0) {
			// A signal interrupts poll(); its byte is then found on the next pass.
			if (errno == EINTR) continue;
			return 1;
		}
		if (fds[2].revents & POLLIN) {
			char byte = 0;
			// One byte is taken per pass; any others keep the pipe readable. If the read fails,
			// byte stays 0 and neither branch runs.
			if (read(wakeup[0], &byte, 1) == 1 && byte == 1)
				brivel_input_capture_session_v1_enable(session, 5);
			if (byte == 2) {
				brivel_input_capture_session_v1_disable(session, 7);
				brivel_input_capture_session_v1_release(session, 8, activation, 0, 0, 0);
			}
		}
		if (fds[0].revents & POLLIN) {
			// Would block without input, so it is called only when the socket is readable.
			if (wl_display_dispatch(display) < 0) return 1;
		} else {
			wl_display_dispatch_pending(display);
		}
		// ei may have been created by the dispatch just above; its slot then still held -1 and it
		// is first read on the next pass.
		if (ei && (fds[1].revents & POLLIN)) handleEi();
	}
}
