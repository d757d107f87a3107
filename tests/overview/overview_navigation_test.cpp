// Moving through the open overview with an in-process touchpad and mouse on
// the headless server with real terminals: two-finger scrolling slides the
// strip (rubber-banded past its ends) or scrolls a workspace's columns and
// settles on release; wheel notches across the strip move the focus; a
// middle-button drag steps through workspaces or scrolls columns; a card
// dragged to the output's edge slides the strip.

#include "overview_fixture.hpp"

#include <linux/input-event-codes.h>

#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

class OverviewNavigation : public OverviewTest {
protected:
    bool horizontal() { return group().workspaceAxis() == 1; }
    double row() { return overview().stateFor(&output())->rowAnimation.current; }

    // The pointer in the middle of the output, over the active preview.
    void pointAtMiddle(TestTouchpad& device) {
        const wlr_box out = output().layoutBox();
        pointAt(device, out.x + out.width / 2.0, out.y + out.height / 2.0);
    }

    // Finger travel along (or across) the strip in `steps` frames, then a
    // pause that leaves no fling, then the fingers lift.
    void fingers(TestTouchpad& pad, double along, double across, int steps, bool lift = true) {
        const double dx = horizontal() ? along : across, dy = horizontal() ? across : along;
        for (int i = 0; i < steps; ++i) scroll(pad, WL_POINTER_AXIS_SOURCE_FINGER, dx / steps, dy / steps);
        if (!lift) return;
        pad.wait(300);
        scroll(pad, WL_POINTER_AXIS_SOURCE_FINGER, 0, 0, true);
    }

    // Presses the middle button in the middle of a window's card and moves
    // the pointer 10 pixels towards the strip's start: a middle drag along
    // the strip has begun.
    void startMiddleDrag(TestTouchpad& mouse, const View* view) {
        const Overview::Card* card = cardOf(view);
        ASSERT_NE(card, nullptr);
        pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
        mouse.button(BTN_MIDDLE, true);
        dragAlong(mouse, -10);
        ASSERT_TRUE(overview().middleButtonHeld());
    }

    // Pointer travel along the strip in steps of 5 pixels.
    void dragAlong(TestTouchpad& mouse, double distance) {
        const int steps = int(std::abs(distance) / 5);
        for (int i = 0; i < steps; ++i)
            mouse.move(horizontal() ? distance / steps : 0, horizontal() ? 0 : distance / steps);
    }

    // Three terminals in three columns, wider together than the output.
    ScrollingLayout* threeColumns() {
        for (const char* id : {"nav-a", "nav-b", "nav-c"})
            if (!open(id)) return nullptr;
        ScrollingLayout* layout = group().active->scrollingLayout();
        const int viewport = group().active->scrollViewportExtent();
        if (!layout || layout->totalWidth(viewport) <= viewport) return nullptr;
        return layout;
    }
};

TEST_F(OverviewNavigation, TwoFingersAlongTheStripSlideItAndTheReleaseSettles) {
    ASSERT_TRUE(open("nav-a"));
    ASSERT_EQ(group().workspaces.size(), 2u);
    Workspace* first = group().active;
    ASSERT_EQ(first->index, 0u);
    TestTouchpad pad(server(), "test touchpad");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(pad);
    // Travel along the strip and where it shows the strip before the
    // release (default factors, zoom 0.5: 500 units make 1.25 workspaces),
    // then the workspace it settles on.
    struct Case {
        const char* what;
        double along, across;
        double shown;
        size_t settled;
    };
    // Past an end the band lets the strip go 0.05 × (1 − 1 / (1 + overshoot × 10)).
    const Case cases[] = {
        {"under the axis lock", 10, 11, 0.0, 0},
        {"one workspace", 400, 0, 1.0, 1},
        {"0.3 past the last", 120, 0, 1.0375, 1},
        {"0.3 before the first", -520, 0, -0.0375, 0},
    };
    for (const Case& c : cases) {
        fingers(pad, c.along, c.across, 10, false);
        EXPECT_NEAR(row(), c.shown, 1e-6) << c.what;
        fingers(pad, 0, 0, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active->index == c.settled; })) << c.what;
        EXPECT_TRUE(compositor->dispatchUntil([&] { return std::abs(row() - double(c.settled)) < 1e-6; })) << c.what;
    }
    EXPECT_TRUE(overview().presentedOpen());
}

TEST_F(OverviewNavigation, APressDuringAScrollPutsTheStripBack) {
    ASSERT_TRUE(open("nav-a"));
    TestTouchpad pad(server(), "test touchpad");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(pad);
    fingers(pad, 200, 0, 5, false);
    EXPECT_GT(row(), 0.3);
    ASSERT_TRUE(overview().navigating());
    pad.button(BTN_RIGHT, true);
    pad.button(BTN_RIGHT, false);
    EXPECT_FALSE(overview().navigating());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return row() == 0.0; }));
    EXPECT_EQ(group().active->index, 0u);
    // The lifted fingers after the cancel start nothing.
    fingers(pad, 0, 0, 0);
    EXPECT_FALSE(overview().navigating());
}

