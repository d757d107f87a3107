// Floating windows and their surroundings as clients and panels change
// them: a size the client picks itself is kept, a client larger than the
// usable area is asked to fit it and keeps its own size when it insists, a
// window snapped into a region follows a
// panel that takes part of the area, and a window's menus learn their
// output's scale and get the blur the window's rules ask for.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kClientRed = 0xff0000, kDockBlue = 0x0000ff;

class FloatingClients : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("config.toml", configText());
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfig(file.c_str()); });
    }

    virtual std::string configText() const = 0;

    // Starts an own_size_client and waits for its window; `out` gets its lines.
    View* openOwnSize(const std::vector<std::string>& args, const std::string& out, pid_t* pid = nullptr) {
        std::vector<std::string> argv{OWN_SIZE_CLIENT};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t started = compositor->spawn(argv, out);
        if (pid) *pid = started;
        View* view = nullptr;
        compositor->dispatchUntil([&] { return (view = compositor->mappedView(args.front())) != nullptr; });
        return view;
    }

    bool sizeIs(const View* view, int width, int height, int timeoutMs = 20000) {
        return compositor->dispatchUntil(
            [&] { return view->geometryBox().width == width && view->geometryBox().height == height; }, timeoutMs);
    }

    test::TempDir dir{"brivel-floating"};
    std::unique_ptr<LiveCompositor> compositor;
};

class ClientSizes : public FloatingClients {
    std::string configText() const override {
        return R"([layout]
mode = "scrolling"

[[window_rule]]
match.app_id = "^picky$"
default_floating = true
default_floating_size_px = { width = 400, height = 300 }
)";
    }
};

// The window follows the size it is configured to, then picks one of its
// own; configures that follow (here: losing the focus to another window)
// carry the size it picked, not the one the compositor asked for earlier.
TEST_F(ClientSizes, AFloatingClientKeepsTheSizeItPicked) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    const std::string out = dir.file("picky");
    pid_t pid = 0;
    View* view = openOwnSize({"picky", "ff0000", "200", "200", "follow", "then=520x360"}, out, &pid);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    ASSERT_TRUE(sizeIs(view, 400, 300));
    ASSERT_EQ(::kill(pid, SIGUSR1), 0);
    ASSERT_TRUE(sizeIs(view, 520, 360));
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return view->scheduledSize() == std::pair<int32_t, int32_t>{520, 360}; }));

    View* other = compositor->openFocused({"foot"});
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return test::readFile(out).rfind("configure 520 360") != std::string::npos;
    })) << test::readFile(out);
    // A configure of another size sent after it would have reached the
    // client before the one of a round trip.
    ASSERT_TRUE(compositor->caughtUp(*view));
    EXPECT_EQ(view->geometryBox().width, 520);
    EXPECT_EQ(view->geometryBox().height, 360);
    EXPECT_EQ(test::readFile(out).find("configure 400 300", test::readFile(out).find("size 520 360")),
              std::string::npos)
        << test::readFile(out);
}

class OversizedClient : public FloatingClients {
    std::string configText() const override {
        return R"([layout]
mode = "stacking"
)";
    }
};

// A window larger than the usable area of a stacking workspace is asked to
// shrink to fit it when it is placed; a client that draws its own size all
// the same keeps it, drawn whole over a panel of the bottom layer, and the
// window keeps its grab margin on the area.
TEST_F(OversizedClient, AClientLargerThanTheUsableAreaIsAskedToFitAndKeepsItsOwnSize) {
    compositor->spawn({LAYER_CLIENT, "dock", "1", "14", "60", "0", "60", "0000ff", "0"});
    Output& output = *compositor->server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().height == 720 - 60; }));
    const std::string out = dir.file("huge");
    View* view = openOwnSize({"huge", "ff0000", "2000", "1200"}, out);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    ASSERT_TRUE(sizeIs(view, 2000, 1200));
    const wlr_box area = output.usableArea();
    // Asked for a size that fits, which it does not take.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        std::istringstream lines(test::readFile(out));
        for (std::string line; std::getline(lines, line);) {
            int w = 0, h = 0;
            if (std::sscanf(line.c_str(), "configure %d %d", &w, &h) == 2 && w > 0 && h > 0 && w <= area.width &&
                h <= area.height)
                return true;
        }
        return false;
    })) << test::readFile(out);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return view->scheduledSize() == std::pair<int32_t, int32_t>{2000, 1200}; }));
    const int x = view->layoutTargetX(), y = view->layoutTargetY();
    EXPECT_LE(x, area.x + area.width - 75);
    EXPECT_LE(y, area.y + area.height - 75);
    EXPECT_GE(x + 2000, area.x + 75);
    EXPECT_GE(y + 1200, area.y + 75);
    // Drawn whole: over the dock where it reaches, not cut at the area.
    EXPECT_TRUE(test::screenshotShows(*compositor, [&](const Image& shot) {
        return shot.at(std::max(x, 0) + 5, 690) == kClientRed && shot.at(1275, 690) == kClientRed;
    })) << "the window is cut at the usable area";
}

