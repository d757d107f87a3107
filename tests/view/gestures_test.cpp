// Touchpad swipes and the held scroll-drag binding on real terminals in the
// scrolling layout: three fingers across the workspace axis scroll the
// strip and settle on a column, along it they slide to the next workspace,
// four fingers drive the overview's opening, and a held mouse binding drags
// the strip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <linux/input-event-codes.h>

#include "live_compositor.hpp"
#include "server/scene.hpp"
#include "touch_tablet_devices.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::TestTouchpad;

namespace {

Keybind scrollDragBinding() {
    Keybind binding;
    binding.button = BTN_MIDDLE;
    binding.action = KeybindAction::LayoutScrollDrag;
    return binding;
}

// Records what the gestures ask of an overview.
class FakeOverview : public GestureOverview {
public:
    bool isOpen() const override { return open; }
    bool isClosing() const override { return false; }
    void gestureUpdate(double progress) override { progresses.push_back(progress); }
    void gestureEnd(bool toOpen, double) override {
        ends.push_back(toOpen);
        open = toOpen;
    }
    void beginNavigation(wlr_input_device*, int, double, double) override {}
    void updateNavigation(double, double, uint32_t) override {}
    void endNavigation(bool, uint32_t, int) override {}
    void cancelNavigation() override {}
    Workspace* pointerScrollWorkspace(double, double) override { return nullptr; }
    double settledZoom() const override { return 1.0; }

    bool open = false;
    std::vector<double> progresses;
    std::vector<bool> ends;
};

class Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
        compositor = std::make_unique<LiveCompositor>([] {
            Config& cfg = configStore().config;
            cfg.layout.mode = LayoutMode::Scrolling;
            cfg.keybinds = {scrollDragBinding()};
        });
        touchpad = std::make_unique<TestTouchpad>(compositor->server(), "test touchpad");
    }

    View* open() { return compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=700x500"}); }

    // Three windows, the last one focused at the end of the strip.
    bool openStrip() {
        for (View*& view : strip)
            if (!(view = open())) return false;
        return compositor->settle(*strip[2]);
    }

    Server& server() { return compositor->server(); }
    // Where a window is drawn in layout coordinates; nothing while its tree,
    // or a tree it hangs in, is not drawn.
    static std::optional<std::pair<int, int>> drawnAt(const View* view) {
        int x = 0, y = 0;
        if (!view->rootTree || !wlr_scene_node_coords(&view->rootTree->node, &x, &y)) return std::nullopt;
        return std::pair{x, y};
    }
    WorkspaceGroup& group() { return *server().outputs.front()->workspaceGroup; }
    Workspace& workspace() { return *strip[0]->workspace; }
    ScrollingLayout& layout() { return *workspace().scrollingLayout(); }

    // Whether the scroll offset shows whole columns at one of its snaps.
    bool atSnap() {
        const int extent = workspace().scrollViewportExtent();
        for (int i = 0; i < static_cast<int>(layout().columns().size()); ++i) {
            const auto [lo, hi] = layout().snapScrolls(i, extent);
            if (std::abs(layout().scroll() - lo) < 0.5 || std::abs(layout().scroll() - hi) < 0.5) return true;
        }
        return false;
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<TestTouchpad> touchpad;
    View* strip[3]{};
};

TEST_F(Gestures, AThreeFingerSwipeAcrossTheAxisScrollsTheStripAndFocusesWhereItLands) {
    ASSERT_TRUE(openStrip());
    const double start = layout().scroll();
    ASSERT_GT(start, 0.0);
    touchpad->swipeBegin(3);
    for (int i = 0; i < 10; ++i) touchpad->swipeUpdate(60, 0);
    // The strip follows the fingers before the release.
    EXPECT_LT(layout().scroll(), start);
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Scroll);
    touchpad->swipeEnd();
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Idle);
    EXPECT_TRUE(atSnap()) << layout().scroll();
    EXPECT_NE(compositor->focusedView(), strip[2]);
    EXPECT_EQ(layout().columnOf(compositor->focusedView()) >= 0, true);
}

TEST_F(Gestures, ACancelledSwipeReturnsTheStripToItsStart) {
    ASSERT_TRUE(openStrip());
    const double start = layout().scroll();
    touchpad->swipeBegin(3);
    for (int i = 0; i < 10; ++i) touchpad->swipeUpdate(60, 0);
    touchpad->swipeEnd(true);
    EXPECT_DOUBLE_EQ(layout().scroll(), start);
    EXPECT_EQ(compositor->focusedView(), strip[2]);
}

TEST_F(Gestures, ASwipeUnderTheThresholdDoesNothing) {
    ASSERT_TRUE(openStrip());
    const double start = layout().scroll();
    touchpad->swipe(3, 10, 10, 5);
    EXPECT_DOUBLE_EQ(layout().scroll(), start);
    EXPECT_EQ(compositor->focusedView(), strip[2]);
    EXPECT_EQ(group().active, &workspace());
}

