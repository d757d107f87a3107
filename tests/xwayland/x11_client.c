/* A small X11 client for the Xwayland tests.
 *
 *   x11_client monitors           prints the RandR monitors, one per line:
 *                                 "<name> <x> <y> <width> <height> <primary 0|1>"
 *   x11_client popup X Y W H      maps a red override-redirect window there
 *                                 and stays until it is killed; prints
 *                                 "mapped" once it is mapped and "release"
 *                                 for every button let go over it
 *   x11_client adopted X Y W H PARENT
 *                                 maps an override-redirect window like popup;
 *                                 SIGUSR1 makes it transient for the X11
 *                                 window PARENT (a decimal id)
 *   x11_client configures CLASS [MIN_WIDTH MIN_HEIGHT]
 *                                 maps a managed window of that class (with
 *                                 that minimum size among its size hints,
 *                                 made 4000 x 3000 so that the compositor
 *                                 fits it to the output) and prints
 *                                 "configure <x> <y> <width> <height>" for
 *                                 every ConfigureNotify it receives, until
 *                                 it is killed; the n-th SIGUSR1 asks to be
 *                                 222 x 111 and then names the window
 *                                 "asked <n>"
 *   x11_client states CLASS       maps a managed window of that class and
 *                                 prints "state fullscreen" or "state
 *                                 windowed" whenever the window manager
 *                                 writes its _NET_WM_STATE; each SIGUSR1
 *                                 asks the window manager to take the
 *                                 window out of fullscreen, as a program's
 *                                 own fullscreen switch does
 *   x11_client turncoat CLASS     maps a red managed window of that class;
 *                                 the first SIGUSR1 makes it override-redirect
 *                                 (and moves it by a pixel, so that the
 *                                 window manager hears of it), the second
 *                                 unmaps it and the third maps it again;
 *                                 prints "step <n>" once each is sent
 */

#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

static int monitors(xcb_connection_t *connection, xcb_screen_t *screen) {
	xcb_randr_query_version_reply_t *version =
		xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), NULL);
	if (!version || (version->major_version == 1 && version->minor_version < 5)) {
		fprintf(stderr, "RandR 1.5 is missing\n");
		free(version);
		return 1;
	}
	free(version);
	xcb_randr_get_monitors_reply_t *reply =
		xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, screen->root, 1), NULL);
	if (!reply) return 1;
	xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply);
	for (; it.rem; xcb_randr_monitor_info_next(&it)) {
		xcb_get_atom_name_reply_t *name =
			xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, it.data->name), NULL);
		printf("%.*s %d %d %u %u %d\n", name ? xcb_get_atom_name_name_length(name) : 0,
		       name ? xcb_get_atom_name_name(name) : "", it.data->x, it.data->y, it.data->width,
		       it.data->height, it.data->primary ? 1 : 0);
		free(name);
	}
	free(reply);
	fflush(stdout);
	return 0;
}

/* SIGUSR1, blocked, as a descriptor to poll; -1 when it cannot be made. */
static int usr1_signals(void) {
	sigset_t mask;
	sigemptyset(&mask);
	sigaddset(&mask, SIGUSR1);
	sigprocmask(SIG_BLOCK, &mask, NULL);
	return signalfd(-1, &mask, SFD_CLOEXEC);
}

/* Gives the window WM_CLASS with the instance and the class both
 * class_name, each ended by a zero; 0 when the name is too long. */
static int set_class(xcb_connection_t *connection, xcb_window_t window, const char *class_name) {
	char wm_class[256];
	const int length = snprintf(wm_class, sizeof(wm_class), "%s%c%s", class_name, 0, class_name);
	if (length < 0 || (size_t)length + 1 > sizeof(wm_class)) return 0;
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
	                    (uint32_t)length + 1, wm_class);
	return 1;
}

/* A mapped 300x200 window of that class with the background colour and the
 * events asked for; XCB_NONE when the class name is too long. */
static xcb_window_t map_managed_window(xcb_connection_t *connection, xcb_screen_t *screen, const char *class_name,
                                       uint32_t background, uint32_t events) {
	const xcb_window_t window = xcb_generate_id(connection);
	const uint32_t values[] = {background, events};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 200, 0,
	                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
	                  values);
	if (!set_class(connection, window, class_name)) return XCB_NONE;
	xcb_map_window(connection, window);
	xcb_flush(connection);
	return window;
}

