/* A screencast client for the tests over ext-image-copy-capture: it makes a
 * capture source of the first output and a copy session of it, and with
 * "cursor" also a session that follows the pointer's cursor on that
 * output. It prints "ready" once the compositor has seen all of that and
 * stays until it is killed.
 *
 * cursor_capture_client [cursor]
 */

#include <stdio.h>
#include <string.h>

#include <wayland-client.h>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"

static struct wl_output *output;
static struct wl_seat *seat;
static struct ext_output_image_capture_source_manager_v1 *sources;
static struct ext_image_copy_capture_manager_v1 *copies;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wl_output_interface.name) == 0 && !output)
		output = wl_registry_bind(registry, name, &wl_output_interface, 1);
	else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
		seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
	else if (strcmp(interface, ext_output_image_capture_source_manager_v1_interface.name) == 0)
		sources = wl_registry_bind(registry, name, &ext_output_image_capture_source_manager_v1_interface, 1);
	else if (strcmp(interface, ext_image_copy_capture_manager_v1_interface.name) == 0)
		copies = wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

int main(int argc, char **argv) {
	const int cursor = argc > 1 && strcmp(argv[1], "cursor") == 0;
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 1;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	wl_display_roundtrip(display);
	if (!output || !seat || !sources || !copies) return 2;
	/* The seat's capabilities arrive before a pointer is asked for. */
	wl_display_roundtrip(display);

	struct ext_image_capture_source_v1 *source =
		ext_output_image_capture_source_manager_v1_create_source(sources, output);
	ext_image_copy_capture_manager_v1_create_session(copies, source, 0);
	if (cursor) {
		struct ext_image_copy_capture_cursor_session_v1 *pointer_cursor =
			ext_image_copy_capture_manager_v1_create_pointer_cursor_session(copies, source,
		                                                                        wl_seat_get_pointer(seat));
		ext_image_copy_capture_cursor_session_v1_get_capture_session(pointer_cursor);
	}
	if (wl_display_roundtrip(display) < 0) return 3;
	printf("ready\n");
	fflush(stdout);
	while (wl_display_dispatch(display) != -1) {
	}
	return 0;
}
