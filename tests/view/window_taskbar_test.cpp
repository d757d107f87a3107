// Taskbars and launches with real clients: wlrctl over the wlr
// foreign-toplevel protocol, grim through the ext toplevel list, and
// programs started by `brivelwc msg spawn` with their launch tokens.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_xdg_activation_v1.h>
}

#include "live_compositor.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

std::vector<std::string> foot(const std::string& appId) {
    return {"foot", "-a", appId, "-o", "main.initial-window-size-pixels=700x500"};
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of NAME in `env` output; empty when absent.
std::string variable(const std::string& env, const std::string& name) {
    std::istringstream lines(env);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(name + "=")) return line.substr(name.size() + 1);
    return {};
}

class Taskbars : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "wlrctl"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    }

    View* viewOf(const std::string& appId) { return compositor->mappedView(appId); }

    View* waitFor(const std::string& appId) {
        View* found = nullptr;
        compositor->dispatchUntil([&] { return (found = viewOf(appId)) != nullptr; });
        return found;
    }

    View* open(const std::string& appId) {
        compositor->spawn(foot(appId));
        return waitFor(appId);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Taskbars, WlrctlListsFocusesAndClosesWindows) {
    View* alpha = open("alpha");
    View* beta = open("beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == beta; }));

    const test::ProcessResult list = compositor->run({"wlrctl", "toplevel", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("alpha"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("beta"), std::string::npos) << list.out;

    EXPECT_EQ(compositor->run({"wlrctl", "toplevel", "focus", "app_id:alpha"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == alpha; }));

    EXPECT_EQ(compositor->run({"wlrctl", "toplevel", "close", "app_id:beta"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return viewOf("beta") == nullptr; }));
    EXPECT_NE(viewOf("alpha"), nullptr);
}

// With the pointer following focus, a taskbar's activation brings the
// pointer to the window; while the overview is open the pointer stays where
// the user has it, as it does for the focus actions.
TEST_F(Taskbars, ATaskbarActivationMovesThePointerOnlyOutsideTheOverview) {
    configStore().config.input.cursor.followsFocus = true;
    View* alpha = open("alpha");
    View* beta = open("beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == beta; }));
    Cursor& cursor = *compositor->server().cursor;
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    const double parkX = output.x + 5.0, parkY = output.y + 5.0;

    struct Case {
        const char* what;
        bool overview;
        View* target;
    };
    const Case cases[] = {{"in the overview", true, alpha}, {"outside it", false, beta}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.overview) {
            ASSERT_EQ(compositor->msg({"overview-open"}).status, 0);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().overview->isOpen(); }));
        }
        cursor.warpTo(parkX, parkY);
        const std::string appId = c.target->appId();
        ASSERT_EQ(compositor->run({"wlrctl", "toplevel", "focus", "app_id:" + appId}).status, 0);
        // The open overview keeps the keyboard: the window only looks activated.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return c.target->foreignActivated(); }));
        const bool parked = cursor.wlrCursor->x == parkX && cursor.wlrCursor->y == parkY;
        EXPECT_EQ(parked, c.overview) << cursor.wlrCursor->x << "," << cursor.wlrCursor->y;
        if (c.overview) {
            ASSERT_EQ(compositor->msg({"overview-close"}).status, 0);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->server().overview->isOpen(); }));
        }
    }
}

// grim looks the window up in the ext toplevel list by its identifier
// (capturing it is another matter: only the lookup is checked here).
TEST_F(Taskbars, TheExtToplevelListCarriesEveryWindow) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    View* gamma = open("gamma");
    ASSERT_NE(gamma, nullptr);
    ASSERT_FALSE(gamma->foreignId().empty());
    const std::string shot = compositor->dir().file("gamma.png");
    auto grim = [&](const std::string& id) {
        return compositor->run({"sh", "-c", "grim -T '" + id + "' '" + shot + "' 2>&1"});
    };
    const test::ProcessResult known = grim(gamma->foreignId());
    EXPECT_EQ(known.out.find("cannot find toplevel"), std::string::npos) << known.out;
    const test::ProcessResult unknown = grim("no-such-window");
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.out.find("cannot find toplevel"), std::string::npos) << unknown.out;
}

