// Windows of real clients on the headless server: mapping and focus, typed
// text, the scrolling columns, the control channel's window queries and
// events, screenshots, a window whose geometry begins inside its buffer, and
// a client that breaks the protocol.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "ipc/ipc_events.hpp"
#include "ipc/ipc_server.hpp"
#include "output/output.hpp"
#include "json_text.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "test_pointer.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;

namespace {

void useScrolling() { configStore().config.layout.mode = LayoutMode::Scrolling; }

// foot's own background, which screenshots look for.
constexpr uint32_t kFootBackground = 0x242424;

// foot with a fixed size.
std::vector<std::string> foot(std::vector<std::string> command = {}) {
    std::vector<std::string> argv{"foot", "-o", "main.initial-window-size-pixels=700x500"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// While the session is away (another virtual terminal) the outputs draw no
// frames, and so arrange no workspace; this stands in for such a session
// while it lives, and lets the outputs draw again when it goes.
class FramesHeld {
public:
    explicit FramesHeld(Server& server) : server_(server), replaced_(server.session) {
        away_.active = false;
        server_.session = &away_;
    }
    ~FramesHeld() {
        server_.session = replaced_;
        for (const auto& output : server_.outputs) output->scheduleFullFrame();
    }
    FramesHeld(const FramesHeld&) = delete;
    FramesHeld& operator=(const FramesHeld&) = delete;

private:
    Server& server_;
    wlr_session* replaced_;
    wlr_session away_{};
};

// Whether a workspace of some output waits for its arrangement.
bool anArrangementWaits(Server& server) {
    for (const auto& output : server.outputs) {
        if (!output->workspaceGroup) continue;
        for (size_t i = 0; Workspace* workspace = output->workspaceGroup->workspaceAt(i); ++i)
            if (workspace->arrangePending) return true;
    }
    return false;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "wtype", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>(useScrolling);
    }

    bool waitForMapped(size_t count) {
        return compositor->dispatchUntil([&] { return compositor->mappedViews().size() == count; });
    }

    nlohmann::json query(const std::string& command) {
        test::ProcessResult result = compositor->run({BRIVELWC_BIN, command, "--json"});
        EXPECT_EQ(result.status, 0) << command;
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    // `brivelwc subscribe windows` writing its lines to a file; it is
    // running once the subscription's first answer, the current state, is
    // in, and what the server had queued to tell is told. `eventLines`
    // reads what it wrote so far.
    pid_t subscribeToWindows() {
        const pid_t subscriber =
            compositor->spawn({"sh", "-c", std::string(BRIVELWC_BIN) + " subscribe windows > " + eventsFile()});
        EXPECT_TRUE(compositor->dispatchUntil([&] { return !test::readFile(eventsFile()).empty(); }));
        EXPECT_TRUE(everythingToldIsWritten());
        return subscriber;
    }
    // Until the file's last line is the windows as they are now, and the
    // work queued before has run: no event queued before this can come
    // after it with a state changed since.
    bool everythingToldIsWritten() {
        Server& server = compositor->server();
        return compositor->dispatchUntil([&] {
            const std::vector<std::string> lines = eventLines();
            const std::optional<nlohmann::json> now = server.eventData(kIpcWindowsEvent);
            return server.ipc->queuedBytes() == 0 && !lines.empty() && now &&
                   halvoren::test::parseJson(lines.back())["data"] == *now;
        }) && compositor->dispatchQueued();
    }
    // Until the last event in the file says the window is urgent or not.
    bool toldUrgent(bool urgent) {
        return compositor->dispatchUntil([&] {
            const std::vector<std::string> lines = eventLines();
            if (lines.empty()) return false;
            const nlohmann::json event = halvoren::test::parseJson(lines.back());
            return event["event"] == "windows" && event["data"].size() == 1u && event["data"][0]["urgent"] == urgent;
        });
    }
    std::string eventsFile() { return compositor->dir().file("events"); }
    std::vector<std::string> eventLines() {
        std::istringstream in(test::readFile(eventsFile()));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Windows, TypedTextReachesTheFocusedTerminal) {
    const std::string typed = compositor->dir().file("typed");
    compositor->spawn(foot({"sh", "-c", "while read line; do echo \"$line\" >> " + typed + "; done"}));
    ASSERT_TRUE(waitForMapped(1));
    View* view = compositor->mappedViews().front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    EXPECT_EQ(compositor->server().seat->wlrSeat->keyboard_state.focused_surface, view->rootSurface());

    // wtype's keyboard is the only one: the seat gains its keyboard with it,
    // and the client needs a moment to take it up before the first key. On
    // a busy machine the first keys can come before that: typing again
    // gives a whole line.
    const auto typedWhole = [&] {
        const std::string text = "\n" + test::readFile(typed);
        return text.find("\nhello world\n") != std::string::npos;
    };
    for (int attempt = 0; attempt < 4 && !typedWhole(); ++attempt) {
        EXPECT_EQ(compositor->run({"wtype", "-s", "1500", "hello world", "-k", "Return"}).status, 0);
        compositor->dispatchUntil(typedWhole, 5000);
    }
    EXPECT_TRUE(typedWhole()) << test::readFile(typed);
}

TEST_F(Windows, TwoTerminalsBecomeTwoScrollingColumns) {
    const pid_t first = compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* a = compositor->mappedViews().front();
    Workspace* workspace = a->workspace;
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->mode, LayoutMode::Scrolling);

    // One 700-pixel column of a 1280 x 720 output, gap 8 and border 2: the
    // outer inset is 10, the viewport 1260 wide, and the column is centred.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->geometryBox().height == 700; }));
    workspace->flushArrange();
    EXPECT_EQ(workspace->presentedTiledBox(a).x, 10 + (1260 - 700) / 2);
    EXPECT_EQ(workspace->presentedTiledBox(a).y, 10);

    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(2));
    View* b = compositor->focusedView();
    ASSERT_NE(b, a);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->geometryBox().height == 700; }));

    nlohmann::json windows = query("windows");
    ASSERT_TRUE(windows.is_array());
    ASSERT_EQ(windows.size(), 2u);
    // Most recently focused first: the new terminal, in the column after the first.
    EXPECT_EQ(windows[0]["id"], b->foreignId());
    EXPECT_EQ(windows[0]["column"], 1);
    EXPECT_EQ(windows[1]["column"], 0);
    EXPECT_EQ(windows[0]["focused"], true);
    EXPECT_EQ(windows[1]["focused"], false);
    for (const auto& entry : windows) {
        EXPECT_EQ(entry["app_id"], "foot");
        EXPECT_EQ(entry["workspace"], workspace->id);
        EXPECT_EQ(entry["floating"], false);
        EXPECT_EQ(entry["y"], 10);
        EXPECT_EQ(entry["w"], 700);
        EXPECT_EQ(entry["h"], 700);
    }
    // The strip of 700 + 12 + 700 pixels is wider than the viewport: the
    // focused second column is scrolled into view at the viewport's end.
    const int firstX = windows[1]["x"], secondX = windows[0]["x"];
    EXPECT_EQ(secondX - firstX, 712);
    EXPECT_EQ(secondX + 700, 10 + 1260);

    nlohmann::json focused = query("focused-window");
    EXPECT_EQ(focused["id"], b->foreignId());
    test::ProcessResult row = compositor->run({BRIVELWC_BIN, "focused-window"});
    EXPECT_EQ(row.out, "*foot\tfoot\t[tile 700x700+" + std::to_string(secondX) + "+10]\n");

    // An empty dynamic workspace waits after the occupied one.
    nlohmann::json workspaces = query("workspaces");
    ASSERT_EQ(workspaces.size(), 2u);
    EXPECT_EQ(workspaces[1]["window_count"], 0);
    EXPECT_EQ(workspaces[0]["window_count"], 2);
    EXPECT_EQ(workspaces[0]["layout"], "scrolling");
    EXPECT_EQ(workspaces[0]["focused_window"], b->foreignId());

    // Closing the first terminal leaves one centred column.
    compositor->stop(first);
    ASSERT_TRUE(waitForMapped(1));
    windows = query("windows");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]["column"], 0);
    EXPECT_EQ(windows[0]["x"], 290);
    EXPECT_EQ(compositor->focusedView(), b);
}

