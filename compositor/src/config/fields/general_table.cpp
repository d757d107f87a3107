// The keys of [general].

#include "config/config.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using General = Config::General;

// Each entry ties a key to a member of Config::General by a member pointer, so a new setting needs
// both the member and a line here. In mod_key, the words marked true are second spellings of a
// modifier that an unmarked word already names: "Logo" and "Win" both give ModifierKey::Super, as
// "Super" does, and "Control" gives what "Ctrl" gives. Case is ignored for these words.
const registry::Fields<General>& generalFields() {
    static const registry::Fields<General> fields{
        registry::choice("mod_key", &General::mod_key,
                         {{"Super", ModifierKey::Super},
                          {"Logo", ModifierKey::Super, true},
                          {"Win", ModifierKey::Super, true},
                          {"Alt", ModifierKey::Alt},
                          {"Ctrl", ModifierKey::Ctrl},
                          {"Control", ModifierKey::Ctrl, true},
                          {"Shift", ModifierKey::Shift}},
                         registry::Case::Insensitive),
        registry::boolean("xwayland", &General::xwayland),
        registry::boolean("xwayland_native_resolution", &General::xwayland_native_resolution),
        registry::boolean("xwayland_xsettings", &General::xwayland_xsettings),
        registry::text("xwayland_primary_output", &General::xwayland_primary_output),
        registry::boolean("nvidia_sync_workaround", &General::nvidia_sync_workaround),
        registry::boolean("show_cheatsheet", &General::show_cheatsheet),
        registry::boolean("focus_on_activate", &General::focus_on_activate),
        registry::boolean("attach_modal_dialogs", &General::attach_modal_dialogs),
        registry::boolean("honor_restored_maximize", &General::honor_restored_maximize),
        registry::strings("autostart", &General::autostart),
    };
    // The list is a local static, built on the first call, so the reference stays good for the
    // rest of the program.
    return fields;
}

} // namespace

registry::Field<Config> generalTable() { return registry::table("general", &Config::general, generalFields()); }

} // namespace halvoren
