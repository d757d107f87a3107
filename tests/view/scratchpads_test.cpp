// Named scratchpads with real terminals: windows admitted by a rule or by
// the actions, shown and hidden over a dimmed backdrop on the output under
// the cursor, stepped through, restored, reconciled with a reloaded
// configuration and carried off an output that goes away.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
}

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "test_devices.hpp"
#include "test_pointer.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "keybinds/keybind.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr const char* kConfig = R"([layout]
mode = "scrolling"

[[scratchpad]]
name = "term"

[[scratchpad]]
name = "notes"

[[window_rule]]
match.app_id = "^sp-term$"
default_scratchpad = "term"

[[window_rule]]
match.app_id = "^sp-main$"
default_scratchpad = "term"

[[window_rule]]
match = { app_id = "^sp-dim$", is_scratchpad = true }
opacity = 0.5
border_width = 7

[animation.scratchpad]
dim = 0.5
)";

class Scratchpads : public ::testing::Test {
protected:
    void start(const std::string& text = kConfig, bool animations = false) {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("config.toml", text);
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file, animations] {
            test::loadConfigWithoutAnimations(file);
            Config& c = configStore().config;
            c.animation.enabled = animations;
            c.colors.backdrop = rgba(0xffffffff);
        });
    }

    Server& server() { return compositor->server(); }
    ScratchpadManager& scratchpads() { return *server().scratchpads; }

    void reload(const std::string& text) {
        dir.write("config.toml", text);
        server().handleConfigReload(reloadConfig());
    }

    View* open(const std::string& appId) { return compositor->openFocused({"foot", "-a", appId}); }

    // Starts a terminal that a rule admits; null unless it becomes a hidden member.
    View* admitted(const std::string& appId) {
        compositor->spawn({"foot", "-a", appId});
        View* view = nullptr;
        compositor->dispatchUntil(
            [&] { return (view = compositor->mappedView(appId)) && scratchpads().contains(view); });
        return view && scratchpads().contains(view) ? view : nullptr;
    }

    // A tiled terminal with focus and a hidden member of "term"; false when
    // the programs are missing or a window did not come.
    bool startWithBaseAndMember(View*& base, View*& term) {
        start();
        if (!compositor) return false;
        base = open("base");
        term = base ? admitted("sp-term") : nullptr;
        EXPECT_TRUE(base && term);
        return base && term;
    }

    std::string act(const std::vector<std::string>& words) {
        const test::ProcessResult reply = compositor->msg(words);
        return reply.status == 0 ? std::string() : reply.out.empty() ? "failed" : reply.out;
    }

    // The action run directly, so that no frame passes before the caller looks.
    bool runAction(KeybindAction action, const std::string& name) {
        Keybind binding;
        binding.action = action;
        binding.argument = ScratchpadArg{name};
        std::string error;
        return server().executeAction(binding, &error, nullptr);
    }

    bool shown(const View* view) { return view->onActiveWorkspace() && view->rootTree && view->rootTree->node.enabled; }
    bool hiddenAway(const View* view) {
        return !view->onActiveWorkspace() && view->rootTree && !view->rootTree->node.enabled;
    }

    Workspace* active() { return server().outputs.front()->workspaceGroup->active; }

    test::Image screenshot(const std::string& output = {}) {
        const std::string shot = compositor->dir().file("shot.ppm");
        std::vector<std::string> argv{"grim", "-t", "ppm"};
        if (!output.empty()) argv.insert(argv.end(), {"-o", output});
        argv.push_back(shot);
        if (compositor->run(argv).status != 0) return {};
        return test::readPpm(shot);
    }

    // Polls screenshots until the corner pixel has the colour (within 3 per channel).
    bool cornerBecomes(uint32_t colour) {
        auto near = [colour](uint32_t got) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((got >> shift) & 0xff) - int((colour >> shift) & 0xff)) > 3) return false;
            return true;
        };
        uint32_t last = 0;
        const bool ok = compositor->dispatchUntil(
            [&] {
                const test::Image image = screenshot();
                if (image.width == 0) return false;
                last = image.at(2, 2);
                return near(last);
            },
            20000);
        if (!ok) ADD_FAILURE() << std::hex << "corner 0x" << last << ", wanted 0x" << colour;
        return ok;
    }

    test::TempDir dir{"brivel-scratchpads"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Scratchpads, ARuleAdmitsHiddenAndTheToggleShowsAndHidesWithFocus) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(scratchpads().nameFor(term), "term");
    EXPECT_TRUE(hiddenAway(term));
    EXPECT_EQ(term->workspace, nullptr);
    EXPECT_TRUE(term->inScratchpad());
    EXPECT_FALSE(term->tiled);
    EXPECT_EQ(compositor->focusedView(), base);
    nlohmann::json entry = compositor->windowEntry(term);
    EXPECT_EQ(entry.value("scratchpad", "?"), "term");
    EXPECT_EQ(entry.value("visible", true), false);
    EXPECT_EQ(entry.value("workspace", "?"), "");

    // Shown on the output under the cursor, taking the keyboard.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    EXPECT_TRUE(shown(term));
    EXPECT_EQ(scratchpads().findScratchpad("term")->output, server().outputs.front().get());
    EXPECT_TRUE(scratchpads().findScratchpad("term")->active);
    EXPECT_EQ(compositor->windowEntry(term).value("visible", false), true);

    // Hidden again: the workspace gets the keyboard back.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == base; }));
    EXPECT_TRUE(hiddenAway(term));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->active);

    // Showing it again focuses the member focused last; focusing the
    // workspace's window leaves it shown but no longer active.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    EXPECT_EQ(act({"window-focus", base->foreignId()}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == base; }));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->active);
    EXPECT_TRUE(shown(term));
    EXPECT_EQ(act({"scratchpad-focus-next", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));

    // Closing the member forgets it; the scratchpad, left empty, hides as
    // a toggle hides it and the workspace gets the keyboard back.
    pid_t pid = term->pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("sp-term") == nullptr; }));
    EXPECT_TRUE(scratchpads().entries().empty());
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);
    EXPECT_FALSE(scratchpads().findScratchpad("term")->active);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == base; }));
}