/* A red override-redirect window at the box of argv[2..5], mapped. */
static xcb_window_t map_popup(xcb_connection_t *connection, xcb_screen_t *screen, char **argv) {
	const xcb_window_t window = xcb_generate_id(connection);
	const uint32_t values[] = {0xff0000, 1,
	                           XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE |
	                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, (int16_t)atoi(argv[2]),
	                  (int16_t)atoi(argv[3]), (uint16_t)atoi(argv[4]), (uint16_t)atoi(argv[5]), 0,
	                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
	                  XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
	xcb_map_window(connection, window);
	xcb_flush(connection);
	return window;
}

static int popup(xcb_connection_t *connection, xcb_screen_t *screen, char **argv) {
	map_popup(connection, screen, argv);
	xcb_generic_event_t *event;
	while ((event = xcb_wait_for_event(connection))) {
		if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
			printf("mapped\n");
			fflush(stdout);
		} else if ((event->response_type & 0x7f) == XCB_BUTTON_RELEASE) {
			printf("release\n");
			fflush(stdout);
		}
		free(event);
	}
	return 0;
}

static int adopted(xcb_connection_t *connection, xcb_screen_t *screen, char **argv) {
	const int signals = usr1_signals();
	if (signals < 0) return 1;
	const xcb_window_t parent = (xcb_window_t)strtoul(argv[6], NULL, 10);
	const xcb_window_t window = map_popup(connection, screen, argv);
	struct pollfd fds[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}};
	for (;;) {
		xcb_generic_event_t *event;
		while ((event = xcb_poll_for_event(connection))) free(event);
		if (xcb_connection_has_error(connection)) return 1;
		if (poll(fds, 2, -1) < 0) continue;
		if (fds[1].revents & POLLIN) {
			struct signalfd_siginfo info;
			if (read(signals, &info, sizeof(info)) == (ssize_t)sizeof(info)) {
				xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
				                    XCB_ATOM_WINDOW, 32, 1, &parent);
				xcb_flush(connection);
			}
		}
	}
}

static void ask_for_size(xcb_connection_t *connection, xcb_window_t window, int asked) {
	const uint32_t size[] = {222, 111};
	xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	char name[32];
	const int length = snprintf(name, sizeof(name), "asked %d", asked);
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
	                    (uint32_t)length, name);
	xcb_flush(connection);
}

static xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
	xcb_intern_atom_reply_t *reply =
		xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
	const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
	free(reply);
	return value;
}

/* Whether the window's _NET_WM_STATE holds the fullscreen atom. */
static int holds_fullscreen(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t state,
                            xcb_atom_t fullscreen) {
	const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64);
	xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, NULL);
	int found = 0;
	if (reply) {
		const xcb_atom_t *atoms = xcb_get_property_value(reply);
		const int count = xcb_get_property_value_length(reply) / (int)sizeof(xcb_atom_t);
		for (int i = 0; i < count; ++i) found = found || atoms[i] == fullscreen;
	}
	free(reply);
	return found;
}

static int states(xcb_connection_t *connection, xcb_screen_t *screen, const char *class_name) {
	const int signals = usr1_signals();
	if (signals < 0) return 1;
	const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
	const xcb_atom_t fullscreen = atom(connection, "_NET_WM_STATE_FULLSCREEN");
	const xcb_window_t window = map_managed_window(connection, screen, class_name, 0x3060c0,
	                                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_EXPOSURE);
	if (window == XCB_NONE) return 1;
	struct pollfd fds[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}};
	for (;;) {
		xcb_generic_event_t *event;
		while ((event = xcb_poll_for_event(connection))) {
			if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
				const xcb_property_notify_event_t *notify = (const xcb_property_notify_event_t *)event;
				if (notify->window == window && notify->atom == state) {
					const int full = holds_fullscreen(connection, window, state, fullscreen);
					printf("state %s\n", full ? "fullscreen" : "windowed");
					fflush(stdout);
				}
			}
			free(event);
		}
		if (xcb_connection_has_error(connection)) return 0;
		if (poll(fds, 2, -1) < 0) continue;
		if (fds[1].revents & POLLIN) {
			struct signalfd_siginfo info;
			if (read(signals, &info, sizeof(info)) != (ssize_t)sizeof(info)) continue;
			/* EWMH: action 0 removes, the property, no second one, source 1 (an application). */
			xcb_client_message_event_t message = {0};
			message.response_type = XCB_CLIENT_MESSAGE;
			message.format = 32;
			message.window = window;
			message.type = state;
			message.data.data32[0] = 0;
			message.data.data32[1] = fullscreen;
			message.data.data32[3] = 1;
			xcb_send_event(connection, 0, screen->root,
			               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
			               (const char *)&message);
			xcb_flush(connection);
		}
	}
}

