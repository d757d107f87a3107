// Server-side frames and borders of real terminals: foot asking for
// server-side decorations gets a title bar with its title drawn by the
// compositor, its buttons act on release, and borders follow focus.

#include <fstream>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_pointer.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/tab_presenter.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;

namespace {

// Each part and focus state has its own colour, so a single pixel tells which one was drawn there.
constexpr uint32_t kTitleFocused = 0x8020a0;
constexpr uint32_t kTitleUnfocused = 0x205020;
constexpr uint32_t kBorderFocused = 0x00ff00;
constexpr uint32_t kBorderUnfocused = 0x0000ff;
constexpr int kTitleBarHeight = 28;
constexpr int kBorderWidth = 4;

// Splits 0xRRGGBB into channels from 0 to 1 with full opacity: 0x8020a0 gives 128/255, 32/255 and
// 160/255.
std::array<float, 4> rgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, 1.0f};
}

// Handed to LiveCompositor to fill in the configuration. Square corners, no outer border and no
// animation keep the points the tests sample on flat colours and at settled positions.
void negotiatedTitleBars() {
    Config& c = configStore().config;
    c.layout.mode = LayoutMode::Scrolling;
    c.appearance.title_bar.mode = TitleBarMode::Negotiated;
    c.appearance.title_bar.height = kTitleBarHeight;
    c.appearance.border_width = kBorderWidth;
    c.appearance.outer_border_width = 0;
    c.appearance.corner_radius = 0;
    c.colors.title_bar.background = rgb(kTitleFocused);
    c.colors.title_bar.background_unfocused = rgb(kTitleUnfocused);
    c.colors.border.focused = rgb(kBorderFocused);
    c.colors.border.unfocused = rgb(kBorderUnfocused);
    c.animation.enabled = false;
}

std::vector<std::string> foot(const std::string& csd, const std::string& title) {
    return {"foot", "-o", "csd.preferred=" + csd, "-o", "main.initial-window-size-pixels=600x400", "-T", title};
}