// The extent actions size a shown scratchpad window as a floating window,
// in fractions of the output's usable area (1280 x 720), through the
// default presets 1/3, 1/2 and 2/3; the workspace's window is left alone.
TEST_F(Scratchpads, ExtentActionsSizeTheFocusedMemberInFractionsOfTheOutput) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    const int baseWidth = base->geometryBox().width;
    struct Step {
        std::vector<std::string> words;
        int width, height;
    };
    const Step kSteps[] = {
        {{"window-set-primary-extent", "3.0"}, 1280, 0}, // at most the whole width
        {{"window-cycle-primary-extent"}, 427, 0},       // past the last preset: the first
        {{"window-cycle-primary-extent-back"}, 853, 0},  // before the first: the last
        {{"window-set-secondary-extent", "0.5"}, 853, 360}, {{"window-modify-secondary-extent", "-0.9"}, 853, 72},
        {{"window-modify-width-right", "0.1"}, 981, 72},
    };
    for (const Step& step : kSteps) {
        EXPECT_EQ(act(step.words), "") << step.words.front();
        const auto [w, h] = term->floatingSize();
        EXPECT_EQ(w, step.width) << step.words.front();
        if (step.height > 0) {
            EXPECT_EQ(h, step.height) << step.words.front();
        }
    }
    EXPECT_TRUE(compositor->dispatchUntil([&] { return std::abs(term->geometryBox().width - 981) < 20; }))
        << term->geometryBox().width;
    EXPECT_EQ(base->geometryBox().width, baseWidth);
}

TEST_F(Scratchpads, SelectorsAreCheckedWithTheSystemsTexts) {
    start();
    if (!compositor) return;
    const struct {
        std::vector<std::string> words;
        std::string error;
    } kCases[] = {
        {{"scratchpad-toggle"}, "scratchpad name required"},
        {{"scratchpad-toggle", "nope"}, "unknown scratchpad: nope"},
        {{"window-move-to-scratchpad", "nope"}, "unknown scratchpad: nope"},
        {{"scratchpad-focus-next"}, "scratchpad name required"},
    };
    for (const auto& c : kCases) {
        const test::ProcessResult reply = compositor->msg(c.words);
        EXPECT_NE(reply.out.find(c.error), std::string::npos) << c.words.front() << ": " << reply.out;
    }
    // Without configured scratchpads the implicit one answers an empty name.
    reload("");
    EXPECT_TRUE(scratchpads().hasScratchpad("default"));
    EXPECT_FALSE(scratchpads().hasScratchpad("term"));
    EXPECT_EQ(act({"scratchpad-toggle"}), "");
    EXPECT_TRUE(scratchpads().findScratchpad("default")->visible);
    Keybind bare;
    bare.action = KeybindAction::ScratchpadToggle;
    std::string error;
    server().executeAction(bare, &error, nullptr);
    EXPECT_EQ(error, "scratchpad action carries no scratchpad selector");
}

TEST_F(Scratchpads, TheBackdropDimsTheOutputWhileShown) {
    start();
    if (!compositor) return;
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    ASSERT_TRUE(cornerBecomes(0xffffff));
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    // White under black at half strength.
    EXPECT_TRUE(cornerBecomes(0x7f7f7f) || cornerBecomes(0x808080));
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(cornerBecomes(0xffffff));
    // Without dimming the output stays as it is.
    configStore().config.animation.scratchpad.dim = 0.0;
    scratchpads().applyConfig();
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(shown(term));
    EXPECT_TRUE(cornerBecomes(0xffffff));
}

// The enabled backdrop nodes of a kind in the scratchpad layer, and whether
// they lie below every window there.
int enabledBackdrops(Server& server, wlr_scene_node_type type) {
    int count = 0;
    bool windowSeen = false;
    wlr_scene_node* node;
    wl_list_for_each(node, &server.scratchpadTree->children, link) {
        if (node->type == WLR_SCENE_NODE_TREE) windowSeen = true;
        if (node->type == type && node->enabled) count += windowSeen ? 100 : 1;
    }
    return count;
}

TEST_F(Scratchpads, TheBackdropBlursOnlyWhenBothSwitchesAreOn) {
    start();
    if (!compositor) return;
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    const struct {
        bool scratchpadBlur;
        bool blurEnabled;
        double dim;
        int blurs;
        int dims;
    } kCases[] = {
        {true, true, 0.5, 1, 1}, {true, false, 0.5, 0, 1}, {false, true, 0.5, 0, 1},
        {true, true, 0.0, 1, 0}, {false, true, 0.0, 0, 0},
    };
    for (const auto& c : kCases) {
        Config& cfg = configStore().config;
        cfg.animation.scratchpad.blur = c.scratchpadBlur;
        cfg.appearance.blur.enabled = c.blurEnabled;
        cfg.animation.scratchpad.dim = c.dim;
        ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
        EXPECT_EQ(enabledBackdrops(server(), WLR_SCENE_NODE_BLUR), c.blurs)
            << c.scratchpadBlur << c.blurEnabled << c.dim;
        EXPECT_EQ(enabledBackdrops(server(), WLR_SCENE_NODE_RECT), c.dims)
            << c.scratchpadBlur << c.blurEnabled << c.dim;
        ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
        EXPECT_EQ(enabledBackdrops(server(), WLR_SCENE_NODE_BLUR) + enabledBackdrops(server(), WLR_SCENE_NODE_RECT), 0);
    }
}

TEST_F(Scratchpads, MembersFadeOutAndInWithTheAnimations) {
    start(kConfig, true);
    if (!compositor) return;
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return hiddenAway(term); }));

    ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
    // Shown at once but still transparent; the backdrop starts at nothing.
    EXPECT_TRUE(term->rootTree->node.enabled);
    EXPECT_LT(term->effectiveOpacity(), 0.5f);
    EXPECT_TRUE(scratchpads().hasActiveAnimations());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return term->effectiveOpacity() >= 0.999f; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !scratchpads().hasActiveAnimations(); }));

    ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
    // Fading: still drawn until it is gone, then disabled.
    EXPECT_TRUE(term->rootTree->node.enabled);
    EXPECT_GT(term->effectiveOpacity(), 0.5f);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return hiddenAway(term) && term->effectiveOpacity() <= 0.002f; }));

    // Hiding everything at once (as the overview does) does not fade.
    ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return term->effectiveOpacity() >= 0.999f; }));
    scratchpads().hideAll();
    EXPECT_TRUE(hiddenAway(term));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);

    // Turning the scratchpad animations off snaps what runs.
    ASSERT_TRUE(runAction(KeybindAction::ScratchpadToggle, "term"));
    configStore().config.animation.scratchpad.enabled = false;
    scratchpads().applyConfig();
    EXPECT_FLOAT_EQ(term->effectiveOpacity(), 1.0f);
    EXPECT_FALSE(scratchpads().hasActiveAnimations());
}

