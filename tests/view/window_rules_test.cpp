// Window rules on real terminals: where and how a window opens by its
// app_id, rules a reload brings to open windows, and settings that hold
// only while a window is alone in its layout.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "live_compositor.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "ppm_image.hpp"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr const char* kRules = R"([layout]
mode = "scrolling"

[[window_rule]]
match.app_id = "^floater$"
default_floating = true
default_floating_size_px = { width = 640, height = 420 }

[[window_rule]]
match.app_id = "^third$"
default_workspace = 3

[[window_rule]]
match.app_id = "^dim$"
opacity = 0.5

[[window_rule]]
match.app_id = "^pinme$"
default_pinned = true

[[window_rule]]
match = { app_id = "^solo$", is_alone = true }
default_maximize_to_edges = true

[[window_rule]]
match.app_id = "^tabby$"
default_column_display = "tabbed"

[[window_rule]]
match.app_id = "^mail-"
default_scrolling_column = "mail"

[[window_rule]]
match.app_id = "^mail-first$"
default_scrolling_column_order = 1

[[window_rule]]
match.app_id = "^mail-second$"
default_scrolling_column_order = 2

[[window_rule]]
match.title = "^late mail$"
default_scrolling_column = "mail"

[[window_rule]]
match.app_id = "^maxme$"
default_maximize = true

[[window_rule]]
match.title = "^to three$"
default_workspace = 3

[[window_rule]]
match.title = "^pin mail$"
default_pinned = true
default_scrolling_extent = 0.7

[[window_rule]]
match.title = "^float me$"
default_floating = true

[[window_rule]]
match.title = "^late dialog$"
default_fullscreen = true
default_pinned = true
default_floating = false

[[window_rule]]
match.app_id = "^news-"
default_scrolling_column = "news"
default_column_display = "tabbed"

[[window_rule]]
match.app_id = "^three-index"
default_workspace = 3

[[window_rule]]
match.app_id = "^three-name"
default_workspace = "3"

[[window_rule]]
match.app_id = "-float"
default_floating = true

[[window_rule]]
match.app_id = "-quiet$"
default_focused = false

[[window_rule]]
match.app_id = "-eager$"
default_focused = true
)";

std::vector<std::string> foot(const std::string& appId) {
    return {"foot", "-a", appId, "-o", "main.initial-window-size-pixels=700x500"};
}

class WindowRulesLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
        dir.write("rules.toml", kRules);
        const std::string file = dir.file("rules.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfig(file.c_str()); });
    }

    View* viewOf(const std::string& appId) { return compositor->mappedView(appId); }

    View* open(const std::string& appId) {
        pids[appId] = compositor->spawn(foot(appId));
        View* found = nullptr;
        compositor->dispatchUntil([&] { return (found = viewOf(appId)) != nullptr; });
        return found;
    }

    void reload(const std::string& text) { ASSERT_EQ(compositor->reloadWith(text), ""); }

    // Workspace 3 exists for the rules that name it.
    void makeThreeWorkspaces(WorkspaceGroup& group) {
        while (group.workspaces.size() < 3) {
            const std::string name = std::to_string(group.workspaces.size() + 1);
            ASSERT_NE(group.appendWorkspace(name, false, group.layoutForSlot(name, false, group.workspaces.size())),
                      nullptr);
        }
    }

    test::TempDir dir{"brivel-rules"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

TEST_F(WindowRulesLive, OpeningRulesPlaceAndShapeTheWindow) {
    struct Case {
        const char* appId;
        std::function<bool(View&)> holds;
        const char* what;
    };
    const Case cases[] = {
        {"floater", [](View& v) { return !v.tiled && v.geometryBox().width == 640 && v.geometryBox().height == 420; },
         "floats at 640x420"},
        {"third",
         [this](View& v) {
             return v.workspace && v.workspace->active && v.workspace != viewOf("plain-first")->workspace &&
                    compositor->focusedView() == &v;
         },
         "opens on workspace 3, which it switches in with the focus"},
        {"dim", [](View& v) { return v.ruleOpacity() == 0.5; }, "is drawn at half opacity"},
        {"pinme", [](View& v) { return v.pinned() && !v.tiled; }, "is pinned"},
        {"tabby", [](View& v) { return v.tiled && v.inTabGroup(); }, "opens its column as tabs"},
    };
    // Workspace 3 exists for the rule that names it.
    View* first = open("plain-first");
    ASSERT_TRUE(first && first->workspace);
    WorkspaceGroup* group = first->workspace->group;
    ASSERT_NE(group, nullptr);
    while (group->workspaces.size() < 3) {
        const std::string name = std::to_string(group->workspaces.size() + 1);
        ASSERT_NE(group->appendWorkspace(name, false, group->layoutForSlot(name, false, group->workspaces.size())),
                  nullptr);
    }
    for (const Case& c : cases) {
        View* view = open(c.appId);
        ASSERT_NE(view, nullptr) << c.appId;
        EXPECT_TRUE(compositor->dispatchUntil([&] { return c.holds(*view); }, 10000)) << c.appId << " " << c.what;
    }
    // The window without a rule stays a plain tile on the active workspace.
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->tiled);
    EXPECT_TRUE(plain->workspace && plain->workspace->active);
    EXPECT_EQ(plain->ruleOpacity(), 1.0);
}

