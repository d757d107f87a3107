// Dragging cards in the overview with an in-process mouse: a tab group
// carried with its shown tab survives a hidden member's client dying on
// the way, the drop hint fades in and glides between targets, a dragged
// tile floated by its workspace's turn to the stacking layout ends the
// drag, and a new dwindle window ignores the pointer while the overview
// is open.

#include "overview_fixture.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "view/hint_rect.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

// Three windows as the tabs of one column, the last one shown.
struct TabTrio {
    View* first = nullptr;
    View* second = nullptr;
    View* shown = nullptr;
};

class OverviewTabDrag : public OverviewTest {
protected:
    TabTrio openTabTrio() {
        TabTrio trio;
        trio.first = open("ov-tab-1");
        trio.second = open("ov-tab-2");
        if (!trio.first || !trio.second || !act({"window-consume-left"})) return {};
        trio.shown = open("ov-tab-3");
        if (!trio.shown || !act({"window-consume-left"}) || !act({"column-toggle-tabbed"})) return {};
        if (!compositor->dispatchUntil(
                [&] { return trio.first->tabHidden && trio.second->tabHidden && !trio.shown->tabHidden; }))
            return {};
        return trio;
    }

    // The middle of the part of a workspace's preview that the output shows.
    std::pair<double, double> visiblePreview(size_t index) {
        Overview::OutputState* state = overview().stateFor(&output());
        Overview::PreviewMetrics metrics;
        if (!state || !overview().previewMetrics(*state, overview().zoom(), metrics)) return {0.0, 0.0};
        const wlr_box preview = Overview::previewBox(metrics, state->rowAnimation.current, index);
        wlr_box visible{};
        if (!wlr_box_intersection(&visible, &preview, &metrics.outputBox)) return {0.0, 0.0};
        return {visible.x + visible.width / 2.0, visible.y + visible.height / 2.0};
    }
};

// A tab group whose shown tab's card is dragged travels with it; when the
// client of one of its hidden tabs dies on the way, the drop (on another
// workspace, or over nothing, which puts the group back) lands the rest of
// the group without touching the window that went.
TEST_F(OverviewTabDrag, AHiddenTabWhoseClientDiesDuringTheDragStaysBehind) {
    struct Case {
        const char* name;
        bool onOtherWorkspace;
    };
    const Case kCases[] = {{"dropped on another workspace", true}, {"let go over nothing", false}};
    bool fresh = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case on a compositor of its own.
        if (!std::exchange(fresh, false)) {
            compositor.reset();
            start(LayoutMode::Scrolling);
        }
        const TabTrio trio = openTabTrio();
        ASSERT_TRUE(trio.shown);
        Workspace* source = trio.shown->workspace;
        ASSERT_EQ(source->index, 0u);
        ASSERT_GT(group().workspaces.size(), 1u);
        Workspace* other = group().workspaces[1].get();
        // Fixed workspaces: the gaps between previews take no drop.
        group().dynamic = false;
        TestTouchpad mouse(server(), "test mouse");
        ASSERT_TRUE(compositor->dispatchQueued());
        ASSERT_TRUE(act({"overview-open"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));

        const auto [tx, ty] = c.onOtherWorkspace ? visiblePreview(other->index) : gapAfterPreview(source->index);
        ASSERT_TRUE(tx != 0.0 || ty != 0.0);
        if (!c.onOtherWorkspace) {
            ASSERT_EQ(overview().workspaceGapAt(tx, ty, nullptr, nullptr), nullptr);
            ASSERT_EQ(overview().workspaceAtPoint(tx, ty, nullptr, nullptr, {.scrolling = true, .ends = true}),
                      nullptr);
        }
        dragCardTo(mouse, trio.shown, tx, ty);
        ASSERT_TRUE(overview().dragging());
        // The hidden tabs left the column with the card.
        EXPECT_LT(source->layout->columnOf(trio.first), 0);

        const pid_t pid = trio.first->pid();
        ASSERT_GT(pid, 0);
        compositor->kill(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-tab-1") == nullptr; }));
        ASSERT_TRUE(overview().dragging());
        mouse.move(1, 0);
        mouse.button(BTN_LEFT, false);
        ASSERT_FALSE(overview().dragging());

        Workspace* landed = c.onOtherWorkspace ? other : source;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const nlohmann::json shown = compositor->windowEntry(trio.shown);
            const nlohmann::json second = compositor->windowEntry(trio.second);
            return shown.value("workspace", "") == landed->id && second.value("workspace", "") == landed->id &&
                   shown.value("tabbed", false) && second.value("tabbed", false) &&
                   shown.value("column", -1) == second.value("column", -2);
        })) << compositor->windowEntry(trio.shown).dump()
            << "\n"
            << compositor->windowEntry(trio.second).dump();
        const nlohmann::json windows = compositor->query("windows");
        ASSERT_TRUE(windows.is_array());
        EXPECT_EQ(windows.size(), 2u) << windows.dump();
        EXPECT_TRUE(overview().isOpen());
    }
}

