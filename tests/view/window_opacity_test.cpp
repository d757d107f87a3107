// A window's opacity as the screen shows it, read from grim screenshots: the
// opacity its rules give it after its client maps it again, the borders
// drawn at the window's opacity when it changes, and a fullscreen window
// drawn opaque over its backdrop and translucent again when it leaves.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;

namespace {

class WindowOpacity : public ::testing::Test {
protected:
    static constexpr uint32_t kWhite = 0xffffff;
    static constexpr uint32_t kGreen = 0x00ff00; // what the remap client draws

    // The colour `top` drawn at `alpha` over `below`.
    static uint32_t blend(uint32_t top, uint32_t below, double alpha) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            const double a = (top >> shift) & 0xff, b = (below >> shift) & 0xff;
            out |= static_cast<uint32_t>(std::lround(a * alpha + b * (1.0 - alpha))) << shift;
        }
        return out;
    }

    // Whether two colours differ by at most a few steps on each channel.
    static bool near(uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 4) return false;
        return true;
    }

    // `rules` is TOML (window rules) loaded with the animations off; the
    // backdrop is white and windows have no borders, corners or shadows
    // unless `tune` gives them.
    void start(const std::string& rules, const std::function<void(Config&)>& tune = {}) {
        if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
        dir.write("rules.toml", rules);
        const std::string file = dir.file("rules.toml");
        compositor = std::make_unique<LiveCompositor>([&] {
            test::loadConfigWithoutAnimations(file);
            Config& c = configStore().config;
            c.colors.backdrop = rgba(0xffffffff);
            c.appearance.border_width = 0;
            c.appearance.outer_border_width = 0;
            c.appearance.corner_radius = 0;
            c.appearance.shadow.enabled = false;
            if (tune) tune(c);
        });
    }

    // A remap client mapped and drawn; its lines go to `<appId>.out`.
    View* openRemap(const std::string& appId) {
        pids[appId] = compositor->spawn({REMAP_CLIENT, appId}, dir.file(appId + ".out"));
        View* view = nullptr;
        if (!compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) != nullptr; }))
            return nullptr;
        return compositor->drawn(*view) ? view : nullptr;
    }

    // SIGUSR1 to the remap client, until its window is mapped as asked and,
    // mapped, drawn.
    bool toggleMapping(const std::string& appId, View& view, bool mapped) {
        ::kill(pids[appId], SIGUSR1);
        if (!compositor->dispatchUntil([&] { return view.mapped == mapped; })) return false;
        return !mapped || compositor->drawn(view);
    }

    // Until a screenshot shows about `colour` at the point.
    bool shows(int x, int y, uint32_t colour, uint32_t* seen = nullptr) {
        return test::screenshotShows(
            *compositor,
            [&](const Image& image) {
                if (seen) *seen = image.at(x, y);
                return near(image.at(x, y), colour);
            },
            10000);
    }

    test::TempDir dir{"brivel-opacity"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// The rules' opacity holds for a window its client unmaps and maps again,
// whether the rule matches at the opening, only once the window is focused
// or only while it is floating; a rule for unfocused windows leaves the
// focused new window opaque.
TEST_F(WindowOpacity, AWindowMappedAgainIsDrawnAtItsRuleOpacity) {
    struct Case {
        const char* name;
        const char* match;
        LayoutMode mode;
        double focused; // the opacity the focused window is drawn at
    };
    const Case cases[] = {
        {"always", "", LayoutMode::Scrolling, 0.5},
        {"focused", "match.is_focused = true\n", LayoutMode::Scrolling, 0.5},
        {"floating", "match.is_floating = true\n", LayoutMode::Stacking, 0.5},
        {"unfocused", "match.is_focused = false\n", LayoutMode::Scrolling, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(std::string("[[window_rule]]\nmatch.app_id = \"^op\\\\.remap$\"\n") + c.match + "opacity = 0.5\n",
              [&](Config& config) { config.layout.mode = c.mode; });
        View* view = openRemap("op.remap");
        ASSERT_TRUE(view);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
        const wlr_box g = view->geometryBox();
        const int x = view->layoutX() + g.width / 2, y = view->layoutY() + g.height / 2;
        const uint32_t drawn = blend(kGreen, kWhite, c.focused);
        uint32_t seen = 0;
        EXPECT_TRUE(shows(x, y, drawn, &seen)) << "first mapping: " << std::hex << seen;

        ASSERT_TRUE(toggleMapping("op.remap", *view, false));
        ASSERT_TRUE(toggleMapping("op.remap", *view, true));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
        const wlr_box again = view->geometryBox();
        const int ax = view->layoutX() + again.width / 2, ay = view->layoutY() + again.height / 2;
        EXPECT_TRUE(shows(ax, ay, drawn, &seen)) << "mapped again: " << std::hex << seen;
        compositor.reset();
        pids.clear();
    }
}

// A rule that draws unfocused windows translucent draws their borders so
// too: the window that loses focus and the one that gains it have their
// borders at their new opacity as soon as the focus moves.
TEST_F(WindowOpacity, TheBordersFollowTheOpacityTheFocusGivesTheWindows) {
    constexpr uint32_t kFocused = 0xff0000, kUnfocused = 0x0000ff;
    start("[[window_rule]]\nmatch.is_focused = false\nopacity = 0.7\n", [](Config& c) {
        c.layout.mode = LayoutMode::Scrolling;
        c.appearance.border_width = 4;
        c.colors.border.focused = rgba(0xff0000ff);
        c.colors.border.unfocused = rgba(0x0000ffff);
    });
    View* left = openRemap("op.left");
    ASSERT_TRUE(left);
    View* right = openRemap("op.right");
    ASSERT_TRUE(right);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == right; }));
    ASSERT_TRUE(compositor->settle(*left) && compositor->settle(*right));
    // A pixel of the border, two pixels left of the window's content.
    auto border = [](const View* view) {
        return std::pair{view->layoutX() + view->geometryBox().x - 2,
                         view->layoutY() + view->geometryBox().y + view->geometryBox().height / 2};
    };
    const uint32_t dim = blend(kUnfocused, kWhite, 0.7);
    uint32_t seen = 0;
    auto [lx, ly] = border(left);
    auto [rx, ry] = border(right);
    EXPECT_TRUE(shows(lx, ly, dim, &seen)) << "the unfocused border: " << std::hex << seen;
    EXPECT_TRUE(shows(rx, ry, kFocused, &seen)) << "the focused border: " << std::hex << seen;

    ASSERT_EQ(compositor->msg({"window-focus-left"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == left; }));
    ASSERT_TRUE(compositor->settle(*left) && compositor->settle(*right));
    std::tie(lx, ly) = border(left);
    std::tie(rx, ry) = border(right);
    EXPECT_TRUE(shows(lx, ly, kFocused, &seen)) << "the border that gained focus: " << std::hex << seen;
    EXPECT_TRUE(shows(rx, ry, dim, &seen)) << "the border that lost focus: " << std::hex << seen;
}

