// Effects of the headless server seen in screenshots: a window effect a rule
// picks, a border effect from a pool, the screen and cursor effects, the
// overlay of a border preset on the border's time, the effect actions, the
// effects query, shader files edited while running, the audio feed and a
// reload of the effect configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../app/log_capture.hpp"
#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
#include "effects/output_effects.hpp"
#include "effects/view_effects.hpp"
#include "input/cursor.hpp"
#include "json_text.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFootBackground = 0x242424;
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kMagenta = 0xff00ff;

// What the graphics library logs, kept for the tests that read diagnostics.
std::string& wlrLog() {
    static std::string text;
    return text;
}

void keepWlrLog(wlr_log_importance, const char* format, va_list args) {
    char line[4096];
    vsnprintf(line, sizeof line, format, args);
    wlrLog() += line;
    wlrLog() += '\n';
}

const std::string kShaders[][2] = {
    {"red.frag", "vec4 window(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }\n"},
    {"blue.frag", "vec4 window(vec2 uv) { return vec4(0.0, 0.0, 1.0, 1.0); }\n"},
    {"ring.frag", "vec4 border(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n"},
    {"invert.frag", "vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n"},
    {"dot.frag", "vec4 cursor(vec2 uv) { return vec4(1.0, 0.0, 1.0, 1.0); }\n"},
    {"audio.frag",
     "vec4 screen(vec2 uv) { return vec4(brivel_audio_entry(0.0), brivel_audio_available(), 0.0, 1.0); }\n"},
    {"clock.frag", "vec4 screen(vec2 uv) { return vec4(fract(brivel_time), 0.0, 0.0, 1.0); }\n"},
    {"clock-ring.frag", "vec4 border(vec2 uv) { return vec4(0.0, fract(brivel_time), 1.0, 1.0); }\n"},
    {"clock-tint.frag", "vec4 window(vec2 uv) { return vec4(fract(brivel_time), 0.0, 1.0, 1.0); }\n"},
};

// The presets every test has; each test adds what it selects.
const std::string kPresets = R"([layout]
mode = "scrolling"
[effects]
in_capture = true
[effects.preset.red]
kind = "window"
shader = "red.frag"
[effects.preset.blue]
kind = "window"
shader = "blue.frag"
[effects.preset.ring]
kind = "border"
shader = "ring.frag"
padding = 6
[effects.preset.invert]
kind = "screen"
shader = "invert.frag"
[effects.preset.dot]
kind = "cursor"
shader = "dot.frag"
radius = 20
[effects.preset.audio]
kind = "screen"
shader = "audio.frag"
[effects.pool.tints]
kind = "window"
choose = ["red", "blue"]
selection = "round_robin"
[effects.pool.rings]
kind = "border"
choose = ["ring"]
)";

fs::path configDir() { return fs::path(getenv("HOME")) / ".config" / "brivelwc"; }

// Replaces a file at once, the way editors save.
void save(const fs::path& path, const std::string& text) {
    std::ofstream(path.string() + ".new") << text;
    fs::rename(path.string() + ".new", path);
}

