// Window presentation with real terminals: the opening fade, the close
// snapshot, the layout motion of positions and sizes, the move of a floating
// window, the workspace switch slide, and the rounded corners, shadows and
// blur seen in grim screenshots; with animations off everything lands at once.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/util/edges.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "server/close_snapshot.hpp"
#include "scene/fx_effects.h"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/view_chrome.hpp"
#include "view/focus_manager.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr uint32_t kBackdrop = 0xffffff;
constexpr uint32_t kTerminal = 0x2040c0;

// Slow, linear timelines, so that frames in the middle are easy to catch
// on a loaded machine.
constexpr int kDurationMs = 1500;

void slowTimelines(Config& c) {
    const AnimationCurve linear = AnimationCurve::fromEasing(Easing::Linear);
    c.animation.enabled = true;
    c.animation.windows_in = {
        .enabled = true, .duration_ms = kDurationMs, .curve = linear, .style = "popin", .scale = 0.5};
    c.animation.windows_out = {
        .enabled = true, .duration_ms = kDurationMs, .curve = linear, .style = "fade", .scale = 1.0};
    c.animation.windows_move = {.enabled = true, .duration_ms = kDurationMs, .curve = linear};
    c.animation.windows_resize = {.enabled = true, .duration_ms = kDurationMs, .curve = linear};
    c.animation.workspaces.enabled = true;
    c.animation.workspaces.duration_ms = kDurationMs;
    c.animation.workspaces.curve = linear;
}

// The slow timelines with no opening animation, and the resize one on or off.
void resizeTimelineOnly(Config& c, bool animated, LayoutMode mode) {
    slowTimelines(c);
    c.animation.windows_in.enabled = false;
    c.animation.windows_resize.enabled = animated;
    c.layout.mode = mode;
}

// Without a command of its own the terminal runs one that prints nothing: a
// shell's prompt shows the working directory, whose length would decide
// which pixels the text covers.
std::vector<std::string> foot(const std::string& appId, const std::string& extra = {}) {
    std::vector<std::string> argv{"foot",
                                  "-a",
                                  appId,
                                  "-o",
                                  "main.initial-window-size-pixels=600x400",
                                  "-o",
                                  "colors-dark.background=2040c0",
                                  "-o",
                                  "main.shell=sleep 600"};
    if (!extra.empty()) {
        argv.push_back("-o");
        argv.push_back(extra);
    }
    return argv;
}

// Whether a screenshot holds the black text of a terminal (textTerminal):
// many nearly black pixels, the glyphs antialiased over the blue background.
bool showsText(const test::Image& image) {
    int dark = 0;
    for (int y = 0; y < image.height; y += 2)
        for (int x = 0; x < image.width; x += 2) {
            const uint32_t pixel = image.at(x, y);
            dark += (pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff) < 0x80;
        }
    return dark > 1000;
}

class Presentation : public ::testing::Test {
protected:
    // `rules` is TOML read before the tuning (window rules).
    void start(const std::function<void(Config&)>& tune, const std::string& rules = {}) {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("rules.toml", rules);
        const std::string file = dir.file("rules.toml");
        compositor = std::make_unique<LiveCompositor>([&] {
            if (!rules.empty()) loadConfig(file.c_str());
            Config& c = configStore().config;
            c.colors.backdrop = rgba(0xffffffff);
            c.appearance.border_width = 0;
            c.appearance.outer_border_width = 0;
            c.appearance.corner_radius = 0;
            c.appearance.shadow.enabled = false;
            tune(c);
        });
    }

    // Slow timelines in a layout, with or without the opening animation.
    void startSlow(LayoutMode mode, bool opening) {
        start([&](Config& c) {
            slowTimelines(c);
            c.animation.windows_in.enabled = opening;
            c.layout.mode = mode;
        });
    }

    View* open(const std::string& appId, const std::string& extra = {}) { return openWith(foot(appId, extra), appId); }

    View* openWith(const std::vector<std::string>& argv, const std::string& appId) {
        pids[appId] = compositor->spawn(argv);
        if (!compositor->dispatchUntil([&] { return compositor->mappedView(appId) != nullptr; })) return nullptr;
        return compositor->mappedView(appId);
    }

    // Until the terminal's text is on the screen.
    bool textShown(const View& view) {
        if (!compositor->settle(view)) return false;
        const wlr_box g = view.geometryBox();
        const std::string region = std::to_string(view.layoutX()) + "," + std::to_string(view.layoutY()) +
                                   " " + std::to_string(g.width) + "x" + std::to_string(g.height);
        const std::string path = compositor->dir().file("text.ppm");
        return compositor->dispatchUntil([&] {
            return compositor->run({"grim", "-g", region, "-t", "ppm", path}).status == 0 &&
                   showsText(test::readPpm(path));
        });
    }

    test::Image shot() {
        const std::string path = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", path}).status != 0) return {};
        if (getenv("PRES_KEEP")) compositor->run({"cp", path, getenv("PRES_KEEP")});
        return test::readPpm(path);
    }

    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    void close(const std::string& appId) {
        compositor->kill(pids[appId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->mappedView(appId); }));
    }

    test::TempDir dir{"brivel-presentation"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// The red, green and blue distance of two colours.
int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return d;
}

bool hasNodeOfType(wlr_scene_node* node, wlr_scene_node_type type) {
    if (node->type == type) return true;
    if (node->type != WLR_SCENE_NODE_TREE) return false;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children,
                     link) if (hasNodeOfType(child, type)) return true;
    return false;
}

// The mean squared difference of horizontal neighbours in every `step`th row of a box.
double neighbourVariance(const test::Image& image, const wlr_box& box, int step) {
    double sum = 0;
    int n = 0;
    for (int y = box.y; y < box.y + box.height; y += step)
        for (int x = box.x; x < box.x + box.width - 1; ++x) {
            const int d = distance(image.at(x, y), image.at(x + 1, y));
            sum += d * d;
            ++n;
        }
    return n ? sum / n : 0;
}

// Some value seen lies well inside (low, high): a frame in the middle.
bool passesBetween(const std::set<int>& seen, int low, int high) {
    return std::any_of(seen.begin(), seen.end(), [&](int v) { return v > low + 20 && v < high - 20; });
}

TEST_F(Presentation, AWindowFadesAndGrowsInThenItsCloseSnapshotFadesOutAndIsReaped) {
    // Fades long enough that a screenshot taken on a slow, loaded machine
    // still lands in their middle.
    constexpr int kFadeMs = 8000;
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.duration_ms = kFadeMs;
        c.animation.windows_out.duration_ms = kFadeMs;
        c.layout.mode = LayoutMode::Stacking;
    });
    View* view = open("pres.open");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width > 0; }));
    const wlr_box geometry = view->geometryBox();
    const int cx = view->layoutX() + geometry.width / 2;
    const int cy = view->layoutY() + geometry.height / 2;
    // Half faded over white: neither the terminal's colour nor the backdrop.
    const auto halfFaded = [&](uint32_t c) { return distance(c, kTerminal) > 60 && distance(c, kBackdrop) > 60; };
    // Mid-opening the window is drawn translucent and smaller than its box.
    bool smaller = false;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            if (!view->fade.running || !view->presentedScaled()) return false;
            smaller = view->presentedBox.width < geometry.width;
            return halfFaded(shot().at(cx, cy));
        },
        2 * kFadeMs));
    EXPECT_TRUE(smaller);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->fade.running; }, 2 * kFadeMs));
    EXPECT_EQ(view->fadeAlpha, 1.0f);
    EXPECT_FALSE(view->presentedScaled());
    EXPECT_EQ(view->presentedBox.width, geometry.width);
    EXPECT_EQ(shot().at(cx, cy), kTerminal);

    // Closing leaves a snapshot that fades and is reaped when it ends.
    close("pres.open");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    const uint64_t id = 1;
    EXPECT_TRUE(compositor->server().closeSnapshotAlive(id));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return halfFaded(shot().at(cx, cy)); }, 2 * kFadeMs));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().closeSnapshots.empty(); }, 2 * kFadeMs));
    EXPECT_FALSE(compositor->server().closeSnapshotAlive(id));
    EXPECT_EQ(shot().at(cx, cy), kBackdrop);
}

TEST_F(Presentation, TheCloseSnapshotOfAProtectedWindowStaysOutOfCaptures) {
    start(
        [](Config& c) {
            slowTimelines(c);
            c.animation.windows_in.enabled = false;
            // Long enough for a few screenshots on a loaded machine.
            c.animation.windows_out.duration_ms = 8000;
            c.layout.mode = LayoutMode::Stacking;
        },
        "[[window_rule]]\nmatch.app_id = \"^pres\\\\.secret$\"\nblock_capture = true\n");
    View* view = open("pres.secret");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->captureExcluded() && view->geometryBox().width > 0; }));
    const wlr_box geometry = view->geometryBox();
    const int cx = view->layoutX() + geometry.width / 2;
    const int cy = view->layoutY() + geometry.height / 2;
    EXPECT_EQ(shot().at(cx, cy), kBackdrop);

    close("pres.secret");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    // Every capture taken while the remains fade shows what lies behind them.
    int shots = 0;
    for (int attempt = 0; attempt < 20 && shots < 4 && !compositor->server().closeSnapshots.empty(); ++attempt) {
        const test::Image image = shot();
        if (image.width == 0) continue;
        EXPECT_EQ(image.at(cx, cy), kBackdrop);
        ++shots;
        // The fade goes on by a frame before the next capture.
        ASSERT_TRUE(compositor->dispatchFrame());
    }
    EXPECT_GT(shots, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().closeSnapshots.empty(); }));
}

