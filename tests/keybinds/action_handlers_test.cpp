#include <gtest/gtest.h>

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

} // namespace

TEST(ActionHandlers, SlotsOutsideTheCatalogueAreEmpty) {
    EXPECT_EQ(actionHandlerFor(KeybindAction::None), nullptr);
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(185)), nullptr);
    EXPECT_EQ(actionHandlerFor(static_cast<KeybindAction>(0x80000000u)), nullptr);
}

TEST(ActionHandlers, RegistryIsCompleteExactlyWhenEverySlotIsFilled) {
    bool allFilled = true;
    for (uint32_t id = 1; id <= kActionCount; ++id)
        if (!actionHandlerFor(static_cast<KeybindAction>(id))) allFilled = false;
    EXPECT_EQ(actionRegistryComplete(), allFilled);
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