TEST_F(OverviewNavigation, TwoFingersAcrossTheStripScrollTheColumnsAndSnapOnRelease) {
    ScrollingLayout* layout = threeColumns();
    ASSERT_TRUE(layout);
    Workspace* workspace = group().active;
    const int viewport = workspace->scrollViewportExtent();
    ASSERT_TRUE(act({"column-focus-first"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return layout->scroll() == 0.0; }));
    TestTouchpad pad(server(), "test touchpad");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(pad);
    // At zoom 0.5 a unit scrolls by 1.25 / 500 of the viewport: travel to 70 % of the way.
    const double maxScroll = layout->totalWidth(viewport) - viewport;
    const double units = 0.7 * maxScroll * 500 / (1.25 * viewport);
    fingers(pad, 0, units, 5, false);
    EXPECT_NEAR(layout->scroll(), 0.7 * maxScroll, 1e-6);
    fingers(pad, 0, 0, 0);
    // It settles where a column starts or ends, and the focus is on a column shown whole.
    std::vector<double> snaps;
    for (int i = 0; i < int(layout->columns().size()); ++i) {
        const auto [start, end] = layout->snapScrolls(i, viewport);
        snaps.push_back(start);
        snaps.push_back(end);
    }
    EXPECT_NE(std::ranges::find(snaps, layout->scroll()), snaps.end()) << layout->scroll();
    EXPECT_GT(layout->scroll(), 0.0);
    ASSERT_TRUE(workspace->focused);
    const int column = layout->columnOf(workspace->focused);
    const int x = layout->columnX(column, viewport);
    EXPECT_GE(x, layout->scroll());
    EXPECT_LE(x + layout->columnWidth(column, viewport), layout->scroll() + viewport);
    EXPECT_NE(std::string(workspace->focused->appId()), "nav-a");

    // A cancelled scroll returns to exactly where it started.
    const double settled = layout->scroll();
    fingers(pad, 0, -60, 5, false);
    EXPECT_NE(layout->scroll(), settled);
    pad.button(BTN_RIGHT, true);
    pad.button(BTN_RIGHT, false);
    EXPECT_EQ(layout->scroll(), settled);
}

TEST_F(OverviewNavigation, ASecondTouchpadRestartsTheNavigation) {
    ASSERT_TRUE(open("nav-a"));
    TestTouchpad first(server(), "test touchpad"), second(server(), "other touchpad");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(first);
    fingers(first, 200, 0, 5, false);
    const double moved = row();
    EXPECT_GT(moved, 0.3);
    // The first navigation is cancelled; the second starts from where the strip is back.
    fingers(second, 8, 0, 1, false);
    EXPECT_TRUE(overview().navigating());
    EXPECT_LT(row(), moved);
}

TEST_F(OverviewNavigation, AWheelNotchAcrossTheStripMovesTheFocusInTheWorkspaceUnderThePointer) {
    View* a = open("nav-a");
    View* b = open("nav-b");
    ASSERT_TRUE(a && b);
    Workspace* workspace = group().active;
    // On a horizontal strip a vertical notch moves within a column: the two share one.
    if (horizontal()) {
        ASSERT_TRUE(act({"window-consume-or-expel-left"}));
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return workspace->layout->columnOf(a) == workspace->layout->columnOf(b); }));
    }
    ASSERT_EQ(workspace->focused, b);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(mouse);
    const double across = -1;
    scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, horizontal() ? 0 : across, horizontal() ? across : 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return workspace->focused == a; }));
    EXPECT_EQ(group().active, workspace);
    EXPECT_TRUE(overview().presentedOpen());
    // Past the last window nothing moves and nothing closes.
    scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, horizontal() ? 0 : across, horizontal() ? across : 0);
    // The step's queued work has run and the overview stands still.
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().hasActiveAnimations(); }));
    EXPECT_EQ(workspace->focused, a);
    EXPECT_TRUE(overview().presentedOpen());
}

// Columns wider than half the output, so that three of them overflow it.
class WideColumnNavigation : public OverviewNavigation {
protected:
    void SetUp() override {
        start(LayoutMode::Scrolling, [] { configStore().config.layout.scrolling.default_extent_fraction = 0.6; });
    }
};

