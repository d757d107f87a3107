// What the output rules, the layout table and the [[workspace]] rules give an output and each workspace.

#include "config/workspace_resolution.hpp"

#include <algorithm>
#include <variant>

#include "config/config.hpp"
#include "output/output_rule.hpp"

namespace halvoren {
namespace {

using WorkspaceNames = std::vector<std::string>;

// Works out the layout of workspaces and which workspaces an output gets. A layout is built in
// layers: the global table, the output's rule, then matching workspace rules, each replacing only
// the values it sets. Spacing is derived again after each merge of overrides.
// resolveWorkspacesForOutput asks for such a layout per slot, for a fixed set from the output rule
// or else a dynamic set from the named workspace rules. Slots count from 0 inside, while
// configured indices and shown numbers count from 1.
template <typename T>
void take(T& into, const std::optional<T>& from) {
    if (from) into = *from;
}

// The tab bar gap and border widths come from the appearance table, so workspace rules cannot
// change them. Both resolveGlobalLayout and applyOverrides run this last, once the plain values
// are in place.
void deriveSpacing(ResolvedLayoutConfig& layout, const Config& config) {
    const auto& appearance = config.appearance;
    deriveLayoutSpacing(layout, appearance.tab_bar.gap, appearance.border_width, appearance.outer_border_width);
}

// Values unset in the overrides keep what the previous layer gave. The tab bar fields and the
// scroll orientation are not touched here; they come from the global layout and the output rule.
void applyOverrides(ResolvedLayoutConfig& layout, const WorkspaceLayoutOverrides& o, const Config& config) {
    take(layout.mode, o.mode);
    take(layout.gap, o.gap);
    // Each side is merged alone, so a rule that sets only the left strut keeps the other three.
    take(layout.struts.left, o.struts.left);
    take(layout.struts.right, o.struts.right);
    take(layout.struts.top, o.struts.top);
    take(layout.struts.bottom, o.struts.bottom);
    take(layout.extentPresets, o.extent_presets);
    take(layout.newExitsFullscreen, o.new_exits_fullscreen);
    take(layout.clientMaximize, o.client_maximize);
    // Assigned whole and not through take, which would store the unwrapped value. The check still
    // keeps the earlier value when the rule sets none.
    if (o.scrolling.default_extent_fraction) layout.defaultExtentFraction = o.scrolling.default_extent_fraction;
    take(layout.centerUnderfullStrip, o.scrolling.center_underfull_strip);
    take(layout.centerFocused, o.scrolling.center_focused);
    take(layout.centerOnOverviewSelect, o.scrolling.center_on_overview_select);
    take(layout.preserveSplit, o.dwindle.preserve_split);
    take(layout.newTowardCursor, o.dwindle.new_toward_cursor);
    take(layout.defaultWidthFraction, o.master.default_width_fraction);
    take(layout.newOnTop, o.master.new_on_top);
    take(layout.newBecomesMaster, o.master.new_becomes_master);
    take(layout.masterPosition, o.master.position);
    take(layout.dropZones, o.stacking.drop_zones);
    take(layout.defaultDisplay, o.tabs.default_display);
    take(layout.newTabPosition, o.tabs.new_tab_position);
    take(layout.wrapFocus, o.tabs.wrap_focus);
    take(layout.scrollSwitchesTabs, o.tabs.scroll_switches_tabs);
    take(layout.middleClickCloses, o.tabs.middle_click_closes);
    deriveSpacing(layout, config);
}

// A rule for every output or for this one, by slot or by name.
bool designatesSlot(const WorkspaceConfig& rule, std::optional<std::string_view> name, uint64_t slot) {
    // An index decides alone, and the name is then not looked at. Index 3 designates slot 2.
    // Testing for at least 1 first matters, because 0 - 1 would turn into a huge slot number in
    // the cast.
    if (rule.index) return *rule.index >= 1 && static_cast<uint64_t>(*rule.index - 1) == slot;
    // Unnamed workspaces come with no name, so only rules with an index can reach them.
    return name && rule.name == *name;
}

ResolvedLayoutConfig resolveSlotLayout(const Config& config, const OutputIdentity& identity,
                                       std::optional<std::string_view> name, uint64_t slot) {
    ResolvedLayoutConfig layout = resolveGlobalLayout(config);
    // Without an output rule the strip stays horizontal and the global extent stands.
    if (const OutputRule* rule = findOutputRule(config, identity)) {
        if (rule->layout.scrolling.default_extent_fraction)
            layout.defaultExtentFraction = rule->layout.scrolling.default_extent_fraction;
        // A horizontal row of workspaces turns the scrolling strip upright.
        layout.scrollOrientation =
            rule->workspace_axis == WorkspaceAxis::Horizontal ? kStripVertical : kStripHorizontal;
    }
    // Rules for every output first, so that rules for this output win.
    for (const WorkspaceConfig& rule : config.workspace)
        if (rule.output.empty() && designatesSlot(rule, name, slot)) applyOverrides(layout, rule.layout, config);
    // The pass outranks the position in the list: a rule for this output with gap 4, written
    // before a general one with gap 8, still gives 4. Within one pass the later rule wins.
    for (const WorkspaceConfig& rule : config.workspace)
        if (!rule.output.empty() && outputNameMatch(identity, rule.output) != 0 && designatesSlot(rule, name, slot))
            applyOverrides(layout, rule.layout, config);
    return layout;
}

// Reads either form as a number of slots: a count of 4 gives 4, a list of two names gives 2.
// std::get throws if the variant holds neither form.
uint64_t slotCount(const OutputRule::Workspaces& workspaces) {
    if (const auto* count = std::get_if<uint64_t>(&workspaces)) return *count;
    return std::get<WorkspaceNames>(workspaces).size();
}

// A plain count includes no names, not even "2" for a count of 3.
bool namesInclude(const OutputRule::Workspaces& workspaces, std::string_view name) {
    const auto* names = std::get_if<WorkspaceNames>(&workspaces);
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

// Null means that no rule passes the test or that several do; the second hit ends the search.
// Rules without a workspaces setting own nothing. The pointer refers into config.output, so it
// must not be kept across a change of that list.
template <typename Has>
const OutputRule* uniqueOwner(const Config& config, Has has) {
    const OutputRule* owner = nullptr;
    for (const OutputRule& rule : config.output) {
        if (!rule.workspaces || !has(*rule.workspaces)) continue;
        if (owner) return nullptr;
        owner = &rule;
    }
    return owner;
}

// Position 0 is shown as "1". The flag is false here and true for configured names, which tells
// the first unnamed workspace from one that the user named "1".
ResolvedWorkspace unnamedWorkspace(const Config& config, const OutputIdentity& identity, uint64_t position) {
    return {std::to_string(position + 1), false, resolveUnnamedWorkspaceLayout(config, identity, position)};
}

} // namespace

WorkspaceAxis resolveWorkspaceAxis(const Config& config, const OutputIdentity& identity) {
    const OutputRule* rule = findOutputRule(config, identity);
    // The vertical fallback goes with the horizontal strip that resolveGlobalLayout sets.
    return rule ? rule->workspace_axis : WorkspaceAxis::Vertical;
}

uint64_t resolveDynamicWorkspaceMinimum(const Config& config, const OutputIdentity& identity) {
    const OutputRule* rule = findOutputRule(config, identity);
    // Zero and negative values count as unset. They have to be caught before the cast, which would
    // turn -1 into an enormous minimum.
    if (!rule || rule->min_workspaces <= 0) return 1;
    return static_cast<uint64_t>(rule->min_workspaces);
}

// The base layer of all slot layouts. A new layout setting needs a line here and, if workspace
// rules may change it, another in applyOverrides.
ResolvedLayoutConfig resolveGlobalLayout(const Config& config) {
    const auto& l = config.layout;
    const auto& tabBar = config.appearance.tab_bar;
    ResolvedLayoutConfig layout;
    layout.mode = l.mode;
    layout.gap = l.gap;
    layout.struts = l.struts;
    layout.extentPresets = l.extent_presets;
    layout.newExitsFullscreen = l.new_exits_fullscreen;
    layout.clientMaximize = l.client_maximize;
    layout.defaultExtentFraction = l.scrolling.default_extent_fraction;
    layout.centerUnderfullStrip = l.scrolling.center_underfull_strip;
    layout.centerFocused = l.scrolling.center_focused;
    layout.centerOnOverviewSelect = l.scrolling.center_on_overview_select;
    layout.scrollOrientation = kStripHorizontal;
    layout.preserveSplit = l.dwindle.preserve_split;
    layout.newTowardCursor = l.dwindle.new_toward_cursor;
    layout.defaultWidthFraction = l.master.default_width_fraction;
    layout.newOnTop = l.master.new_on_top;
    layout.newBecomesMaster = l.master.new_becomes_master;
    layout.masterPosition = l.master.position;
    layout.dropZones = l.stacking.drop_zones;
    layout.defaultDisplay = l.tabs.default_display;
    layout.newTabPosition = l.tabs.new_tab_position;
    layout.wrapFocus = l.tabs.wrap_focus;
    layout.scrollSwitchesTabs = l.tabs.scroll_switches_tabs;
    layout.middleClickCloses = l.tabs.middle_click_closes;
    layout.tabBarHeight = tabBar.height;
    layout.tabBarPosition = tabBar.position;
    layout.tabBarHideWhenSingle = tabBar.hide_when_single;
    layout.tabBarVisible = tabBar.visible;
    deriveSpacing(layout, config);
    return layout;
}

// Rules by index and rules by name can both hit the same workspace: for "web" in slot 0, a rule
// with index 1 and a rule named "web" are both applied.
ResolvedLayoutConfig resolveWorkspaceLayout(const Config& config, const OutputIdentity& identity, std::string_view name,
                                            uint64_t index) {
    return resolveSlotLayout(config, identity, name, index);
}

ResolvedLayoutConfig resolveUnnamedWorkspaceLayout(const Config& config, const OutputIdentity& identity,
                                                   uint64_t index) {
    return resolveSlotLayout(config, identity, std::nullopt, index);
}

ResolvedWorkspaces resolveWorkspacesForOutput(const Config& config, const OutputIdentity& identity) {
    ResolvedWorkspaces result;
    const OutputRule* rule = findOutputRule(config, identity);
    // A fixed set is taken as configured. The minimum, the empty workspace above and the cap
    // further down concern dynamic sets only.
    if (rule && rule->workspaces) {
        if (const auto* count = std::get_if<uint64_t>(&*rule->workspaces)) {
            for (uint64_t i = 0; i < *count; ++i) result.workspaces.push_back(unnamedWorkspace(config, identity, i));
        } else {
            const auto& names = std::get<WorkspaceNames>(*rule->workspaces);
            for (uint64_t i = 0; i < names.size(); ++i)
                result.workspaces.push_back({names[i], true, resolveWorkspaceLayout(config, identity, names[i], i)});
        }
        return result;
    }

    result.dynamic = true;
    WorkspaceNames names;
    for (const WorkspaceConfig& workspace : config.workspace) {
        // A rule with just an index shapes the layout of a slot but does not create a workspace.
        if (workspace.name.empty()) continue;
        if (!workspace.output.empty() && outputNameMatch(identity, workspace.output) == 0) continue;
        // Several rules may share a name, such as a general one and one for this output. The
        // workspace is listed once, at its first place, and each of those rules still shapes its
        // layout.
        if (std::find(names.begin(), names.end(), workspace.name) == names.end()) names.push_back(workspace.name);
    }
    // One unnamed workspace always follows the named ones, and with
    // empty_above one more comes before them.
    const uint64_t above = config.workspaces.empty_above ? 1 : 0;
    // Reserves places for the unnamed workspaces before names are counted. If the cap were 10,
    // empty_above would leave room for 8 names, otherwise 9.
    const uint64_t room = kMaxWorkspacesPerOutput - (1 + above);
    if (names.size() > room) {
        // Counted before the resize, which cuts names from the end and loses their number.
        result.dropped = names.size() - room;
        names.resize(room);
    }
    // Two names with empty_above need 2 + 1 + 1 = 4 places. A minimum of 6 raises that to 6, and
    // the extra ones are unnamed and come last.
    const uint64_t target =
        std::max<uint64_t>(names.size() + above + 1, resolveDynamicWorkspaceMinimum(config, identity));
    // Has to be added before the names, since it shifts their slots: the first name then lands in
    // slot 1 and is reached by rules with index 2.
    if (above) result.workspaces.push_back(unnamedWorkspace(config, identity, 0));
    for (const auto& name : names) {
        const uint64_t slot = result.workspaces.size();
        result.workspaces.push_back({name, true, resolveWorkspaceLayout(config, identity, name, slot)});
    }
    // Runs at least once, because the target exceeds what has been added so far by one or more.
    while (result.workspaces.size() < target)
        result.workspaces.push_back(unnamedWorkspace(config, identity, result.workspaces.size()));
    return result;
}

// The index counts from 0. If two outputs have three workspaces each, index 1 has two owners and
// the result is null.
const OutputRule* uniqueFixedWorkspaceOwner(const Config& config, uint64_t index) {
    return uniqueOwner(config, [&](const OutputRule::Workspaces& workspaces) { return index < slotCount(workspaces); });
}

// Only outputs with a list of names can own a name; those with a plain count are passed over.
const OutputRule* uniqueFixedWorkspaceOwner(const Config& config, std::string_view name) {
    return uniqueOwner(config,
                       [&](const OutputRule::Workspaces& workspaces) { return namesInclude(workspaces, name); });
}

} // namespace halvoren
