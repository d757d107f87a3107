#pragma once
// The shell script that publishes the session's environment to the user
// service manager and the D-Bus activation environment at start-up.

#include <span>
#include <string>
#include <string_view>

#include "app/application_scope.hpp"

namespace halvoren {

// `text` in single quotes, each inner quote written as '\''.
std::string shellSingleQuoted(std::string_view text);

// The script for runShellCommand. `configEnvironment` is the configuration's
// environment table; `notifyService` says whether a notification socket was
// kept, which makes the script's status whether the service manager took the
// environment (otherwise the script starts brivelwc-session.target).
std::string sessionEnvironmentScript(std::span<const EnvironmentEntry> configEnvironment, bool notifyService);

} // namespace halvoren
