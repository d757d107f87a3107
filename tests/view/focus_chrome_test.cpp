// The focus chrome and the floating layer seen with real terminals in grim
// screenshots: a border travels from the unfocused to the focused colour
// over [animation.border] (at once with that timeline off), an unfocused
// window dims gradually, a focused floating window is shown above a
// fullscreen one and stays above it while the pointer carries it.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "held_transition.hpp"
#include "pointer_fixture.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"
#include "test_devices.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;

namespace {

constexpr uint32_t kChromeBackdrop = 0xffffff;
constexpr uint32_t kChromeTerminal = 0x2040c0;
constexpr uint32_t kChromeFloating = 0xc04020;
constexpr uint32_t kChromeFocused = 0xff0000;
constexpr uint32_t kChromeUnfocused = 0x0000ff;
constexpr int kChromeBorder = 6;

std::string chromeConfig(int borderWidth, const std::string& extra, bool animations = true) {
    return R"([general]
mod_key = "super"
[layout]
mode = "dwindle"
[appearance]
corner_radius = 0
outer_border_width = 0
drag_opacity = 1.0
border_width = )" +
           std::to_string(borderWidth) + R"(
[appearance.title_bar]
mode = "off"
[appearance.shadow]
enabled = false
[colors]
backdrop = "#ffffff"
[colors.border]
focused = "#ff0000"
unfocused = "#0000ff"
[animation]
enabled = )" +
           (animations ? "true" : "false") + R"(
[animation.windows_in]
enabled = false
[animation.windows_out]
enabled = false
[animation.windows_move]
enabled = false
[animation.windows_resize]
enabled = false
)" + extra;
}

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xff); }

int colourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(channel(a, shift) - channel(b, shift));
    return d;
}

class FocusChrome : public test::PointerLive {
protected:
    // `adjust` changes the configuration once it is read.
    void startWith(int borderWidth, const std::string& extra, bool animations = true,
                   const std::function<void(Config&)>& adjust = {}) {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("config.toml", chromeConfig(borderWidth, extra, animations));
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<test::LiveCompositor>([&] {
            loadConfig(file.c_str());
            if (adjust) adjust(configStore().config);
        });
        mouse = std::make_unique<test::TestPointer>(compositor->server(), "test mouse");
        keyboard = std::make_unique<test::TestKeyboard>(compositor->server(), "test keyboard");
    }
    void TearDown() override { stop(); }
    void stop() {
        keyboard.reset();
        mouse.reset();
        compositor.reset();
    }

    View* open(const std::string& appId, uint32_t background = kChromeTerminal) {
        char colour[8];
        snprintf(colour, sizeof colour, "%06x", background);
        View* view = compositor->openFocused({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=600x400",
                                              "-o", std::string("colors-dark.background=") + colour});
        if (view) compositor->dispatchUntil([&] { return view->geometryBox().width > 0; });
        return view;
    }

    // The window's box where it is drawn now, in layout coordinates.
    static wlr_box shown(const View* view) {
        const wlr_box g = view->geometryBox();
        return {view->layoutX(), view->layoutY(), g.width, g.height};
    }
    static uint32_t centre(const test::Image& image, const View* view) {
        const wlr_box box = shown(view);
        return image.at(box.x + box.width / 2, box.y + box.height / 2);
    }
    // A pixel inside the left edge of the border ring.
    static uint32_t borderPixel(const test::Image& image, const View* view) {
        const wlr_box box = shown(view);
        return image.at(box.x - kChromeBorder / 2, box.y + box.height / 2);
    }

    bool focus(View* view) {
        return compositor->msg({"window-focus", view->foreignId()}).status == 0 &&
               compositor->dispatchUntil([&] { return compositor->focusedView() == view; });
    }
    bool settled(View* view) {
        return compositor->dispatchUntil([&] { return !view->focusChromeAnimating(); });
    }
    bool seen(const std::function<bool(const test::Image&)>& wanted) {
        return test::screenshotShows(*compositor, wanted);
    }

    std::unique_ptr<test::TestKeyboard> keyboard;
};

// The colour a screenshot shows for a colour of the window's chrome.
uint32_t drawnColour(const AnimatedColor& colour) {
    float rgba[4];
    colour.current(rgba);
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) rgb = rgb << 8 | uint32_t(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
    return rgb;
}

