// What ends a grab the pointer holds on the layout: the output going away,
// the outputs being reconfigured, a reload or an action that changes the
// layout, the workspace itself leaving its output and the session locking,
// with real terminals and an in-process mouse and keyboard on the headless
// server.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <variant>

#include "grab_fixture.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

// Modifier-right presses wait for motion, and Mod+middle drags the strip.
constexpr const char* kGrabSettings =
    "\n[input]\nmod_right_double_click = \"maximize\"\n\n[keybinds]\n\"Mod+MouseMiddle\" = \"layout-scroll-drag\"\n";

enum class Grab { TiledResize, PendingResize, ScrollDrag, Move };

struct GrabCase {
    const char* name;
    Grab grab;
};

constexpr GrabCase kLayoutGrabs[] = {
    {"tiled resize", Grab::TiledResize},
    {"pending resize", Grab::PendingResize},
    {"scroll drag", Grab::ScrollDrag},
};

class GrabEndings : public test::GrabLive {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    }

    void startStrip(const std::string& extra = {}) { startWith("scrolling", std::string(kGrabSettings) + extra); }

    // A second output to the right of the first, with the pointer in its middle.
    Output* addOutput(const std::string& name) {
        std::string error;
        Server& server = compositor->server();
        if (server.createHeadlessOutput(name, OutputMode{800, 600, 0}, error) != name) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        if (!compositor->dispatchFrame()) return nullptr;
        Output* output = server.outputFromName(name);
        if (!output) return nullptr;
        wlr_box box{};
        wlr_output_layout_get_box(server.outputLayout, output->wlrOutput, &box);
        pointAt(box.x + box.width / 2.0, box.y + box.height / 2.0);
        return output;
    }

    // Also a disabled output, which the lookups by name skip.
    Output* outputNamed(const std::string& name) {
        for (const auto& output : compositor->server().outputs)
            if (output->wlrOutput && output->wlrOutput->name == name) return output.get();
        return nullptr;
    }

    bool holds(Grab grab) const {
        const CursorGrab& held = compositor->server().cursor->grab;
        switch (grab) {
        case Grab::TiledResize: return std::holds_alternative<TiledResizeGrab>(held);
        case Grab::PendingResize: return std::holds_alternative<PendingResizeGrab>(held);
        case Grab::ScrollDrag: return std::holds_alternative<ScrollDragGrab>(held);
        case Grab::Move: return std::holds_alternative<MoveGrab>(held);
        }
        return false;
    }

    static uint32_t buttonOf(Grab grab) {
        if (grab == Grab::ScrollDrag) return BTN_MIDDLE;
        return grab == Grab::Move ? BTN_LEFT : BTN_RIGHT;
    }

    // Main modifier and the grab's button down on the window: a resize from
    // its right edge, a drag of the strip or a started move.
    // `fy` keeps two presses in a row apart, so that they are no double click.
    void begin(Grab grab, const View* view, double fy = 0.5) {
        pointInto(view, grab == Grab::TiledResize || grab == Grab::PendingResize ? 0.95 : 0.5, fy);
        holdModifier(true);
        mouse->button(buttonOf(grab), true);
        if (grab == Grab::TiledResize) drag(-30, 0);
        if (grab == Grab::Move) drag(0, 40);
    }

    // Motion and the release after the grab ended reach nothing that is gone.
    void finish(Grab grab) {
        drag(-25, 15);
        mouse->button(buttonOf(grab), false);
        holdModifier(false);
        EXPECT_TRUE(settle());
    }
};

TEST_F(GrabEndings, ALayoutGrabEndsWhenItsOutputIsDestroyed) {
    startStrip();
    int round = 0;
    for (const GrabCase& c : kLayoutGrabs) {
        SCOPED_TRACE(c.name);
        const std::string name = "HDMI-A-" + std::to_string(++round);
        Output* output = addOutput(name);
        ASSERT_NE(output, nullptr);
        View* left = openFoot("left" + std::to_string(round));
        View* right = openFoot("right" + std::to_string(round));
        ASSERT_TRUE(left && right);
        ASSERT_EQ(right->currentOutput(), output);
        begin(c.grab, right);
        ASSERT_TRUE(holds(c.grab));
        const test::ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", name});
        ASSERT_EQ(destroyed.status, 0) << destroyed.out;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->server().outputFromName(name); }));
        EXPECT_TRUE(cursor().isPassthrough());
        finish(c.grab);
        EXPECT_TRUE(cursor().isPassthrough());
        ASSERT_TRUE(right->mapped);
        ASSERT_NE(right->workspace, nullptr);
        EXPECT_TRUE(right->workspace->holds(right)) << "the window went on in a layout";
    }
}

