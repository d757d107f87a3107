#pragma once
// Launching the user's programs: a command text run through /bin/sh, either
// directly or, for a direct systemd service, inside a transient scope, with
// the compositor's display variables and an optional launch token.

#include <string>
#include <string_view>

#include <sys/types.h>

struct wlr_xdg_activation_token_v1;

namespace halvoren {

class ChildEnvironment;
struct ApplicationScopeSettings;

// A compositor-issued activation token for one launch.
struct LaunchToken {
    wlr_xdg_activation_token_v1* token = nullptr;
    std::string text; // empty: no token
};

// What a launch needs of the server.
class LaunchHost {
public:
    // The Wayland socket name; empty until the socket exists.
    virtual std::string_view socketName() const = 0;
    // The Xwayland display name, or null without Xwayland.
    virtual const char* xwaylandDisplayName() const = 0;
    // A fresh launch token; an empty text when none could be made.
    virtual LaunchToken createLaunchToken() = 0;
    // The launch did not happen: the token goes.
    virtual void destroyLaunchToken(LaunchToken& token) = 0;
    // The launch happened: the token now belongs to the program `pid`.
    virtual void trackLaunchToken(LaunchToken& token, pid_t pid) = 0;

protected:
    ~LaunchHost() = default;
};

// Starts `command` (null counts as empty) and returns at once. A `label`
// names the launch in the log and watches it for the start-up failure
// report. Returns the child's process id, or 0 when nothing was started.
pid_t launchCommand(LaunchHost& host, ApplicationScopeSettings& scopes, const char* command, const char* label,
                    bool withActivationToken);

// Turns the compositor's environment into that of a launched program.
void prepareLaunchEnvironment(ChildEnvironment& environment, std::string_view socketName, const char* xwaylandDisplay,
                              std::string_view tokenText);

} // namespace halvoren