// A fullscreen window that keeps to 400x300 is centred on its output, with
// the backdrop around it while it is opaque and the terminal behind it
// showing through when it is not.
TEST_F(Presentation, AFullscreenWindowSmallerThanItsOutputIsCentredOverTheBackdrop) {
    struct Case {
        const char* name;
        bool opaqueFullscreen;
        const char* rules;
        uint32_t around;
    };
    const Case cases[] = {
        {"opaque", true, "", kBackdrop},
        {"translucent", false, "[[window_rule]]\nmatch.app_id = \"^pres\\\\.small$\"\nopacity = 0.5\n", kTerminal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(
            [&](Config& config) {
                config.animation.enabled = false;
                config.layout.mode = LayoutMode::Stacking;
                config.appearance.opaque_fullscreen = c.opaqueFullscreen;
            },
            c.rules);
        ASSERT_TRUE(open("pres.behind", "main.initial-window-size-pixels=900x600"));
        View* small = openWith({SIZED_CLIENT, "pres.small", "100", "100", "400", "300"}, "pres.small");
        ASSERT_TRUE(small);
        small->setFullscreen(true);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return small->currentFullscreen() && small->geometryBox().width == 400 &&
                   small->geometryBox().height == 300;
        }));
        const wlr_box area = small->currentOutput()->layoutBox();
        const int left = area.x + (area.width - 400) / 2;
        const int top = area.y + (area.height - 300) / 2;
        // Above the window and inside the terminal behind it.
        const int aboveY = top - 40;
        test::Image image;
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            image = shot();
            return image.width > 0 && image.at(left + 200, aboveY) == c.around &&
                   (!c.opaqueFullscreen || image.at(left + 2, top + 2) == 0x000000);
        })) << std::hex
            << image.at(left + 200, aboveY) << " " << image.at(left + 2, top + 2);
        if (c.opaqueFullscreen) {
            EXPECT_EQ(image.at(left - 2, top + 2), kBackdrop);
            EXPECT_EQ(image.at(left + 398, top + 298), 0x000000u);
            EXPECT_EQ(image.at(left + 402, top + 298), kBackdrop);
        }

        // Leaving fullscreen takes the backdrop away.
        small->setFullscreen(false);
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            image = shot();
            return image.width > 0 && image.at(left + 200, aboveY) == kTerminal;
        }));
        compositor.reset();
        pids.clear();
    }
}

// A reload that changes only the backdrop colour recolours the backdrop of
// a fullscreen window smaller than its output at once: neither the window
// nor its workspace has anything to lay out anew.
TEST_F(Presentation, AReloadRecoloursTheBackdropOfAFullscreenWindow) {
    // What the fixture sets, so that the reload changes the colour alone.
    const std::string text = R"([layout]
mode = "stacking"
[animation]
enabled = false
[appearance]
border_width = 0
outer_border_width = 0
corner_radius = 0
[appearance.shadow]
enabled = false
[colors]
backdrop = )";
    start([](Config& c) { c.colors.backdrop = rgba(0xff0000ff); }, text + "\"#ff0000\"\n");
    View* small = openWith({SIZED_CLIENT, "pres.small", "100", "100", "400", "300"}, "pres.small");
    ASSERT_TRUE(small);
    small->setFullscreen(true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return small->currentFullscreen(); }));
    const wlr_box area = small->currentOutput()->layoutBox();
    // Left of the window, which stays 400 x 300 in the middle.
    const int x = area.x + (area.width - 400) / 2 - 20, y = area.y + area.height / 2;
    uint32_t beside = 0;
    const auto shows = [&](uint32_t colour) {
        return compositor->dispatchUntil([&] {
            const test::Image image = shot();
            beside = image.width > x ? image.at(x, y) : 0;
            return beside == colour;
        });
    };
    ASSERT_TRUE(shows(0xff0000)) << std::hex << beside;
    ASSERT_EQ(compositor->reloadWith(text + "\"#00ff00\"\n"), "");
    EXPECT_TRUE(shows(0x00ff00)) << std::hex << beside;
}

// A fullscreen window that fades to a translucent rule opacity (its focus
// went to another output) shows what lies behind it, the wallpaper here,
// and no longer its backdrop, which is for opaque fullscreen windows.
TEST_F(Presentation, AFullscreenWindowFadedTranslucentDropsItsBackdrop) {
    start(
        [](Config& c) {
            c.animation.enabled = true;
            c.animation.windows_in.enabled = false;
            c.animation.windows_out.enabled = false;
            c.animation.windows_opacity = {
                .enabled = true, .duration_ms = 300, .curve = AnimationCurve::fromEasing(Easing::Linear)};
            c.animation.dim_unfocused.enabled = false;
            c.appearance.opaque_fullscreen = false;
            c.colors.backdrop = rgba(0xff0000ff);
        },
        "[[window_rule]]\nmatch.app_id = \"^pres\\\\.full$\"\nmatch.is_focused = false\nopacity = 0.5\n");
    Server& server = compositor->server();
    Output* first = server.outputs.front().get();
    compositor->spawn({LAYER_CLIENT, "wallpaper", "0", "15", "-1", "0", "0", "00ff00", "0"});
    std::string error;
    ASSERT_EQ(server.createHeadlessOutput("PRES-2", OutputMode{800, 600, 0}, error), "PRES-2") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    Output* second = server.outputFromName("PRES-2");
    ASSERT_NE(second, nullptr);
    const wlr_box area = first->layoutBox();
    server.cursor->warpTo(area.x + area.width / 2.0, area.y + area.height / 2.0);
    View* full = open("pres.full");
    ASSERT_TRUE(full);
    ASSERT_EQ(full->currentOutput(), first);
    full->setFullscreen(true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return full->currentFullscreen(); }));
    ASSERT_TRUE(compositor->settle(*full));
    // The focus goes to a window on the other output.
    const wlr_box there = second->layoutBox();
    server.cursor->warpTo(there.x + there.width / 2.0, there.y + there.height / 2.0);
    View* other = open("pres.other");
    ASSERT_TRUE(other);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == other; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !full->opacity.running && full->opacity.current == 0.5; }));
    // The terminal's blue at half over the green wallpaper, not over red.
    uint32_t pixel = 0;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const test::Image image = shot();
        if (image.width == 0) return false;
        pixel = image.at(area.x + area.width / 2, area.y + area.height / 2);
        return distance(pixel, 0x10a060) < 24;
    })) << std::hex << pixel;
    // Focused again, it is opaque over its backdrop.
    compositor->server().focusManager->focusView(full, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !full->opacity.running && full->opacity.current == 1.0; }));
    EXPECT_TRUE(full->fullscreenBackdrop && full->fullscreenBackdrop->node.enabled);
}

TEST_F(Presentation, TheLayoutMotionCarriesPositionsAndSizesToTheFinalLayout) {
    startSlow(LayoutMode::Dwindle, false);
    View* first = open("pres.first");
    ASSERT_TRUE(first);
    Workspace& workspace = *first->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }));
    const int fullWidth = first->presentedBox.width;
    View* second = open("pres.second");
    ASSERT_TRUE(second);
    // The first window narrows to half over the motion, drawn scaled. The
    // arrangement that makes room for the second runs with a later frame
    // than its mapping, so the motion is over only once the target narrowed.
    std::set<int> widths;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        if (first->layoutMotionActive()) widths.insert(first->presentedBox.width);
        return workspace.presentedTiledBox(first).width < fullWidth && !workspace.layoutMotionActive() &&
               !first->layoutMotionHeld();
    }));
    const wlr_box target = workspace.presentedTiledBox(first);
    EXPECT_LT(target.width, fullWidth);
    EXPECT_TRUE(passesBetween(widths, target.width, fullWidth)) << fullWidth << " to " << target.width;
    EXPECT_EQ(first->presentedBox.width, target.width);
    EXPECT_EQ(first->geometryBox().width, target.width);
    EXPECT_FALSE(first->presentedScaled());
}

// A tile whose client draws smaller than the tile (one that keeps a size of
// its own) moves at the size it draws: the layout motion does not stretch
// its picture over the tile, neither on the way, nor through another
// arrangement with the same targets, nor once it has arrived.
TEST_F(Presentation, ATileDrawnSmallerThanItsTileMovesAtTheSizeItDraws) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_move.duration_ms = 4000;
        c.layout.mode = LayoutMode::Scrolling;
    });
    ASSERT_TRUE(open("pres.leaving"));
    View* small = openWith({OWN_SIZE_CLIENT, "pres.capped", "c02020", "300", "200"}, "pres.capped");
    ASSERT_TRUE(small);
    Workspace& workspace = *small->workspace;
    ASSERT_TRUE(compositor->settle(*small));
    const wlr_box tile = workspace.presentedTiledBox(small);
    ASSERT_GT(tile.height, 300);
    ASSERT_EQ(small->geometryBox().width, 300);
    ASSERT_EQ(small->geometryBox().height, 200);
    // Inside the tile but below what the client draws, the backdrop shows.
    auto backdropBelow = [&] {
        const test::Image image = shot();
        const int x = small->presentedBox.x + 150;
        const int y = small->presentedBox.y + (200 + tile.height) / 2;
        return image.width > 0 && image.at(x, y) == kBackdrop;
    };

    // The column before it goes: the small tile slides alone to its place.
    close("pres.leaving");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return small->layoutMotionActive(); }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return small->presentedBox.x != tile.x; }));
    EXPECT_EQ(small->presentedBox.width, 300);
    EXPECT_EQ(small->presentedBox.height, 200);
    EXPECT_FALSE(small->presentedScaled());
    EXPECT_TRUE(backdropBelow());
    ASSERT_TRUE(small->layoutMotionActive());

    const double started = workspace.positionProgress.startTime;
    workspace.markArrange(true);
    workspace.flushArrange();
    EXPECT_EQ(workspace.positionProgress.startTime, started) << "the motion began again";
    EXPECT_EQ(small->presentedBox.height, 200);
    EXPECT_FALSE(small->presentedScaled());

    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }));
    EXPECT_FALSE(small->presentedScaled());
    EXPECT_FALSE(small->layoutMotionHeld());
    EXPECT_TRUE(backdropBelow());
}