TEST_F(GrabEndings, ALayoutGrabEndsWhenAReloadChangesTheLayoutMode) {
    for (const GrabCase& c : kLayoutGrabs) {
        SCOPED_TRACE(c.name);
        startStrip();
        View* left = openFoot("left");
        View* right = openFoot("right");
        ASSERT_TRUE(left && right);
        begin(c.grab, right);
        ASSERT_TRUE(holds(c.grab));
        const std::string reload = std::string(test::kBaseConfig) + "[layout]\nmode = \"dwindle\"\n" + kGrabSettings +
                                   "\n[animation]\nenabled = false\n";
        ASSERT_EQ(compositor->reloadWith(reload), "");
        EXPECT_TRUE(cursor().isPassthrough()) << "the grab ended with the reload";
        EXPECT_EQ(workspace().mode, LayoutMode::Dwindle);
        finish(c.grab);
        EXPECT_TRUE(cursor().isPassthrough());
        EXPECT_TRUE(workspace().holds(left));
        EXPECT_TRUE(workspace().holds(right));
        TearDown();
    }
}

TEST_F(GrabEndings, ALayoutGrabEndsWhenTheOutputsAreReconfiguredAndAMoveGoesOn) {
    GrabCase cases[std::size(kLayoutGrabs) + 1];
    std::copy(std::begin(kLayoutGrabs), std::end(kLayoutGrabs), cases);
    cases[std::size(kLayoutGrabs)] = {"move", Grab::Move};
    startStrip();
    const wlr_box first = compositor->server().outputs.front()->layoutBox();
    int round = 0;
    for (const GrabCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A name of its own each time: the output disabled before stays
        // disabled when it comes back.
        const std::string name = "HDMI-A-" + std::to_string(++round);
        ASSERT_NE(addOutput(name), nullptr);
        pointAt(first.x + first.width / 2.0, first.y + first.height / 2.0);
        View* left = openFoot("left" + std::to_string(round));
        View* right = openFoot("right" + std::to_string(round));
        ASSERT_TRUE(left && right);
        begin(c.grab, right);
        ASSERT_TRUE(holds(c.grab));
        // The other output goes dark through an output-management commit.
        ASSERT_EQ(compositor->msg({"output-disable", name}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            const Output* other = outputNamed(name);
            return other && !other->enabled;
        }));
        EXPECT_EQ(cursor().isPassthrough(), c.grab != Grab::Move) << "only the layout's grabs end";
        finish(c.grab);
        EXPECT_TRUE(cursor().isPassthrough());
        EXPECT_TRUE(workspace().holds(right));
        std::string error;
        ASSERT_TRUE(compositor->server().destroyOutput(name, error)) << error;
        ASSERT_TRUE(settle());
    }
}

TEST_F(GrabEndings, SwitchingTheLayoutEndsAResizeOfTheOldOne) {
    startStrip();
    View* left = openFoot("left");
    View* right = openFoot("right");
    ASSERT_TRUE(left && right);
    // First in the strip, then in the dwindle halves, whose outer edges do
    // not resize: the left window's right edge does.
    for (Grab grab : {Grab::TiledResize, Grab::PendingResize}) {
        begin(grab, grab == Grab::TiledResize ? right : left, 0.5);
        ASSERT_TRUE(holds(grab));
        ASSERT_EQ(compositor->msg({"workspace-set-layout", "toggle", "scrolling", "dwindle"}).status, 0);
        EXPECT_TRUE(cursor().isPassthrough()) << "at once, before any motion";
        finish(grab);
        EXPECT_TRUE(cursor().isPassthrough());
    }
    EXPECT_EQ(workspace().mode, LayoutMode::Scrolling) << "toggled twice";
    EXPECT_TRUE(workspace().holds(left));
    EXPECT_TRUE(workspace().holds(right));
}

