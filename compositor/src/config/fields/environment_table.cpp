// The [environment] table: variables for launched programs, refusing the names the compositor sets itself.

#include <algorithm>
#include <array>
#include <string_view>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

// Set by the compositor for its session, or kept away from the programs it
// starts.
constexpr std::array<std::string_view, 8> kReservedNames = {
    "DISPLAY",         "LIBEI_SOCKET",     "BRIVEL_SOCKET",       "WAYLAND_SOCKET",
    "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
};

// Each entry goes through four checks in turn: value type, form of the name, reserved name and
// NUL. The first one that fails gives a single warning and drops that entry alone, so one bad
// variable does not cost the user the rest of the table.
void readEnvironment(Section& section, Config& config, registry::ReadContext&) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(section.table().size());
    for (const auto& [key, value] : section.table()) {
        std::string_view name = key.str();
        const std::string* text = stringValue(value);
        if (!text) {
            warnAt(value.source(), "ignoring environment.{} (expected string)", name);
            continue;
        }
        if (!isEnvironmentVariableName(name)) {
            warnAt(key.source(), "ignoring environment key \"{}\" (expected [A-Za-z_][A-Za-z0-9_]*)", name);
            continue;
        }
        // Whole names are compared, case included: "WAYLAND_DISPLAY" is refused, while
        // "wayland_display" passes as a variable of its own.
        if (std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end()) {
            warnAt(key.source(), "ignoring environment.{} (reserved by Brivel)", name);
            continue;
        }
        // A TOML string may hold an escaped NUL, but an environment string ends at its first one,
        // so a value of "a", NUL, "b" would reach a program as just "a".
        if (text->find('\0') != std::string::npos) {
            warnAt(value.source(), "ignoring environment.{} (value contains NUL)", name);
            continue;
        }
        pairs.emplace_back(std::string(name), *text);
    }
    // The table replaces the list as a whole: nothing that was in it before is kept, and a table
    // without an accepted entry leaves it empty.
    config.environment = std::move(pairs);
}

} // namespace

registry::Field<Config> environmentTable() {
    registry::KeyDescription entry;
    entry.type = "string";
    return registry::map<Config>("environment", entry, readEnvironment, {}, "table");
}

} // namespace halvoren