std::string withEffects(const std::string& effects, const std::string& rest = {}) {
    // Keys of [effects] must stand in that table, before the preset tables.
    std::string text = kPresets;
    text.insert(text.find("[effects.preset.red]"), effects);
    return text + rest;
}

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"grim", "foot"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        wlrLog().clear();
        wlr_log_init(WLR_ERROR, keepWlrLog);
        start();
    }

    // A server of its own for the configuration `configText` gives.
    void start() {
        compositor.reset();
        compositor = std::make_unique<LiveCompositor>([this] {
            fs::create_directories(configDir());
            for (const auto& [name, text] : kShaders) std::ofstream(configDir() / name) << text;
            std::ofstream(configDir() / "config.toml") << configText();
            loadConfig((configDir() / "config.toml").c_str());
        });
    }

    void TearDown() override {
        compositor.reset();
        wlr_log_init(WLR_ERROR, nullptr);
    }

    virtual std::string configText() { return withEffects(""); }

    Server& server() { return compositor->server(); }

    // Opens a terminal and waits until it is mapped, focused and drawn.
    View* open() {
        compositor->spawn({"foot", "-o", "main.initial-window-size-pixels=700x500"});
        if (!compositor->dispatchUntil([&] { return !compositor->mappedViews().empty(); })) return nullptr;
        View* view = compositor->mappedViews().front();
        if (!compositor->dispatchUntil([&] { return compositor->focusedView() == view; })) return nullptr;
        if (!compositor->dispatchUntil([&] { return view->geometryBox().height == 700; })) return nullptr;
        return view;
    }

    // Captures until `ready` accepts the screenshot; `between` runs while
    // grim is at work.
    bool screenshotUntil(const std::function<bool(const Image&)>& ready, Image& image,
                         const std::function<void()>& between = {}, int timeoutMs = 30000) {
        const std::string shot = compositor->dir().file("shot.ppm");
        return compositor->dispatchUntil(
            [&] {
                fs::remove(shot);
                const pid_t grim = compositor->spawn({"grim", "-t", "ppm", shot});
                std::optional<int> status;
                while (!(status = compositor->exitStatus(grim))) {
                    compositor->dispatch(5);
                    if (between) between();
                }
                if (*status != 0) return false;
                image = readPpm(shot);
                return image.width == 1280 && ready(image);
            },
            timeoutMs);
    }

    ::testing::AssertionResult showsAt(int x, int y, uint32_t colour) {
        Image image;
        if (screenshotUntil([&](const Image& shot) { return shot.at(x, y) == colour; }, image, {}, 10000))
            return ::testing::AssertionSuccess();
        char seen[16];
        snprintf(seen, sizeof seen, "%06x", image.width == 1280 ? image.at(x, y) : 0u);
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << seen;
    }

    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    void act(const std::vector<std::string>& words) {
        const test::ProcessResult result = msg(words);
        EXPECT_EQ(result.status, 0) << words.front() << ": " << result.out;
    }

    // On a machine busy enough that the server misses a connection's
    // deadline the reply is empty; the query is asked again.
    json effects() {
        test::ProcessResult result;
        for (int attempt = 0; attempt < 3; ++attempt) {
            result = compositor->run({BRIVELWC_BIN, "effects", "--json"});
            if (result.status == 0) break;
        }
        EXPECT_EQ(result.status, 0);
        const json data = json::parse(result.out, nullptr, false);
        return data.is_object() ? data : json::object();
    }

    // The slot of the only window in the effects query.
    json windowSlot(const std::string& slot) {
        for (const json& owner : effects()["owners"])
            if (owner["type"] == "window") return owner["slots"][slot];
        return json::object();
    }

    json screenSlot() {
        for (const json& owner : effects()["owners"])
            if (owner["type"] == "output") return owner["slots"]["screen"];
        return json::object();
    }

    // The connector name of the only output.
    std::string outputName() {
        for (const json& owner : effects()["owners"])
            if (owner["type"] == "output") return owner["name"];
        return "";
    }

    std::string presetState(const std::string& name) {
        for (const json& preset : effects()["presets"])
            if (preset["name"] == name) return preset["state"];
        return "";
    }

    std::unique_ptr<LiveCompositor> compositor;
};

// The column of the only window: x 290 to 989, y 10 to 709.
constexpr int kInsideX = 640, kInsideY = 360;

class RuleEffects : public Effects {
    std::string configText() override {
        return withEffects("border = \"rings\"\n",
                           "[[window_rule]]\nmatch.app_id = \"^foot$\"\nwindow_effect = \"red\"\n");
    }
};

TEST_F(RuleEffects, ARuleSelectsTheWindowEffectAndAPoolTheBorderEffect) {
    ASSERT_NE(open(), nullptr);
    // The window shader paints the whole window red.
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));
    Image image;
    ASSERT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(300, 300) == kRed; }, image));
    EXPECT_EQ(image.at(985, 705), kRed);
    // The border shader paints the window's border ring, widened by the
    // preset's 6 pixels: 9 pixels around the window with the 2-pixel border.
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(287, kInsideY) == kGreen; }, image));
    EXPECT_EQ(image.at(285, kInsideY), kGreen);
    EXPECT_EQ(image.at(992, kInsideY), kGreen);
    EXPECT_EQ(image.at(kInsideX, 6), kGreen);
    EXPECT_EQ(image.at(280, kInsideY), 0x000000u);
    EXPECT_EQ(image.at(kInsideX, 0), 0x000000u);

    const json window = windowSlot("window");
    EXPECT_EQ(window["name"], "red");
    EXPECT_EQ(window["source"], "rule");
    const json border = windowSlot("border");
    EXPECT_EQ(border["name"], "ring");
    EXPECT_EQ(border["pool"], "rings");
    EXPECT_EQ(border["source"], "default");
    const json pools = effects()["pools"];
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[1]["name"], "rings");
    EXPECT_EQ(pools[1]["members"][0]["held"], 1);
}