// A translucent window made fullscreen is drawn opaque over its backdrop,
// and translucent again once it leaves fullscreen.
TEST_F(WindowOpacity, AFullscreenWindowIsOpaqueOverItsBackdropAndTranslucentAfter) {
    start("[[window_rule]]\nmatch.app_id = \"^op\\\\.full$\"\nopacity = 0.8\n",
          [](Config& c) { c.layout.mode = LayoutMode::Stacking; });
    View* view = openRemap("op.full");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    const uint32_t translucent = blend(kGreen, kWhite, 0.8);
    auto middle = [&] {
        const wlr_box g = view->geometryBox();
        return std::pair{view->layoutX() + g.width / 2, view->layoutY() + g.height / 2};
    };
    uint32_t seen = 0;
    auto [x, y] = middle();
    EXPECT_TRUE(shows(x, y, translucent, &seen)) << "floating: " << std::hex << seen;

    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->currentFullscreen(); }));
    ASSERT_TRUE(compositor->drawn(*view));
    std::tie(x, y) = middle();
    EXPECT_TRUE(shows(x, y, kGreen, &seen)) << "fullscreen: " << std::hex << seen;

    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->currentFullscreen(); }));
    ASSERT_TRUE(compositor->drawn(*view));
    std::tie(x, y) = middle();
    EXPECT_TRUE(shows(x, y, translucent, &seen)) << "back from fullscreen: " << std::hex << seen;
}

} // namespace
