// Layer-shell surfaces of real clients on the headless server: wallpapers,
// panels whose exclusive zones keep tiled windows out, launchers that take
// the keyboard, popups kept inside the output, the layers query and event,
// and layer rules reloaded onto mapped surfaces.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "test_pointer.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
// The wlroots header names a struct field `namespace`, a keyword in C++. Renaming it for this one
// include makes the header compile, and the field is then reached as `namespace_`. The macro must
// be undefined right after, or every later namespace declaration would break.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;
namespace fs = std::filesystem;

namespace {

// The colour that screenshots are compared with to recognise a terminal showing nothing but its
// background.
constexpr uint32_t kFootBackground = 0x242424;
// The bits of the layer-shell protocol's anchor field, passed as a plain number to the client.
// Top, left and right together make 1 | 4 | 8 = 13, a bar stretched along the top edge.
constexpr int kAnchorTop = 1, kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8;

// Changes the global configuration, so it has to run as the setup function handed to
// LiveCompositor.
void useScrolling() { configStore().config.layout.mode = LayoutMode::Scrolling; }

// Describes one run of the layer client; tests fill in only the fields they care about. Layers
// count from 0, the background, to 3, the overlay. A size of 0 leaves that dimension to the
// compositor, which needs the surface anchored to both opposite edges. Keyboard 1 asks for
// exclusive focus. Designated initializers must follow the declaration order, so reordering fields
// breaks the tests.
struct LayerClient {
    std::string nameSpace;
    int layer = 2;
    int anchor = 0;
    int exclusive = 0;
    int width = 0, height = 0;
    std::string color = "0000ff";
    int keyboard = 0;
    int popupWidth = 0, popupHeight = 0;