// The border effect follows the border the compositor draws, whatever the
// client said about decorations: an X11 terminal, and a terminal that draws
// its own title bar, get the effect on their rings.
class BorderEffectOnly : public Effects {
    std::string configText() override { return withEffects("border = \"rings\"\n"); }
};

TEST_F(BorderEffectOnly, ClientDecoratedAndX11WindowsShowTheBorderEffect) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::vector<const char*> programs;
    };
    const Case cases[] = {
        {"foot drawing its own decorations",
         {"foot", "-o", "csd.preferred=client", "-o", "main.initial-window-size-pixels=700x500"},
         {"foot"}},
        {"xterm", {"xterm", "-class", "BorderedXterm", "-geometry", "80x24"}, {"Xwayland", "xterm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool present = true;
        for (const char* program : c.programs) present = present && test::haveProgram(program);
        if (!present) continue;
        const pid_t pid = compositor->spawn(c.argv);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->mappedViews().empty(); }, 60000));
        View* view = compositor->mappedViews().front();
        // Focused, decorated and drawn in its column.
        wlr_box drawn{};
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            if (compositor->focusedView() != view || !view->decorated() || !view->workspace) return false;
            const wlr_box g = view->geometryBox();
            drawn = {view->layoutX(), view->layoutY(), g.width, g.height};
            const wlr_box tile = view->workspace->presentedTiledBox(view);
            return g.width > 100 && wlr_box_equal(&drawn, &tile);
        }));
        // Just outside the window's left edge, halfway down: inside the ring.
        const int x = drawn.x - 4, y = drawn.y + drawn.height / 2;
        EXPECT_TRUE(showsAt(x, y, kGreen));
        compositor->kill(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
    }
}

TEST_F(RuleEffects, TheSameSceneWithoutEffectsShowsTheTerminal) {
    ASSERT_NE(open(), nullptr);
    act({"effect-window-set", "off"});
    act({"effect-border-set", "off"});
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kFootBackground));
    Image image;
    ASSERT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(287, kInsideY) == 0x000000; }, image));
    EXPECT_EQ(image.at(300, 300), kFootBackground);
    EXPECT_EQ(windowSlot("window")["suppressed"], true);
}

TEST_F(RuleEffects, TheWindowActionsChangeTheSelection) {
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));

    act({"effect-window-set", "blue"});
    EXPECT_EQ(windowSlot("window")["source"], "runtime");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kBlue));

    act({"effect-window-toggle"});
    EXPECT_EQ(windowSlot("window")["suppressed"], true);
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kFootBackground));
    act({"effect-window-toggle"});
    EXPECT_EQ(windowSlot("window")["name"], "blue");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kBlue));

    // Cycling a pool moves on from the member shown now.
    act({"effect-window-cycle", "tints"});
    json slot = windowSlot("window");
    EXPECT_EQ(slot["name"], "red");
    EXPECT_EQ(slot["pool"], "tints");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));
    act({"effect-window-cycle"});
    EXPECT_EQ(windowSlot("window")["name"], "blue");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kBlue));

    // Reset goes back to what the rule says.
    act({"effect-window-reset"});
    slot = windowSlot("window");
    EXPECT_EQ(slot["name"], "red");
    EXPECT_EQ(slot["source"], "rule");
    EXPECT_EQ(slot["pool"], "");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));

    // A preset of another kind and a pool that is none are refused.
    test::ProcessResult refused = msg({"effect-window-set", "ring"});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.out.find("border preset"), std::string::npos) << refused.out;
    refused = msg({"effect-window-cycle", "red"});
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(windowSlot("window")["name"], "red");

    act({"effect-border-toggle"});
    EXPECT_EQ(windowSlot("border")["suppressed"], true);
    EXPECT_TRUE(showsAt(287, kInsideY, 0x000000));
    act({"effect-border-reset"});
    EXPECT_EQ(windowSlot("border")["suppressed"], false);
    EXPECT_TRUE(showsAt(287, kInsideY, kGreen));
}

