// The [hot_corners] table: per corner its switch, delay and action, checked against the file's bindings.

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"
#include "keybinds/action_string.hpp"

namespace halvoren {
namespace {

using HotCorner = Config::HotCorner;
using HotCorners = Config::HotCorners;

// An action string, checked against the scratchpads and effects of the
// configuration being read (both tables come earlier).
void readCornerAction(const toml::node& node, const std::string& path, HotCorner& corner,
                      registry::ReadContext& context) {
    // A refused action costs only this key: each early return leaves corner.action as it was.
    const std::string* text = stringValue(node);
    if (!text) {
        warnAt(node.source(), "{} must be a string", path);
        return;
    }
    // Parsing goes into a local binding, so a string that fails halfway, or names something the
    // configuration lacks, never shows up in the corner.
    Keybind action;
    if (!parseAction(*text, action)) {
        warnAt(node.source(), "invalid {} \"{}\"", path, *text);
        return;
    }
    // The reference checks need a configuration to look names up in; when the context carries
    // none, an action that parses is accepted as it stands.
    if (context.config) {
        auto error = scratchpadSelectorError(*context.config, action);
        // The second check runs only if the first found nothing, so there is at most one warning
        // per action.
        if (!error) error = effectActionError(*context.config, action);
        if (error) {
            warnAt(node.source(), "ignoring {} ({})", path, *error);
            return;
        }
    }
    corner.action = std::move(action);
}

// One list serves all four corners, so they accept the same keys and the same 0 to 10000 range for
// delay_ms. The lambda is there because the description of the action key has to be filled in
// before the list is built.
const registry::Fields<HotCorner>& cornerFields() {
    static const registry::Fields<HotCorner> fields = [] {
        registry::KeyDescription action;
        action.type = "string";
        action.format = "action";
        return registry::Fields<HotCorner>{
            registry::boolean("enabled", &HotCorner::enabled),
            registry::integer("delay_ms", 0, 10000, &HotCorner::delay_ms),
            registry::custom<HotCorner>("action", action, readCornerAction),
        };
    }();
    return fields;
}

// The explicit HotCorner& return type of the accessors matters: a lambda without it would return a
// copy, and the values read would never reach the HotCorners object.
const registry::Fields<HotCorners>& hotCornerFields() {
    static const registry::Fields<HotCorners> fields{
        registry::table<HotCorners>(
            "top_left", [](HotCorners& c) -> HotCorner& { return c.top_left; }, cornerFields()),
        registry::table<HotCorners>(
            "top_right", [](HotCorners& c) -> HotCorner& { return c.top_right; }, cornerFields()),
        registry::table<HotCorners>(
            "bottom_left", [](HotCorners& c) -> HotCorner& { return c.bottom_left; }, cornerFields()),
        registry::table<HotCorners>(
            "bottom_right", [](HotCorners& c) -> HotCorner& { return c.bottom_right; }, cornerFields()),
    };
    return fields;
}

} // namespace

registry::Field<Config> hotCornersTable() {
    return registry::table("hot_corners", &Config::hot_corners, hotCornerFields());
}

} // namespace halvoren
