// The pointer on a tab bar over a wallpaper that takes input: between two
// tabs, where the wallpaper shows through the bar, a press and the wheel
// still belong to the bar and never reach the wallpaper, which a click
// beside the bar reaches.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <optional>
#include <string>
#include <utility>

#include "pointer_fixture.hpp"
#include "server/scene.hpp"

#include "output/output.hpp"
#include "ui/tab_bar.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

class TabBarsOverLayers : public test::PointerLive {
protected:
    Server& server() { return compositor->server(); }

    // A point of the bar in the gap behind the tab of `view`: the tab's
    // own, though the hit test finds the wallpaper (of the background
    // layer, 0) there and nothing else.
    std::optional<std::pair<double, double>> gapBehind(const View* view) {
        Workspace& workspace = *view->workspace;
        // The bar of the tab shown; the other may keep one that is not drawn.
        wlr_box box{};
        for (View* member : {first, second}) {
            const TabBar* bar = TabPresenter::barOf(member);
            const wlr_box drawn = bar ? bar->layoutBox() : wlr_box{};
            if (!wlr_box_empty(&drawn)) box = drawn;
        }
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const std::optional<TabHit> hit = workspace.tabPresenter->tabAt(x + 0.5, y + 0.5);
                if (!hit || hit->kind != 1 || hit->view != view) continue;
                wlr_surface* surface = nullptr;
                double sx = 0, sy = 0;
                LayerSurface* layer = nullptr;
                if (server().focusManager->viewAt(x + 0.5, y + 0.5, &surface, &sx, &sy, &layer)) continue;
                if (layer && layer->layer() == 0) return std::pair{x + 0.5, y + 0.5};
            }
        return std::nullopt;
    }

    // A point of the wallpaper with nothing above it: no window, no tab bar.
    std::optional<std::pair<double, double>> bareWallpaper() {
        const wlr_box box = first->workspace->group->output.layoutBox();
        for (int y = box.y + 8; y < box.y + box.height; y += 16)
            for (int x = box.x + 8; x < box.x + box.width; x += 16) {
                wlr_surface* surface = nullptr;
                double sx = 0, sy = 0;
                LayerSurface* layer = nullptr;
                if (server().focusManager->viewAt(x, y, &surface, &sx, &sy, &layer) || !layer || layer->layer() != 0)
                    continue;
                if (!first->workspace->tabPresenter->tabAt(x, y)) return std::pair{double(x), double(y)};
            }
        return std::nullopt;
    }

    View* first = nullptr;
    View* second = nullptr;
};

TEST_F(TabBarsOverLayers, BetweenTwoTabsOverAWallpaperTheBarTakesPressesAndTheWheel) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    // Tabs far apart, so that the wallpaper shows between them.
    start("[layout]\nmode = \"scrolling\"\n[appearance.tab_bar]\ntab_gap = 24\n");
    // A wallpaper over the whole output that takes the pointer.
    const std::string wallpaper = dir.file("wallpaper");
    compositor->spawn({LAYER_CLIENT, "wallpaper", "0", "15", "-1", "0", "0", "204060", "0"}, wallpaper);
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(wallpaper).find("configured") != std::string::npos; }));
    auto openFoot = [&](const std::string& appId) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=500x400"});
    };
    first = openFoot("tab-one");
    second = openFoot("tab-two");
    ASSERT_TRUE(first && second);
    for (const char* action : {"window-consume-left", "column-toggle-tabbed"})
        ASSERT_EQ(compositor->msg({action}).status, 0) << action;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    ASSERT_NE(first->workspace, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return gapBehind(first).has_value(); }))
        << "no gap between the tabs over the wallpaper";

    // The gap behind the first tab belongs to it; each step starts from
    // the tab the group shows.
    struct Step {
        const char* what;
        int wheel; // 0: a left click
        View* focused;
    };
    const Step steps[] = {
        {"a left click", 0, first},
        {"a wheel notch down", 1, second},
        {"a wheel notch up", -1, first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::optional<std::pair<double, double>> gap = gapBehind(first);
        ASSERT_TRUE(gap) << "no gap between the tabs over the wallpaper";
        cursor().warpTo(gap->first, gap->second);
        if (step.wheel == 0) {
            mouse->button(BTN_LEFT, true);
            mouse->button(BTN_LEFT, false);
        } else {
            mouse->axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 15.0 * step.wheel, 120 * step.wheel,
                        WL_POINTER_AXIS_SOURCE_WHEEL);
        }
        EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == step.focused; }, 10000));
    }
    // A right click on the bare wallpaper reaches it after whatever the
    // steps would have sent it: once it is there, nothing came before it.
    const std::optional<std::pair<double, double>> bare = bareWallpaper();
    ASSERT_TRUE(bare) << "no bare wallpaper";
    cursor().warpTo(bare->first, bare->second);
    mouse->button(BTN_RIGHT, true);
    mouse->button(BTN_RIGHT, false);
    const std::string marker = "pointer button " + std::to_string(BTN_RIGHT) + " 0";
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(wallpaper).find(marker) != std::string::npos; }, 10000));
    const std::string report = test::readFile(wallpaper);
    EXPECT_EQ(report.find("pointer button " + std::to_string(BTN_LEFT)), std::string::npos) << report;
    EXPECT_EQ(report.find("pointer axis"), std::string::npos) << report;
}

} // namespace