TEST_F(Effects, TheScreenAndCursorActionsChangeTheirSlots) {
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(showsAt(kInsideX, 5, 0x000000));

    // The screen shader inverts what is below it.
    act({"effect-screen-set", "invert"});
    EXPECT_EQ(screenSlot()["name"], "invert");
    Image image;
    ASSERT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(kInsideX, 5) == 0xffffff; }, image));
    EXPECT_EQ(image.at(kInsideX, kInsideY), 0xffffffu - kFootBackground);
    act({"effect-screen-toggle"});
    EXPECT_TRUE(showsAt(kInsideX, 5, 0x000000));
    act({"effect-screen-toggle"});
    EXPECT_TRUE(showsAt(kInsideX, 5, 0xffffff));
    act({"effect-screen-reset", outputName()});
    EXPECT_EQ(screenSlot()["name"], "");
    EXPECT_TRUE(showsAt(kInsideX, 5, 0x000000));
    EXPECT_NE(msg({"effect-screen-set", "invert", "--output", "NOWHERE-9"}).status, 0);

    // The cursor shader paints a disc of radius 20 around the pointer.
    server().cursor->warpTo(100, 360);
    act({"effect-cursor-set", "dot"});
    EXPECT_EQ(effects()["cursor"]["name"], "dot");
    ASSERT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(90, 355) == kMagenta; }, image));
    EXPECT_EQ(image.at(100 - 12, 360 - 12), kMagenta);
    EXPECT_EQ(image.at(100 - 25, 360), 0x000000u);
    server().cursor->warpTo(200, 600);
    EXPECT_TRUE(showsAt(190, 595, kMagenta));
    EXPECT_TRUE(showsAt(90, 355, 0x000000));
    act({"effect-cursor-toggle"});
    EXPECT_EQ(effects()["cursor"]["suppressed"], true);
    EXPECT_TRUE(showsAt(190, 595, 0x000000));
    act({"effect-cursor-toggle"});
    EXPECT_TRUE(showsAt(190, 595, kMagenta));
    act({"effect-cursor-reset"});
    EXPECT_EQ(effects()["cursor"]["name"], "");
    EXPECT_TRUE(showsAt(190, 595, 0x000000));
}

class DefaultEffects : public Effects {
    std::string configText() override {
        return withEffects("screen = \"invert\"\ncursor = \"dot\"\n", "[output.HEADLESS-1]\nfocus_at_startup = true\n");
    }
};

TEST_F(DefaultEffects, TheConfiguredScreenAndCursorEffectsAreDrawn) {
    ASSERT_NE(open(), nullptr);
    // The pointer starts in the middle, under the cursor effect.
    EXPECT_TRUE(showsAt(400, 200, 0xffffffu - kFootBackground));
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kMagenta));
    EXPECT_EQ(screenSlot()["source"], "default");
    server().cursor->warpTo(100, 360);
    // The cursor effect is drawn over the screen effect.
    EXPECT_TRUE(showsAt(90, 355, kMagenta));
    EXPECT_EQ(effects()["cursor"]["source"], "default");
}

// A screen effect that follows the clock, on an output that may start off.
class ClockScreen : public Effects {
protected:
    void SetUp() override {
        output = test::headlessName(test::nextHeadlessNumber());
        Effects::SetUp();
    }

    std::string configText() override {
        return withEffects("screen = \"clock\"\n", "[appearance.blur]\nradius = " + std::to_string(blurRadius) +
                                                       "\n[output." + output + "]\nenabled = " +
                                                       (outputEnabled ? "true" : "false") +
                                                       "\n[effects.preset.clock]\nkind = \"screen\"\nshader = \"clock.frag\"\n");
    }

    // A server of its own, whose output has the name the configuration gives.
    void restart() {
        output = test::headlessName(test::nextHeadlessNumber());
        start();
        ASSERT_FALSE(server().outputs.empty());
        ASSERT_EQ(server().outputs.front()->wlrOutput->name, output);
    }

    // Applies what `configText` gives now as a reload of the file does.
    void reload() {
        std::ofstream(configDir() / "config.toml") << configText();
        std::string error;
        const ConfigReloadResult result = replaceConfig((configDir() / "config.toml").string(), error);
        ASSERT_TRUE(result.applied) << error;
        server().handleConfigReload(result);
    }

    bool lit() {
        return compositor->dispatchUntil([&] {
            return !server().outputs.empty() && server().outputs.front()->wlrOutput->enabled;
        });
    }