TEST_F(Scratchpads, ActionsMoveStepAndRestoreWindows) {
    start();
    if (!compositor) return;
    View* a = open("one");
    ASSERT_NE(a, nullptr);
    Workspace* home = active();
    EXPECT_TRUE(a->tiled);
    // An empty scratchpad shown over it takes the keyboard; moving then
    // touches nothing.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == nullptr; }));
    EXPECT_EQ(act({"window-move-to-scratchpad", "notes"}), "");
    EXPECT_FALSE(scratchpads().contains(a));
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == a; }));
    EXPECT_EQ(act({"window-move-to-scratchpad", "notes"}), "");
    EXPECT_EQ(scratchpads().nameFor(a), "notes");
    EXPECT_TRUE(hiddenAway(a));
    EXPECT_FALSE(home->holds(a));
    // A member is not admitted again.
    EXPECT_FALSE(scratchpads().moveToScratchpad(a, "notes", server().outputs.front().get()));

    View* b = open("two");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(act({"window-toggle-scratchpad", "notes"}), "");
    EXPECT_EQ(scratchpads().nameFor(b), "notes");

    // Stepping shows one member at a time, in admission order, wrapping.
    EXPECT_EQ(act({"scratchpad-window-show-next", "notes"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() != nullptr; }));
    View* first = compositor->focusedView();
    ASSERT_TRUE(first == a || first == b);
    View* second = first == a ? b : a;
    EXPECT_TRUE(shown(first));
    EXPECT_TRUE(hiddenAway(second));
    EXPECT_EQ(act({"scratchpad-window-show-next", "notes"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    EXPECT_TRUE(hiddenAway(first));
    EXPECT_EQ(act({"scratchpad-window-show-previous", "notes"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first; }));

    // The toggle on a focused member sends it home, tiled as it was.
    EXPECT_EQ(act({"window-toggle-scratchpad", "notes"}), "");
    EXPECT_FALSE(scratchpads().contains(first));
    EXPECT_EQ(first->workspace, home);
    EXPECT_TRUE(first->tiled);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first && shown(first); }));
    EXPECT_FLOAT_EQ(first->effectiveOpacity(), 1.0f);
    // The solo member left: the scratchpad is hidden.
    EXPECT_FALSE(scratchpads().findScratchpad("notes")->visible);

    // Restoring the last one from the shown scratchpad.
    EXPECT_EQ(act({"scratchpad-toggle", "notes"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    EXPECT_EQ(act({"window-restore-from-scratchpad", "notes"}), "");
    EXPECT_EQ(second->workspace, home);
    EXPECT_TRUE(scratchpads().entries().empty());
    EXPECT_FALSE(scratchpads().findScratchpad("notes")->visible);
    EXPECT_FALSE(runAction(KeybindAction::WindowRestoreFromScratchpad, "notes"));
}

TEST_F(Scratchpads, AReloadReconcilesRenamedAndRemovedScratchpads) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));

    // "term" becomes "shell": its member goes back to a workspace, shown.
    std::string renamed = kConfig;
    renamed.replace(renamed.find("\"term\""), 6, "\"shell\"");
    renamed.replace(renamed.find("default_scratchpad = \"term\""), 27, "default_scratchpad = \"shell\"");
    reload(renamed);
    EXPECT_FALSE(scratchpads().hasScratchpad("term"));
    ASSERT_TRUE(scratchpads().hasScratchpad("shell"));
    EXPECT_FALSE(scratchpads().findScratchpad("shell")->visible);
    EXPECT_FALSE(scratchpads().contains(term));
    EXPECT_FALSE(term->inScratchpad());
    EXPECT_EQ(term->workspace, active());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    EXPECT_EQ(compositor->windowEntry(term).value("scratchpad", "?"), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() != nullptr; }));

    // A member of "notes", then no scratchpads at all: "default" alone.
    ASSERT_EQ(act({"window-focus", base->foreignId()}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == base; }));
    EXPECT_EQ(act({"window-move-to-scratchpad", "notes"}), "");
    ASSERT_TRUE(scratchpads().contains(base));
    reload("");
    EXPECT_EQ(scratchpads().all().size(), 1u);
    EXPECT_TRUE(scratchpads().hasScratchpad("default"));
    EXPECT_FALSE(scratchpads().contains(base));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return shown(base) && base->workspace; }));
    EXPECT_FLOAT_EQ(base->effectiveOpacity(), 1.0f);
    EXPECT_EQ(compositor->mappedViews().size(), 2u);
}

TEST_F(Scratchpads, AShownScratchpadLeavesAnOutputThatGoesAway) {
    start();
    if (!compositor) return;
    const std::string first = server().outputs.front()->wlrOutput->name;
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPTEST-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    Output* shownOn = scratchpads().findScratchpad("term")->output;
    ASSERT_NE(shownOn, nullptr);
    ASSERT_STREQ(shownOn->wlrOutput->name, first.c_str());
    const wlr_box firstBox = shownOn->layoutBox();
    const int standX = term->layoutX();
    const int standY = term->layoutY();

    test::ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", first});
    ASSERT_EQ(destroyed.status, 0) << destroyed.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 1; }));
    const ScratchpadManager::Scratchpad* scratchpad = scratchpads().findScratchpad("term");
    ASSERT_NE(scratchpad, nullptr);
    EXPECT_EQ(scratchpad->output, server().outputs.front().get());
    EXPECT_TRUE(scratchpad->visible);
    EXPECT_EQ(scratchpad->displacedFrom, first);
    EXPECT_TRUE(scratchpads().contains(term));
    EXPECT_TRUE(shown(term));
    // The member stands inside the output that took it, once the layout has
    // moved that output into the place the other one left.
    const wlr_box box = server().outputs.front()->layoutBox();
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const wlr_box now = server().outputs.front()->layoutBox();
        return term->layoutX() >= now.x && term->layoutX() < now.x + now.width;
    })) << term->layoutX()
        << " outside " << box.x << "+" << box.width;
    EXPECT_EQ(compositor->windowEntry(term).value("output", ""), "SPTEST-1");
    // Back with the output, the scratchpad returns there, its member where it stood.
    test::ProcessResult back = compositor->run({BRIVELWC_BIN, "output-create", first, "1280x720"});
    ASSERT_EQ(back.status, 0) << back.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const auto* again = scratchpads().findScratchpad("term");
        return again->output && again->output->wlrOutput && first == again->output->wlrOutput->name;
    }));
    EXPECT_TRUE(scratchpads().findScratchpad("term")->displacedFrom.empty());
    EXPECT_EQ(term->layoutX() - scratchpads().findScratchpad("term")->output->layoutBox().x, standX - firstBox.x);
    EXPECT_EQ(term->layoutY() - scratchpads().findScratchpad("term")->output->layoutBox().y, standY - firstBox.y);
    EXPECT_TRUE(shown(term));
    EXPECT_EQ(compositor->mappedViews().size(), 1u);
}

// A terminal and a window whose client draws a margin around its window
// geometry, as client-side shadows lie, both floating members of "term".
constexpr const char* kShadowRule = R"(
[[window_rule]]
match.app_id = "^sp-(plain|inset)$"
default_scratchpad = "term"
default_floating = true
)";

// Where the control socket says the window stands.
std::pair<int, int> listedAt(LiveCompositor& compositor, const View* view) {
    const nlohmann::json entry = compositor.windowEntry(view);
    return {entry.value("x", INT32_MIN), entry.value("y", INT32_MIN)};
}