// A curve that overshoots (ease-out-back) still never carries a tile past
// its new box: the layout motion follows the curve's travel monotonically.
TEST_F(Presentation, AnOvershootingCurveNeverCarriesATilePastItsPlace) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_move.curve = AnimationCurve::fromEasing(Easing::EaseOutBack);
        c.animation.windows_resize.curve = AnimationCurve::fromEasing(Easing::EaseOutBack);
        c.layout.mode = LayoutMode::Dwindle;
    });
    View* first = open("pres.overshoot");
    ASSERT_TRUE(first);
    Workspace& workspace = *first->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }));
    const int fullWidth = first->presentedBox.width;
    ASSERT_TRUE(open("pres.beside"));
    std::set<int> widths;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        if (first->layoutMotionActive()) widths.insert(first->presentedBox.width);
        return workspace.presentedTiledBox(first).width < fullWidth && !workspace.layoutMotionActive() &&
               !first->layoutMotionHeld();
    }));
    const int target = workspace.presentedTiledBox(first).width;
    ASSERT_TRUE(passesBetween(widths, target, fullWidth)) << fullWidth << " to " << target;
    EXPECT_GE(*widths.begin(), target) << "narrowed past " << target << " on its way from " << fullWidth;
    EXPECT_LE(*widths.rbegin(), fullWidth);
}

// A resize that runs longer than the move: an arrangement with the same
// targets after the move has ended leaves the resize running as it is.
TEST_F(Presentation, AnArrangementWithTheSameTargetsLeavesALongerResizeRunning) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_move.duration_ms = 100;
        c.animation.windows_resize.duration_ms = 6000;
        c.layout.mode = LayoutMode::Dwindle;
    });
    View* first = open("pres.long");
    ASSERT_TRUE(first);
    Workspace& workspace = *first->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }));
    ASSERT_TRUE(open("pres.short"));
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return !workspace.motionEntries.empty() && !workspace.positionProgress.running &&
               workspace.sizeProgress.running && workspace.sizeProgress.startTime > 0.0;
    }));
    const double started = workspace.sizeProgress.startTime;
    const wlr_box to = workspace.motionEntries.front().to;
    workspace.markArrange(true);
    workspace.flushArrange();
    ASSERT_FALSE(workspace.motionEntries.empty());
    EXPECT_TRUE(wlr_box_equal(&workspace.motionEntries.front().to, &to));
    EXPECT_TRUE(workspace.sizeProgress.running);
    EXPECT_EQ(workspace.sizeProgress.startTime, started) << "the resize began its timeline again";
}

// A motion ends with the client's old picture stretched to the new tile
// while the client has not drawn the size it was asked; another arrangement
// that finds the tile where it is keeps it so, until the client draws.
TEST_F(Presentation, ATileNotYetDrawnAtItsSizeStaysStretchedThroughAnotherArrangement) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_move.duration_ms = c.animation.windows_resize.duration_ms = 300;
        c.layout.mode = LayoutMode::Dwindle;
    });
    // A client that keeps the size it picked, whatever it is asked.
    View* fixed = openWith({OWN_SIZE_CLIENT, "pres.fixed", "2040c0", "400", "300"}, "pres.fixed");
    ASSERT_TRUE(fixed);
    Workspace& workspace = *fixed->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }));
    ASSERT_TRUE(open("pres.other"));
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return !workspace.layoutMotionActive() && fixed->layoutMotionHeld(); }));
    const wlr_box tile = workspace.presentedTiledBox(fixed);
    ASSERT_TRUE(wlr_box_equal(&fixed->presentedBox, &tile));
    ASSERT_TRUE(fixed->presentedScaled());

    workspace.markArrange(true);
    workspace.flushArrange();
    EXPECT_TRUE(fixed->layoutMotionHeld());
    EXPECT_TRUE(fixed->presentedScaled());
    EXPECT_TRUE(wlr_box_equal(&fixed->presentedBox, &tile));
}

// The width of the terminal-coloured run through a point of a row.
int runWidth(const test::Image& image, int x, int y) {
    if (image.width == 0 || image.at(x, y) != kTerminal) return 0;
    int left = x, right = x;
    while (left > 0 && image.at(left - 1, y) == kTerminal) --left;
    while (right + 1 < image.width && image.at(right + 1, y) == kTerminal) ++right;
    return right - left + 1;
}

// A column's new width carries the window's drawn width over the resize
// timeline: screenshots in the middle show widths between the two. A
// resize grab that starts on the workspace meanwhile shows it at once.
TEST_F(Presentation, AColumnWidthChangeDrawsTheWindowResizingAndAResizeGrabEndsItAtOnce) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_move.duration_ms = 6000;
        c.animation.windows_resize.duration_ms = 6000;
        c.layout.mode = LayoutMode::Scrolling;
    });
    View* first = open("pres.column");
    ASSERT_TRUE(first);
    ASSERT_TRUE(open("pres.next"));
    Workspace& workspace = *first->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }, 20000));
    const wlr_box from = workspace.presentedTiledBox(first);
    const int column = workspace.layout->columnOf(first);
    const double fraction = workspace.layout->widthFraction(column);
    ASSERT_TRUE(workspace.layout->setWidthFraction(column, 0.3));
    workspace.markArrange(true);
    workspace.flushArrange();
    const wlr_box to = workspace.presentedTiledBox(first);
    ASSERT_LT(to.width + 100, from.width);
    // A point inside the window all along its way.
    wlr_box both{};
    ASSERT_TRUE(wlr_box_intersection(&both, &from, &to));
    const int px = both.x + both.width / 2, py = both.y + both.height / 2;
    std::set<int> widths;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const int w = runWidth(shot(), px, py);
        if (first->layoutMotionActive()) widths.insert(w);
        return std::count_if(widths.begin(), widths.end(),
                             [&](int v) { return v > to.width + 20 && v < from.width - 20; }) >= 2;
    }));
    // The old width again: a new motion sets out from where the window is,
    // and a grab that starts now shows the window at its width at once.
    ASSERT_TRUE(workspace.layout->setWidthFraction(column, fraction));
    workspace.markArrange(true);
    workspace.flushArrange();
    ASSERT_TRUE(first->layoutMotionActive());
    ASSERT_EQ(workspace.presentedTiledBox(first).width, from.width);
    ASSERT_TRUE(compositor->server().cursor->beginResize(first, WLR_EDGE_RIGHT, BTN_RIGHT));
    int w = 0;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            w = runWidth(shot(), px, py);
            return std::abs(w - from.width) <= 1;
        },
        2000))
        << "drawn " << w << " wide, the layout gives " << from.width;
    compositor->server().cursor->resetMode();
}

TEST_F(Presentation, AFloatingWindowMovesOverTheConfiguredTime) {
    startSlow(LayoutMode::Stacking, false);
    View* view = open("pres.float");
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->tiled);
    const int x0 = view->layoutTargetX();
    EXPECT_EQ(msg({"window-move-by", "-300", "0"}).status, 0);
    std::set<int> seen;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        seen.insert(view->layoutX());
        return !view->positionAnimating();
    }));
    const int x1 = view->layoutTargetX();
    EXPECT_LT(x1, x0);
    EXPECT_TRUE(passesBetween(seen, x1, x0));
    EXPECT_EQ(view->layoutX(), x1);
}

// A floating window asked for a new size is shown growing towards it over
// the configured time; with the resize animation off it changes at once.
TEST_F(Presentation, AFloatingWindowResizesOverTheConfiguredTime) {
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        start([&](Config& c) { resizeTimelineOnly(c, animated, LayoutMode::Stacking); });
        View* view = open("pres.grow");
        ASSERT_TRUE(view);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width == 600; }));
        ASSERT_FALSE(view->tiled);
        const wlr_box area = view->floatingUsableArea();
        ASSERT_TRUE(view->resizeFloatingFractions(900.0 / area.width, 600.0 / area.height));
        EXPECT_EQ(view->sizeAnimating(), animated);
        std::set<int> seen;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            seen.insert(view->presentedBox.width);
            return !view->sizeAnimating() && view->geometryBox().width == 900;
        }));
        EXPECT_EQ(passesBetween(seen, 600, 900), animated);
        ASSERT_TRUE(compositor->settle(*view) && compositor->dispatchFrame());
        EXPECT_EQ(view->presentedBox.width, 900);
        EXPECT_EQ(view->presentedBox.height, 600);
        EXPECT_FALSE(view->presentedScaled());
        compositor.reset();
        pids.clear();
    }
}