    // The client reads its arguments by position, so this order must match its usage line. The
    // popup size is added only when a width is set: the program name, eight arguments and these
    // two make the 11 that the client checks for before reading a popup size.
    std::vector<std::string> argv() const {
        std::vector<std::string> args{LAYER_CLIENT,
                                      nameSpace,
                                      std::to_string(layer),
                                      std::to_string(anchor),
                                      std::to_string(exclusive),
                                      std::to_string(width),
                                      std::to_string(height),
                                      color,
                                      std::to_string(keyboard)};
        if (popupWidth > 0) {
            args.push_back(std::to_string(popupWidth));
            args.push_back(std::to_string(popupHeight));
        }
        return args;
    }
};

// Empty text gives an empty vector, and a last line without a newline is included, so callers
// reading a file still being written may get a partial line at the end.
std::vector<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// Derived fixtures change the configuration by overriding prepare(); SetUp and the helpers stay
// the same.
class Layers : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, which matters because compositor is then
    // still null.
    void SetUp() override {
        for (const char* program : {"grim", "wtype", "foot"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>(prepare());
    }

    // Returns the function that configures the compositor. It is called from SetUp and not from a
    // constructor, so the override of a derived fixture is the one used.
    virtual std::function<void()> prepare() { return useScrolling; }

    Server& server() { return compositor->server(); }

    // Returns the first mapped surface of that namespace, or null. The pointer belongs to the
    // server's list, so tests that end a client look the surface up again instead of keeping it.
    // The null checks come before the comparison, since building a string from a null namespace
    // would be undefined.
    LayerSurface* mappedLayer(const std::string& nameSpace) {
        for (const auto& layer : server().layerSurfaces)
            if (layer->mapped && layer->layerSurface && layer->layerSurface->namespace_ &&
                layer->layerSurface->namespace_ == nameSpace)
                return layer.get();
        return nullptr;
    }

    bool waitForLayer(const std::string& nameSpace) {
        return compositor->dispatchUntil([&] { return mappedLayer(nameSpace) != nullptr; });
    }

    // Parsing is told not to throw: malformed output gives a discarded value, which then fails the
    // checks of the test instead of ending it with an exception.
    nlohmann::json query(const std::string& command) {
        test::ProcessResult result = compositor->run({BRIVELWC_BIN, command, "--json"});
        EXPECT_EQ(result.status, 0) << command;
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    // Captures until `ready` accepts the screenshot (a frame may be under way).
    bool screenshotUntil(const std::function<bool(const Image&)>& ready, Image& image) {
        // One file is reused for each attempt, so only the latest capture remains on disk.
        const std::string shot = compositor->dir().file("shot.ppm");
        return compositor->dispatchUntil([&] {
            if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return false;
            // The caller's image is overwritten before it is judged. When the wait fails, the last
            // capture is still there for the failure message to print its pixels.
            image = readPpm(shot);
            // The width is tested first, so `ready` never reads pixels of an image that does not
            // have the expected size.
            return image.width == 1280 && ready(image);
        });
    }

    // Gives null when the wait runs out, which callers have to check. It takes the front of the
    // mapped views, so it is meant for tests that open a single window.
    View* waitForFoot() {
        View* view = nullptr;
        compositor->dispatchUntil([&] {
            auto mapped = compositor->mappedViews();
            view = mapped.empty() ? nullptr : mapped.front();
            return view != nullptr;
        });
        return view;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Layers, SwaybgPaintsTheWallpaperAndTheQueryListsIt) {
    if (!test::haveProgram("swaybg")) GTEST_SKIP() << "swaybg is not installed";
    compositor->spawn({"swaybg", "-c", "#00ff00", "-m", "solid_color"});
    ASSERT_TRUE(waitForLayer("wallpaper"));
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(640, 360) == 0x00ff00; }, image));
    // The centre alone could be covered by a smaller surface; points five pixels from two opposite
    // corners show that the wallpaper spans the output.
    EXPECT_EQ(image.at(5, 5), 0x00ff00u);
    EXPECT_EQ(image.at(1275, 715), 0x00ff00u);

    // Output names count up over the servers of one test program.
    const std::string outputName = server().outputs.front()->wlrOutput->name;
    nlohmann::json layers = query("layers");
    ASSERT_TRUE(layers.is_array());
    ASSERT_EQ(layers.size(), 1u);
    const nlohmann::json& wallpaper = layers[0];
    EXPECT_EQ(wallpaper["layer"], "background");
    EXPECT_EQ(wallpaper["namespace"], "wallpaper");
    EXPECT_EQ(wallpaper["output"], outputName);
    EXPECT_EQ(wallpaper["mapped"], true);
    // In the layer-shell protocol -1 asks to be extended to the anchored edges without making room
    // for other surfaces' zones, as suits a wallpaper.
    EXPECT_EQ(wallpaper["exclusive_zone"], -1);
    EXPECT_EQ(wallpaper["anchor"], nlohmann::json({"top", "bottom", "left", "right"}));
    EXPECT_EQ(wallpaper["keyboard_interactivity"], "none");
    EXPECT_EQ(wallpaper["focused"], false);
    EXPECT_EQ(wallpaper["w"], 1280);
    EXPECT_EQ(wallpaper["h"], 720);
    EXPECT_EQ(wallpaper["x"], 0);
    EXPECT_EQ(wallpaper["y"], 0);
    EXPECT_GT(wallpaper["pid"].get<int>(), 0);
    // Pins the number of keys, so a key added to the query has to be added here too.
    EXPECT_EQ(wallpaper.size(), 14u);

    test::ProcessResult text = compositor->run({BRIVELWC_BIN, "layers"});
    EXPECT_EQ(text.status, 0);
    // The plain form separates its columns with tabs, and the last one tells whether the surface
    // is mapped.
    EXPECT_EQ(text.out, "background\twallpaper\t" + outputName + "\tyes\n");
}

TEST_F(Layers, APanelsExclusiveZoneKeepsTiledWindowsBelowIt) {
    // No width is given: being anchored left and right, the bar gets the full 1280 pixels.
    const LayerClient panel{.nameSpace = "panel",
                            .layer = 2,
                            .anchor = kAnchorTop | kAnchorLeft | kAnchorRight,
                            .exclusive = 30,
                            .height = 30};
    compositor->spawn(panel.argv());
    ASSERT_TRUE(waitForLayer("panel"));
    Output& output = *server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().y == 30; }));
    const wlr_box usable = output.usableArea();
    EXPECT_EQ(usable.x, 0);
    EXPECT_EQ(usable.width, 1280);
    // Of 720 rows the bar reserves 30, which leaves 690 starting at row 30.
    EXPECT_EQ(usable.height, 690);

    compositor->spawn({"foot", "-o", "main.initial-window-size-pixels=700x500"});
    View* view = waitForFoot();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().height > 0; }));
    // The position is only compared once the layout has come to rest; before that the window might
    // still be on its way.
    ASSERT_TRUE(compositor->settle(*view));
    EXPECT_GE(view->layoutY(), 30);
    EXPECT_LE(view->layoutY() + view->geometryBox().height, 720);

    // The bar on top, the terminal under it.
    Image image;
    EXPECT_TRUE(screenshotUntil(
        [](const Image& shot) { return shot.at(640, 10) == 0x0000ff && shot.at(640, 360) == kFootBackground; }, image));
    // The bar covers rows 0 to 29, so row 31 must already show something else.
    EXPECT_NE(image.at(640, 31), 0x0000ffu);
}