TEST_F(Windows, TheFirstColumnSlidesAsideWhenTheSecondOpens) {
    configStore().config.animation.enabled = true;
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* a = compositor->mappedViews().front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->layoutX() == 290; }));
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(2));
    Workspace* workspace = a->workspace;
    // The first column travels from its centred place to the strip's start
    // over several frames and ends where the layout put it.
    bool between = false;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        between = between || (a->layoutX() < 290 && a->layoutX() > a->layoutTargetX());
        return !workspace->layoutMotionActive() && a->layoutX() == a->layoutTargetX() && a->layoutTargetX() < 0;
    }));
    EXPECT_TRUE(between);
    EXPECT_EQ(a->layoutX(), workspace->presentedTiledBox(a).x);
}

TEST_F(Windows, AReloadedLayoutModeRearrangesTheOpenWindows) {
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* a = compositor->mappedViews().front();
    ASSERT_EQ(a->workspace->mode, LayoutMode::Scrolling);

    const std::string file = compositor->dir().path() + "/stacking.toml";
    std::ofstream(file) << "[layout]\nmode = \"stacking\"\n";
    std::string error;
    ConfigReloadResult result = replaceConfig(file, error);
    ASSERT_TRUE(result.applied) << error;
    ASSERT_TRUE(result.effects.workspaceLayout);
    compositor->server().handleConfigReload(result);
    EXPECT_EQ(a->workspace->mode, LayoutMode::Stacking);
    EXPECT_EQ(query("workspaces")[0]["layout"], "stacking");
    EXPECT_EQ(query("windows")[0]["floating"], true);
}

