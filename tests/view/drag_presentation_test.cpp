// A window carried by the in-process pointer, seen in grim screenshots: it
// is drawn with the configured drag opacity while carried and, with the drag
// physics on, bent by the wobble until the mesh settles after the drop.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cmath>
#include <memory>
#include <string>

#include "pointer_fixture.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"
#include "test_devices.hpp"

#include "input/cursor.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;

namespace {

constexpr uint32_t kDragBackdrop = 0xffffff;
constexpr uint32_t kDragTerminal = 0x2040c0;

std::string dragConfigWith(const std::string& extra) {
    return R"([general]
mod_key = "super"
[layout]
mode = "stacking"
[appearance]
border_width = 0
outer_border_width = 0
corner_radius = 0
drag_opacity = 0.5
[appearance.shadow]
enabled = false
[colors]
backdrop = "#ffffff"
[animation]
enabled = true
[animation.windows_in]
enabled = false
[animation.windows_out]
enabled = false
)" + extra;
}

class DragPresentation : public test::PointerLive {
protected:
    void startWith(const std::string& extra) {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("config.toml", dragConfigWith(extra));
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<test::LiveCompositor>([file] { loadConfig(file.c_str()); });
        mouse = std::make_unique<test::TestPointer>(compositor->server(), "test mouse");
        keyboard = std::make_unique<test::TestKeyboard>(compositor->server(), "test keyboard");
    }
    void TearDown() override {
        keyboard.reset();
        PointerLive::TearDown();
    }

    View* open() {
        View* view = compositor->openFocused({"foot", "-a", "drag.me", "-o", "main.initial-window-size-pixels=600x400",
                                              "-o", "colors-dark.background=2040c0"});
        if (view) compositor->dispatchUntil([&] { return view->geometryBox().width > 0; });
        return view;
    }

    // The window's box where it is drawn now, in layout coordinates.
    static wlr_box shown(const View* view) {
        const wlr_box g = view->geometryBox();
        return {view->layoutX(), view->layoutY(), g.width, g.height};
    }

    void pickUp(const View* view) {
        const wlr_box box = shown(view);
        cursor().warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
        keyboard->key(KEY_LEFTMETA, true);
        mouse->button(BTN_LEFT, true);
    }
    void drop() {
        mouse->button(BTN_LEFT, false);
        keyboard->key(KEY_LEFTMETA, false);
    }

    bool seen(const std::function<bool(const test::Image&)>& wanted, int timeoutMs = 20000) {
        return test::screenshotShows(*compositor, wanted, timeoutMs);
    }

    // The window drawn just outside its rigid box, or the backdrop just
    // inside it: the window is drawn bent.
    static bool bent(const test::Image& image, const wlr_box& box) {
        for (int y = box.y + 8; y < box.y + box.height - 8; y += 4) {
            for (int x : {box.x - 6, box.x + box.width + 5})
                if (image.at(x, y) != kDragBackdrop) return true;
            for (int x : {box.x + 6, box.x + box.width - 7})
                if (image.at(x, y) == kDragBackdrop) return true;
        }
        return false;
    }

    std::unique_ptr<test::TestKeyboard> keyboard;
};

// Whether a colour is `over` drawn at half over the backdrop.
bool halfway(uint32_t c, uint32_t over = kDragTerminal) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
        const int mid = (int((over >> shift) & 0xff) + int((kDragBackdrop >> shift) & 0xff)) / 2;
        d += std::abs(int((c >> shift) & 0xff) - mid);
    }
    return d < 40;
}

TEST_F(DragPresentation, ACarriedWindowIsDrawnWithTheDragOpacityUntilItLands) {
    startWith("");
    View* view = open();
    ASSERT_TRUE(view);
    pickUp(view);
    for (int i = 0; i < 10; ++i) mouse->move(8, 5);
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(cursor().isDraggingView(view));
    EXPECT_FLOAT_EQ(view->dragOpacity, 0.5f);
    EXPECT_FLOAT_EQ(view->effectiveOpacity(), 0.5f);
    const wlr_box box = shown(view);
    EXPECT_TRUE(
        seen([&](const test::Image& i) { return halfway(i.at(box.x + box.width / 2, box.y + box.height / 2)); }));
    // Without a deformation program nothing wobbles.
    EXPECT_FALSE(view->dragPhysics.live);
    EXPECT_FALSE(view->deformationApplied());

    drop();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !cursor().isDraggingView(view); }));
    EXPECT_FLOAT_EQ(view->dragOpacity, 1.0f);
    const wlr_box landed = shown(view);
    EXPECT_TRUE(seen([&](const test::Image& i) {
        return i.at(landed.x + landed.width / 2, landed.y + landed.height / 2) == kDragTerminal;
    }));
}