// A rule sends the window to workspace 3 while workspace 1 is shown: the
// window takes the focus as any new window would, and the focus brings its
// workspace in; a window that is not to be focused opens there unseen,
// without an opening, and leaves the focus where it was.
// Three fixed workspaces on the output, and a rule that names the output
// (whose number grows with every compositor a test program makes).
class FixedWorkspaceRules : public WindowRulesLive {
protected:
    void SetUp() override {
        WindowRulesLive::SetUp();
        if (!compositor) return;
        const std::string output = compositor->server().outputs.front()->wlrOutput->name;
        reload(std::string(kRules) + "\n[[window_rule]]\nmatch.app_id = \"^three-output\"\ndefault_output = \"" +
               output + "\"\ndefault_workspace = 3\n\n[output." + output +
               "]\nworkspaces = [\"1\", \"2\", \"3\"]\n");
    }
};

TEST_F(FixedWorkspaceRules, AWindowARuleSendsToABackgroundWorkspaceTakesFocusThereUnlessARuleSaysNo) {
    struct Case {
        const char* appId;
        bool focused;
    };
    const Case cases[] = {
        {"three-index", true},           {"three-name", true},         {"three-output", true},
        {"three-index-quiet", false},    {"three-name-quiet", false},  {"three-output-quiet", false},
        {"three-index-eager", true},     {"three-index-float", true},  {"three-name-float-quiet", false},
        {"three-output-float-eager", true},
    };
    View* home = open("home");
    ASSERT_TRUE(home && home->workspace);
    WorkspaceGroup& group = *home->workspace->group;
    ASSERT_EQ(group.workspaces.size(), 3u);
    Workspace* first = home->workspace;
    Workspace* third = group.workspaces[2].get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        ASSERT_EQ(compositor->msg({"workspace-switch", "1"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return first->active; }));
        compositor->server().focusManager->focusView(home, FocusReason::Directional);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == home; }));
        View* view = open(c.appId);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->workspace, nullptr);
        EXPECT_EQ(view->workspace, third) << view->workspace->name;
        EXPECT_EQ(view->tiled, std::string(c.appId).find("-float") == std::string::npos);
        if (c.focused) {
            EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }, 10000));
            EXPECT_TRUE(third->active);
            EXPECT_FALSE(first->active);
        } else {
            ASSERT_TRUE(compositor->caughtUp(*view));
            EXPECT_EQ(compositor->focusedView(), home);
            EXPECT_TRUE(first->active);
            EXPECT_FALSE(third->active);
            EXPECT_FALSE(view->urgent);
            // Nothing of the opening was begun where nobody looks.
            EXPECT_FALSE(view->openingWaitsForLayout());
            EXPECT_FALSE(view->fade.running);
            EXPECT_EQ(view->fadeAlpha, 1.0f);
        }
    }
}

// The opening rules match a window as floating when it looks like a
// dialog (its size is fixed) and as tiled otherwise, before it is placed.
TEST_F(FixedWorkspaceRules, OpeningRulesMatchTheFloatingStateAWindowOpensWith) {
    const std::string output = compositor->server().outputs.front()->wlrOutput->name;
    reload(std::string(kRules) + "\n[[window_rule]]\nmatch = { app_id = \"^shape-\", is_floating = true }\n" +
           "default_workspace = 3\n\n[output." + output + "]\nworkspaces = [\"1\", \"2\", \"3\"]\n");
    struct Case {
        const char* appId;
        const char* size;
        const char* workspace;
        bool tiled;
    };
    const Case cases[] = {{"shape-tile", "0", "1", true}, {"shape-dialog", "300", "3", false}};
    for (const Case& c : cases) {
        compositor->spawn({SIZED_CLIENT, c.appId, c.size, c.size, c.size, c.size});
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf(c.appId)) != nullptr; })) << c.appId;
        ASSERT_NE(view->workspace, nullptr) << c.appId;
        EXPECT_EQ(view->workspace->name, c.workspace) << c.appId;
        EXPECT_EQ(view->tiled, c.tiled) << c.appId;
    }
}

TEST_F(WindowRulesLive, WindowsOfANamedColumnJoinItInTheirOrder) {
    // The first opens the column; a window in between takes a column of its
    // own, and the later ones join the named column by their order, the
    // unordered one last.
    View* second = open("mail-second");
    View* between = open("plain");
    View* first = open("mail-first");
    View* unordered = open("mail-late");
    ASSERT_TRUE(second && between && first && unordered);
    Workspace* workspace = second->workspace;
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspace->holds(unordered); }, 10000));
    const Layout& layout = *workspace->layout;
    const int column = layout.columnOf(second);
    EXPECT_NE(layout.columnOf(between), column);
    ASSERT_GE(column, 0);
    const std::vector<View*> rows = layout.columns()[column].rows;
    EXPECT_EQ(rows, (std::vector<View*>{first, second, unordered}));
    EXPECT_TRUE(second->columnFounder());
    EXPECT_FALSE(first->columnFounder());
    EXPECT_FALSE(unordered->columnFounder());
    EXPECT_EQ(layout.columns()[layout.columnOf(between)].rows.size(), 1u);
}