TEST_F(Gestures, AThreeFingerSwipeAlongTheAxisSlidesToTheNextWorkspace) {
    ASSERT_TRUE(openStrip());
    ASSERT_GE(group().workspaces.size(), 2u);
    Workspace* origin = group().active;
    touchpad->swipeBegin(3);
    for (int i = 0; i < 8; ++i) touchpad->swipeUpdate(0, -25);
    // The workspace's view follows the fingers.
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Switch);
    EXPECT_LT(origin->rootTree->node.y, 0);
    touchpad->swipeEnd();
    EXPECT_EQ(group().active, group().workspaceAt(origin->index + 1));
    EXPECT_EQ(origin->rootTree->node.y, 0);
}

// A window that closes while a slide is held leaves it: the windows that
// remain go on sliding with the fingers, and settling the slide leaves the
// previous workspace with only them, out of sight.
TEST_F(Gestures, AWindowClosedDuringASlideIsForgottenByTheSlide) {
    ASSERT_TRUE(openStrip());
    Workspace* origin = group().active;
    touchpad->swipeBegin(3);
    for (int i = 0; i < 8; ++i) touchpad->swipeUpdate(0, -25);
    ASSERT_EQ(server().gestures->state(), halvoren::Gestures::State::Switch);
    for (View* view : strip) EXPECT_TRUE(drawnAt(view));
    const int held = origin->rootTree->node.y;
    const std::optional<std::pair<int, int>> second = drawnAt(strip[1]), third = drawnAt(strip[2]);
    ASSERT_TRUE(second && third);
    View* closing = strip[0];
    closing->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            return std::ranges::none_of(server().views->entries(),
                                        [&](const auto& entry) { return entry.get() == closing; });
        },
        60000));
    ASSERT_EQ(server().gestures->state(), halvoren::Gestures::State::Switch);
    // The slide holds where the fingers left it, with the windows that remain.
    EXPECT_EQ(origin->rootTree->node.y, held);
    EXPECT_EQ(drawnAt(strip[1]), second);
    EXPECT_EQ(drawnAt(strip[2]), third);

    // The fingers move on, and the windows with them.
    touchpad->swipeUpdate(0, -25);
    const int moved = origin->rootTree->node.y - held;
    EXPECT_LT(moved, 0);
    EXPECT_EQ(drawnAt(strip[1]), std::pair(second->first, second->second + moved));
    EXPECT_EQ(drawnAt(strip[2]), std::pair(third->first, third->second + moved));

    touchpad->swipeEnd();
    EXPECT_EQ(group().active, group().workspaceAt(origin->index + 1));
    EXPECT_EQ(compositor->mappedViews().size(), 2u);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group().switchRunning(); }));
    EXPECT_FALSE(drawnAt(strip[1]));
    EXPECT_FALSE(drawnAt(strip[2]));
}

TEST_F(Gestures, ASlowShortSwipeSnapsBackAndTheFirstWorkspaceHasNoPrevious) {
    ASSERT_TRUE(openStrip());
    Workspace* origin = group().active;
    ASSERT_EQ(origin->index, 0u);
    // Towards the previous workspace, of which there is none: a stretch
    // of at most 0.05 of the output, then back.
    touchpad->swipeBegin(3);
    for (int i = 0; i < 10; ++i) touchpad->swipeUpdate(0, 60);
    EXPECT_GT(origin->rootTree->node.y, 0);
    EXPECT_LE(origin->rootTree->node.y, std::ceil(0.05 * server().outputs.front()->wlrOutput->height));
    touchpad->swipeEnd();
    EXPECT_EQ(group().active, origin);

    // A quarter of a workspace moved slowly, then held before the release.
    touchpad->swipeBegin(3);
    for (int i = 0; i < 15; ++i) {
        touchpad->swipeUpdate(0, -5);
        touchpad->wait(40);
    }
    touchpad->wait(300);
    touchpad->swipeEnd();
    EXPECT_EQ(group().active, origin);
}

TEST_F(Gestures, FourFingersDriveTheOverviewWhenThereIsOne) {
    FakeOverview overview;
    server().gestures->overview = &overview;
    touchpad->swipe(4, 0, -400, 10);
    ASSERT_FALSE(overview.progresses.empty());
    EXPECT_GT(overview.progresses.back(), 0.9);
    ASSERT_EQ(overview.ends.size(), 1u);
    EXPECT_TRUE(overview.ends.back());
    // Swiping down with it open closes it; a cancelled swipe keeps it.
    touchpad->swipe(4, 0, 400, 10);
    EXPECT_FALSE(overview.open);
    touchpad->swipeBegin(4);
    touchpad->swipeUpdate(0, -200);
    touchpad->swipeEnd(true);
    EXPECT_FALSE(overview.open);
    server().gestures->overview = nullptr;

    // Without an overview four fingers are the client's.
    touchpad->swipeBegin(4);
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Forwarded);
    touchpad->swipeEnd();
}

