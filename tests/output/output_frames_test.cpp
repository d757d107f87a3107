// The frame loop of an output on the headless server with real clients:
// what keeps a tearing window on synchronised flips, the software-cursor
// switch, the output the pointer starts on, and frames that keep failing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
}

// The renderer's fault switch (the library's header needs GL headers).
extern "C" void fx_renderer_fail_target_copies_for_test(struct wlr_renderer* renderer, bool fail);

#include "../app/log_capture.hpp"
#include "config/config_diagnostic.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "ppm_image.hpp"
#include "server/server.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/config_banner.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
namespace fs = std::filesystem;

namespace {

class OutputFrames : public ::testing::Test {
protected:
    // The server with this configuration file (animations off).
    void start(const std::string& text) {
        compositor = std::make_unique<LiveCompositor>([&] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "invert.frag")
                << "vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n";
            std::ofstream(dir / "config.toml") << text;
            test::loadConfigWithoutAnimations((dir / "config.toml").string());
        });
    }

    Server& server() { return compositor->server(); }
    Output& output() { return *server().outputs.front(); }

    test::Image shot() {
        const std::string path = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", path}).status != 0) return {};
        return test::readPpm(path);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

// --- tearing ----------------------------------------------------------------

TEST_F(OutputFrames, WhatIsShownOverATearingWindowKeepsItSynchronised) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    const std::string name = test::headlessName(test::nextHeadlessNumber());
    start("[output." + name + "]\ntearing = true\n\n[[window_rule]]\nmatch.app_id = \"^game$\"\ntearing = true\n");
    ASSERT_EQ(output().wlrOutput->name, name);
    compositor->spawn({"foot", "--fullscreen", "-a", "game"});
    View* game = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        game = compositor->mappedView("game");
        return game && output().tearingCandidate() == game && output().tearingRequested();
    }));
    const auto reported = [&] {
        const nlohmann::json data = compositor->query("tearing");
        return data.is_object() ? data["outputs"][0].value("fallback_reason", std::string("?")) : std::string("?");
    };
    // The reason once a frame was drawn with it.
    const auto reasonAfterAFrame = [&](const std::string& reason) {
        output().scheduleFullFrame();
        return compositor->dispatchUntil([&] { return output().tearingFallbackReason == reason; }, 10000);
    };
    struct Blocker {
        const char* reason;
        std::function<void()> show, hide;
    };
    const Blocker blockers[] = {
        {"overview active", [&] { server().overview->open(); }, [&] { server().overview->close(); }},
        {"configuration banner visible",
         [&] {
             server().configBanner->show({ConfigDiagnostic{ConfigDiagnostic::Warning, "a test warning", "", 0, 0}});
         },
         [&] { server().configBanner->hide(); }},
        {"cheatsheet visible", [&] { server().cheatsheet->show(); }, [&] { server().cheatsheet->hide(); }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.reason);
        blocker.show();
        EXPECT_TRUE(reasonAfterAFrame(blocker.reason)) << output().tearingFallbackReason;
        EXPECT_EQ(reported(), blocker.reason);
        blocker.hide();
        output().scheduleFullFrame();
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] { return output().tearingFallbackReason != blocker.reason && !server().overviewActive(); }, 10000))
            << output().tearingFallbackReason;
        EXPECT_NE(reported(), blocker.reason);
    }
}

// --- the software-cursor switch ---------------------------------------------

