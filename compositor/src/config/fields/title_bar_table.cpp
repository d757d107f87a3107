// The keys of the title bar: its mode and its buttons, read from and written as their names.

#include <algorithm>
#include <array>
#include <format>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/appearance_lists.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/title_bar_buttons.hpp"

namespace halvoren {
namespace {

// Defines the config keys of the title bar and converts its button list between TOML, enum values
// and JSON. One name table serves all three: the parser searches it, the warnings and the schema
// list its names, and the JSON writer indexes it by enum value. titleBarFields joins parser and
// writer in the custom "buttons" key; the window rules use the same parser for their own key.
struct ButtonName {
    std::string_view name;
    TitleBarButton button;
};

// Indexed by the button's value.
constexpr std::array<ButtonName, 3> kTitleBarButtonNames = {{
    {"minimize", TitleBarButton::Minimize},
    {"maximize", TitleBarButton::Maximize},
    {"close", TitleBarButton::Close},
}};

// The lookup has no range check, so the name table needs a row for each TitleBarButton value, in
// enum order.
std::string_view buttonName(TitleBarButton button) { return kTitleBarButtonNames[static_cast<size_t>(button)].name; }

} // namespace

std::vector<std::string_view> titleBarButtonNames() {
    std::vector<std::string_view> names;
    for (const auto& row : kTitleBarButtonNames) names.push_back(row.name);
    return names;
}

// An empty array gives an empty list, which replaces the caller's buttons by none, while a value
// of another type gives nullopt and lets the caller keep what it had. Bad entries drop out one by
// one: ["close", "shut", "close", "minimize"] warns twice and returns close, minimize.
std::optional<std::vector<TitleBarButton>> parseTitleBarButtons(const toml::node& node, const std::string& path) {
    const std::vector<std::string_view> names = titleBarButtonNames();
    const toml::array* array = node.as_array();
    if (!array) {
        warnAt(node.source(), "ignoring {} (expected an array of {})", path, registry::quotedList(names));
        return std::nullopt;
    }
    std::vector<TitleBarButton> buttons;
    for (const toml::node& element : *array) {
        const std::string* text = stringValue(element);
        const ButtonName* row = nullptr;
        // A non-string element leaves text null and so row null, which gives a number the same
        // warning as an unknown word.
        if (text)
            for (const auto& candidate : kTitleBarButtonNames)
                if (candidate.name == *text) row = &candidate;
        if (!row) {
            warnAt(element.source(), "ignoring {} entry (expected {})", path, registry::quotedList(names));
            continue;
        }
        if (std::find(buttons.begin(), buttons.end(), row->button) != buttons.end()) {
            emitDiag(ConfigDiagnostic::Warning, &element.source(),
                     formatText("ignoring repeated {} entry \"{}\"", path, row->name));
            continue;
        }
        buttons.push_back(row->button);
    }
    return buttons;
}

registry::Json titleBarButtonsJson(const std::vector<TitleBarButton>& buttons) {
    registry::Json array = registry::Json::array();
    for (TitleBarButton button : buttons) array.push_back(std::string(buttonName(button)));
    return array;
}

// windowRuleFields keeps its own list of these four words in a different order, so a new mode has
// to be added in both places.
const std::vector<registry::Choice<TitleBarMode>>& titleBarModes() {
    static const std::vector<registry::Choice<TitleBarMode>> table{{"forced", TitleBarMode::Forced},
                                                                   {"off", TitleBarMode::Off},
                                                                   {"on", TitleBarMode::On},
                                                                   {"negotiated", TitleBarMode::Negotiated}};
    return table;
}

// Returns the list by value and builds it anew on each call. A caller that passes the result to
// registry::table must keep it alive as long as the field, since the table's reader and describer
// refer to it.
registry::Fields<Config::Appearance::TitleBar> titleBarFields() {
    using TitleBar = Config::Appearance::TitleBar;
    registry::KeyDescription buttons;
    buttons.type = "string_array";
    buttons.values = titleBarButtonNames();
    return {
        registry::choice("mode", &TitleBar::mode, titleBarModes(), registry::Case::Sensitive),
        registry::integer("height", 16, 128, &TitleBar::height),
        registry::integer("button_corner_radius", -1, 100, &TitleBar::button_corner_radius),
        registry::choice("button_glyph", &TitleBar::button_glyph,
                         {{"always", TitleBarButtonGlyph::Always},
                          {"hover", TitleBarButtonGlyph::Hover},
                          {"never", TitleBarButtonGlyph::Never}},
                         registry::Case::Sensitive),
        registry::boolean("button_background", &TitleBar::button_background),
        registry::text("font", &TitleBar::font),
        registry::choice("button_position", &TitleBar::button_position,
                         {{"left", TitleBarButtonSide::Left}, {"right", TitleBarButtonSide::Right}},
                         registry::Case::Sensitive),
        registry::custom<TitleBar>(
            "buttons", std::move(buttons),
            [](const toml::node& node, const std::string& path, TitleBar& record, registry::ReadContext&) {
                // Moving out of the optional is fine here because list is local to this if and not
                // used again.
                if (auto list = parseTitleBarButtons(node, path)) record.buttons = std::move(*list);
            },
            [](const TitleBar& record) { return titleBarButtonsJson(record.buttons); }),
    };
}

} // namespace halvoren