TEST_F(Windows, ClosingTheFocusedWindowFocusesItsNeighbour) {
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* a = compositor->mappedViews().front();
    const pid_t second = compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(2));
    ASSERT_NE(compositor->focusedView(), a);
    compositor->stop(second);
    ASSERT_TRUE(waitForMapped(1));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == a; }));
    EXPECT_EQ(query("focused-window")["column"], 0);
}

TEST_F(Windows, DecorationModesFollowTheClientsRequest) {
    // foot asks for server-side decorations unless told to draw its own.
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* serverSide = compositor->mappedViews().front();
    compositor->spawn({"foot", "-o", "csd.preferred=client"});
    ASSERT_TRUE(waitForMapped(2));
    View* clientSide = compositor->focusedView();
    ASSERT_NE(clientSide, serverSide);
    EXPECT_EQ(serverSide->xdgDecorationPreference, std::optional<bool>(true));
    EXPECT_EQ(clientSide->xdgDecorationPreference, std::optional<bool>(false));
}

TEST_F(Windows, AScreenshotShowsTheWindowWhereTheLayoutPutsIt) {
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* view = compositor->mappedViews().front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().height == 700; }));
    const std::string shot = compositor->dir().file("shot.ppm");
    // The terminal's first frame may still be on its way; look until it shows.
    Image image;
    const bool shown = compositor->dispatchUntil([&] {
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return false;
        image = readPpm(shot);
        return image.width == 1280 && image.at(640, 360) == kFootBackground;
    });
    ASSERT_TRUE(shown);
    // Inside the column (x 290 to 989, y 10 to 709) the terminal; beside it
    // the black backdrop.
    EXPECT_EQ(image.at(300, 300), kFootBackground);
    EXPECT_EQ(image.at(985, 705), kFootBackground);
    EXPECT_EQ(image.at(280, 360), 0x000000u);
    EXPECT_EQ(image.at(1000, 360), 0x000000u);
    EXPECT_EQ(image.at(640, 5), 0x000000u);
}

// The client is stopped, so that no commit of its own is told between the
// changes; a change told before the burst and one after it mark where the
// burst's events begin and end.
TEST_F(Windows, ABurstOfChangesIsOneWindowsEvent) {
    const pid_t client = compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* view = compositor->mappedViews().front();
    Server& server = compositor->server();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !anArrangementWaits(server); }));
    const pid_t subscriber = subscribeToWindows();
    ASSERT_EQ(::kill(client, SIGSTOP), 0);

    view->setUrgent(true);
    ASSERT_TRUE(toldUrgent(true));
    const size_t before = eventLines().size();
    // A thousand changes within one pass of the loop, ending not urgent.
    for (int i = 0; i < 1001; ++i) view->setUrgent(i % 2 == 1);
    ASSERT_TRUE(toldUrgent(false));
    view->setUrgent(true);
    ASSERT_TRUE(toldUrgent(true));

    const std::vector<std::string> after = eventLines();
    ASSERT_EQ(after.size(), before + 2);
    nlohmann::json event = halvoren::test::parseJson(after[before]);
    EXPECT_EQ(event["event"], "windows");
    ASSERT_EQ(event["data"].size(), 1u);
    EXPECT_EQ(event["data"][0]["urgent"], false);
    ::kill(client, SIGCONT);
    compositor->stop(subscriber);
}