// The window with a margin of its own goes where the terminal goes: each
// change of the output's mode, each trip to another output and back, and a
// restore onto another output move both by the same amount, so that after
// the round trips both stand where they stood.
TEST_F(Scratchpads, AMemberWithAClientShadowMovesAsAMemberWithoutOne) {
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    start(std::string(kConfig) + kShadowRule);
    if (!compositor) return;
    View* plain = admitted("sp-plain");
    compositor->spawn({OWN_SIZE_CLIENT, "sp-inset", "2040c0", "400", "300", "inset=20"});
    View* inset = nullptr;
    ASSERT_TRUE(plain);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return (inset = compositor->mappedView("sp-inset")) && scratchpads().contains(inset); }));
    ASSERT_EQ(inset->geometryBox().x, 20);
    ASSERT_FALSE(scratchpads().findEntry(plain)->wasTiled || scratchpads().findEntry(inset)->wasTiled);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(plain) && shown(inset); }));
    // Apart, each inside the output and away from its edges.
    plain->setPosition(290, 110);
    inset->setPosition(640, 210);
    const std::string name = server().outputs.front()->wlrOutput->name;
    const auto places = [&] { return std::pair{listedAt(*compositor, plain), listedAt(*compositor, inset)}; };
    const auto origin = places();
    ASSERT_EQ(origin.first, (std::pair{290, 110}));
    ASSERT_EQ(origin.second, (std::pair{640, 210}));
    const auto near = [](std::pair<int, int> a, std::pair<int, int> b) {
        return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
    };

    // Three round trips of the output's mode.
    Output& output = *server().outputs.front();
    for (int trip = 0; trip < 3; ++trip)
        for (const char* mode : {"1600x900", "1280x720"}) {
            const int width = std::atoi(mode);
            ASSERT_EQ(compositor->run({"wlr-randr", "--output", name, "--custom-mode", mode}).status, 0);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().width == width; }));
            ASSERT_TRUE(compositor->dispatchQueued());
        }
    EXPECT_TRUE(near(places().first, origin.first)) << places().first.first << "," << places().first.second;
    EXPECT_TRUE(near(places().second, origin.second)) << places().second.first << "," << places().second.second;

    // Off to another output while this one is gone, and back with it.
    ASSERT_EQ(compositor->run({BRIVELWC_BIN, "output-create", "SPTEST-1", "1280x720"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    ASSERT_EQ(compositor->run({BRIVELWC_BIN, "output-destroy", name}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 1; }));
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_EQ(compositor->run({BRIVELWC_BIN, "output-create", name, "1280x720"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const ScratchpadManager::Scratchpad* term = scratchpads().findScratchpad("term");
        return term->output && term->output->wlrOutput && name == term->output->wlrOutput->name;
    }));
    ASSERT_TRUE(compositor->dispatchQueued());
    Output* home = scratchpads().findScratchpad("term")->output;
    const wlr_box box = home->layoutBox();
    const auto relative = [&](std::pair<int, int> at) { return std::pair{at.first - box.x, at.second - box.y}; };
    EXPECT_TRUE(near(relative(places().first), origin.first)) << relative(places().first).first;
    EXPECT_TRUE(near(relative(places().second), origin.second)) << relative(places().second).first;

    // Shown on the other output, stacked below this one, and restored home
    // from there: each is kept inside its home's usable area, the one with
    // a margin moved as the other is.
    ASSERT_EQ(compositor->run({"wlr-randr", "--output", "SPTEST-1", "--pos",
                               std::to_string(box.x) + "," + std::to_string(box.y + box.height)})
                  .status,
              0);
    Output* other = server().outputFromName("SPTEST-1");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return other->layoutBox().y == box.y + box.height; }));
    scratchpads().moveScratchpad("term", other, nullptr, true);
    ASSERT_TRUE(compositor->dispatchQueued());
    const auto shownThere = places();
    ASSERT_TRUE(scratchpads().restoreView(plain, other, false, nullptr));
    ASSERT_TRUE(scratchpads().restoreView(inset, other, false, nullptr));
    ASSERT_TRUE(compositor->dispatchQueued());
    const auto restored = places();
    EXPECT_EQ(plain->workspace, home->workspaceGroup->active);
    EXPECT_EQ(inset->workspace, home->workspaceGroup->active);
    EXPECT_EQ(restored.second.first - shownThere.second.first, restored.first.first - shownThere.first.first);
    EXPECT_EQ(restored.first.first, shownThere.first.first);
    EXPECT_EQ(restored.second.first, shownThere.second.first);
}

// A shown member is presented at the size its client draws, each time it
// draws a new one: maximized to the edges and back, with no animation to
// carry the size there.
TEST_F(Scratchpads, AShownMemberIsPresentedAtEachSizeItsClientDraws) {
    start();
    if (!compositor) return;
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    for (int round = 0; round < 2; ++round) {
        const int before = term->geometryBox().width;
        EXPECT_EQ(act({"window-toggle-maximize-to-edges"}), "");
        ASSERT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().width != before; }));
        ASSERT_TRUE(compositor->roundTrip(*term));
        const wlr_box drawn = term->geometryBox();
        EXPECT_EQ(term->presentedBox.width, drawn.width) << "round " << round;
        EXPECT_EQ(term->presentedBox.height, drawn.height) << "round " << round;
    }
}

TEST_F(Scratchpads, AnEmptyScratchpadRunsItsCommandAtMostOnceInTenSeconds) {
    const std::string log = dir.file("spawned.log");
    start(std::string(kConfig) + "\n[[scratchpad]]\nname = \"empty\"\nspawn_when_empty = \"echo run >> " + log +
          "\"\n");
    if (!compositor) return;
    auto runs = [&] {
        const std::string text = test::readFile(log);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    // The first toggle shows the empty scratchpad and runs the command.
    EXPECT_EQ(act({"scratchpad-toggle", "empty"}), "");
    EXPECT_TRUE(scratchpads().findScratchpad("empty")->visible);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return runs() == 1; }));
    EXPECT_EQ(act({"scratchpad-toggle", "empty"}), "");
    EXPECT_EQ(act({"scratchpad-toggle", "empty"}), "");
    // Whatever the toggles started has run to its end.
    ASSERT_TRUE(compositor->settlePrograms());
    EXPECT_EQ(runs(), 1u);
    // A scratchpad without a command runs nothing.
    EXPECT_EQ(act({"scratchpad-toggle", "notes"}), "");
    ASSERT_TRUE(compositor->settlePrograms());
    EXPECT_EQ(runs(), 1u);
}