// The border's colour travels from blue to red: half way along the timeline
// it is the colour between them, drawn as such, and at the end red. The
// transition is long and held half way while screenshots look at it
// (held_transition.hpp says why), then let go to its end.
TEST_F(FocusChrome, TheBorderTravelsToTheFocusedColourOverTheBorderTimeline) {
    struct Case {
        const char* name;
        bool timeline;
        bool animations;
    };
    for (const Case& c :
         {Case{"animated", true, true}, Case{"timeline off", false, true}, Case{"animations off", true, false}}) {
        SCOPED_TRACE(c.name);
        const bool animated = c.timeline && c.animations;
        startWith(kChromeBorder,
                  std::string(R"(
[animation.border]
curve = "linear"
enabled = )") + (c.timeline ? "true" : "false") +
                      "\n",
                  c.animations, [](Config& cfg) { cfg.animation.border.duration_ms = test::kHeldTransitionMs; });
        View* first = open("chrome.first");
        View* second = open("chrome.second");
        ASSERT_TRUE(first && second);
        // The first window's border, on its way to blue since the second
        // came, goes there at once.
        ASSERT_TRUE(compositor->dispatchFrame());
        for (View* view : {first, second})
            if (view->borderColor.running) {
                ASSERT_TRUE(test::holdAt(view->borderColor, 1.0));
            }
        ASSERT_TRUE(settled(first) && settled(second));
        ASSERT_TRUE(seen([&](const test::Image& i) {
            return borderPixel(i, first) == kChromeUnfocused && borderPixel(i, second) == kChromeFocused;
        }));

        ASSERT_TRUE(focus(first));
        EXPECT_EQ(first->borderColor.running, animated);
        std::set<uint32_t> colours;
        if (animated) {
            // A frame stamps the start of both transitions.
            ASSERT_TRUE(compositor->dispatchFrame());
            ASSERT_TRUE(test::holdAt(first->borderColor, 0.5));
            ASSERT_TRUE(test::holdAt(second->borderColor, 0.5));
            ASSERT_TRUE(compositor->dispatchFrame());
            const uint32_t half = drawnColour(first->borderColor);
            uint32_t shown = 0;
            const bool shows = seen([&](const test::Image& i) {
                colours.insert(shown = borderPixel(i, first));
                return colourDistance(shown, half) < 12;
            });
            EXPECT_TRUE(shows) << std::hex << "held at " << half << ", shown " << shown;
            ASSERT_TRUE(test::holdAt(first->borderColor, 1.0));
            ASSERT_TRUE(test::holdAt(second->borderColor, 1.0));
        }
        ASSERT_TRUE(seen([&](const test::Image& i) {
            colours.insert(borderPixel(i, first));
            return borderPixel(i, first) == kChromeFocused && borderPixel(i, second) == kChromeUnfocused;
        }));
        // A colour of the way from blue to red: neither end, with both in it.
        const bool between = std::any_of(colours.begin(), colours.end(), [](uint32_t colour) {
            return channel(colour, 16) > 0x30 && channel(colour, 0) > 0x30;
        });
        EXPECT_EQ(between, animated);
        EXPECT_FALSE(first->borderColor.running);
        stop();
    }
}

// A reload recolours the border at once; the next focus change animates.
TEST_F(FocusChrome, AReloadRecoloursTheBorderAtOnce) {
    const std::string slow = "[animation.border]\nduration_ms = 2000\ncurve = \"linear\"\nenabled = true\n";
    startWith(kChromeBorder, slow);
    View* first = open("reload.first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(settled(first));
    ASSERT_TRUE(seen([&](const test::Image& i) { return borderPixel(i, first) == kChromeFocused; }));

    std::string next = chromeConfig(kChromeBorder, slow);
    const std::string red = "focused = \"#ff0000\"";
    next.replace(next.find(red), red.size(), "focused = \"#00ff00\"");
    dir.write("config.toml", next);
    compositor->server().handleConfigReload(reloadConfig());
    EXPECT_FALSE(first->borderColor.running);
    EXPECT_TRUE(seen([&](const test::Image& i) { return borderPixel(i, first) == 0x00ff00; }));

    View* second = open("reload.second");
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->borderColor.running);
    EXPECT_TRUE(seen([&](const test::Image& i) { return borderPixel(i, first) == kChromeUnfocused; }));
}

