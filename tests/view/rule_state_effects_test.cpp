// Rules that look at a window's state pick its effects and its tearing as
// that state changes, without a reload or a change of focus: alone in its
// layout, maximized to the edges or pinned (states fullscreen suspends) and
// the start-up minute.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"

#include "config/config_store.hpp"
#include "effects/view_effects.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGreen = 0x00ff00, kRed = 0xff0000;

// The fixture writes a section allowing tearing on the compositor's output
// before it: the output's number depends on the outputs the process made
// before.
constexpr const char* kConfig = R"([layout]
mode = "scrolling"

# Screenshots show the window effects too.
[effects]
in_capture = true

[effects.preset.ring]
kind = "border"
shader = "ring.frag"
padding = 6

[effects.preset.red]
kind = "window"
shader = "red.frag"

[[window_rule]]
match = { app_id = "^lone$", is_alone = true }
border_effect = "ring"

[[window_rule]]
match = { app_id = "^only$", is_only_window = true }
border_effect = "ring"

[[window_rule]]
match = { app_id = "^edges$", is_maximized_to_edges = true }
window_effect = "red"

[[window_rule]]
match = { app_id = "^edges$", is_pinned = true }
border_effect = "ring"

[[window_rule]]
match = { app_id = "^racer$", at_startup = true }
tearing = true
)";

class RuleStateEffects : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        const std::string output = test::headlessName(test::nextHeadlessNumber());
        compositor = std::make_unique<LiveCompositor>([&] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "ring.frag") << "vec4 border(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "red.frag") << "vec4 window(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "config.toml") << "[output." << output << "]\ntearing = true\n\n" << kConfig;
            loadConfig((dir / "config.toml").c_str());
        });
        ASSERT_EQ(compositor->server().outputs.front()->wlrOutput->name, output);
    }

    View* open(const std::string& appId) {
        pids[appId].push_back(
            compositor->spawn({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=500x400"}));
        View* found = nullptr;
        compositor->dispatchUntil([&] {
            for (View* view : compositor->mappedViews())
                if (view->appId() && appId == view->appId() && !known(view)) found = view;
            return found && found->geometryBox().width > 0;
        });
        if (found) seen.push_back(found);
        return found;
    }

    size_t count(const std::string& appId) const {
        size_t n = 0;
        for (View* view : compositor->mappedViews()) n += view->appId() && appId == view->appId();
        return n;
    }

    bool known(const View* view) const { return std::find(seen.begin(), seen.end(), view) != seen.end(); }

    // The slot the windows query shows for a window: "border_effect" or "window_effect".
    std::string effectOf(const View* view, const char* slot) {
        const json entry = compositor->windowEntry(view);
        if (!entry.contains(slot) || !entry[slot].contains("name")) return "?";
        return entry[slot]["name"].is_string() ? entry[slot]["name"].get<std::string>() : "";
    }

    bool effectBecomes(const View* view, const char* slot, const std::string& name) {
        return compositor->dispatchUntil([&] { return effectOf(view, slot) == name; }, 10000);
    }

    // A point of the border effect's ring around a window: left of its geometry.
    static std::pair<int, int> ringPoint(const View* view) {
        const wlr_box g = view->geometryBox();
        return {view->layoutX() - 4, view->layoutY() + g.height / 2};
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, std::vector<pid_t>> pids;
    std::vector<View*> seen;
};

// One window alone gets the rule's border effect; a second window on the
// workspace takes it from the first at once, and closing the second gives
// it back.
TEST_F(RuleStateEffects, AnAloneRulesBorderEffectFollowsTheNumberOfWindows) {
    View* first = open("lone");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(effectBecomes(first, "border_effect", "ring"));
    EXPECT_TRUE(test::screenshotShows(*compositor, [&](const Image& shot) {
        const auto [x, y] = ringPoint(first);
        return shot.at(x, y) == kGreen;
    })) << "the ring is not drawn around the window alone";

    View* second = open("lone");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(effectBecomes(first, "border_effect", ""));
    EXPECT_EQ(effectOf(second, "border_effect"), "");
    EXPECT_TRUE(test::screenshotShows(*compositor, [&](const Image& shot) {
        for (const View* view : {first, second}) {
            const auto [x, y] = ringPoint(view);
            if (x >= 0 && x < shot.width && shot.at(x, y) == kGreen) return false;
        }
        return true;
    })) << "a ring is still drawn with two windows";

    compositor->stop(pids["lone"].back());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count("lone") == 1; }));
    EXPECT_TRUE(effectBecomes(first, "border_effect", "ring"));
}

// A pinned window leaves its workspace's count: pinning one of two windows
// makes the other the only window there, and its rule's effect follows the
// action at once, not the next change of focus.
TEST_F(RuleStateEffects, PinningOneOfTwoWindowsLeavesTheOtherTheOnlyWindow) {
    View* first = open("only");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(effectBecomes(first, "border_effect", "ring"));
    View* second = open("only");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(effectBecomes(first, "border_effect", ""));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));

    EXPECT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return second->pinned(); }));
    EXPECT_TRUE(effectBecomes(first, "border_effect", "ring"));
    EXPECT_EQ(effectOf(second, "border_effect"), "");
    EXPECT_EQ(compositor->focusedView(), second);
}