// A floating window leaving fullscreen shrinks back to the box it had over
// the resize timeline, though its client still draws the output's size
// when the change begins; with the resize animation off it lands at once.
TEST_F(Presentation, AFloatingWindowLeavingFullscreenShrinksBackToItsBoxOverTime) {
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        start([&](Config& c) { resizeTimelineOnly(c, animated, LayoutMode::Stacking); });
        View* view = open("pres.unfull");
        ASSERT_TRUE(view);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width == 600; }));
        ASSERT_FALSE(view->tiled);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->positionAnimating() && !view->sizeAnimating(); }));
        const wlr_box before{view->layoutTargetX(), view->layoutTargetY(), 600, 400};
        const wlr_box output = compositor->server().outputs.front()->layoutBox();
        EXPECT_EQ(msg({"window-toggle-fullscreen"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return view->currentFullscreen() && view->geometryBox().width == output.width && !view->sizeAnimating();
        }));
        EXPECT_EQ(msg({"window-toggle-fullscreen"}).status, 0);
        ASSERT_FALSE(view->scheduledFullscreen());
        EXPECT_EQ(view->sizeAnimating(), animated);
        std::set<int> seen;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            seen.insert(view->presentedBox.width);
            return !view->sizeAnimating() && !view->positionAnimating() && view->geometryBox().width == 600;
        }));
        EXPECT_EQ(passesBetween(seen, 600, output.width), animated);
        ASSERT_TRUE(compositor->settle(*view) && compositor->dispatchFrame());
        EXPECT_TRUE(wlr_box_equal(&view->presentedBox, &before))
            << view->presentedBox.x << "," << view->presentedBox.y << " " << view->presentedBox.width << "x"
            << view->presentedBox.height;
        compositor.reset();
        pids.clear();
    }
}

// A tile going fullscreen grows from its tile's size to the output's over
// the resize timeline, centred on the output, and then covers it; with the
// resize animation off it covers the output at once.
TEST_F(Presentation, ATileGrowsIntoFullscreenOverTheResizeTime) {
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        start([&](Config& c) { resizeTimelineOnly(c, animated, LayoutMode::Scrolling); });
        View* view = open("pres.full");
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->tiled);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->sizePresentationActive(); }));
        const wlr_box tile = view->presentedBox;
        const wlr_box output = compositor->server().outputs.front()->layoutBox();
        ASSERT_LT(tile.width, output.width);
        EXPECT_EQ(msg({"window-toggle-fullscreen"}).status, 0);
        ASSERT_TRUE(view->scheduledFullscreen());
        EXPECT_EQ(view->sizeAnimating(), animated);
        std::set<int> seen;
        bool centred = true;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const wlr_box shown = view->presentedBox;
            seen.insert(shown.width);
            centred = centred && std::abs(2 * shown.x + shown.width - (2 * output.x + output.width)) <= 1 &&
                      std::abs(2 * shown.y + shown.height - (2 * output.y + output.height)) <= 1;
            return !view->sizeAnimating() && view->geometryBox().width == output.width;
        }));
        EXPECT_EQ(passesBetween(seen, tile.width, output.width), animated);
        EXPECT_TRUE(centred);
        ASSERT_TRUE(compositor->settle(*view) && compositor->dispatchFrame());
        EXPECT_TRUE(wlr_box_equal(&view->presentedBox, &output))
            << view->presentedBox.x << "," << view->presentedBox.y << " " << view->presentedBox.width << "x"
            << view->presentedBox.height;
        EXPECT_FALSE(view->presentedScaled());
        compositor.reset();
        pids.clear();
    }
}

// A floating window made fullscreen while it still glides to its maximized
// box is drawn over the whole output from its corner, as one made
// fullscreen once the glide is over: the glide does not carry it on.
TEST_F(Presentation, AFloatingWindowMadeFullscreenDuringItsGlideCoversTheOutput) {
    for (const bool duringGlide : {true, false}) {
        SCOPED_TRACE(duringGlide ? "during the glide" : "after the glide");
        start([&](Config& c) { resizeTimelineOnly(c, true, LayoutMode::Stacking); });
        View* view = open("pres.glide");
        ASSERT_TRUE(view);
        ASSERT_FALSE(view->tiled);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return view->geometryBox().width == 600 && !view->positionAnimating() && !view->sizeAnimating(); }));
        const wlr_box output = compositor->server().outputs.front()->layoutBox();
        EXPECT_EQ(msg({"window-toggle-maximize"}).status, 0);
        ASSERT_TRUE(view->positionAnimating());
        if (!duringGlide) {
            ASSERT_TRUE(
                compositor->dispatchUntil([&] { return !view->positionAnimating() && !view->sizeAnimating(); }));
        }
        EXPECT_EQ(msg({"window-toggle-fullscreen"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return view->currentFullscreen() && view->geometryBox().width == output.width &&
                   !view->positionAnimating() && !view->sizeAnimating();
        }));
        ASSERT_TRUE(compositor->settle(*view) && compositor->dispatchFrame());
        EXPECT_EQ(view->layoutX(), output.x);
        EXPECT_EQ(view->layoutY(), output.y);
        // Both corners of the output show the terminal.
        test::Image image;
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] {
                image = shot();
                return image.width > 0 && image.at(output.x + 1, output.y + 1) == kTerminal &&
                       image.at(output.x + output.width - 2, output.y + output.height - 2) == kTerminal;
            },
            5000))
            << std::hex << image.at(output.x + 1, output.y + 1) << " "
            << image.at(output.x + output.width - 2, output.y + output.height - 2);
        compositor.reset();
        pids.clear();
    }
}

// A tile floated while it still grows into fullscreen stops growing: it is
// drawn at the size its client draws at its floating place, not stretched
// towards the output's size for the rest of the resize time.
TEST_F(Presentation, ATileFloatedWhileGrowingIntoFullscreenStopsGrowing) {
    start([&](Config& c) { resizeTimelineOnly(c, true, LayoutMode::Scrolling); });
    View* view = open("pres.grow");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->sizePresentationActive(); }));
    const wlr_box tile = view->presentedBox;
    EXPECT_EQ(msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(view->sizeAnimating());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->presentedBox.width > tile.width + 20; }));
    ASSERT_TRUE(view->sizeAnimating()) << "the growth ended before the window was floated";
    EXPECT_EQ(msg({"window-toggle-floating"}).status, 0);
    ASSERT_FALSE(view->tiled);
    EXPECT_FALSE(view->sizeAnimating());
    ASSERT_TRUE(compositor->dispatchFrame());
    const wlr_box content = view->committedContentBox();
    EXPECT_EQ(view->presentedBox.width, content.width);
    EXPECT_EQ(view->presentedBox.height, content.height);
    EXPECT_FALSE(view->presentedScaled());
}

// Floating a tiled window, and snapping a floating one into a region and
// back, move the window over the move timeline rather than at once.
TEST_F(Presentation, FloatingAndRegionChangesMoveTheWindowOverTime) {
    struct Case {
        const char* name;
        LayoutMode mode;
        std::vector<std::vector<std::string>> actions;
    };
    const Case cases[] = {
        // The left of two tiles floats 50 pixels right of and below its tile.
        {"float a tiled window", LayoutMode::Dwindle, {{"window-toggle-floating", "{id}"}}},
        {"snap into a region", LayoutMode::Stacking, {{"window-set-region", "right"}}},
        {"leave the region", LayoutMode::Stacking, {{"window-set-region", "right"}, {"window-clear-region"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSlow(c.mode, false);
        View* view = open("pres.moving");
        ASSERT_TRUE(view);
        if (c.mode == LayoutMode::Dwindle) {
            ASSERT_TRUE(open("pres.beside"));
        }
        const auto at = [&] { return std::pair{view->layoutX(), view->layoutY()}; };
        // At rest: the arrangement a mapping asks for has run (it runs with a
        // later frame), no motion carries the window and it has a size.
        const auto still = [&] {
            return !view->workspace->arrangePending && !view->positionAnimating() && !view->sizeAnimating() &&
                   !view->workspace->layoutMotionActive() && view->geometryBox().width > 0;
        };
        for (size_t i = 0; i < c.actions.size(); ++i) {
            ASSERT_TRUE(compositor->dispatchUntil(still));
            ASSERT_TRUE(compositor->settle(*view));
            const auto [x0, y0] = at();
            std::vector<std::string> words = c.actions[i];
            for (std::string& word : words)
                if (word == "{id}") word = view->foreignId();
            ASSERT_EQ(msg(words).status, 0);
            std::set<int> xs, ys;
            ASSERT_TRUE(compositor->dispatchUntil([&] {
                const auto [x, y] = at();
                xs.insert(x);
                ys.insert(y);
                return still();
            }));
            if (i + 1 < c.actions.size()) continue;
            const auto [x1, y1] = at();
            ASSERT_TRUE(std::abs(x1 - x0) > 40 || std::abs(y1 - y0) > 40)
                << x0 << "," << y0 << " to " << x1 << "," << y1;
            const auto between = [](const std::set<int>& seen, int a, int b) {
                return std::abs(a - b) > 40 && passesBetween(seen, std::min(a, b), std::max(a, b));
            };
            EXPECT_TRUE(between(xs, x0, x1) || between(ys, y0, y1)) << x0 << "," << y0 << " to " << x1 << "," << y1;
        }
        compositor.reset();
        pids.clear();
    }
}

// A new tile narrows the one beside it, which moves alone while the new
// one is placed at once. When the moving tile leaves the layout before the
// motion ends, nothing is left in the motion: the motion still ends, and the
// output stops asking for frames for it.
TEST_F(Presentation, TheLayoutMotionEndsWhenItsOnlyWindowFloatsOutOfIt) {
    // Long enough that the motion still runs when the test floats the window
    // however slowly the machine runs.
    constexpr int kMotionMs = 5000;
    start([](Config& c) {
        resizeTimelineOnly(c, true, LayoutMode::Dwindle);
        c.animation.windows_move.duration_ms = c.animation.windows_resize.duration_ms = kMotionMs;
    });
    View* moving = open("pres.narrowed");
    ASSERT_TRUE(moving);
    Workspace& workspace = *moving->workspace;
    Output& output = *compositor->server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !workspace.arrangePending && !workspace.layoutMotionActive(); },
                                          2 * kMotionMs));
    View* placed = open("pres.placed");
    ASSERT_TRUE(placed);
    workspace.flushArrange();
    ASSERT_TRUE(moving->layoutMotionActive());
    ASSERT_FALSE(placed->layoutMotionActive());
    ASSERT_TRUE(workspace.layoutMotionActive());

    moving->toggleFloating(View::Focus::Keep);
    ASSERT_FALSE(moving->tiled);
    // With nothing left to move the motion ends at once, long before its
    // progress would have run out.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !workspace.layoutMotionActive(); }, kMotionMs / 2))
        << "position progress " << workspace.positionProgress.current << " running "
        << workspace.positionProgress.running;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] { return !workspace.layoutMotionActive() && !compositor->server().animationsActiveFor(&output); },
        3 * kMotionMs))
        << "motion entries " << workspace.motionEntries.size() << ", position progress "
        << workspace.positionProgress.running << ", size progress " << workspace.sizeProgress.running;
    // The tile left behind takes the whole area, shown at its place.
    const wlr_box whole = workspace.presentedTiledBox(placed);
    EXPECT_TRUE(wlr_box_equal(&placed->presentedBox, &whole))
        << placed->presentedBox.width << "x" << placed->presentedBox.height << " in " << whole.width << "x"
        << whole.height;
    EXPECT_FALSE(moving->positionAnimating());
}

