// Where a wheel step goes with modifiers held: the bare wheel steps through
// the tabs of a tab bar and a held modifier keeps it from them; in the open
// overview Shift turns the wheel sideways unless a Shift wheel binding of the
// active submap wants it.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <optional>
#include <utility>

#include "pointer_fixture.hpp"
#include "tab_point.hpp"
#include "server/scene.hpp"
#include "test_devices.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "output/output.hpp"
#include "overview/overview.hpp"
#include "ui/tab_presenter.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

// Fixture that joins the pointer of PointerLive with a keyboard on the same server, so a test can
// hold a key on one device while it turns the wheel of the other.
class WheelRouting : public test::PointerLive {
protected:
    // The given text is appended after the [layout] table, so it has to open a table of its own or
    // its keys would land in [layout]. GTEST_SKIP returns from this function only: callers check
    // `compositor` before going on.
    void start(const std::string& configText = {}) {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
        PointerLive::start("[layout]\nmode = \"scrolling\"\n" + configText);
        keyboard = std::make_unique<test::TestKeyboard>(compositor->server(), "test keyboard");
    }
    void TearDown() override {
        // The keyboard was built on the compositor's server, so it goes before the base class
        // tears down. After a skipped start it is null and reset() does nothing.
        keyboard.reset();
        PointerLive::TearDown();
    }
    View* openFoot(const std::string& appId) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=500x400"});
    }
    // One notch of the wheel, up (negative) or down.
    void notch(int sign) {
        // Both amounts carry the same sign: notch(-1) sends -15.0 and -120, where 120 stands for
        // one whole wheel detent.
        mouse->axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 15.0 * sign, 120 * sign, WL_POINTER_AXIS_SOURCE_WHEEL);
    }
    Server& server() { return compositor->server(); }
    WorkspaceGroup& group() { return *server().outputs.front()->workspaceGroup; }

    std::unique_ptr<test::TestKeyboard> keyboard;
};

TEST_F(WheelRouting, OnlyTheBareWheelStepsThroughTheTabsOfATabBar) {
    start();
    if (!compositor) return;
    View* first = openFoot("tab-one");
    View* second = openFoot("tab-two");
    ASSERT_TRUE(first && second);
    // The order matters: the second window first joins the first one's column, then that shared
    // column turns into tabs.
    for (const char* action : {"window-consume-left", "column-toggle-tabbed"})
        ASSERT_EQ(compositor->msg({action}).status, 0) << action;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    ASSERT_TRUE(compositor->settle(*second));
    Workspace* workspace = second->workspace;
    ASSERT_NE(workspace, nullptr);
    const std::optional<std::pair<double, double>> tab = test::tabPoint(server(), *workspace, second);
    ASSERT_TRUE(tab);
    cursor().warpTo(tab->first, tab->second);

    struct Case {
        const char* held;
        uint32_t key; // 0: none
        bool steps;
    };
    // The bare wheel comes last because it moves focus to the first window, while each round
    // asserts that it begins on the second.
    const Case cases[] = {
        {"Shift", KEY_LEFTSHIFT, false},
        {"Ctrl", KEY_LEFTCTRL, false},
        {"Alt", KEY_LEFTALT, false},
        {"nothing", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ASSERT_EQ(compositor->focusedView(), second);
        if (c.key) keyboard->key(c.key, true);
        notch(-1);
        if (c.key) keyboard->key(c.key, false);
        // A held modifier should change nothing, which leaves no condition to wait for; queued
        // events and one frame are run instead before focus is checked.
        ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
        EXPECT_EQ(compositor->focusedView(), c.steps ? first : second);
    }
}

TEST_F(WheelRouting, ShiftTurnsTheWheelSidewaysInTheOverviewUnlessTheActiveSubmapBindsIt) {
    start("\n[output.SCREEN]\nworkspace_axis = \"horizontal\"\n");
    if (!compositor) return;
    // The rule is for the output the compositor made, whatever its number.
    ASSERT_EQ(configStore().config.output.size(), 1u);
    configStore().config.output.front().name = server().outputs.front()->wlrOutput->name;
    ASSERT_TRUE(openFoot("strip"));
    // Axis 1 is the horizontal one, so this also shows that the renamed output rule is in effect.
    ASSERT_EQ(group().workspaceAxis(), 1);
    // The step needs a further workspace to land on, although only one window is open.
    ASSERT_GT(group().workspaces.size(), 1u);
    // Shift with the wheel down runs a command, inside the submap "resize".
    Keybind& binding = configStore().config.keybinds.emplace_back();
    binding.submap = "resize";
    binding.modifiers = WLR_MODIFIER_SHIFT;
    binding.wheel = WheelDirection::Down;
    binding.action = KeybindAction::Spawn;
    // Each run appends one line, so the line count of the file is the number of times the binding
    // fired.
    binding.argument = SpawnArg{"echo ran >> " + dir.file("wheel")};

    struct Case {
        const char* submap; // null: the root layer
        bool steps;         // the overview moves to the next workspace
    };
    // The root round goes first: it expects an empty count, and the "resize" round leaves one line
    // behind.
    for (const Case& c : {Case{nullptr, true}, Case{"resize", false}}) {
        SCOPED_TRACE(c.submap ? c.submap : "root");
        if (c.submap) server().pushSubmap(c.submap);
        Workspace* before = group().active;
        ASSERT_EQ(compositor->msg({"overview-open"}).status, 0);
        ASSERT_TRUE(server().overview->isOpen());
        const wlr_box out = server().outputs.front()->layoutBox();
        cursor().warpTo(out.x + out.width / 2.0, out.y + out.height / 2.0);
        keyboard->key(KEY_LEFTSHIFT, true);
        notch(1);
        keyboard->key(KEY_LEFTSHIFT, false);
        if (c.steps) {
            EXPECT_TRUE(compositor->dispatchUntil([&] { return group().active != before; }));
            EXPECT_EQ(test::lineCount(dir.file("wheel")), 0u);
        } else {
            // The command runs in its own process, so its line is waited for. Once it is there the
            // notch has been handled, and the unchanged workspace below means something.
            EXPECT_TRUE(compositor->dispatchUntil([&] { return test::lineCount(dir.file("wheel")) == 1; }));
            EXPECT_EQ(group().active, before);
        }
        ASSERT_EQ(compositor->msg({"overview-close"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().overview->isOpen(); }));
        if (c.submap) server().popSubmap();
        // The action counts from 1 and `index` from 0. Going back to the first workspace gives the
        // next round the same starting place after the root round has moved on.
        ASSERT_EQ(compositor->msg({"workspace-switch", "1"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active->index == 0; }));
    }
}

} // namespace