    // Whether two screenshots a moment apart show the effect at different times.
    ::testing::AssertionResult animates() {
        Image first;
        if (!screenshotUntil([](const Image&) { return true; }, first, {}, 10000))
            return ::testing::AssertionFailure() << "no screenshot";
        const uint32_t before = first.at(10, 10);
        Image later;
        if (screenshotUntil([&](const Image& shot) { return shot.at(10, 10) != before; }, later, {}, 6000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen stays " << std::hex << before;
    }

    std::string output;
    bool outputEnabled = true;
    int blurRadius = 5;
};

// However an output is turned off and lit again, its animated screen effect
// runs on, also when the effects were applied again while it was off (here
// by a reload of something else).
TEST_F(ClockScreen, AnOutputLitAgainKeepsItsScreenEffectRunning) {
    struct Case {
        const char* name;
        std::function<void()> off, on;
    };
    const auto randr = [&](const char* state) {
        EXPECT_EQ(compositor->run({"timeout", "10", "wlr-randr", "--output", output, state}).status, 0);
    };
    const Case cases[] = {
        {"a reload",
         [&] {
             outputEnabled = false;
             reload();
         },
         [&] {
             outputEnabled = true;
             reload();
         }},
        {"wlr-randr", [&] { randr("--off"); }, [&] { randr("--on"); }},
        {"dpms", [&] { act({"dpms-off"}); }, [&] { act({"dpms-on"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outputEnabled = true;
        blurRadius = 5;
        restart();
        ASSERT_TRUE(lit());
        ASSERT_TRUE(animates());
        c.off();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().outputs.front()->wlrOutput->enabled; }));
        // Applied while nothing shows the effect.
        blurRadius = 9;
        reload();
        c.on();
        ASSERT_TRUE(lit());
        EXPECT_TRUE(animates());
    }
}

// A border preset whose overlay follows the clock: the ring shows the border
// preset's time in green, the window the overlay's in red, both with full blue.
class ClockOverlay : public Effects {
protected:
    std::string configText() override {
        return withEffects("border = \"clock_ring\"\n",
                           std::string("[effects.preset.clock_ring]\nkind = \"border\"\nshader = \"clock-ring.frag\"\n"
                                       "padding = 6\noverlay = \"clock_tint\"\nspeed = 2.0\nanimated = ") +
                               (animated ? "true" : "false") +
                               "\n[effects.preset.clock_tint]\nkind = \"window\"\nshader = \"clock-tint.frag\"\n");
    }

    // A screenshot with both effects drawn: the time the ring shows and the
    // time the overlay shows, in 255ths.
    struct Times {
        uint32_t ring = 0, overlay = 0;
    };
    std::optional<Times> times(const std::function<bool(const Times&)>& ready = {}) {
        Image image;
        std::optional<Times> seen;
        screenshotUntil(
            [&](const Image& shot) {
                const uint32_t ring = shot.at(287, kInsideY), overlay = shot.at(kInsideX, kInsideY);
                if ((ring & 0xff00ff) != 0x0000ff || (overlay & 0x00ffff) != 0x0000ff) return false;
                seen = Times{(ring >> 8) & 0xff, overlay >> 16};
                return !ready || ready(*seen);
            },
            image, {}, 10000);
        return seen;
    }

    size_t effectFramesWanted() { return server().outputs.front()->effects->effectEligible(); }

    bool animated = false;
};

class AnimatedClockOverlay : public ClockOverlay {
protected:
    void SetUp() override {
        animated = true;
        ClockOverlay::SetUp();
    }
};

TEST_F(ClockOverlay, TheOverlayOfAStillBorderPresetStandsStill) {
    ASSERT_NE(open(), nullptr);
    const std::optional<Times> first = times();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->overlay, 0u);
    EXPECT_EQ(first->ring, 0u);
    // Every screenshot is a frame of its own; over a second of the effect
    // clock the overlay keeps the time the border stands at.
    EffectRegistry& registry = *server().effectRegistry;
    const float start = registry.clockSeconds();
    int shots = 0;
    while (shots < 5 || registry.clockSeconds() - start < 1.0f) {
        const std::optional<Times> later = times();
        ASSERT_TRUE(later);
        ASSERT_EQ(later->overlay, first->overlay) << "after " << shots << " screenshots";
        ++shots;
    }
    // Nothing on the output moves, so it wants no effect frames.
    EXPECT_EQ(effectFramesWanted(), 0u);
}

TEST_F(AnimatedClockOverlay, TheOverlayRunsAtItsBorderPresetsSpeed) {
    ASSERT_NE(open(), nullptr);
    const std::optional<Times> first = times();
    ASSERT_TRUE(first);
    // The ring and the overlay are drawn in one frame with the same time.
    EXPECT_EQ(first->overlay, first->ring);
    const std::optional<Times> later = times([&](const Times& shown) { return shown.overlay != first->overlay; });
    ASSERT_TRUE(later);
    EXPECT_NE(later->overlay, first->overlay);
    EXPECT_EQ(later->overlay, later->ring);
    EXPECT_NE(effectFramesWanted(), 0u);
}

TEST_F(Effects, TheQueryListsPresetsPoolsAndOwners) {
    ASSERT_NE(open(), nullptr);
    const json data = effects();
    ASSERT_TRUE(data.is_object()) << data;
    ASSERT_EQ(data["presets"].size(), 6u);
    // Nothing selects these presets, so none of them is compiled.
    EXPECT_EQ(data["presets"][0], json({{"name", "red"}, {"kind", "window"}, {"state", "unreferenced"}}));
    EXPECT_EQ(data["presets"][2],
              json({{"name", "ring"}, {"kind", "border"}, {"state", "unreferenced"}, {"overlay", ""}}));
    EXPECT_EQ(data["pools"][0]["policy"], "round_robin");
    EXPECT_EQ(data["pools"][0]["members"],
              halvoren::test::parseJson(R"([{"name":"red","held":0},{"name":"blue","held":0}])"));
    EXPECT_EQ(data["cursor"],
              halvoren::test::parseJson(R"({"name":"","pool":"","source":"default","suppressed":false})"));
    ASSERT_EQ(data["owners"].size(), 2u);
    EXPECT_EQ(data["owners"][0]["type"], "window");
    EXPECT_EQ(data["owners"][0]["app_id"], "foot");
    EXPECT_EQ(data["owners"][0]["slots"]["border"]["overlay"], "");
    EXPECT_EQ(data["owners"][1]["type"], "output");
    EXPECT_EQ(data["owners"][1]["name"], outputName());

    const test::ProcessResult text = compositor->run({BRIVELWC_BIN, "effects"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Presets\nNAME\tKIND\tSTATE\tOVERLAY\nred\twindow\tunreferenced\t\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("tints\twindow\tround_robin\tred (0), blue (0)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("output " + outputName() + "\tscreen\t\t\tdefault\tno"), std::string::npos) << text.out;

    // A preset a slot holds is compiled; a pool counts the slots holding each member.
    act({"effect-window-set", "tints"});
    EXPECT_EQ(presetState("red"), "compiled");
    EXPECT_EQ(effects()["pools"][0]["members"][0]["held"], 1);

    // The window entry of the windows query carries the same slots.
    const test::ProcessResult windows = compositor->run({BRIVELWC_BIN, "windows", "--json"});
    const json entry = json::parse(windows.out, nullptr, false)[0];
    EXPECT_EQ(entry["window_effect"], windowSlot("window"));
    EXPECT_EQ(entry["window_effect"]["pool"], "tints");
    EXPECT_EQ(entry["border_effect"], windowSlot("border"));
}

// Applies `text` as a reload of the configuration file does.
void reloadConfigWith(Server& server, const std::string& text) {
    std::ofstream(configDir() / "config.toml") << text;
    server.handleConfigReload(reloadConfig());
}

// The text of the presets with the tables of these presets taken out.
std::string withoutPresets(std::string text, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const size_t at = text.find("[effects.preset." + name + "]");
        text.erase(at, text.find("[effects.", at + 1) - at);
    }
    return text;
}

// After a reload the outputs take their pool members in the order of their
// connector names, whatever order they came in.
TEST_F(Effects, AReloadHandsPoolMembersToOutputsInConnectorOrder) {
    std::string error;
    ASSERT_EQ(server().createHeadlessOutput("A-1", std::nullopt, error), "A-1") << error;
    ASSERT_EQ(server().outputs.size(), 2u);
    Output& first = *server().outputs.front();
    Output& added = *server().outputs.back();
    reloadConfigWith(server(), withEffects("screen = \"screens\"\n", "[effects.pool.screens]\nkind = \"screen\"\n"
                                                                      "choose = [\"invert\", \"audio\"]\n"));
    EXPECT_EQ(added.effects->screenEffect.resolvedName, "invert");
    EXPECT_EQ(first.effects->screenEffect.resolvedName, "audio");
    EXPECT_EQ(screenSlot()["pool"], "screens");
}

// A reload that deletes presets chosen at run time drops those choices with
// a warning each: the windows in the order of their identifiers, the
// border slot before the window slot, then the outputs, then the cursor.
TEST_F(Effects, AReloadDropsTheRuntimeChoicesItMakesInvalid) {
    compositor->spawn({"foot"});
    compositor->spawn({"foot"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == 2; }));
    // The window with the larger identifier is focused last, so that the
    // order of focus is not the order of identifiers.
    std::vector<View*> views = compositor->mappedViews();
    std::sort(views.begin(), views.end(), [](View* a, View* b) { return a->foreignId() < b->foreignId(); });
    server().focusManager->focusView(views[1], FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == views[1]; }));
    std::vector<std::string> ids;
    for (View* view : views) {
        ASSERT_FALSE(view->foreignId().empty());
        ids.push_back(view->foreignId());
        ASSERT_FALSE(server().applyEffectAction(view->effects->borderEffect, EffectKind::Border, EffectSlotAction::Set,
                                                "ring")
                         .error);
        ASSERT_FALSE(server().applyEffectAction(view->effects->windowEffect, EffectKind::Window, EffectSlotAction::Set,
                                                "red")
                         .error);
    }
    EffectSlot& screen = server().outputs.front()->effects->screenEffect;
    ASSERT_FALSE(server().applyEffectAction(screen, EffectKind::Screen, EffectSlotAction::Set, "invert").error);
    ASSERT_FALSE(
        server().applyEffectAction(*server().cursorEffect, EffectKind::Cursor, EffectSlotAction::Set, "dot").error);

    test::LogCapture log;
    reloadConfigWith(server(), withoutPresets(withEffects(""), {"red", "ring", "invert", "dot"}));
    const std::string text = log.text();
    const std::string output = server().outputs.front()->wlrOutput->name;
    std::vector<std::string> expected;
    for (const std::string& id : ids) {
        expected.push_back("window " + id + ": dropping invalid border effect override 'ring'");
        expected.push_back("window " + id + ": dropping invalid window effect override 'red'");
    }
    expected.push_back("output " + output + ": dropping invalid screen effect override 'invert'");
    expected.push_back("cursor: dropping invalid cursor effect override 'dot'");
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after position " << at << " in\n" << text;
        at = found + line.size();
    }
    for (View* view : compositor->mappedViews()) {
        EXPECT_EQ(view->effects->borderEffect.source(), EffectSelectorSource::Default);
        EXPECT_EQ(view->effects->windowEffect.source(), EffectSelectorSource::Default);
    }
    EXPECT_FALSE(screen.runtimeSelector);
    EXPECT_FALSE(server().cursorEffect->runtimeSelector);
}