TEST_F(Presentation, AWorkspaceSwitchSlidesTheOldWorkspaceOutAndTheNewOneIn) {
    startSlow(LayoutMode::Dwindle, false);
    View* view = open("pres.switch");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* origin = group.active;
    const int height = group.output.layoutBox().height;
    EXPECT_EQ(msg({"workspace-next"}).status, 0);
    Workspace* target = group.active;
    ASSERT_NE(target, origin);
    // Vertical axis: the origin leaves upwards while the target comes from below.
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return origin->slideOffsetY < -height / 5 && origin->slideOffsetY > -height * 4 / 5; }));
    EXPECT_EQ(target->slideOffsetY, origin->slideOffsetY + height);
    EXPECT_TRUE(view->rootTree->node.enabled);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }));
    EXPECT_EQ(origin->slideOffsetY, 0);
    EXPECT_EQ(target->slideOffsetY, 0);
    EXPECT_FALSE(origin->switching);
    EXPECT_FALSE(view->rootTree->node.enabled);
}

// What a swipe does: begin, drive the progress, settle in a direction.
TEST_F(Presentation, AnInteractiveSwitchFollowsItsProgressAndSettles) {
    startSlow(LayoutMode::Dwindle, false);
    View* view = open("pres.swipe");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* origin = group.active;
    const int height = group.output.layoutBox().height;
    struct Case {
        int direction;
        bool withNext;
        bool switches;
    };
    for (const Case& c : {Case{+1, false, false}, Case{-1, true, false}, Case{+1, true, true}}) {
        ASSERT_EQ(group.active, origin);
        ASSERT_TRUE(group.slideBegin(false, c.withNext));
        Workspace* next = group.slideState.nextSide;
        EXPECT_EQ(next != nullptr, c.withNext);
        group.slideApply(0.25);
        EXPECT_EQ(origin->slideOffsetY, -height / 4);
        if (next) {
            EXPECT_EQ(next->slideOffsetY, height * 3 / 4);
        }
        group.slideSettle(c.direction, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }));
        EXPECT_EQ(group.active == origin, !c.switches) << c.direction << " " << c.withNext;
        EXPECT_EQ(origin->slideOffsetY, 0);
        if (c.switches) {
            EXPECT_FALSE(view->rootTree->node.enabled);
            EXPECT_EQ(msg({"workspace-previous"}).status, 0);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }));
        }
        EXPECT_TRUE(compositor->dispatchUntil([&] { return view->rootTree->node.enabled; }));
    }
}

TEST_F(Presentation, TheRemainsOfAClosedWindowLeaveWithTheirWorkspace) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        // Long enough to be far from faded however slowly the test runs.
        c.animation.windows_out.duration_ms = 300000;
        c.animation.workspaces.duration_ms = 300;
        c.layout.mode = LayoutMode::Stacking;
    });
    // A window of another colour keeps the workspace from going away.
    ASSERT_TRUE(open("pres.stay", "colors-dark.background=c04020"));
    View* view = open("pres.gone");
    ASSERT_TRUE(view);
    WorkspaceGroup& group = *view->workspace->group;
    const wlr_box g = view->geometryBox();
    const int cx = view->layoutX() + g.width / 2, cy = view->layoutY() + g.height / 2;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shot().at(cx, cy) == kTerminal; }));
    close("pres.gone");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    EXPECT_EQ(msg({"workspace-next"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }));
    // Still fading, but on the workspace that is no longer shown.
    EXPECT_TRUE(compositor->server().closeSnapshotAlive(1));
    EXPECT_EQ(shot().at(cx, cy), kBackdrop);
    EXPECT_EQ(msg({"workspace-previous"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group.switchRunning(); }));
    EXPECT_LT(distance(shot().at(cx, cy), kTerminal), 30);
}

TEST_F(Presentation, WithAnimationsOffEverythingLandsAtOnce) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.enabled = false;
        c.layout.mode = LayoutMode::Dwindle;
    });
    View* first = open("pres.off");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->fade.running);
    EXPECT_EQ(first->fadeAlpha, 1.0f);
    Workspace& workspace = *first->workspace;
    View* second = open("pres.off2");
    ASSERT_TRUE(second);
    EXPECT_FALSE(workspace.layoutMotionActive());
    EXPECT_EQ(first->presentedBox.width, workspace.presentedTiledBox(first).width);
    WorkspaceGroup& group = *workspace.group;
    EXPECT_EQ(msg({"workspace-next"}).status, 0);
    EXPECT_FALSE(group.switchRunning());
    EXPECT_EQ(workspace.slideOffsetY, 0);
    EXPECT_FALSE(first->rootTree->node.enabled);
    EXPECT_EQ(msg({"workspace-previous"}).status, 0);
    close("pres.off2");
    EXPECT_TRUE(compositor->server().closeSnapshots.empty());
}

// Rounded corners and the shadow from [appearance], and a window rule that
// takes them away from one window.
TEST_F(Presentation, CornersAndShadowsShowAndARuleChangesThemPerWindow) {
    start(
        [](Config& c) {
            c.layout.mode = LayoutMode::Stacking;
            c.appearance.corner_radius = 24;
            c.appearance.shadow = {.enabled = true, .softness = 20, .offset_x = 0, .offset_y = 8};
            c.colors.shadow = rgba(0x000000c0);
        },
        "[[window_rule]]\nmatch.app_id = \"^pres\\\\.plain$\"\ncorner_radius = 0\nshadow = false\n");
    View* rounded = open("pres.rounded");
    ASSERT_TRUE(rounded);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return rounded->shadow && rounded->shadow->primary(); }));
    wlr_box g{};
    int x = 0, y = 0;
    test::Image image;
    // Once the window sits where it was placed and shows its colour.
    const auto settled = [&](View* view) {
        g = view->geometryBox();
        x = view->layoutX();
        y = view->layoutY();
        image = shot();
        return image.width > 0 && g.width > 100 && image.at(x + g.width / 2, y + g.height / 2) == kTerminal &&
               image.at(x + g.width - 30, y + g.height / 2) == kTerminal;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return settled(rounded); }));
    // The corner pixel is cut away, the edge midpoint is not.
    EXPECT_NE(image.at(x + 1, y + 1), kTerminal);
    EXPECT_EQ(image.at(x + g.width / 2, y + 1), kTerminal);
    // Below the window the shadow darkens the white backdrop.
    const uint32_t below = image.at(x + g.width / 2, y + g.height + 6);
    EXPECT_GT(distance(below, kBackdrop), 40) << std::hex << below;

    close("pres.rounded");
    View* plain = open("pres.plain");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return settled(plain); }));
    EXPECT_EQ(image.at(x + 1, y + 1), kTerminal);
    EXPECT_EQ(image.at(x + g.width / 2, y + g.height + 6), kBackdrop);
}

// A rule that changes the shadow, blur or radius settings of a window
// while it is maximized to its edges, where its corners are square, leaves
// its border ring round again once the maximize ends: here the rule comes
// with the loss of focus.
TEST_F(Presentation, ARuleChangedWhileMaximizedToTheEdgesLeavesTheRingRoundAfterwards) {
    start(
        [](Config& c) {
            c.layout.mode = LayoutMode::Stacking;
            c.animation.enabled = false;
            c.appearance.corner_radius = 24;
            c.appearance.border_width = 4;
            c.colors.border.focused = rgba(0xff0000ff);
            c.colors.border.unfocused = rgba(0x00ff00ff);
        },
        "[[window_rule]]\nmatch.app_id = \"^pres\\\\.ringed$\"\nmatch.is_focused = false\nshadow = false\n");
    View* ringed = open("pres.ringed");
    ASSERT_TRUE(ringed);
    View* other = open("pres.other");
    ASSERT_TRUE(other);
    FocusManager& focus = *compositor->server().focusManager;
    focus.focusView(ringed, FocusReason::Directional);
    ringed->setMaximizedToEdges(true, View::Transition::Instant);
    ASSERT_TRUE(compositor->settle(*ringed));
    // Away and back, still maximized: the rule comes and goes.
    focus.focusView(other, FocusReason::Directional);
    ASSERT_EQ(ringed->ruleShadow, std::optional<bool>(false));
    focus.focusView(ringed, FocusReason::Directional);
    ASSERT_EQ(ringed->ruleShadow, std::nullopt);
    ringed->setMaximizedToEdges(false, View::Transition::Instant);
    ASSERT_TRUE(compositor->settle(*ringed));
    // Outside the round outer corner of the ring, and on its top edge.
    uint32_t corner = 0;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const int x = ringed->layoutX(), y = ringed->layoutY();
        const wlr_box g = ringed->geometryBox();
        const test::Image image = shot();
        if (image.width == 0 || image.at(x + g.width / 2, y - 2) != 0xff0000u) return false;
        corner = image.at(x - 3, y - 3);
        return corner != 0xff0000u;
    })) << std::hex << corner;
}

