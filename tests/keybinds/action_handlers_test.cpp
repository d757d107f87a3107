/*
 * Checks the table that maps action ids to handler functions, both the registered one and tables
 * built here. The calls without arguments look at the registered handlers, while the overloads
 * that take specs and a table get copies in which one rule at a time is broken. A table is indexed
 * by action id, so it has one slot more than there are actions, and slot 0, the id of None, stays
 * null.
 */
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
    // Ids start at 1, so kActionCount + 1 slots are needed to make the highest id a valid index.
    std::vector<ActionHandler> table(kActionCount + 1, handlerA);
    table[0] = nullptr;
    return table;
}

// The actions whose handlers are still to be written. Remove a name when its
// handler lands; the registry is complete once the list is empty.
const std::set<std::string> kAwaitingHandlers = {};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

} // namespace

TEST(ActionHandlers, SlotsOutsideTheCatalogueAreEmpty) {
    EXPECT_EQ(actionHandlerFor(KeybindAction::None), nullptr);
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(185)), nullptr);
    // With its top bit set, this id would turn negative in a signed 32-bit bounds check and slip
    // below the limit.
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(0x80000000u)), nullptr);
}

TEST(ActionHandlers, EveryActionHasAHandlerExceptTheAwaitedOnes) {
    std::vector<std::string> unexpectedlyEmpty;
    std::set<std::string> stillAwaited = kAwaitingHandlers;
    for (KeybindAction id : actionsWithoutHandler()) {
        const ActionSpec* spec = findActionSpec(id);
        ASSERT_NE(spec, nullptr);
        const std::string name(spec->name);
        // erase returns 0 when the name was not awaited; names still in the set after the loop
        // belong to actions that have a handler by now.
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
    // The three refusals are the second WindowClose, None and 185. A null handler counts as a
    // repeat too, and the first entry survives it.
    EXPECT_EQ(table.clashes().size(), 3u);
    EXPECT_EQ(table.at(KeybindAction::None), nullptr);
}

TEST(ActionHandlers, MissingHandlersAreListed) {
    std::vector<ActionSpec> specs(actionSpecs().begin(), actionSpecs().end());
    auto table = fullTable();
    EXPECT_TRUE(actionsWithoutHandler(specs, table).empty());
    table[static_cast<uint32_t>(KeybindAction::WorkspaceSwitch)] = nullptr;
    table[static_cast<uint32_t>(KeybindAction::Spawn)] = nullptr;
    // Spawn was cleared second yet comes first; it precedes WorkspaceSwitch both by id and by
    // name.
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
    // The row count stays right here, but one id now appears twice and another not at all.
    sharedId[3].id = sharedId[4].id;
    EXPECT_FALSE(actionRegistryComplete(sharedId, table));

    auto outOfRange = specs;
    // 185 is one past the last slot of the table, whose indices run from 0 to 184.
    outOfRange[0].id = static_cast<KeybindAction>(185);
    EXPECT_FALSE(actionRegistryComplete(outOfRange, table));
    outOfRange[0].id = KeybindAction::None;
    EXPECT_FALSE(actionRegistryComplete(outOfRange, table));

    auto emptied = table;
    emptied[static_cast<uint32_t>(KeybindAction::WorkspaceSwitch)] = nullptr;
    EXPECT_FALSE(actionRegistryComplete(specs, emptied));

    // All 185 slots are required: the first 184 leave out the slot of id 184.
    EXPECT_FALSE(actionRegistryComplete(specs, std::span(table).first(184)));
}
