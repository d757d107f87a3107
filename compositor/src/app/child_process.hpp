#pragma once
// Child processes of the compositor: the SIGCHLD reaper with its report of
// commands that die right after their launch, the preparation of a freshly
// forked child, starting a child without copying the compositor, the
// synchronous shell runner, the PATH lookup and the readiness datagram to the
// service manager.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct wl_event_loop;

extern "C" {
// The close_range system call, without the C library's wrapper.
int brivelCloseRange(unsigned int first, unsigned int last, unsigned int flags);
}

namespace halvoren {

// Creates the reaper pipe, adds its read end to the loop and installs the
// SIGCHLD handler. Called once, before the server starts; false (with an
// error line) when the pipe or the loop source cannot be made. The source
// leaves the loop by itself when the loop is destroyed.
bool installChildReaper(wl_event_loop* loop);

// Registers a just-forked child: when it ends abnormally within five seconds
// the reaper writes one line naming `label` to standard error. Ids below 1 are
// ignored; at most 64 children are watched, the oldest are dropped first.
void watchChildForStartupFailure(pid_t pid, std::string_view label);

// The compositor writes to peers that can go at any moment (the X server,
// its own X11 connections, clients): a write to a closed socket must fail
// with EPIPE, not end the process. Called once, before the server starts.
void ignoreBrokenPipes();

// In a child right after fork: SIGCHLD and SIGPIPE back to their defaults,
// no blocked signal.
void resetChildSignalState();

// In a child: closes every descriptor from 3 up; false when that cannot be done.
bool closeChildFileDescriptors();

// How a child is started: the program with its arguments and environment,
// a descriptor that becomes its standard output (none when negative), and
// whether every descriptor above 2 is closed.
struct ChildExec {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int stdoutFd = -1;
    bool closeOtherFds = false;
};

// Starts a child that shares the caller's memory until it executes the
// program, so the compositor's page tables are not copied (with the renderer
// loaded that takes tens of milliseconds). The child resets its signal state
// and descriptor limit first; a program that cannot be executed makes it exit
// with status 1. Returns the child's pid, or -1 with errno set.
pid_t startChild(const ChildExec& exec);

// Runs `command` through /bin/sh and waits until it has finished; its output
// goes to standard error. True when it succeeded; otherwise false with errno
// set (EIO when the command failed).
bool runShellCommand(const std::string& command);

// Looks a program up on PATH ("/bin:/usr/bin" when unset); a name with a '/'
// is only checked. Empty when nothing executable was found.
std::string resolveExecutable(const char* name);

// Sends "READY=1" to the service manager's notification socket ("/path" or
// "@abstract"). An empty path sends nothing and succeeds.
bool notifyServiceReady(std::string_view socketPath);

namespace detail {

// Test hooks: the steady clock of the watch list (nanoseconds), the
// descriptor the reports go to (2 when negative), the system call behind
// closeChildFileDescriptors, and a view of the watched process ids.
using ChildWatchClock = int64_t (*)();
void setChildWatchClockForTesting(ChildWatchClock clock);
void setChildReportFdForTesting(int fd);
using CloseRangeCall = int (*)(unsigned int, unsigned int, unsigned int);
void setCloseRangeForTesting(CloseRangeCall call);
std::vector<pid_t> watchedChildrenForTesting();
void clearWatchedChildrenForTesting();

} // namespace detail

} // namespace halvoren
