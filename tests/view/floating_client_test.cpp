// Floating windows and their surroundings as clients and panels change
// them: a size the client picks itself is kept, a client larger than the
// usable area is clipped to it, a window snapped into a region follows a
// panel that takes part of the area, and a window's menus learn their
// output's scale and get the blur the window's rules ask for.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "live_compositor.hpp"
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
        return compositor->dispatchUntil([&] {
            return view->geometryBox().width == width && view->geometryBox().height == height;
        }, timeoutMs);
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
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        return view->scheduledSize() == std::pair<int32_t, int32_t>{520, 360};
    }));

    View* other = compositor->openFocused({"foot"});
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).rfind("configure 520 360") != std::string::npos; }))
        << test::readFile(out);
    compositor->dispatch(300);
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

// A window larger than the usable area is drawn only inside it: a panel of
// the bottom layer, which windows would cover, stays in sight below it.
TEST_F(OversizedClient, AClientLargerThanTheUsableAreaIsClippedToIt) {
    compositor->spawn({LAYER_CLIENT, "dock", "1", "14", "60", "0", "60", "0000ff", "0"});
    Output& output = *compositor->server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().height == 720 - 60; }));
    View* view = openOwnSize({"huge", "ff0000", "2000", "1200"}, dir.file("huge"));
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    ASSERT_TRUE(sizeIs(view, 2000, 1200));
    EXPECT_TRUE(test::screenshotShows(*compositor, [](const Image& shot) {
        return shot.at(640, 300) == kClientRed && shot.at(640, 690) == kDockBlue && shot.at(5, 690) == kDockBlue &&
               shot.at(1275, 690) == kDockBlue;
    })) << "the window covers the dock";
    const wlr_box area = output.usableArea();
    const auto [width, height] = view->scheduledSize();
    EXPECT_LE(width, area.width);
    EXPECT_LE(height, area.height);
}

} // namespace