class WindowDefault : public Effects {
    std::string configText() override { return withEffects("window = \"red\"\n"); }
};

TEST_F(WindowDefault, AnEditedShaderIsRecompiledAndABrokenOneDrawsPlainly) {
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));

    save(configDir() / "red.frag", "vec4 window(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kGreen));
    EXPECT_EQ(presetState("red"), "compiled");

    save(configDir() / "red.frag", "vec4 window(vec2 uv) { return undefined_thing(uv); }\n");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return presetState("red") == "failed"; }));
    EXPECT_NE(wlrLog().find("undefined_thing"), std::string::npos) << wlrLog();
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kFootBackground));

    save(configDir() / "red.frag", kShaders[0][1]);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return presetState("red") == "compiled"; }));
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));
}

// A single-window capture (grim -T) shows the window effect exactly when
// effects may be captured.
class CapturedWindowEffect : public Effects {
protected:
    std::string configText() override {
        std::string text = withEffects("window = \"red\"\n");
        if (!inCapture) text.replace(text.find("in_capture = true"), 17, "in_capture = false");
        return text;
    }

    bool inCapture = true;

    uint32_t singleWindowCentre(View* view, Image& image) {
        const std::string shot = compositor->dir().file("window.ppm");
        compositor->dispatchUntil([&] {
            fs::remove(shot);
            if (compositor->run({"grim", "-t", "ppm", "-T", view->foreignId(), shot}).status != 0) return false;
            image = readPpm(shot);
            return image.width == 700;
        });
        return image.width > 0 ? image.at(image.width / 2, image.height / 2) : 0;
    }
};

