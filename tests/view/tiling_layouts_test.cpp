// The dwindle and master-stack layouts on real terminals: the boxes the
// window query shows, the window actions acting on the split tree and the
// master areas, and switching a workspace through every layout and back.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "keybinds/default_keybinds.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using json = nlohmann::json;

namespace {

// The headless output is 1280 x 720; the tiles stand in (10, 10, 1260 x 700)
// with 12 pixels between them.
struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}

class TilingLayouts : public ::testing::Test {
protected:
    void start(LayoutMode mode, bool newTowardCursor = false) {
        for (const char* program : {"foot"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([mode, newTowardCursor] {
            Config& cfg = configStore().config;
            cfg.layout.mode = mode;
            cfg.layout.dwindle.new_toward_cursor = newTowardCursor;
            cfg.keybinds = defaultKeybinds();
        });
    }

    View* open() { return compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=700x500"}); }

    void act(const std::vector<std::string>& words) {
        const test::ProcessResult result = compositor->msg(words);
        EXPECT_EQ(result.status, 0) << words.front() << ": " << result.out;
    }

    json query(const std::string& command) { return compositor->query(command); }

    // The window's tile as `windows --json` shows it, title bar included:
    // the content's x and width, and its top less the title bar.
    Box shown(const View* view, const json& windows) {
        for (const json& entry : windows)
            if (entry["id"] == view->foreignId()) {
                const int bar = view->titleBarHeight();
                return Box{entry["x"], entry["y"].get<int>() - bar, entry["w"], entry["h"].get<int>() + bar};
            }
        return Box{};
    }

    // Waits until every window shows its box, the clients having taken
    // their new sizes.
    bool showsBoxes(const std::vector<std::pair<View*, Box>>& expected) {
        std::string last;
        const bool ok = compositor->dispatchUntil(
            [&] {
                const json windows = query("windows");
                last.clear();
                bool all = true;
                for (const auto& [view, box] : expected) {
                    const Box got = shown(view, windows);
                    if (!(got == box)) {
                        std::ostringstream out;
                        out << view->foreignId() << " shows " << got << " not " << box << "; ";
                        last += out.str();
                        all = false;
                    }
                }
                return all;
            },
            30000);
        if (!ok) ADD_FAILURE() << last;
        return ok;
    }

    std::string focusedId() {
        const json window = query("focused-window");
        return window.is_object() ? window.value("id", "") : "";
    }

    std::string reportedLayout() {
        for (const json& workspace : query("workspaces"))
            if (workspace.value("active", false)) return workspace.value("layout", "");
        return "";
    }

    void reload(const std::string& mode) {
        const std::string file = compositor->dir().path() + "/" + mode + ".toml";
        std::ofstream(file) << "[layout]\nmode = \"" << mode << "\"\n";
        std::string error;
        ConfigReloadResult result = replaceConfig(file, error);
        ASSERT_TRUE(result.applied) << error;
        compositor->server().handleConfigReload(result);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(TilingLayouts, DwindleSplitsTheFocusedWindowAndActsOnTheTree) {
    start(LayoutMode::Dwindle);
    View* a = open();
    ASSERT_TRUE(a);
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 1260, 700}}}));
    View* b = open();
    View* c = open();
    ASSERT_TRUE(b && c);
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 624, 700}}, {b, {646, 10, 624, 344}}, {c, {646, 366, 624, 344}}}));
    EXPECT_EQ(reportedLayout(), "dwindle");

    // Focus follows the boxes; entering the right half picks its most
    // recently focused window.
    act({"window-focus-up"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-left"}); // nothing further: focus stays
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-right"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-focus-down"});
    EXPECT_EQ(focusedId(), c->foreignId());

    // The split holding c turns side by side; moving c left swaps it with b.
    act({"layout-toggle-split"});
    ASSERT_TRUE(showsBoxes({{b, {646, 10, 306, 700}}, {c, {964, 10, 306, 700}}}));
    act({"window-move-left"});
    ASSERT_TRUE(showsBoxes({{c, {646, 10, 306, 700}}, {b, {964, 10, 306, 700}}}));
    // Swapping with a exchanges the two places.
    act({"window-swap-left"});
    ASSERT_TRUE(showsBoxes({{c, {10, 10, 624, 700}}, {a, {646, 10, 306, 700}}}));

    // Dragging c's right edge by a tenth of the output moves the root split.
    act({"window-modify-width-right", "0.1"});
    ASSERT_TRUE(showsBoxes({{c, {10, 10, 752, 700}}, {a, {774, 10, 242, 700}}, {b, {1028, 10, 242, 700}}}));
    // The master count is not the dwindle layout's: nothing changes.
    act({"layout-master-count-increase"});
    EXPECT_TRUE(showsBoxes({{c, {10, 10, 752, 700}}}));
}

TEST_F(TilingLayouts, ANewDwindleWindowTakesTheHalfNearerThePointer) {
    start(LayoutMode::Dwindle, true);
    View* a = open();
    ASSERT_TRUE(a);
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 1260, 700}}}));
    wlr_cursor_warp_closest(compositor->server().cursor->wlrCursor, nullptr, 100, 360);
    View* b = open();
    ASSERT_TRUE(b);
    ASSERT_TRUE(showsBoxes({{b, {10, 10, 624, 700}}, {a, {646, 10, 624, 700}}}));
    // Below the middle of the right half (a is focused again): the new
    // window takes its bottom.
    act({"window-focus-right"});
    wlr_cursor_warp_closest(compositor->server().cursor->wlrCursor, nullptr, 900, 600);
    View* c = open();
    ASSERT_TRUE(c);
    ASSERT_TRUE(showsBoxes({{a, {646, 10, 624, 344}}, {c, {646, 366, 624, 344}}}));
}

