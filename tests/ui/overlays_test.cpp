// The compositor's overlays in the test process: the configuration banner
// at start and after reloads, the quit prompt answered by keys, and the
// keybinding cheatsheet shown by its chord and closed by the next key.

#include <cmath>
#include <fstream>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "json_text.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/config_banner.hpp"
#include "ui/quit_confirm.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;

namespace {

// A colour of the configuration as a screenshot shows it.
uint32_t shownColour(const Color& c) {
    // Components must lie between 0 and 1: each is scaled and rounded, so 0.5 becomes 127.5 and
    // then 128, while a value above 1 would spill into the neighbouring channel. The fourth
    // component is left out, and {1, 0, 0, 1} gives 0xff0000, the form in which screenshot pixels
    // are compared.
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// Read from the configuration in effect at each call. After a file that fails to parse this is the
// previous configuration's colour, not the one written in that file.
uint32_t errorColour() { return shownColour(config().colors.error); }
uint32_t warningColour() { return shownColour(config().colors.warning); }

// A host without a compositor behind it: it offers neither an output nor an event loop and leaves
// the out parameters of overlayOutput unwritten. A test flips `locked` directly to play a session
// lock.
struct NoOutput : OverlayHost {
    bool overlayOutput(wlr_box*, float*) const override { return false; }
    wl_event_loop* overlayEventLoop() const override { return nullptr; }
    bool overlaySessionLocked() const override { return locked; }
    std::string_view overlayModKeyName() const override { return "Super"; }
    bool locked = false;
};

// Created on first use and shared by the tests of this process, so each start() overwrites the
// config.toml that the test before it left.
test::TempDir& configDir() {
    static test::TempDir dir{"brivel-overlays"};
    return dir;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file. A reload requested right afterwards therefore reads the whole text.
void writeConfig(const std::string& text) { std::ofstream(configDir().file("config.toml")) << text; }

// Sets one colour and leaves every other setting at its default; the Xwayland test relies on this
// to have general.xwayland on.
constexpr const char* kValid = "[colors]\nerror = \"#ff0000ff\"\n";
// A file that does not parse: an error, and the previous configuration stays.
constexpr const char* kBroken = "[colors]\nerror = \"#ff0000ff\"\n[appearance\nborder_width = 3\n";

class Overlays : public ::testing::Test {
protected:
    // GTEST_SKIP returns from this helper only, not from the test that called it. Each caller must
    // check IsSkipped() and return before it touches `compositor`, which is still null then.
    void start(const char* text) {
        for (const char* program : {"grim", "wtype"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        writeConfig(text);
        // The file has to be written before this point because the callback loads it. Animation is
        // switched off on the loaded configuration, hence after the load, so that panels are not
        // caught halfway through a transition.
        compositor = std::make_unique<LiveCompositor>([] {
            loadConfig(configDir().file("config.toml").c_str());
            configStore().config.animation.enabled = false;
        });
    }

    // The words are taken by value and get the program in front: {"config-reload"} runs as
    // BRIVELWC_BIN msg config-reload. A status of 0 tells that the request was accepted, not that
    // its effect is already visible.
    test::ProcessResult msg(std::vector<std::string> words) {
        words.insert(words.begin(), {BRIVELWC_BIN, "msg"});
        return compositor->run(words);
    }

    // wtype waits 300 ms before it sends the key, which gives its new virtual keyboard time to be
    // picked up. The status only says that wtype ran, so callers poll for the effect.
    int key(const std::string& name) { return compositor->run({"wtype", "-s", "300", "-k", name}).status; }

    // A failed capture yields an empty Image, so callers check the width before they read a pixel.
    // Inside a dispatchUntil predicate such a failure just leads to another try.
    Image screenshot() {
        const std::string shot = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return {};
        return readPpm(shot);
    }

    // The border ring of a panel in the screenshot, just outside its box.
    bool showsPanelBorder(wlr_scene_tree* panel, uint32_t colour) {
        if (!panel) return false;
        int x = 0, y = 0;
        // These are layout coordinates, used below as screenshot pixels. The two agree only while
        // the output sits at the origin with scale 1.
        wlr_scene_node_coords(&panel->node, &x, &y);
        const Image image = screenshot();
        // A panel at (400, 24) is sampled at (398, 54): in the ring on its left side, and 30
        // pixels down to keep away from the corner.
        return image.width > 0 && image.at(x - 2, y + 30) == colour;
    }

    // Whether the screenshot shows the border ring just left of the panel.
    bool showsThinPanelBorder(wlr_scene_tree* panel, uint32_t colour) {
        if (!panel) return false;
        int x = 0, y = 0;
        wlr_scene_node_coords(&panel->node, &x, &y);
        const Image image = screenshot();
        // Accepts the colour in either of the two columns beside the panel, so a ring one pixel
        // wide passes as well as one of two. The check on x keeps both reads inside the image.
        return image.width > 0 && x >= 2 && (image.at(x - 1, y + 30) == colour || image.at(x - 2, y + 30) == colour);
    }

    // Null until start() has succeeded. The fixture is built anew for each test, so no compositor
    // state carries over from one to the next.
    std::unique_ptr<LiveCompositor> compositor;
};

// The panel's box in layout coordinates: its position and its background's size.
wlr_box panelBox(wlr_scene_tree* panel) {
    // The box stays all zero for a null panel. The placement checks demand a positive size, so a
    // panel that is not there can't pass as placed.
    wlr_box box{};
    if (!panel) return box;
    wlr_scene_node_coords(&panel->node, &box.x, &box.y);
    wlr_scene_node* child = nullptr;
    wl_list_for_each(child, &panel->children, link) {
        // Only direct children count, and with several rectangles the last one in the list sets
        // the size.
        if (child->type != WLR_SCENE_NODE_RECT) continue;
        box.width = wlr_scene_rect_from_node(child)->width;
        box.height = wlr_scene_rect_from_node(child)->height;
    }
    return box;
}

// Unlike panelBox this dereferences the panel at once, so it must not be null. Each comparison
// adds 0 or 1.
int textNodes(wlr_scene_tree* panel) {
    int count = 0;
    wlr_scene_node* child = nullptr;
    wl_list_for_each(child, &panel->children, link) count += child->type == WLR_SCENE_NODE_BUFFER;
    return count;
}

// Centred on the output when it fits there.
bool centredOn(const wlr_box& panel, int width, int height) {
    // Comparing doubled values avoids halves. A panel 301 wide on 1280 would ideally start at
    // 489.5; 489 gives 978 + 301 - 1280 = -1 and 490 gives 1, and both pass.
    return panel.width > 0 && std::abs(2 * panel.x + panel.width - width) <= 1 &&
           std::abs(2 * panel.y + panel.height - height) <= 1;
}

// With less than two pixels to spare the panel must start at the edge: 400 in a room of 360 has to
// start at 0. A size of 300 in 360 has to start at 30, give or take half a pixel.
bool placedOnAxis(int start, int size, int room) {
    return size > 0 && (room - size < 2 ? start == 0 : std::abs(2 * start + size - room) <= 1);
}

// Each axis is judged alone, so a panel may be centred across the width and yet start at the top
// edge because it is too tall.
bool placedOn(const wlr_box& panel, int width, int height) {
    return placedOnAxis(panel.x, panel.width, width) && placedOnAxis(panel.y, panel.height, height);
}

// The pure green accent is the 0x00ff00 that the border check of the chord test looks for.
constexpr const char* kCheatsheetConfig = "[colors]\naccent_primary = \"#00ff00ff\"\n"
                                          "[keybinds]\n\"Mod+Shift+slash\" = \"cheatsheet-toggle\"\n";

TEST_F(Overlays, ABrokenConfigurationShowsTheBannerAndAFixedReloadHidesIt) {
    start(kBroken);
    if (IsSkipped()) return;
    Server& server = compositor->server();
    ASSERT_NE(server.configBanner, nullptr);
    ASSERT_TRUE(server.configBanner->shown());
    // The text is built again from the stored diagnostics with the static function, so it is the
    // wording that is checked here, apart from the panel itself.
    const std::string markup = ConfigBanner::markup(configDiagnostics(), configDir().path());
    EXPECT_NE(markup.find("Configuration error"), std::string::npos) << markup;
    // The unclosed [appearance header is the third line of kBroken. The leading > ties the match
    // to the start of the span's text, which shows that the directory was cut from the path.
    EXPECT_NE(markup.find(">config.toml:3"), std::string::npos) << markup;
    // An error makes the banner sticky; the Xwayland test expects the opposite for a lone warning.
    EXPECT_TRUE(server.configBanner->sticky());
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return showsPanelBorder(server.configBanner->panelTree(), errorColour()); }));

    writeConfig(kValid);
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server.configBanner->shown(); }));

    // Broken again on reload: the banner comes back.
    writeConfig(kBroken);
    // The request itself succeeds although the file does not parse. The failure shows up only
    // through the diagnostics and the banner.
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server.configBanner->shown(); }));
}