// Every kind of change of a window's state tells the subscribers of the
// windows event, once: the minimize, the floating, the pin (of a floating
// window, and of a tiled one, which its end tiles again unless its workspace
// stacks its windows), a state the window keeps, its workspace. The client is stopped throughout, so that no commit
// of its own sends the event in the change's place, and the frames are held
// while a change is made and told, so that the arrangement that follows a
// change of the layout, which tells the subscribers too, cannot either. A
// change of the urgency before and after each marks where its events begin
// and end.
TEST_F(Windows, EachKindOfStateChangeSendsAWindowsEventThatShowsIt) {
    const pid_t client = compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* view = compositor->mappedViews().front();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !anArrangementWaits(compositor->server()); }));
    const std::string home = view->workspace->id;

    const pid_t subscriber = subscribeToWindows();
    ASSERT_EQ(::kill(client, SIGSTOP), 0);

    using Entry = nlohmann::json;
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<bool(const Entry&)> shows;
        // Done and told before the change.
        std::function<void()> before = {};
    };
    const auto is = [](std::vector<std::pair<const char*, bool>> fields) {
        return [fields](const Entry& entry) {
            return std::ranges::all_of(fields, [&](const auto& field) { return entry[field.first] == field.second; });
        };
    };
    const Change changes[] = {
        {"urgency", [&] { view->setUrgent(!view->urgent); },
         [&](const Entry& entry) { return entry["urgent"] == view->urgent; }},
        // Without the focus, whose move away from a minimized window is
        // told too.
        {"minimized", [&] { view->setMinimized(true); }, is({{"minimized", true}}),
         [&] {
             view->workspace->setFocusedView(nullptr);
             compositor->server().focusManager->clearKeyboardFocus();
         }},
        {"restored", [&] { view->setMinimized(false); }, is({{"minimized", false}})},
        {"floated", [&] { view->setFloating(true, View::Focus::Keep); }, is({{"floating", true}})},
        {"pinned", [&] { view->setPinned(true, View::Focus::Keep); }, is({{"pinned", true}})},
        {"unpinned", [&] { view->setPinned(false, View::Focus::Keep); }, is({{"pinned", false}, {"floating", true}})},
        {"tiled", [&] { view->setFloating(false, View::Focus::Keep); }, is({{"floating", false}})},
        {"pinned from its tile", [&] { view->setPinned(true, View::Focus::Keep); },
         is({{"pinned", true}, {"floating", true}})},
        {"unpinned into its tile", [&] { view->setPinned(false, View::Focus::Keep); },
         is({{"pinned", false}, {"floating", false}})},
        // Pinned from its tile again, on a workspace that then takes up the
        // stacking layout: the end of the pin leaves it floating there.
        {"unpinned onto a stacking workspace", [&] { view->setPinned(false, View::Focus::Keep); },
         is({{"pinned", false}, {"floating", true}}),
         [&] {
             view->setPinned(true, View::Focus::Keep);
             view->workspace->overrideLayoutMode(LayoutMode::Stacking);
         }},
        // Floating, moved without an animation.
        {"moved", [&] { ASSERT_TRUE(view->moveFloatingBy(40, 30)); },
         [&](const Entry& entry) {
             return entry["x"] == view->layoutTargetX() && entry["y"] == view->layoutTargetY();
         }},
        {"maximized to its edges", [&] { view->setMaximizedToEdges(true, View::Transition::Instant); },
         is({{"maximized_to_edges", true}})},
        {"moved to another workspace",
         [&] {
             Workspace* next = view->workspace->group->workspaceAt(view->workspace->index + 1);
             ASSERT_NE(next, nullptr);
             view->moveToWorkspace(next, true);
         },
         [&](const Entry& entry) {
             const Entry& field = entry["workspace"];
             return field.is_string() && field != home && field != "";
         }},
    };
    Server& server = compositor->server();
    // The newest event shows one window as `shows` wants it.
    const auto lastShows = [&](size_t after, const std::function<bool(const Entry&)>& shows) {
        const std::vector<std::string> now = eventLines();
        if (now.size() <= after) return false;
        const nlohmann::json event = halvoren::test::parseJson(now.back());
        return event["event"] == "windows" && event["data"].size() == 1u && shows(event["data"][0]);
    };
    // A change of the urgency, told: the number of lines once it is.
    const auto mark = [&] {
        const size_t before = eventLines().size();
        const bool urgent = !view->urgent;
        view->setUrgent(urgent);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return lastShows(before, is({{"urgent", urgent}})); }, 10000));
        return eventLines().size();
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        if (change.before) change.before();
        // What the last change left to arrange is arranged, and told, first.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !anArrangementWaits(server); }));
        ASSERT_TRUE(everythingToldIsWritten());
        const size_t before = mark();
        const FramesHeld held(server);
        change.make();
        EXPECT_TRUE(compositor->dispatchUntil([&] { return lastShows(before, change.shows); }, 10000));
        const size_t told = eventLines().size();
        EXPECT_EQ(told, before + 1);
        EXPECT_EQ(mark(), told + 1);
    }
    ::kill(client, SIGCONT);
    compositor->stop(subscriber);
}

