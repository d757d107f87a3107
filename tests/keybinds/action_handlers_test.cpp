#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_handlers.hpp"

using namespace halvoren;

namespace {

bool handlerA(Server&, const Keybind&, std::string*) { return true; }

std::vector<ActionHandler> fullTable() {
    std::vector<ActionHandler> table(kActionCount + 1, handlerA);
    table[0] = nullptr;
    return table;
}

// The actions whose handlers are still to be written. Remove a name when its
// handler lands; the registry is complete once the list is empty.
const std::set<std::string> kAwaitingHandlers = {
    // workspaces, outputs, scratchpads, overlays and the session
    "cheatsheet-close",
    "cheatsheet-open",
    "cheatsheet-toggle",
    "column-move-to-output-down",
    "column-move-to-output-left",
    "column-move-to-output-right",
    "column-move-to-output-up",
    "column-move-to-workspace",
    "column-move-to-workspace-next",
    "column-move-to-workspace-previous",
    "cursor-hide",
    "cursor-show",
    "keyboard-layout-next",
    "output-focus-down",
    "output-focus-left",
    "output-focus-next",
    "output-focus-previous",
    "output-focus-right",
    "output-focus-up",
    "overview-close",
    "overview-open",
    "overview-toggle",
    "scratchpad-focus-next",
    "scratchpad-toggle",
    "scratchpad-window-show-next",
    "scratchpad-window-show-previous",
    "screencast-clear",
    "screencast-follow-output",
    "screencast-follow-stop",
    "screencast-follow-window",
    "screencast-set-output",
    "screencast-set-window",
    "shortcuts-inhibit-toggle",
    "window-focus-or-output-down",
    "window-focus-or-output-left",
    "window-focus-or-output-right",
    "window-focus-or-output-up",
    "window-focus-or-workspace-down",
    "window-focus-or-workspace-up",
    "window-move-or-output-down",
    "window-move-or-output-left",
    "window-move-or-output-right",
    "window-move-or-output-up",
    "window-move-or-workspace-down",
    "window-move-or-workspace-up",
    "window-move-to-output-down",
    "window-move-to-output-left",
    "window-move-to-output-next",
    "window-move-to-output-previous",
    "window-move-to-output-right",
    "window-move-to-output-up",
    "window-move-to-scratchpad",
    "window-move-to-workspace",
    "window-move-to-workspace-next",
    "window-move-to-workspace-previous",
    "window-move-to-workspace-silent",
    "window-move-to-workspace-silent-next",
    "window-move-to-workspace-silent-previous",
    "window-restore-from-scratchpad",
    "window-toggle-scratchpad",
    "workspace-focus-last",
    "workspace-move-down",
    "workspace-move-to-output",
    "workspace-move-to-output-down",
    "workspace-move-to-output-left",
    "workspace-move-to-output-next",
    "workspace-move-to-output-previous",
    "workspace-move-to-output-right",
    "workspace-move-to-output-up",
    "workspace-move-up",
    "workspace-next",
    "workspace-previous",
    "workspace-set-layout",
    "workspace-swap-active-output-down",
    "workspace-swap-active-output-left",
    "workspace-swap-active-output-next",
    "workspace-swap-active-output-previous",
    "workspace-swap-active-output-right",
    "workspace-swap-active-output-up",
    "workspace-switch",
    "workspace-toggle-show-desktop",
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

} // namespace

TEST(ActionHandlers, SlotsOutsideTheCatalogueAreEmpty) {
    EXPECT_EQ(actionHandlerFor(KeybindAction::None), nullptr);
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(185)), nullptr);
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(0x80000000u)), nullptr);
}

TEST(ActionHandlers, EveryActionHasAHandlerExceptTheAwaitedOnes) {
    std::vector<std::string> unexpectedlyEmpty;
    std::set<std::string> stillAwaited = kAwaitingHandlers;
    for (KeybindAction id : actionsWithoutHandler()) {
        const ActionSpec* spec = findActionSpec(id);
        ASSERT_NE(spec, nullptr);
        const std::string name(spec->name);
        if (stillAwaited.erase(name) == 0) unexpectedlyEmpty.push_back(name);
    }
    EXPECT_TRUE(unexpectedlyEmpty.empty()) << "actions without a handler: " << joined(unexpectedlyEmpty);
    EXPECT_TRUE(stillAwaited.empty()) << "handled now, drop from the awaited list: "
                                      << joined({stillAwaited.begin(), stillAwaited.end()});
    EXPECT_TRUE(actionHandlerTable().clashes().empty()) << "a slot is registered twice";
    EXPECT_EQ(actionRegistryComplete(), kAwaitingHandlers.empty());
}

TEST(ActionHandlers, TableRefusesSecondRegistrationOfASlot) {
    ActionHandlerTable table;
    table.add(KeybindAction::WindowClose, handlerA);
    table.add(KeybindAction::WindowClose, nullptr);
    table.add(KeybindAction::None, handlerA);
    table.add(static_cast<KeybindAction>(185), handlerA);
    EXPECT_EQ(table.at(KeybindAction::WindowClose), handlerA);
    EXPECT_EQ(table.clashes().size(), 3u);
    EXPECT_EQ(table.at(KeybindAction::None), nullptr);
}

TEST(ActionHandlers, MissingHandlersAreListed) {
    std::vector<ActionSpec> specs(actionSpecs().begin(), actionSpecs().end());
    auto table = fullTable();
    EXPECT_TRUE(actionsWithoutHandler(specs, table).empty());
    table[static_cast<uint32_t>(KeybindAction::WorkspaceSwitch)] = nullptr;
    table[static_cast<uint32_t>(KeybindAction::Spawn)] = nullptr;
    EXPECT_EQ(actionsWithoutHandler(specs, table),
              (std::vector<KeybindAction>{KeybindAction::Spawn, KeybindAction::WorkspaceSwitch}));
}

TEST(ActionHandlers, RegistryCheckCatchesGaps) {
    std::vector<ActionSpec> specs(actionSpecs().begin(), actionSpecs().end());
    auto table = fullTable();
    EXPECT_TRUE(actionRegistryComplete(specs, table));

    auto missingRow = specs;
    missingRow.erase(missingRow.begin() + 17);
    EXPECT_FALSE(actionRegistryComplete(missingRow, table));

    auto sharedId = specs;
    sharedId[3].id = sharedId[4].id;
    EXPECT_FALSE(actionRegistryComplete(sharedId, table));

    auto outOfRange = specs;
    outOfRange[0].id = static_cast<KeybindAction>(185);
    EXPECT_FALSE(actionRegistryComplete(outOfRange, table));
    outOfRange[0].id = KeybindAction::None;
    EXPECT_FALSE(actionRegistryComplete(outOfRange, table));

    auto emptied = table;
    emptied[static_cast<uint32_t>(KeybindAction::WorkspaceSwitch)] = nullptr;
    EXPECT_FALSE(actionRegistryComplete(specs, emptied));

    EXPECT_FALSE(actionRegistryComplete(specs, std::span(table).first(184)));
}