// A configuration that asks for Xwayland where there is none (started
// without it, and a reload does not start it) says so on the banner, after
// every reload; with Xwayland turned off again nothing is said.
TEST_F(Overlays, TheBannerSaysWhenTheConfigurationAsksForAnXwaylandThatIsNotThere) {
    constexpr const char* kWarning = "general.xwayland is enabled, but the Xwayland server could not be created; "
                                     "X11 applications will not work";
    const std::string withoutXwayland = std::string(kValid) + "[general]\nxwayland = false\n";
    start(withoutXwayland.c_str());
    if (IsSkipped()) return;
    Server& server = compositor->server();
    ASSERT_EQ(server.xwayland, nullptr);
    ASSERT_NE(server.configBanner, nullptr);
    EXPECT_FALSE(server.configBanner->shown());
    // Exactly one diagnostic is demanded, with an empty file and zero line and column, because the
    // complaint is about the running server and not about a place in the file.
    const auto warned = [&] {
        const ConfigBanner& banner = *server.configBanner;
        const auto& shown = banner.diagnostics();
        return banner.shown() && !banner.sticky() && shown.size() == 1 && shown[0].message == kWarning &&
               shown[0].severity == ConfigDiagnostic::Warning && shown[0].file.empty() && shown[0].line == 0 &&
               shown[0].column == 0;
    };

    // The second pass reloads an unchanged file: the warning must neither vanish nor be listed
    // twice.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        writeConfig(kValid);
        ASSERT_EQ(msg({"config-reload"}).status, 0);
        // Handles what the reload left queued, so that the banner's state can be checked directly
        // instead of being polled.
        ASSERT_TRUE(compositor->dispatchQueued());
        ASSERT_TRUE(config().general.xwayland);
        EXPECT_TRUE(warned());
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] { return showsPanelBorder(server.configBanner->panelTree(), warningColour()); }));
    }

    writeConfig(withoutXwayland);
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server.configBanner->shown(); }));
}

