// How the overview opens again and closes with its animations on: a row
// still moving when the zoom ends goes on as a workspace slide, the
// configured overview animation effect draws on the strip while it moves,
// opening an open overview hides scratchpads again, and wheel turns left
// short of a notch do not carry over from one opening to the next.

#include "overview_fixture.hpp"

#include "config/animation_curve.hpp"
#include "scratchpad/scratchpad_manager.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

constexpr uint32_t kMagenta = 0xff00ff;

class OverviewClosing : public OverviewTest {
protected:
    void SetUp() override {}

    void startWith(const std::string& toml, const std::function<void(Config&)>& adjust = {}) {
        const std::string file = dir.file("config.toml");
        dir.write("config.toml", toml);
        start(LayoutMode::Scrolling, [file, adjust] {
            test::loadConfigWithoutAnimations(file);
            if (adjust) adjust(configStore().config);
        });
    }

    bool settledOpen() {
        return compositor->dispatchUntil([&] {
            return overview().presentedOpen() && overview().progress() == 1.0 && !overview().hasActiveAnimations();
        });
    }

    test::TempDir dir{"brivel-overview-closing"};
};

// The window's top edge in a screenshot: the first row of its colour down
// the given column, or -1.
int topOf(const test::Image& image, int x, uint32_t colour) {
    for (int y = 0; y < image.height; ++y)
        if (image.at(x, y) == colour) return y;
    return -1;
}

// Closing while the strip still travels to the chosen workspace: the zoom
// ends first, and the workspace then slides the rest of the way in, as
// grim sees in the frames taken one after another.
TEST_F(OverviewClosing, ClosingDuringAWorkspaceSwitchEndsInASlide) {
    startWith("", [](Config& cfg) {
        cfg.animation.enabled = true;
        cfg.animation.overview.curve = AnimationCurve::fromEasing(Easing::Linear);
        cfg.animation.overview.duration_ms = 100;
        // The strip crawls; the slide that takes it over lasts long enough to be seen.
        cfg.animation.overview.workspace_curve = springCurve(1.0, 15);
        cfg.animation.workspaces.curve = AnimationCurve::fromEasing(Easing::Linear);
        cfg.animation.workspaces.duration_ms = 2500;
    });
    if (IsSkipped()) return;
    ASSERT_TRUE(open("ov-a"));
    Workspace* first = group().active;
    Workspace* second = group().workspaceAt(first->index + 1);
    ASSERT_TRUE(second);
    group().activate(second, false);
    View* red = compositor->openFocused({"foot", "-a", "ov-red", "-o", "main.initial-window-size-pixels=500x400", "-o",
                                         "colors-dark.background=ff0000", "-o", "colors-dark.cursor=ff0000 ff0000",
                                         "sh", "-c", "sleep 1000"});
    ASSERT_TRUE(red && red->workspace == second);
    // Its opening waits for the layout to place it, and plays out while its
    // workspace is still shown.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !red->openingWaitsForLayout() && !red->fade.running; }));
    group().activate(first, false);
    ASSERT_TRUE(compositor->settle(*first));
    ASSERT_EQ(group().workspaceAxis(), 0) << "the frames below read a vertical slide";

    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(settledOpen());
    // Choose the next workspace and close at once: the zoom is done long
    // before the strip is.
    ASSERT_TRUE(overview().selectRelativeWorkspace(1, &output()));
    ASSERT_EQ(group().active, second);
    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(group().switchRunning());
    EXPECT_LT(group().slidePosition(), 0.0);
    EXPECT_GE(group().slidePosition(), -1.0);

    // Where the window ends, and where the frames on the way show it.
    const wlr_box home = red->presentedBox;
    const int column = home.x + home.width / 2;
    std::vector<int> tops;
    const std::string shot = compositor->dir().file("slide.ppm");
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        if (compositor->run({"grim", "-t", "ppm", shot}).status == 0) {
            const test::Image image = test::readPpm(shot);
            if (image.width > column) tops.push_back(topOf(image, column, 0xff0000));
        }
        return !group().switchRunning();
    }));
    std::vector<int> between;
    for (int top : tops)
        if (top > home.y + 2) between.push_back(top);
    ASSERT_GE(between.size(), 2u) << "no frame showed the window on its way";
    EXPECT_TRUE(std::is_sorted(between.rbegin(), between.rend()));
    EXPECT_NE(between.front(), between.back());
    test::Image image;
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return topOf(shot, column, 0xff0000) == home.y; }));
}

