// Windows on a workspace that is not shown: their clients are told they are
// suspended and get no frame callbacks, unless a window rule keeps them
// rendering, in which case the callbacks keep coming at the output's rate.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "live_compositor.hpp"

#include "config/config_store.hpp"
#include "server/background_render.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

TEST(BackgroundRenderInterval, IsTheFrameTimeRoundedToTheNearestMillisecond) {
    struct Case {
        int32_t refreshMhz;
        uint32_t ms;
    };
    const Case cases[] = {
        {60000, 17}, {59940, 17},  {144000, 7}, {120000, 8}, {165000, 6},
        {30000, 33}, {1000, 1000}, {0, 16},     {-5, 16},    {2000000000, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(backgroundRenderIntervalMs(c.refreshMhz), c.ms) << c.refreshMhz;
}

constexpr const char* kBackgroundRules = R"([[window_rule]]
match.app_id = "^busy$"
background_render = true
)";

// What a background_client has reported so far.
struct ClientLog {
    int frames = 0;
    int suspended = -1;
};

ClientLog readLog(const std::string& path) {
    ClientLog log;
    std::istringstream lines(test::readFile(path));
    for (std::string line; std::getline(lines, line);) {
        if (line == "frame") ++log.frames;
        if (line.rfind("suspended ", 0) == 0) log.suspended = line.back() == '1';
    }
    return log;
}

class BackgroundRender : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("rules.toml", kBackgroundRules);
        const std::string file = dir.file("rules.toml");
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
    }

    View* open(const std::string& appId) {
        compositor->spawn({BACKGROUND_CLIENT, appId}, logOf(appId));
        View* view = nullptr;
        compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) && frames(appId) > 0; });
        return view;
    }

    std::string logOf(const std::string& appId) const { return compositor->dir().file(appId + ".log"); }
    int frames(const std::string& appId) const { return readLog(logOf(appId)).frames; }
    bool toldSuspended(const std::string& appId, bool value) const {
        return readLog(logOf(appId)).suspended == static_cast<int>(value);
    }

    // The frame callbacks each client gets in one second.
    std::pair<int, int> framesPerSecond(const std::string& first, const std::string& second) {
        const int a = frames(first), b = frames(second);
        compositor->dispatch(1000);
        return {frames(first) - a, frames(second) - b};
    }

    void reload(const std::string& text) { ASSERT_EQ(compositor->reloadWith(text), ""); }

    test::TempDir dir{"brivel-background"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(BackgroundRender, AHiddenWindowIsSuspendedUnlessARuleKeepsItRendering) {
    View* busy = open("busy");
    View* idle = open("idle");
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(busy->rendersInBackground());
    EXPECT_FALSE(idle->rendersInBackground());
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return toldSuspended("busy", false) && toldSuspended("idle", false); }));

    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !busy->presented() && !idle->presented(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("idle", true); }, 10000));
    EXPECT_FALSE(busy->suspended());
    EXPECT_TRUE(idle->suspended());
    // Both clients have read what they were sent before the count begins.
    ASSERT_TRUE(compositor->roundTrip(*busy) && compositor->roundTrip(*idle));
    // The headless output has no refresh rate: a frame every 16 ms, some
    // lost to a loaded machine; the suspended window gets none.
    auto [busyFrames, idleFrames] = framesPerSecond("busy", "idle");
    EXPECT_GE(busyFrames, 20);
    EXPECT_LE(busyFrames, 70);
    EXPECT_LE(idleFrames, 1);

    // Shown again, the suspended window is told so and draws again.
    ASSERT_EQ(compositor->msg({"workspace-switch", "1"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("idle", false); }, 10000));
    const int before = frames("idle");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return frames("idle") > before + 5; }, 10000));
    EXPECT_FALSE(toldSuspended("busy", true));
}

TEST_F(BackgroundRender, TakingTheRuleAwaySuspendsTheHiddenWindow) {
    View* busy = open("busy");
    ASSERT_NE(busy, nullptr);
    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !busy->presented(); }));
    // The suspension sync queued by the switch has run and the client has
    // read all it was sent.
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->roundTrip(*busy));
    EXPECT_FALSE(toldSuspended("busy", true));
    reload("");
    EXPECT_FALSE(busy->rendersInBackground());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("busy", true); }, 10000));
    ASSERT_TRUE(compositor->roundTrip(*busy));
    auto [busyFrames, unused] = framesPerSecond("busy", "busy");
    EXPECT_LE(busyFrames, 1);
    // The rule coming back wakes it while it is still hidden.
    reload(kBackgroundRules);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("busy", false); }, 10000));
    const int before = frames("busy");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return frames("busy") > before + 10; }, 10000));
}

TEST_F(BackgroundRender, TheOverviewWakesTheHiddenWindowsItShowsLive) {
    View* idle = open("idle");
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("idle", true); }, 10000));

    // Its card mirrors it live: it is told so and draws while the overview is open.
    ASSERT_EQ(compositor->msg({"overview-open"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("idle", false); }, 10000));
    EXPECT_FALSE(idle->presented());
    const int before = frames("idle");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return frames("idle") > before + 5; }, 10000));

    ASSERT_EQ(compositor->msg({"overview-close"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldSuspended("idle", true); }, 10000));
}

// A tiled window whose opening waits, hidden, for its layout to place it is
// never told it is suspended on its way in: its client draws its first
// frames at once.
TEST(DeferredOpenings, AWindowWaitingForItsLayoutIsNotSuspended) {
    LiveCompositor compositor([] {
        Config& c = configStore().config;
        c.animation.enabled = true;
        c.layout.mode = LayoutMode::Scrolling;
    });
    for (const std::string appId : {"first", "second", "third"}) {
        SCOPED_TRACE(appId);
        const std::string log = compositor.dir().file(appId + ".log");
        compositor.spawn({BACKGROUND_CLIENT, appId}, log);
        View* view = nullptr;
        ASSERT_TRUE(compositor.dispatchUntil(
            [&] { return (view = compositor.mappedView(appId)) && view->presented() && readLog(log).frames > 5; }));
        ASSERT_TRUE(view->tiled);
        EXPECT_EQ(test::readFile(log).find("suspended 1"), std::string::npos) << test::readFile(log);
        EXPECT_FALSE(view->suspended());
    }
}

} // namespace
