// The words of the layout keys and the readers of the two layout keys whose
// values are lists: the extent presets and the fullscreen-exit scope.

#include <algorithm>
#include <cstdint>

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/layout_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/section.hpp"

namespace halvoren {
namespace {

using registry::Choice;

// The limits for each extent preset. They match the range that the schema entry of extent_presets
// states.
constexpr double kMinExtent = 0.1;
constexpr double kMaxExtent = 4.0;

// Looks up one scope word by exact comparison, so "Tiled" does not match "tiled". A node without a
// string and an unknown word both give nothing, and the caller words the warning.
std::optional<FullscreenExitScope> scopeNamed(const toml::node& node) {
    const std::string* text = stringValue(node);
    if (!text) return std::nullopt;
    for (const auto& entry : fullscreenExitScopes())
        if (entry.name == *text) return entry.value;
    return std::nullopt;
}

} // namespace

const std::vector<Choice<LayoutMode>>& layoutModes() {
    static const std::vector<Choice<LayoutMode>> table{{"scrolling", LayoutMode::Scrolling},
                                                       {"dwindle", LayoutMode::Dwindle},
                                                       {"master", LayoutMode::Master},
                                                       {"stacking", LayoutMode::Stacking}};
    return table;
}

const std::vector<Choice<ClientMaximize>>& clientMaximizeModes() {
    static const std::vector<Choice<ClientMaximize>> table{{"column", ClientMaximize::Column},
                                                           {"edges", ClientMaximize::Edges}};
    return table;
}

// The order here is also the order in which fullscreenExitScopeJson() lists the names of a partial
// scope, whatever order the user wrote.
const std::vector<Choice<FullscreenExitScope>>& fullscreenExitScopes() {
    static const std::vector<Choice<FullscreenExitScope>> table{{"tiled", FullscreenExitScope::Tiled},
                                                                {"floating", FullscreenExitScope::Floating},
                                                                {"pinned", FullscreenExitScope::Pinned},
                                                                {"all", FullscreenExitScope::All}};
    return table;
}

const std::vector<Choice<ColumnDisplay>>& columnDisplays() {
    static const std::vector<Choice<ColumnDisplay>> table{{"normal", ColumnDisplay::Normal},
                                                          {"tabbed", ColumnDisplay::Tabbed}};
    return table;
}

std::optional<std::vector<double>> parseExtentPresets(const toml::node& node, const std::string& path) {
    const toml::array* array = node.as_array();
    // An empty array is refused like a wrong type, so a successful result holds at least one
    // preset.
    if (!array || array->empty()) {
        warnAt(node.source(), "ignoring {} (expected non-empty array of numbers)", path);
        return std::nullopt;
    }
    std::vector<double> presets;
    presets.reserve(array->size());
    for (const toml::node& element : *array) {
        std::optional<double> value = numberValue(element);
        if (!value) {
            // One element that is no number discards the whole list, including the presets already
            // collected.
            warnAt(node.source(), "ignoring {} (expected non-empty array of numbers)", path);
            return std::nullopt;
        }
        // The limits stand first in both calls, so a nan, which compares false, would come out as
        // 0.1 and never reach the sort.
        double clamped = std::min(kMaxExtent, std::max(kMinExtent, *value));
        // This warning points at the element, not the array. For [5.0, 0.5] it reports 5.0 as
        // clamped to 4.0, and the result is 0.5, 4.0.
        if (clamped != *value) warnAt(element.source(), "{} = {} out of range, clamped to {}", path, *value, clamped);
        presets.push_back(clamped);
    }
    // Sorting follows the clamping and removes nothing: [5.0, 4.0] gives 4.0 twice.
    std::sort(presets.begin(), presets.end());
    return presets;
}

std::optional<FullscreenExitScope> parseFullscreenExitScope(const toml::node& node, const std::string& path) {
    std::string names = registry::quotedList(registry::choiceNames(fullscreenExitScopes()));
    if (const std::string* text = stringValue(node)) {
        // A single word is all or nothing: an unknown one returns no scope, so the caller keeps
        // its old value.
        if (auto scope = scopeNamed(node)) return scope;
        warnAt(node.source(), "ignoring {} \"{}\" (expected {})", path, *text, names);
        return std::nullopt;
    }
    if (const toml::array* array = node.as_array()) {
        // In an array, an unknown entry is only skipped with a warning: ["tiled", "x"] gives the
        // scope of "tiled" alone.
        uint8_t bits = 0;
        for (const toml::node& element : *array) {
            if (auto scope = scopeNamed(element))
                bits |= static_cast<uint8_t>(*scope);
            else
                warnAt(element.source(), "ignoring {} entry (expected {})", path, names);
        }
        // With an empty array, or one without a known word, the bits stay 0. That is still
        // returned as a scope and not as a failure.
        return static_cast<FullscreenExitScope>(bits);
    }
    warnAt(node.source(), "ignoring {} (expected a string or an array of strings, each {})", path, names);
    return std::nullopt;
}

registry::Json fullscreenExitScopeJson(FullscreenExitScope scope) {
    registry::Json names = registry::Json::array();
    // The full scope is handled first, so it shows as the single word "all" and not as a list of
    // kinds.
    if (scope == FullscreenExitScope::All) {
        names.push_back("all");
        return names;
    }
    // The "all" entry has to be left out, since its bits overlap those of a partial scope and it
    // would be listed beside the real kinds. A scope of 0 gives an empty array.
    for (const auto& entry : fullscreenExitScopes())
        if (entry.value != FullscreenExitScope::All &&
            (static_cast<uint8_t>(entry.value) & static_cast<uint8_t>(scope)) != 0)
            names.push_back(std::string(entry.name));
    return names;
}

} // namespace halvoren