TEST_F(Layers, ExclusiveZonesOfTwoLayersOnOneEdgeStack) {
    // The overlay panel takes its zone first; the top panel sits below it.
    const LayerClient overlay{.nameSpace = "upper",
                              .layer = 3,
                              .anchor = kAnchorTop | kAnchorLeft | kAnchorRight,
                              .exclusive = 20,
                              .height = 20};
    const LayerClient top{.nameSpace = "lower",
                          .layer = 2,
                          .anchor = kAnchorTop | kAnchorLeft | kAnchorRight,
                          .exclusive = 40,
                          .height = 40};
    const LayerClient dock{.nameSpace = "dock",
                           .layer = 1,
                           .anchor = kAnchorBottom | kAnchorLeft | kAnchorRight,
                           .exclusive = 60,
                           .height = 60};
    // The top panel is started first and alone would sit at 0. Mapping the overlay afterwards has
    // to push it down, which shows that the layer decides the stacking and not the order of
    // arrival.
    compositor->spawn(top.argv());
    ASSERT_TRUE(waitForLayer("lower"));
    compositor->spawn(overlay.argv());
    ASSERT_TRUE(waitForLayer("upper"));
    compositor->spawn(dock.argv());
    ASSERT_TRUE(waitForLayer("dock"));
    Output& output = *server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().height == 720 - 20 - 40 - 60; }));
    // The two zones at the top add up to 20 + 40 = 60. The dock takes its 60 from the bottom, so
    // it shortens the area without moving its start.
    EXPECT_EQ(output.usableArea().y, 60);
    nlohmann::json layers = query("layers");
    std::map<std::string, int> y;
    // Positions are collected by namespace, so the checks do not depend on the order in which the
    // query lists the surfaces.
    for (const auto& entry : layers) y[entry["namespace"]] = entry["y"].get<int>();
    EXPECT_EQ(y["upper"], 0);
    EXPECT_EQ(y["lower"], 20);
    // The bottom edge at 720 less the dock's height of 60.
    EXPECT_EQ(y["dock"], 660);
}

TEST_F(Layers, ALauncherTakesTheKeyboardAndEscapeHandsItBack) {
    const std::string typed = compositor->dir().file("typed");
    // The shell reads one line and only then writes the file, so the file stays empty until Return
    // reaches the terminal, and its text is exactly what the terminal received.
    compositor->spawn({"foot", "sh", "-c", "read line; echo \"$line\" > " + typed});
    View* foot = waitForFoot();
    ASSERT_NE(foot, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == foot; }));

    const std::string out = compositor->dir().file("launcher");
    const LayerClient launcher{
        .nameSpace = "launcher", .layer = 3, .width = 400, .height = 300, .color = "ff00ff", .keyboard = 1};
    const pid_t pid = compositor->spawn(launcher.argv(), out);
    ASSERT_TRUE(waitForLayer("launcher"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return mappedLayer("launcher")->hasKeyboardFocus(); }));
    // While a layer surface holds the keyboard, no window counts as focused.
    EXPECT_EQ(compositor->focusedView(), nullptr);

    // Above the terminal, in the middle of the output.
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(640, 360) == 0xff00ff; }, image));
    // Unanchored and 400 x 300, the launcher is centred and covers x 440 to 840. A point at x 300
    // on the same row must still show the terminal.
    EXPECT_EQ(image.at(300, 360), kFootBackground);

    EXPECT_EQ(compositor->run({"wtype", "-s", "1500", "x"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("key x\n") != std::string::npos; }))
        << test::readFile(out);
    EXPECT_EQ(compositor->run({"wtype", "-s", "1000", "-k", "Escape"}).status, 0);
    // The client leaves its loop on Escape, so its exit shows that the key arrived there.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(pid).has_value(); }));
    EXPECT_NE(test::readFile(out).find("key Escape\n"), std::string::npos);

    // The terminal has the keyboard again and never saw the launcher's keys.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == foot; }));
    // Return completes the line the shell is waiting for. An `x` in the file would mean that the
    // key typed for the launcher had reached the terminal as well.
    EXPECT_EQ(compositor->run({"wtype", "-s", "1000", "ok", "-k", "Return"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !test::readFile(typed).empty(); }));
    EXPECT_EQ(test::readFile(typed).find('x'), std::string::npos) << test::readFile(typed);
}

TEST_F(Layers, ALayerPopupStaysInsideTheOutput) {
    // A 200 x 100 panel in the bottom right corner asks for a 300 x 200 popup
    // to its lower right, wholly outside the output.
    const std::string out = compositor->dir().file("popup");
    const LayerClient menu{.nameSpace = "menu",
                           .layer = 2,
                           .anchor = kAnchorBottom | kAnchorRight,
                           .width = 200,
                           .height = 100,
                           .popupWidth = 300,
                           .popupHeight = 200};
    compositor->spawn(menu.argv(), out);
    ASSERT_TRUE(waitForLayer("menu"));
    std::string popupLine;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        // A later position replaces an earlier one, so the last placement that the client reported
        // is the one used.
        for (const std::string& line : lines(test::readFile(out)))
            if (line.starts_with("popup ")) popupLine = line;
        return !popupLine.empty();
    }));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(popupLine.c_str(), "popup %d %d %d %d", &x, &y, &w, &h), 4) << popupLine;
    // The panel sits at 1080, 620.
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    // The popup's position is relative to the panel, hence the added 1080 and 620. Unmoved it
    // would start at 200, 100 and reach x 1080 + 200 + 300 = 1580. Sliding just far enough puts it
    // at -100, -100, which is 980, 520 on the output, ending at 1280, 720.
    EXPECT_GE(1080 + x, 0);
    EXPECT_GE(620 + y, 0);
    EXPECT_LE(1080 + x + w, 1280) << popupLine;
    EXPECT_LE(620 + y + h, 720) << popupLine;

    // It is drawn there, above the panel.
    Image image;
    // Panel and popup are both blue, so the sample must not lie on the panel. With the popup at
    // 980, 520 it falls on 985, 525, left of the panel's edge at 1080.
    EXPECT_TRUE(
        screenshotUntil([&](const Image& shot) { return shot.at(1080 + x + 5, 620 + y + 5) == 0x0000ff; }, image));
}