TEST_F(Overlays, TheQuitPromptAsksEscapeDismissesAndEnterQuits) {
    start(kValid);
    if (IsSkipped()) return;
    Server& server = compositor->server();
    // A banner left on screen would mean that kValid was not accepted, and the colours compared
    // below would then not come from it.
    ASSERT_FALSE(server.configBanner->shown());
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    EXPECT_NE(server.quitConfirm->markup().find("Quit Brivel?"), std::string::npos);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return showsPanelBorder(server.quitConfirm->panelTree(), errorColour()); }));

    ASSERT_EQ(key("Escape"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server.quitConfirmShown(); }));
    EXPECT_FALSE(server.stopping);

    // A click dismisses it too, and a second session-quit while it is shown quits.
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    // The first argument is the event time in milliseconds. The handler is called directly, so the
    // result can be checked without dispatching, and the release follows so that no button stays
    // held.
    server.cursor->processButton(100, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    server.cursor->processButton(120, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    EXPECT_FALSE(server.quitConfirmShown());
    EXPECT_FALSE(server.stopping);

    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    ASSERT_EQ(key("Return"), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server.stopping; }));
}

// A click refuses the question and still does what a click does: here it
// focuses the window under the pointer.
TEST_F(Overlays, AClickOnAWindowDismissesThePromptAndFocusesTheWindow) {
    start(kValid);
    if (IsSkipped()) return;
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    Server& server = compositor->server();
    // The second window is opened to take the focus away from the first; otherwise the final focus
    // check would hold even without the click.
    View* first = compositor->openFocused({"foot", "-a", "first"});
    ASSERT_NE(first, nullptr);
    View* second = compositor->openFocused({"foot", "-a", "second"});
    ASSERT_NE(second, nullptr);
    // Wait until the first window has a real size before its box is used to aim the pointer.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return first->geometryBox().width > 0; }));
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(server.quitConfirmShown());

    // Its left edge, where the second window does not cover it.
    const wlr_box box = first->targetBox();
    // The aim rests on the layout: ten pixels inside the first window must still be left of the
    // second, or the click would land on the wrong one.
    ASSERT_LT(box.x + 10, second->targetBox().x);
    // The pointer has to arrive without changing the focus, so that the change seen below can only
    // come from the click.
    server.cursor->warpToPreservingFocus(box.x + 10, box.y + box.height / 2.0);
    server.cursor->processButton(100, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    server.cursor->processButton(120, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    EXPECT_FALSE(server.quitConfirmShown());
    EXPECT_EQ(compositor->focusedView(), first);
    EXPECT_FALSE(server.stopping);
}

// Besides Enter, a key bound to what the question is about answers yes: a
// screencast action the screencast question, the quit action the quit
// question. Any other key answers no.
TEST_F(Overlays, AKeyBoundToTheQuestionsSubjectAnswersYes) {
    start("[keybinds]\n\"Mod+p\" = \"screencast-follow-window\"\n");
    if (IsSkipped()) return;
    Server& server = compositor->server();
    test::TestKeyboard keyboard(server, "user keyboard");
    // Holds the logo key, which is Mod here, around one tap and lets it go again, so each call is
    // a complete chord.
    auto chord = [&](uint32_t key) {
        keyboard.key(KEY_LEFTMETA, true);
        keyboard.tap(key);
        keyboard.key(KEY_LEFTMETA, false);
    };
    // Marks a screencast as active without a real client, so that the question about following the
    // output can come up.
    server.setScreenCastActive(true);
    std::string error;
    ASSERT_TRUE(server.followScreenCastOutput(&error)) << error;
    ASSERT_TRUE(server.screenCastQuestionShown());
    chord(KEY_P);
    EXPECT_FALSE(server.screenCastQuestionShown());
    // The key is bound to following a window, yet the target becomes the output: the chord only
    // answers yes, and its own action does not run.
    EXPECT_EQ(server.screenCastTarget.kind, ScreenCastCommandKind::FollowOutput) << "the question's own change";

    server.askToQuit();
    ASSERT_TRUE(server.quitConfirmShown());
    // The chord that said yes to the screencast question says no here, because its action has
    // nothing to do with quitting.
    chord(KEY_P);
    EXPECT_FALSE(server.quitConfirmShown()) << "no quit action: no";
    EXPECT_FALSE(server.stopping);
    server.askToQuit();
    // Escape on its own refuses the prompt, but with Mod held the whole chord is matched against
    // the bindings and counts as yes. The file written by this test does not set that binding.
    chord(KEY_ESC);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server.stopping; }));
}

