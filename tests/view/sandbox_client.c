/* A sandbox engine for the tests.
 *
 * sandbox_client ENGINE APP_ID
 *   makes a security-context listening socket labelled with an engine name
 *   and an application id, connects to the compositor through it as a
 *   sandboxed client would, and prints the interface of every global that
 *   client is offered, one per line. Then it closes its end of the pipe that
 *   keeps the listener alive and prints "listener ended" once the socket
 *   refuses connections, that is once the compositor let go of it.
 *
 * sandbox_client --fill [--uncommitted N] [--hold]
 *   makes listeners, each with a listening socket and a pipe of its own,
 *   until the compositor refuses one, and prints "accepted N" and
 *   "refused: " with the compositor's error. With --uncommitted it first
 *   makes N contexts and destroys them without committing them; with --hold
 *   it disconnects and keeps the pipes (and so the listeners) until it is
 *   killed.
 */

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

#include "security-context-v1-client-protocol.h"

static struct wp_security_context_manager_v1 *manager;
static char last_error[512];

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

/* libwayland reports a protocol error through its log; keep the last line. */
static void keep_log(const char *format, va_list args) {
	vsnprintf(last_error, sizeof(last_error), format, args);
	last_error[strcspn(last_error, "\n")] = '\0';
}

/* A listening socket on an abstract address the kernel picks. */
static int abstract_listener(void) {
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_un address = {.sun_family = AF_UNIX};
	if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof(sa_family_t)) < 0 || listen(fd, 4) < 0) {
		if (fd >= 0) close(fd);
		return -1;
	}
	return fd;
}

/* A context on a fresh socket and pipe; the pipe's read end stays with the
 * engine in *kept, the compositor gets the write end. */
static struct wp_security_context_v1 *new_context(int *kept) {
	int listen_fd = abstract_listener();
	int ends[2];
	if (listen_fd < 0 || pipe(ends) < 0) exit(6);
	struct wp_security_context_v1 *context =
		wp_security_context_manager_v1_create_listener(manager, listen_fd, ends[1]);
	wp_security_context_v1_set_sandbox_engine(context, "org.example.engine");
	close(listen_fd);
	close(ends[1]);
	*kept = ends[0];
	return context;
}

/* Connects to the compositor and binds the security-context manager; 0, or
 * the exit status to end with. */
static int connect_to_manager(struct wl_display **display, struct wl_registry **registry) {
	*display = wl_display_connect(NULL);
	if (!*display) return 3;
	*registry = wl_display_get_registry(*display);
	wl_registry_add_listener(*registry, &manager_listener, NULL);
	wl_display_roundtrip(*display);
	return manager ? 0 : 4;
}

static int fill(int uncommitted, int hold) {
	struct wl_display *display;
	struct wl_registry *registry;
	int status = connect_to_manager(&display, &registry);
	if (status) return status;

	for (int i = 0; i < uncommitted; ++i) {
		int kept;
		struct wp_security_context_v1 *context = new_context(&kept);
		if (wl_display_roundtrip(display) < 0) break;
		wp_security_context_v1_destroy(context);
	}
	int accepted = 0;
	/* Far beyond any bound the compositor may set. */
	while (accepted < 4096) {
		int kept;
		struct wp_security_context_v1 *context = new_context(&kept);
		wp_security_context_v1_commit(context);
		if (wl_display_roundtrip(display) < 0) break;
		++accepted;
	}
	printf("accepted %d\nrefused: %s\n", accepted, wl_display_get_error(display) ? last_error : "nothing");
	fflush(stdout);
	/* Listeners outlive the connection that made them. */
	wl_display_disconnect(display);
	while (hold) pause();
	return 0;
}

/* Whether the socket at the address still takes connections. */
static int accepts(const struct sockaddr_un *address) {
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	int connected = fd >= 0 && connect(fd, (const struct sockaddr *)address, sizeof(*address)) == 0;
	if (fd >= 0) close(fd);
	return connected;
}

int main(int argc, char **argv) {
	wl_log_set_handler_client(keep_log);
	if (argc >= 2 && strcmp(argv[1], "--fill") == 0) {
		int uncommitted = 0, hold = 0;
		for (int i = 2; i < argc; ++i) {
			if (strcmp(argv[i], "--uncommitted") == 0 && i + 1 < argc)
				uncommitted = atoi(argv[++i]);
			else if (strcmp(argv[i], "--hold") == 0)
				hold = 1;
			else
				return 2;
		}
		return fill(uncommitted, hold);
	}
	if (argc < 3) {
		fprintf(stderr, "usage: sandbox_client ENGINE APP_ID | --fill [--uncommitted N] [--hold]\n");
		return 2;
	}
	struct wl_display *display;
	struct wl_registry *registry;
	int status = connect_to_manager(&display, &registry);
	if (status) return status;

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
	/* From here on the compositor's copies alone keep the socket listening
	 * and the pipe's write end open. */
	close(listen_fd);
	close(close_fds[1]);
	if (wl_display_roundtrip(display) < 0) {
		fprintf(stderr, "%s\n", last_error);
		return 12;
	}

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

	/* The engine's end of the pipe goes: the listener must end with it,
	 * although this client stays connected. */
	close(close_fds[0]);
	struct timespec start, now;
	clock_gettime(CLOCK_MONOTONIC, &start);
	int ended = 0;
	do {
		if (!accepts(&address)) {
			ended = 1;
			break;
		}
		poll(NULL, 0, 20);
		clock_gettime(CLOCK_MONOTONIC, &now);
	} while (now.tv_sec - start.tv_sec < 20);
	unlink(address.sun_path);
	wl_display_disconnect(display);
	if (!ended) return 11;
	printf("listener ended\n");
	return 0;
}
