// Animation effect programs seen in grim screenshots of real terminals: the
// configured effect of a window's opening, move and close, the close
// snapshot's copy of the title bar, the workspaces' effect over a sliding
// switch, and the "reveal" switch that blends the outgoing workspace into
// the incoming one.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/close_snapshot.hpp"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr uint32_t kBackdrop = 0xffffff;
constexpr uint32_t kTerminal = 0x2040c0;
constexpr uint32_t kGreen = 0x00ff00;
constexpr uint32_t kTitle = 0xc02020;

// Draws the window's own alpha in pure green.
constexpr char kTintShader[] =
    "vec4 animation(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(0.0, c.a, 0.0, c.a); }\n";

// The outgoing workspace above the middle, the incoming one below it, and a
// stripe at the left edge that is green while the switch runs forwards
// along a vertical axis.
constexpr char kRevealShader[] = R"(uniform vec2 brivel_workspace_axis;
vec4 animation(vec2 uv) {
    if (uv.x < 0.05) {
        bool forwardVertical = brivel_workspace_axis.x == 0.0 && brivel_workspace_axis.y > 0.5;
        return forwardVertical ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);
    }
    return uv.y < 0.5 ? brivel_sample(uv) : brivel_sample_incoming(uv);
}
)";

// Long, linear timelines, so that frames in the middle are easy to catch on
// a loaded machine; nothing else drawn but the window.
std::string configWith(const std::string& extra, const std::string& mode) {
    return "[layout]\nmode = \"" + mode + R"("
[appearance]
border_width = 0
outer_border_width = 0
corner_radius = 0
[appearance.shadow]
enabled = false
[colors]
backdrop = "#ffffff"
[animation]
enabled = true
[effects.preset.tint]
kind = "animation"
shader = "tint.frag"
[effects.preset.blend]
kind = "animation"
shader = "reveal.frag"
)" + extra;
}

// Red over anything lighter, as a red picture fading over white is.
bool reddish(uint32_t c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return r - g > 50 && r - b > 50;
}

// A slow "reveal" switch through the preset of that name.
std::string revealWith(const std::string& effect) {
    return "[animation.workspaces]\nduration_ms = 6000\ncurve = \"linear\"\nstyle = \"reveal\"\neffect = \"" + effect +
           "\"\n";
}

std::vector<std::string> foot(const std::string& appId, const std::string& csd = "client") {
    return {"foot",
            "-a",
            appId,
            "-o",
            "csd.preferred=" + csd,
            "-o",
            "main.initial-window-size-pixels=600x400",
            "-o",
            "colors-dark.background=2040c0"};
}