TEST_F(Overlays, TheConfiguredChordShowsTheCheatsheetAndTheNextKeyOrClickClosesIt) {
    start(kCheatsheetConfig);
    if (IsSkipped()) return;
    Server& server = compositor->server();
    ASSERT_NE(server.cheatsheet, nullptr);
    ASSERT_FALSE(server.cheatsheetVisible());
    // A virtual keyboard may lose its very first key: the chord is typed
    // again until it arrives (once it has, the cheatsheet is up).
    for (int attempt = 0; attempt < 5 && !server.cheatsheetVisible(); ++attempt) {
        // -M presses a modifier and -m releases it, so both are down while slash is typed.
        // Releasing them keeps them from affecting the plain key sent later.
        ASSERT_EQ(
            compositor
                ->run({"wtype", "-s", "300", "-M", "logo", "-M", "shift", "-k", "slash", "-m", "shift", "-m", "logo"})
                .status,
            0);
        // The result is ignored on purpose: after three seconds without a cheatsheet the loop
        // types the chord again, and the assertion after the loop decides.
        compositor->dispatchUntil([&] { return server.cheatsheetVisible(); }, 3000);
    }
    ASSERT_TRUE(server.cheatsheetVisible());
    // Title, at least one column and the hint, in the middle of the output.
    EXPECT_GE(textNodes(server.cheatsheet->panelTree()), 3);
    EXPECT_TRUE(centredOn(panelBox(server.cheatsheet->panelTree()), 1280, 720));
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return showsThinPanelBorder(server.cheatsheet->panelTree(), 0x00ff00); }));

    // Tries again for the same reason as above, and stops as soon as the sheet is gone so that no
    // spare key is typed.
    for (int attempt = 0; attempt < 5 && server.cheatsheetVisible(); ++attempt) {
        ASSERT_EQ(key("a"), 0);
        compositor->dispatchUntil([&] { return !server.cheatsheetVisible(); }, 3000);
    }
    ASSERT_FALSE(server.cheatsheetVisible());

    // Opened by a request; a click closes it and reaches nothing else.
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    ASSERT_TRUE(server.cheatsheetVisible());
    // Opening is not a toggle: a second request must leave the sheet up.
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    EXPECT_TRUE(server.cheatsheetVisible());
    // The press alone closes the sheet. The release is sent after the check only to leave the
    // button up.
    server.cursor->processButton(100, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    EXPECT_FALSE(server.cheatsheetVisible());
    server.cursor->processButton(120, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);

    ASSERT_EQ(msg({"cheatsheet-toggle"}).status, 0);
    EXPECT_TRUE(server.cheatsheetVisible());
    ASSERT_EQ(msg({"cheatsheet-close"}).status, 0);
    EXPECT_FALSE(server.cheatsheetVisible());
}