TEST_F(Layers, TheLayersEventFollowsSurfacesComingAndGoing) {
    const std::string events = compositor->dir().file("events");
    const pid_t subscriber =
        compositor->spawn({"sh", "-c", std::string(BRIVELWC_BIN) + " subscribe layers > " + events});
    // The first line arrives before any surface exists. Starting the panel only then makes sure
    // that its mapping is seen as an event and not as part of the initial state.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !test::readFile(events).empty(); }));
    // The panel leaves a transparent margin, through which what is behind it shows.
    const LayerClient panel{
        .nameSpace = "panel", .anchor = kAnchorTop, .exclusive = 10, .width = 100, .height = 10, .color = "0000ff/2"};
    const pid_t pid = compositor->spawn(panel.argv());
    ASSERT_TRUE(waitForLayer("panel"));
    // Parses the newest line without throwing. A line read half-written gives a discarded value,
    // which the waits reject through is_object(), so they simply try again.
    auto lastEvent = [&] {
        auto all = lines(test::readFile(events));
        return all.empty() ? nlohmann::json() : nlohmann::json::parse(all.back(), nullptr, false);
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        nlohmann::json event = lastEvent();
        return event.is_object() && event["data"].size() == 1 && event["data"][0]["mapped"] == true;
    }));
    EXPECT_EQ(lastEvent()["event"], "layers");
    EXPECT_EQ(lastEvent()["data"][0]["namespace"], "panel");
    compositor->kill(pid);
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        nlohmann::json event = lastEvent();
        // An empty array is required, not a missing one, so an event without data does not pass
        // for the surface having gone.
        return event.is_object() && event["data"].is_array() && event["data"].empty();
    }));
    compositor->stop(subscriber);
}

// Real panels and launchers, when they are installed.
TEST_F(Layers, WaybarReservesItsBarForTiledWindows) {
    if (!test::haveProgram("waybar") || !test::haveProgram("dbus-run-session"))
        GTEST_SKIP() << "waybar or dbus-run-session is not installed";
    if (!fs::exists("/etc/machine-id")) GTEST_SKIP() << "waybar's D-Bus session needs /etc/machine-id";
    const std::string config = compositor->dir().file("waybar.json");
    const std::string style = compositor->dir().file("waybar.css");
    std::ofstream(config) << R"({"layer":"top","position":"top","height":30,"modules-left":["clock"]})";
    std::ofstream(style) << "window#waybar { background: #0000ff; }";
    compositor->spawn({"dbus-run-session", "waybar", "-c", config, "-s", style});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        // Any mapped layer will do, since waybar is the only layer client this test starts.
        for (const auto& layer : server().layerSurfaces)
            if (layer->mapped) return true;
        return false;
    }));
    Output& output = *server().outputs.front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().y == 30; }));
    compositor->spawn({"foot"});
    View* view = waitForFoot();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->settle(*view));
    EXPECT_GE(view->layoutY(), 30);
    Image image;
    // The clock module sits at the left end, so x 1000 meets plain bar background, halfway down
    // its 30 rows.
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(1000, 15) == 0x0000ff; }, image));
}

TEST_F(Layers, FuzzelTakesTheKeyboardAndEscapeClosesIt) {
    if (!test::haveProgram("fuzzel")) GTEST_SKIP() << "fuzzel is not installed";
    compositor->spawn({"foot"});
    View* foot = waitForFoot();
    ASSERT_NE(foot, nullptr);
    // The background is opaque magenta and the border is off, so a pixel of the launcher can be
    // compared exactly.
    const pid_t pid = compositor->spawn({"fuzzel", "--background=ff00ffff", "--border-width=0"});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        for (const auto& layer : server().layerSurfaces)
            if (layer->mapped && layer->hasKeyboardFocus()) return true;
        return false;
    }));
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(640, 360) == 0xff00ff; }, image));
    EXPECT_EQ(compositor->run({"wtype", "-s", "1500", "-k", "Escape"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(pid).has_value(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == foot; }));
}

// Focusing a window while a launcher holds the keyboard exclusively still
// switches to its workspace and raises it there; the keyboard stays with
// the launcher until it closes and then goes to that window.
class ExclusiveLauncher : public Layers {
protected:
    // In stacking mode the windows are kept in the workspace's floatingOrder, whose last entry is
    // the topmost. The tests read raising from it.
    std::function<void()> prepare() override {
        return [] { configStore().config.layout.mode = LayoutMode::Stacking; };
    }
    View* openFoot(const std::string& appId) { return compositor->openFocused({"foot", "-a", appId}); }
    // Finds whichever mapped layer has the keyboard now, without needing its namespace. Null means
    // that no layer surface has it.
    LayerSurface* keyboardLayer() {
        for (const auto& layer : server().layerSurfaces)
            if (layer->mapped && layer->hasKeyboardFocus()) return layer.get();
        return nullptr;
    }
    int msg(const std::vector<std::string>& words) { return compositor->msg(words).status; }
};