// The sizes an in-tree client was configured to, in order.
std::vector<std::pair<int, int>> configuredSizes(const std::string& log) {
    std::vector<std::pair<int, int>> sizes;
    std::istringstream lines(test::readFile(log));
    for (std::string line; std::getline(lines, line);) {
        int width = 0, height = 0;
        if (std::sscanf(line.c_str(), "configure %d %d", &width, &height) == 2) sizes.emplace_back(width, height);
    }
    return sizes;
}

TEST_F(WindowRulesLive, AWindowJoiningANamedColumnIsFirstConfiguredToItsPlaceThere) {
    View* founder = open("mail-second");
    ASSERT_NE(founder, nullptr);
    const std::string log = compositor->dir().file("joiner.log");
    compositor->spawn({BACKGROUND_CLIENT, "mail-joiner"}, log);
    View* joiner = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return (joiner = viewOf("mail-joiner")) && founder->workspace->holds(joiner); }));
    ASSERT_EQ(founder->workspace->layout->columnOf(joiner), founder->workspace->layout->columnOf(founder));
    // The layout settles on the size it asked for at once: half the column.
    ASSERT_TRUE(compositor->settle(*joiner));
    const auto sizes = configuredSizes(log);
    ASSERT_FALSE(sizes.empty());
    EXPECT_GT(sizes.front().second, 0);
    EXPECT_EQ(sizes.front(), sizes.back());
    EXPECT_LT(sizes.front().second, founder->workspace->tiledArea().height * 3 / 4);
}

TEST_F(WindowRulesLive, ATitleArrivingLateSeatsTheWindowInItsNamedColumn) {
    View* founder = open("mail-second");
    View* plain = open("plain");
    ASSERT_TRUE(founder && plain);
    compositor->spawn({BACKGROUND_CLIENT, "untitled", "late mail"});
    View* late = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (late = viewOf("untitled")) != nullptr; }));
    const Layout& layout = *founder->workspace->layout;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return layout.columnOf(late) == layout.columnOf(founder); }, 10000));
    EXPECT_EQ(layout.columns().size(), 2u);
    EXPECT_FALSE(late->columnFounder());
    EXPECT_EQ(late->openingColumnName(), std::optional<std::string>("mail"));
}

// A window of a named column floats and tiles again: the one that opened
// the column gets back the width it left with; one that joined another's
// column goes back into it and leaves it the width it has now.
TEST_F(WindowRulesLive, AWindowTiledBackIntoANamedColumnTakesItsOwnWidthOnlyAsTheFounder) {
    struct Case {
        bool withFounder;
        const char* appId;
    };
    const Case cases[] = {{false, "mail-alone"}, {true, "mail-joiner"}};
    const auto act = [&](const std::vector<std::string>& words) { return compositor->msg(words).status == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        View* founder = c.withFounder ? open("mail-second") : nullptr;
        View* view = open(c.appId);
        ASSERT_TRUE(view && view->workspace);
        ASSERT_TRUE(!c.withFounder || founder);
        Workspace* workspace = view->workspace;
        const Layout& layout = *workspace->layout;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return workspace->holds(view); }, 10000));
        if (founder) {
            ASSERT_EQ(layout.columnOf(view), layout.columnOf(founder));
        }
        EXPECT_EQ(view->columnFounder(), !c.withFounder);
        // The width the window leaves with, then another one for the column.
        ASSERT_TRUE(act({"window-focus", view->foreignId()}));
        ASSERT_TRUE(act({"window-set-primary-extent", "0.4"}));
        ASSERT_TRUE(act({"window-toggle-floating", view->foreignId()}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->tiled; }));
        ASSERT_TRUE(view->savedColumnWidth());
        EXPECT_DOUBLE_EQ(*view->savedColumnWidth(), 0.4);
        if (founder) {
            ASSERT_TRUE(act({"window-focus", founder->foreignId()}));
            ASSERT_TRUE(act({"window-set-primary-extent", "0.7"}));
        }
        ASSERT_TRUE(act({"window-toggle-floating", view->foreignId()}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->tiled && workspace->holds(view); }));
        const int column = layout.columnOf(view);
        ASSERT_GE(column, 0);
        if (founder) {
            EXPECT_EQ(column, layout.columnOf(founder));
        }
        EXPECT_DOUBLE_EQ(layout.widthFraction(column), founder ? 0.7 : 0.4);
        EXPECT_FALSE(view->savedColumnWidth());
        EXPECT_FALSE(view->savedColumnWidthPx());
        for (const char* appId : {c.appId, "mail-second"}) {
            if (!pids.contains(appId)) continue;
            compositor->stop(pids[appId]);
            pids.erase(appId);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return viewOf(appId) == nullptr; }));
        }
    }
}