TEST_F(Scratchpads, FocusingAHiddenMemberShowsItAndMovingItToAWorkspaceRestoresIt) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"window-focus", term->foreignId()}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    EXPECT_TRUE(shown(term));
    EXPECT_TRUE(scratchpads().findScratchpad("term")->visible);

    // Sent to the second workspace, it leaves the scratchpad and follows there.
    EXPECT_EQ(act({"window-move-to-workspace", "2"}), "");
    EXPECT_FALSE(scratchpads().contains(term));
    ASSERT_NE(term->workspace, nullptr);
    EXPECT_EQ(term->workspace->index, 1u);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term && shown(term); }));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);
}

// Focusing a member by its id brings a scratchpad that does not show it to
// the output under the pointer, also from another output where it shows
// one member at a time; a member already shown is focused where it is.
TEST_F(Scratchpads, FocusingAMemberByIdShowsItOnTheOutputUnderThePointer) {
    start();
    if (!compositor) return;
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPFOCUS-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    Output* here = server().outputs.front().get();
    Output* there = server().outputFromName("SPFOCUS-1");
    ASSERT_NE(there, nullptr);
    ASSERT_NE(here, there);
    View* one = admitted("sp-term");
    View* two = admitted("sp-main");
    ASSERT_TRUE(one && two);
    Cursor& cursor = *server().cursor;
    auto pointAt = [&](Output* output) {
        const wlr_box box = output->layoutBox();
        cursor.warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    };

    // Shown on the other output with one member only.
    pointAt(there);
    EXPECT_EQ(act({"scratchpad-window-show-next", "term"}), "");
    View* shownMember = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        shownMember = compositor->focusedView();
        return (shownMember == one || shownMember == two) && shown(shownMember);
    }));
    View* hiddenMember = shownMember == one ? two : one;
    ASSERT_TRUE(hiddenAway(hiddenMember));
    ASSERT_EQ(scratchpads().findScratchpad("term")->output, there);

    pointAt(here);
    EXPECT_EQ(act({"window-focus", hiddenMember->foreignId()}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == hiddenMember; }));
    EXPECT_EQ(scratchpads().findScratchpad("term")->output, here);
    EXPECT_TRUE(shown(hiddenMember));

    // Shown already: focused on its output, wherever the pointer is.
    pointAt(there);
    EXPECT_EQ(act({"window-focus", hiddenMember->foreignId()}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == hiddenMember; }));
    EXPECT_EQ(scratchpads().findScratchpad("term")->output, here);
    EXPECT_TRUE(shown(hiddenMember));
}

TEST_F(Scratchpads, MembersKeepTheirRelativePlaceWhenAPanelTakesRoom) {
    start();
    if (!compositor) return;
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    Output& output = *server().outputs.front();
    const wlr_box before = output.usableArea();
    ASSERT_EQ(before.x, 0);
    const int width = term->geometryBox().width;
    // A quarter of the width in, at the top.
    term->setPosition(before.width / 4, before.y);

    // A panel along the left edge reserves 100 pixels.
    constexpr int kLeftEdge = 1 | 2 | 4;
    compositor->spawn({LAYER_CLIENT, "panel", "2", std::to_string(kLeftEdge), "100", "100", "0", "0000ff", "0"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().x == 100; }));
    const wlr_box after = output.usableArea();
    EXPECT_EQ(term->layoutX(), after.x + std::lround(0.25 * after.width));
    EXPECT_EQ(term->layoutY(), before.y);
    EXPECT_EQ(term->geometryBox().width, width);
    EXPECT_TRUE(shown(term));
}

TEST_F(Scratchpads, AMemberGoesFullscreenAndBackIntoItsScratchpad) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    const int x = term->layoutX();
    const int y = term->layoutY();
    EXPECT_EQ(term->rootTree->node.parent, server().scratchpadTree);

    EXPECT_EQ(act({"window-toggle-fullscreen"}), "");
    const wlr_box box = server().outputs.front()->layoutBox();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().width == box.width; }));
    EXPECT_EQ(term->presentedBox.x, box.x);
    EXPECT_TRUE(scratchpads().contains(term));

    EXPECT_EQ(act({"window-toggle-fullscreen"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().width < box.width; }));
    EXPECT_EQ(term->rootTree->node.parent, server().scratchpadTree);
    EXPECT_EQ(term->layoutX(), x);
    EXPECT_EQ(term->layoutY(), y);
    EXPECT_TRUE(shown(term));
    EXPECT_EQ(term->workspace, nullptr);
}

// A window that a rule sends into a scratchpad opens in the states the
// rule gives it as well: fullscreen as its first configure told it, or
// maximized to the edges; the window list and the client agree once the
// scratchpad shows it.
TEST_F(Scratchpads, AWindowARuleAdmitsTakesTheRulesFullscreenAndEdgeMaximize) {
    start(std::string(kConfig) + R"(
[[window_rule]]
match.app_id = "^sp-full$"
default_scratchpad = "term"
default_fullscreen = true

[[window_rule]]
match.app_id = "^sp-edges$"
default_scratchpad = "notes"
default_maximize_to_edges = true
)");
    if (!compositor) return;
    ASSERT_NE(open("base"), nullptr);
    struct Case {
        const char* appId;
        const char* scratchpad;
        const char* field;
        const char* state;
    };
    for (const Case& c : {Case{"sp-full", "term", "fullscreen", "fullscreen"},
                          Case{"sp-edges", "notes", "maximized_to_edges", "maximized"}}) {
        SCOPED_TRACE(c.appId);
        const std::string out = dir.file(std::string(c.appId) + ".out");
        compositor->spawn({REMAP_CLIENT, c.appId}, out);
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return (view = compositor->mappedView(c.appId)) && scratchpads().contains(view); }));
        EXPECT_EQ(scratchpads().nameFor(view), c.scratchpad);
        EXPECT_EQ(act({"scratchpad-toggle", c.scratchpad}), "");
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view && shown(view); }));
        // The last size and states the client was told, and what it drew.
        auto lastConfigure = [&] {
            const std::string text = test::readFile(out);
            const size_t at = text.rfind("configure ");
            return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
        };
        const wlr_box expected =
            std::string(c.field) == "fullscreen" ? server().outputs.front()->layoutBox() : view->floatingUsableArea();
        const std::string told =
            "configure " + std::to_string(expected.width) + " " + std::to_string(expected.height) + " " + c.state;
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            const wlr_box g = view->geometryBox();
            return compositor->windowEntry(view).value(c.field, false) && lastConfigure() == told &&
                   g.width == expected.width && g.height == expected.height;
        })) << lastConfigure()
            << " for " << told << "; " << compositor->windowEntry(view).dump();
        EXPECT_TRUE(scratchpads().contains(view));
    }
}