class SnappedWindows : public FloatingClients {
    std::string configText() const override { return "[layout]\nmode = \"stacking\"\n"; }
};

// A window snapped to the left half moves and shrinks with the area when
// a panel takes the top of the output.
TEST_F(SnappedWindows, ASnappedWindowFollowsWhenWaybarShrinksTheUsableArea) {
    for (const char* program : {"foot", "waybar", "dbus-run-session"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    if (!fs::exists("/etc/machine-id")) GTEST_SKIP() << "waybar's D-Bus session needs /etc/machine-id";
    View* view = compositor->openFocused({"foot"});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(compositor->msg({"window-set-region", "left"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->regionActive(); }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().height == view->regionBox().height; }));
    const wlr_box before = view->regionBox();

    const std::string config = dir.file("waybar.json");
    const std::string style = dir.file("waybar.css");
    std::ofstream(config) << R"({"layer":"top","position":"top","height":30,"modules-left":["clock"]})";
    std::ofstream(style) << "window#waybar { background: #0000ff; }";
    compositor->spawn({"dbus-run-session", "waybar", "-c", config, "-s", style});
    Output& output = *compositor->server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().y == 30; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        return view->layoutTargetY() == before.y + 30 && view->geometryBox().height == before.height - 30;
    })) << view->layoutTargetY()
        << " " << view->geometryBox().height << " from " << before.y << " " << before.height;
    EXPECT_TRUE(view->regionActive());
    EXPECT_EQ(view->layoutTargetX(), before.x);
    EXPECT_EQ(view->geometryBox().width, before.width);
}

class WindowMenus : public FloatingClients {
    std::string configText() const override {
        return R"([layout]
mode = "scrolling"

[appearance.blur]
enabled = true
optimized = false

[[window_rule]]
match.app_id = "^frosted$"
blur_popups = true
)";
    }

protected:
    // Starts the menu client and waits until its menu is drawn.
    View* openMenus(const std::string& appId, const std::string& out, pid_t* pid = nullptr) {
        const pid_t started = compositor->spawn({MENU_CLIENT, appId, "translucent"}, out);
        if (pid) *pid = started;
        View* view = nullptr;
        compositor->dispatchUntil([&] {
            view = compositor->mappedView(appId);
            return view && test::readFile(out).find("mapped\n") != std::string::npos;
        });
        return view;
    }
};

// A menu opening on a scale-2 output is told the scale before it draws.
TEST_F(WindowMenus, AMenuIsToldItsOutputsScaleBeforeItDraws) {
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    Output& output = *compositor->server().outputs.front();
    ASSERT_EQ(
        compositor->run({"timeout", "20", "wlr-randr", "--output", output.wlrOutput->name, "--scale", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.wlrOutput->scale == 2.0f; }));
    const std::string out = dir.file("menus");
    ASSERT_NE(openMenus("menus", out), nullptr);
    const std::string text = test::readFile(out);
    const size_t told = text.find("menu scale 2\n");
    ASSERT_NE(told, std::string::npos) << text;
    EXPECT_LT(told, text.find("menu drawn\n")) << text;
}

// The menu lies half-transparent across the edge between the window's
// blue and yellow halves: without blur the edge shows through sharp, with
// the rules' popup blur it is smeared.
TEST_F(WindowMenus, APopupBlurRuleBlursWhatLiesBehindTheMenu) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    struct Case {
        const char* appId;
        bool blurred;
    };
    for (const Case& c : {Case{"plain", false}, Case{"frosted", true}}) {
        SCOPED_TRACE(c.appId);
        const std::string out = dir.file(c.appId);
        pid_t pid = 0;
        View* view = openMenus(c.appId, out, &pid);
        ASSERT_NE(view, nullptr);
        auto at = [&](const Image& shot, int x, int y) {
            return shot.at(view->layoutX() + x, view->layoutY() + y);
        };
        // Four pixels left of the edge, inside the menu: white at half alpha
        // over blue, 0x8080ff when sharp.
        EXPECT_TRUE(test::screenshotShows(*compositor,
                                          [&](const Image& shot) {
                                              if (at(shot, 60, 200) != 0x0000ff) return false;
                                              const uint32_t seen = at(shot, 196, 60);
                                              const int red = int(seen >> 16);
                                              return c.blurred ? red > 0x90
                                                               : std::abs(red - 0x80) <= 2 && (seen & 0xff) >= 0xfd;
                                          }))
            << std::hex << at(test::grimShot(*compositor), 196, 60);
        compositor->stop(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(c.appId) == nullptr; }));
    }
}

} // namespace