TEST_F(Windows, AClientThatBreaksTheProtocolIsDisconnectedAndTheOthersStay) {
    compositor->spawn(foot());
    ASSERT_TRUE(waitForMapped(1));
    View* view = compositor->mappedViews().front();
    const wlr_box before = view->geometryBox();

    test::ProcessResult garbage = compositor->run({GARBAGE_CLIENT});
    EXPECT_EQ(garbage.status, 0) << garbage.out;
    EXPECT_NE(garbage.out.find("error "), std::string::npos);

    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_EQ(compositor->mappedViews().size(), 1u);
    EXPECT_EQ(compositor->mappedViews().front(), view);
    EXPECT_EQ(view->geometryBox().width, before.width);
    EXPECT_EQ(compositor->focusedView(), view);
    // The compositor still serves new clients.
    compositor->spawn(foot());
    EXPECT_TRUE(waitForMapped(2));
}

// Where the scene draws the buffer of the window's root surface, in layout
// coordinates; none while it is not in the scene.
std::optional<std::pair<int, int>> rootBufferAt(const View& view) {
    struct Found {
        wlr_surface* surface;
        int x, y;
        bool found;
    } root{view.rootSurface(), 0, 0, false};
    wlr_scene_node_for_each_buffer(
        &view.rootTree->node,
        [](wlr_scene_buffer* buffer, int, int, void* data) {
            auto* state = static_cast<Found*>(data);
            wlr_scene_surface* shown = wlr_scene_surface_try_from_buffer(buffer);
            if (state->found || !shown || shown->surface != state->surface) return;
            state->found = wlr_scene_node_coords(&buffer->node, &state->x, &state->y);
        },
        &root);
    if (!root.found) return std::nullopt;
    return std::pair{root.x, root.y};
}

// Floating windows with title bars where the client leaves them to the
// compositor, and an in-process mouse that drags them by it.
// A client that draws its own shadow begins its window geometry inside its
// buffer. The window is drawn with the geometry where the layout puts the
// window, and its menu, placed from the geometry, slides just far enough to
// stay on the output.
TEST(ShadowedWindows, TheGeometryLiesWhereTheWindowIsAndItsMenuStaysOnTheOutput) {
    LiveCompositor compositor([] { configStore().config.layout.mode = LayoutMode::Stacking; });
    constexpr int kMargin = 20;
    const std::string out = compositor.dir().file("menu");
    compositor.spawn({MENU_CLIENT, "shadowed", std::to_string(kMargin)}, out);
    View* view = nullptr;
    ASSERT_TRUE(compositor.dispatchUntil([&] {
        view = compositor.mappedView("shadowed");
        return view && test::readFile(out) == "mapped\n";
    }));
    ASSERT_TRUE(compositor.dispatchUntil([&] {
        const wlr_box geometry = view->geometryBox();
        return geometry.x == kMargin && geometry.y == kMargin && geometry.width == 400;
    }));
    const int x = view->layoutTargetX(), y = view->layoutTargetY();

    // The buffer begins the margin before the geometry.
    const std::optional<std::pair<int, int>> root = rootBufferAt(*view);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->first, x - kMargin);
    EXPECT_EQ(root->second, y - kMargin);

    // The 1000 wide menu at (20, 20) of the geometry would pass the right
    // edge of the output.
    ASSERT_FALSE(wl_list_empty(&view->toplevel->base->popups));
    wlr_xdg_popup* menu = wl_container_of(view->toplevel->base->popups.prev, menu, link);
    auto* tree = static_cast<wlr_scene_tree*>(menu->base->data);
    ASSERT_NE(tree, nullptr);
    const wlr_box output = compositor.server().outputs.front()->layoutBox();
    ASSERT_GT(x + 20 + 1000, output.x + output.width);
    int mx = 0, my = 0;
    ASSERT_TRUE(wlr_scene_node_coords(&tree->node, &mx, &my));
    EXPECT_EQ(mx + 1000, output.x + output.width);
    EXPECT_EQ(my, y + 20);
}