TEST_F(Scratchpads, SummoningOnALargerOutputScalesMembersOnlyWithProportionalSize) {
    std::string text = kConfig;
    text.replace(text.find("name = \"term\"\n"), 14, "name = \"term\"\nproportional_size = true\n");
    View* base = nullptr;
    View* term = nullptr;
    start(text);
    if (!compositor) return;
    term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPBIG-1", "2560x1440"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    Output* small = server().outputs.front().get();
    Output* big = server().outputs.back().get();
    ASSERT_TRUE(scratchpads().summon("term", small, nullptr));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().width > 0; }));
    const auto [w, h] = term->floatingSize();
    const wlr_box from = scratchpadReferenceBox(small);
    const int x = term->layoutX();

    ASSERT_TRUE(scratchpads().summon("term", big, nullptr));
    const wlr_box to = scratchpadReferenceBox(big);
    EXPECT_EQ(scratchpads().findScratchpad("term")->output, big);
    EXPECT_EQ(term->floatingSize(), std::make_pair(2 * w, 2 * h));
    EXPECT_EQ(term->layoutX(), to.x + std::lround(double(x - from.x) / from.width * to.width));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().width == 2 * w; }));

    // A scratchpad without the setting keeps the sizes of its members.
    base = open("base");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(scratchpads().moveToScratchpad(base, "notes", small));
    const auto size = base->floatingSize();
    ASSERT_TRUE(scratchpads().summon("notes", big, nullptr));
    EXPECT_EQ(base->floatingSize(), size);
    // One output shows one scratchpad: "term" gave way to "notes".
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);
}

TEST_F(Scratchpads, AChildOfAShownMemberJoinsItsScratchpad) {
    start();
    if (!compositor) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(scratchpads().findScratchpad("term")->visible);
    compositor->spawn({DIALOG_CLIENT, "sp-main", "plain"});
    View* main = nullptr;
    View* child = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        main = compositor->mappedView("sp-main");
        child = compositor->mappedView("sp-main-dialog");
        return main && child;
    }));
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return scratchpads().contains(main) && scratchpads().contains(child); }));
    EXPECT_EQ(child->attachParent, nullptr);
    EXPECT_EQ(scratchpads().nameFor(child), "term");
    EXPECT_TRUE(shown(main));
    EXPECT_TRUE(shown(child));
    // Both go with the scratchpad.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(hiddenAway(main));
    EXPECT_TRUE(hiddenAway(child));
}

// The rules that hold only for scratchpad windows come with joining the
// scratchpad and go with leaving it.
TEST_F(Scratchpads, ScratchpadStateRulesFollowTheWindowInAndOut) {
    start();
    if (!compositor) return;
    View* view = open("sp-dim");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ruleOpacity(), 1.0);
    const int plainInset = view->borderInset();
    EXPECT_EQ(act({"window-move-to-scratchpad", "notes"}), "");
    ASSERT_TRUE(scratchpads().contains(view));
    EXPECT_EQ(view->ruleOpacity(), 0.5);
    EXPECT_NE(view->borderInset(), plainInset);
    EXPECT_EQ(act({"scratchpad-toggle", "notes"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    // Moved to a workspace it leaves the scratchpad and keeps the focus.
    EXPECT_EQ(act({"window-move-to-workspace", "1"}), "");
    ASSERT_FALSE(scratchpads().contains(view));
    EXPECT_EQ(compositor->focusedView(), view);
    EXPECT_EQ(view->ruleOpacity(), 1.0);
    EXPECT_EQ(view->borderInset(), plainInset);
}

// A member shown on one output belongs to that output even where its box
// reaches over onto another.
TEST_F(Scratchpads, AMemberBelongsToTheOutputItsScratchpadIsShownOn) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    Output* home = scratchpads().findScratchpad("term")->output;
    ASSERT_NE(home, nullptr);
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPSIDE-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    Output* side = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (side = server().outputFromName("SPSIDE-1")) != nullptr; }));
    ASSERT_EQ(scratchpads().findScratchpad("term")->output, home);
    // Its middle over the other output.
    const wlr_box box = side->layoutBox();
    const wlr_box geometry = term->geometryBox();
    term->setPosition(box.x + box.width / 2 - geometry.width / 2, box.y + box.height / 2 - geometry.height / 2);
    EXPECT_EQ(term->currentOutput(), home);
}

// A modal dialog of a member rides on it; when it stops being modal it
// leaves its parent for the scratchpad they share, not for nowhere.
TEST_F(Scratchpads, ADialogLeavingAShownMemberStaysInItsScratchpad) {
    start();
    if (!compositor) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(scratchpads().findScratchpad("term")->visible);
    const pid_t client = compositor->spawn({DIALOG_CLIENT, "sp-main", "modal"});
    View* main = nullptr;
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        main = compositor->mappedView("sp-main");
        dialog = compositor->mappedView("sp-main-dialog");
        return main && dialog && dialog->attachParent == main && scratchpads().contains(main);
    }));
    EXPECT_FALSE(dialog->inScratchpad());

    ASSERT_EQ(::kill(client, SIGUSR1), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == nullptr; }));
    EXPECT_TRUE(dialog->inScratchpad());
    EXPECT_TRUE(scratchpads().contains(dialog));
    EXPECT_EQ(scratchpads().nameFor(dialog), "term");
    EXPECT_EQ(dialog->workspace, nullptr);
    EXPECT_TRUE(shown(dialog));
    EXPECT_EQ(dialog->currentOutput(), main->currentOutput());
    // It goes with the scratchpad from now on.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(hiddenAway(main));
    EXPECT_TRUE(hiddenAway(dialog));
}

} // namespace

namespace {

TEST_F(Scratchpads, OpeningTheOverviewHidesShownScratchpadsUntilItCloses) {
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    EXPECT_EQ(act({"overview-open"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().overview && server().overview->isOpen(); }));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);
    EXPECT_TRUE(hiddenAway(term));
    // Nothing summons a scratchpad over the open overview.
    act({"scratchpad-toggle", "term"});
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
    EXPECT_FALSE(scratchpads().findScratchpad("term")->visible);
    EXPECT_EQ(act({"overview-close"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().overview->isOpen(); }));
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    EXPECT_TRUE(scratchpads().contains(term));
}

// An overview with no output to show (the only one is switched off) does
// not open, and leaves a shown scratchpad as it was.
TEST_F(Scratchpads, AnOverviewThatCannotOpenLeavesTheShownScratchpadsShown) {
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    View* base = nullptr;
    View* term = nullptr;
    if (!startWithBaseAndMember(base, term)) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    Output& output = *server().outputs.front();
    ASSERT_EQ(compositor->run({"timeout", "20", "wlr-randr", "--output", output.wlrOutput->name, "--off"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !output.wlrOutput->enabled; }));
    ASSERT_TRUE(scratchpads().findScratchpad("term")->visible);
    const bool presented = term->onActiveWorkspace();
    EXPECT_EQ(act({"overview-open"}), "");
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
    ASSERT_FALSE(server().overview->isOpen());
    EXPECT_TRUE(scratchpads().findScratchpad("term")->visible);
    EXPECT_EQ(term->onActiveWorkspace(), presented);
}

