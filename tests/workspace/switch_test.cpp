// Workspace switches on an output with three named workspaces: however a
// workspace becomes the active one (at once, by an animated switch, at the
// end of a swipe), it ends the same way; a switch slides along the output's
// workspace axis over its width or height, begun by an activation or by a
// swipe; and it carries the windows its workspaces show.

#include "workspace_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

class Switches : public test::WorkspaceFixture {
protected:
    void SetUp() override { startWithWorkspaces({"one", "two", "three"}); }

    WorkspaceGroup& group() { return *compositor->server().outputs.front()->workspaceGroup; }
    Workspace* named(const char* name) { return group().workspaceNamed(name); }

    // Switches that take long enough to be watched while they slide.
    void slowSlides() {
        auto& animation = configStore().config.animation;
        animation.enabled = true;
        animation.workspaces.enabled = true;
        animation.workspaces.style = "slide";
        animation.workspaces.duration_ms = 2000;
        animation.workspaces.curve = AnimationCurve::fromEasing(Easing::Linear);
    }
    void setAxis(WorkspaceAxis axis) { configStore().config.output.front().workspace_axis = axis; }

    // Where a window is drawn in layout coordinates; nothing while its tree,
    // or a tree it hangs in, is not drawn.
    using Point = std::pair<int, int>;
    static std::optional<Point> drawnAt(const View* view) {
        int x = 0, y = 0;
        if (!view->rootTree || !wlr_scene_node_coords(&view->rootTree->node, &x, &y)) return std::nullopt;
        return Point{x, y};
    }
    static Point minus(Point a, Point b) { return {a.first - b.first, a.second - b.second}; }
    static Point offset(const Workspace& workspace) { return {workspace.slideOffsetX, workspace.slideOffsetY}; }

    // The workspace's offset along the axis and across it.
    static std::pair<int, int> offsets(const Workspace& workspace, bool horizontal) {
        return horizontal ? std::pair{workspace.slideOffsetX, workspace.slideOffsetY}
                          : std::pair{workspace.slideOffsetY, workspace.slideOffsetX};
    }

    // What the pager says of a workspace: "active" or "inactive".
    std::string pagerState(const std::string& name) {
        const test::ProcessResult listed = compositor->run({WORKSPACE_CLIENT});
        EXPECT_EQ(listed.status, 0) << listed.out;
        for (const char* state : {"active", "inactive"})
            if (listed.out.find(name + " " + state + " ") != std::string::npos) return state;
        return "missing from " + listed.out;
    }
};

// Each way a workspace becomes the active one leaves the workspace before it
// as the previous one (where back-and-forth returns), shows only the new
// workspace's windows and tells ext-workspace clients.
TEST_F(Switches, EveryWayToActivateAWorkspaceEndsTheSameWay) {
    View* first = open();
    ASSERT_TRUE(first);
    Workspace* one = named("one");
    Workspace* two = named("two");
    ASSERT_TRUE(one && two && first->workspace == one);
    configStore().config.workspaces.back_and_forth = true;
    struct Case {
        const char* way;
        std::function<void()> activateTwo;
    };
    const Case cases[] = {
        {"at once", [&] { act({"workspace-switch", "two"}); }},
        {"animated",
         [&] {
             slowSlides();
             act({"workspace-switch", "two"});
             EXPECT_TRUE(group().switchRunning());
         }},
        {"swipe",
         [&] {
             slowSlides();
             ASSERT_TRUE(group().slideBegin(true, true));
             group().slideApply(0.6);
             group().slideSettle(+1, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        configStore().config.animation.enabled = false;
        ASSERT_EQ(group().active, one);
        c.activateTwo();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !group().switchRunning(); }));
        EXPECT_EQ(group().active, two);
        EXPECT_EQ(group().previous, one);
        EXPECT_TRUE(two->active);
        EXPECT_FALSE(one->active);
        EXPECT_EQ(activeOn(firstOutput()), "two");
        EXPECT_EQ(windowEntry(first)["visible"], false);
        EXPECT_FALSE(first->rootTree->node.enabled);
        EXPECT_EQ(pagerState("two"), "active");
        EXPECT_EQ(pagerState("one"), "inactive");

        // Back and forth: the shown workspace again goes to the previous one.
        configStore().config.animation.enabled = false;
        act({"workspace-switch", "two"});
        EXPECT_EQ(group().active, one);
        EXPECT_EQ(group().previous, two);
        EXPECT_TRUE(first->rootTree->node.enabled);
    }
}