// On a white backdrop a panel's drop shadow darkens the pixels just past its
// border ring, below and to the right, and fades out further away.
TEST_F(Overlays, TheCheatsheetAndTheQuitPromptCastAShadow) {
    start("[colors]\nbackdrop = \"#ffffffff\"\n");
    if (IsSkipped()) return;
    Server& server = compositor->server();
    // Below the panel (and right of it where the output leaves room): three
    // pixels past a ring of at most two are shaded, forty are not.
    auto shaded = [&](wlr_scene_tree* panel, uint32_t& near, uint32_t& far) {
        // Reports false while the panel has no size or the image has no room for the far sample,
        // so the caller's polling goes on. In those cases near and far keep their earlier values,
        // which the failure message then prints.
        const wlr_box box = panelBox(panel);
        if (box.width <= 0) return false;
        const Image image = screenshot();
        if (image.width <= 0 || box.y + box.height + 40 >= image.height) return false;
        // A shadow on white gives a grey: all three channels equal and below 0xf0. 0xe0e0e0
        // passes, 0xf0f0f0 is too light, and a coloured pixel such as 0xff0000 fails the equality.
        auto dark = [](uint32_t pixel) { return (pixel & 0xff) < 0xf0 && pixel == (pixel & 0xff) * 0x010101u; };
        near = image.at(box.x + box.width / 2, box.y + box.height + 5);
        far = image.at(box.x + box.width / 2, box.y + box.height + 40);
        // The right side is sampled only if it fits: a panel that ends at x = 1250 on a 1280 wide
        // image would need column 1290, so the check is left out.
        if (box.x + box.width + 40 < image.width) {
            if (!dark(image.at(box.x + box.width + 5, box.y + box.height / 2))) return false;
            if (image.at(box.x + box.width + 40, box.y + box.height / 2) != 0xffffffu) return false;
        }
        return dark(near) && far == 0xffffffu;
    };
    uint32_t near = 0, far = 0;
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    ASSERT_TRUE(server.cheatsheetVisible());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return shaded(server.cheatsheet->panelTree(), near, far); }))
        << std::hex << near << " " << far;
    // The sheet has to go before the prompt is examined, or its pixels could lie where the
    // prompt's shadow is sampled.
    ASSERT_EQ(msg({"cheatsheet-close"}).status, 0);

    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return shaded(server.quitConfirm->panelTree(), near, far); }))
        << std::hex << near << " " << far;
    // Its two shadow nodes lie below everything else of the panel.
    wlr_scene_tree* panel = server.quitConfirm->panelTree();
    int shadows = 0;
    wlr_scene_node* child = nullptr;
    wl_list_for_each(child, &panel->children, link) shadows += child->type == WLR_SCENE_NODE_SHADOW;
    EXPECT_EQ(shadows, 2);
    // The scene draws the children in list order, so the first entry is the lowest. `bottom`
    // appears on its own right-hand side only to supply the type for the macro.
    wlr_scene_node* bottom = wl_container_of(panel->children.next, bottom, link);
    EXPECT_EQ(bottom->type, WLR_SCENE_NODE_SHADOW);
    ASSERT_EQ(key("Escape"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server.quitConfirmShown(); }));
}