// A notch across the strip over a workspace that is not the active one
// scrolls its columns as the active one's are scrolled: its cards glide
// with its windows instead of jumping to where they end up.
TEST_F(WideColumnNavigation, ANotchOnAnotherWorkspacesPreviewGlidesItsCards) {
    View* home = open("nav-home");
    ASSERT_TRUE(home);
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    View* a = open("nav-a");
    View* b = open("nav-b");
    View* c = open("nav-c");
    ASSERT_TRUE(a && b && c);
    Workspace* other = c->workspace;
    ASSERT_EQ(other->focused, c);
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == home; }));
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_NE(group().active, other);
    // Only the windows' motion runs, slowly enough to be seen.
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.overview.enabled = false;
    cfg.animation.workspaces.enabled = false;
    cfg.animation.windows_move.duration_ms = 2000;
    cfg.animation.windows_move.curve = AnimationCurve::fromEasing(Easing::Linear);
    cfg.animation.windows_resize.enabled = false;

    Overview::OutputState* state = overview().stateFor(&output());
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box preview = Overview::previewBox(metrics, row(), other->index);
    wlr_box visible;
    ASSERT_TRUE(wlr_box_intersection(&visible, &preview, &metrics.outputBox));
    pointAt(mouse, visible.x + visible.width / 2.0, visible.y + visible.height / 2.0);
    const int from = cardOf(b)->box.x;
    const double across = -1;
    scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, horizontal() ? 0 : across, horizontal() ? across : 0);
    ASSERT_EQ(other->focused, b);
    // From the arrangement the notch asks for on, every frame lays the card
    // out where its window is shown now.
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(b->layoutMotionActive());
    std::vector<int> seen;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        if (seen.empty() || seen.back() != cardOf(b)->box.x) seen.push_back(cardOf(b)->box.x);
        return !b->layoutMotionActive() && !overview().hasActiveAnimations() && !other->layoutMotionActive();
    }));
    const int to = cardOf(b)->box.x;
    ASSERT_NE(from, to) << "the notch scrolled nothing";
    const auto between = [&](int x) { return x > std::min(from, to) + 10 && x < std::max(from, to) - 10; };
    EXPECT_TRUE(std::ranges::any_of(seen, between))
        << "from " << from << " to " << to << " in " << seen.size() << " steps";
    cfg.animation.enabled = false;
}

TEST_F(OverviewNavigation, AMiddleDragAlongTheStripStepsThroughWorkspaces) {
    View* a = open("nav-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    View* b = open("nav-b");
    ASSERT_TRUE(b);
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_EQ(group().workspaces.size(), 3u);
    ASSERT_EQ(group().active->index, 0u);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    // Pressed near the far end of the active preview, so that the pointer
    // has room to travel towards the start.
    Overview::OutputState* state = overview().stateFor(&output());
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box preview = Overview::previewBox(metrics, row(), 0);
    pointAt(mouse, horizontal() ? preview.x + preview.width - 5 : preview.x + preview.width / 2.0,
            horizontal() ? preview.y + preview.height / 2.0 : preview.y + preview.height - 5);
    mouse.button(BTN_MIDDLE, true);
    // Towards the start of the strip: 10 pixels start the drag, every 105 more bring the next workspace.
    auto drag = [&](double distance) {
        const int steps = int(std::abs(distance) / 5);
        for (int i = 0; i < steps; ++i)
            mouse.move(horizontal() ? distance / steps : 0, horizontal() ? 0 : distance / steps);
    };
    drag(-10);
    drag(-100);
    EXPECT_EQ(group().active->index, 0u);
    drag(-10);
    EXPECT_EQ(group().active->index, 1u);
    drag(-100);
    EXPECT_EQ(group().active->index, 2u);
    // Steps past the end are used up.
    drag(-210);
    EXPECT_EQ(group().active->index, 2u);
    drag(105);
    EXPECT_EQ(group().active->index, 1u);
    mouse.button(BTN_MIDDLE, false);
    // A drag is no click: the window stays, its client having read all it
    // was sent, a close with the rest.
    EXPECT_TRUE(compositor->roundTrip(*a));
    EXPECT_EQ(compositor->mappedView("nav-a"), a);
    EXPECT_TRUE(overview().presentedOpen());
}

// A middle drag belongs to its press: another window pinned meanwhile, whose
// card leaves the strip, leaves it running.
TEST_F(OverviewNavigation, AMiddleDragGoesOnWhenAnotherWindowIsPinned) {
    View* a = open("nav-a");
    View* pinned = open("nav-pinned");
    ASSERT_TRUE(a && pinned);
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    ASSERT_TRUE(open("nav-b"));
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_EQ(group().active->index, 0u);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_NO_FATAL_FAILURE(startMiddleDrag(mouse, a));
    pinned->setPinned(true, View::Focus::Keep);
    ASSERT_EQ(cardOf(pinned), nullptr);
    EXPECT_TRUE(overview().middleButtonHeld());
    dragAlong(mouse, -110);
    EXPECT_EQ(group().active->index, 1u);
    mouse.button(BTN_MIDDLE, false);
    EXPECT_FALSE(overview().middleButtonHeld());
    EXPECT_EQ(compositor->mappedView("nav-a"), a);
}

// Nor does another output that goes away.
TEST_F(OverviewNavigation, AMiddleDragGoesOnWhenAnotherOutputGoes) {
    View* a = open("nav-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    ASSERT_TRUE(open("nav-b"));
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_EQ(group().active->index, 0u);
    const wlr_box first = output().layoutBox();
    const auto created = compositor->run({BRIVELWC_BIN, "output-create", "NAV-2", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().stateFor(server().outputs.back().get()); }));
    ASSERT_NO_FATAL_FAILURE(startMiddleDrag(mouse, a));
    const auto destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", "NAV-2"});
    ASSERT_EQ(destroyed.status, 0) << destroyed.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 1; }));
    const wlr_box still = output().layoutBox();
    ASSERT_TRUE(wlr_box_equal(&first, &still));
    ASSERT_TRUE(overview().isOpen());
    EXPECT_TRUE(overview().middleButtonHeld());
    dragAlong(mouse, -110);
    EXPECT_EQ(group().active->index, 1u);
    mouse.button(BTN_MIDDLE, false);
    EXPECT_EQ(compositor->mappedView("nav-a"), a);
}