// The strip draws the configured overview effect while the zoom runs, in
// both directions, and plainly once it rests.
TEST_F(OverviewClosing, TheOverviewAnimationEffectDrawsWhileTheZoomRuns) {
    const std::string shader = dir.file("magenta.frag");
    dir.write("magenta.frag", "vec4 animation(vec2 uv) { return vec4(1.0, 0.0, 1.0, 1.0); }\n");
    startWith("[effects.preset.magenta]\nkind = \"animation\"\nshader = \"" + shader +
                  "\"\n[animation.overview]\neffect = \"magenta\"\n",
              [](Config& cfg) {
                  cfg.animation.enabled = true;
                  cfg.animation.overview.curve = AnimationCurve::fromEasing(Easing::Linear);
                  cfg.animation.overview.duration_ms = 4000;
              });
    if (IsSkipped()) return;
    ASSERT_TRUE(open("ov-a"));
    const wlr_box out = output().layoutBox();
    const int x = out.x + 8, y = out.y + out.height / 2;
    test::Image image;
    ASSERT_TRUE(act({"overview-open"}));
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return shot.at(x, y) == kMagenta; }))
        << std::hex << image.at(x, y);
    EXPECT_TRUE(overview().hasActiveAnimations());
    ASSERT_TRUE(settledOpen());
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return shot.at(x, y) != kMagenta; }));
    ASSERT_TRUE(act({"overview-close"}));
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return shot.at(x, y) == kMagenta; }))
        << std::hex << image.at(x, y);
    EXPECT_TRUE(overview().isClosing());
}

// A scratchpad shown while the overview is open (here by the manager
// itself) is hidden again when the overview is asked to open once more.
TEST_F(OverviewClosing, OpeningItAgainHidesAScratchpadShownMeanwhile) {
    startWith("[[scratchpad]]\nname = \"term\"\n[[window_rule]]\nmatch.app_id = \"^ov-pad$\"\n"
              "default_scratchpad = \"term\"\n");
    if (IsSkipped()) return;
    ASSERT_TRUE(open("ov-a"));
    compositor->spawn({"foot", "-a", "ov-pad"});
    ScratchpadManager& scratchpads = *server().scratchpads;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads.hasEntries("term"); }));
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(overview().presentedOpen());
    EXPECT_FALSE(scratchpads.findScratchpad("term")->visible);
    scratchpads.setVisible("term", true, ScratchpadManager::Fade::Instant);
    ASSERT_TRUE(scratchpads.findScratchpad("term")->visible);
    ASSERT_TRUE(act({"overview-open"}));
    EXPECT_FALSE(scratchpads.findScratchpad("term")->visible);
    EXPECT_TRUE(overview().presentedOpen());
}

// Half a notch, a close and an opening, and half a notch again: no step.
// Two halves within one opening make one.
TEST_F(OverviewClosing, WheelTurnsShortOfANotchDoNotCarryOverToTheNextOpening) {
    startWith("");
    if (IsSkipped()) return;
    ASSERT_TRUE(open("ov-a"));
    ASSERT_GT(group().workspaces.size(), 1u);
    Workspace* first = group().active;
    TestTouchpad mouse(server(), "test mouse");
    const wlr_box out = output().layoutBox();
    pointAt(mouse, out.x + out.width / 2.0, out.y + out.height / 2.0);
    const bool horizontal = group().workspaceAxis() == 1;
    auto halfNotch = [&] { scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, horizontal ? 0.5 : 0, horizontal ? 0 : 0.5); };
    ASSERT_TRUE(act({"overview-open"}));
    halfNotch();
    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_FALSE(overview().isOpen());
    ASSERT_TRUE(act({"overview-open"}));
    halfNotch();
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().hasActiveAnimations(); }));
    EXPECT_EQ(group().active, first);
    halfNotch();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return group().active != first; }));
}

} // namespace