// Pinning a floating window takes it off its workspace's count: the other
// window becomes the only one there and takes the rule's effect, and loses
// it again when the pin ends.
TEST_F(RuleStateEffects, PinningTheOtherWindowMakesAWindowTheOnlyOne) {
    View* stays = open("only");
    View* other = open("only");
    ASSERT_TRUE(stays && other);
    ASSERT_EQ(compositor->msg({"window-toggle-floating"}).status, 0);
    ASSERT_FALSE(other->tiled);
    ASSERT_EQ(effectOf(stays, "border_effect"), "");
    ASSERT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
    ASSERT_TRUE(other->pinned());
    EXPECT_TRUE(effectBecomes(stays, "border_effect", "ring"));
    ASSERT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
    ASSERT_FALSE(other->pinned());
    EXPECT_TRUE(effectBecomes(stays, "border_effect", ""));
}

// A change of the rules' choice while an output draws its frame waits for
// the frame to end: the programs are not touched from inside it.
TEST_F(RuleStateEffects, AnEffectChangeInsideAFrameWaitsUntilTheFrameIsOver) {
    View* view = open("lone");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(effectBecomes(view, "border_effect", "ring"));
    Server& server = compositor->server();
    ++server.frameDepth;
    view->setFloating(true, View::Focus::Keep);
    EXPECT_FALSE(view->tiled);
    EXPECT_EQ(view->effects->borderEffect.resolvedName, "ring");
    EXPECT_NE(view->effectSelectionIdle, nullptr);
    --server.frameDepth;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->effects->borderEffect.resolvedName.empty(); }));
    EXPECT_EQ(view->effectSelectionIdle, nullptr);
    EXPECT_EQ(effectOf(view, "border_effect"), "");
}

// Fullscreen suspends a pin and a maximize to the edges: the effects of
// rules on those states go with the fullscreen and come back with its end,
// no focus change between.
TEST_F(RuleStateEffects, FullscreenTakesTheEffectsOfRulesOnTheStatesItSuspends) {
    View* view = open("edges");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    auto centreIsRed = [&](const Image& shot) {
        const wlr_box g = view->geometryBox();
        return shot.at(view->layoutX() + g.width / 2, view->layoutY() + g.height / 2) == kRed;
    };
    EXPECT_EQ(compositor->msg({"window-toggle-maximize-to-edges"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->maximizedToEdges; }));
    EXPECT_TRUE(effectBecomes(view, "window_effect", "red"));
    EXPECT_TRUE(test::screenshotShows(*compositor, centreIsRed));

    EXPECT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->scheduledFullscreen(); }));
    EXPECT_TRUE(effectBecomes(view, "window_effect", ""));
    EXPECT_TRUE(test::screenshotShows(*compositor, [&](const Image& shot) { return !centreIsRed(shot); }));

    EXPECT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->scheduledFullscreen() && view->maximizedToEdges; }));
    EXPECT_TRUE(effectBecomes(view, "window_effect", "red"));
    EXPECT_TRUE(test::screenshotShows(*compositor, centreIsRed));

    // A pin, which fullscreen suspends too.
    EXPECT_EQ(compositor->msg({"window-toggle-maximize-to-edges"}).status, 0);
    EXPECT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->pinned(); }));
    EXPECT_TRUE(effectBecomes(view, "border_effect", "ring"));
    EXPECT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->scheduledFullscreen() && !view->pinned(); }));
    EXPECT_TRUE(effectBecomes(view, "border_effect", ""));
    EXPECT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->scheduledFullscreen() && view->pinned(); }));
    EXPECT_TRUE(effectBecomes(view, "border_effect", "ring"));
    EXPECT_EQ(compositor->focusedView(), view);
}

// The tearing key of a rule for the start-up minute holds while it lasts
// and not after.
TEST_F(RuleStateEffects, AStartupTearingRuleEndsWithTheStartupMinute) {
    const std::string out = compositor->dir().file("racer");
    compositor->spawn({OWN_SIZE_CLIENT, "racer", "00ff00", "320", "240", "fullscreen", "follow"}, out);
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        view = compositor->mappedView("racer");
        return view && view->currentFullscreen();
    }));
    auto surface = [&] {
        const json data = compositor->query("tearing");
        if (data.is_object() && data.contains("surfaces"))
            for (const json& entry : data["surfaces"])
                if (entry["app_id"] == "racer") return entry;
        return json::object();
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return surface().value("eligible", false); })) << surface().dump();
    EXPECT_EQ(surface()["rule_override"], true);
    EXPECT_EQ(surface()["hint"], "vsync");

    // The minute is over: the server's timer looks at every window again.
    Server& server = compositor->server();
    server.startedAt -= std::chrono::seconds(61);
    ASSERT_NE(server.startupRuleTimer, nullptr);
    wl_event_source_timer_update(server.startupRuleTimer, 1);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return surface()["rule_override"].is_null(); })) << surface().dump();
    EXPECT_EQ(surface()["eligible"], false);
}

} // namespace