// Letters typed so far stay when a wheel notch along the strip finds no
// workspace past its end; a notch that selects one reassigns the letters.
TEST_F(OverviewNavigation, ANotchPastTheStripsEndKeepsTheTypedLetters) {
    configStore().config.overview.shortcut_keys = "ab";
    for (const char* id : {"nav-a", "nav-b", "nav-c"}) ASSERT_TRUE(open(id));
    ASSERT_EQ(group().active->index, 0u);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(mouse);
    ASSERT_TRUE(overview().handleShortcutKey('b'));
    ASSERT_EQ(overview().shortcutInput(), "b");
    auto notch = [&](double along) {
        scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, horizontal() ? along : 0, horizontal() ? 0 : along);
    };
    notch(-1);
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(group().active->index, 0u);
    EXPECT_EQ(overview().shortcutInput(), "b");
    notch(1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active->index == 1u; }));
    EXPECT_EQ(overview().shortcutInput(), "");
    EXPECT_TRUE(overview().presentedOpen());
}

TEST_F(OverviewNavigation, AMiddleDragAcrossTheStripScrollsTheColumns) {
    ScrollingLayout* layout = threeColumns();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(act({"column-focus-first"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return layout->scroll() == 0.0; }));
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    pointAtMiddle(mouse);
    const Workspace* active = group().active;
    mouse.button(BTN_MIDDLE, true);
    // Dragging the columns towards the start shows the later ones.
    for (int i = 0; i < 20; ++i) mouse.move(horizontal() ? 0 : -10, horizontal() ? -10 : 0);
    if (layout->vertical() == horizontal()) {
        EXPECT_GT(layout->scroll(), 100.0);
    }
    EXPECT_EQ(group().active, active);
    mouse.button(BTN_MIDDLE, false);
    EXPECT_EQ(compositor->mappedViews().size(), 3u);
    EXPECT_TRUE(overview().presentedOpen());
}

TEST_F(OverviewNavigation, ACardHeldAtTheOutputsEdgeSlidesTheStrip) {
    View* a = open("nav-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    ASSERT_TRUE(open("nav-b"));
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_EQ(group().workspaces.size(), 3u);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(a);
    ASSERT_TRUE(card);
    pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
    mouse.button(BTN_LEFT, true);
    // To 5 pixels before the output's far edge along the strip.
    const wlr_box out = output().layoutBox();
    wlr_cursor* cursor = server().cursor->wlrCursor;
    const double tx = horizontal() ? out.x + out.width - 5 : cursor->x;
    const double ty = horizontal() ? cursor->y : out.y + out.height - 5;
    const double sx = cursor->x, sy = cursor->y;
    for (int i = 1; i <= 10; ++i) mouse.move((tx - sx) / 10, (ty - sy) / 10);
    ASSERT_TRUE(overview().dragging());
    // The strip slides on its own while the card is held there, and stops at its end.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return row() > 0.5; })) << row();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return row() == 2.0; }, 10000)) << row();
    EXPECT_EQ(group().active->index, 0u);
    // Let go, the card lands on the workspace now under it; the window
    // dropped there takes the focus, and the strip stays on its workspace.
    const Workspace* last = group().workspaces[2].get();
    mouse.button(BTN_LEFT, false);
    EXPECT_FALSE(overview().dragging());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace == last; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return group().active == last && row() == double(last->index); }))
        << row();
}

} // namespace