TEST_F(Overlays, OverlaysFollowTheOutputsScale) {
    start(kBroken);
    if (IsSkipped()) return;
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    Server& server = compositor->server();
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    // All three overlays must be up together: the broken file brings the banner, and the prompt
    // must not close the cheatsheet.
    ASSERT_TRUE(server.cheatsheetVisible() && server.quitConfirmShown() && server.configBanner->shown());
    // The sheet may be too large for the output on one axis, so it gets the per-axis check, while
    // the prompt is expected to fit on both.
    EXPECT_TRUE(placedOn(panelBox(server.cheatsheet->panelTree()), 1280, 720));
    EXPECT_TRUE(centredOn(panelBox(server.quitConfirm->panelTree()), 1280, 720));

    // A configuration changed under wlr-randr is cancelled: it tries again.
    ASSERT_FALSE(server.outputs.empty());
    const std::string name = server.outputs.front()->wlrOutput->name;
    // timeout ends a wlr-randr that hangs after 20 seconds, so one stuck attempt can't block the
    // retries.
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return compositor->run({"timeout", "20", "wlr-randr", "--output", name, "--scale", "2"}).status == 0; }));
    // 640 x 360 logical pixels now: each overlay is laid out again for them,
    // centred on each axis where it fits and at the edge where it does not.
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return placedOn(panelBox(server.cheatsheet->panelTree()), 640, 360); }));
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return centredOn(panelBox(server.quitConfirm->panelTree()), 640, 360); }));
    const wlr_box banner = panelBox(server.configBanner->panelTree());
    // The banner is centred only across the width; its top stays 24 logical pixels down at any
    // scale tested here.
    EXPECT_EQ(banner.y, 24);
    EXPECT_LE(std::abs(2 * banner.x + banner.width - 640), 1);
    // A new layout must move the overlays, not close them.
    EXPECT_TRUE(server.cheatsheetVisible() && server.quitConfirmShown());
}

TEST_F(Overlays, LockingTheSessionHidesTheCheatsheetAndThePrompt) {
    start(kValid);
    if (IsSkipped()) return;
    if (!test::haveProgram("swaylock")) GTEST_SKIP() << "swaylock is not installed";
    Server& server = compositor->server();
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(server.cheatsheetVisible() && server.quitConfirmShown());
    // Spawned rather than run, because the locker keeps going for as long as the session is
    // locked.
    compositor->spawn({"swaylock", "-c", "ff0000"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.locked; }));
    EXPECT_FALSE(server.cheatsheetVisible());
    EXPECT_FALSE(server.quitConfirmShown());
    // Nothing shows above the locker.
    ASSERT_EQ(msg({"cheatsheet-open"}).status, 0);
    EXPECT_FALSE(server.cheatsheetVisible());
    // Hiding the prompt through the lock must not count as a yes.
    EXPECT_FALSE(server.stopping);
}

// A file that does not exist yet gives an empty list, so a test can start polling before the
// subscriber has written anything.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(Overlays, TheThemeEventCarriesTheColoursAndFollowsAReload) {
    start(kValid);
    if (IsSkipped()) return;
    const std::string out = compositor->dir().file("theme.jsonl");
    compositor->spawn({BRIVELWC_BIN, "subscribe", "theme"}, out);
    // The first event arrives without any change of theme: subscribing alone delivers the current
    // one.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return linesOf(out).size() == 1; }));
    const auto first = halvoren::test::parseJson(linesOf(out)[0]);
    ASSERT_EQ(first["event"], "theme");
    const auto& data = first["data"];
    // The exact counts pin the shape of the event, so a key added to or removed from the theme has
    // to be matched here.
    EXPECT_EQ(data.size(), 13u);
    // The file spells the colour in lower case; the event writes it in upper-case digits.
    EXPECT_EQ(data["error"], "#FF0000FF");
    EXPECT_EQ(data["accent_primary"], rgbaHex(config().colors.accent_primary));
    EXPECT_EQ(data["border"]["focused"], rgbaHex(config().colors.border.focused));
    EXPECT_EQ(data["overview"].size(), 3u);
    EXPECT_EQ(data["corner_radius"], config().appearance.corner_radius);

    writeConfig("[colors]\nerror = \"#ff0000ff\"\naccent_primary = \"#12345678\"\n[appearance]\ncorner_radius = 3\n");
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return linesOf(out).size() == 2; }));
    const auto second = halvoren::test::parseJson(linesOf(out)[1]);
    EXPECT_EQ(second["data"]["accent_primary"], "#12345678");
    EXPECT_EQ(second["data"]["corner_radius"], 3);
    // A reload that changes no colour sends nothing new.
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    // What the reload would have told is sent.
    ASSERT_TRUE(compositor->eventsSent());
    // The count means something only because the events were flushed first; otherwise 2 might just
    // mean that a third line was still on its way.
    EXPECT_EQ(linesOf(out).size(), 2u);
}

