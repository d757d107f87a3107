/*
 * Holds a second copy of the action catalogue and compares the real one with it. The names by id,
 * the argument kinds with their usage texts and the cheatsheet groups are separate tables, so an
 * action that is added, renamed or moved must be entered in each table it concerns and in the
 * fixed totals. Further tests cover lookups by name and id, the names of layout modes and mouse
 * buttons, the defaults of a Keybind and the comparison of chords.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/cheatsheet_groups.hpp"
#include "keybinds/keybind.hpp"

using namespace halvoren;

namespace {

// Action names in id order; index 0 is no action.
// clang-format off
constexpr std::string_view kNamesById[] = {
    "",
    "spawn", "window-close", "window-kill", "window-minimize", "window-restore-minimized",
    "workspace-toggle-show-desktop", "session-quit", "window-focus-left", "window-focus-right",
    "window-focus-or-output-left", "window-focus-or-output-right", "window-focus-up", "window-focus-down",
    "window-focus-or-workspace-up", "window-focus-or-workspace-down", "window-focus-switch-floating",
    "window-focus-or-output-up", "window-focus-or-output-down", "column-move-left", "column-move-right",
    "column-move-to-workspace", "column-move-to-workspace-next", "column-move-to-workspace-previous",
    "window-move-or-output-left", "window-move-or-output-right", "window-move-up", "window-move-down",
    "window-move-left", "window-move-right", "window-move-or-workspace-up", "window-move-or-workspace-down",
    "window-move-or-output-up", "window-move-or-output-down", "window-consume-left", "window-consume-or-expel-left",
    "window-consume-right", "window-consume-or-expel-right", "window-consume-from-left", "window-consume-from-right",
    "window-cycle-primary-extent", "window-cycle-primary-extent-back", "window-set-primary-extent",
    "window-toggle-maximize", "window-toggle-maximize-to-edges", "window-toggle-fullscreen", "window-toggle-floating",
    "window-toggle-pinned", "window-focus-next", "workspace-switch", "window-move-to-workspace",
    "window-move-to-workspace-silent", "window-move-to-workspace-silent-next",
    "window-move-to-workspace-silent-previous", "window-move-to-workspace-next", "window-move-to-workspace-previous",
    "config-reload", "cursor-hide", "cursor-show", "screencast-clear", "screencast-set-output",
    "screencast-set-window", "screencast-follow-window", "screencast-follow-output", "screencast-follow-stop",
    "keyboard-layout-next", "shortcuts-inhibit-toggle", "layout-scroll-drag", "layout-scroll-left",
    "layout-scroll-right", "layout-scroll-up", "layout-scroll-down", "overview-toggle", "overview-open",
    "overview-close", "cheatsheet-toggle", "cheatsheet-open", "cheatsheet-close", "window-move-to-scratchpad",
    "scratchpad-toggle", "window-restore-from-scratchpad", "window-toggle-scratchpad", "scratchpad-focus-next",
    "submap", "window-focus", "window-focus-warp", "workspace-next", "workspace-previous", "output-focus-left",
    "output-focus-right", "output-focus-up", "output-focus-down", "output-focus-next", "output-focus-previous",
    "window-move-to-output-left", "window-move-to-output-right", "window-move-to-output-up",
    "window-move-to-output-down", "window-move-to-output-next", "window-move-to-output-previous",
    "column-move-to-output-left", "column-move-to-output-right", "column-move-to-output-up",
    "column-move-to-output-down", "workspace-move-to-output", "workspace-move-to-output-left",
    "workspace-move-to-output-right", "workspace-move-to-output-up", "workspace-move-to-output-down",
    "workspace-move-to-output-next", "workspace-move-to-output-previous", "workspace-swap-active-output-left",
    "workspace-swap-active-output-right", "workspace-swap-active-output-up", "workspace-swap-active-output-down",
    "workspace-swap-active-output-next", "workspace-swap-active-output-previous", "window-modify-primary-extent",
    "window-center", "window-move-to", "window-move-by", "workspace-set-layout", "dpms-off", "dpms-on",
    "output-disable", "output-enable", "output-toggle", "workspace-move-down", "workspace-move-up", "column-center",
    "column-focus-first", "column-focus-last", "column-move-to-first", "column-move-to-last", "window-focus-previous",
    "window-swap-next", "window-swap-previous", "window-swap-left", "window-swap-right", "window-swap-up",
    "window-swap-down", "layout-master-count-increase", "layout-master-count-decrease", "window-set-secondary-extent",
    "window-modify-secondary-extent", "window-modify-width-left", "window-modify-width-right",
    "window-modify-height-up", "window-modify-height-down", "window-cycle-secondary-extent",
    "window-cycle-secondary-extent-back", "window-focus-last", "workspace-focus-last", "effect-window-set",
    "effect-window-cycle", "effect-window-toggle", "effect-window-reset", "effect-border-set", "effect-border-cycle",
    "effect-border-toggle", "effect-border-reset", "effect-screen-set", "effect-screen-cycle", "effect-screen-toggle",
    "effect-screen-reset", "effect-cursor-set", "effect-cursor-cycle", "effect-cursor-toggle", "effect-cursor-reset",
    "column-toggle-tabbed", "column-set-display", "column-focus-tab-next", "column-focus-tab-previous",
    "column-focus-tab", "column-move-tab-next", "column-move-tab-previous", "column-toggle-tab-bar",
    "column-show-tab-bar", "column-hide-tab-bar", "scratchpad-window-show-next", "scratchpad-window-show-previous",
    "layout-toggle-split", "output-sdr-white", "window-set-region", "window-clear-region",
};

// One argument kind with the usage text that its actions share. The kind follows the form of the
// argument and not the action's name: effect-border-set, for example, is listed under
// EffectWindowSet.
struct KindMembers {
    ActionArgKind kind;
    std::string_view usage;
    std::vector<std::string_view> names;
};

// Actions without an argument are left out, and the test expects kind None for each name it does
// not find here. A new action with an argument that is missing here therefore fails on its kind
// and on the totals. Required and optional forms are separate kinds, such as OutputName and
// OptionalOutputName.
const std::vector<KindMembers> kKindMembers = {
    {ActionArgKind::Command, "<cmd...>", {"spawn"}},
    {ActionArgKind::SubmapName, "<name>", {"submap"}},
    {ActionArgKind::Fraction, "<fraction>", {"window-set-primary-extent", "window-set-secondary-extent"}},
    {ActionArgKind::WorkspaceSelector, "<workspace> [--output <output>]", {"column-move-to-workspace", "workspace-switch", "window-move-to-workspace", "window-move-to-workspace-silent"}},
    {ActionArgKind::WorkspaceToOutput, "<destination> [<workspace>] [--output <output>]", {"workspace-move-to-output"}},
    {ActionArgKind::OutputName, "<output>", {"output-disable", "output-enable", "output-toggle"}},
    {ActionArgKind::OptionalOutputName, "[<output>]", {"screencast-set-output", "dpms-off", "dpms-on", "effect-screen-toggle", "effect-screen-reset"}},
    {ActionArgKind::OptionalScratchpad, "[<scratchpad>]", {"window-move-to-scratchpad", "scratchpad-toggle", "window-restore-from-scratchpad", "window-toggle-scratchpad", "scratchpad-focus-next", "scratchpad-window-show-next", "scratchpad-window-show-previous"}},
    {ActionArgKind::WindowId, "<window-id>", {"window-focus", "window-focus-warp"}},
    {ActionArgKind::OptionalWindowId, "[<window-id>]", {"window-close", "window-kill", "window-minimize", "window-toggle-floating", "screencast-set-window", "effect-window-toggle", "effect-window-reset", "effect-border-toggle", "effect-border-reset"}},
    {ActionArgKind::FractionDelta, "<delta>", {"window-modify-primary-extent", "window-modify-secondary-extent", "window-modify-width-left", "window-modify-width-right", "window-modify-height-up", "window-modify-height-down"}},
    {ActionArgKind::LayoutModeChoice, "<scrolling|dwindle|master|stacking|toggle [mode1 mode2 ...]>", {"workspace-set-layout"}},
    {ActionArgKind::RegionName, "<left|right|top|bottom|top_left|top_right|bottom_left|bottom_right>", {"window-set-region"}},
    {ActionArgKind::ColumnDisplayName, "<normal|tabbed>", {"column-set-display"}},
    {ActionArgKind::TabIndex, "<index>", {"column-focus-tab"}},
    {ActionArgKind::QuitOptions, "[skip-confirmation]", {"session-quit"}},
    {ActionArgKind::EffectWindowSet, "<name> [--window <window-id>]", {"effect-window-set", "effect-border-set"}},
    {ActionArgKind::EffectWindowCycle, "[<pool>] [--window <window-id>]", {"effect-window-cycle", "effect-border-cycle"}},
    {ActionArgKind::EffectScreenSet, "<name> [--output <output>]", {"effect-screen-set"}},
    {ActionArgKind::EffectScreenCycle, "[<pool>] [--output <output>]", {"effect-screen-cycle"}},
    {ActionArgKind::EffectCursorSet, "<name>", {"effect-cursor-set"}},
    {ActionArgKind::EffectCursorCycle, "[<pool>]", {"effect-cursor-cycle"}},
    {ActionArgKind::SdrWhite, "<nits> [--output <output>]", {"output-sdr-white"}},
    {ActionArgKind::WindowMoveTo, "<anchor> <x> <y> [--window <window-id>]", {"window-move-to"}},
    {ActionArgKind::WindowMoveBy, "<delta-x> <delta-y> [--window <window-id>]", {"window-move-by"}},
};

// The group cannot be read off the start of a name: window-move-to-workspace belongs to
// Workspaces, column-hide-tab-bar to Windows, layout-scroll-left to MoveAndSize and window-focus
// to Focus. A name may stand in one group only, since the test collects them all in one set.
const std::vector<std::pair<Group, std::vector<std::string_view>>> kGroupMembers = {
    {Group::Apps, {
        "spawn",
    }},
    {Group::Screencasting, {
        "screencast-clear", "screencast-follow-output", "screencast-follow-stop", "screencast-follow-window",
        "screencast-set-output", "screencast-set-window",
    }},
    {Group::Focus, {
        "column-focus-first", "column-focus-last", "column-focus-tab", "column-focus-tab-next",
        "column-focus-tab-previous", "output-focus-down", "output-focus-left", "output-focus-next",
        "output-focus-previous", "output-focus-right", "output-focus-up", "window-focus", "window-focus-down",
        "window-focus-last", "window-focus-left", "window-focus-next", "window-focus-or-output-down",
        "window-focus-or-output-left", "window-focus-or-output-right", "window-focus-or-output-up",
        "window-focus-or-workspace-down", "window-focus-or-workspace-up", "window-focus-previous",
        "window-focus-right", "window-focus-switch-floating", "window-focus-up", "window-focus-warp",
        "workspace-focus-last",
    }},
    {Group::MoveAndSize, {
        "column-center", "column-move-left", "column-move-right", "column-move-to-first", "column-move-to-last",
        "column-move-to-output-down", "column-move-to-output-left", "column-move-to-output-right",
        "column-move-to-output-up", "layout-master-count-decrease", "layout-master-count-increase",
        "layout-scroll-down", "layout-scroll-drag", "layout-scroll-left", "layout-scroll-right", "layout-scroll-up",
        "layout-toggle-split", "window-center", "window-clear-region", "window-consume-from-left",
        "window-consume-from-right", "window-consume-left", "window-consume-or-expel-left",
        "window-consume-or-expel-right", "window-consume-right", "window-cycle-primary-extent",
        "window-cycle-primary-extent-back", "window-cycle-secondary-extent", "window-cycle-secondary-extent-back",
        "window-modify-height-down", "window-modify-height-up", "window-modify-primary-extent",
        "window-modify-secondary-extent", "window-modify-width-left", "window-modify-width-right", "window-move-by",
        "window-move-down", "window-move-left", "window-move-or-output-down", "window-move-or-output-left",
        "window-move-or-output-right", "window-move-or-output-up", "window-move-or-workspace-down",
        "window-move-or-workspace-up", "window-move-right", "window-move-to", "window-move-to-output-down",
        "window-move-to-output-left", "window-move-to-output-next", "window-move-to-output-previous",
        "window-move-to-output-right", "window-move-to-output-up", "window-move-up", "window-set-primary-extent",
        "window-set-region", "window-set-secondary-extent", "window-swap-down", "window-swap-left",
        "window-swap-next", "window-swap-previous", "window-swap-right", "window-swap-up",
    }},
    {Group::Windows, {
        "column-hide-tab-bar", "column-move-tab-next", "column-move-tab-previous", "column-set-display",
        "column-show-tab-bar", "column-toggle-tab-bar", "column-toggle-tabbed", "window-close", "window-kill",
        "window-minimize", "window-restore-minimized", "window-toggle-floating", "window-toggle-fullscreen",
        "window-toggle-maximize", "window-toggle-maximize-to-edges", "window-toggle-pinned",
    }},
    {Group::Scratchpad, {
        "scratchpad-focus-next", "scratchpad-toggle", "scratchpad-window-show-next",
        "scratchpad-window-show-previous", "window-move-to-scratchpad", "window-restore-from-scratchpad",
        "window-toggle-scratchpad",
    }},
    {Group::Workspaces, {
        "column-move-to-workspace", "column-move-to-workspace-next", "column-move-to-workspace-previous",
        "window-move-to-workspace", "window-move-to-workspace-next", "window-move-to-workspace-previous",
        "window-move-to-workspace-silent", "window-move-to-workspace-silent-next",
        "window-move-to-workspace-silent-previous", "workspace-move-down", "workspace-move-to-output",
        "workspace-move-to-output-down", "workspace-move-to-output-left", "workspace-move-to-output-next",
        "workspace-move-to-output-previous", "workspace-move-to-output-right", "workspace-move-to-output-up",
        "workspace-move-up", "workspace-next", "workspace-previous", "workspace-set-layout",
        "workspace-swap-active-output-down", "workspace-swap-active-output-left",
        "workspace-swap-active-output-next", "workspace-swap-active-output-previous",
        "workspace-swap-active-output-right", "workspace-swap-active-output-up", "workspace-switch",
        "workspace-toggle-show-desktop",
    }},
    {Group::Overview, {
        "overview-close", "overview-open", "overview-toggle",
    }},
    {Group::System, {
        "cheatsheet-close", "cheatsheet-open", "cheatsheet-toggle", "config-reload", "cursor-hide", "cursor-show",
        "dpms-off", "dpms-on", "effect-border-cycle", "effect-border-reset", "effect-border-set",
        "effect-border-toggle", "effect-cursor-cycle", "effect-cursor-reset", "effect-cursor-set",
        "effect-cursor-toggle", "effect-screen-cycle", "effect-screen-reset", "effect-screen-set",
        "effect-screen-toggle", "effect-window-cycle", "effect-window-reset", "effect-window-set",
        "effect-window-toggle", "keyboard-layout-next", "output-disable", "output-enable", "output-sdr-white",
        "output-toggle", "session-quit", "shortcuts-inhibit-toggle", "submap",
    }},
};
// clang-format on

uint32_t idOf(const ActionSpec& spec) { return static_cast<uint32_t>(spec.id); }

} // namespace

TEST(ActionCatalogue, EveryIdOnceWithItsName) {
    auto specs = actionSpecs();
    // With exactly 184 rows and ids limited to 1 to 184, a doubled id means that another one is
    // missing.
    ASSERT_EQ(specs.size(), 184u);
    // One counter for each id from 1 to 184, plus an unused one at 0 so that the id itself is the
    // index.
    std::vector<int> seen(185, 0);
    for (const auto& spec : specs) {
        // Both bounds must hold before the id is used as an index below, hence ASSERT and not
        // EXPECT: an id of 185 would already reach past the end of seen.
        ASSERT_GE(idOf(spec), 1u) << spec.name;
        ASSERT_LE(idOf(spec), 184u) << spec.name;
        ++seen[idOf(spec)];
        // Ties each number to its name, so an action inserted in the middle of the enum, which
        // shifts the ids after it, shows up here.
        EXPECT_EQ(spec.name, kNamesById[idOf(spec)]) << idOf(spec);
    }
    // A count of 0 is a missing id, a count of 2 a shared one.
    for (uint32_t id = 1; id <= 184; ++id) EXPECT_EQ(seen[id], 1) << id;
}

TEST(ActionCatalogue, StoredInByteOrderOfNames) {
    auto specs = actionSpecs();
    // In byte order a name comes before its own extensions: window-focus, then window-focus-down.
    // Equal neighbours also pass is_sorted, so a doubled name is left to the id test above, where
    // one of the two rows would not fit its id.
    EXPECT_TRUE(std::ranges::is_sorted(specs, std::ranges::less{}, &ActionSpec::name));
    EXPECT_EQ(specs.front().name, "cheatsheet-close");
    EXPECT_EQ(specs.back().name, "workspace-toggle-show-desktop");
}

TEST(ActionCatalogue, EveryActionHasItsArgumentKindAndUsage) {
    std::set<std::string_view> withArgument;
    for (const auto& members : kKindMembers) {
        for (auto name : members.names) {
            const ActionSpec* spec = findActionSpec(name);
            // A name misspelled in the expected table ends the test here with that name, before
            // the null pointer is used.
            ASSERT_NE(spec, nullptr) << name;
            EXPECT_EQ(spec->kind, members.kind) << name;
            EXPECT_EQ(spec->usage, members.usage) << name;
            // insert reports false for a name seen before, which would mean two kinds for one
            // action.
            EXPECT_TRUE(withArgument.insert(name).second) << name;
        }
    }
    // The sum of the name lists in kKindMembers, for example four for WorkspaceSelector and nine
    // for OptionalWindowId.
    EXPECT_EQ(withArgument.size(), 57u);
    size_t without = 0;
    for (const auto& spec : actionSpecs()) {
        // What remains after skipping the listed actions must have neither a kind nor a usage
        // text, so an action cannot gain an argument unnoticed by the table.
        if (withArgument.contains(spec.name)) continue;
        ++without;
        EXPECT_EQ(spec.kind, ActionArgKind::None) << spec.name;
        EXPECT_EQ(spec.usage, "") << spec.name;
    }
    // 57 + 127 = 184, the whole catalogue.
    EXPECT_EQ(without, 127u);
}

TEST(ActionCatalogue, EveryActionInOneOfTheNineGroups) {
    std::set<std::string_view> grouped;
    for (const auto& [group, names] : kGroupMembers) {
        for (auto name : names) {
            const ActionSpec* spec = findActionSpec(name);
            ASSERT_NE(spec, nullptr) << name;
            // Groups are asked for by id while the table lists names, so the spec serves as the
            // bridge between them.
            EXPECT_EQ(groupForAction(spec->id), group) << name;
            EXPECT_TRUE(grouped.insert(name).second) << name;
        }
    }
    // Each name was found and none came twice, so 184 of them cover the catalogue with no action
    // left out.
    EXPECT_EQ(grouped.size(), 184u);
    // Ids without a catalogue entry fall back to System: None, the first id past the end and the
    // largest 32-bit value. A result of System alone therefore does not prove that an id is valid.
    EXPECT_EQ(groupForAction(KeybindAction::None), Group::System);
    EXPECT_EQ(groupForAction(static_cast<KeybindAction>(185)), Group::System);
    EXPECT_EQ(groupForAction(static_cast<KeybindAction>(0xffffffffu)), Group::System);
}

TEST(ActionCatalogue, DescriptionsAreOneShortLine) {
    for (const auto& spec : actionSpecs()) {
        // The length itself is not checked; what counts is that there is a text, without a closing
        // full stop and without a line break.
        EXPECT_FALSE(spec.description.empty()) << spec.name;
        EXPECT_FALSE(spec.description.ends_with('.')) << spec.name;
        EXPECT_EQ(spec.description.find('\n'), std::string_view::npos) << spec.name;
    }
    // Three texts are pinned in full, so a change to their wording has to be made here as well.
    // The lookups are dereferenced directly, which relies on these names being in the catalogue.
    EXPECT_EQ(findActionSpec("spawn")->description, "Run a command with a launch activation token");
    EXPECT_EQ(findActionSpec("submap")->description, "Enter a submap layer, or leave one with 'reset'");
    EXPECT_EQ(findActionSpec("output-sdr-white")->description, "Set an output's live SDR reference white in cd/m2");
}

TEST(ActionCatalogue, GroupsInDisplayOrderWithTitles) {
    auto order = fixedGroupOrder();
    // Must end the test on a mismatch, as order is indexed from 0 to 8 below.
    ASSERT_EQ(order.size(), 9u);
    const char* titles[] = {"Apps",       "Screencasting", "Focus",    "Move & size", "Windows",
                            "Scratchpad", "Workspaces",    "Overview", "System"};
    for (uint32_t i = 0; i < 9; ++i) {
        // The enum value is the display position, from Apps at 0 to System at 8, so moving a group
        // means renumbering the enum.
        EXPECT_EQ(static_cast<uint32_t>(order[i]), i);
        // Titles are C strings; STREQ compares their characters, where EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(groupTitle(order[i]), titles[i]);
    }
    // 9 is the first value after System. It has no title, so callers have to expect null.
    EXPECT_EQ(groupTitle(static_cast<Group>(9)), nullptr);
}

TEST(ActionCatalogue, FindByExactName) {
    ASSERT_NE(findActionSpec("spawn"), nullptr);
    EXPECT_EQ(findActionSpec("spawn")->id, KeybindAction::Spawn);
    // Pins the number as well: ids start at 1, as entry 0 of kNamesById stands for no action.
    EXPECT_EQ(static_cast<uint32_t>(KeybindAction::Spawn), 1u);
    // Near misses of several sorts: wrong case, a trailing blank, an empty name, one that sorts
    // after the last row, one that sorts before the first, and the last name with a letter added.
    // A prefix or a neighbouring row must not be taken for a hit.
    for (auto name : {"Spawn", "spawn ", "", "zzz", "a", "workspace-toggle-show-desktopx"})
        EXPECT_EQ(findActionSpec(name), nullptr) << name;
    // The first and last rows, where an off-by-one in a search range would show.
    EXPECT_EQ(findActionSpec("cheatsheet-close")->id, KeybindAction::CheatsheetClose);
    EXPECT_EQ(findActionSpec("workspace-toggle-show-desktop")->id, KeybindAction::WorkspaceToggleShowDesktop);
    for (const auto& spec : actionSpecs()) {
        // Compares addresses: both lookups must hand out the catalogue's own row and not an equal
        // copy. The loop takes spec by reference for the same reason.
        EXPECT_EQ(findActionSpec(spec.name), &spec);
        EXPECT_EQ(findActionSpec(spec.id), &spec);
    }
    // None has no row, so looking up the action of a default binding gives null.
    EXPECT_EQ(findActionSpec(KeybindAction::None), nullptr);
}

TEST(ActionCatalogue, LayoutModeNames) {
    EXPECT_EQ(layoutModeName(LayoutMode::Scrolling), "scrolling");
    EXPECT_EQ(layoutModeName(LayoutMode::Dwindle), "dwindle");
    EXPECT_EQ(layoutModeName(LayoutMode::Master), "master");
    EXPECT_EQ(layoutModeName(LayoutMode::Stacking), "stacking");
    // The two directions treat unknown input differently. A value outside the enum is written as
    // "scrolling", while a name that does not match exactly, be it for a capital letter or for
    // being empty, gives nullopt. Writing 7 and reading it back thus yields Scrolling.
    EXPECT_EQ(layoutModeName(static_cast<LayoutMode>(7)), "scrolling");
    EXPECT_EQ(layoutModeNamed("scrolling"), LayoutMode::Scrolling);
    EXPECT_EQ(layoutModeNamed("stacking"), LayoutMode::Stacking);
    EXPECT_EQ(layoutModeNamed("Dwindle"), std::nullopt);
    EXPECT_EQ(layoutModeNamed(""), std::nullopt);
}

TEST(ActionCatalogue, MouseButtons) {
    struct Case {
        std::string_view name;
        uint32_t code;
    };
    // Case does not matter here, unlike in action and layout mode names, but the whole name must
    // match: no trailing blank and no bare "Mouse". The Linux constant BTN_LEFT is not accepted as
    // a name. 0 is the answer for no button.
    for (auto [name, code] : {Case{"MouseLeft", 272}, Case{"mouseleft", 272}, Case{"MOUSERIGHT", 273},
                              Case{"mouseMiddle", 274}, Case{"MouseBack", 275}, Case{"mouseforward", 276}, Case{"", 0},
                              Case{"Mouse", 0}, Case{"MouseLeft ", 0}, Case{"BTN_LEFT", 0}})
        EXPECT_EQ(mouseButtonFromName(name), code) << name;
    EXPECT_STREQ(mouseButtonName(272), "MouseLeft");
    EXPECT_STREQ(mouseButtonName(276), "MouseForward");
    // 277 and 278 are second codes for forward and back. They have no name of their own and get
    // one only after canonicalMouseButton folds them, 277 to 276 and 278 to 275.
    EXPECT_EQ(mouseButtonName(277), nullptr);
    EXPECT_EQ(mouseButtonName(278), nullptr);
    // 271 lies just below the left button and checks the lower end of the range.
    EXPECT_EQ(mouseButtonName(271), nullptr);
    EXPECT_STREQ(mouseButtonName(canonicalMouseButton(277)), "MouseForward");
    EXPECT_STREQ(mouseButtonName(canonicalMouseButton(278)), "MouseBack");
    // A code that is no alias comes back unchanged.
    EXPECT_EQ(canonicalMouseButton(272), 272u);
}

TEST(Keybind, ValueInitialisedIsTheDefaultBinding) {
    Keybind binding{};
    // The one default here that is not zero, false or unset: a binding repeats unless told
    // otherwise, so setting each field to zero would not give a default binding.
    EXPECT_TRUE(binding.repeat);
    EXPECT_EQ(binding.action, KeybindAction::None);
    // Alternative 0 is monostate, so an untouched binding has no argument.
    EXPECT_EQ(binding.argument.index(), 0u);
    EXPECT_FALSE(binding.submapAfter);
    EXPECT_EQ(binding.modifiers, 0u);
    EXPECT_EQ(binding.keysym, 0u);
    EXPECT_EQ(binding.cooldownMs, 0);
    // Four flags share one check, so a failure does not say which of them was set.
    EXPECT_FALSE(binding.usesMod || binding.modifierOnly || binding.allowWhenLocked || binding.allowWhenInhibited);
}

TEST(Keybind, ChordKeyIgnoresConditionsAndAction) {
    Keybind a;
    a.usesMod = true;
    a.keysym = 'q';
    Keybind b = a;
    // What the chord sets off is not part of its key: action, argument, repeat, cooldown and the
    // submap that follows may all differ.
    b.action = KeybindAction::Spawn;
    b.argument = SpawnArg{"foot"};
    b.repeat = false;
    b.cooldownMs = 100;
    b.submapAfter = "resize";
    EXPECT_TRUE(sameChordKey(a, b));
    // Full equality does see the difference, so == cannot stand in for sameChordKey when looking
    // for two bindings on one chord.
    EXPECT_NE(a, b);
    // Each function changes exactly one part of the key. The submap is among them, as the same
    // keys in another submap are another chord. Captureless lambdas convert to plain function
    // pointers, which lets them share one vector. A new field that belongs to the key needs its
    // own entry here.
    for (auto change : std::vector<void (*)(Keybind&)>{
             [](Keybind& k) { k.submap = "x"; }, [](Keybind& k) { k.modifiers = 1; },
             [](Keybind& k) { k.usesMod = false; }, [](Keybind& k) { k.modifierOnly = true; },
             [](Keybind& k) { k.keysym = 'w'; }, [](Keybind& k) { k.wheel = WheelDirection::Up; },
             [](Keybind& k) { k.button = 272; }}) {
        // A new copy each round keeps the changes from adding up, so a part that sameChordKey
        // overlooked cannot hide behind an earlier change.
        Keybind c = a;
        change(c);
        EXPECT_FALSE(sameChordKey(a, c));
    }
}
