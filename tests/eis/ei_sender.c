// A libei sender for the tests: connects to the socket given as its first
// argument under the name given second, binds a keyboard and types the
// lower-case letters of the third argument followed by Enter, again every
// half second, until it is killed. With "absolute" as a fourth argument it
// binds an absolute pointer too. It reports on standard output: "seat" once
// a seat arrived, "typing" once its keyboard resumed, "absolute" once an
// absolute pointer resumed, and "disconnected" (exit status 3) when the
// server drops it. On SIGUSR1, once connected, it pings the server and says
// "pong" at the answer: by then it has heard all the server sent before.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <libei.h>

// Evdev key codes of 'a' to 'z' on a US layout.
static const unsigned kLetterKeys[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
static const unsigned kEnter = 28;

static volatile sig_atomic_t ping_asked;

static void on_ping_signal(int signal) {
	(void)signal;
	ping_asked = 1;
}

static void say(const char *what) {
	printf("%s\n", what);
	fflush(stdout);
}

// Ends the program, handing everything back to libei first.
static int leave(struct ei *ei, struct ei_device *keyboard, struct ei_event *event) {
	say("disconnected");
	if (event) ei_event_unref(event);
	if (keyboard) ei_device_unref(keyboard);
	ei_unref(ei);
	return 3;
}

static void tap(struct ei *ei, struct ei_device *device, unsigned key) {
	ei_device_keyboard_key(device, key, true);
	ei_device_frame(device, ei_now(ei));
	ei_device_keyboard_key(device, key, false);
	ei_device_frame(device, ei_now(ei));
}

static void type(struct ei *ei, struct ei_device *device, const char *text, uint32_t *sequence) {
	ei_device_start_emulating(device, ++*sequence);
	for (const char *c = text; *c; ++c)
		if (*c >= 'a' && *c <= 'z') tap(ei, device, kLetterKeys[*c - 'a']);
	tap(ei, device, kEnter);
	ei_device_stop_emulating(device);
}

int main(int argc, char **argv) {
	if (argc != 4 && !(argc == 5 && strcmp(argv[4], "absolute") == 0)) {
		fprintf(stderr, "usage: %s SOCKET NAME TEXT [absolute]\n", argv[0]);
		return 2;
	}
	const bool absolute = argc == 5;
	bool absoluteResumed = false;
	struct ei *ei = ei_new_sender(NULL);
	ei_configure_name(ei, argv[2]);
	if (ei_setup_backend_socket(ei, argv[1]) != 0) {
		fprintf(stderr, "cannot connect to %s\n", argv[1]);
		return 1;
	}
	// SIGUSR1 is let in only while the sender waits, so that a ping asked
	// for is sent before it waits again.
	struct sigaction action = {.sa_handler = on_ping_signal};
	sigemptyset(&action.sa_mask);
	if (sigaction(SIGUSR1, &action, NULL) != 0) return 1;
	sigset_t blocked, waiting;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR1);
	if (sigprocmask(SIG_BLOCK, &blocked, &waiting) != 0) return 1;
	sigdelset(&waiting, SIGUSR1);
	const struct timespec retype = {.tv_sec = 0, .tv_nsec = 500 * 1000 * 1000};
	struct ei_device *keyboard = NULL;
	uint32_t sequence = 0;
	bool connected = false;
	for (;;) {
		if (ping_asked && connected) {
			ping_asked = 0;
			struct ei_ping *ping = ei_new_ping(ei);
			ei_ping(ping);
			ei_ping_unref(ping);
		}
		struct pollfd fd = {.fd = ei_get_fd(ei), .events = POLLIN | POLLRDHUP};
		const int ready = ppoll(&fd, 1, keyboard ? &retype : NULL, &waiting);
		if (ready < 0 && errno == EINTR) continue;
		if (ready == 0 && keyboard) {
			type(ei, keyboard, argv[3], &sequence);
			continue;
		}
		ei_dispatch(ei);
		// A server that hangs up before the handshake sends no event.
		if (fd.revents & (POLLHUP | POLLERR | POLLRDHUP)) return leave(ei, keyboard, NULL);
		struct ei_event *event;
		while ((event = ei_get_event(ei))) {
			switch (ei_event_get_type(event)) {
			case EI_EVENT_CONNECT: connected = true; break;
			case EI_EVENT_PONG: say("pong"); break;
			case EI_EVENT_SEAT_ADDED:
				if (absolute)
					ei_seat_bind_capabilities(ei_event_get_seat(event), EI_DEVICE_CAP_KEYBOARD,
					                          EI_DEVICE_CAP_POINTER_ABSOLUTE, NULL);
				else
					ei_seat_bind_capabilities(ei_event_get_seat(event), EI_DEVICE_CAP_KEYBOARD,
					                          NULL);
				say("seat");
				break;
			case EI_EVENT_DEVICE_RESUMED:
				if (!absoluteResumed && ei_device_has_capability(ei_event_get_device(event),
				                                                 EI_DEVICE_CAP_POINTER_ABSOLUTE)) {
					absoluteResumed = true;
					say("absolute");
				}
				if (!keyboard &&
				    ei_device_has_capability(ei_event_get_device(event), EI_DEVICE_CAP_KEYBOARD)) {
					keyboard = ei_device_ref(ei_event_get_device(event));
					say("typing");
					type(ei, keyboard, argv[3], &sequence);
				}
				break;
			case EI_EVENT_DEVICE_REMOVED:
				if (ei_event_get_device(event) == keyboard) keyboard = ei_device_unref(keyboard);
				break;
			case EI_EVENT_DISCONNECT: return leave(ei, keyboard, event);
			default: break;
			}
			ei_event_unref(event);
		}
	}
}
