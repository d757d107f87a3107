// A fullscreen window of the scrolling strip stays in its column: when the
// strip scrolls to another column, the fullscreen window goes with its own,
// gliding with the strip.

#include <gtest/gtest.h>

#include <string>

#include "live_compositor.hpp"
#include "ppm_image.hpp"

#include "config/animation_curve.hpp"
#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

TEST(FullscreenInTheStrip, AFullscreenWindowScrollsWithItsColumn) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    LiveCompositor compositor([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    std::vector<View*> views;
    for (const char* appId : {"strip.a", "strip.b", "strip.c"}) {
        View* view = compositor.openFocused({"foot", "-a", appId});
        ASSERT_NE(view, nullptr) << appId;
        views.push_back(view);
    }
    View* first = views.front();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(compositor.msg({"window-focus-left"}).status, 0);
    ASSERT_TRUE(compositor.dispatchUntil([&] { return compositor.focusedView() == first; }));
    EXPECT_EQ(compositor.msg({"window-toggle-fullscreen"}).status, 0);
    const wlr_box output = compositor.server().outputs.front()->layoutBox();
    ASSERT_TRUE(compositor.dispatchUntil([&] {
        return first->currentFullscreen() && first->layoutTargetX() == output.x && first->layoutTargetY() == output.y;
    })) << first->layoutTargetX();

    // The focus goes to the last column: the strip scrolls it into sight and
    // the fullscreen window leaves with its own column.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(compositor.msg({"window-focus-right"}).status, 0);
    ASSERT_TRUE(compositor.dispatchUntil([&] { return compositor.focusedView() == views.back(); }));
    Workspace* workspace = first->workspace;
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(compositor.dispatchUntil([&] {
        return first->layoutTargetX() == workspace->fullscreenTargetBox(first).x && first->layoutTargetX() < output.x;
    })) << first->layoutTargetX()
        << " " << workspace->fullscreenTargetBox(first).x;
    EXPECT_TRUE(first->scheduledFullscreen());
    EXPECT_EQ(first->layoutTargetY(), output.y);
}

// Scrolled away from, or back to, a fullscreen window's column glides it
// out of sight or into it beside the columns that glide with the strip; it
// neither vanishes nor covers them at once.
TEST(FullscreenInTheStrip, AFullscreenWindowGlidesWithTheStrip) {
    for (const char* program : {"foot", "grim"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    LiveCompositor compositor([] {
        Config& c = configStore().config;
        c.layout.mode = LayoutMode::Scrolling;
        c.animation.enabled = true;
        c.animation.windows_in.enabled = false;
        c.animation.windows_move = {.enabled = true, .duration_ms = 2000,
                                    .curve = AnimationCurve::fromEasing(Easing::Linear)};
    });
    View* first = compositor.openFocused({"foot", "-a", "glide.a", "-o", "colors-dark.background=ff0000"});
    View* second = compositor.openFocused({"foot", "-a", "glide.b"});
    ASSERT_TRUE(first && second);
    ASSERT_EQ(compositor.msg({"window-focus-left"}).status, 0);
    ASSERT_TRUE(compositor.dispatchUntil([&] { return compositor.focusedView() == first; }));
    ASSERT_EQ(compositor.msg({"window-toggle-fullscreen"}).status, 0);
    Workspace* workspace = first->workspace;
    ASSERT_NE(workspace, nullptr);
    const wlr_box output = compositor.server().outputs.front()->layoutBox();
    ASSERT_TRUE(compositor.dispatchUntil([&] { return first->currentFullscreen(); }));
    ASSERT_TRUE(compositor.settle(*first));
    ASSERT_EQ(first->layoutX(), output.x);

    const std::string shot = compositor.dir().file("glide.ppm");
    // A column on its way: the fullscreen window's left edge lies between
    // where it was and where it goes, and its picture covers the pixel
    // beside the output's left edge while that edge is still right of it.
    auto midway = [&](int from, int to) {
        return (first->layoutX() - from) * (first->layoutX() - to) < 0;
    };
    struct Leg {
        const char* action;
        bool away;
    };
    for (const Leg& leg : {Leg{"window-focus-right", true}, Leg{"window-focus-left", false}}) {
        SCOPED_TRACE(leg.action);
        const int from = first->layoutX();
        ASSERT_EQ(compositor.msg({leg.action}).status, 0);
        const int to = workspace->fullscreenTargetBox(first).x;
        ASSERT_NE(from, to);
        ASSERT_TRUE(compositor.dispatchUntil([&] { return second->layoutMotionActive(); }));
        ASSERT_TRUE(compositor.dispatchUntil([&] { return midway(from, to) || !second->layoutMotionActive(); }));
        EXPECT_TRUE(midway(from, to)) << first->layoutX() << " from " << from << " to " << to;
        ASSERT_EQ(compositor.run({"grim", "-t", "ppm", shot}).status, 0);
        const test::Image image = test::readPpm(shot);
        const int edge = first->layoutX() + output.width;
        ASSERT_GT(image.width, 0);
        if (edge > 150 && second->layoutMotionActive()) EXPECT_EQ(image.at(100, output.height / 2), 0xff0000u);
        ASSERT_TRUE(compositor.settle(*first));
        EXPECT_EQ(first->layoutX(), to);
    }
}

} // namespace