TEST(CheatsheetStates, ShowHideToggleLockAndTheStartUpWait) {
    // The store is global to the process, so it is reset before and after. Values left by another
    // test would change what the sheet shows.
    detail::resetConfigStoreForTesting();
    NoOutput host;
    wlr_scene* scene = wlr_scene_create();
    {
        // The inner scope ends the sheet's life before the scene is destroyed, which lets the test
        // check afterwards that the destructor took its nodes out of the tree.
        Cheatsheet sheet(host, &scene->tree);
        sheet.show();
        ASSERT_TRUE(sheet.visible());
        const wlr_box box = panelBox(sheet.panelTree());
        // With no output to centre on, the panel falls back to a position of 24, 24.
        EXPECT_EQ(box.x, 24);
        EXPECT_EQ(box.y, 24);
        // Title, the columns and the hint, with the 28-pixel margin.
        ASSERT_GE(textNodes(sheet.panelTree()), 3);
        wlr_scene_node* first = nullptr;
        // The if is the whole loop body, and the break leaves `first` at the first text node.
        // Without such a node it would end on the list head, which the count asserted above rules
        // out.
        wl_list_for_each(first, &sheet.panelTree()->children, link) if (first->type == WLR_SCENE_NODE_BUFFER) break;
        EXPECT_EQ(first->x, 28);
        EXPECT_EQ(first->y, 28);
        sheet.show();
        // Showing it twice must not build a second panel tree.
        EXPECT_EQ(wl_list_length(&scene->tree.children), 1);
        sheet.toggle();
        EXPECT_FALSE(sheet.visible());
        sheet.toggle();
        sheet.toggle();
        EXPECT_FALSE(sheet.visible());
        // A new layout on its own must not bring back a sheet that was closed.
        sheet.relayout();
        EXPECT_FALSE(sheet.visible());

        host.locked = true;
        sheet.show();
        sheet.toggle();
        EXPECT_FALSE(sheet.visible());
        host.locked = false;

        // A start-up show waits for missing include files, then follows the setting.
        configStore().missingIncludes = true;
        sheet.showOnStartup();
        EXPECT_FALSE(sheet.visible());
        EXPECT_TRUE(sheet.pendingStartupShow());
        // relayout() is where a waiting start-up show is tried again, and while includes are
        // missing it stays waiting.
        sheet.relayout();
        EXPECT_FALSE(sheet.visible());
        configStore().missingIncludes = false;
        sheet.relayout();
        EXPECT_TRUE(sheet.visible());
        EXPECT_FALSE(sheet.pendingStartupShow());

        sheet.hide();
        configStore().missingIncludes = true;
        sheet.showOnStartup();
        // Hiding also cancels a start-up show that is still waiting, so the relayout below must
        // find nothing to do.
        sheet.hide();
        configStore().missingIncludes = false;
        sheet.relayout();
        EXPECT_FALSE(sheet.visible());

        configStore().missingIncludes = true;
        sheet.showOnStartup();
        configStore().missingIncludes = false;
        // The setting is read when the wait ends, not when it begins: turned off in between, it
        // drops the pending show.
        configStore().config.general.show_cheatsheet = false;
        sheet.relayout();
        EXPECT_FALSE(sheet.visible());
        EXPECT_FALSE(sheet.pendingStartupShow());

        // With no binding at all it still shows, with its one muted line.
        configStore().config.keybinds.clear();
        sheet.show();
        EXPECT_GE(textNodes(sheet.panelTree()), 3);
    }
    EXPECT_EQ(wl_list_length(&scene->tree.children), 0);
    wlr_scene_node_destroy(&scene->tree.node);
    detail::resetConfigStoreForTesting();
}