class PresentationEffects : public ::testing::Test {
protected:
    void start(const std::string& extra, const std::string& mode = "stacking") {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("tint.frag", kTintShader);
        dir.write("reveal.frag", kRevealShader);
        dir.write("red.frag", "vec4 window(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }\n");
        dir.write("ring.frag", "vec4 border(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
        dir.write("half.frag", "vec4 animation(vec2 uv) { return uv.x < 0.5 ? brivel_sample(uv) : vec4(0.0); }\n");
        dir.write("config.toml", configWith(extra, mode));
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfig(file.c_str()); });
    }

    View* open(const std::string& appId, const std::string& csd = "client") {
        pids[appId] = compositor->spawn(foot(appId, csd));
        if (!compositor->dispatchUntil([&] { return compositor->mappedView(appId) != nullptr; })) return nullptr;
        View* view = compositor->mappedView(appId);
        compositor->dispatchUntil([&] { return view->geometryBox().width > 0; });
        return view;
    }

    bool seen(const std::function<bool(const test::Image&)>& wanted, int timeoutMs = 20000) {
        return test::screenshotShows(*compositor, wanted, timeoutMs);
    }

    void close(const std::string& appId) {
        compositor->kill(pids[appId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->mappedView(appId); }));
    }

    // The centre of the window's box in layout coordinates.
    static std::pair<int, int> centre(const View* view) {
        const wlr_box g = view->geometryBox();
        return {view->layoutX() + g.width / 2, view->layoutY() + g.height / 2};
    }

    test::TempDir dir{"brivel-presentation-effects"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// The effect of each lifecycle event draws the window while that animation
// runs, and only then.
TEST_F(PresentationEffects, AConfiguredEffectDrawsTheOpeningTheMoveAndTheClose) {
    start(R"([animation.windows_in]
enabled = true
duration_ms = 8000
curve = "linear"
effect = "tint"
[animation.windows_out]
enabled = true
duration_ms = 8000
curve = "linear"
effect = "tint"
[animation.windows_move]
enabled = true
duration_ms = 8000
curve = "linear"
effect = "tint"
)");
    View* view = open("fx.life");
    ASSERT_TRUE(view);
    auto [cx, cy] = centre(view);
    // Opening: green while it runs, the terminal once it ended.
    ASSERT_TRUE(seen([&](const test::Image& i) { return view->fade.running && i.at(cx, cy) == kGreen; }));
    EXPECT_TRUE(view->fadeComposited());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->fade.running; }, 20000));
    ASSERT_TRUE(seen([&](const test::Image& i) { return i.at(cx, cy) == kTerminal; }));

    // A move: green on the way, the terminal where it lands.
    const wlr_box g = view->geometryBox();
    const int toX = view->layoutX() + 200, toY = view->layoutY() + 100;
    view->animateTo(toX, toY);
    ASSERT_TRUE(view->positionAnimating());
    ASSERT_TRUE(seen([&](const test::Image& i) {
        const int x = int(std::lround(view->positionX.current)) + g.width / 2;
        const int y = int(std::lround(view->positionY.current)) + g.height / 2;
        return view->positionAnimating() && i.at(x, y) == kGreen;
    }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->positionAnimating(); }, 20000));
    std::tie(cx, cy) = centre(view);
    ASSERT_TRUE(seen([&](const test::Image& i) { return i.at(cx, cy) == kTerminal; }));

    // The close snapshot is drawn by the effect until it is reaped.
    close("fx.life");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    EXPECT_TRUE(seen(
        [&](const test::Image& i) { return !compositor->server().closeSnapshots.empty() && i.at(cx, cy) == kGreen; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().closeSnapshots.empty(); }, 20000));
    EXPECT_TRUE(seen([&](const test::Image& i) { return i.at(cx, cy) == kBackdrop; }));
}

// The move effect also draws the tiles that the layout motion carries: the
// first tile of a dwindle layout, halved when a second window opens.
TEST_F(PresentationEffects, TheMoveEffectDrawsTheTilesOfALayoutMotion) {
    start(R"([animation.windows_in]
enabled = false
[animation.windows_move]
enabled = true
duration_ms = 8000
curve = "linear"
effect = "tint"
[animation.windows_resize]
enabled = true
duration_ms = 8000
curve = "linear"
)",
          "dwindle");
    View* first = open("fx.first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(compositor->settle(*first->workspace));
    ASSERT_TRUE(seen([&](const test::Image& i) {
        auto [cx, cy] = centre(first);
        return i.at(cx, cy) == kTerminal;
    }));
    ASSERT_TRUE(open("fx.second"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return first->layoutMotionActive(); }));
    // Green inside the box the tile is shown in while the motion runs.
    EXPECT_TRUE(seen([&](const test::Image& i) {
        const wlr_box box = first->presentedBox;
        return first->layoutMotionActive() && i.at(box.x + box.width / 4, box.y + box.height / 2) == kGreen;
    }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !first->layoutMotionActive(); }, 30000));
    EXPECT_TRUE(seen([&](const test::Image& i) {
        const wlr_box box = first->presentedBox;
        return i.at(box.x + box.width / 4, box.y + box.height / 2) == kTerminal;
    }));
}