// The hidden tabs a card drag lifts with the shown one stay hidden while the
// card is carried: the source workspace's preview shows none of them.
TEST_F(OverviewTabDrag, TheHiddenTabsOfADraggedCardStayHidden) {
    const TabTrio trio = openTabTrio();
    ASSERT_TRUE(trio.shown);
    Workspace* source = trio.shown->workspace;
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
    const auto [tx, ty] = gapAfterPreview(source->index);
    ASSERT_TRUE(tx != 0.0 || ty != 0.0);
    dragCardTo(mouse, trio.shown, tx, ty);
    ASSERT_TRUE(overview().dragging());
    ASSERT_LT(source->layout->columnOf(trio.first), 0);
    ASSERT_TRUE(compositor->settle(*source));
    ASSERT_TRUE(compositor->dispatchFrame());
    for (const View* hidden : {trio.first, trio.second}) {
        EXPECT_TRUE(hidden->tabHidden);
        EXPECT_EQ(compositor->windowEntry(hidden).value("visible", true), false);
    }
    mouse.button(BTN_LEFT, false);
    ASSERT_FALSE(overview().dragging());
}

// The drop hint fades in where it first shows and glides, frame by frame,
// to the next target; the overview counts it among its running animations.
TEST_F(OverviewTest, TheDropHintFadesInAndGlidesBetweenTargets) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().hasActiveAnimations(); }));

    // Over the other window's card first: a hint beside or on its column.
    const Overview::Card* other = cardOf(b);
    ASSERT_NE(other, nullptr);
    const wlr_box first = other->box;
    dragCardTo(mouse, a, first.x + first.width * 0.5, first.y + first.height * 0.5);
    ASSERT_TRUE(overview().dragging());
    const HintRect* hint = overview().dropHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->visible());
    EXPECT_TRUE(overview().hasActiveAnimations());
    // Shown below its full alpha, it rises to it: however few frames a busy
    // machine draws meanwhile, it does not appear at once.
    EXPECT_LT(hint->currentAlpha(), 1.0) << "the hint appears at once";
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return hint->currentAlpha() >= 1.0 && !hint->hasActiveAnimations(); }));
    const wlr_box from = hint->box();
    wlr_box drawn = hint->currentBox();
    ASSERT_TRUE(wlr_box_equal(&from, &drawn));

    // Then over the next workspace's preview, in one move.
    Overview::OutputState* state = overview().stateFor(&output());
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box next = Overview::previewBox(metrics, state->rowAnimation.current, a->workspace->index + 1);
    wlr_box visible{};
    ASSERT_TRUE(wlr_box_intersection(&visible, &next, &metrics.outputBox));
    const double x = server().cursor->wlrCursor->x, y = server().cursor->wlrCursor->y;
    mouse.move(visible.x + visible.width / 2.0 - x, visible.y + visible.height / 2.0 - y);
    ASSERT_TRUE(hint->visible());
    const wlr_box to = hint->box();
    ASSERT_FALSE(wlr_box_equal(&from, &to));
    drawn = hint->currentBox();
    EXPECT_TRUE(wlr_box_equal(&from, &drawn)) << "the hint jumps";
    EXPECT_TRUE(overview().hasActiveAnimations());
    auto between = [](int value, int start, int end) {
        return start != end && value != start && value != end && (value - start) * (value - end) < 0;
    };
    int glided = 0;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const wlr_box now = hint->currentBox();
        if (between(now.x, from.x, to.x) || between(now.y, from.y, to.y) || between(now.width, from.width, to.width) ||
            between(now.height, from.height, to.height))
            ++glided;
        return wlr_box_equal(&now, &to);
    }));
    EXPECT_GT(glided, 0) << "the hint moves in one step";
    EXPECT_DOUBLE_EQ(hint->currentAlpha(), 1.0);
    mouse.button(BTN_LEFT, false);
    EXPECT_FALSE(hint->visible());
}