// A window maximized to the edges of the usable area casts no shadow: it
// would fall on the panel beside it (one on the bottom layer here, drawn
// below the windows), as a fullscreen window casts none on its output.
TEST_F(Presentation, AWindowMaximizedToTheEdgesCastsNoShadowOnAPanel) {
    start([](Config& c) {
        c.layout.mode = LayoutMode::Stacking;
        c.animation.enabled = false;
        c.appearance.shadow = {.enabled = true, .softness = 20, .offset_x = 0, .offset_y = 8};
        c.colors.shadow = rgba(0x000000c0);
    });
    compositor->spawn({LAYER_CLIENT, "dock", "1", "14", "60", "0", "60", "0000ff", "0"});
    Output& output = *compositor->server().outputs.front();
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return output.usableArea().height == output.layoutBox().height - 60; }));
    View* view = open("pres.edges");
    ASSERT_TRUE(view);
    view->setMaximizedToEdges(true, View::Transition::Instant);
    ASSERT_TRUE(compositor->settle(*view));
    const wlr_box area = output.usableArea();
    uint32_t panel = 0;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const wlr_box g = view->geometryBox();
        const test::Image image = shot();
        if (image.width == 0 || view->layoutY() + g.height != area.y + area.height ||
            image.at(area.x + area.width / 2, area.y + area.height - 20) != kTerminal)
            return false;
        // The panel's edge along the window.
        panel = image.at(area.x + area.width / 2, area.y + area.height + 3);
        return panel == 0x0000ffu;
    })) << std::hex << panel;
    // Back in its floating box, it casts its shadow again.
    view->setMaximizedToEdges(false, View::Transition::Instant);
    ASSERT_TRUE(compositor->settle(*view));
    EXPECT_TRUE(view->shadow && view->shadow->primary() && view->shadow->primary()->node.enabled);
}

// A subsurface over a corner of its window is rounded with the window: with
// no border ring around them, the corner shows what lies behind.
TEST_F(Presentation, ASubsurfaceOverACornerIsRoundedWithItsWindow) {
    start([](Config& c) {
        c.layout.mode = LayoutMode::Stacking;
        c.animation.enabled = false;
        c.appearance.corner_radius = 24;
    });
    View* view = openWith({SUBSURFACE_CLIENT, "pres.cornered", "corner"}, "pres.cornered");
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width == 400; }));
    uint32_t corner = 0;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const int x = view->layoutX(), y = view->layoutY();
        const test::Image image = shot();
        // The subsurface shows, and the window's other corners are rounded.
        if (image.width == 0 || image.at(x + 100, y + 75) != 0x0000ffu || image.at(x + 399, y + 299) != kBackdrop)
            return false;
        corner = image.at(x + 1, y + 1);
        return corner == kBackdrop;
    })) << std::hex << corner;
}

// Below a title bar the content meets the bar with square top corners (the
// bar rounds its own), its bottom corners rounded; a window that loses its
// title bar while mapped rounds its top corners again, and gets them square
// back with the bar.
TEST_F(Presentation, ContentBelowATitleBarHasSquareTopCorners) {
    start([](Config& c) {
        c.layout.mode = LayoutMode::Stacking;
        c.appearance.corner_radius = 24;
        c.appearance.title_bar.mode = TitleBarMode::Negotiated;
    });
    View* view = open("pres.titled");
    ASSERT_TRUE(view);
    // The terminal asks for server-side decorations.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->titleBarHeight() > 0; }));
    wlr_box g{};
    int x = 0, y = 0;
    test::Image image;
    // Once the window sits where it was placed and shows its colour, with
    // the top corners as expected.
    const auto shows = [&](bool squareTop) {
        g = view->geometryBox();
        x = view->layoutX();
        y = view->layoutY();
        image = shot();
        return image.width > 0 && g.width > 100 && image.at(x + g.width / 2, y + g.height / 2) == kTerminal &&
               (image.at(x + 1, y + 1) == kTerminal) == squareTop;
    };
    const auto bottomCut = [&] {
        return image.at(x + 1, y + g.height - 2) != kTerminal &&
               image.at(x + g.width - 2, y + g.height - 2) != kTerminal;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shows(true); }));
    EXPECT_EQ(image.at(x + g.width - 2, y + 1), kTerminal);
    EXPECT_TRUE(bottomCut());
    view->setXdgDecorationPreference(false);
    ASSERT_EQ(view->titleBarHeight(), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shows(false); }));
    EXPECT_NE(image.at(x + g.width - 2, y + 1), kTerminal);
    EXPECT_TRUE(bottomCut());
    view->setXdgDecorationPreference(true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shows(true); }));
    EXPECT_TRUE(bottomCut());
}

// The shadows of tiled windows lie below every tiled window: none falls on
// a neighbour's box, while the gap between them still shows shadow. A
// floating window's shadow falls on the tiled windows below it.
TEST_F(Presentation, TiledShadowsStayOffTheNeighboursAndAFloatingShadowFallsOnThem) {
    // The default softness, and one that reaches far past the gap.
    for (const int softness : {10, 30}) {
        SCOPED_TRACE("softness " + std::to_string(softness));
        start(
            [&](Config& c) {
                c.layout.mode = LayoutMode::Dwindle;
                c.appearance.shadow = {.enabled = true, .softness = softness, .offset_x = 0, .offset_y = 0};
                c.colors.shadow = rgba(0x000000ff);
            },
            "[[window_rule]]\nmatch.app_id = \"^pres\\\\.over$\"\ndefault_floating = true\n");
        View* left = open("pres.left");
        ASSERT_TRUE(left);
        View* right = open("pres.right");
        ASSERT_TRUE(right);
        Workspace& workspace = *left->workspace;
        // Both windows drawn at their tiles, side by side.
        const auto tile = [&](View* view) {
            const wlr_box g = view->geometryBox();
            return wlr_box{view->layoutX(), view->layoutY(), g.width, g.height};
        };
        wlr_box a{}, b{};
        test::Image image;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            if (workspace.layoutMotionActive()) return false;
            a = tile(left);
            b = tile(right);
            const wlr_box ta = workspace.presentedTiledBox(left), tb = workspace.presentedTiledBox(right);
            if (!wlr_box_equal(&a, &ta) || !wlr_box_equal(&b, &tb) || a.x + a.width >= b.x) return false;
            image = shot();
            return image.width > 0 && image.at(a.x + a.width / 2, a.y + a.height / 2) == kTerminal &&
                   image.at(b.x + b.width / 2, b.y + b.height / 2) == kTerminal;
        }));
        // The gap between the two is shadowed.
        const int gapX = (a.x + a.width + b.x) / 2, midY = a.y + a.height / 2;
        EXPECT_GT(distance(image.at(gapX, midY), kBackdrop), 40) << std::hex << image.at(gapX, midY);
        // Each window's edge facing the other shows the terminal only.
        for (const int y : {a.y + a.height / 4, midY, a.y + 3 * a.height / 4})
            for (int d = 1; d <= 6; ++d) {
                EXPECT_EQ(image.at(a.x + a.width - d, y), kTerminal) << "left window at " << d << ", " << y;
                EXPECT_EQ(image.at(b.x + d - 1, y), kTerminal) << "right window at " << d << ", " << y;
            }

        View* over = open("pres.over");
        ASSERT_TRUE(over);
        ASSERT_FALSE(over->tiled);
        // Below the floating window its shadow darkens the tiled terminals.
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const wlr_box c = tile(over);
            image = shot();
            if (image.width == 0 || c.width < 100 || image.at(c.x + c.width / 2, c.y + c.height / 2) != kTerminal)
                return false;
            const int belowY = c.y + c.height + 3;
            return belowY < a.y + a.height && distance(image.at(c.x + c.width / 2, belowY), kTerminal) > 40;
        }));
        compositor.reset();
        pids.clear();
    }
}

// Windows close shrinking to half their size, on a stacking workspace.
void closingPopin(Config& c) {
    slowTimelines(c);
    c.animation.windows_in.enabled = false;
    c.animation.windows_out.style = "popin";
    c.animation.windows_out.scale = 0.5;
    c.layout.mode = LayoutMode::Stacking;
}

