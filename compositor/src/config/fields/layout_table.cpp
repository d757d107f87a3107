// [layout] and its tables per layout, and the same keys as the optional
// overrides of a workspace rule: one template builds both key lists, and the
// member types pick the plain or the optional form of every factory.

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/layout_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using registry::Case;
using registry::Choice;
using registry::Fields;
using registry::Json;
using registry::KeyDescription;

// The limit applies in both directions: each strut key is declared with the range -65535 to 65535,
// so negative struts are allowed.
constexpr int kMaxStrut = 65535;

// This table and the two below are static, so both instantiations of layoutFields() use one copy.
const std::vector<Choice<CenterFocusedColumn>>& centerFocusedModes() {
    static const std::vector<Choice<CenterFocusedColumn>> table{{"never", CenterFocusedColumn::Never},
                                                                {"always", CenterFocusedColumn::Always},
                                                                {"on_overflow", CenterFocusedColumn::OnOverflow}};
    return table;
}

const std::vector<Choice<MasterPosition>>& masterPositions() {
    static const std::vector<Choice<MasterPosition>> table{
        {"left", MasterPosition::Left}, {"right", MasterPosition::Right}, {"center", MasterPosition::Center}};
    return table;
}

const std::vector<Choice<NewTabPosition>>& newTabPositions() {
    static const std::vector<Choice<NewTabPosition>> table{{"end", NewTabPosition::End},
                                                           {"after_active", NewTabPosition::AfterActive}};
    return table;
}

// [layout] holds a plain vector and a workspace rule an optional one. The overload pair lets
// extentPresetsField() make the same call for both record types.
Json presetsJson(const std::vector<double>& presets) {
    Json array = Json::array();
    for (double preset : presets) array.push_back(preset);
    return array;
}
// An unset override gives a default-constructed Json, which differs from the empty array that an
// empty vector would give.
Json presetsJson(const std::optional<std::vector<double>>& presets) { return presets ? presetsJson(*presets) : Json(); }

// The same overload pair for the exit scope: a plain value is always written out, an optional one
// only when it is set.
Json scopeJson(FullscreenExitScope scope) { return fullscreenExitScopeJson(scope); }
Json scopeJson(const std::optional<FullscreenExitScope>& scope) {
    return scope ? fullscreenExitScopeJson(*scope) : Json();
}

template <typename T>
registry::Field<T> extentPresetsField() {
    // The bounds here only describe the key. The clamping happens in parseExtentPresets() with its
    // own constants, so a change of range has to be made in both places.
    KeyDescription description;
    description.type = "float_array";
    description.min = 0.1;
    description.max = 4.0;
    return registry::custom<T>(
        "extent_presets", std::move(description),
        [](const toml::node& node, const std::string& path, T& record, registry::ReadContext&) {
            // A rejected value leaves the member as it was: [layout] keeps its present presets,
            // and an unset override stays unset.
            if (auto presets = parseExtentPresets(node, path)) record.extent_presets = std::move(*presets);
        },
        [](const T& record) { return presetsJson(record.extent_presets); });
}

template <typename T>
registry::Field<T> exitScopeField() {
    KeyDescription description;
    description.type = "enum_or_array";
    // The names come from the table that the parser searches, so a scope added there is both
    // accepted and described.
    description.values = registry::choiceNames(fullscreenExitScopes());
    return registry::custom<T>(
        "new_exits_fullscreen", std::move(description),
        [](const toml::node& node, const std::string& path, T& record, registry::ReadContext&) {
            // An empty array still counts as a value here: it overwrites the member with a scope
            // without bits. An unknown single name changes nothing.
            if (auto scope = parseFullscreenExitScope(node, path)) record.new_exits_fullscreen = *scope;
        },
        [](const T& record) { return scopeJson(record.new_exits_fullscreen); });
}

} // namespace

