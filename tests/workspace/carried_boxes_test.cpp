// A floating window keeps the boxes it goes back to when a maximize, a
// region or fullscreen ends. When the window goes to another output, on its
// own, in a swap of the shown workspaces or with its whole workspace, those
// boxes go with it: ending the state there puts the window where it was on
// the first output, its origin at the same fraction of the usable area, as
// a floating window's place is carried.

#include "workspace_fixture.hpp"

#include <cmath>

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "view/view.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

// Larger than the first output (1280 x 720) and of another shape: a box
// left in the first output's coordinates, or carried at the same offset
// rather than the same fraction, ends elsewhere.
constexpr const char* kOther = "CARRY-1";
constexpr const char* kOtherMode = "1600x1000";

struct SavedState {
    const char* what;
    std::vector<std::string> enter;
    std::vector<std::string> leave;
    const char* key; // the key of the windows entry that tells of the state
};

const SavedState kSavedStates[] = {
    {"maximized", {"window-toggle-maximize"}, {"window-toggle-maximize"}, "maximized"},
    {"maximized to the edges",
     {"window-toggle-maximize-to-edges"},
     {"window-toggle-maximize-to-edges"},
     "maximized_to_edges"},
    {"in a region", {"window-set-region", "top_right"}, {"window-clear-region"}, "region"},
    {"fullscreen", {"window-toggle-fullscreen"}, {"window-toggle-fullscreen"}, "fullscreen"},
};

bool inState(const json& entry, const char* key) {
    const json& value = entry[key];
    return value.is_string() || value == true;
}

// A coordinate at the same fraction of another extent.
int carried(int value, int fromOrigin, int fromExtent, int toOrigin, int toExtent) {
    return toOrigin + static_cast<int>(std::lround(static_cast<double>(value - fromOrigin) / fromExtent * toExtent));
}

class CarriedBoxes : public test::WorkspaceFixture {
protected:
    void carryEachState(const std::vector<std::string>& change) {
        for (const SavedState& state : kSavedStates) {
            SCOPED_TRACE(state.what);
            carry(state, change);
            if (HasFatalFailure() || IsSkipped()) return;
        }
    }

    // Two stacking outputs side by side; a window off the centre of the
    // first goes into the state there, to the other output by `change`,
    // and out of the state again.
    void carry(const SavedState& state, const std::vector<std::string>& change) {
        compositor.reset();
        terminals.clear();
        start([] { configStore().config.layout.mode = LayoutMode::Stacking; });
        if (!compositor) return;
        plug(kOther, kOtherMode);
        pointTo(firstOutput());
        View* view = open();
        ASSERT_TRUE(view);
        act({"window-move-by", "-240", "130"});
        ASSERT_TRUE(compositor->drawn(*view));
        const json before = windowEntry(view);
        const wlr_box from = output(firstOutput())->usableArea();
        const wlr_box to = output(kOther)->usableArea();
        ASSERT_GE(to.x, from.x + from.width) << "the other output is to the right";

        act(state.enter);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return inState(windowEntry(view), state.key) && test::drawnAsAsked(*view); }))
            << windowEntry(view).dump();
        act(change);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(view) == kOther; })) << windowEntry(view).dump();
        ASSERT_TRUE(inState(windowEntry(view), state.key)) << windowEntry(view).dump();
        pointTo(kOther);
        ASSERT_EQ(focusedId(), view->foreignId());

        act(state.leave);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const json entry = windowEntry(view);
            return !inState(entry, state.key) && test::drawnAsAsked(*view) && entry["w"] == before["w"] &&
                   entry["h"] == before["h"];
        })) << windowEntry(view).dump()
            << "\nbefore: " << before.dump();
        const json after = windowEntry(view);
        EXPECT_EQ(after["output"], kOther);
        const int x = after["x"], y = after["y"], w = after["w"], h = after["h"];
        EXPECT_EQ(x, carried(before["x"], from.x, from.width, to.x, to.width))
            << "after: " << after.dump() << "\nbefore: " << before.dump();
        EXPECT_EQ(y, carried(before["y"], from.y, from.height, to.y, to.height))
            << "after: " << after.dump() << "\nbefore: " << before.dump();
        EXPECT_TRUE(x >= to.x && y >= to.y && x + w <= to.x + to.width && y + h <= to.y + to.height)
            << after.dump();
    }
};

TEST_F(CarriedBoxes, AWindowMovedToAnotherOutputEndsItsStateWhereItWasThere) {
    carryEachState({"window-move-to-output-next"});
}

TEST_F(CarriedBoxes, AWindowSwappedToAnotherOutputEndsItsStateWhereItWasThere) {
    carryEachState({"workspace-swap-active-output-next"});
}

TEST_F(CarriedBoxes, AWindowWhoseWorkspaceMovesToAnotherOutputEndsItsStateWhereItWasThere) {
    carryEachState({"workspace-move-to-output-next"});
}

} // namespace