TEST_F(ExclusiveLauncher, FocusingAWindowUnderFuzzelSwitchesAndRaisesItButKeepsTheKeyboard) {
    for (const char* program : {"fuzzel", "wlrctl"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    View* one = openFoot("one");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(msg({"workspace-switch", "2"}), 0);
    View* lower = openFoot("lower");
    View* upper = openFoot("upper");
    ASSERT_TRUE(lower && upper);
    // The workspace is kept by pointer, so it can be checked while another one is shown.
    Workspace* second = upper->workspace;
    // The window opened last starts on top, so finding `lower` there later can only come from
    // raising it.
    ASSERT_EQ(second->floatingOrder.back(), upper);
    ASSERT_EQ(msg({"workspace-switch", "1"}), 0);

    const pid_t pid = compositor->spawn({"fuzzel", "--background=ff00ffff", "--border-width=0"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return keyboardLayer() != nullptr; }));
    LayerSurface* launcher = keyboardLayer();
    ASSERT_TRUE(launcher->exclusiveKeyboard());

    // Switching workspaces normally moves the focus to a window there; the launcher must keep the
    // keyboard all the same.
    ASSERT_EQ(msg({"workspace-switch", "2"}), 0);
    EXPECT_TRUE(second->active);
    EXPECT_EQ(keyboardLayer(), launcher);
    ASSERT_EQ(compositor->run({"wlrctl", "toplevel", "focus", "app_id:lower"}).status, 0);
    // The workspace records its own focused window even while the keyboard is elsewhere. That
    // record decides who gets the keyboard later.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return second->focused == lower; }));
    EXPECT_EQ(second->floatingOrder.back(), lower);
    EXPECT_EQ(keyboardLayer(), launcher);
    // A window on another workspace brings its workspace along.
    ASSERT_EQ(compositor->run({"wlrctl", "toplevel", "focus", "app_id:one"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return one->workspace->active; }));
    EXPECT_EQ(one->workspace->focused, one);
    EXPECT_EQ(keyboardLayer(), launcher);
    EXPECT_EQ(compositor->focusedView(), nullptr);

    EXPECT_EQ(compositor->run({"wtype", "-s", "1500", "-k", "Escape"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(pid).has_value(); }));
    // `one` was the last window asked for, so it receives the keyboard when the launcher closes,
    // although `upper` and `lower` were opened after it.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == one; }));
}

// A click on a window while a launcher holds the keyboard exclusively
// neither focuses nor raises that window: the launcher keeps the keyboard
// and the window on top stays there. Once the launcher is gone the same
// click focuses and raises it.
TEST_F(ExclusiveLauncher, AClickOnAWindowUnderALauncherNeitherFocusesNorRaisesIt) {
    View* lower = openFoot("lower");
    View* upper = openFoot("upper");
    ASSERT_TRUE(lower && upper);
    Workspace* workspace = upper->workspace;
    ASSERT_NE(workspace, nullptr);
    // The windows are moved apart so that the left edge of the lower one is free of the upper one,
    // and both start right of the launcher, which covers x 0 to 300 and y 0 to 200.
    lower->setPosition(350, 100);
    upper->setPosition(700, 300);
    ASSERT_TRUE(compositor->settle(*workspace));
    ASSERT_EQ(workspace->floatingOrder.back(), upper);
    ASSERT_EQ(compositor->focusedView(), upper);
    // A point of the lower window that neither the upper one nor the launcher covers.
    const wlr_box box = lower->targetBox();
    const double x = box.x + 20, y = box.y + box.height / 2.0;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    // Makes sure that the point really hits the lower window. Otherwise the first click would
    // prove nothing, since a miss would also leave focus and order unchanged.
    ASSERT_EQ(server().focusManager->viewAt(x, y, &surface, &sx, &sy), lower);
    test::TestPointer mouse(server(), "test mouse");
    // Over the lower window, and once what the click did is arranged.
    auto click = [&] {
        // Moving the cursor comes first and its effect is awaited, because a button event goes to
        // the surface that has the pointer at that moment.
        server().cursor->warpTo(x, y);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return View::fromSurface(server().seat->wlrSeat->pointer_state.focused_surface) == lower; }));
        mouse.button(BTN_LEFT, true);
        mouse.button(BTN_LEFT, false);
        // The result is judged only after the workspace has settled. An ASSERT failing in this
        // lambda leaves just the lambda, and the test goes on.
        ASSERT_TRUE(compositor->settle(*workspace));
    };

    const LayerClient launcher{.nameSpace = "launcher",
                               .layer = 2,
                               .anchor = kAnchorTop | kAnchorLeft,
                               .width = 300,
                               .height = 200,
                               .keyboard = 1};
    const pid_t pid = compositor->spawn(launcher.argv());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return keyboardLayer() != nullptr; }));
    ASSERT_TRUE(keyboardLayer()->exclusiveKeyboard());
    click();
    // The workspace's record is checked here because focusedView() gives null as long as the
    // launcher has the keyboard.
    EXPECT_EQ(workspace->focused, upper);
    EXPECT_EQ(workspace->floatingOrder.back(), upper);
    EXPECT_NE(keyboardLayer(), nullptr);

    ::kill(pid, SIGTERM);
    // Waits until the launcher has released the keyboard and it is back with the upper window.
    // Clicking earlier would repeat the first case.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == upper; }));
    // The same point and buttons as before, so the launcher's absence is the only difference.
    click();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == lower; }));
    EXPECT_EQ(workspace->focused, lower);
    EXPECT_EQ(workspace->floatingOrder.back(), lower);
}