TEST_F(Gestures, AHeldScrollDragBindingPansTheStripAndSettlesOnAColumn) {
    ASSERT_TRUE(openStrip());
    // From the left edge the pointer has room for the whole drag.
    server().cursor->warpTo(10, 300);
    const double start = layout().scroll();
    touchpad->button(BTN_MIDDLE, true);
    EXPECT_TRUE(std::holds_alternative<ScrollDragGrab>(server().cursor->grab));
    EXPECT_EQ(server().gestures->scrollSource(), halvoren::Gestures::ScrollSource::Pointer);
    for (int i = 0; i < 10; ++i) touchpad->move(70, 0);
    // The strip moves with the pointer, one pixel for one.
    EXPECT_NEAR(layout().scroll(), start - 700, 1.0);
    touchpad->button(BTN_MIDDLE, false);
    EXPECT_FALSE(std::holds_alternative<ScrollDragGrab>(server().cursor->grab));
    EXPECT_TRUE(atSnap()) << layout().scroll();
    EXPECT_LT(layout().scroll(), start);
    EXPECT_NE(compositor->focusedView(), strip[2]);
}

TEST_F(Gestures, ASwipeDuringAScrollDragIsIgnored) {
    ASSERT_TRUE(openStrip());
    touchpad->button(BTN_MIDDLE, true);
    touchpad->move(50, 0);
    touchpad->swipe(3, 0, -300, 10);
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Scroll);
    EXPECT_EQ(group().active, &workspace());
    touchpad->button(BTN_MIDDLE, false);
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Idle);
}

TEST_F(Gestures, TheLockEndsADragWhereItBeganAndSwipesDoNothingWhileLocked) {
    if (!test::haveProgram("swaylock")) GTEST_SKIP() << "swaylock is not installed";
    ASSERT_TRUE(openStrip());
    server().cursor->warpTo(10, 300);
    const double start = layout().scroll();
    touchpad->button(BTN_MIDDLE, true);
    touchpad->move(200, 0);
    ASSERT_LT(layout().scroll(), start);
    compositor->spawn({"swaylock", "-c", "ff0000"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().locked; }));
    touchpad->move(50, 0);
    EXPECT_FALSE(std::holds_alternative<ScrollDragGrab>(server().cursor->grab));
    EXPECT_DOUBLE_EQ(layout().scroll(), start);
    touchpad->button(BTN_MIDDLE, false);

    Workspace* active = group().active;
    touchpad->swipe(3, 0, -300, 10);
    touchpad->swipe(3, 600, 0, 10);
    EXPECT_EQ(group().active, active);
    EXPECT_DOUBLE_EQ(layout().scroll(), start);
    touchpad->swipeBegin(2);
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Idle);
    touchpad->swipeEnd();
}

TEST_F(Gestures, MovingToAnotherOutputEndsASwitchAtOnceAndRemovingTheOutputDropsIt) {
    ASSERT_TRUE(openStrip());
    std::string error;
    ASSERT_EQ(server().createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    Output* other = server().outputFromName("HDMI-A-1");
    ASSERT_TRUE(other);
    wlr_box box{};
    wlr_output_layout_get_box(server().outputLayout, other->wlrOutput, &box);
    Workspace* origin = group().active;
    server().cursor->warpTo(100, 100);

    touchpad->swipeBegin(3);
    for (int i = 0; i < 6; ++i) touchpad->swipeUpdate(0, -25);
    ASSERT_EQ(server().gestures->state(), halvoren::Gestures::State::Switch);
    server().cursor->warpTo(box.x + 10, box.y + 10);
    touchpad->swipeUpdate(0, -25);
    // The slide snapped back without switching.
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Idle);
    EXPECT_EQ(origin->rootTree->node.y, 0);
    touchpad->swipeEnd();
    EXPECT_EQ(group().active, origin);

    // A switch on the other output that goes away with it is dropped.
    touchpad->swipeBegin(3);
    for (int i = 0; i < 6; ++i) touchpad->swipeUpdate(0, -25);
    ASSERT_EQ(server().gestures->switchedGroup(), other->workspaceGroup.get());
    ASSERT_TRUE(server().destroyOutput("HDMI-A-1", error)) << error;
    EXPECT_EQ(server().gestures->state(), halvoren::Gestures::State::Idle);
    EXPECT_EQ(server().gestures->switchedGroup(), nullptr);
    touchpad->swipeUpdate(0, -25);
    touchpad->swipeEnd();
}

} // namespace
