/* A sandbox engine for the tests: it makes a security-context listening
 * socket labelled with an engine name and an application id, connects to the
 * compositor through it as a sandboxed client would, and prints the
 * interface of every global that client is offered, one per line.
 *
 * sandbox_client ENGINE APP_ID
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-client.h>

#include "security-context-v1-client-protocol.h"

static struct wp_security_context_manager_v1 *manager;

static void find_manager(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, wp_security_context_manager_v1_interface.name) == 0)
		manager = wl_registry_bind(registry, name, &wp_security_context_manager_v1_interface, 1);
}

static void print_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)registry, (void)name, (void)version;
	printf("%s\n", interface);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener manager_listener = {find_manager, global_removed};
static const struct wl_registry_listener print_listener = {print_global, global_removed};

int main(int argc, char **argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: sandbox_client ENGINE APP_ID\n");
		return 2;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 3;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &manager_listener, NULL);
	wl_display_roundtrip(display);
	if (!manager) return 4;

	const char *runtime = getenv("XDG_RUNTIME_DIR");
	if (!runtime) return 5;
	struct sockaddr_un address = {.sun_family = AF_UNIX};
	snprintf(address.sun_path, sizeof(address.sun_path), "%s/sandbox-%d", runtime, (int)getpid());
	unlink(address.sun_path);
	int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listen_fd < 0 || bind(listen_fd, (struct sockaddr *)&address, sizeof(address)) < 0 ||
	    listen(listen_fd, 4) < 0)
		return 6;
	int close_fds[2];
	if (pipe(close_fds) < 0) return 7;

	struct wp_security_context_v1 *context =
	    wp_security_context_manager_v1_create_listener(manager, listen_fd, close_fds[1]);
	wp_security_context_v1_set_sandbox_engine(context, argv[1]);
	wp_security_context_v1_set_app_id(context, argv[2]);
	wp_security_context_v1_commit(context);
	wl_display_roundtrip(display);

	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof(address)) < 0) return 8;
	struct wl_display *sandboxed = wl_display_connect_to_fd(fd);
	if (!sandboxed) return 9;
	struct wl_registry *sandboxed_registry = wl_display_get_registry(sandboxed);
	wl_registry_add_listener(sandboxed_registry, &print_listener, NULL);
	if (wl_display_roundtrip(sandboxed) < 0) return 10;
	fflush(stdout);

	wl_registry_destroy(sandboxed_registry);
	wl_display_disconnect(sandboxed);
	wp_security_context_v1_destroy(context);
	wp_security_context_manager_v1_destroy(manager);
	wl_registry_destroy(registry);
	wl_display_roundtrip(display);
	close(close_fds[0]);
	unlink(address.sun_path);
	wl_display_disconnect(display);
	return 0;
}
