// Transient systemd scopes for launched programs: finding the compositor's unit and the user manager's variables.

#include "app/application_scope.hpp"

#include <cstdint>
#include <cstdlib>
#include <format>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "app/child_environment.hpp"
#include "app/child_process.hpp"
#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

constexpr std::string_view kOwnServiceUnit = "brivelwc.service";

bool isUnitComponent(std::string_view component) {
    return (component.size() >= 8 && component.ends_with(".service")) ||
           (component.size() >= 6 && component.ends_with(".scope"));
}

} // namespace

bool isDirectSystemdService(pid_t pid, const char* execPid) {
    if (pid <= 0 || !execPid || !*execPid) return false;
    std::string_view text = execPid;
    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    return value == pid;
}

std::string systemdUnitFromCgroup(std::string_view cgroupText) {
    std::string_view best;
    size_t bestDepth = 0;
    while (!cgroupText.empty()) {
        size_t end = cgroupText.find('\n');
        std::string_view line = cgroupText.substr(0, end);
        cgroupText.remove_prefix(end == std::string_view::npos ? cgroupText.size() : end + 1);
        size_t colon = line.rfind(':');
        std::string_view path = colon == std::string_view::npos ? line : line.substr(colon + 1);
        size_t depth = 0;
        while (!path.empty()) {
            size_t slash = path.find('/');
            std::string_view component = path.substr(0, slash);
            path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
            if (component.empty()) continue;
            ++depth;
            if (isUnitComponent(component) && depth >= bestDepth) {
                best = component;
                bestDepth = depth;
            }
        }
    }
    return std::string(best);
}

std::string currentSystemdUnit() {
    std::ifstream in("/proc/self/cgroup", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    return systemdUnitFromCgroup(text);
}

SystemdControlEnvironment captureSystemdControlEnvironment() {
    SystemdControlEnvironment kept;
    for (size_t i = 0; i < kSystemdControlEnvironmentVariables.size(); ++i)
        if (const char* value = getenv(kSystemdControlEnvironmentVariables[i])) kept[i] = value;
    return kept;
}

bool restoreSystemdControlEnvironment(const SystemdControlEnvironment& kept) {
    for (size_t i = 0; i < kSystemdControlEnvironmentVariables.size(); ++i) {
        const char* name = kSystemdControlEnvironmentVariables[i];
        int result = kept[i] ? setenv(name, kept[i]->c_str(), 1) : unsetenv(name);
        if (result != 0) return false;
    }
    return true;
}

void applySystemdControlEnvironment(ChildEnvironment& environment, const SystemdControlEnvironment& kept) {
    for (size_t i = 0; i < kSystemdControlEnvironmentVariables.size(); ++i)
        environment.assign(kSystemdControlEnvironmentVariables[i], kept[i]);
}

ScopeEnvironmentArguments applicationScopeEnvironmentArguments(std::span<const EnvironmentEntry> entries) {
    ScopeEnvironmentArguments arguments;
    for (const auto& [name, value] : entries)
        for (size_t i = 0; i < kSystemdControlEnvironmentVariables.size(); ++i)
            if (name == kSystemdControlEnvironmentVariables[i])
                arguments[i] = formatText("--setenv={}={}", name, value);
    return arguments;
}

std::string applicationScopeUnitArgument(pid_t pid, uint64_t counter) {
    return formatText("--unit=app-brivel-{}-{}.scope", pid, counter);
}

std::vector<std::string> applicationScopeCommandLine(std::string_view unitArgument, std::string_view partOfArgument,
                                                     std::string_view bindsToArgument, std::string_view afterArgument,
                                                     const ScopeEnvironmentArguments& environmentArguments,
                                                     std::string_view command) {
    std::vector<std::string> argv = {
        "systemd-run",
        "--user",
        "--scope",
        "--quiet",
        "--no-ask-password",
        "--collect",
        "--expand-environment=no",
        "--slice=app.slice",
        "--description=Brivel application",
        std::string(unitArgument),
        std::string(partOfArgument),
        std::string(bindsToArgument),
        std::string(afterArgument),
    };
    for (const auto& argument : environmentArguments)
        if (!argument.empty()) argv.push_back(argument);
    for (std::string_view tail : {std::string_view("--"), std::string_view("/bin/sh"), std::string_view("-c"), command})
        argv.emplace_back(tail);
    return argv;
}

std::string detectDirectService(ApplicationScopeSettings& settings, bool nested) {
    settings.directService = !nested && isDirectSystemdService(getpid(), getenv("SYSTEMD_EXEC_PID"));
    std::string kept;
    if (const char* notify = getenv("NOTIFY_SOCKET"); notify && settings.directService) kept = notify;
    unsetenv("NOTIFY_SOCKET");
    return kept;
}

void prepareApplicationScopes(ApplicationScopeSettings& settings, std::span<const EnvironmentEntry> configEnvironment,
                              std::string_view unit) {
    settings.systemdRunPath = resolveExecutable("systemd-run");
    settings.systemctlPath = resolveExecutable("systemctl");
    settings.systemdControlEnvironment = captureSystemdControlEnvironment();
    settings.ownServiceUnit = unit == kOwnServiceUnit && !settings.systemctlPath.empty();
    if (settings.systemdRunPath.empty()) {
        kLog.warn("application scope isolation unavailable: systemd-run was not found on PATH");
        return;
    }
    if (unit.empty()) {
        kLog.warn("application scope isolation unavailable: cannot identify the compositor unit");
        return;
    }
    settings.scopePartOfArgument = "--property=PartOf=brivelwc-session.target";
    settings.scopeBindsToArgument = formatText("--property=BindsTo={}", unit);
    settings.scopeAfterArgument = formatText("--property=After={}", unit);
    settings.scopeEnvironmentArguments = applicationScopeEnvironmentArguments(configEnvironment);
    kLog.info("application processes will use transient scopes under app.slice");
}

} // namespace halvoren