// A window that joined another's named column floats while it is a
// maximized tile (its workspace stacks for a while, or it is moved to a
// stacking workspace and back) and comes back into that column, whose width
// follows its maximize as for any window: unmaximized while it floated, it
// leaves the column the width the column had before the maximize; still
// maximized, it holds the column at the full width, also when the window
// that opened the column comes back after it with its own width, and one
// toggle gives that width back.
TEST_F(WindowRulesLive, AJoinerTiledBackGivesItsColumnTheWidthOfItsMaximize) {
    struct Case {
        const char* what;
        bool moved;        // else its workspace stacks
        bool unmaximize;   // while it floats
        bool founderAbove; // the founder floats above it, and tiles after it
    };
    const Case cases[] = {
        {"stacking, unmaximized", false, true, false},
        {"stacking, still maximized", false, false, false},
        {"stacking, still maximized, founder after it", false, false, true},
        {"moved, unmaximized", true, true, false},
        {"moved, still maximized", true, false, false},
    };
    const auto act = [&](const std::vector<std::string>& words) {
        const test::ProcessResult result = compositor->msg(words);
        EXPECT_EQ(result.status, 0) << words.front() << ": " << result.out;
    };
    // The actions act on the focused window: each waits for the focus it asked for.
    const auto focus = [&](View* view) {
        act({"window-focus", view->foreignId()});
        return compositor->dispatchUntil([&] { return compositor->focusedView() == view; });
    };
    // Three workspaces, the second one stacking, declared for the output:
    // between the cases, empty, they stay as they are.
    compositor->declareWorkspaces(3, {{2, LayoutMode::Stacking}});
    Output& output = *compositor->server().outputs.front();
    ASSERT_EQ(output.workspaceGroup->workspaces.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View* founder = open("mail-second");
        View* joiner = open("mail-joiner");
        ASSERT_TRUE(founder && joiner && founder->workspace);
        // The layout is made anew when the workspace changes its mode.
        Workspace& home = *founder->workspace;
        const auto column = [&] { return home.layout->columnOf(joiner); };
        const auto together = [&] {
            return joiner->tiled && home.holds(joiner) && column() == home.layout->columnOf(founder);
        };
        ASSERT_TRUE(compositor->dispatchUntil(together, 10000));
        ASSERT_FALSE(joiner->columnFounder());
        const double own = home.layout->widthFraction(column());
        ASSERT_LT(own, 0.9);
        ASSERT_EQ(home.group->workspaces[1]->mode, LayoutMode::Stacking);
        ASSERT_TRUE(focus(joiner));
        act({"window-toggle-maximize"});
        ASSERT_TRUE(compositor->dispatchUntil([&] { return home.layout->isFullWidth(column()); }));
        act(c.moved ? std::vector<std::string>{"window-move-to-workspace", "2"}
                    : std::vector<std::string>{"workspace-set-layout", "stacking"});
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !joiner->tiled; }));
        ASSERT_EQ(compositor->windowEntry(joiner)["maximized"], true);
        if (c.unmaximize) {
            act({"window-toggle-maximize"});
            ASSERT_EQ(compositor->windowEntry(joiner)["maximized"], false);
        }
        if (c.founderAbove) {
            ASSERT_TRUE(focus(founder));
        }
        act(c.moved ? std::vector<std::string>{"window-move-to-workspace", "1"}
                    : std::vector<std::string>{"workspace-set-layout", "scrolling"});
        ASSERT_TRUE(compositor->dispatchUntil(together, 10000));
        EXPECT_EQ(joiner->scheduledMaximized(), !c.unmaximize);
        EXPECT_EQ(home.layout->isFullWidth(column()), !c.unmaximize);
        if (!c.unmaximize) {
            ASSERT_TRUE(focus(joiner));
            act({"window-toggle-maximize"});
            EXPECT_FALSE(joiner->scheduledMaximized());
            EXPECT_FALSE(home.layout->isFullWidth(column()));
        }
        EXPECT_NEAR(home.layout->widthFraction(column()), own, 1e-9);
        for (const char* appId : {"mail-joiner", "mail-second"}) {
            compositor->stop(pids[appId]);
            pids.erase(appId);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return viewOf(appId) == nullptr; }));
        }
        // The next case starts from a scrolling first workspace again.
        act({"workspace-set-layout", "scrolling"});
    }
}

