// The [keybinds] table: chords to actions, with options and submaps, replacing a chord bound twice.

#include <algorithm>
#include <optional>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/input_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"
#include "keybinds/chord.hpp"

namespace halvoren {
namespace {

// The options of one entry written as a table.
struct KeybindOptions {
    // Empty until an action string has been read. readEntry gives up on an entry where it is still
    // empty, which is what makes the later dereference for parseAction valid.
    std::optional<std::string> action;
    bool repeat = true;
    bool allow_when_locked = false;
    bool allow_when_inhibited = false;
    int32_t cooldown_ms = 0;
    std::string submap; // entered after the action; "reset" leaves one instead
};

// Anything but a string leaves the entry without an action, which the
// table reader reports.
void readActionOption(const toml::node& node, const std::string&, KeybindOptions& options, registry::ReadContext&) {
    // The reset also matters for the message: a number as action ends in the same "table needs an
    // 'action' string" warning as a missing key.
    if (const std::string* text = stringValue(node))
        options.action = *text;
    else
        options.action.reset();
}

const registry::Fields<KeybindOptions>& keybindFields() {
    static const registry::Fields<KeybindOptions> fields = [] {
        registry::KeyDescription action;
        action.type = "string";
        action.format = "action";
        return registry::Fields<KeybindOptions>{
            registry::custom<KeybindOptions>("action", action, readActionOption),
            registry::boolean("repeat", &KeybindOptions::repeat),
            registry::boolean("allow_when_locked", &KeybindOptions::allow_when_locked),
            registry::boolean("allow_when_inhibited", &KeybindOptions::allow_when_inhibited),
            registry::integer("cooldown_ms", 0, 3600000, &KeybindOptions::cooldown_ms),
            registry::text("submap", &KeybindOptions::submap),
        };
    }();
    return fields;
}

// "reset" passes, as it must to serve for leaving a submap. An empty name, "disable" and a name
// such as "a]b" do not.
bool validSubmapName(const std::string& name) {
    return !name.empty() && name != "disable" && name.find(']') == std::string::npos;
}

// The new binding goes to the end of the list and does not take the place of the one it replaces.
void replaceChord(std::vector<Keybind>& list, const Keybind& binding) {
    std::erase_if(list, [&](const Keybind& other) { return sameChordKey(other, binding); });
    list.push_back(binding);
}

// One entry: the binding it makes, or nothing after a warning.
std::optional<Keybind> readEntry(Section& keybinds, const toml::key& chord, const toml::node& value,
                                 const Config& config, registry::ReadContext& context) {
    const std::string_view name = chord.str();
    KeybindOptions options;
    bool entersSubmap = false;
    if (const toml::table* table = value.as_table()) {
        // The section sits in an optional so that it can be ended early, before the checks that
        // follow.
        std::optional<Section> entry(std::in_place, *table, keybinds.qualified(name), keybinds.diagnostics());
        for (const auto& field : keybindFields()) field.read(*entry, options, context);
        const toml::node* submap = table->get("submap");
        // Looks at the raw node, because options.submap is empty both for a missing key and for
        // submap = "". Only the second should be refused; a submap of another type leaves a
        // binding that enters none.
        entersSubmap = submap && submap->is_string();
        if (!options.action) {
            warnAt(value.source(), "ignoring keybind '{}' (table needs an 'action' string)", name);
            return std::nullopt; // the entry's unknown keys follow
        }
        // Ends the section here, so that what it reports about unknown keys comes before any
        // submap, chord or action warning.
        entry.reset();
        if (entersSubmap && !validSubmapName(options.submap)) {
            warnAt(value.source(),
                   "ignoring keybind '{}' (submap must be a non-empty name without ']' and may not be 'disable')",
                   name);
            return std::nullopt;
        }
    } else if (const std::string* text = stringValue(value)) {
        options.action = *text;
    } else {
        warnAt(value.source(), "ignoring keybind '{}' (expected string or table)", name);
        return std::nullopt;
    }

    Keybind binding;
    // The chord is parsed before the options are applied, because the repeat rule below reads
    // modifierOnly from the result.
    if (!parseChord(name, binding)) {
        warnAt(chord.source(), "ignoring keybind '{}' (bad chord)", name);
        return std::nullopt;
    }
    // Has to come before binding.repeat is worked out, which tests submapAfter. With repeat left
    // at true, an entry that enters a submap still ends up with repeat false.
    if (entersSubmap) binding.submapAfter = std::move(options.submap);
    // Held, a lone modifier has nothing to repeat, and a binding that enters
    // a submap would enter it again on every repeat.
    binding.repeat = options.repeat && !binding.modifierOnly && !binding.submapAfter;
    binding.allowWhenLocked = options.allow_when_locked;
    binding.allowWhenInhibited = options.allow_when_inhibited;
    binding.cooldownMs = options.cooldown_ms;
    // Adds the action to the binding that already holds the chord; the two checks after it need
    // the parsed action to look up scratchpads and effects in config.
    if (!parseAction(*options.action, binding)) {
        warnAt(chord.source(), "ignoring keybind '{}' (unknown action '{}')", name, *options.action);
        return std::nullopt;
    }
    auto error = scratchpadSelectorError(config, binding);
    if (!error) error = effectActionError(config, binding);
    if (error) {
        warnAt(chord.source(), "ignoring keybind '{}' ({})", name, *error);
        return std::nullopt;
    }
    return binding;
}

// Entries come in the table's key order (byte order of the chords); of two
// entries with the same chord the later one wins.
void readKeybinds(Section& section, Config& config, registry::ReadContext& context) {
    // Holds only what this table has bound so far. Replacing a binding that was in config.keybinds
    // beforehand is therefore silent, while two entries for the same chord in this table give a
    // duplicate warning.
    std::vector<Keybind> seen;
    for (const auto& [chord, value] : section.table()) {
        auto binding = readEntry(section, chord, value, config, context);
        // A refused entry replaces nothing, so an earlier binding of the same chord stays in
        // force.
        if (!binding) continue;
        if (std::any_of(seen.begin(), seen.end(), [&](const Keybind& b) { return sameChordKey(b, *binding); }))
            warnAt(chord.source(), "duplicate keybind {}", chord.str());
        replaceChord(seen, *binding);
        replaceChord(config.keybinds, *binding);
    }
}

// Stops at the first binding on the button, so five bindings on it still give one warning for the
// setting. A button without a known name is called "it" in the text.
void warnScrollButtonUse(const std::vector<Keybind>& bindings, std::string_view setting, unsigned int button) {
    for (const auto& binding : bindings) {
        if (binding.button != button) continue;
        const char* name = mouseButtonName(button);
        warnNoSrc("{} claims {} for scrolling, so binds on it fire only when it is released without motion", setting,
                  name ? name : "it");
        return;
    }
}

} // namespace

registry::Field<Config> keybindsTable() {
    registry::KeyDescription entry;
    entry.type = "string_or_table";
    entry.format = "action";
    std::vector<registry::KeyDescription> options;
    // Describes the options from a default-built KeybindOptions, the same state readEntry starts
    // from, so a changed initializer in the struct applies to both.
    registry::describeFields(keybindFields(), KeybindOptions{}, "", options);
    return registry::map<Config>("keybinds", std::move(entry), readKeybinds, std::move(options), "map");
}

// Needs the finished configuration, since it compares two tables, [input] and [keybinds]. A scroll
// button that is not set is skipped, and each device rule that sets one is checked separately.
void warnScrollButtonBinds(const Config& config) {
    if (config.input.mouse.scrollButton)
        warnScrollButtonUse(config.keybinds, "input.mouse.scroll_button", *config.input.mouse.scrollButton);
    for (const auto& device : config.input.devices)
        if (device.scrollButton)
            warnScrollButtonUse(config.keybinds, "input.device.scroll_button", *device.scrollButton);
}

} // namespace halvoren