TEST_F(Scratchpads, AMemberDraggedOntoAnotherOutputTakesItsScratchpadThere) {
    start();
    if (!compositor) return;
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPDRAG-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    Output* second = server().outputFromName("SPDRAG-1");
    ASSERT_NE(second, nullptr);
    View* term = admitted("sp-term");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(term); }));
    Output* first = scratchpads().findScratchpad("term")->output;
    ASSERT_NE(first, second);

    // The main modifier held and the member carried by its middle.
    test::TestKeyboard keyboard(server(), "test keyboard");
    test::TestPointer mouse(server(), "test mouse");
    Cursor& cursor = *server().cursor;
    const wlr_box box = term->targetBox();
    cursor.warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    keyboard.key(KEY_LEFTMETA, true);
    mouse.button(BTN_LEFT, true);
    ASSERT_EQ(cursor.grabbedView(), term);
    const wlr_box target = second->layoutBox();
    const double dx = target.x + target.width / 2.0 - cursor.wlrCursor->x;
    const double dy = target.y + target.height / 2.0 - cursor.wlrCursor->y;
    for (int i = 0; i < 20; ++i) {
        mouse.move(dx / 20, dy / 20);
        compositor->dispatch(10);
    }
    // Carried wholly onto the other output, it is let go there.
    const int carriedX = term->layoutTargetX(), carriedY = term->layoutTargetY();
    const wlr_box carried = term->targetBox();
    wlr_box inside{};
    ASSERT_TRUE(wlr_box_intersection(&inside, &carried, &target));
    ASSERT_TRUE(wlr_box_equal(&inside, &carried));
    mouse.button(BTN_LEFT, false);
    keyboard.key(KEY_LEFTMETA, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads().findScratchpad("term")->output == second; }));
    EXPECT_EQ(cursor.grabbedView(), nullptr);
    EXPECT_TRUE(scratchpads().contains(term));
    EXPECT_TRUE(shown(term));
    EXPECT_EQ(compositor->windowEntry(term).value("output", ""), "SPDRAG-1");
    // It stays where it was let go, not pulled back onto the output it left.
    EXPECT_EQ(term->layoutTargetX(), carriedX);
    EXPECT_EQ(term->layoutTargetY(), carriedY);
}

} // namespace

namespace {

// Windows whose title arrives only after they mapped: the rules that match
// it come late.
constexpr const char* kLateRules = R"(
[[window_rule]]
match.app_id = "^sp-late$"
default_scratchpad = "term"

[[window_rule]]
match.app_id = "^sp-away$"
default_output = "SPHOME-1"
default_scratchpad = "term"

[[window_rule]]
match.title = "^renew me$"
default_floating = true
default_workspace = 3
default_fullscreen = true
default_pinned = true

[[window_rule]]
match.title = "^focus me$"
default_scratchpad = "notes"
default_focused = true
)";

// Starts the client with a title it takes once it is mapped and drawing;
// `onSignal`: only once it is sent SIGUSR1 as well.
View* openLate(LiveCompositor& compositor, const std::string& appId, const std::string& title, bool onSignal = false) {
    std::vector<std::string> argv{BACKGROUND_CLIENT, appId, title};
    if (onSignal) argv.push_back("on-signal");
    compositor.spawn(argv);
    View* view = nullptr;
    compositor.dispatchUntil([&] { return (view = compositor.mappedView(appId)) != nullptr; });
    return view;
}

bool titled(const View* view, const char* title) { return view->title() && std::string(view->title()) == title; }

TEST_F(Scratchpads, ALateFloatingAndPlacementRuleRenewsAMembersAdmissionOnly) {
    start(std::string(kConfig) + kLateRules);
    if (!compositor) return;
    View* base = open("base");
    ASSERT_NE(base, nullptr);
    Workspace* home = base->workspace;
    ASSERT_NE(home, nullptr);
    View* late = openLate(*compositor, "sp-late", "renew me", true);
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads().contains(late); }));
    // Taken in from the tiled workspace by its app id alone.
    const ScratchpadManager::Entry* entry = scratchpads().findEntry(late);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->wasTiled);
    EXPECT_EQ(entry->homeWorkspace, home->name);
    // Shown, it takes its title.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_GT(late->pid(), 0);
    ::kill(late->pid(), SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return titled(late, "renew me"); }, 10000));

    // The new floating and placement values renew its home: it goes back
    // floating, to the output it came from, with no workspace of its own.
    entry = scratchpads().findEntry(late);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->scratchpad, "term");
    EXPECT_FALSE(entry->wasTiled);
    EXPECT_EQ(entry->homeWorkspace, "");
    EXPECT_EQ(entry->homeOutput, server().outputs.front()->wlrOutput->name);
    EXPECT_EQ(scratchpads().restoreOutputFor(late), server().outputs.front().get());
    // It stays a plain member: not moved, pinned or made fullscreen.
    EXPECT_TRUE(scratchpads().contains(late));
    EXPECT_EQ(late->workspace, nullptr);
    EXPECT_FALSE(late->pinned());
    EXPECT_FALSE(late->scheduledFullscreen());
    EXPECT_TRUE(shown(late));

    // Restored, it floats on the active workspace of its home output.
    EXPECT_EQ(act({"window-focus", late->foreignId()}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == late; }));
    EXPECT_EQ(act({"window-toggle-scratchpad", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !scratchpads().contains(late); }));
    EXPECT_EQ(late->workspace, active());
    EXPECT_FALSE(late->tiled);
}

// A member whose home output went away is given the output it is on now as
// its new home.
TEST_F(Scratchpads, ARenewedAdmissionWithoutItsHomeOutputTakesTheCurrentOne) {
    start(std::string(kConfig) + kLateRules);
    if (!compositor) return;
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "SPHOME-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputFromName("SPHOME-1") != nullptr; }));
    View* late = openLate(*compositor, "sp-away", "renew me", true);
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads().contains(late); }));
    EXPECT_EQ(scratchpads().restoreOutputFor(late), server().outputFromName("SPHOME-1"));
    EXPECT_EQ(scratchpads().findEntry(late)->homeOutput, "SPHOME-1");
    EXPECT_TRUE(scratchpads().findEntry(late)->wasTiled);

    test::ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", "SPHOME-1"});
    ASSERT_EQ(destroyed.status, 0) << destroyed.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 1; }));
    Output* remaining = server().outputs.front().get();
    EXPECT_EQ(scratchpads().restoreOutputFor(late), nullptr);
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_GT(late->pid(), 0);
    ::kill(late->pid(), SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return titled(late, "renew me"); }, 10000));
    const ScratchpadManager::Entry* entry = scratchpads().findEntry(late);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->homeOutput, remaining->wlrOutput->name);
    EXPECT_EQ(scratchpads().restoreOutputFor(late), remaining);
    EXPECT_FALSE(entry->wasTiled);
}