// While rules match titles, a window that maps with a title of its own (a
// terminal's name) is placed by the first title it sets once mapped, as one
// that maps without any: a client's first title is often a stand-in.
TEST_F(WindowRulesLive, TheFirstTitleAWindowSetsOnceMappedPlacesIt) {
    View* anchor = open("plain");
    ASSERT_TRUE(anchor && anchor->workspace);
    makeThreeWorkspaces(*anchor->workspace->group);
    const std::string fifo = dir.file("title.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pids["retitled"] = compositor->spawn({"foot", "-a", "retitled", "-T", "stand-in", "sh", "-c",
                                          "read go < " + fifo + "; printf '\\033]2;to three\\007'; exec sleep 600"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf("retitled")) != nullptr; }));
    ASSERT_TRUE(compositor->settle(*view));
    ASSERT_EQ(std::string(view->title()), "stand-in");
    ASSERT_EQ(view->workspace, anchor->workspace);

    std::ofstream(fifo) << "go\n";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->title() && std::string(view->title()) == "to three"; }));
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] { return view->workspace && view->workspace != anchor->workspace && view->workspace->holds(view); },
        10000));
}

// While no rule matches titles, a window that maps without an app id and
// sets it just after is placed by the rules written for that app id when it
// arrives, and only then.
TEST_F(WindowRulesLive, AnAppIdSetOnceMappedBringsItsOpeningRules) {
    reload(R"([layout]
mode = "scrolling"

[[window_rule]]
match.app_id = "^late-id$"
default_workspace = 3
)");
    View* anchor = open("plain");
    ASSERT_TRUE(anchor && anchor->workspace);
    makeThreeWorkspaces(*anchor->workspace->group);
    Workspace* third = anchor->workspace->group->workspaces[2].get();
    pids["late-id"] = compositor->spawn({REMAP_CLIENT, "late-id", "app-id-late"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf("late-id")) != nullptr; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->workspace == third && third->holds(view); }, 10000))
        << "on workspace " << (view->workspace ? view->workspace->name : "none");
    // Placed once: moved back by hand, it stays where it was put.
    ASSERT_EQ(compositor->msg({"window-focus", view->foreignId()}).status, 0);
    ASSERT_EQ(compositor->msg({"window-move-to-workspace", "1"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->workspace == anchor->workspace; }));
    view->refreshStartupRuleEffects();
    ASSERT_TRUE(compositor->caughtUp(*view));
    EXPECT_EQ(view->workspace, anchor->workspace);
}

TEST_F(WindowRulesLive, AMaximizedTileMovedByALateTitleStaysMaximizedThere) {
    View* anchor = open("plain");
    ASSERT_TRUE(anchor && anchor->workspace);
    makeThreeWorkspaces(*anchor->workspace->group);
    compositor->spawn({BACKGROUND_CLIENT, "maxme", "to three"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf("maxme")) != nullptr; }));
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return view->workspace && view->workspace != anchor->workspace && view->workspace->holds(view); },
        10000));
    Workspace* third = view->workspace;
    ASSERT_TRUE(compositor->caughtUp(*view));
    EXPECT_TRUE(view->tiled);
    EXPECT_TRUE(view->scheduledMaximized());
    const int column = third->layout->columnOf(view);
    ASSERT_GE(column, 0);
    EXPECT_TRUE(third->layout->isFullWidth(column));
}

TEST_F(WindowRulesLive, ALatePinLeavesTheColumnWidthToTheWindowsThatStay) {
    // The window that opened the named column is pinned out of it by a late
    // title whose rule also gives a column width: the width goes with the
    // pinned window for its return, the column keeps its own.
    const pid_t pinPid = compositor->spawn({BACKGROUND_CLIENT, "mail-pin", "pin mail", "on-signal"});
    View* pinned = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (pinned = viewOf("mail-pin")) && pinned->workspace; }));
    View* other = open("mail-second");
    ASSERT_NE(other, nullptr);
    Workspace& workspace = *pinned->workspace;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            return workspace.holds(other) && workspace.layout->columnOf(other) == workspace.layout->columnOf(pinned);
        },
        10000));
    ASSERT_TRUE(pinned->columnFounder());
    const int column = workspace.layout->columnOf(other);
    const double width = workspace.layout->widthFraction(column);
    ASSERT_GT(std::abs(width - 0.7), 0.05);
    ::kill(pinPid, SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return pinned->pinned(); }, 10000));
    EXPECT_FALSE(pinned->tiled);
    EXPECT_DOUBLE_EQ(workspace.layout->widthFraction(workspace.layout->columnOf(other)), width);
    EXPECT_EQ(pinned->savedColumnWidth(), std::optional<double>(0.7));
    EXPECT_EQ(pinned->savedColumnWidthPx(), std::nullopt);
}

TEST_F(WindowRulesLive, ALateFloatingRuleKeepsAWindowFloatingWhenItsWorkspaceLeavesStacking) {
    std::string stacking = kRules;
    stacking.replace(stacking.find("\"scrolling\""), std::string("\"scrolling\"").size(), "\"stacking\"");
    reload(stacking);
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    compositor->spawn({BACKGROUND_CLIENT, "stacker", "float me"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf("stacker")) != nullptr; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->rules->openingRules.defaultFloating == true; }, 10000));
    EXPECT_FALSE(view->tiled);
    EXPECT_FALSE(plain->tiled);
    reload(kRules);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return plain->tiled; }, 10000));
    ASSERT_TRUE(compositor->caughtUp(*view));
    EXPECT_FALSE(view->tiled);
}