TEST_F(OutputFrames, HardwareCursorFalseForcesSoftwareCursorsOnEveryOutput) {
    start("");
    std::string error;
    ASSERT_EQ(server().createHeadlessOutput("side", OutputMode{640, 480, 0}, error), "side") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_EQ(server().outputs.size(), 2u);
    const auto locks = [&](bool locked) {
        for (const auto& entry : server().outputs) {
            if (entry->softwareCursorsLocked != locked) return false;
            if (entry->wlrOutput->software_cursor_locks != (locked ? 1 : 0)) return false;
        }
        return true;
    };
    // By default the cursor may use a hardware plane (the headless backend
    // has none: its cursor is drawn in software either way).
    EXPECT_TRUE(locks(false));

    for (const auto& entry : server().outputs) entry->cursorPlane.valid = true;
    ASSERT_EQ(compositor->reloadWith("[input.cursor]\nhardware_cursor = false\n"), "");
    EXPECT_TRUE(locks(true));
    for (const auto& entry : server().outputs) EXPECT_FALSE(entry->cursorPlane.valid);
    // The same value again takes no second lock.
    ASSERT_EQ(compositor->reloadWith("[input.cursor]\nhardware_cursor = false\nsize = 32\n"), "");
    EXPECT_TRUE(locks(true));
    // An output that arrives later follows the switch from the start.
    ASSERT_EQ(server().createHeadlessOutput("late", OutputMode{640, 480, 0}, error), "late") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_EQ(server().outputs.size(), 3u);
    EXPECT_TRUE(locks(true));

    for (const auto& entry : server().outputs) entry->cursorPlane.valid = true;
    ASSERT_EQ(compositor->reloadWith(""), "");
    EXPECT_TRUE(locks(false));
    for (const auto& entry : server().outputs) EXPECT_FALSE(entry->cursorPlane.valid);
    // An output going away gives its lock back with it.
    ASSERT_EQ(compositor->reloadWith("[input.cursor]\nhardware_cursor = false\n"), "");
    ASSERT_TRUE(server().destroyOutput("late", error)) << error;
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
    EXPECT_TRUE(locks(true));
}

// --- the pointer's start ----------------------------------------------------

TEST_F(OutputFrames, ThePointerStartsInTheMiddleOfTheFirstLitOutputThatAsksForIt) {
    const auto asks = [](const std::string& name, const char* extra = "") {
        return "[output." + name + "]\nfocus_at_startup = true\n" + extra;
    };
    // Each server starts with two outputs, a and b (in the order the backend
    // announces them, which is the server's order).
    struct Case {
        const char* name;
        std::function<std::string(const std::string& a, const std::string& b)> rules;
        // The name of the output whose centre takes the pointer, empty when
        // it stays where it was; "first" for the first of the server's list.
        std::function<std::string(const std::string& a, const std::string& b)> expected;
    };
    const Case cases[] = {
        {"one asks", [&](auto&, auto& b) { return asks(b); }, [](auto&, auto& b) { return b; }},
        {"the other one asks", [&](auto& a, auto&) { return asks(a); }, [](auto& a, auto&) { return a; }},
        {"both ask", [&](auto& a, auto& b) { return asks(a) + asks(b); },
         [](auto&, auto&) { return std::string("first"); }},
        {"a disabled one is passed over", [&](auto& a, auto& b) { return asks(a, "enabled = false\n") + asks(b); },
         [](auto&, auto& b) { return b; }},
        {"and so is the other", [&](auto& a, auto& b) { return asks(a) + asks(b, "enabled = false\n"); },
         [](auto& a, auto&) { return a; }},
        {"none asks", [](auto&, auto&) { return std::string(); }, [](auto&, auto&) { return std::string(); }},
    };
    setenv("WLR_HEADLESS_OUTPUTS", "2", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int number = test::nextHeadlessNumber();
        const std::string a = test::headlessName(number), b = test::headlessName(number + 1);
        start(c.rules(a, b));
        ASSERT_EQ(server().outputs.size(), 2u);
        std::string expected = c.expected(a, b);
        if (expected == "first") expected = server().outputs[0]->wlrOutput->name;
        const wlr_cursor* cursor = server().cursor->wlrCursor;
        if (expected.empty()) {
            // Where the cursor put it, in the middle of no output.
            for (const auto& output : server().outputs) {
                const wlr_box box = output->layoutBox();
                EXPECT_FALSE(cursor->x == box.x + box.width * 0.5 && cursor->y == box.y + box.height * 0.5)
                    << output->wlrOutput->name;
            }
        } else {
            Output* output = server().outputFromName(expected);
            ASSERT_NE(output, nullptr) << expected;
            const wlr_box box = output->layoutBox();
            EXPECT_GT(box.width, 0);
            EXPECT_EQ(cursor->x, box.x + box.width * 0.5);
            EXPECT_EQ(cursor->y, box.y + box.height * 0.5);
        }
        compositor.reset();
    }
    unsetenv("WLR_HEADLESS_OUTPUTS");
}