class FloatingWindows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"foot", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([] {
            Config& cfg = configStore().config;
            cfg.layout.mode = LayoutMode::Stacking;
            cfg.appearance.title_bar.mode = TitleBarMode::Negotiated;
        });
        mouse = std::make_unique<test::TestPointer>(compositor->server(), "test mouse");
    }
    void TearDown() override {
        mouse.reset();
        compositor.reset();
    }

    View* open(const std::string& appId, const std::string& decorations) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "csd.preferred=" + decorations, "-o",
                                        "main.initial-window-size-pixels=500x400"});
    }
    Cursor& cursor() { return *compositor->server().cursor; }

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<test::TestPointer> mouse;
};

TEST_F(FloatingWindows, TheEntrySaysWhetherTheWindowHasATitleBar) {
    View* framed = open("qw-framed", "server");
    View* own = open("qw-own", "client");
    ASSERT_TRUE(framed && own);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return framed->titleBarHeight() > 0; }));
    EXPECT_EQ(compositor->windowEntry(framed)["title_bar"], true);
    EXPECT_EQ(own->titleBarHeight(), 0);
    EXPECT_EQ(compositor->windowEntry(own)["title_bar"], false);
}

// While the pointer carries a floating window (the main modifier held) the
// entry names the place it is drawn at, where the pointer has it: the
// geometry origin as everywhere else, also for a client whose geometry
// starts inside its buffer (the one with a margin of its own).
TEST_F(FloatingWindows, ADraggedWindowIsReportedWhereThePointerHasIt) {
    test::TestKeyboard keyboard(compositor->server(), "test keyboard");
    constexpr int kInset = 20;
    struct Case {
        const char* name;
        std::function<View*()> open;
        int inset; // where the geometry begins in the root surface's buffer, when known
    };
    const Case cases[] = {
        {"server-side decorations", [&] { return open("qw-server", "server"); }, -1},
        {"client-side decorations", [&] { return open("qw-client", "client"); }, -1},
        {"a margin of its own",
         [&] {
             return compositor->openFocused(
                 {OWN_SIZE_CLIENT, "qw-inset", "2040c0", "500", "400", "inset=" + std::to_string(kInset)});
         },
         kInset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View* view = c.open();
        ASSERT_TRUE(view);
        ASSERT_FALSE(view->tiled);
        ASSERT_TRUE(compositor->settle(*view));
        if (c.inset >= 0) ASSERT_EQ(view->geometryBox().x, c.inset);
        // Pressed this far into the window, the pointer holds it there.
        constexpr int kHold = 100;
        cursor().warpTo(view->layoutTargetX() + kHold, view->layoutTargetY() + kHold);
        keyboard.key(KEY_LEFTMETA, true);
        mouse->button(BTN_LEFT, true);
        ASSERT_TRUE(cursor().isDraggingView(view));
        for (int step = 0; step < 2; ++step) {
            for (int i = 0; i < 10; ++i) mouse->move(8, 5);
            const int x = static_cast<int>(cursor().wlrCursor->x) - kHold;
            const int y = static_cast<int>(cursor().wlrCursor->y) - kHold;
            const nlohmann::json entry = compositor->windowEntry(view);
            ASSERT_TRUE(cursor().isDraggingView(view));
            EXPECT_EQ(entry["x"], x);
            EXPECT_EQ(entry["y"], y);
            // The window is drawn there: its buffer begins the geometry's
            // offset before it.
            const std::optional<std::pair<int, int>> buffer = rootBufferAt(*view);
            ASSERT_TRUE(buffer);
            const wlr_box geometry = view->geometryBox();
            EXPECT_EQ(buffer->first + geometry.x, x);
            EXPECT_EQ(buffer->second + geometry.y, y);
            if (c.inset >= 0) EXPECT_EQ(buffer->first + c.inset, x);
        }
        mouse->button(BTN_LEFT, false);
        keyboard.key(KEY_LEFTMETA, false);
        ASSERT_TRUE(cursor().isPassthrough());
        const nlohmann::json entry = compositor->windowEntry(view);
        EXPECT_EQ(entry["x"], view->layoutTargetX());
        EXPECT_EQ(entry["y"], view->layoutTargetY());
    }
}

} // namespace