TEST_F(TilingLayouts, MasterStackKeepsAMasterBesideTheStack) {
    start(LayoutMode::Master);
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    // Master 0.55 of 1248 = 686; new windows enter the stack at its top.
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 686, 700}}, {c, {708, 10, 562, 344}}, {b, {708, 366, 562, 344}}}));
    EXPECT_EQ(reportedLayout(), "master");

    act({"layout-master-count-increase"});
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 686, 344}}, {c, {10, 366, 686, 344}}, {b, {708, 10, 562, 700}}}));
    act({"layout-master-count-decrease"});
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 686, 700}}, {c, {708, 10, 562, 344}}, {b, {708, 366, 562, 344}}}));

    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-right"});
    EXPECT_EQ(focusedId(), c->foreignId());
    act({"window-focus-down"});
    EXPECT_EQ(focusedId(), b->foreignId());
    // Moving b up swaps the two stack rows; swapping it left makes it the master.
    act({"window-move-up"});
    ASSERT_TRUE(showsBoxes({{b, {708, 10, 562, 344}}, {c, {708, 366, 562, 344}}}));
    // The stack as one tab group: both tabs take the whole column.
    act({"column-toggle-tabbed"});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const json windows = query("windows");
        const Box first = shown(b, windows);
        return first.x == 708 && first == shown(c, windows);
    }));
    act({"column-toggle-tabbed"});
    ASSERT_TRUE(showsBoxes({{b, {708, 10, 562, 344}}, {c, {708, 366, 562, 344}}}));
    act({"window-swap-left"});
    ASSERT_TRUE(showsBoxes({{b, {10, 10, 686, 700}}, {a, {708, 10, 562, 344}}}));
    // A width of 0.3 for the master column.
    act({"window-set-primary-extent", "0.3"});
    ASSERT_TRUE(showsBoxes({{b, {10, 10, 374, 700}}, {a, {396, 10, 874, 344}}}));
    // Moving the master right takes it to the end of the stack.
    act({"window-move-right"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->workspace->layout->rowOf(b) == 2; }));
    // Only the dwindle layout has splits to toggle.
    const test::ProcessResult split =
        compositor->run({"sh", "-c", std::string(BRIVELWC_BIN) + " msg layout-toggle-split 2>&1"});
    EXPECT_NE(split.status, 0);
    EXPECT_NE(split.out.find("layout-toggle-split requires the dwindle layout"), std::string::npos) << split.out;
    EXPECT_EQ(reportedLayout(), "master");
}

TEST_F(TilingLayouts, MasterRowsAndWidthResizeFromTheKeyboard) {
    start(LayoutMode::Master);
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(showsBoxes({{c, {708, 10, 562, 344}}, {b, {708, 366, 562, 344}}}));
    // c's bottom edge down by a tenth of the output: 416 and 272 of 688.
    act({"window-modify-height-down", "0.1"});
    ASSERT_TRUE(showsBoxes({{c, {708, 10, 562, 416}}, {b, {708, 438, 562, 272}}}));
    // Its left edge, the master's border, left by 128 pixels of 1248.
    act({"window-modify-width-left", "0.1"});
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 558, 700}}, {c, {580, 10, 690, 416}}}));
    // The stack has no right edge to move.
    act({"window-modify-width-right", "0.1"});
    EXPECT_TRUE(showsBoxes({{a, {10, 10, 558, 700}}}));
}

TEST_F(TilingLayouts, SwitchingThroughEveryLayoutRestoresTheArrangements) {
    start(LayoutMode::Dwindle);
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    act({"layout-toggle-split"}); // b | c side by side on the right
    const std::vector<std::pair<View*, Box>> dwindle{
        {a, {10, 10, 624, 700}}, {b, {646, 10, 306, 700}}, {c, {964, 10, 306, 700}}};
    ASSERT_TRUE(showsBoxes(dwindle));

    reload("master");
    EXPECT_EQ(reportedLayout(), "master");
    ASSERT_TRUE(showsBoxes({{a, {10, 10, 686, 700}}}));
    // Master [a, c] beside b: an arrangement of its own to come back to.
    act({"layout-master-count-increase"});
    const std::vector<std::pair<View*, Box>> master{
        {a, {10, 10, 686, 344}}, {c, {10, 366, 686, 344}}, {b, {708, 10, 562, 700}}};
    ASSERT_TRUE(showsBoxes(master));

    reload("stacking");
    EXPECT_EQ(reportedLayout(), "stacking");
    EXPECT_FALSE(a->tiled || b->tiled || c->tiled);
    reload("scrolling");
    EXPECT_EQ(reportedLayout(), "scrolling");
    EXPECT_TRUE(a->tiled && b->tiled && c->tiled);

    reload("dwindle");
    ASSERT_TRUE(showsBoxes(dwindle));
    reload("master");
    ASSERT_TRUE(showsBoxes(master));
    EXPECT_EQ(compositor->mappedViews().size(), 3u);
}

} // namespace

namespace {

// A workspace switched into the scrolling layout shows its focused window
// whole, wherever the strip was left scrolled or whatever it holds.
TEST_F(TilingLayouts, AWorkspaceSwitchedToScrollingShowsItsFocusedWindowWhole) {
    start(LayoutMode::Dwindle);
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(compositor->focusedView(), c);
    act({"workspace-set-layout", "scrolling"});
    EXPECT_EQ(reportedLayout(), "scrolling");
    ASSERT_TRUE(compositor->settle(*c));
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    const json windows = query("windows");
    const Box box = shown(c, windows);
    EXPECT_EQ(compositor->focusedView(), c);
    EXPECT_GE(box.x, output.x) << box;
    EXPECT_LE(box.x + box.w, output.x + output.width) << box;
}

} // namespace
