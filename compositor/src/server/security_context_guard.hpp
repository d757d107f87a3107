#pragma once
// The security-context manager global, with a guard in front of it: the
// descriptors a client hands over to make a listener are checked before
// wlroots takes them, and the listeners alive at once are bounded.

#include <cstddef>

struct wl_display;
struct wlr_security_context_manager_v1;

namespace halvoren {

// Listeners one client connection may leave alive at once, and all of them
// together; a create_listener beyond either is refused.
inline constexpr size_t kMaxSecurityContextListenersPerClient = 16;
inline constexpr size_t kMaxSecurityContextListeners = 256;

// Why `fd` cannot be a listener's socket (it must be a Unix stream socket
// that listens); null when it can.
const char* securityContextListenFdProblem(int fd);
// Why `fd` cannot end a listener (it must be able to hang up: a pipe or a
// stream socket end, not a listening one); null when it can.
const char* securityContextCloseFdProblem(int fd);

// Creates the manager global on the display, guarded for as long as the
// manager lives; null when it could not be created.
wlr_security_context_manager_v1* createGuardedSecurityContextManager(wl_display* display);

} // namespace halvoren