class Decorations : public ::testing::Test {
protected:
    // A skip leaves SetUp at once with compositor still null; googletest then does not run the
    // test body.
    void SetUp() override {
        for (const char* program : {"foot", "grim", "wlrctl"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>(negotiatedTitleBars);
    }

    // Starts foot and waits until exactly one more window is mapped, so windows have to be opened
    // one after another. The new one is taken from the front of mappedViews(). Returns null when
    // none appeared in time; a wait for focus that runs out is not reported.
    View* open(const std::string& csd, const std::string& title) {
        const size_t before = compositor->mappedViews().size();
        compositor->spawn(foot(csd, title));
        if (!compositor->dispatchUntil([&] { return compositor->mappedViews().size() == before + 1; })) return nullptr;
        View* view = compositor->mappedViews().front();
        compositor->dispatchUntil([&] { return compositor->focusedView() == view; });
        return view;
    }

    // The content box of a tiled window in layout coordinates, once the
    // client has taken the size the layout asked for.
    wlr_box settledContent(View* view) {
        // The box is computed anew on each turn, after flushArrange, because the layout can still
        // change while the client catches up. The wait ends when the client's geometry has the
        // same width and height; position plays no part.
        wlr_box target{};
        compositor->dispatchUntil([&] {
            view->workspace->flushArrange();
            target = view->workspace->presentedTiledBox(view);
            const wlr_box g = view->geometryBox();
            return g.width == target.width && g.height == target.height;
        });
        return target;
    }

    // Takes shots until ready accepts one. When that never happens the last image is returned, of
    // width 0 if none was read, so callers check the width and the pixels again.
    Image screenshot(const std::function<bool(const Image&)>& ready) {
        const std::string shot = compositor->dir().file("shot.ppm");
        Image image;
        compositor->dispatchUntil([&] {
            if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return false;
            image = readPpm(shot);
            return image.width > 0 && ready(image);
        });
        return image;
    }

    // A click of the in-process pointer at a layout point.
    void click(double x, double y, uint32_t time) {
        Cursor& cursor = *compositor->server().cursor;
        // The warp comes first because the button acts on what lies under the pointer. The time is
        // an event timestamp in milliseconds chosen by the caller, so double-click gaps need no
        // real waiting.
        cursor.warpTo(x, y);
        cursor.processButton(time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        cursor.processButton(time + 20, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        ASSERT_TRUE(compositor->dispatchQueued());
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Decorations, FootAskingForServerSideDecorationsGetsAFrameWithItsTitle) {
    View* view = open("server", "Frame Title");
    ASSERT_NE(view, nullptr);
    // The frame and its label can come after the window is mapped, and the lines below dereference
    // the frame.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->ssdFrame && view->ssdFrame->titleLabel(); }));
    EXPECT_EQ(view->titleBarHeight(), kTitleBarHeight);
    EXPECT_EQ(view->ssdFrame->title(), "Frame Title");
    const wlr_box content = settledContent(view);

    // The window gets the tile minus its title bar; the border ring lies
    // around both.
    EXPECT_EQ(view->geometryBox().height, content.height);
    const Image image = screenshot([&](const Image& shot) {
        return shot.at(content.x + content.width / 2, content.y - kTitleBarHeight / 2) != 0;
    });
    ASSERT_GT(image.width, 0);
    // Four pixels below the bar's middle: with content.y at 100 the bar spans 72 to 99 and barY is
    // 90.
    const int barY = content.y - kTitleBarHeight + kTitleBarHeight / 2 + 4;
    // The title bar's colour beside the text, the title text on it, and the border ring around it all.
    EXPECT_EQ(image.at(content.x + content.width / 2, barY), kTitleFocused);
    int textPixels = 0;
    // Looks at 78 columns by 28 rows near the bar's left end and counts pixels that are neither
    // background nor black; more than 20 of the 2184 must be text.
    for (int x = content.x + 12; x < content.x + 90; ++x)
        for (int y = content.y - kTitleBarHeight; y < content.y; ++y)
            if (image.at(x, y) != kTitleFocused && image.at(x, y) != 0x000000) ++textPixels;
    EXPECT_GT(textPixels, 20);
    // The ring is 4 pixels wide, so a point 2 outside an edge falls in it; the top edge is
    // measured from the title bar rather than from the content.
    EXPECT_EQ(image.at(content.x - 2, content.y + content.height / 2), kBorderFocused);
    EXPECT_EQ(image.at(content.x + content.width / 2, content.y - kTitleBarHeight - 2), kBorderFocused);
    EXPECT_EQ(image.at(content.x + content.width / 2, content.y + content.height + 2), kBorderFocused);
}

// The title is drawn for the scale of the window's output: a floating
// window that keeps its size when that scale changes has it drawn again.
TEST_F(Decorations, AFloatingWindowsTitleIsDrawnAgainForANewOutputScale) {
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    compositor->spawn({"foot", "-a", "scaled", "-o", "csd.preferred=server", "-o",
                       "main.initial-window-size-pixels=300x200", "-T", "Scaled Title"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = compositor->mappedView("scaled")) != nullptr; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    ASSERT_EQ(compositor->msg({"window-toggle-floating"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->tiled; }));
    ASSERT_TRUE(compositor->settle(*view));
    // buffer_width counts buffer pixels, not layout units, so it grows with the scale while the
    // window's size stays. A missing frame or label counts as 0.
    auto labelWidth = [&] {
        const wlr_scene_buffer* label = view->ssdFrame ? view->ssdFrame->titleLabel() : nullptr;
        return label ? label->buffer_width : 0;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return labelWidth() > 0; }));
    const int before = labelWidth();
    const wlr_box size = view->geometryBox();

    Output& output = *compositor->server().outputs.front();
    ASSERT_EQ(
        compositor->run({"timeout", "20", "wlr-randr", "--output", output.wlrOutput->name, "--scale", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.wlrOutput->scale == 2.0f; }));
    ASSERT_TRUE(compositor->settle(*view));
    ASSERT_EQ(view->geometryBox().width, size.width);
    // Two pixels of slack allow for rounding: a label 80 wide has to reach at least 158.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return labelWidth() >= 2 * before - 2; }, 10000))
        << before << " then " << labelWidth();
}

TEST_F(Decorations, FootDrawingItsOwnDecorationsGetsNoTitleBar) {
    View* view = open("client", "Client Side");
    ASSERT_NE(view, nullptr);
    // foot has settled its decorations with the compositor and drawn them.
    ASSERT_TRUE(compositor->roundTrip(*view));
    EXPECT_EQ(view->titleBarHeight(), 0);
    EXPECT_TRUE(!view->ssdFrame || !view->ssdFrame->titleLabel());
}

TEST_F(Decorations, BordersTakeTheFocusedAndUnfocusedColours) {
    // The second terminal takes the focus on opening, which leaves the first with the unfocused
    // colours. Both boxes are read after both windows exist, since the second can move or resize
    // the first.
    View* first = open("server", "First");
    View* second = open("server", "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const wlr_box a = settledContent(first);
    const wlr_box b = settledContent(second);
    const Image image = screenshot([&](const Image& shot) {
        return shot.at(b.x - 2, b.y + b.height / 2) == kBorderFocused &&
               shot.at(a.x + a.width / 2, a.y - 8) == kTitleUnfocused;
    });
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(image.at(b.x - 2, b.y + b.height / 2), kBorderFocused);
    EXPECT_EQ(image.at(b.x + b.width / 2, b.y - 8), kTitleFocused);
    if (a.x + a.width + 2 < image.width) {
        // a.x + 2 - 4 is a.x - 2, a point within the left border.
        EXPECT_EQ(image.at(a.x + 2 - kBorderWidth, a.y + a.height / 2), kBorderUnfocused);
        EXPECT_EQ(image.at(a.x + a.width / 2, a.y - 8), kTitleUnfocused);
    }
}

TEST_F(Decorations, TheCloseButtonActsOnReleaseOverIt) {
    View* view = open("server", "Closing");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->ssdFrame != nullptr; }));
    const wlr_box content = settledContent(view);
    const auto& buttons = configStore().config.appearance.title_bar.buttons;
    // The button's place comes from titleBarLayout, given the live content width and the
    // configured buttons; slots are relative to the bar, whose top is 28 above the content.
    const TitleBarLayout layout = titleBarLayout(content.width, kTitleBarHeight, TitleBarButtonSide::Right, buttons);
    const TitleBarSlot& close = layout.buttons[size_t(TitleBarButton::Close)];
    const double closeX = content.x + close.x + close.width / 2.0;
    const double closeY = content.y - kTitleBarHeight + close.y + close.height / 2.0;

    // Pressed on the button and released beside it: nothing happens. The
    // held button shows released while the pointer is off it.
    Cursor& cursor = *compositor->server().cursor;
    cursor.warpTo(closeX, closeY);
    cursor.processButton(1000, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    EXPECT_EQ(view->ssdFrame->pressed(), SsdFramePart::Close);
    cursor.warpTo(content.x + content.width / 2.0, content.y + 50);
    EXPECT_EQ(view->ssdFrame->pressed(), SsdFramePart::None);
    cursor.warpTo(closeX, closeY);
    EXPECT_EQ(view->ssdFrame->pressed(), SsdFramePart::Close) << "and pressed again when it is back";
    cursor.warpTo(content.x + content.width / 2.0, content.y + 50);
    cursor.processButton(1020, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    EXPECT_EQ(view->ssdFrame->pressed(), SsdFramePart::None);
    // foot has read all it was sent, a close with the rest.
    EXPECT_TRUE(compositor->roundTrip(*view));
    ASSERT_EQ(compositor->mappedViews().size(), 1u);

    // A real click on it closes the terminal.
    const int dx = int(closeX) - int(cursor.wlrCursor->x);
    const int dy = int(closeY) - int(cursor.wlrCursor->y);
    // wlrctl moves the pointer by an offset, so the distance from its current position is passed:
    // from 640 to 1190.5 is 550.
    ASSERT_EQ(compositor->run({"wlrctl", "pointer", "move", std::to_string(dx), std::to_string(dy)}).status, 0);
    ASSERT_EQ(compositor->run({"wlrctl", "pointer", "click", "left"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
}

TEST_F(Decorations, ATitleBarDoubleClickMaximizes) {
    View* view = open("server", "Maximizing");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->ssdFrame != nullptr; }));
    const wlr_box content = settledContent(view);
    const double x = content.x + content.width / 2.0;
    const double y = content.y - kTitleBarHeight / 2.0;
    // Either flag counts as maximized, and the state before is kept so that the test asks for a
    // change rather than for a fixed value.
    const bool before = view->maximizedToEdges || view->scheduledMaximized();

    // Two clicks too far apart in time do nothing.
    click(x, y, 5000);
    click(x, y, 5400);
    EXPECT_EQ(view->maximizedToEdges || view->scheduledMaximized(), before);

    // The pause since 5400 keeps this click from pairing with the last one. The next follows 250
    // milliseconds later and 2 pixels aside, which still counts as a double click, whereas the 400
    // above did not.
    click(x, y, 9000);
    click(x + 2, y, 9250);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return (view->maximizedToEdges || view->scheduledMaximized()) != before; }));
}

// A tabbed column of two terminals: a tab bar with both titles on the shown
// one, clicks and the wheel pick tabs, a title change relabels, and a middle
// click closes when configured.
class Tabs : public Decorations {
protected:
    // Does not call Decorations::SetUp, so grim and wlrctl are not required and the title bar
    // settings above are not applied.
    void SetUp() override {
        for (const char* program : {"foot", "wtype"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([] {
            Config& c = configStore().config;
            c.layout.mode = LayoutMode::Scrolling;
            c.layout.tabs.middle_click_closes = true;
            c.animation.enabled = false;
        });
    }

    test::ProcessResult msg(std::vector<std::string> words) {
        words.insert(words.begin(), {BRIVELWC_BIN, "msg"});
        return compositor->run(words);
    }

    // The script is what keeps the terminal open: foot closes when it ends, so the default gives a
    // window 60 seconds.
    View* openTitled(const std::string& title, const std::string& script = "sleep 60") {
        const size_t before = compositor->mappedViews().size();
        compositor->spawn({"foot", "-T", title, "sh", "-c", script});
        if (!compositor->dispatchUntil([&] { return compositor->mappedViews().size() == before + 1; })) return nullptr;
        View* view = compositor->mappedViews().front();
        compositor->dispatchUntil([&] { return compositor->focusedView() == view; });
        return view;
    }
};

TEST_F(Tabs, ATabbedColumnShowsItsTabsAndPicksThemByPointer) {
    const std::string renamed = compositor->dir().file("rename");
    // The shell waits for the file to appear, then prints the escape sequence that sets a
    // terminal's title. That lets the test choose the moment of the rename, and the sleep keeps
    // the window open afterwards.
    View* first = openTitled("One", "while [ ! -e " + renamed +
                                        " ]; do sleep 0.1; done; printf '\\033]2;Renamed\\007'; sleep 60");
    View* second = openTitled("Two");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second terminal has the focus, so it is the one that joins the column to its left; the
    // column is then switched to tabs with the second one shown.
    ASSERT_EQ(msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(msg({"column-toggle-tabbed"}).status, 0);

    ASSERT_TRUE(compositor->dispatchUntil([&] { return TabPresenter::barOf(second) != nullptr; }));
    TabBar* bar = TabPresenter::barOf(second);
    ASSERT_EQ(bar->model().entries.size(), 2u);
    EXPECT_EQ(bar->model().entries[0].title, "One");
    EXPECT_EQ(bar->model().entries[1].title, "Two");
    EXPECT_EQ(bar->labelCount(), 2u);
    EXPECT_TRUE(first->tabHidden);
    EXPECT_FALSE(second->tabHidden);

    // A click on the first tab shows it.
    const wlr_box box = bar->layoutBox();
    ASSERT_GT(box.width, 0);
    // The two tabs share the bar's width, so a quarter of it lies in the first: 100 into a bar of
    // 400.
    click(box.x + box.width / 4.0, box.y + box.height / 2.0, 100);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first && !first->tabHidden; }));
    EXPECT_TRUE(second->tabHidden);
    ASSERT_NE(TabPresenter::barOf(first), nullptr);

