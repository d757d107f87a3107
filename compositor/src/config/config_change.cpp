// The summaries of ConfigChange and ConfigEffects for the log, and the areas that differ between two files.

#include "config/config_change.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "config/config.hpp"
#include "keybinds/action_string.hpp"

namespace halvoren {
namespace {

// Pairs each flag with its word in the log, and the row order is the order in the summary. Both
// everything() and summary() walk this table, so a flag without a row would be neither set by the
// one nor named by the other. between() does not use it and needs its own line for a new flag.
constexpr std::pair<bool ConfigChange::*, std::string_view> kChangeWords[] = {
    {&ConfigChange::colors, "colors"},
    {&ConfigChange::appearance, "appearance"},
    {&ConfigChange::animation, "animation"},
    {&ConfigChange::overview, "overview"},
    {&ConfigChange::hotCorners, "hot corners"},
    {&ConfigChange::layout, "layout"},
    {&ConfigChange::workspaces, "workspaces"},
    {&ConfigChange::general, "general"},
    {&ConfigChange::drm, "drm"},
    {&ConfigChange::environment, "environment"},
    {&ConfigChange::events, "events"},
    {&ConfigChange::input, "input"},
    {&ConfigChange::keybinds, "keybinds"},
    {&ConfigChange::outputs, "outputs"},
    {&ConfigChange::windowRules, "window rules"},
    {&ConfigChange::layerRules, "layer rules"},
    {&ConfigChange::securityContextRules, "security context rules"},
    {&ConfigChange::scratchpads, "scratchpads"},
    {&ConfigChange::workspaceRules, "workspace rules"},
    {&ConfigChange::effects, "effects"},
};

// In the order the log lists them, which is not the order of the members.
constexpr std::pair<bool ConfigEffects::*, std::string_view> kEffectWords[] = {
    {&ConfigEffects::outputState, "output state"},
    {&ConfigEffects::tearingPolicy, "tearing policy"},
    {&ConfigEffects::directScanoutPolicy, "direct scanout policy"},
    {&ConfigEffects::workspaceInventory, "workspace inventory"},
    {&ConfigEffects::workspaceLayout, "workspace layout"},
    {&ConfigEffects::sceneBlur, "scene blur"},
    {&ConfigEffects::viewChrome, "view chrome"},
    {&ConfigEffects::internalUi, "internal UI"},
    {&ConfigEffects::animationState, "animation state"},
    {&ConfigEffects::layerEffects, "layer effects"},
    {&ConfigEffects::input, "input"},
    {&ConfigEffects::overviewPresentation, "overview presentation"},
    {&ConfigEffects::effects, "effects"},
    {&ConfigEffects::dialogAttachment, "dialog attachment"},
};

// Flags and N are deduced from the table, so one body serves ConfigChange and ConfigEffects. A
// flag that is absent from the table keeps its default value.
template <typename Flags, size_t N>
Flags allSet(const std::pair<bool Flags::*, std::string_view> (&words)[N]) {
    Flags flags;
    for (const auto& [member, word] : words) flags.*member = true;
    return flags;
}

// Joins the words of the set flags in table order: with colors and input set the result is
// "colors, input", and with none set it is empty. Flags is deduced from both arguments, so passing
// the table of the other type does not compile.
template <typename Flags, size_t N>
std::string summarize(const Flags& flags, const std::pair<bool Flags::*, std::string_view> (&words)[N]) {
    std::string text;
    for (const auto& [member, word] : words) {
        if (!(flags.*member)) continue;
        // The separator goes before a word and only when text already holds one, so none leads or
        // trails.
        if (!text.empty()) text += ", ";
        text += word;
    }
    return text;
}

// Adds nothing for a binding that yields no effect reference. The name is stored as a std::string
// of its own, so the list does not depend on the lifetime of the binding.
void addEffectRoot(std::vector<std::string>& roots, const Keybind& binding) {
    if (auto reference = effectActionReference(binding)) roots.emplace_back(reference->name);
}

} // namespace

// Compares values and not file text, so an edit that leaves the parsed values alone sets no flag.
// Swapping the arguments gives the same result, since only inequality is recorded and not the
// direction of the change.
ConfigChange ConfigChange::between(const Config& previous, const Config& next) {
    ConfigChange change;
    change.colors = previous.colors != next.colors;
    change.appearance = previous.appearance != next.appearance;
    change.animation = previous.animation != next.animation;
    change.overview = previous.overview != next.overview;
    change.hotCorners = previous.hot_corners != next.hot_corners;
    change.layout = previous.layout != next.layout;
    change.workspaces = previous.workspaces != next.workspaces;
    change.general = previous.general != next.general;
    change.drm = previous.drm != next.drm;
    change.environment = previous.environment != next.environment;
    change.events = previous.events != next.events;
    change.input = previous.input != next.input;
    change.keybinds = previous.keybinds != next.keybinds;
    change.outputs = previous.output != next.output;
    change.windowRules = previous.windowRules != next.windowRules;
    change.layerRules = previous.layerRules != next.layerRules;
    change.securityContextRules = previous.securityContextRules != next.securityContextRules;
    change.scratchpads = previous.scratchpads != next.scratchpads;
    // Reads the workspace list, not the workspaces table compared above; the names differ by one
    // letter.
    change.workspaceRules = previous.workspace != next.workspace;
    change.effects = previous.effects != next.effects;
    return change;
}

ConfigChange ConfigChange::everything() { return allSet(kChangeWords); }

std::string ConfigChange::summary() const { return summarize(*this, kChangeWords); }

ConfigEffects ConfigEffects::everything() { return allSet(kEffectWords); }

std::string ConfigEffects::summary() const { return summarize(*this, kEffectWords); }

// Collects the effect names that key bindings and hot corners refer to, each once and in sorted
// order, whatever the order in the configuration.
std::vector<std::string> configuredEffectActionRoots(const Config& config) {
    std::vector<std::string> roots;
    for (const Keybind& binding : config.keybinds) addEffectRoot(roots, binding);
    const auto& corners = config.hot_corners;
    // Loops over addresses to avoid copying the corners. A disabled corner adds nothing even if it
    // has an action, while key bindings are taken without such a test.
    for (const auto* corner : {&corners.top_left, &corners.top_right, &corners.bottom_left, &corners.bottom_right})
        if (corner->enabled && corner->action) addEffectRoot(roots, *corner->action);
    // std::unique drops only adjacent duplicates, so the sort has to come first: b, a, b becomes
    // a, b, b and then a, b.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

} // namespace halvoren