TEST_F(Scratchpads, ALateRuleAdmitsAWindowAndBringsItsScratchpadUpFocused) {
    start(std::string(kConfig) + kLateRules);
    if (!compositor) return;
    View* base = open("base");
    ASSERT_NE(base, nullptr);
    Workspace* home = base->workspace;
    View* late = openLate(*compositor, "sp-focus", "focus me");
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads().contains(late); }, 10000));
    EXPECT_EQ(scratchpads().nameFor(late), "notes");
    const ScratchpadManager::Entry* entry = scratchpads().findEntry(late);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->wasTiled);
    EXPECT_EQ(entry->homeWorkspace, home->name);
    EXPECT_EQ(entry->homeOutput, server().outputs.front()->wlrOutput->name);
    // Shown at once on its home output, with the keyboard.
    const ScratchpadManager::Scratchpad* notes = scratchpads().findScratchpad("notes");
    EXPECT_TRUE(notes->visible);
    EXPECT_EQ(notes->output, server().outputs.front().get());
    EXPECT_TRUE(shown(late));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == late; }));
    EXPECT_EQ(late->workspace, nullptr);
}

} // namespace

namespace {

// A shown scratchpad whose last member closes hides as a toggle hides it:
// the backdrop fades out and the keyboard goes back to the workspace. A
// member closing while another is still shown leaves it shown.
TEST_F(Scratchpads, ClosingTheLastShownMemberHidesTheScratchpad) {
    start(kConfig, true);
    if (!compositor) return;
    View* base = open("base");
    ASSERT_NE(base, nullptr);
    View* term = admitted("sp-term");
    View* main = admitted("sp-main");
    ASSERT_TRUE(term && main);
    ASSERT_TRUE(cornerBecomes(0xffffff));
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == term; }));
    // White under black at half strength.
    ASSERT_TRUE(cornerBecomes(0x808080));

    EXPECT_EQ(act({"window-close"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("sp-term") == nullptr; }));
    EXPECT_TRUE(scratchpads().findScratchpad("term")->visible);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == main; }));

    EXPECT_EQ(act({"window-close"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("sp-main") == nullptr; }));
    EXPECT_TRUE(scratchpads().entries().empty());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !scratchpads().findScratchpad("term")->visible; }));
    EXPECT_FALSE(scratchpads().findScratchpad("term")->active);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == base; }));
    // The desktop at its own brightness again: the backdrop and the
    // workspace's terminal.
    EXPECT_TRUE(cornerBecomes(0xffffff));
    const wlr_box shownBase = base->presentedBox;
    test::Image image;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        image = screenshot();
        return image.width > 0 &&
               image.at(shownBase.x + shownBase.width / 2, shownBase.y + shownBase.height / 2) == 0x242424;
    })) << std::hex << image.at(shownBase.x + shownBase.width / 2, shownBase.y + shownBase.height / 2);
    // The next toggle shows it again, empty.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    EXPECT_TRUE(scratchpads().findScratchpad("term")->visible);
}

// A floating window whose client has not yet drawn the end of the
// fullscreen it was asked to leave is taken in out of fullscreen, not put
// back into it.
TEST_F(Scratchpads, AWindowStillLeavingFullscreenIsAdmittedOutOfIt) {
    start();
    if (!compositor) return;
    View* base = open("base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(act({"window-toggle-floating"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !base->tiled; }));
    EXPECT_EQ(act({"window-toggle-fullscreen"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return base->currentFullscreen(); }));
    ASSERT_TRUE(compositor->settle(*base));
    // Both in one turn of the loop, before the client can answer the first.
    Keybind toggle;
    toggle.action = KeybindAction::WindowToggleFullscreen;
    std::string error;
    ASSERT_TRUE(server().executeAction(toggle, &error, nullptr)) << error;
    ASSERT_FALSE(base->scheduledFullscreen());
    ASSERT_TRUE(base->currentFullscreen());
    ASSERT_TRUE(runAction(KeybindAction::WindowMoveToScratchpad, "term"));
    EXPECT_TRUE(scratchpads().contains(base));
    EXPECT_FALSE(base->scheduledFullscreen());
    ASSERT_TRUE(compositor->roundTrip(*base));
    EXPECT_FALSE(base->inFullscreen());
    EXPECT_EQ(compositor->windowEntry(base).value("fullscreen", true), false);

    // Shown, it is a plain floating window smaller than the output.
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shown(base); }));
    ASSERT_TRUE(compositor->roundTrip(*base));
    EXPECT_FALSE(base->inFullscreen());
    EXPECT_EQ(base->rootTree->node.parent, server().scratchpadTree);
    EXPECT_LT(base->geometryBox().width, server().outputs.front()->layoutBox().width);
}

// A shown member resized by the pointer is presented at each size its
// client draws while the button is still held: its modal dialog stays
// centred on it and the shade covers all of it.
TEST_F(Scratchpads, AMemberResizedByThePointerKeepsItsDialogCentredAndShaded) {
    start();
    if (!compositor) return;
    EXPECT_EQ(act({"scratchpad-toggle", "term"}), "");
    compositor->spawn({DIALOG_CLIENT, "sp-main", "modal"});
    View* main = nullptr;
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        main = compositor->mappedView("sp-main");
        dialog = compositor->mappedView("sp-main-dialog");
        return main && dialog && dialog->attachParent == main && scratchpads().contains(main) && shown(main) &&
               main->modalShadeAlpha() > 0.0;
    }));
    ASSERT_TRUE(compositor->roundTrip(*main));
    ASSERT_TRUE(compositor->roundTrip(*dialog));

    test::TestPointer mouse(server(), "test mouse");
    Cursor& cursor = *server().cursor;
    const wlr_box before = main->presentedBox;
    cursor.warpTo(before.x + before.width - 2, before.y + before.height / 2.0);
    ASSERT_TRUE(cursor.beginResize(main, WLR_EDGE_RIGHT, BTN_LEFT));
    for (int i = 0; i < 10; ++i) mouse.move(20, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return main->geometryBox().width >= before.width + 150; }));
    ASSERT_TRUE(compositor->roundTrip(*main));
    ASSERT_TRUE(cursor.isResizingView(main));

    const wlr_box drawn = main->geometryBox();
    EXPECT_EQ(main->presentedBox.width, drawn.width);
    EXPECT_EQ(dialog->layoutTargetX(), main->presentedBox.x + (drawn.width - dialog->geometryBox().width) / 2);
    ASSERT_NE(main->modalShade, nullptr);
    EXPECT_EQ(main->modalShade->width, drawn.width);
    cursor.resetMode();
}

} // namespace