// A rounded window closing with the "popin" style on a scale-2 output: the
// frames of its shrinking picture keep round corners and nothing of it is
// drawn outside the window's box.
TEST_F(Presentation, AShrinkingCloseSnapshotKeepsRoundCornersInsideTheBoxAtScaleTwo) {
    start([](Config& c) {
        closingPopin(c);
        // Long enough for several screenshots in the middle of the shrink
        // even where each one takes a second (a sanitised build under load).
        c.animation.windows_out.duration_ms = 5000;
        c.appearance.corner_radius = 24;
        c.appearance.title_bar.mode = TitleBarMode::Off;
    });
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    Output& output = *compositor->server().outputs.front();
    ASSERT_EQ(
        compositor->run({"timeout", "20", "wlr-randr", "--output", output.wlrOutput->name, "--scale", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.wlrOutput->scale == 2.0f; }));
    // Small enough to lie wholly on the output, whose logical size is 640 x 360.
    View* view = openWith({"foot", "-a", "pres.round", "-o", "main.initial-window-size-pixels=600x400", "-o",
                           "colors-dark.background=2040c0", "-o", "csd.preferred=server"},
                          "pres.round");
    ASSERT_TRUE(view);
    wlr_box box{};
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const wlr_box g = view->geometryBox();
        box = {view->layoutX(), view->layoutY(), g.width, g.height};
        const test::Image image = shot();
        const wlr_box logical = output.layoutBox();
        return image.width == output.wlrOutput->width && g.width > 100 && box.x > 0 && box.y > 0 &&
               box.x + box.width < logical.width && box.y + box.height < logical.height && !view->positionAnimating() &&
               !view->sizePresentationActive() && image.at(2 * box.x + box.width, 2 * box.y + box.height) == kTerminal;
    })) << box.x
        << "," << box.y << " " << box.width << "x" << box.height;
    close("pres.round");
    ASSERT_FALSE(compositor->server().closeSnapshots.empty());
    // Physical pixels of the box; what differs from the white backdrop.
    const wlr_box physical{2 * box.x, 2 * box.y, 2 * box.width, 2 * box.height};
    const auto drawn = [](uint32_t pixel) { return distance(pixel, kBackdrop) > 60; };
    int frames = 0;
    while (frames < 3 && !compositor->server().closeSnapshots.empty()) {
        const test::Image image = shot();
        if (image.width != output.wlrOutput->width) continue;
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (int y = 0; y < image.height; y += 2)
            for (int x = 0; x < image.width; x += 2)
                if (drawn(image.at(x, y))) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        // A frame well inside the shrink, with enough left of it to look at.
        if (right < 0 || right - left > physical.width * 9 / 10 || right - left < physical.width * 6 / 10) continue;
        ++frames;
        SCOPED_TRACE(frames);
        EXPECT_GE(left, physical.x);
        EXPECT_GE(top, physical.y);
        EXPECT_LT(right, physical.x + physical.width);
        EXPECT_LT(bottom, physical.y + physical.height);
        // Shrunk about the box's centre.
        EXPECT_NEAR((left + right) / 2, physical.x + physical.width / 2, 6);
        EXPECT_NEAR((top + bottom) / 2, physical.y + physical.height / 2, 6);
        // Round corners: the corner itself is backdrop, the edges' middles are drawn.
        EXPECT_FALSE(drawn(image.at(left + 2, top + 2))) << std::hex << image.at(left + 2, top + 2);
        EXPECT_FALSE(drawn(image.at(right - 2, bottom - 2))) << std::hex << image.at(right - 2, bottom - 2);
        EXPECT_TRUE(drawn(image.at((left + right) / 2, top + 2)));
        EXPECT_TRUE(drawn(image.at(left + 2, (top + bottom) / 2)));
    }
    EXPECT_GT(frames, 0) << "no frame caught in the middle of the close";
}

// Visits a node and every node below it.
template <typename Visit>
void forEachNode(wlr_scene_node* node, const Visit& visit) {
    visit(node);
    if (node->type != WLR_SCENE_NODE_TREE) return;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) forEachNode(child, visit);
}

// The close snapshot holds copies of what frames the window: its border ring
// as it was, its shadow at its size in a tree of its own, and the tab bar of
// its tab group.
TEST_F(Presentation, TheCloseSnapshotCopiesTheBorderTheShadowAndTheTabBar) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.enabled = false;
        c.animation.windows_out.duration_ms = 300000;
        c.layout.mode = LayoutMode::Scrolling;
        c.appearance.border_width = 6;
        c.appearance.shadow = {.enabled = true, .softness = 20, .offset_x = 0, .offset_y = 8};
    });
    ASSERT_TRUE(open("pres.below"));
    View* view = open("pres.tab");
    ASSERT_TRUE(view);
    ASSERT_EQ(msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(msg({"column-toggle-tabbed"}).status, 0);
    // The tab bar's shapes: the sizes of its rectangles.
    std::multiset<std::pair<int, int>> barShapes;
    const auto shapes = [&] {
        barShapes.clear();
        if (view->chromeAttachment && view->chromeAttachment->sceneTree())
            forEachNode(&view->chromeAttachment->sceneTree()->node, [&](wlr_scene_node* node) {
                if (node->type != WLR_SCENE_NODE_RECT || !node->enabled) return;
                const wlr_scene_rect* rect = wlr_scene_rect_from_node(node);
                if (rect->width > 0 && rect->height > 0) barShapes.insert({rect->width, rect->height});
            });
        return !barShapes.empty();
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return shapes() && view->decorated() && view->border && view->shadow && view->shadow->primary() &&
               view->shadow->primary()->node.enabled && !view->tabHidden && view->rootTree->node.enabled &&
               !view->positionAnimating() && !view->sizePresentationActive();
    }));
    const wlr_scene_border ring = *view->border;
    const wlr_scene_shadow shadow = *view->shadow->primary();

    close("pres.tab");
    ASSERT_EQ(compositor->server().closeSnapshots.size(), 1u);
    const Server::CloseSnapshot& snapshot = *compositor->server().closeSnapshots.front();
    // Nothing but the tab bar draws rectangles here.
    int rings = 0, shadows = 0;
    std::multiset<std::pair<int, int>> copiedShapes;
    forEachNode(&snapshot.root->node, [&](wlr_scene_node* node) {
        if (node->type == WLR_SCENE_NODE_BORDER) {
            const wlr_scene_border* copy = wlr_scene_border_from_node(node);
            rings += copy->width == ring.width && copy->height == ring.height &&
                     copy->inner_width == ring.inner_width && copy->outer_width == ring.outer_width;
        }
        if (node->type == WLR_SCENE_NODE_RECT) {
            const wlr_scene_rect* copy = wlr_scene_rect_from_node(node);
            copiedShapes.insert({copy->width, copy->height});
        }
    });
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(copiedShapes, barShapes);
    ASSERT_NE(snapshot.shadowTree, nullptr);
    forEachNode(&snapshot.shadowTree->node, [&](wlr_scene_node* node) {
        if (node->type != WLR_SCENE_NODE_SHADOW) return;
        const wlr_scene_shadow* copy = wlr_scene_shadow_from_node(node);
        shadows += copy->width == shadow.width && copy->height == shadow.height;
    });
    EXPECT_EQ(shadows, 1);
}

// A client's own margin outside its window geometry (the way client-side
// shadows lie) is shown on the window but not in its closing picture,
// which is clipped to the window's box.
TEST_F(Presentation, TheCloseSnapshotShowsNothingOutsideTheWindowsBox) {
    start(closingPopin);
    View* view = openWith({OWN_SIZE_CLIENT, "pres.inset", "2040c0", "400", "300", "inset=20"}, "pres.inset");
    ASSERT_TRUE(view);
    const auto yellowish = [](uint32_t p) { return (p >> 16) > 0xf0 && ((p >> 8) & 0xff) > 0xf0 && (p & 0xff) < 0xc0; };
    const auto count = [&](const test::Image& image, const std::function<bool(uint32_t)>& wanted) {
        int n = 0;
        for (int y = 0; y < image.height; y += 2)
            for (int x = 0; x < image.width; x += 2) n += wanted(image.at(x, y));
        return n;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const test::Image image = shot();
        return image.width > 0 && !view->positionAnimating() && !view->sizePresentationActive() &&
               count(image, yellowish) > 100 && count(image, [](uint32_t p) { return p == kTerminal; }) > 100;
    })) << "the margin is not shown on the window";
    {
        const test::Image image = shot();
        int left = INT32_MAX, top = INT32_MAX;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y) == kTerminal) left = std::min(left, x), top = std::min(top, y);
        // The window geometry is where the window is placed; the margin lies around it.
        EXPECT_EQ(left, view->layoutTargetX());
        EXPECT_EQ(top, view->layoutTargetY());
        EXPECT_TRUE(yellowish(image.at(view->layoutTargetX() - 10, view->layoutTargetY() + 100)));
    }
    close("pres.inset");
    ASSERT_FALSE(compositor->server().closeSnapshots.empty());
    int frames = 0;
    while (frames < 3 && !compositor->server().closeSnapshots.empty()) {
        const test::Image image = shot();
        if (image.width == 0) continue;
        // A frame that still shows the window well.
        if (count(image, [](uint32_t p) { return distance(p, kBackdrop) > 200; }) < 100) continue;
        ++frames;
        // The picture's outermost pixels, scaled, take in some of the margin's
        // texels; nothing of the margin lies beyond them.
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (distance(image.at(x, y), kBackdrop) > 200)
                    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
                    bottom = std::max(bottom, y);
        const auto beyondPicture = [&](int x, int y) {
            return x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1;
        };
        int margin = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) margin += yellowish(image.at(x, y)) && beyondPicture(x, y);
        EXPECT_EQ(margin, 0) << "frame " << frames;
    }
    EXPECT_GT(frames, 0);
}

// A tiled window's opening waits, hidden, for its layout: the next
// arrangement places it and starts its fade from there.
TEST_F(Presentation, ADeferredTiledOpeningStartsWhenTheLayoutPlacesTheWindow) {
    startSlow(LayoutMode::Scrolling, true);
    View* view = open("pres.deferred");
    ASSERT_TRUE(view);
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return !view->fade.running && view->fadeAlpha == 1.0f; }, 3 * kDurationMs));
    EXPECT_FALSE(view->openingWaitsForLayout());
    view->deferTiledOpening();
    EXPECT_TRUE(view->openingWaitsForLayout());
    EXPECT_FALSE(view->rootTree->node.enabled);
    EXPECT_EQ(view->fadeAlpha, 0.0f);
    view->workspace->markArrange(true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->openingWaitsForLayout(); }));
    EXPECT_TRUE(view->rootTree->node.enabled);
    EXPECT_TRUE(view->fade.running);
    EXPECT_EQ(view->fade.to, 1.0);
    // From the window's tile: the opening inset grows about its box.
    const wlr_box tile = view->tiledBox;
    EXPECT_GT(tile.width, 0);
    EXPECT_LE(view->presentedBox.width, tile.width);
}