class UncapturedWindowEffect : public CapturedWindowEffect {
protected:
    void SetUp() override {
        inCapture = false;
        CapturedWindowEffect::SetUp();
    }
};

TEST_F(CapturedWindowEffect, ASingleWindowCaptureShowsTheWindowEffect) {
    View* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));
    Image image;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return singleWindowCentre(view, image) == kRed; }))
        << std::hex << singleWindowCentre(view, image);
}

TEST_F(UncapturedWindowEffect, ASingleWindowCaptureLeavesTheWindowEffectOut) {
    View* view = open();
    ASSERT_NE(view, nullptr);
    // The screen draws the effect (grim of the output leaves it out too).
    ASSERT_NE(view->effects->contentEffectNode(), nullptr);
    EXPECT_EQ(windowSlot("window")["name"], "red");
    Image image;
    EXPECT_EQ(singleWindowCentre(view, image), kFootBackground);
}

TEST_F(WindowDefault, AReloadOfTheEffectsReresolvesEveryWindow) {
    View* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kRed));
    act({"effect-screen-set", "invert"});
    EXPECT_TRUE(showsAt(kInsideX, 5, 0xffffff));

    // A new default reaches the mapped window; the runtime screen choice stays.
    save(configDir() / "config.toml", withEffects("window = \"blue\"\n"));
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, 0xffffffu - kBlue));
    EXPECT_EQ(windowSlot("window")["name"], "blue");
    EXPECT_EQ(screenSlot()["source"], "runtime");

    // A rule reloaded in wins over the default.
    save(configDir() / "config.toml",
         withEffects("window = \"blue\"\n", "[[window_rule]]\nmatch.app_id = \"foot\"\nwindow_effect = \"red\"\n"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return windowSlot("window")["name"] == "red"; }));
    EXPECT_EQ(windowSlot("window")["source"], "rule");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, 0xffffffu - kRed));

    // A reload without the screen preset drops the runtime choice naming it.
    std::string text = withEffects("");
    const size_t invert = text.find("[effects.preset.invert]");
    text.erase(invert, text.find("[effects.preset.dot]") - invert);
    save(configDir() / "config.toml", text);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return screenSlot()["name"] == ""; }));
    EXPECT_EQ(screenSlot()["source"], "default");
    EXPECT_EQ(windowSlot("window")["name"], "");
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, kFootBackground));
}

