#pragma once
// Application scopes: when the compositor is the main process of a systemd
// user service, every program it launches runs in a transient scope of its
// own under app.slice, bound to the compositor's unit.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace halvoren {

// One entry of the configuration's environment table, in table order.
using EnvironmentEntry = std::pair<std::string, std::string>;

// The variables through which systemd-run reaches the user manager.
inline constexpr std::array<const char*, 3> kSystemdControlEnvironmentVariables = {
    "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "SYSTEMD_BUS_ADDRESS"};

// Per variable of kSystemdControlEnvironmentVariables: its value, or absent.
using SystemdControlEnvironment = std::array<std::optional<std::string>, 3>;
// Per variable of kSystemdControlEnvironmentVariables: empty or "--setenv=NAME=VALUE".
using ScopeEnvironmentArguments = std::array<std::string, 3>;

// What start-up learns about the service manager; the server keeps one.
struct ApplicationScopeSettings {
    bool directService = false;  // main process of a systemd service (never when nested)
    bool ownServiceUnit = false; // the unit is brivelwc.service and systemctl exists
    std::string systemdRunPath;
    std::string systemctlPath;
    std::string scopePartOfArgument;
    std::string scopeBindsToArgument;
    std::string scopeAfterArgument;
    SystemdControlEnvironment systemdControlEnvironment;
    ScopeEnvironmentArguments scopeEnvironmentArguments;
    uint64_t scopeCounter = 1; // numbers the scopes of this process
};

// True when `execPid` is exactly the decimal text of `pid` (above 0).
bool isDirectSystemdService(pid_t pid, const char* execPid);

// The deepest ".service" or ".scope" component of the cgroup paths in the
// text of a /proc/<pid>/cgroup file; empty when there is none.
std::string systemdUnitFromCgroup(std::string_view cgroupText);
// The unit of this process, from /proc/self/cgroup.
std::string currentSystemdUnit();

SystemdControlEnvironment captureSystemdControlEnvironment();
// Sets or removes each variable as kept; false at the first failure.
bool restoreSystemdControlEnvironment(const SystemdControlEnvironment& kept);
// Applies the kept values to an environment block instead of our own.
class ChildEnvironment;
void applySystemdControlEnvironment(ChildEnvironment& environment, const SystemdControlEnvironment& kept);

ScopeEnvironmentArguments applicationScopeEnvironmentArguments(std::span<const EnvironmentEntry> entries);

// The unit argument of the scope numbered `counter` of process `pid`.
std::string applicationScopeUnitArgument(pid_t pid, uint64_t counter);

// The argument vector of a launch into a scope, systemd-run's own name first.
std::vector<std::string> applicationScopeCommandLine(std::string_view unitArgument, std::string_view partOfArgument,
                                                     std::string_view bindsToArgument, std::string_view afterArgument,
                                                     const ScopeEnvironmentArguments& environmentArguments,
                                                     std::string_view command);

// Start-up: decides whether we are a direct service (never when `nested`)
// and takes NOTIFY_SOCKET out of the environment. Returns the notification
// socket kept for the readiness report: empty unless a direct service.
std::string detectDirectService(ApplicationScopeSettings& settings, bool nested);

// Start-up, for a direct service: finds systemd-run and systemctl, keeps the
// control environment and builds the scope arguments for `unit` (normally
// currentSystemdUnit()). Logs why scopes are unavailable.
void prepareApplicationScopes(ApplicationScopeSettings& settings, std::span<const EnvironmentEntry> configEnvironment,
                              std::string_view unit);

} // namespace halvoren