TEST_F(WindowRulesLive, ALateTitleOnlyRecordsTheRulesOfAnAttachedDialog) {
    // The dialog's title asks for fullscreen, pinning and tiling: the
    // dialog stays with its parent, as it was.
    compositor->spawn({DIALOG_CLIENT, "asker", "modal", "late dialog"});
    View* parent = nullptr;
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            parent = viewOf("asker");
            dialog = viewOf("asker-dialog");
            return parent && dialog && dialog->attachParent == parent;
        },
        10000));
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return dialog->rules->openingRules.defaultFullscreen == true; }, 10000));
    ASSERT_TRUE(compositor->caughtUp(*dialog));
    EXPECT_EQ(dialog->attachParent, parent);
    EXPECT_FALSE(dialog->scheduledFullscreen());
    EXPECT_FALSE(dialog->pinned());
    EXPECT_FALSE(dialog->tiled);
    EXPECT_EQ(dialog->rules->openingRuleHistory.size(), 2u);
}

TEST_F(WindowRulesLive, ANamedColumnAskedToShowTabsTakesItsWindowsAsTabs) {
    View* one = open("news-one");
    View* plain = open("plain");
    View* two = open("news-two");
    ASSERT_TRUE(one && plain && two && one->workspace);
    Workspace* workspace = one->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspace->holds(two); }, 10000));
    EXPECT_EQ(workspace->layout->columnOf(one), workspace->layout->columnOf(two));
    EXPECT_TRUE(one->inTabGroup());
    EXPECT_TRUE(two->inTabGroup());
    // The tabs share the column's box; the newcomer is the shown tab.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return one->tabHidden != two->tabHidden; }, 10000));
}

TEST_F(WindowRulesLive, ARuleAddedByAReloadReachesAnOpenWindow) {
    View* view = open("later");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ruleOpacity(), 1.0);
    reload(std::string(kRules) + "\n[[window_rule]]\nmatch.app_id = \"^later$\"\nopacity = 0.25\n");
    EXPECT_EQ(view->ruleOpacity(), 0.25);
    // Taking the rule away again restores the window.
    reload(kRules);
    EXPECT_EQ(view->ruleOpacity(), 1.0);
}

TEST_F(WindowRulesLive, TitleBarAndBorderRulesReachTheWindowAndGoWithTheRule) {
    View* view = open("framed");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->bordersTree != nullptr; }, 10000));
    const auto& appearance = config().appearance;
    const int32_t width = view->borderWidth;
    EXPECT_EQ(width, std::max(appearance.border_width, 0));
    EXPECT_FALSE(view->titleBarModeOverride);
    reload(std::string(kRules) +
           "\n[[window_rule]]\nmatch.app_id = \"^framed$\"\ntitle_bar = \"off\"\nborder_width = 9\n"
           "outer_border_width = 2\nborder_color_focused = \"#ff00ffff\"\nborder_color_unfocused = \"#00ff00ff\"\n");
    EXPECT_EQ(view->borderWidth, 9);
    EXPECT_EQ(view->outerBorderWidth, 2);
    EXPECT_EQ(view->borderInset(), 11);
    EXPECT_EQ(view->titleBarModeOverride, TitleBarMode::Off);
    EXPECT_EQ(view->titleBarHeight(), 0);
    const std::array<float, 4> magenta{1, 0, 1, 1};
    const std::array<float, 4> green{0, 1, 0, 1};
    EXPECT_EQ(view->borderColors[0], magenta);
    EXPECT_EQ(view->borderColors[1], green);
    reload(kRules);
    EXPECT_EQ(view->borderWidth, width);
    EXPECT_FALSE(view->titleBarModeOverride);
    EXPECT_EQ(view->borderColors[0], config().colors.border.focused);
}

TEST_F(WindowRulesLive, AloneRulesFollowTheNumberOfWindows) {
    View* solo = open("solo");
    ASSERT_NE(solo, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return solo->maximizedToEdges; }, 10000));
    View* other = open("other");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !solo->maximizedToEdges; }, 10000));
    compositor->stop(pids["other"]);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return viewOf("other") == nullptr && solo->maximizedToEdges; }, 10000));
}

// The size and fullscreen state of one configure line of the remap client
// ("configure W H [maximized] [fullscreen]").
struct Told {
    int width = -1;
    int height = -1;
    bool fullscreen = false;
    bool operator==(const Told&) const = default;
};

Told toldBy(const std::string& line) {
    Told told;
    std::istringstream words(line);
    std::string word;
    words >> word >> told.width >> told.height;
    while (words >> word) told.fullscreen = told.fullscreen || word == "fullscreen";
    return told;
}

