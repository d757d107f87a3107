// Where a window dragged with the pointer lands: between the tabs of a tab
// bar it is let go over, and in a strip that the wheel scrolls under it,
// with real terminals and an in-process mouse and keyboard.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "grab_fixture.hpp"
#include "tab_point.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "output/output.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "ui/tab_bar.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;

namespace {

class DragTargets : public test::GrabLive {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    }

    // Four terminals in columns wider together than the output, the first
    // of them picked up and dragged into the layout; null when that fails.
    View* dragFirstOfWideStrip() {
        startWith("scrolling", "\n[layout.scrolling]\ndefault_extent_fraction = 0.8\n");
        for (const char* name : {"a", "b", "c", "d"})
            if (!openFoot(name)) return nullptr;
        if (compositor->msg({"column-focus-first"}).status != 0 || !settle()) return nullptr;
        View* dragged = compositor->focusedView();
        if (!dragged) return nullptr;
        pickUp(dragged, 0.5, 0.3);
        drag(0, 40);
        if (!settle()) return nullptr;
        return cursor().isDraggingIntoLayout() ? dragged : nullptr;
    }
};

TEST_F(DragTargets, AWindowLetGoOverATabBarJoinsBetweenTheTabsThePointerIsBetween) {
    startWith("scrolling");
    View* first = openFoot("first");
    View* second = openFoot("second");
    View* third = openFoot("third");
    ASSERT_TRUE(first && second && third);
    Workspace& ws = workspace();
    // second, third and fourth share a tabbed column after first.
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    View* fourth = openFoot("fourth");
    ASSERT_NE(fourth, nullptr);
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.layout->columns().size() == 2; }));
    const int column = ws.layout->columnOf(second);
    ASSERT_EQ(ws.layout->columnOf(third), column);
    ASSERT_EQ(ws.layout->columnOf(fourth), column);
    const TabGroup* group = tabGroupOf(ws.layout->columns()[static_cast<size_t>(column)], second);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->rowCount, 3u);
    const uint64_t firstRow = group->firstRow;

    pickUp(first);
    drag(0, 40);
    ASSERT_TRUE(cursor().isDraggingIntoLayout());
    ASSERT_TRUE(settle());
    View* shown = nullptr;
    for (View* tab : {second, third, fourth})
        if (!tab->tabHidden) shown = tab;
    ASSERT_NE(shown, nullptr);
    const TabBar* bar = TabPresenter::barOf(shown);
    ASSERT_NE(bar, nullptr);
    const wlr_box box = bar->layoutBox();
    ASSERT_GT(box.width, 0);

    // Three tabs a third of the bar each: a point before a tab's centre
    // goes in front of that tab, one after it behind.
    struct Case {
        double fx;
        uint64_t index;
    };
    const Case cases[] = {{0.25, 1}, {0.4, 1}, {0.6, 2}, {0.75, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.fx << " of the bar");
        dragTo(box.x + box.width * c.fx, box.y + box.height / 2.0);
        const auto& move = std::get<MoveGrab>(cursor().grab);
        EXPECT_EQ(move.dropTarget.tabAnchor, shown);
        EXPECT_EQ(move.dropTarget.slot, static_cast<int32_t>(firstRow + c.index));
        // The marker: six pixels across the bar, on the gap before that tab.
        const wlr_box& hint = move.dropTarget.hint;
        EXPECT_EQ(hint.width, 6);
        EXPECT_EQ(hint.height, box.height);
        EXPECT_EQ(hint.y, box.y);
        EXPECT_NEAR(hint.x + 3, box.x + box.width * c.index / 3.0, 3.0);
    }
    // Let go between the first and the second tab.
    dragTo(box.x + box.width * 0.4, box.y + box.height / 2.0);
    drop();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.holds(first); }));
    const nlohmann::json entry = compositor->windowEntry(first);
    EXPECT_EQ(entry.value("tabbed", false), true) << entry.dump();
    EXPECT_EQ(entry.value("tab_index", -1), 1) << entry.dump();
    EXPECT_EQ(ws.layout->columnOf(first), ws.layout->columnOf(second));
}

