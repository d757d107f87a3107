// The shell script that publishes the session's environment to systemd and D-Bus at start-up.

#include "app/session_environment.hpp"

namespace halvoren {
namespace {

// Builds one shell command line by joining constant fragments around an optional list of the
// configuration's variables. The script imports the session variables into the systemd user
// manager when one answers, then passes them to D-Bus activation, and ends with either a status or
// the start of a target. kImport stops inside an open `if` condition, so whatever is appended must
// continue that condition until kAfterImport closes it.
constexpr std::string_view kImport =
    "variables='WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE XCURSOR_THEME "
    "XCURSOR_SIZE BRIVEL_SOCKET'; systemd_ready=false; if command -v systemctl >/dev/null 2>&1 && systemctl --user "
    "show-environment >/dev/null 2>&1; then if systemctl --user import-environment $variables";

constexpr std::string_view kAfterImport =
    "; then systemd_ready=true; else echo 'brivel: failed to publish the session environment' >&2; exit 1; fi; fi; "
    "if [ -z \"${DBUS_SESSION_BUS_ADDRESS:-}\" ] && [ -S \"${XDG_RUNTIME_DIR:-}/bus\" ]; then export "
    "DBUS_SESSION_BUS_ADDRESS=\"unix:path=$XDG_RUNTIME_DIR/bus\"; fi; if [ -n \"${DBUS_SESSION_BUS_ADDRESS:-}\" ] && "
    "command -v dbus-update-activation-environment >/dev/null 2>&1; then dbus-update-activation-environment "
    "$variables || { echo 'brivel: failed to update the D-Bus activation environment' >&2; exit 1; }; fi; ";

// Expands to the command `true` or `false`, which as the last command sets the script's exit
// status.
constexpr std::string_view kNotifyTail = "$systemd_ready";
constexpr std::string_view kSessionTail =
    "if $systemd_ready; then systemctl --user start --no-block brivelwc-session.target; fi";

} // namespace

std::string shellSingleQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
        // added and a new string opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string sessionEnvironmentScript(std::span<const EnvironmentEntry> configEnvironment, bool notifyService) {
    std::string script(kImport);
    // The && joins this to the import, so a failure of either command takes the script's else
    // branch and exits with 1.
    if (!configEnvironment.empty()) {
        script += " && systemctl --user set-environment";
        for (const auto& [name, value] : configEnvironment) {
            script += ' ';
            script += shellSingleQuoted(name + "=" + value);
        }
    }
    script += kAfterImport;
    script += notifyService ? kNotifyTail : kSessionTail;
    return script;
}

} // namespace halvoren