// Builds one key list per record type. The nested types are taken from T, so both records must
// have members of the same names, and a key added here needs its member in both.
template <typename T>
const Fields<T>& layoutFields() {
    using Struts = decltype(T::struts);
    using Scrolling = typename T::Scrolling;
    using Dwindle = typename T::Dwindle;
    using Master = typename T::Master;
    using Stacking = typename T::Stacking;
    using Tabs = typename T::Tabs;
    // The inner lists are statics declared before the main list, because that list's initialiser
    // uses them. Being static, they also live as long as the list that refers to them.
    static const Fields<Struts> struts{
        registry::integer("left", -kMaxStrut, kMaxStrut, &Struts::left),
        registry::integer("right", -kMaxStrut, kMaxStrut, &Struts::right),
        registry::integer("top", -kMaxStrut, kMaxStrut, &Struts::top),
        registry::integer("bottom", -kMaxStrut, kMaxStrut, &Struts::bottom),
    };
    static const Fields<Scrolling> scrolling{
        registry::real("default_extent_fraction", 0.1, 4.0, &Scrolling::default_extent_fraction),
        registry::boolean("center_underfull_strip", &Scrolling::center_underfull_strip),
        registry::choice("center_focused", &Scrolling::center_focused, centerFocusedModes(), Case::Sensitive),
        registry::boolean("center_on_overview_select", &Scrolling::center_on_overview_select),
    };
    static const Fields<Dwindle> dwindle{
        registry::boolean("preserve_split", &Dwindle::preserve_split),
        registry::boolean("new_toward_cursor", &Dwindle::new_toward_cursor),
    };
    // The master width stops at 0.9, while the scrolling extent may go up to 4.0, so the two
    // fractions cannot share one range.
    static const Fields<Master> master{
        registry::choice("position", &Master::position, masterPositions(), Case::Sensitive),
        registry::real("default_width_fraction", 0.1, 0.9, &Master::default_width_fraction),
        registry::boolean("new_on_top", &Master::new_on_top),
        registry::boolean("new_becomes_master", &Master::new_becomes_master),
    };
    static const Fields<Stacking> stacking{
        registry::boolean("drop_zones", &Stacking::drop_zones),
    };
    // columnDisplays() also serves the window rules, so a word added to it becomes valid there
    // too.
    static const Fields<Tabs> tabs{
        registry::choice("default_display", &Tabs::default_display, columnDisplays(), Case::Sensitive),
        registry::choice("new_tab_position", &Tabs::new_tab_position, newTabPositions(), Case::Sensitive),
        registry::boolean("wrap_focus", &Tabs::wrap_focus),
        registry::boolean("scroll_switches_tabs", &Tabs::scroll_switches_tabs),
        registry::boolean("middle_click_closes", &Tabs::middle_click_closes),
    };
    // The two custom factories take no member pointer from which T could be deduced, so they name
    // it explicitly.
    static const Fields<T> fields{
        registry::choice("mode", &T::mode, layoutModes(), Case::Sensitive),
        registry::integer("gap", 0, 500, &T::gap),
        registry::table("struts", &T::struts, struts),
        extentPresetsField<T>(),
        exitScopeField<T>(),
        registry::choice("client_maximize", &T::client_maximize, clientMaximizeModes(), Case::Sensitive),
        registry::table("scrolling", &T::scrolling, scrolling),
        registry::table("dwindle", &T::dwindle, dwindle),
        registry::table("master", &T::master, master),
        registry::table("stacking", &T::stacking, stacking),
        registry::table("tabs", &T::tabs, tabs),
    };
    return fields;
}

// The header only declares the template, so other source files link against these two
// instantiations. A further record type needs its own line here, or its use fails to link.
template const Fields<Config::Layout>& layoutFields<Config::Layout>();
template const Fields<WorkspaceLayoutOverrides>& layoutFields<WorkspaceLayoutOverrides>();

registry::Field<Config> layoutTable() {
    return registry::table("layout", &Config::layout, layoutFields<Config::Layout>());
}

} // namespace halvoren