// A switch slides along the axis over the output's height (vertical) or
// width (horizontal) and not across it, whether an activation or a swipe
// begins it.
TEST_F(Switches, ASwitchSlidesAlongTheAxisOverTheOutputsExtent) {
    ASSERT_TRUE(open());
    const wlr_box box = group().output.layoutBox();
    ASSERT_NE(box.width, box.height) << "the output's sides tell the axes apart";
    slowSlides();
    Workspace* one = named("one");
    Workspace* two = named("two");
    ASSERT_TRUE(one && two);
    struct Case {
        WorkspaceAxis axis;
        bool swipe;
    };
    for (const Case c : {Case{WorkspaceAxis::Vertical, false}, Case{WorkspaceAxis::Horizontal, false},
                         Case{WorkspaceAxis::Vertical, true}, Case{WorkspaceAxis::Horizontal, true}}) {
        const bool horizontal = c.axis == WorkspaceAxis::Horizontal;
        SCOPED_TRACE(std::string(horizontal ? "horizontal" : "vertical") + (c.swipe ? ", swipe" : ", activation"));
        setAxis(c.axis);
        ASSERT_EQ(group().workspaceAxis(), horizontal ? 1 : 0);
        const int extent = horizontal ? box.width : box.height;
        if (c.swipe) {
            ASSERT_TRUE(group().slideBegin(false, true));
            EXPECT_EQ(group().slideState.nextSide, two);
            group().slideApply(0.25);
            EXPECT_EQ(offsets(*one, horizontal), std::pair(-extent / 4, 0));
            EXPECT_EQ(offsets(*two, horizontal), std::pair(extent * 3 / 4, 0));
            group().slideSettle(+1, 0);
        } else {
            act({"workspace-switch", "two"});
            // Caught while the origin is on its way out.
            ASSERT_TRUE(compositor->dispatchUntil([&] {
                const int along = offsets(*one, horizontal).first;
                return along < -extent / 5 && along > -extent * 4 / 5;
            }));
            const auto [originAlong, originAcross] = offsets(*one, horizontal);
            const auto [targetAlong, targetAcross] = offsets(*two, horizontal);
            EXPECT_EQ(originAcross, 0);
            EXPECT_EQ(targetAcross, 0);
            // The target follows one extent behind; the two round apart by a pixel at most.
            EXPECT_LE(std::abs(targetAlong - (originAlong + extent)), 1) << originAlong << " " << targetAlong;
        }
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !group().switchRunning(); }));
        EXPECT_EQ(group().active, two);
        for (const Workspace* workspace : {one, two}) {
            EXPECT_EQ(workspace->slideOffsetX, 0);
            EXPECT_EQ(workspace->slideOffsetY, 0);
        }
        configStore().config.animation.enabled = false;
        act({"workspace-switch", "one"});
        slowSlides();
    }
}

// A switch carries every window of the workspace that comes in and only the
// windows the outgoing one shows: each is drawn where its workspace's slide
// puts it, moving as the slide moves, while a minimized window there is
// left out and stays hidden as the workspace slides away.
TEST_F(Switches, ASwitchCarriesTheWindowsItsWorkspacesShow) {
    // Floating windows are the ones that minimize.
    act({"workspace-set-layout", "stacking"});
    Workspace* one = named("one");
    Workspace* two = named("two");
    View* away = open();
    ASSERT_TRUE(away);
    act({"window-move-to-workspace-silent", "two"});
    ASSERT_EQ(away->workspace, two);
    ASSERT_FALSE(drawnAt(away));
    View* stays = open();
    View* minimized = open();
    ASSERT_TRUE(stays && minimized);
    act({"window-minimize"});
    ASSERT_TRUE(minimized->minimized);
    ASSERT_TRUE(stays->workspace == one && minimized->workspace == one);
    ASSERT_TRUE(drawnAt(stays));

    // Where the windows are drawn at one moment of the slide, with the
    // offsets of their workspaces then.
    struct Moment {
        Point one, two;
        std::optional<Point> stays, away, minimized;
    };
    const auto moment = [&] {
        return Moment{offset(*one), offset(*two), drawnAt(stays), drawnAt(away), drawnAt(minimized)};
    };
    slowSlides();
    act({"workspace-switch", "two"});
    ASSERT_TRUE(group().switchRunning());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return offset(*one) != Point{} && offset(*two) != Point{}; }));
    const Moment early = moment();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return offset(*one) != early.one && group().switchRunning(); }));
    const Moment later = moment();

    // Both shown windows are drawn and move as far as their workspaces
    // moved between the two moments; the minimized one is not drawn.
    ASSERT_TRUE(early.stays && early.away && later.stays && later.away);
    EXPECT_EQ(minus(*later.stays, *early.stays), minus(later.one, early.one));
    EXPECT_EQ(minus(*later.away, *early.away), minus(later.two, early.two));
    EXPECT_FALSE(early.minimized);
    EXPECT_FALSE(later.minimized);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !group().switchRunning(); }));
    EXPECT_FALSE(drawnAt(stays));
    EXPECT_FALSE(drawnAt(minimized));
    EXPECT_TRUE(drawnAt(away));
}

} // namespace