// A top-layer launcher with the exclusive keyboard gives way to a
// fullscreen window that covers it, and takes the keyboard back when the
// window leaves fullscreen.
TEST_F(ExclusiveLauncher, ATopLauncherTakesTheKeyboardBackWhenFullscreenEnds) {
    View* view = openFoot("full");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(msg({"window-toggle-fullscreen"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->currentFullscreen(); }));
    const LayerClient launcher{.nameSpace = "launcher", .layer = 2, .width = 300, .height = 200, .keyboard = 1};
    compositor->spawn(launcher.argv());
    ASSERT_TRUE(waitForLayer("launcher"));
    // The layers arranged after it mapped, where it would take the keyboard.
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
    EXPECT_FALSE(mappedLayer("launcher")->hasKeyboardFocus());
    // The window has to be in fullscreen before the launcher starts; the launcher is then mapped
    // but must leave the keyboard where it is.
    EXPECT_EQ(compositor->focusedView(), view);

    ASSERT_EQ(msg({"window-toggle-fullscreen"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->currentFullscreen(); }));
    // The launcher is not restarted or clicked: leaving fullscreen alone has to hand it the
    // keyboard.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return mappedLayer("launcher")->hasKeyboardFocus(); }));
}

// Layer surfaces fading in as they map and out as they unmap, with the
// "layers" animation turned on and slowed down so that grim sees it.
class LayerFades : public Layers {
protected:
    // Window animations are off, so any blended pixel stems from a layer. With 4000 ms and a
    // linear curve the fade advances by a quarter each second, which leaves time for several
    // screenshots to catch it under way.
    std::function<void()> prepare() override {
        return [] {
            useScrolling();
            auto& animation = configStore().config.animation;
            animation.enabled = true;
            animation.windows_in.enabled = false;
            animation.windows_out.enabled = false;
            animation.layers.enabled = true;
            animation.layers.duration_ms = 4000;
            animation.layers.curve = AnimationCurve::fromEasing(Easing::Linear);
        };
    }

    // A shot whose pixel at (x, y) is neither of two colours but lies
    // between them on every channel: a blend caught mid-fade.
    static bool between(uint32_t pixel, uint32_t from, uint32_t to) {
        // Both end colours are refused, so neither the state before the fade nor the one after it
        // can pass as a blend.
        if (pixel == from || pixel == to) return false;
        for (int shift : {0, 8, 16}) {
            const int p = (pixel >> shift) & 0xff, a = (from >> shift) & 0xff, b = (to >> shift) & 0xff;
            // Two steps of slack on either side allow for rounding. Halfway from 00ff00 to 0000ff
            // a pixel is about 008080: red stays at 0, and green and blue lie between 0 and 255. A
            // single channel outside its range rejects the pixel.
            if (p < std::min(a, b) - 2 || p > std::max(a, b) + 2) return false;
        }
        return true;
    }
};

TEST_F(LayerFades, APanelFadesInOverTheWallpaperAndOutAgain) {
    constexpr uint32_t kWallpaper = 0x00ff00, kPanel = 0x0000ff;
    // Anchored to all four edges with no size, it fills the output and gives the fade a known
    // colour behind it.
    const LayerClient wallpaper{.nameSpace = "wallpaper",
                                .layer = 0,
                                .anchor = kAnchorTop | kAnchorBottom | kAnchorLeft | kAnchorRight,
                                .exclusive = -1,
                                .color = "00ff00"};
    compositor->spawn(wallpaper.argv());
    ASSERT_TRUE(waitForLayer("wallpaper"));
    Image image;
    // The wallpaper fades in as well, so the test waits for its pure colour; otherwise the panel
    // would be blended over a backdrop that is itself still changing.
    ASSERT_TRUE(screenshotUntil([&](const Image& shot) { return shot.at(640, 360) == kWallpaper; }, image));

    const LayerClient panel{.nameSpace = "panel", .layer = 2, .width = 400, .height = 200, .color = "0000ff"};
    const pid_t pid = compositor->spawn(panel.argv());
    ASSERT_TRUE(waitForLayer("panel"));
    EXPECT_TRUE(mappedLayer("panel")->hasActiveAnimations());
    EXPECT_TRUE(
        screenshotUntil([&](const Image& shot) { return between(shot.at(640, 360), kWallpaper, kPanel); }, image))
        << std::hex << image.at(640, 360);
    // The full colour marks the end of the fade, after which no animation may be left running.
    EXPECT_TRUE(screenshotUntil([&](const Image& shot) { return shot.at(640, 360) == kPanel; }, image));
    EXPECT_FALSE(mappedLayer("panel")->hasActiveAnimations());

    // Its remains fade on after the client is gone, then leave the wallpaper.
    compositor->kill(pid);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return mappedLayer("panel") == nullptr; }));
    // The surface is no longer listed as mapped, so what is seen from here on is drawn from the
    // snapshot kept by the server.
    EXPECT_FALSE(server().closeSnapshots.empty());
    EXPECT_TRUE(
        screenshotUntil([&](const Image& shot) { return between(shot.at(640, 360), kWallpaper, kPanel); }, image))
        << std::hex << image.at(640, 360);
    EXPECT_TRUE(screenshotUntil([&](const Image& shot) { return shot.at(640, 360) == kWallpaper; }, image));
    // The snapshots must also be released once the fade is over, not merely become invisible.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().closeSnapshots.empty(); }));
}