// A configured opening effect draws the opening by itself: the style's
// motion (a pop-in from a smaller size here) stays off, and the style "none"
// does not keep the effect from running.
TEST_F(PresentationEffects, AConfiguredOpeningEffectDrawsTheOpeningWithoutTheStylesMotion) {
    for (const char* style : {"popin", "none"}) {
        SCOPED_TRACE(style);
        start(std::string("[animation.windows_in]\nenabled = true\nduration_ms = 8000\ncurve = \"linear\"\n"
                          "effect = \"tint\"\nscale = 0.5\nstyle = \"") +
              style + "\"\n");
        if (IsSkipped()) return;
        View* view = open("fx.opening");
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->fade.running);
        EXPECT_TRUE(view->fadeComposited());
        EXPECT_EQ(view->openingScale, 1.0);
        EXPECT_EQ(view->openingOffset, 0);
        const wlr_box g = view->geometryBox();
        EXPECT_EQ(view->presentedBox.width, g.width);
        EXPECT_EQ(view->presentedBox.height, g.height);
        auto [cx, cy] = centre(view);
        EXPECT_TRUE(seen([&](const test::Image& i) { return view->fade.running && i.at(cx, cy) == kGreen; }));
        compositor.reset();
        pids.clear();
    }
}

TEST_F(PresentationEffects, TheCloseSnapshotShowsTheTitleBarAsItWas) {
    start(R"([appearance.title_bar]
mode = "negotiated"
height = 28
[colors.title_bar]
background = "#c02020"
background_unfocused = "#c02020"
[animation.windows_out]
enabled = true
duration_ms = 10000
curve = "linear"
style = "slide"
)");
    View* view = open("fx.titled", "server");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->ssdFrame && view->titleBarHeight() == 28; }));
    // Where the middle of the title bar is once the window has settled.
    int x = 0, titleY = 0;
    ASSERT_TRUE(seen([&](const test::Image& i) {
        const wlr_box g = view->geometryBox();
        x = view->layoutX() + g.width / 2;
        titleY = view->layoutY() - 14;
        return i.at(x, titleY) == kTitle;
    }));

    close("fx.titled");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    // The slide carries the bar down with the content while it fades: a
    // frame in the middle shows the bar's red below where it was.
    EXPECT_TRUE(seen([&](const test::Image& i) {
        if (compositor->server().closeSnapshots.empty()) return false;
        for (int dy = 20; dy < 100; ++dy)
            if (reddish(i.at(x, titleY + dy))) return true;
        return false;
    }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().closeSnapshots.empty(); }, 30000));
    EXPECT_TRUE(seen([&](const test::Image& i) { return i.at(x, titleY) == kBackdrop; }));
}

TEST_F(PresentationEffects, TheCloseSnapshotKeepsTheWindowEffect) {
    start(R"([effects]
in_capture = true
window = "red"
[effects.preset.red]
kind = "window"
shader = "red.frag"
[animation.windows_out]
enabled = true
duration_ms = 10000
curve = "linear"
)");
    View* view = open("fx.red");
    ASSERT_TRUE(view);
    auto [cx, cy] = centre(view);
    ASSERT_TRUE(seen([&](const test::Image& i) {
        std::tie(cx, cy) = centre(view);
        return i.at(cx, cy) == 0xff0000;
    }));
    close("fx.red");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    // The remains are red rather than the terminal's blue.
    EXPECT_TRUE(seen(
        [&](const test::Image& i) { return !compositor->server().closeSnapshots.empty() && reddish(i.at(cx, cy)); }));
}

// Green over anything, as a green picture fading over white is.
bool greenish(uint32_t c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return g - r > 50 && g - b > 50;
}

