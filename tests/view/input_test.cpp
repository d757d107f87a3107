// Keys and the pointer from real input clients: bindings pressed through
// wtype, their repeat and submaps, and wlrctl moving and clicking the pointer.

#include <gtest/gtest.h>

#include <sstream>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
#include <xkbcommon/xkbcommon-keysyms.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

size_t lineCount(const std::string& path) {
    std::istringstream in(test::readFile(path));
    size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

Keybind modBinding(uint32_t keysym, std::string command, std::optional<std::string> submapAfter = std::nullopt) {
    Keybind binding;
    binding.usesMod = true;
    binding.keysym = keysym;
    binding.action = KeybindAction::Spawn;
    binding.argument = SpawnArg{std::move(command)};
    binding.submapAfter = std::move(submapAfter);
    return binding;
}

class Bindings : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("wtype")) GTEST_SKIP() << "wtype is not installed";
        compositor = std::make_unique<LiveCompositor>([this] {
            Config& cfg = configStore().config;
            cfg.keybinds = {
                modBinding(XKB_KEY_Return, "echo ran >> " + dir.file("return")),
                modBinding(XKB_KEY_r, "echo ran >> " + dir.file("repeat")),
                modBinding(XKB_KEY_s, "echo ran >> " + dir.file("submap"), "resize"),
            };
        });
    }

    // Holds the main modifier (Super outside a nested session) and the key.
    int press(const std::string& key, int holdMs) {
        return compositor
            ->run(
                {"wtype", "-s", "1500", "-M", "logo", "-P", key, "-s", std::to_string(holdMs), "-p", key, "-m", "logo"})
            .status;
    }

    test::TempDir dir{"brivel-bindings"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Bindings, AModifierChordRunsItsAction) {
    ASSERT_EQ(press("Return", 50), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("return")) == 1; }));
    ASSERT_TRUE(compositor->settlePrograms());
    EXPECT_EQ(lineCount(dir.file("return")), 1u);
    EXPECT_TRUE(compositor->server().submapStack().empty());
}

TEST_F(Bindings, AHeldBindingRepeatsButOneThatEntersASubmapDoesNot) {
    // Held 1.5 s with a delay of 600 ms and 25 repeats a second.
    ASSERT_EQ(press("r", 1500), 0);
    ASSERT_EQ(press("s", 1500), 0);
    // The repeated binding ran again while held (its runs are programs of
    // their own, which may finish late on a busy machine).
    EXPECT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("repeat")) >= 2; }));
    ASSERT_TRUE(compositor->settlePrograms());
    EXPECT_EQ(lineCount(dir.file("submap")), 1u);
    ASSERT_EQ(compositor->server().submapStack().size(), 1u);
    EXPECT_EQ(compositor->server().submapStack().back(), "resize");
    EXPECT_EQ(compositor->run({BRIVELWC_BIN, "submap"}).out, "resize\n");
    // Inside the submap the root bindings are out of scope.
    ASSERT_EQ(press("Return", 50), 0);
    ASSERT_TRUE(compositor->settlePrograms());
    EXPECT_EQ(lineCount(dir.file("return")), 0u);
}

class Pointer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "wlrctl"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    }
    std::unique_ptr<LiveCompositor> compositor;
};

// A client may ask for the pointer before any pointing device is plugged
// in (the headless backend has none): the seat has one from the start.
TEST(SeatCapabilities, ThePointerIsThereBeforeAnyDevice) {
    if (!test::haveProgram("wayland-info")) GTEST_SKIP() << "wayland-info is not installed";
    LiveCompositor compositor;
    const test::ProcessResult info = compositor.run({"wayland-info", "-i", "wl_seat"});
    ASSERT_EQ(info.status, 0);
    const size_t at = info.out.find("capabilities:");
    ASSERT_NE(at, std::string::npos) << info.out;
    EXPECT_NE(info.out.find("pointer", at), std::string::npos) << info.out;
}

TEST_F(Pointer, MotionMovesThePointerFocusAndAClickFocusesTheWindow) {
    for (int i = 0; i < 2; ++i) {
        compositor->spawn({"foot", "-o", "main.initial-window-size-pixels=500x400"});
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == size_t(i + 1); }));
    }
    Server& server = compositor->server();
    std::vector<View*> views = compositor->mappedViews();
    View* second = views[0];
    View* first = views[1];
    ASSERT_EQ(compositor->focusedView(), second);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return first->geometryBox().width == 500; }));
    first->workspace->flushArrange();
    const wlr_box target = first->workspace->presentedTiledBox(first);

    const double startX = server.cursor->wlrCursor->x, startY = server.cursor->wlrCursor->y;
    const int dx = target.x + target.width / 2 - int(startX);
    const int dy = target.y + target.height / 2 - int(startY);
    ASSERT_EQ(compositor->run({"wlrctl", "pointer", "move", std::to_string(dx), std::to_string(dy)}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return server.seat->wlrSeat->pointer_state.focused_surface == first->rootSurface(); }));
    EXPECT_NEAR(server.cursor->wlrCursor->x, startX + dx, 1.0);
    EXPECT_NEAR(server.cursor->wlrCursor->y, startY + dy, 1.0);
    // Moving the pointer alone does not take keyboard focus.
    EXPECT_EQ(compositor->focusedView(), second);

    ASSERT_EQ(compositor->run({"wlrctl", "pointer", "click", "left"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first; }));
    EXPECT_EQ(first->workspace->focused, first);
}

} // namespace