// The first or the last configure the remap client printed; empty before any.
std::string configureLine(const std::string& text, bool last) {
    const size_t at = last ? text.rfind("configure ") : text.find("configure ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

// Rules that give the windows the modes their app_ids name, and one that
// gives a late title fullscreen and maximize-to-edges.
constexpr const char* kModeRules = R"(
[[window_rule]]
match.app_id = "^modes-.*full"
default_fullscreen = true

[[window_rule]]
match.app_id = "^modes-.*edges"
default_maximize_to_edges = true

[[window_rule]]
match.app_id = "^modes-.*max"
default_maximize = true

[[window_rule]]
match.title = "^late modes$"
default_fullscreen = true
default_maximize_to_edges = true
)";

// A window that rules make fullscreen, maximized to the edges or maximized,
// two of them at once or one alone, opens in what its first configure told
// it: the window list, the last configure the client was told and what it
// drew keep the first configure's size and fullscreen state. Fullscreen
// wins over both maximizes, and maximized to the edges over maximized.
TEST_F(WindowRulesLive, AWindowOpensInTheModesItsFirstConfigureAnnounced) {
    reload(std::string(kRules) + kModeRules);
    struct Case {
        const char* appId;
        bool fullscreen;
        bool toEdges;
    };
    const Case cases[] = {
        {"modes-full-edges", true, false},
        {"modes-full-max", true, false},
        {"modes-edges-max", false, true},
        {"modes-full", true, false},
        {"modes-edges", false, true},
        {"modes-max", false, false},
        // Floating ("-float" floats it).
        {"modes-full-edges-float", true, false},
        {"modes-full-max-float", true, false},
        {"modes-full-float", true, false},
    };
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        const std::string out = dir.file(std::string(c.appId) + ".out");
        const pid_t pid = compositor->spawn({REMAP_CLIENT, c.appId}, out);
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf(c.appId)) != nullptr; }));
        const Told first = toldBy(configureLine(test::readFile(out), false));
        ASSERT_EQ(first.fullscreen, c.fullscreen) << configureLine(test::readFile(out), false);
        if (c.fullscreen) {
            EXPECT_EQ(first.width, output.width);
            EXPECT_EQ(first.height, output.height);
        } else {
            EXPECT_GT(first.width, 0);
            EXPECT_GT(first.height, 0);
        }
        // Settled: the client has answered every configure it was sent and
        // drawn at the last one.
        auto settled = [&] {
            const wlr_xdg_surface* base = view->toplevel->base;
            return !base->configure_idle && wl_list_empty(&base->configure_list) &&
                   view->toplevel->current.width == view->toplevel->scheduled.width &&
                   view->toplevel->current.height == view->toplevel->scheduled.height &&
                   view->toplevel->current.fullscreen == view->toplevel->scheduled.fullscreen;
        };
        nlohmann::json entry;
        Told last;
        const bool agrees = compositor->dispatchUntil(
            [&] {
                if (!settled()) return false;
                entry = compositor->windowEntry(view);
                last = toldBy(configureLine(test::readFile(out), true));
                return settled() && last == first && entry.value("fullscreen", !c.fullscreen) == c.fullscreen &&
                       entry.value("maximized_to_edges", !c.toEdges) == c.toEdges &&
                       entry.value("w", 0) == first.width && entry.value("h", 0) == first.height;
            },
            10000);
        EXPECT_TRUE(agrees) << "first " << configureLine(test::readFile(out), false) << ", last "
                            << configureLine(test::readFile(out), true) << "; " << entry.dump();
        compositor->stop(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return viewOf(c.appId) == nullptr; }));
    }
}

// A late title whose rule gives fullscreen and maximize-to-edges goes the
// late rules' way, fullscreen first: the edges that follow end it.
TEST_F(WindowRulesLive, ALateRuleGivingFullscreenAndEdgesLeavesTheWindowMaximizedToTheEdges) {
    reload(std::string(kRules) + kModeRules);
    const std::string out = dir.file("late-modes.out");
    compositor->spawn({BACKGROUND_CLIENT, "late-modes", "late modes"}, out);
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = viewOf("late-modes")) != nullptr; }));
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return view->rules->openingRules.defaultMaximizeToEdges == true; }, 10000));
    // The client is told the usable area, the size of the edges.
    const wlr_box area = compositor->server().outputs.front()->usableArea();
    const std::string told = "configure " + std::to_string(area.width) + " " + std::to_string(area.height);
    nlohmann::json entry;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            entry = compositor->windowEntry(view);
            return entry.value("maximized_to_edges", false) && !entry.value("fullscreen", true) &&
                   configureLine(test::readFile(out), true) == told;
        },
        10000))
        << configureLine(test::readFile(out), true) << "; " << entry.dump();
    EXPECT_FALSE(view->scheduledFullscreen());
}

} // namespace

namespace {

// A rule on the pinned state, the stacking layout on workspace 2 and
// server-side title bars on every window.
constexpr const char* kPinRules = R"([layout]
mode = "scrolling"

[appearance.title_bar]
mode = "forced"

[[window_rule]]
match.is_pinned = true
border_color_focused = "#ff0000ff"
border_width = 8
)";