// The border effect goes on drawing the ring of a closing window's remains,
// which otherwise show the ring's own (red) colour.
TEST_F(PresentationEffects, TheCloseSnapshotKeepsTheBorderEffect) {
    start(R"([effects]
border = "ring"
[effects.preset.ring]
kind = "border"
shader = "ring.frag"
[colors.border]
focused = "#ff0000"
unfocused = "#ff0000"
[animation.windows_out]
enabled = true
duration_ms = 10000
curve = "linear"
style = "fade"
[[window_rule]]
match.app_id = "^fx\\.ringed$"
border_width = 6
)");
    View* view = open("fx.ringed");
    ASSERT_TRUE(view);
    int x = 0, y = 0;
    // Left of the window where it came to rest.
    ASSERT_TRUE(seen([&](const test::Image& i) {
        x = view->layoutX() - 3;
        y = view->layoutY() + view->geometryBox().height / 2;
        return !view->positionAnimating() && i.at(x, y) == kGreen;
    }));
    close("fx.ringed");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    uint32_t ring = 0;
    EXPECT_TRUE(seen([&](const test::Image& i) {
        if (compositor->server().closeSnapshots.empty()) return false;
        ring = i.at(x, y);
        return greenish(ring);
    })) << std::hex << ring;
}

// The shadow of a closing window's remains is cast by the picture the close
// effect draws: here only its left half, so that nothing shadows the
// backdrop below the right half.
TEST_F(PresentationEffects, AClosingWindowsShadowFollowsTheCloseEffect) {
    start(R"([effects.preset.half]
kind = "animation"
shader = "half.frag"
[animation.windows_out]
enabled = true
duration_ms = 10000
curve = "linear"
effect = "half"
[[window_rule]]
match.app_id = "^fx\\.shadowed$"
shadow = true
)");
    View* view = open("fx.shadowed");
    ASSERT_TRUE(view);
    int left = 0, right = 0, below = 0;
    const auto shadowed = [](uint32_t c) { return (c & 0xff) < 0xf0; };
    ASSERT_TRUE(seen([&](const test::Image& i) {
        const wlr_box g = view->geometryBox();
        left = view->layoutX() + g.width / 4;
        right = view->layoutX() + 3 * g.width / 4;
        below = view->layoutY() + g.height + 4;
        return !view->positionAnimating() && shadowed(i.at(left, below)) && shadowed(i.at(right, below));
    }));
    close("fx.shadowed");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    uint32_t under = 0;
    EXPECT_TRUE(seen([&](const test::Image& i) {
        if (compositor->server().closeSnapshots.empty()) return false;
        under = i.at(right, below);
        return shadowed(i.at(left, below)) && under == kBackdrop;
    })) << std::hex << under;
}

// The built-in fade of a close draws the picture as one: the blue
// subsurface over the middle of a red window fades straight into the white
// backdrop, without the red below it showing through (faded one by one, the
// middle would show red and green apart).
TEST_F(PresentationEffects, AClosingWindowFadesAsOnePicture) {
    start(R"([animation.windows_out]
enabled = true
duration_ms = 10000
curve = "linear"
style = "fade"
)");
    if (IsSkipped()) return;
    const pid_t client = compositor->spawn({SUBSURFACE_CLIENT, "fx.sub"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("fx.sub") != nullptr; }));
    View* view = compositor->mappedView("fx.sub");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width == 400; }));
    auto [cx, cy] = centre(view);
    // Above the subsurface, the window's own red.
    int redY = cy - 100;
    ASSERT_TRUE(seen([&](const test::Image& i) {
        std::tie(cx, cy) = centre(view);
        redY = cy - 100;
        return i.at(cx, cy) == 0x0000ff && i.at(cx, redY) == 0xff0000;
    }));
    compositor->kill(client);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->mappedView("fx.sub"); }));
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    uint32_t middle = 0, side = 0;
    ASSERT_TRUE(seen([&](const test::Image& i) {
        middle = i.at(cx, cy);
        side = i.at(cx, redY);
        const int white = middle >> 16 & 0xff;
        // Well into the fade: half the backdrop shows.
        return !compositor->server().closeSnapshots.empty() && white > 60 && white < 200 && reddish(side);
    })) << std::hex << middle << " beside " << side;
    const int r = middle >> 16 & 0xff, g = middle >> 8 & 0xff, b = middle & 0xff;
    EXPECT_LE(std::abs(r - g), 4) << std::hex << middle;
    EXPECT_GE(b, 250) << std::hex << middle;
}