TEST(QuitConfirmText, KindsAndLabels) {
    struct Case {
        QuitConfirm::Kind kind;
        std::string label;
        unsigned mode;
        std::vector<std::string> parts;
    };
    // The label a<b> must appear as a&lt;b&gt;, since an unescaped name would be read as markup.
    // The two capture cases differ only in mode: 2 promises access until revoked, 0 speaks of this
    // session alone.
    const Case kCases[] = {
        {QuitConfirm::Kind::Quit, "", 0, {"Quit Brivel?</span>\n<span", "Enter confirms"}},
        {QuitConfirm::Kind::InputEmulation,
         "a<b>",
         0,
         {"Allow desktop control?", "claiming to be &apos;a&lt;b&gt;&apos;"}},
        {QuitConfirm::Kind::InputCapture, "app", 2, {"</span>\n\n<span", "until you revoke it", "Ctrl+Alt+Escape"}},
        {QuitConfirm::Kind::InputCapture, "app", 0, {"Enter allows this capture session.\nAny other key"}},
    };
    detail::resetConfigStoreForTesting();
    for (const Case& c : kCases) {
        NoOutput host;
        wlr_scene* scene = wlr_scene_create();
        QuitConfirm prompt(host, &scene->tree);
        if (c.kind == QuitConfirm::Kind::InputEmulation)
            prompt.showInputEmulation(c.label);
        else if (c.kind == QuitConfirm::Kind::InputCapture)
            prompt.showInputCapture(c.label, c.mode);
        else
            prompt.show(c.kind);
        EXPECT_TRUE(prompt.shown());
        int x = 0, y = 0;
        wlr_scene_node_coords(&prompt.panelTree()->node, &x, &y);
        EXPECT_EQ(x, 24);
        EXPECT_EQ(y, 24);
        for (const std::string& part : c.parts) EXPECT_NE(prompt.markup().find(part), std::string::npos) << part;
        prompt.hide();
        // The second call checks that hiding a hidden prompt does nothing.
        prompt.hide();
        EXPECT_FALSE(prompt.shown());
        wlr_scene_node_destroy(&scene->tree.node);
    }
}

TEST(ConfigBannerText, HeadlinesListsAndFooters) {
    detail::resetConfigStoreForTesting();
    using D = ConfigDiagnostic;
    const std::vector<D> oneWarning{{D::Warning, "unknown key x", "/cfg/config.toml", 12, 5}};
    std::string text = ConfigBanner::markup(oneWarning, "/cfg");
    EXPECT_NE(text.find("Configuration warning"), std::string::npos);
    EXPECT_NE(text.find(">config.toml:12:5</span>  "), std::string::npos);
    EXPECT_NE(text.find(">run `brivel config validate`</span>"), std::string::npos);

    // Covers three edge cases at once: a directory with a trailing slash, a file outside it that
    // keeps its full path, and a column of 0 that is left out, giving a.toml:3 with nothing after
    // it.
    std::vector<D> mixed{{D::Warning, "first warning", "", 0, 0}, {D::Error, "the error", "/elsewhere/a.toml", 3, 0}};
    text = ConfigBanner::markup(mixed, "/cfg/");
    EXPECT_NE(text.find("2 configuration problems"), std::string::npos);
    // The error is listed first although it was given second.
    EXPECT_LT(text.find("the error"), text.find("first warning"));
    EXPECT_NE(text.find("/elsewhere/a.toml:3<"), std::string::npos);
    EXPECT_NE(text.find("configuration not applied · run"), std::string::npos);

    // Seven entries with "+1 more" mean that six are listed and the rest are only counted.
    std::vector<D> seven(7, D{D::Warning, "w", "", 0, 0});
    text = ConfigBanner::markup(seven, "/cfg");
    EXPECT_NE(text.find("7 configuration warnings"), std::string::npos);
    EXPECT_NE(text.find("+1 more · run"), std::string::npos);
}

} // namespace
