// The sizes and places of floating windows on a stacking workspace: a size
// the rules give is not shrunk to fit, a keyboard resize of one edge keeps
// the opposite edge for the size the client draws, the sizes asked without
// an animation are shown at once and a window carried to another output's
// workspace glides to its place there.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "live_compositor.hpp"
#include "server/scene.hpp"

#include "animation/curve.hpp"
#include "config/config_store.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

class FloatingSizes : public ::testing::Test {
protected:
    // `rules` is TOML loaded with the animations off; the workspace stacks
    // its windows, which have no borders.
    void start(const std::string& rules, const std::function<void(Config&)>& tune = {}) {
        dir.write("rules.toml", rules);
        const std::string file = dir.file("rules.toml");
        compositor = std::make_unique<LiveCompositor>([&] {
            test::loadConfigWithoutAnimations(file);
            Config& c = configStore().config;
            c.layout.mode = LayoutMode::Stacking;
            c.appearance.border_width = 0;
            c.appearance.outer_border_width = 0;
            if (tune) tune(c);
        });
    }

    // A client's window with this app id, mapped and drawn at the size it
    // was last asked for.
    View* open(const std::vector<std::string>& argv, const std::string& appId) {
        pids[appId] = compositor->spawn(argv, dir.file(appId + ".out"));
        View* view = nullptr;
        if (!compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) != nullptr; }))
            return nullptr;
        return compositor->drawn(*view) ? view : nullptr;
    }

    bool sizeIs(const View& view, int width, int height) {
        return compositor->dispatchUntil(
            [&] { return view.geometryBox().width == width && view.geometryBox().height == height; }, 10000);
    }

    test::TempDir dir{"brivel-floating-sizes"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// A window larger than the margin area of a stacking workspace is shrunk to
// fit it, unless its size is the one its rules give: that size it keeps.
TEST_F(FloatingSizes, ASizeTheRulesGiveIsNotShrunkToFit) {
    start("[[window_rule]]\nmatch.app_id = \"^fs\\\\.ruled$\"\n"
          "default_floating_size_px = { width = 1270, height = 710 }\n");
    View* ruled = open({REMAP_CLIENT, "fs.ruled"}, "fs.ruled");
    ASSERT_TRUE(ruled);
    ASSERT_TRUE(compositor->settle(*ruled));
    EXPECT_TRUE(sizeIs(*ruled, 1270, 710))
        << ruled->geometryBox().width << "x" << ruled->geometryBox().height << "\n"
        << test::readFile(dir.file("fs.ruled.out"));
    // A client that picks that size itself is shrunk to fit.
    View* own = open({OWN_SIZE_CLIENT, "fs.own", "00ff00", "1270", "710", "follow"}, "fs.own");
    ASSERT_TRUE(own);
    ASSERT_TRUE(compositor->settle(*own));
    EXPECT_LT(own->geometryBox().width, 1270);
    EXPECT_LT(own->geometryBox().height, 710);
}

// A floating window moved to the workspace another output shows glides to
// the place it had on its old output, at the same fraction of the new area.
TEST_F(FloatingSizes, AFloatingWindowMovedToAnotherOutputGlidesToItsPlaceThere) {
    start("", [](Config& c) {
        c.animation.enabled = true;
        c.animation.windows_in.enabled = false;
        c.animation.windows_out.enabled = false;
        c.animation.windows_resize.enabled = false;
        c.animation.workspaces.enabled = false;
        c.animation.windows_move = {
            .enabled = true, .duration_ms = 1500, .curve = AnimationCurve::fromEasing(Easing::Linear)};
    });
    View* view = open({REMAP_CLIENT, "fs.moved"}, "fs.moved");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->positionAnimating(); }));
    const wlr_box from = view->floatingUsableArea();
    const int dx = view->layoutTargetX() - from.x, dy = view->layoutTargetY() - from.y;
    const test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "FS-2", "1280x720"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().outputs.size() == 2; }));
    ASSERT_TRUE(compositor->settle(*view));
    ASSERT_EQ(compositor->msg({"window-move-to-output-next"}).status, 0);
    const wlr_box to = view->floatingUsableArea();
    ASSERT_FALSE(wlr_box_equal(&from, &to)) << "still on its output";
    EXPECT_TRUE(view->positionAnimating()) << "the window jumps to its new place";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->positionAnimating(); }, 10000));
    EXPECT_EQ(view->layoutX(), to.x + dx);
    EXPECT_EQ(view->layoutY(), to.y + dy);
}

// A keyboard resize of a window's left or top edge keeps the opposite edge
// where it was, also when the client draws another size than the one
// asked (as a terminal that keeps to whole cells does); a window gliding
// there glides on to the corrected place.
TEST_F(FloatingSizes, AKeyboardResizeOfOneEdgeKeepsTheOppositeEdgeForTheSizeDrawn) {
    struct Case {
        const char* action;
        bool horizontal;
        bool animated;
    };
    const Case cases[] = {
        {"window-modify-width-left", true, false},
        {"window-modify-height-up", false, false},
        {"window-modify-width-left", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.animated ? ", animated" : ""));
        start("", [&](Config& config) {
            if (!c.animated) return;
            const AnimationCurve linear = AnimationCurve::fromEasing(Easing::Linear);
            config.animation.enabled = true;
            config.animation.windows_in.enabled = false;
            config.animation.windows_move = {.enabled = true, .duration_ms = 1500, .curve = linear};
            config.animation.windows_resize = {.enabled = true, .duration_ms = 1500, .curve = linear};
        });
        View* view = open({OWN_SIZE_CLIENT, "fs.cells", "00ff00", "700", "500", "follow", "cells=23"}, "fs.cells");
        ASSERT_TRUE(view);
        ASSERT_TRUE(compositor->settle(*view));
        const wlr_box before = view->geometryBox();
        const int end = c.horizontal ? view->layoutX() + before.width : view->layoutY() + before.height;
        // The size asked: 0.13 of the area more than the window's share of it.
        const wlr_box area = view->floatingUsableArea();
        const int span = c.horizontal ? area.width : area.height;
        const int asked = static_cast<int>(
            std::lround(span * (double(c.horizontal ? before.width : before.height) / span + 0.13)));
        ASSERT_EQ(compositor->msg({c.action, "0.13"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const wlr_box g = view->geometryBox();
            return g.width != before.width || g.height != before.height;
        }));
        if (c.animated) EXPECT_TRUE(view->positionAnimating()) << "the glide ended at the client's commit";
        ASSERT_TRUE(compositor->settle(*view));
        const wlr_box g = view->geometryBox();
        const int drawn = c.horizontal ? g.width : g.height;
        ASSERT_NE(drawn, asked) << "the client drew the size asked";
        const int origin = c.horizontal ? view->layoutX() : view->layoutY();
        EXPECT_EQ(origin + drawn, end) << "origin " << origin << ", drawn " << drawn << ", asked " << asked;
        compositor.reset();
        pids.clear();
    }
}

} // namespace