// A tile whose card is dragged is out of its layout; when its workspace
// takes up the stacking layout meanwhile, the window floats where it is,
// and the overview hears of it as of any floating: the drag ends, let go
// over nothing, and the window gets a card of a floating window, which
// stays where it is when the pointer moves on.
TEST_F(OverviewTest, ADraggedTileWhoseWorkspaceTurnsStackingEndsTheDragAndFloats) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    Workspace* workspace = a->workspace;
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
    const Overview::Card* other = cardOf(b);
    ASSERT_NE(other, nullptr);
    dragCardTo(mouse, a, other->box.x + other->box.width * 0.5, other->box.y + other->box.height * 0.5);
    ASSERT_TRUE(overview().dragging());
    ASSERT_LT(workspace->layout->columnOf(a), 0);

    workspace->overrideLayoutMode(LayoutMode::Stacking);
    EXPECT_FALSE(a->tiled);
    EXPECT_FALSE(overview().dragging()) << "the card of the floated window is still dragged";
    const Overview::Card* card = cardOf(a);
    ASSERT_NE(card, nullptr);
    const wlr_box placed = card->box;
    mouse.move(40, 40);
    card = cardOf(a);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(wlr_box_equal(&card->box, &placed)) << "the card follows the pointer";
    mouse.button(BTN_LEFT, false);
    EXPECT_EQ(a->workspace, workspace);
    EXPECT_FALSE(a->tiled);
    EXPECT_TRUE(overview().isOpen());
}

class DwindleOverview : public OverviewTest {
protected:
    void SetUp() override {
        start(LayoutMode::Dwindle, [] { configStore().config.layout.dwindle.new_toward_cursor = true; });
    }
};

// With new windows going toward the pointer, a window opening beside the
// focused one takes the half nearer the pointer, but not while the overview
// is open: there the pointer points at previews, and the window takes the
// second half as it would without the setting.
TEST_F(DwindleOverview, ANewWindowGoesTowardThePointerOnlyWhileTheOverviewIsClosed) {
    struct Case {
        const char* name;
        bool overviewOpen;
        int column;
    };
    const Case kCases[] = {{"closed", false, 0}, {"open", true, 1}};
    TestTouchpad mouse(server(), "test mouse");
    int opened = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(act({"workspace-switch", std::to_string(opened + 1)}));
        View* a = open("ov-dw-" + std::to_string(opened) + "-a");
        ASSERT_TRUE(a);
        Workspace* workspace = a->workspace;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace->arrangePending; }));
        // The pointer over the left part of the only window.
        const wlr_box box = workspace->layout->targetBox(a);
        ASSERT_GT(box.width, box.height);
        pointAt(mouse, box.x + box.width * 0.2, box.y + box.height * 0.5);
        if (c.overviewOpen) {
            ASSERT_TRUE(act({"overview-open"}));
            ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
            pointAt(mouse, box.x + box.width * 0.2, box.y + box.height * 0.5);
        }
        const std::string id = "ov-dw-" + std::to_string(opened) + "-b";
        compositor->spawn({"foot", "-a", id});
        View* b = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (b = compositor->mappedView(id)) != nullptr; }));
        EXPECT_EQ(b->workspace, workspace);
        EXPECT_EQ(workspace->layout->columnOf(b), c.column);
        EXPECT_EQ(workspace->layout->columnOf(a), 1 - c.column);
        if (c.overviewOpen) {
            ASSERT_TRUE(act({"overview-close"}));
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
        }
        ++opened;
    }
}

// A card held over the edge of another window's tile would split that
// tile; when that window is pinned meanwhile (it leaves the strip), the
// drop no longer names it: the hint goes, and letting go there puts the
// card's window back into its workspace.
TEST_F(DwindleOverview, PinningTheWindowADropWouldSplitClearsTheDrop) {
    View* a = open("ov-dw-a");
    View* b = open("ov-dw-b");
    ASSERT_TRUE(a && b);
    Workspace* workspace = a->workspace;
    ASSERT_EQ(b->workspace, workspace);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
    const Overview::Card* target = cardOf(b);
    ASSERT_NE(target, nullptr);
    const wlr_box box = target->box;
    // Near the top edge of the other tile, in its middle.
    dragCardTo(mouse, a, box.x + box.width * 0.5, box.y + box.height * 0.1);
    ASSERT_TRUE(overview().dragging());
    const HintRect* hint = overview().dropHint();
    ASSERT_TRUE(hint && hint->visible());

    b->setPinned(true, View::Focus::Keep);
    ASSERT_TRUE(b->pinned());
    EXPECT_EQ(cardOf(b), nullptr);
    EXPECT_FALSE(hint->visible()) << "the drop still names the pinned window";
    mouse.button(BTN_LEFT, false);
    ASSERT_FALSE(overview().dragging());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspace->layout->columnOf(a) >= 0; }));
    EXPECT_EQ(a->workspace, workspace);
    EXPECT_TRUE(overview().isOpen());
}

} // namespace
