// A fullscreen window of the scrolling strip stays in its column: when the
// strip scrolls to another column, the fullscreen window goes with its own.

#include <gtest/gtest.h>

#include <string>

#include "live_compositor.hpp"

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

} // namespace