TEST_F(PresentationEffects, ARevealBlendsTheWorkspacesInPlaceWithTheAxisUniform) {
    start(revealWith("blend"));
    ASSERT_EQ(config().animation.workspaces.style, "reveal");
    View* view = open("fx.reveal");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* origin = group.active;
    const wlr_box box = group.output.layoutBox();
    const auto [cx, cy] = centre(view);
    // Points of the window on either side of the output's middle.
    const int middle = box.y + box.height / 2;
    const int upper = (view->layoutY() + middle) / 2, lower = middle + (middle - upper);
    ASSERT_LT(upper, middle);
    ASSERT_EQ(compositor->msg({"workspace-next"}).status, 0);
    ASSERT_NE(group.active, origin);
    ASSERT_TRUE(group.revealRunning());
    // In the middle both workspaces stay where they are: the window's half
    // of the picture is the outgoing workspace, the other the empty one.
    const auto oneOfEach = [&](const test::Image& i) {
        const uint32_t a = i.at(cx, upper), b = i.at(cx, lower);
        return (a == kTerminal && b == kBackdrop) || (a == kBackdrop && b == kTerminal);
    };
    ASSERT_TRUE(seen([&](const test::Image& i) {
        return group.revealRunning() && oneOfEach(i) && i.at(box.x + 4, box.y + box.height / 2) == kGreen;
    }));
    EXPECT_EQ(origin->slideOffsetY, 0);
    EXPECT_EQ(group.active->slideOffsetY, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }, 30000));
    EXPECT_FALSE(group.revealRunning());
    EXPECT_FALSE(view->rootTree->node.enabled);
    EXPECT_TRUE(
        seen([&](const test::Image& i) { return i.at(cx, upper) == kBackdrop && i.at(cx, lower) == kBackdrop; }));
}

TEST_F(PresentationEffects, ASlidingSwitchIsDrawnThroughTheWorkspacesEffect) {
    start("[animation.workspaces]\nduration_ms = 6000\ncurve = \"linear\"\neffect = \"tint\"\n");
    View* view = open("fx.tinted");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* origin = group.active;
    const auto [cx, cy] = centre(view);
    ASSERT_TRUE(seen([&](const test::Image& i) { return i.at(cx, cy) == kTerminal; }));
    ASSERT_EQ(compositor->msg({"workspace-next"}).status, 0);
    // The window is green wherever the slide has carried it.
    ASSERT_TRUE(seen([&](const test::Image& i) {
        const int y = cy + origin->slideOffsetY;
        return group.switchRunning() && y > 0 && i.at(cx, y) == kGreen;
    }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }, 30000));
    EXPECT_EQ(origin->slideOffsetY, 0);
    EXPECT_TRUE(seen([&](const test::Image& i) { return i.at(cx, cy) == kBackdrop; }));
}

TEST_F(PresentationEffects, WithoutTheRevealEffectTheSwitchSlides) {
    // The "reveal" style without its preset falls back to the slide.
    start(revealWith("missing"));
    View* view = open("fx.slide");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* origin = group.active;
    const int height = group.output.layoutBox().height;
    ASSERT_EQ(compositor->msg({"workspace-next"}).status, 0);
    EXPECT_FALSE(group.revealRunning());
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return origin->slideOffsetY < -height / 5 && origin->slideOffsetY > -height * 4 / 5; }));
    group.slideFinish();
    EXPECT_EQ(origin->slideOffsetY, 0);
}

} // namespace