    // One wheel notch over the bar steps to the next tab.
    wlr_pointer_axis_event wheel{};
    // The event carries no position: the pointer still lies over the bar from the click above. A
    // delta_discrete of 120 stands for one full notch.
    wheel.orientation = WL_POINTER_AXIS_VERTICAL_SCROLL;
    wheel.delta = 15;
    wheel.delta_discrete = 120;
    Cursor& cursor = *compositor->server().cursor;
    ASSERT_TRUE(cursor.scrollTabBar(&wheel, 0));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));

    // The first terminal renames itself: its tab follows.
    std::ofstream(renamed).put('\n');
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        // The bar is looked up on each turn rather than through the earlier pointer, and a turn
        // without a bar just waits on.
        TabBar* shown = TabPresenter::barOf(second);
        return shown && shown->model().entries[0].title == "Renamed";
    }));

    // A middle click on a tab closes its window.
    TabBar* shown = TabPresenter::barOf(second);
    const wlr_box now = shown->layoutBox();
    // The first tab is clicked while the second is shown, so closing has to follow the tab under
    // the pointer and not the focused window.
    cursor.warpTo(now.x + now.width / 4.0, now.y + now.height / 2.0);
    cursor.processButton(200, BTN_MIDDLE, WL_POINTER_BUTTON_STATE_PRESSED);
    cursor.processButton(220, BTN_MIDDLE, WL_POINTER_BUTTON_STATE_RELEASED);
    // The first terminal is gone (its View with it): only the second is left, shown.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == 1; }));
    EXPECT_EQ(compositor->mappedViews().front(), second);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !second->tabHidden; }));
}

} // namespace