TEST_F(LayerFades, WithoutTheLayersAnimationAPanelIsWholeAtOnce) {
    // SetUp has already started the compositor with the animation on; changing the setting before
    // the panel is spawned is early enough, as it is looked up when a surface maps.
    configStore().config.animation.layers.enabled = false;
    const LayerClient panel{.nameSpace = "panel", .layer = 2, .width = 400, .height = 200, .color = "0000ff"};
    const pid_t pid = compositor->spawn(panel.argv());
    ASSERT_TRUE(waitForLayer("panel"));
    LayerSurface* surface = mappedLayer("panel");
    EXPECT_FALSE(surface->hasActiveAnimations());
    EXPECT_DOUBLE_EQ(surface->fade.current, 1.0);
    compositor->kill(pid);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return mappedLayer("panel") == nullptr; }));
    // With no fade to show there is nothing to keep, so no snapshot may be taken on unmap.
    EXPECT_TRUE(server().closeSnapshots.empty());
}

TEST_F(LayerFades, FuzzelFadesIn) {
    if (!test::haveProgram("fuzzel")) GTEST_SKIP() << "fuzzel is not installed";
    constexpr uint32_t kLauncher = 0xff00ff;
    // No wallpaper runs here, so the colour behind the launcher is measured instead of assumed.
    // The predicate accepts the first capture of the right size, taken before fuzzel starts.
    const uint32_t backdrop = [&] {
        Image first;
        screenshotUntil([](const Image&) { return true; }, first);
        return first.at(640, 360);
    }();
    compositor->spawn({"fuzzel", "--background=ff00ffff", "--border-width=0"});
    Image image;
    EXPECT_TRUE(
        screenshotUntil([&](const Image& shot) { return between(shot.at(640, 360), backdrop, kLauncher); }, image))
        << std::hex << image.at(640, 360);
    EXPECT_TRUE(screenshotUntil([&](const Image& shot) { return shot.at(640, 360) == kLauncher; }, image));
}

// Layer rules, reloaded while the surface is mapped.
class LayerRules : public Layers {
protected:
    // The configuration comes from a real file so that the tests can replace it later. The file
    // must exist before loadConfig() reads it, and the temporary stream closes at the end of its
    // statement, so its text is complete by then. HOME has to be set, since its value goes
    // straight into a path.
    std::function<void()> prepare() override {
        return [] {
            useScrolling();
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "config.toml") << "[layout]\nmode = \"scrolling\"\n";
            loadConfig((dir / "config.toml").c_str());
        };
    }

    // Writes a neighbouring file and renames it over the real one. The rename replaces the file in
    // one step, so a reload never meets half the text. The whole content is replaced, which is why
    // each caller repeats the layout section.
    void save(const std::string& text) {
        const fs::path path = fs::path(getenv("HOME")) / ".config" / "brivelwc" / "config.toml";
        std::ofstream(path.string() + ".new") << text;
        fs::rename(path.string() + ".new", path);
    }
};

TEST_F(LayerRules, AReloadedRuleReachesAMappedSurface) {
    // The panel leaves a transparent margin, through which what is behind it shows.
    const LayerClient panel{
        .nameSpace = "panel", .anchor = kAnchorTop, .exclusive = 10, .width = 100, .height = 10, .color = "0000ff/2"};
    const LayerClient dock{.nameSpace = "dock", .layer = 1, .anchor = kAnchorBottom, .width = 100, .height = 10};
    compositor->spawn(panel.argv());
    compositor->spawn(dock.argv());
    ASSERT_TRUE(waitForLayer("panel"));
    ASSERT_TRUE(waitForLayer("dock"));
    LayerSurface* top = mappedLayer("panel");
    LayerSurface* bottom = mappedLayer("dock");
    EXPECT_FALSE(top->layerRules.blur.has_value());
    // Without a matching rule the surface has no blur node at all, not merely a disabled one.
    EXPECT_EQ(top->blur->node(), nullptr);

    save("[layout]\nmode = \"scrolling\"\n"
         "[[layer_rule]]\nmatch.namespace = \"^pan\"\nmatch.layer = \"top\"\nblur = true\nblur_ignore_alpha = 0.5\n");
    // The reload happens while the loop runs, so the rule is waited for; the other properties are
    // checked once it has arrived.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return top->layerRules.blur == std::optional<bool>(true); }));
    EXPECT_EQ(top->layerRules.blurIgnoreAlpha, std::optional<double>(0.5));
    ASSERT_NE(top->blur->node(), nullptr);
    EXPECT_TRUE(top->blur->node()->node.enabled);
    // The node covers the whole surface of 100 x 10, including the transparent margin of two
    // pixels.
    EXPECT_EQ(top->blur->node()->width, 100);
    EXPECT_EQ(top->blur->node()->height, 10);
    // The rule names the top layer only.
    EXPECT_FALSE(bottom->layerRules.blur.has_value());

    // A later rule turns it off again.
    save("[layout]\nmode = \"scrolling\"\n"
         "[[layer_rule]]\nmatch.namespace = \"^pan\"\nblur = true\n"
         "[[layer_rule]]\nmatch.namespace = \"panel\"\nblur = false\n");
    // Both rules match the panel. The later one wins, so the value becomes an explicit false
    // rather than unset, and the node is gone again.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return top->layerRules.blur == std::optional<bool>(false); }));
    EXPECT_EQ(top->blur->node(), nullptr);
}