class PinEnds : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("pins.toml", kPinRules);
        const std::string file = dir.file("pins.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfig(file.c_str()); });
        compositor->declareWorkspaces(2, {{2, LayoutMode::Stacking}});
    }

    View* open() {
        View* view = compositor->openFocused(foot("pins"));
        if (view) compositor->settle(*view);
        return view;
    }

    void act(const std::vector<std::string>& words) {
        const test::ProcessResult reply = compositor->msg(words);
        ASSERT_EQ(reply.status, 0) << reply.out;
        ASSERT_TRUE(compositor->dispatchQueued());
    }

    // The rule's look: its border width and colour.
    static bool pinRuleShows(const View& view) {
        const std::array<float, 4> red{1, 0, 0, 1};
        return view.borderWidth == 8 && view.borderColors[0] == red;
    }
    static bool pinRuleGone(const View& view) {
        const std::array<float, 4> red{1, 0, 0, 1};
        return view.borderWidth != 8 && view.borderColors[0] != red;
    }

    test::TempDir dir{"brivel-pins"};
    std::unique_ptr<LiveCompositor> compositor;
};

// However the pin ends, the rule on the pinned state goes with it.
TEST_F(PinEnds, TheRuleOfThePinGoesWithThePinEveryWayItEnds) {
    struct Way {
        const char* what;
        std::vector<std::vector<std::string>> before; // after the window opened tiled on workspace 1
        std::vector<std::vector<std::string>> end;    // ends the pin
        bool tiledAfter;
    };
    const Way ways[] = {
        {"unpinned onto its tiling workspace", {}, {{"window-toggle-pinned"}}, true},
        {"unpinned onto a stacking workspace", {}, {{"workspace-switch", "2"}, {"window-toggle-pinned"}}, false},
        {"by fullscreen", {}, {{"window-toggle-fullscreen"}}, false},
        {"by tiling the floating pin", {{"window-toggle-floating"}}, {{"window-toggle-floating"}}, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        act({"workspace-switch", "1"});
        View* view = open();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->tiled);
        for (const auto& words : way.before) act(words);
        act({"window-toggle-pinned"});
        ASSERT_TRUE(view->pinned());
        EXPECT_TRUE(pinRuleShows(*view));
        for (const auto& words : way.end) act(words);
        EXPECT_FALSE(view->pinned());
        EXPECT_TRUE(pinRuleGone(*view)) << view->borderWidth;
        EXPECT_FALSE(compositor->windowEntry(view).value("pinned", true));
        if (way.tiledAfter) EXPECT_TRUE(view->tiled);
        view->requestClose();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
    }
}

// The title bar offers the minimize button only while the window can be
// minimized: not while it is pinned, again once the pin ends, also for a
// window whose pin began before it mapped.
TEST_F(PinEnds, ThePinnedWindowsTitleBarOffersNoMinimize) {
    View* view = open();
    ASSERT_NE(view, nullptr);
    act({"window-toggle-floating"});
    ASSERT_TRUE(compositor->settle(*view));
    ASSERT_TRUE(view->ssdFrame);
    const auto& bar = config().appearance.title_bar;
    const std::string shot = compositor->dir().file("pins.ppm");
    // Whether the minimize button's place in the title bar shows anything
    // but the bar's own colour, beside it on the left.
    const auto minimizeDrawn = [&] {
        const wlr_box content{view->layoutX(), view->layoutY(), view->geometryBox().width, view->geometryBox().height};
        const int32_t height = view->titleBarHeight();
        const TitleBarLayout layout = titleBarLayout(content.width, height, bar.button_position, bar.buttons);
        const TitleBarSlot& slot = layout.buttons[size_t(TitleBarButton::Minimize)];
        EXPECT_TRUE(slot.present);
        EXPECT_EQ(compositor->run({"grim", "-t", "ppm", shot}).status, 0);
        const test::Image image = test::readPpm(shot);
        const int y = content.y - height + slot.y + slot.height / 2;
        const uint32_t plain = image.at(content.x + 3, y);
        const uint32_t middle = image.at(content.x + slot.x + slot.width / 2, y);
        return plain != middle;
    };
    const auto minimize = [&] { return compositor->msg({"window-minimize"}).status == 0; };
    EXPECT_TRUE(minimizeDrawn());
    act({"window-toggle-pinned"});
    ASSERT_TRUE(view->pinned());
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_FALSE(minimizeDrawn());
    act({"window-toggle-pinned"});
    ASSERT_FALSE(view->pinned());
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_TRUE(minimizeDrawn());
    EXPECT_TRUE(minimize());
    view->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));

    // Pinned by a rule as it opens, then unpinned.
    ASSERT_EQ(compositor->reloadWith(std::string(kPinRules) +
                                     "\n[[window_rule]]\nmatch.app_id = \"^pins$\"\ndefault_pinned = true\ndefault_floating = true\n"),
              "");
    compositor->declareWorkspaces(2, {{2, LayoutMode::Stacking}});
    view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->pinned() && view->ssdFrame; }));
    act({"window-toggle-pinned"});
    ASSERT_FALSE(view->pinned());
    ASSERT_FALSE(view->tiled);
    ASSERT_TRUE(compositor->settle(*view));
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_TRUE(minimizeDrawn());
}

} // namespace