// While its opening waits for the layout nothing shows the window, not
// even a change of what decides whether it is shown; leaving its column
// before the layout places it starts the opening where the window goes
// instead, so that it is shown.
TEST_F(Presentation, ADeferredOpeningStaysHiddenUntilItGoesOnWhereverTheWindowGoes) {
    startSlow(LayoutMode::Scrolling, true);
    struct Case {
        const char* appId;
        std::function<void(View&)> goOn;
    };
    const Case cases[] = {
        {"pres.wait-placed", [](View& v) { v.workspace->markArrange(true); }},
        {"pres.wait-floated", [](View& v) { v.setFloating(true, View::Focus::Keep); }},
        {"pres.wait-attached", [this](View& v) { v.attach(compositor->mappedView("pres.wait-parent")); }},
    };
    View* parent = open("pres.wait-parent");
    ASSERT_TRUE(parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        View* view = open(c.appId);
        ASSERT_TRUE(view);
        ASSERT_TRUE(
            compositor->dispatchUntil([&] { return !view->fade.running && view->fadeAlpha == 1.0f; }, 3 * kDurationMs));
        view->deferTiledOpening();
        ASSERT_TRUE(view->openingWaitsForLayout());
        view->setTabHidden(true);
        view->setTabHidden(false);
        EXPECT_FALSE(view->rootTree->node.enabled) << "shown before its opening goes on";
        c.goOn(*view);
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] {
                return !view->openingWaitsForLayout() && view->rootTree->node.enabled && view->presented() &&
                       !view->fade.running && view->fadeAlpha == 1.0f;
            },
            3 * kDurationMs))
            << "deferred " << view->openingWaitsForLayout() << ", enabled " << view->rootTree->node.enabled
            << ", alpha " << view->fadeAlpha;
    }
}

// A window unmapped while its opening waits is done with that opening;
// mapped again it opens afresh and is shown.
TEST_F(Presentation, AWindowUnmappedWhileItsOpeningWaitsOpensAfreshWhenMappedAgain) {
    startSlow(LayoutMode::Scrolling, true);
    pids["pres.remap"] = compositor->spawn({REMAP_CLIENT, "pres.remap"}, compositor->dir().file("remap.out"));
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = compositor->mappedView("pres.remap")) != nullptr; }));
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return !view->fade.running && view->fadeAlpha == 1.0f; }, 3 * kDurationMs));
    view->deferTiledOpening();
    ASSERT_TRUE(view->openingWaitsForLayout());
    ::kill(pids["pres.remap"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->mapped; }));
    EXPECT_FALSE(view->openingWaitsForLayout());
    EXPECT_EQ(view->fadeAlpha, 1.0f);
    ::kill(pids["pres.remap"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->mapped; }));
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            return !view->openingWaitsForLayout() && view->rootTree->node.enabled && view->presented() &&
                   !view->fade.running && view->fadeAlpha == 1.0f;
        },
        3 * kDurationMs));
}

// A window opening fullscreen with the "slide" style rises into its place
// from 60 pixels below.
TEST_F(Presentation, AFullscreenWindowSlidesUpIntoItsPlace) {
    start([](Config& c) {
        slowTimelines(c);
        c.animation.windows_in.style = "slide";
        c.layout.mode = LayoutMode::Scrolling;
    });
    pids["pres.slide"] = compositor->spawn({"foot", "-a", "pres.slide", "--fullscreen"});
    View* view = nullptr;
    std::set<int> offsets;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            view = compositor->mappedView("pres.slide");
            if (!view || !view->currentFullscreen()) return false;
            const wlr_box g = view->geometryBox();
            offsets.insert(view->rootTree->node.y + g.y - view->layoutTargetY());
            return !view->fade.running;
        },
        4 * kDurationMs));
    EXPECT_TRUE(passesBetween(offsets, 0, 60)) << "no frame between the start and the end of the slide";
    EXPECT_LE(*offsets.rbegin(), 60);
    EXPECT_EQ(view->rootTree->node.y + view->geometryBox().y, view->layoutTargetY());
    EXPECT_EQ(view->openingOffset, 0);
}

// A stacking layout whose blur is strong and reaches everything below.
void blurEverythingBelow(Config& c) {
    c.layout.mode = LayoutMode::Stacking;
    c.appearance.blur.enabled = true;
    c.appearance.blur.optimized = false;
    c.appearance.blur.radius = 8;
    c.appearance.blur.noise = 0;
}

// A window rule setting the blur of the terminal "pres.<name>".
std::string blurRule(const std::string& name, bool blur) {
    return "[[window_rule]]\nmatch.app_id = \"^pres\\\\." + name + "$\"\nblur = " + (blur ? "true" : "false") + "\n";
}

// A terminal full of black text, for blurs to smooth.
std::vector<std::string> textTerminal() {
    std::vector<std::string> text = foot("pres.text", "colors-dark.foreground=000000");
    for (const char* word : {"sh", "-c", "yes XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX | head -300; sleep 600"})
        text.push_back(word);
    return text;
}

// A translucent terminal over a patterned window: with the rule's blur the
// pattern behind it is smoothed, without it the pattern shows sharply.
TEST_F(Presentation, ARuleBlursWhatIsBehindATranslucentTerminal) {
    struct Case {
        bool blur;
    };
    std::vector<double> variances;
    for (const Case& ca : {Case{false}, Case{true}}) {
        compositor.reset();
        start([&](Config& c) { blurEverythingBelow(c); }, blurRule("glass", ca.blur));
        if (!compositor) return;
        // A terminal full of text below, a translucent empty one above it.
        View* text = openWith(textTerminal(), "pres.text");
        ASSERT_TRUE(text && textShown(*text));
        View* glass = open("pres.glass", "colors-dark.alpha=0.3");
        ASSERT_TRUE(glass);
        ASSERT_EQ(glass->blur && glass->blur->node() != nullptr, ca.blur);
        ASSERT_TRUE(compositor->settle(*glass) && compositor->dispatchFrame());
        const test::Image image = shot();
        ASSERT_GT(image.width, 0);
        const wlr_box g = glass->geometryBox();
        const int x0 = glass->layoutX(), y0 = glass->layoutY();
        variances.push_back(neighbourVariance(image, {x0 + 20, y0 + 20, g.width - 40, g.height - 40}, 3));
    }
    ASSERT_EQ(variances.size(), 2u);
    EXPECT_LT(variances[1], variances[0] * 0.7) << variances[0] << " vs " << variances[1];
}

// A translucent title bar over a terminal full of text: with the window's
// blur rule the text behind the bar is smoothed, without it it shows sharply;
// an opaque title bar has no blur at all.
TEST_F(Presentation, ATranslucentTitleBarBlursWhatIsBehindIt) {
    struct Case {
        bool blur;
        float barAlpha;
        bool blurNode;
    };
    std::vector<double> variances;
    for (const Case& ca : {Case{false, 0.3f, false}, Case{true, 0.3f, true}, Case{true, 1.0f, false}}) {
        compositor.reset();
        start(
            [&](Config& c) {
                blurEverythingBelow(c);
                c.appearance.title_bar.mode = TitleBarMode::Forced;
                c.appearance.title_bar.height = 40;
                c.appearance.title_bar.buttons.clear();
                c.colors.title_bar.background = {0.9f, 0.9f, 0.9f, ca.barAlpha};
                c.colors.title_bar.background_unfocused = {0.9f, 0.9f, 0.9f, ca.barAlpha};
                // Only the close animation runs: its picture keeps the bar's blur.
                slowTimelines(c);
                c.animation.windows_in.enabled = false;
                c.animation.windows_move.enabled = false;
                c.animation.windows_resize.enabled = false;
            },
            blurRule("framed", ca.blur));
        if (!compositor) return;
        View* below = openWith(textTerminal(), "pres.text");
        ASSERT_TRUE(below && textShown(*below));
        // The framed terminal stands lower, so that its title bar lies over the text.
        View* framed = open("pres.framed");
        ASSERT_TRUE(framed);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return framed->ssdFrame && framed->titleBarHeight() == 40; }));
        // Its title bar over the middle of the text.
        const int x = below->layoutX() + 60, y = below->layoutY() + 200;
        framed->setPosition(x, y);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return framed->layoutX() == x && framed->layoutY() == y; }));
        ASSERT_TRUE(compositor->settle(*framed) && compositor->dispatchFrame());
        EXPECT_EQ(framed->ssdFrame->blurNode() != nullptr, ca.blurNode);
        const test::Image image = shot();
        ASSERT_GT(image.width, 0);
        const wlr_box g = framed->geometryBox();
        const int x0 = framed->layoutX(), y0 = framed->layoutY();
        // The middle of the bar, clear of the title at its left.
        variances.push_back(neighbourVariance(image, {x0 + 150, y0 - 34, g.width - 200, 28}, 2));

        close("pres.framed");
        ASSERT_FALSE(compositor->server().closeSnapshots.empty());
        EXPECT_EQ(hasNodeOfType(&compositor->server().closeSnapshots.back()->root->node, WLR_SCENE_NODE_BLUR),
                  ca.blurNode);
    }
    ASSERT_EQ(variances.size(), 3u);
    EXPECT_LT(variances[1], variances[0] * 0.7) << variances[0] << " vs " << variances[1];
}

} // namespace
