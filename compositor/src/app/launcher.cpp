// Launching a command through /bin/sh, directly or in a transient scope, with the session's variables.

#include "app/launcher.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "app/application_scope.hpp"
#include "app/child_environment.hpp"
#include "app/child_process.hpp"
#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

constexpr const char* kTokenVariables[] = {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "BRIVEL_LAUNCH_TOKEN"};

std::vector<char*> pointersOf(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

void prepareLaunchEnvironment(ChildEnvironment& environment, std::string_view socketName, const char* xwaylandDisplay,
                              std::string_view tokenText) {
    environment.set("WAYLAND_DISPLAY", socketName);
    environment.unset("WAYLAND_SOCKET");
    environment.unset("LIBEI_SOCKET");
    if (xwaylandDisplay)
        environment.set("DISPLAY", xwaylandDisplay);
    else
        environment.unset("DISPLAY");
    for (const char* name : kTokenVariables) {
        if (tokenText.empty())
            environment.unset(name);
        else
            environment.set(name, tokenText);
    }
}

pid_t launchCommand(LaunchHost& host, ApplicationScopeSettings& scopes, const char* command, const char* label,
                    bool withActivationToken) {
    std::string socketName(host.socketName());
    if (socketName.empty()) {
        wlr_log(WLR_ERROR, "cannot spawn before the Wayland socket exists");
        return 0;
    }
    std::string commandText = command ? command : "";
    bool scopeMode = scopes.directService;
    std::string unitArgument;
    if (scopeMode) {
        if (scopes.systemdRunPath.empty() || scopes.scopePartOfArgument.empty() ||
            scopes.scopeBindsToArgument.empty() || scopes.scopeAfterArgument.empty()) {
            kLog.error("cannot launch application because systemd scope isolation is unavailable");
            return 0;
        }
        unitArgument = applicationScopeUnitArgument(getpid(), scopes.scopeCounter++);
    }

    LaunchToken token;
    if (withActivationToken) token = host.createLaunchToken();
    bool hasToken = token.token || !token.text.empty();

    // Everything the child needs is made here: until it executes it only
    // resets its process state.
    auto environment = ChildEnvironment::current();
    if (scopeMode) applySystemdControlEnvironment(environment, scopes.systemdControlEnvironment);
    prepareLaunchEnvironment(environment, socketName, host.xwaylandDisplayName(), token.text);
    char** envp = environment.envp();
    std::vector<std::string> args;
    const char* program = "/bin/sh";
    if (scopeMode) {
        args = applicationScopeCommandLine(unitArgument, scopes.scopePartOfArgument, scopes.scopeBindsToArgument,
                                           scopes.scopeAfterArgument, scopes.scopeEnvironmentArguments, commandText);
        program = scopes.systemdRunPath.c_str();
    } else {
        args = {"/bin/sh", "-c", commandText};
    }
    auto argv = pointersOf(args);

    ChildExec exec;
    exec.program = program;
    exec.argv = argv.data();
    exec.envp = envp;
    exec.closeOtherFds = scopeMode;
    pid_t pid = startChild(exec);
    if (pid < 0) {
        wlr_log(WLR_ERROR, "fork failed");
        if (hasToken) host.destroyLaunchToken(token);
        return 0;
    }

    if (hasToken) host.trackLaunchToken(token, pid);
    if (label) watchChildForStartupFailure(pid, label);
    const char* shown = label ? label : commandText.c_str();
    if (scopeMode)
        wlr_log(WLR_INFO, "launch requested for '%s' on WAYLAND_DISPLAY=%s", shown, socketName.c_str());
    else
        wlr_log(WLR_INFO, "spawned '%s' on WAYLAND_DISPLAY=%s", shown, socketName.c_str());
    return pid;
}

} // namespace halvoren