// The window that loses the focus dims to half its opacity: half way along
// it is drawn at three quarters. The dimming is long and held half way
// while screenshots look at it (held_transition.hpp says why), then let go
// to its end.
TEST_F(FocusChrome, AnUnfocusedWindowDimsGradually) {
    struct Case {
        const char* name;
        bool dimming;
    };
    for (const Case& c : {Case{"dimming", true}, Case{"dimming off", false}}) {
        SCOPED_TRACE(c.name);
        startWith(0,
                  std::string(R"(
[animation.dim_unfocused]
dim = 0.5
curve = "linear"
enabled = )") + (c.dimming ? "true" : "false") +
                      "\n",
                  true, [](Config& cfg) { cfg.animation.dim_unfocused.duration_ms = test::kHeldTransitionMs; });
        View* first = open("dim.first");
        ASSERT_TRUE(first);
        ASSERT_TRUE(seen([&](const test::Image& i) { return centre(i, first) == kChromeTerminal; }));
        View* second = open("dim.second");
        ASSERT_TRUE(second);
        EXPECT_EQ(first->focusDim.running, c.dimming);
        std::set<int> distances;
        const uint32_t half = 0x8f9fdf; // the terminal at half opacity over white
        const uint32_t end = c.dimming ? half : kChromeTerminal;
        if (c.dimming) {
            // A frame stamps the start of the dimming.
            ASSERT_TRUE(compositor->dispatchFrame());
            ASSERT_TRUE(test::holdAt(first->focusDim, 0.5));
            const uint32_t threeQuarters = 0x5870d0; // the terminal at 0.75 over white
            uint32_t shown = 0;
            const bool shows = seen([&](const test::Image& i) {
                shown = centre(i, first);
                distances.insert(colourDistance(shown, kChromeTerminal));
                return colourDistance(shown, threeQuarters) < 12;
            });
            EXPECT_TRUE(shows) << std::hex << "shown " << shown;
            EXPECT_NEAR(first->effectiveOpacity(), 0.75f, 0.01f);
            ASSERT_TRUE(test::holdAt(first->focusDim, 1.0));
        }
        ASSERT_TRUE(seen([&](const test::Image& i) {
            distances.insert(colourDistance(centre(i, first), kChromeTerminal));
            return !first->focusDim.running && colourDistance(centre(i, first), end) < 12;
        }));
        const int full = colourDistance(half, kChromeTerminal);
        const bool midway =
            std::any_of(distances.begin(), distances.end(), [&](int d) { return d > 30 && d < full - 30; });
        EXPECT_EQ(midway, c.dimming);
        EXPECT_FLOAT_EQ(first->effectiveOpacity(), c.dimming ? 0.5f : 1.0f);
        // The focused window is not dimmed.
        EXPECT_FLOAT_EQ(second->effectiveOpacity(), 1.0f);
        EXPECT_TRUE(seen([&](const test::Image& i) { return centre(i, second) == kChromeTerminal; }));
        stop();
    }
}

TEST_F(FocusChrome, AFocusedFloatingWindowStaysAboveAFullscreenWindowEvenWhileCarried) {
    startWith(0, "");
    View* floating = open("layer.floating", kChromeFloating);
    ASSERT_TRUE(floating);
    ASSERT_EQ(compositor->msg({"window-toggle-floating"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !floating->tiled; }));
    View* full = open("layer.fullscreen");
    ASSERT_TRUE(full);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return full->scheduledFullscreen() && full->currentFullscreen(); }));
    Workspace* workspace = full->workspace;
    ASSERT_TRUE(workspace && floating->workspace == workspace);

    // The fullscreen window has the focus: it covers the floating one.
    EXPECT_FALSE(workspace->floatingLayerRaised());
    ASSERT_TRUE(seen([&](const test::Image& i) { return centre(i, floating) == kChromeTerminal; }));

    // The floating window takes the focus: it is shown above.
    ASSERT_TRUE(focus(floating));
    EXPECT_TRUE(full->scheduledFullscreen());
    EXPECT_TRUE(workspace->floatingLayerRaised());
    ASSERT_TRUE(seen([&](const test::Image& i) { return centre(i, floating) == kChromeFloating; }));

    // Carried by the pointer it stays above the fullscreen window.
    const wlr_box box = shown(floating);
    cursor().warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    keyboard->key(KEY_LEFTMETA, true);
    mouse->button(BTN_LEFT, true);
    for (int i = 0; i < 10; ++i) mouse->move(-15, -10);
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(cursor().isDraggingView(floating));
    EXPECT_EQ(floating->rootTree->node.parent, compositor->server().dragPresentationTree);
    ASSERT_TRUE(seen([&](const test::Image& i) { return centre(i, floating) == kChromeFloating; }));
    mouse->button(BTN_LEFT, false);
    keyboard->key(KEY_LEFTMETA, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !cursor().isDraggingView(floating); }));
    EXPECT_TRUE(workspace->floatingLayerRaised());
    EXPECT_TRUE(seen([&](const test::Image& i) { return centre(i, floating) == kChromeFloating; }));

    // The fullscreen window takes the focus back and covers it again.
    ASSERT_TRUE(focus(full));
    EXPECT_FALSE(workspace->floatingLayerRaised());
    EXPECT_TRUE(seen([&](const test::Image& i) { return centre(i, floating) == kChromeTerminal; }));
}

} // namespace