// A producer feeding the audio spectrum, a frame after each reply. A busy
// machine may starve the loop past the feed's deadline, which ends the
// connection: the producer then connects again.
class AudioFeed {
public:
    AudioFeed() { connectAgain(); }
    ~AudioFeed() {
        if (fd_ >= 0) close(fd_);
    }

    bool connected() const { return fd_ >= 0; }
    void setFirstBand(double value) { first_ = value; }

    // Sends the next frame once the reply to the last one is in.
    void pump() {
        if (fd_ < 0) return;
        char buffer[512];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) replies_.append(buffer, static_cast<size_t>(n));
        if (n == 0) {
            connectAgain();
            return;
        }
        for (size_t end; (end = replies_.find('\n')) != std::string::npos; replies_.erase(0, end + 1)) {
            lastReply = replies_.substr(0, end);
            waiting_ = false;
        }
        if (waiting_) return;
        json bands = json::array();
        bands.push_back(first_);
        for (int i = 1; i < 64; ++i) bands.push_back(0.0);
        const std::string line = json{{"cmd", "effect-audio"}, {"version", 2}, {"bands", bands}}.dump() + "\n";
        waiting_ = send(fd_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
        if (!waiting_) connectAgain();
    }

    std::string lastReply;

private:
    void connectAgain() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        waiting_ = false;
        replies_.clear();
        const char* path = getenv("BRIVEL_SOCKET");
        if (!path) return;
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
    double first_ = 0.0;
    bool waiting_ = false;
    std::string replies_;
};

class AudioEffects : public Effects {
    std::string configText() override { return withEffects("screen = \"audio\"\n"); }
};

TEST_F(AudioEffects, TheAudioFeedReachesTheShader) {
    ASSERT_NE(open(), nullptr);
    // Without a producer no audio is available and every band reads zero.
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, 0x000000));

    AudioFeed feed;
    ASSERT_TRUE(feed.connected());
    feed.setFirstBand(1.0);
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(kInsideX, kInsideY) == 0xffff00; }, image,
                                [&] { feed.pump(); }));
    EXPECT_EQ(feed.lastReply, "{\"ok\":true}");

    feed.setFirstBand(0.5);
    EXPECT_TRUE(screenshotUntil(
        [](const Image& shot) {
            const uint32_t red = shot.at(kInsideX, kInsideY) >> 16;
            return red >= 0x7e && red <= 0x81 && (shot.at(kInsideX, kInsideY) & 0xffff) == 0xff00;
        },
        image, [&] { feed.pump(); }))
        << std::hex << image.at(kInsideX, kInsideY);
}

TEST_F(AudioEffects, AnEndedFeedFallsSilent) {
    ASSERT_NE(open(), nullptr);
    {
        AudioFeed feed;
        ASSERT_TRUE(feed.connected());
        feed.setFirstBand(1.0);
        Image image;
        ASSERT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(kInsideX, kInsideY) == 0xffff00; }, image,
                                    [&] { feed.pump(); }));
    }
    EXPECT_TRUE(showsAt(kInsideX, kInsideY, 0x000000));
}

} // namespace
