/* Starts a compositor and measures the time from its exec to the first
 * roundtrip it answers; the compositor is left running.
 *   startup_probe <socket name> <command> [args...]
 * XDG_RUNTIME_DIR must name the directory the compositor puts its socket in.
 * Prints "<milliseconds> <compositor pid>"; the compositor's standard output
 * goes to the probe's standard error. Exits 1 when the compositor ends
 * or does not answer within 120 seconds. */

#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

static double now_ms(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: startup_probe <socket name> <command> [args...]\n");
		return 1;
	}
	const char *socket = argv[1];
	double start = now_ms();
	pid_t pid = fork();
	if (pid < 0) {
		perror("fork");
		return 1;
	}
	if (pid == 0) {
		/* The compositor outlives the probe: it must not hold the pipe
		 * the probe's caller reads the result from. */
		dup2(STDERR_FILENO, STDOUT_FILENO);
		execvp(argv[2], argv + 2);
		perror("exec");
		_exit(127);
	}

	const struct timespec pause = {0, 250 * 1000};
	while (now_ms() - start < 120000.0) {
		int status;
		if (waitpid(pid, &status, WNOHANG) == pid) {
			fprintf(stderr, "startup_probe: %s ended before it answered\n", argv[2]);
			return 1;
		}
		struct wl_display *display = wl_display_connect(socket);
		if (display == NULL) {
			nanosleep(&pause, NULL);
			continue;
		}
		int answered = wl_display_roundtrip(display);
		double end = now_ms();
		wl_display_disconnect(display);
		if (answered < 0) {
			nanosleep(&pause, NULL);
			continue;
		}
		printf("%.1f %d\n", end - start, (int)pid);
		return 0;
	}
	fprintf(stderr, "startup_probe: no answer from %s\n", argv[2]);
	kill(pid, SIGTERM);
	return 1;
}