// --- frames that keep failing -----------------------------------------------

// An in-place screen effect whose target copy fails every frame: the output
// draws without it after a few failed frames and keeps presenting, the log
// says once what it left out, and a reload tries the effect again.
TEST_F(OutputFrames, AnEffectThatFailsEveryFrameIsLeftOutUntilTheNextReload) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    const std::string config =
        "[colors]\nbackdrop = \"#102030\"\n\n[effects]\nin_capture = true\nscreen = \"invert\"\n\n"
        "[effects.preset.invert]\nkind = \"screen\"\nshader = \"invert.frag\"\n";
    start(config);
    constexpr uint32_t kBackdrop = 0x102030, kInverted = 0xefdfcf;
    test::Image image;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (image = shot()).width > 0 && image.at(5, 5) == kInverted; }))
        << std::hex << image.at(5, 5);

    const std::string counted = compositor->dir().file("frames");
    const pid_t counter = compositor->spawn({FRAME_COUNTER, "4"}, counted);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("frame-counter") != nullptr; }));
    ASSERT_TRUE(compositor->settle(*compositor->mappedView("frame-counter")) && compositor->dispatchFrame());

    test::LogCapture log;
    const std::string dropped = "frames kept failing; drawing without the screen effect 'invert'";
    fx_renderer_fail_target_copies_for_test(server().renderer, true);
    std::optional<int> status;
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return (status = compositor->exitStatus(counter)).has_value(); }, 60000))
        << "no frames were presented";
    ASSERT_EQ(*status, 0);
    long frames = 0;
    std::istringstream(test::readFile(counted)) >> frames;
    EXPECT_GE(frames, 100);
    EXPECT_TRUE(output().effectsDropped);
    const auto count = [&](const std::string& text) {
        const std::string all = log.text();
        size_t n = 0;
        for (size_t at = 0; (at = all.find(text, at)) != std::string::npos; at += text.size()) ++n;
        return n;
    };
    EXPECT_EQ(count(dropped), 1u) << log.text();
    // The frames on screen are those without the effect.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (image = shot()).width > 0 && image.at(5, 5) == kBackdrop; }))
        << std::hex << image.at(5, 5);

    // A reload tries the effect again; it still fails, and is left out again.
    // (The reloaded file lies elsewhere: the shader goes beside it.)
    fs::copy_file(fs::path(getenv("HOME")) / ".config" / "brivelwc" / "invert.frag",
                  fs::path(compositor->dir().file("invert.frag")), fs::copy_options::overwrite_existing);
    ASSERT_EQ(compositor->reloadWith(config), "");
    EXPECT_FALSE(output().effectsDropped);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output().effectsDropped && count(dropped) == 2; }))
        << log.text();

    // Once it can be drawn, the next effect change brings it back.
    fx_renderer_fail_target_copies_for_test(server().renderer, false);
    ASSERT_EQ(compositor->msg({"effect-screen-set", "invert"}).status, 0);
    EXPECT_FALSE(output().effectsDropped);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (image = shot()).width > 0 && image.at(5, 5) == kInverted; }))
        << std::hex << image.at(5, 5);
    EXPECT_FALSE(output().effectsDropped);
    EXPECT_EQ(count(dropped), 2u);
}

} // namespace