// A panel blurred by its layer rule with "blur_ignore_alpha" blurs only
// behind what it shows: its transparent margin shows what lies behind it
// as it is, where without that key the margin is blurred too. Behind the
// margin the edge of a black window meets the white backdrop.
class LayerBlur : public Layers {
protected:
    std::function<void()> prepare() override {
        // The rule is copied into the function, so later changes to the member do not affect a
        // function already returned. A test that changes the rule has to call prepare() again.
        return [rule = rule] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "config.toml") << rule;
            test::loadConfigWithoutAnimations((dir / "config.toml").string());
            // The settings below follow the loading, so what the file leaves at its defaults
            // cannot override them.
            Config& c = configStore().config;
            c.layout.mode = LayoutMode::Stacking;
            c.colors.backdrop = rgba(0xffffffff);
            // Borders and shadow would draw around the black window and spoil the sharp step from
            // white to black that the test samples.
            c.appearance.border_width = 0;
            c.appearance.outer_border_width = 0;
            c.appearance.shadow.enabled = false;
            c.appearance.blur.enabled = true;
            c.appearance.blur.optimized = false;
            c.appearance.blur.radius = 8;
            // Noise would shift pixels a little, and the test compares exact colours.
            c.appearance.blur.noise = 0;
        };
    }

    // The rule for the compositor that SetUp starts; the test replaces it for each of its cases.
    std::string rule = "[[layer_rule]]\nmatch.namespace = \"^frosted$\"\nblur = true\n";
};

TEST_F(LayerBlur, ATransparentMarginOfABlurredPanelShowsWhatIsBehindUnblurred) {
    struct Case {
        const char* ignoreAlpha;
        bool sharp;
    };
    // The same scene is built twice, differing only in the ignore-alpha key: with it the margin
    // must stay sharp, without it the margin must be blurred.
    for (const Case& c : {Case{"blur_ignore_alpha = 0.5\n", true}, Case{"", false}}) {
        SCOPED_TRACE(c.ignoreAlpha);
        // Destroys the running compositor before the next is built. Assigning alone would
        // construct the new one while the old one was still alive.
        compositor.reset();
        rule = std::string("[[layer_rule]]\nmatch.namespace = \"^frosted$\"\nblur = true\n") + c.ignoreAlpha;
        compositor = std::make_unique<LiveCompositor>(prepare());
        // A black window 560 wide, centred: its left edge at x 360.
        compositor->spawn({SIZED_CLIENT, "edge", "560", "300", "560", "300"});
        View* window = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (window = compositor->mappedView("edge")) != nullptr; }));
        ASSERT_TRUE(compositor->drawn(*window));
        // (1280 - 560) / 2 = 360. The pixels sampled below rely on this edge, so the test stops if
        // it lies elsewhere.
        ASSERT_EQ(window->layoutX() + window->geometryBox().x, 360);
        // A red panel 600 x 400 in the middle of the output, with a
        // transparent margin of 40 pixels: x 340 to 380 on its left.
        const LayerClient panel{.nameSpace = "frosted", .width = 600, .height = 400, .color = "ff0000/40"};
        compositor->spawn(panel.argv());
        ASSERT_TRUE(waitForLayer("frosted"));
        ASSERT_TRUE(compositor->dispatchFrame());
        // The middle row of the output crosses both the window and the panel.
        const int y = 360;
        Image image;
        // In the margin, on both sides of the edge, and inside the panel.
        EXPECT_TRUE(screenshotUntil(
            [&](const Image& shot) {
                // The samples lie six pixels to either side of the edge at 360, nearer than the
                // blur radius of 8, so blurring mixes black and white at both. Both also lie in
                // the margin from x 340 to 380.
                const bool sharp = shot.at(354, y) == 0xffffff && shot.at(366, y) == 0x000000;
                // The red centre proves that the panel is in the picture. Without that check a
                // capture taken before the panel was drawn would look sharp and pass the first
                // case for the wrong reason.
                return sharp == c.sharp && shot.at(640, y) == 0xff0000;
            },
            image))
            << std::hex << image.at(354, y) << " " << image.at(366, y) << " " << image.at(640, y);
    }
}

} // namespace
