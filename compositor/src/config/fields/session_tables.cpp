// The small session tables: [events], [workspaces] and [screencast].

#include "config/config.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

// Binds the keys of three small config tables to members of Config. For each table a private
// function returns its field list, built on the first call, and a public function wraps that list
// with registry::table under the table's key and the Config member it fills. The lists are static
// because the read and describe lambdas made by registry::table hold them by reference and would
// dangle if a list died earlier.
const registry::Fields<Config::Events>& eventFields() {
    static const registry::Fields<Config::Events> fields{
        registry::text("lid_close", &Config::Events::lid_close),
        registry::text("lid_open", &Config::Events::lid_open),
    };
    return fields;
}

const registry::Fields<Config::Workspaces>& workspaceSettingFields() {
    static const registry::Fields<Config::Workspaces> fields{
        registry::boolean("back_and_forth", &Config::Workspaces::back_and_forth),
        registry::boolean("empty_above", &Config::Workspaces::empty_above),
    };
    return fields;
}

const registry::Fields<Config::ScreenCast>& screenCastFields() {
    static const registry::Fields<Config::ScreenCast> fields{
        registry::boolean("disable_dynamic_confirmation", &Config::ScreenCast::disable_dynamic_confirmation),
    };
    return fields;
}

} // namespace

registry::Field<Config> eventsTable() { return registry::table("events", &Config::events, eventFields()); }

// Fills Config::workspaces under the plural key. The [[workspace]] rules are a separate key with a
// separate member, Config::workspace.
registry::Field<Config> workspaceSettingsTable() {
    return registry::table("workspaces", &Config::workspaces, workspaceSettingFields());
}

registry::Field<Config> screencastTable() {
    return registry::table("screencast", &Config::screencast, screenCastFields());
}

} // namespace halvoren
