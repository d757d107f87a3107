// Leaving the desktop. As its own systemd user service the compositor asks
// the service manager to stop the whole session and waits for SIGTERM;
// everywhere else it stops at once.

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "app/application_scope.hpp"
#include "app/child_environment.hpp"
#include "app/child_process.hpp"
#include "app/fd_limit.hpp"
#include "app/logger.hpp"
#include "app/session_environment.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Asks systemd for the shutdown through a forked shell and learns the outcome over a pipe. The
// shell writes a single x only if systemctl succeeds; otherwise the parent sees end of file. After
// success the event loop simply keeps running, while a failed request ends in stop().
constexpr Logger kLog{"server"};

} // namespace

void Server::requestSessionExit() {
    if (stopping || sessionExitRequested) return;
    if (!scopes.ownServiceUnit) {
        stop();
        return;
    }
    sessionExitRequested = true;

    int fds[2];
    // Non-blocking, so that a read with no data cannot stall the event loop.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        kLog.error("cannot create session shutdown pipe: {}", strerror(errno));
        stop();
        return;
    }
    shutdownPipeSource =
        wl_event_loop_add_fd(wl_display_get_event_loop(display), fds[0], WL_EVENT_READABLE, onShutdownPipe, this);
    if (!shutdownPipeSource) {
        close(fds[0]);
        close(fds[1]);
        kLog.error("cannot monitor the session shutdown request");
        stop();
        return;
    }
    shutdownPipeFd = fds[0];

    // Redirecting systemctl's output to stderr keeps the pipe for the x alone, and && withholds it
    // on failure.
    const std::string command =
        shellSingleQuoted(scopes.systemctlPath) +
        " --user start --job-mode=replace-irreversibly --no-block brivelwc-shutdown.target 1>&2 && printf x";
    // The child only executes: its environment is made here, since setenv
    // after fork is unsafe in a process with threads.
    ChildEnvironment environment = ChildEnvironment::current();
    applySystemdControlEnvironment(environment, scopes.systemdControlEnvironment);
    char** envp = environment.envp();
    char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                          nullptr};

    pid_t pid = fork();
    if (pid == 0) {
        resetChildSignalState();
        restoreFileDescriptorLimit();
        close(fds[0]);
        if (dup2(fds[1], 1) < 0) _exit(1);
        // If the write end already is descriptor 1, dup2 changes nothing and close-on-exec stays
        // set; clearing it keeps stdout open across execve.
        if (fcntl(1, F_SETFD, 0) != 0) _exit(1);
        if (!closeChildFileDescriptors()) _exit(1);
        execve("/bin/sh", argv, envp);
        _exit(1);
    }
    if (pid < 0) {
        kLog.error("cannot fork the session shutdown request: {}", strerror(errno));
        stop();
    }
    // The parent must drop its write end, or a child that dies without writing would never produce
    // end of file.
    close(fds[1]);
}

int Server::onShutdownPipe(int fd, uint32_t mask, void* data) {
    auto* self = static_cast<Server*>(data);
    char byte = 0;
    ssize_t got;
    do {
        got = read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);

    auto closePipe = [self] {
        // The source goes before the descriptor it watches is closed.
        if (self->shutdownPipeSource) wl_event_source_remove(self->shutdownPipeSource);
        self->shutdownPipeSource = nullptr;
        if (self->shutdownPipeFd >= 0) close(self->shutdownPipeFd);
        self->shutdownPipeFd = -1;
    };

    if (got >= 0) {
        // Either outcome is final: one byte is the shell's answer, and zero bytes mean that it
        // exited without success.
        closePipe();
        if (got == 1 && byte == 'x') return 0;
    } else if (errno == EAGAIN && !(mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR))) {
        // Nothing to read yet and the writer is still there, so keep the source and wait. With a
        // hangup or error the same errno counts as failure.
        return 0;
    } else {
        closePipe();
    }
    kLog.error("session shutdown request failed; stopping the compositor directly");
    self->stop();
    return 0;
}

} // namespace halvoren
