// Window rules on real terminals: where and how a window opens by its
// app_id, rules a reload brings to open windows, and settings that hold
// only while a window is alone in its layout.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "live_compositor.hpp"

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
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

    void reload(const std::string& text) {
        dir.write("next.toml", text);
        std::string error;
        ConfigReloadResult result = replaceConfig(dir.file("next.toml"), error);
        ASSERT_TRUE(result.applied) << error;
        compositor->server().handleConfigReload(result);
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
        {"floater",
         [](View& v) { return !v.tiled && v.geometryBox().width == 640 && v.geometryBox().height == 420; },
         "floats at 640x420"},
        {"third",
         [](View& v) { return v.workspace && !v.workspace->active; },
         "opens on workspace 3, which stays in the background"},
        {"dim", [](View& v) { return v.ruleOpacity() == 0.5; }, "is drawn at half opacity"},
        {"pinme", [](View& v) { return v.pinned && !v.tiled; }, "is pinned"},
    };
    // Workspace 3 exists for the rule that names it.
    WorkspaceGroup* group = open("plain-first")->workspace ? &viewOf("plain-first")->workspace->group : nullptr;
    ASSERT_NE(group, nullptr);
    while (group->workspaces.size() < 3) {
        const std::string name = std::to_string(group->workspaces.size() + 1);
        ASSERT_NE(group->appendWorkspace(name, false, group->layoutForSlot(name, false, group->workspaces.size())), nullptr);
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

} // namespace