TEST_F(Taskbars, ALaunchedWindowOpensOnTheWorkspaceOfItsLaunch) {
    ASSERT_NE(open("anchor"), nullptr);
    Workspace* origin = viewOf("anchor")->workspace;
    ASSERT_NE(origin, nullptr);
    WorkspaceGroup& group = *origin->group;
    Workspace* elsewhere = group.appendWorkspace("2", false, group.layoutForSlot("2", false, 1));
    ASSERT_NE(elsewhere, nullptr);

    // The program waits a moment, so the user has moved on before it maps.
    const std::string envFile = compositor->dir().file("launch.env");
    const std::string command = "env > " + envFile + "; sleep 1; exec foot -a late";
    const test::ProcessResult spawned = compositor->run({BRIVELWC_BIN, "msg", "spawn", "sh", "-c", command});
    ASSERT_EQ(spawned.status, 0) << spawned.out << spawned.err;
    group.activate(elsewhere, false);

    View* late = waitFor("late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->workspace, origin);
    EXPECT_NE(compositor->focusedView(), late);

    const std::string env = readText(envFile);
    const std::string token = variable(env, "XDG_ACTIVATION_TOKEN");
    EXPECT_FALSE(token.empty()) << env;
    EXPECT_EQ(variable(env, "BRIVEL_LAUNCH_TOKEN"), token);
    EXPECT_EQ(variable(env, "DESKTOP_STARTUP_ID"), token);
}

TEST_F(Taskbars, AWindowLaunchedWhereTheUserLooksTakesFocus) {
    ASSERT_NE(open("first"), nullptr);
    const test::ProcessResult spawned = compositor->run(
        {BRIVELWC_BIN, "msg", "spawn", "foot", "-a", "now", "-o", "main.initial-window-size-pixels=700x500"});
    ASSERT_EQ(spawned.status, 0) << spawned.out << spawned.err;
    View* now = waitFor("now");
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == now; }));
    EXPECT_FALSE(now->urgent);
}

} // namespace

namespace {

// A window asks to be activated with a token no input event backs: it is
// marked urgent, unless the configuration lets such requests focus.
TEST(Activation, AnUnbackedRequestMarksUrgentUnlessFocusOnActivateIsOn) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    for (const bool focusOnActivate : {false, true}) {
        LiveCompositor compositor([focusOnActivate] {
            configStore().config.layout.mode = LayoutMode::Scrolling;
            configStore().config.general.focus_on_activate = focusOnActivate;
        });
        auto viewOf = [&](const std::string& appId) { return compositor.mappedView(appId); };
        compositor.spawn({SIZED_CLIENT, "asker", "100", "100", "0", "0", "activate"});
        ASSERT_TRUE(compositor.dispatchUntil([&] { return viewOf("asker") != nullptr; }));
        View* asker = viewOf("asker");
        // It asks only once the new window has taken the focus from it, and
        // then at once: between two looks here.
        ASSERT_FALSE(asker->urgent);
        compositor.spawn(foot("busy"));
        ASSERT_TRUE(compositor.dispatchUntil(
            [&] { return viewOf("busy") && (focusOnActivate || compositor.focusedView() == viewOf("busy")); }));
        if (focusOnActivate) {
            EXPECT_TRUE(compositor.dispatchUntil([&] { return compositor.focusedView() == asker; }, 10000));
            EXPECT_FALSE(asker->urgent);
        } else {
            EXPECT_TRUE(compositor.dispatchUntil([&] { return asker->urgent; }, 10000));
            EXPECT_EQ(compositor.focusedView(), viewOf("busy"));
        }
    }
}

} // namespace

namespace {

size_t liveTokens(Server& server) { return static_cast<size_t>(wl_list_length(&server.xdgActivation->tokens)); }

// A launch token that no window claims expires and is dropped; one that a
// launched control request carries is retired at once.
TEST(LaunchTokens, AreRetired) {
    LiveCompositor compositor;
    Server& server = compositor.server();
    ASSERT_NE(server.xdgActivation, nullptr);
    server.xdgActivation->token_timeout_msec = 500;
    const test::ProcessResult sleeper = compositor.run({BRIVELWC_BIN, "msg", "spawn", "sleep", "5"});
    ASSERT_EQ(sleeper.status, 0) << sleeper.err;
    EXPECT_EQ(liveTokens(server), 1u);
    EXPECT_TRUE(compositor.dispatchUntil([&] { return liveTokens(server) == 0; }, 10000));

    server.xdgActivation->token_timeout_msec = 60000;
    // The launched shell becomes the client, so the request comes from the launched process.
    const test::ProcessResult asker =
        compositor.run({BRIVELWC_BIN, "msg", "spawn", "exec", BRIVELWC_BIN, "workspaces"});
    ASSERT_EQ(asker.status, 0) << asker.err;
    EXPECT_TRUE(compositor.dispatchUntil([&] { return liveTokens(server) == 0; }, 10000));
}

} // namespace