// The title bar is carried at the drag opacity with the content, also when
// the window's frame is brought up to date during the drag (its title
// changes here).
TEST_F(DragPresentation, ACarriedWindowsTitleBarStaysTranslucentWhenItsTitleChanges) {
    startWith(R"([appearance.title_bar]
mode = "negotiated"
height = 28
[colors.title_bar]
background = "#c02020"
background_unfocused = "#c02020"
)");
    const std::string go = dir.file("rename");
    View* view = compositor->openFocused(
        {"foot", "-a", "drag.titled", "-o", "csd.preferred=server", "-o", "main.initial-window-size-pixels=600x400",
         "-o", "colors-dark.background=2040c0", "sh", "-c",
         "while [ ! -e " + go + " ]; do sleep 0.05; done; printf '\\033]2;renamed\\007'; sleep 600"});
    ASSERT_TRUE(view);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->ssdFrame && view->titleBarHeight() == 28; }));
    pickUp(view);
    for (int i = 0; i < 10; ++i) mouse->move(8, 5);
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(cursor().isDraggingView(view));
    dir.write("rename", "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->title() && std::string(view->title()) == "renamed"; }));
    uint32_t bar = 0;
    EXPECT_TRUE(seen([&](const test::Image& i) {
        const wlr_box box = shown(view);
        // Left of the title, below the highlight along its top.
        bar = i.at(box.x + 3, box.y - 4);
        return halfway(bar, 0xc02020) && halfway(i.at(box.x + box.width / 2, box.y + box.height / 2));
    })) << std::hex << bar;
    drop();
}

TEST_F(DragPresentation, ABentWindowReachesItsDisplacementBoundAndTwoPixelsMoreOutsideItsBox) {
    startWith("");
    View* view = open();
    ASSERT_TRUE(view);
    struct Case {
        float width, height, maxDisplacementPx;
        int expand;
    };
    // 1000×500 with a bound of 300 px: 200 px of displacement, 202 px of margin.
    for (const Case& c :
         {Case{1000, 500, 300, 202}, Case{1000, 500, 150, 152}, Case{1001, 500, 300, 203}, Case{10, 4, 200, 4}}) {
        DragPhysics::Tuning tuning;
        tuning.maxDisplacementPx = c.maxDisplacementPx;
        view->dragPhysics.begin(c.width, c.height, 0.5f, 0.5f, 1, tuning);
        EXPECT_EQ(view->dragPhysicsExpand(), c.expand) << c.width << "x" << c.height << ", " << c.maxDisplacementPx;
        view->dragPhysics = DragPhysics{};
    }
}

TEST_F(DragPresentation, WithThePhysicsOnTheCarriedWindowBendsAndSettlesAfterTheDrop) {
    // A soft, slow mesh, so that the bend lasts across a few screenshots,
    // kept through the pauses of a loaded machine.
    startWith(R"([animation.windows_drag]
physics = true
stiffness = 1
damping = 1
settle_after_pause_s = 5
)");
    View* view = open();
    ASSERT_TRUE(view);
    pickUp(view);
    for (int i = 0; i < 8; ++i) mouse->move(25, 0);
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(cursor().isDraggingView(view));
    ASSERT_TRUE(view->dragPhysics.live);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->deformationApplied(); }));
    const wlr_box box = shown(view);
    EXPECT_TRUE(seen([&](const test::Image& i) { return view->dragPhysics.live && bent(i, box); }));

    drop();
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return !view->dragPhysics.live && !view->deformationApplied(); }, 30000));
    const wlr_box landed = shown(view);
    EXPECT_TRUE(seen([&](const test::Image& i) {
        return !bent(i, landed) && i.at(landed.x + landed.width / 2, landed.y + landed.height / 2) == kDragTerminal;
    }));
}

} // namespace