static int turncoat(xcb_connection_t *connection, xcb_screen_t *screen, const char *class_name) {
	const int signals = usr1_signals();
	if (signals < 0) return 1;
	const xcb_window_t window = map_managed_window(connection, screen, class_name, 0xff0000,
	                                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE);
	if (window == XCB_NONE) return 1;
	struct pollfd fds[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}};
	int step = 0;
	for (;;) {
		xcb_generic_event_t *event;
		while ((event = xcb_poll_for_event(connection))) free(event);
		if (xcb_connection_has_error(connection)) return 0;
		if (poll(fds, 2, -1) < 0) continue;
		if (!(fds[1].revents & POLLIN)) continue;
		struct signalfd_siginfo info;
		if (read(signals, &info, sizeof(info)) != (ssize_t)sizeof(info)) continue;
		++step;
		if (step == 1) {
			const uint32_t redirect = 1;
			xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &redirect);
			/* Configured now by the client itself, the window is announced
			 * with its new flag. */
			xcb_get_geometry_reply_t *geometry =
				xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), NULL);
			const int32_t place[] = {geometry ? geometry->x + 1 : 1, geometry ? geometry->y : 0};
			free(geometry);
			xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
		} else if (step == 2) {
			xcb_unmap_window(connection, window);
		} else if (step == 3) {
			xcb_map_window(connection, window);
		}
		xcb_flush(connection);
		printf("step %d\n", step);
		fflush(stdout);
	}
}

static int configures(xcb_connection_t *connection, xcb_screen_t *screen, const char *class_name, char **min_size) {
	const int signals = usr1_signals();
	if (signals < 0) return 1;
	const xcb_window_t window = xcb_generate_id(connection);
	const uint32_t values[] = {0x3060c0, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, min_size ? 4000 : 300,
	                  min_size ? 3000 : 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
	                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
	if (!set_class(connection, window, class_name)) return 1;
	if (min_size) {
		/* WM_NORMAL_HINTS: the flags, then the minimum at the sixth and seventh places. */
		uint32_t hints[18] = {0};
		hints[0] = 16;
		hints[5] = (uint32_t)strtoul(min_size[0], NULL, 0);
		hints[6] = (uint32_t)strtoul(min_size[1], NULL, 0);
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
		                    XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
	}
	xcb_map_window(connection, window);
	xcb_flush(connection);
	struct pollfd fds[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}};
	int asked = 0;
	for (;;) {
		xcb_generic_event_t *event;
		while ((event = xcb_poll_for_event(connection))) {
			if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
				const xcb_configure_notify_event_t *configure = (const xcb_configure_notify_event_t *)event;
				if (configure->window == window) {
					printf("configure %d %d %u %u\n", configure->x, configure->y, configure->width,
					       configure->height);
					fflush(stdout);
				}
			}
			free(event);
		}
		if (xcb_connection_has_error(connection)) return 0;
		if (poll(fds, 2, -1) < 0) continue;
		if (fds[1].revents & POLLIN) {
			struct signalfd_siginfo info;
			if (read(signals, &info, sizeof(info)) == (ssize_t)sizeof(info))
				ask_for_size(connection, window, ++asked);
		}
	}
}

int main(int argc, char **argv) {
	int screenNumber = 0;
	xcb_connection_t *connection = xcb_connect(NULL, &screenNumber);
	if (!connection || xcb_connection_has_error(connection)) {
		fprintf(stderr, "cannot connect to DISPLAY\n");
		return 1;
	}
	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
	for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
	int status = 2;
	if (argc >= 2 && strcmp(argv[1], "monitors") == 0)
		status = monitors(connection, screens.data);
	else if (argc >= 6 && strcmp(argv[1], "popup") == 0)
		status = popup(connection, screens.data, argv);
	else if (argc >= 7 && strcmp(argv[1], "adopted") == 0)
		status = adopted(connection, screens.data, argv);
	else if (argc >= 3 && strcmp(argv[1], "configures") == 0)
		status = configures(connection, screens.data, argv[2], argc >= 5 ? &argv[3] : NULL);
	else if (argc >= 3 && strcmp(argv[1], "states") == 0)
		status = states(connection, screens.data, argv[2]);
	else if (argc >= 3 && strcmp(argv[1], "turncoat") == 0)
		status = turncoat(connection, screens.data, argv[2]);
	else
		fprintf(stderr, "usage: x11_client monitors | popup X Y W H | adopted X Y W H PARENT | configures "
		                "CLASS [MIN_WIDTH MIN_HEIGHT] | states CLASS | turncoat CLASS\n");
	xcb_disconnect(connection);
	return status;
}