// The workspace leaves for another output while the pointer holds a window
// or the strip of it: the workspace goes over as it is, and the grab lets
// go of it (a move goes on without its source).
TEST_F(GrabEndings, AWorkspaceThatLeavesItsOutputTakesNoGrabAlong) {
    constexpr GrabCase kCases[] = {
        {"tiled resize", Grab::TiledResize},
        {"pending resize", Grab::PendingResize},
        {"scroll drag", Grab::ScrollDrag},
        {"move", Grab::Move},
    };
    startStrip();
    const wlr_box first = compositor->server().outputs.front()->layoutBox();
    ASSERT_NE(addOutput("HDMI-A-1"), nullptr);
    int round = 0;
    for (const GrabCase& c : kCases) {
        SCOPED_TRACE(c.name);
        pointAt(first.x + first.width / 2.0, first.y + first.height / 2.0);
        const std::string leftId = "left" + std::to_string(++round), rightId = "right" + std::to_string(round);
        View* left = openFoot(leftId);
        View* right = openFoot(rightId);
        ASSERT_TRUE(left && right);
        const Workspace* leaving = right->workspace;
        begin(c.grab, right);
        ASSERT_TRUE(holds(c.grab));
        ASSERT_EQ(compositor->msg({"workspace-move-to-output", "HDMI-A-1"}).status, 0);
        Output* target = compositor->server().outputFromName("HDMI-A-1");
        ASSERT_TRUE(compositor->dispatchUntil([&] { return left->currentOutput() == target; }));
        ASSERT_EQ(left->workspace, leaving);
        EXPECT_EQ(cursor().isPassthrough(), c.grab != Grab::Move) << "a move goes on without its source";
        finish(c.grab);
        EXPECT_TRUE(cursor().isPassthrough());
        ASSERT_TRUE(right->mapped);
        ASSERT_NE(right->workspace, nullptr);
        EXPECT_TRUE(right->workspace->holds(right)) << "the window landed in a layout";
        // The terminals go, so that the next case starts on an empty workspace.
        compositor->stop(pids[leftId]);
        compositor->stop(pids[rightId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
    }
}

// The session locks while the pointer holds a window or the strip: every
// grab ends at once, before any motion, and the release under the lock
// drops nothing; the window is back in its column when the lock ends.
TEST_F(GrabEndings, TheSessionLockEndsEveryGrabAtOnce) {
    constexpr GrabCase kCases[] = {
        {"tiled resize", Grab::TiledResize},
        {"pending resize", Grab::PendingResize},
        {"scroll drag", Grab::ScrollDrag},
        {"move", Grab::Move},
    };
    startStrip();
    int round = 0;
    for (const GrabCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string leftId = "left" + std::to_string(++round), rightId = "right" + std::to_string(round);
        View* left = openFoot(leftId);
        View* right = openFoot(rightId);
        ASSERT_TRUE(left && right);
        const int column = workspace().layout->columnOf(right);
        begin(c.grab, right);
        ASSERT_TRUE(holds(c.grab));
        const std::string out = compositor->dir().file("locker" + std::to_string(round));
        const pid_t locker = compositor->spawn({LOCK_CLIENT, "00ff00", "300"}, out);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().locked; }));
        EXPECT_TRUE(cursor().isPassthrough()) << "the lock ended the grab before any motion";
        mouse->button(buttonOf(c.grab), false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(locker) == std::optional<int>(0); }));
        ASSERT_FALSE(compositor->server().locked);
        EXPECT_TRUE(settle());
        ASSERT_TRUE(right->mapped);
        ASSERT_EQ(right->workspace, &workspace());
        EXPECT_TRUE(workspace().holds(right));
        EXPECT_EQ(workspace().layout->columnOf(right), column) << "the window went back to its column";
        compositor->stop(pids[leftId]);
        compositor->stop(pids[rightId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
    }
}

} // namespace