// The left button on a tab of a tab bar, without the modifier: held and
// dragged, it takes that window out of the bar and drops it where the
// layout's drop target says; pressed and let go in place, it only focuses
// the window. The press and the release are the compositor's: neither
// window hears of them, while a click into a window still reaches it.
TEST_F(DragTargets, ATabDraggedOffItsBarLandsAtTheDropAndAClickOnItOnlyFocuses) {
    startWith("scrolling");
    auto openReporting = [&](const std::string& appId) {
        compositor->spawn({CONSTRAINT_CLIENT, appId, "none"}, dir.file(appId + ".out"));
        View* view = nullptr;
        compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) != nullptr; });
        if (view) compositor->dispatchUntil([&] { return compositor->focusedView() == view; });
        return view;
    };
    auto buttons = [&](const std::string& appId) {
        std::istringstream in(test::readFile(dir.file(appId + ".out")));
        std::vector<std::string> seen;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("button ")) seen.push_back(line);
        return seen;
    };
    View* first = openReporting("first");
    View* second = openReporting("second");
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.layout->columns().size() == 1; }));
    const int column = ws.layout->columnOf(second);
    ASSERT_EQ(ws.layout->columnOf(first), column);
    ASSERT_NE(tabGroupOf(ws.layout->columns()[static_cast<size_t>(column)], second), nullptr);
    compositor->server().focusManager->focusView(first, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first && second->tabHidden; }));
    ASSERT_TRUE(settle());

    // A click in place focuses the window and leaves it in its tab group.
    std::optional<std::pair<double, double>> tab = test::tabPoint(compositor->server(), ws, second);
    ASSERT_TRUE(tab);
    pointAt(tab->first, tab->second);
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    // Arranged after the click, which would have taken the tab out by now.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_EQ(ws.layout->columnOf(second), column);
    EXPECT_EQ(ws.layout->columnOf(first), column);
    EXPECT_NE(tabGroupOf(ws.layout->columns()[static_cast<size_t>(column)], second), nullptr);

    // Held and dragged 200 px, the window leaves the bar and follows the pointer.
    tab = test::tabPoint(compositor->server(), ws, second);
    ASSERT_TRUE(tab);
    pointAt(tab->first, tab->second);
    mouse->button(BTN_LEFT, true);
    drag(0, 200, 20);
    ASSERT_TRUE(cursor().isDraggingView(second));
    EXPECT_FALSE(ws.holds(second));
    const DropTarget target = std::get<MoveGrab>(cursor().grab).dropTarget;
    ASSERT_EQ(target.workspace, &ws);
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.holds(second) && cursor().isPassthrough(); }));
    ASSERT_TRUE(settle());
    // 200 px below the bar is no tab bar: the window lands in the column
    // the drop target names, as a window of its own there.
    ASSERT_EQ(target.tabAnchor, nullptr);
    const nlohmann::json entry = compositor->windowEntry(second);
    EXPECT_EQ(entry.value("column", -2), target.index) << entry.dump();
    if (target.slot >= 0) {
        EXPECT_EQ(entry.value("row", -2), target.slot) << entry.dump();
    }
    EXPECT_EQ(entry.value("tabbed", true), false) << entry.dump();
    EXPECT_EQ(compositor->focusedView(), second);

    // Neither press nor release reached a window; a click into one does.
    const wlr_box box = first->targetBox();
    pointAt(box.x + box.width / 2.0, box.y + box.height / 2.0);
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return buttons("first").size() >= 2; }))
        << test::readFile(dir.file("first.out"));
    EXPECT_EQ(buttons("first"), (std::vector<std::string>{"button 272 1", "button 272 0"}));
    EXPECT_TRUE(buttons("second").empty()) << test::readFile(dir.file("second.out"));
}

TEST_F(DragTargets, ModWheelDuringAWindowDragScrollsTheStripTwiceAsFarAndLeavesFocus) {
    View* dragged = dragFirstOfWideStrip();
    ASSERT_NE(dragged, nullptr);
    ScrollingLayout* layout = workspace().scrollingLayout();
    ASSERT_NE(layout, nullptr);
    const int extent = workspace().scrollViewportExtent();
    const double start = layout->scroll();
    ASSERT_GE(layout->totalWidth(extent) - extent, start + 120) << "room for two steps of 60";
    // The built-in Mod+WheelDown focuses the window to the right.
    mouse->axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 15, 120, WL_POINTER_AXIS_SOURCE_WHEEL);
    ASSERT_TRUE(settle());
    EXPECT_DOUBLE_EQ(layout->scroll(), start + 120);
    EXPECT_EQ(compositor->focusedView(), dragged) << "focus stays on the dragged window";
    EXPECT_TRUE(cursor().isDraggingView(dragged));
    drop();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return workspace().holds(dragged); }));
}

TEST_F(DragTargets, TheDropTargetFollowsTheStripMovingUnderAStillPointer) {
    View* dragged = dragFirstOfWideStrip();
    ASSERT_NE(dragged, nullptr);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    const wlr_box before = move.dropTarget.hint;
    ASSERT_GT(before.width, 0);
    const double x = cursor().wlrCursor->x, y = cursor().wlrCursor->y;
    // The strip slides under the pointer, which stays where it is.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(compositor->msg({"layout-scroll-right"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return move.dropTarget.hint.x != before.x; }, 5000))
        << "the hint stayed at " << before.x;
    EXPECT_EQ(cursor().wlrCursor->x, x);
    EXPECT_EQ(cursor().wlrCursor->y, y);
    drop();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return workspace().holds(dragged); }));
}

} // namespace
