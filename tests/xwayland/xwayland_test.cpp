// Xwayland with real X11 programs against the server in this process.
// Xwayland starts with the first X11 client and takes a while under software
// rendering: every wait polls with a generous deadline.

#include <algorithm>
#include <array>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <format>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/scene.hpp"

#include "scene/capture_exclusion.h"

#include "xwayland/wlr_xwayland.hpp"

extern "C" {
#include <wlr/interfaces/wlr_pointer.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/util/edges.h>
}

#include "config/animation_curve.hpp"
#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "eis/eis.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "input/seat.hpp"
#include "live_compositor.hpp"
#include "output/output.hpp"
#include "ppm_image.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "test_pointer.hpp"
#include "text_patterns.hpp"
#include "ui/quit_confirm.hpp"
#include "view/surface_effects.hpp"
#include "layout/layout.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

using test::LiveCompositor;
constexpr int kStartMs = 60000;

bool havePrograms(const std::vector<std::string>& names, std::string& missing) {
    for (const std::string& name : names)
        if (!test::haveProgram(name)) {
            missing = name;
            return false;
        }
    return true;
}

// Whether a scene node is, or holds, a buffer node with a buffer.
bool holdsBuffer(wlr_scene_node* node) {
    if (!node) return false;
    if (node->type == WLR_SCENE_NODE_BUFFER) return wlr_scene_buffer_from_node(node)->buffer != nullptr;
    if (node->type != WLR_SCENE_NODE_TREE) return false;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) if (holdsBuffer(child)) return true;
    return false;
}

// The Xwayland process serving a display: its command line starts with the
// program and the display name.
pid_t xwaylandProcess(const std::string& display) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = test::readFile(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find("Xwayland " + display + " ") != std::string::npos) return std::stoi(name);
    }
    return 0;
}

// The places an X11 client was told, from the lines "configure X Y W H" of
// the in-tree client.
std::vector<std::array<int, 4>> toldBoxes(const std::string& log) {
    std::vector<std::array<int, 4>> boxes;
    std::istringstream lines(test::readFile(log));
    for (std::string line; std::getline(lines, line);) {
        std::array<int, 4> box{};
        if (std::sscanf(line.c_str(), "configure %d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4)
            boxes.push_back(box);
    }
    return boxes;
}

// Whether the in-tree client has heard the last place the window manager
// gave its window: every configure sent before has reached it.
bool toldWhatWasSent(const std::string& log, const View* view) {
    const std::vector<std::array<int, 4>> told = toldBoxes(log);
    const wlr_xwayland_surface* x = view->xwaylandSurface;
    return x && !told.empty() && told.back() == std::array<int, 4>{x->x, x->y, x->width, x->height};
}

class XwaylandClients : public ::testing::Test {
protected:
    void start(const std::function<void()>& prepare = {}) {
        std::string missing;
        if (!havePrograms({"Xwayland", "xterm", "xdotool"}, missing)) GTEST_SKIP() << missing << " is not installed";
        compositor = std::make_unique<LiveCompositor>(prepare);
        ASSERT_NE(compositor->server().xwayland, nullptr);
        keyboard = std::make_unique<test::TestKeyboard>(compositor->server(), "user keyboard");
    }

    void TearDown() override {
        keyboard.reset();
        compositor.reset();
    }

    // XTEST input reaches the compositor through its input emulation server,
    // which asks the user first.
    bool consentAsked() const {
        const QuitConfirm* prompt = compositor->server().quitConfirm.get();
        return prompt && prompt->shown() && prompt->kind() == QuitConfirm::Kind::InputEmulation;
    }
    void allowIfAsked() {
        if (consentAsked()) keyboard->tap(KEY_ENTER);
    }
    // xdotool with the user's consent given when it is asked for.
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        compositor->run(args);
        compositor->dispatchUntil([&] { return consentAsked(); }, 300);
        allowIfAsked();
    }

    // The mapped X11 window of a class, or null.
    View* x11Window(const std::string& appClass) {
        for (View* view : compositor->mappedViews())
            if (view->xwaylandSurface && view->appId() && appClass == view->appId()) return view;
        return nullptr;
    }

    View* waitForWindow(const std::string& appClass) {
        View* found = nullptr;
        compositor->dispatchUntil([&] { return (found = x11Window(appClass)) != nullptr; }, kStartMs);
        return found;
    }

    // xterm running a shell command, with its class set.
    pid_t xterm(const std::string& appClass, const std::string& command, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{"xterm", "-class", appClass};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.insert(argv.end(), {"-e", "sh", "-c", command});
        return compositor->spawn(argv);
    }

    // An idle xterm of the class, once it is mapped; null when it did not map.
    View* openXterm(const std::string& appClass) {
        xterm(appClass, "sleep 120");
        return waitForWindow(appClass);
    }

    bool waitForFile(const std::string& path, const std::string& content, int timeoutMs = 30000) {
        return compositor->dispatchUntil([&] { return test::readFile(path) == content; }, timeoutMs);
    }

    // Whether an override-redirect X11 window (a menu, a popup) has the keyboard.
    bool popupHasKeyboard() {
        wlr_surface* focused = compositor->server().seatFocusedSurface();
        wlr_xwayland_surface* x = focused ? wlr_xwayland_surface_try_from_wlr_surface(focused) : nullptr;
        return x && x->override_redirect;
    }

    // The first shown unmanaged X11 window's tree, or null.
    wlr_scene_node* shownUnmanaged() {
        wlr_scene_node* child;
        wl_list_for_each(child, &compositor->server().unmanagedTree->children, link) if (child->enabled) return child;
        return nullptr;
    }

    test::Image screenshot() {
        const std::string shot = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return {};
        return test::readPpm(shot);
    }

    test::TempDir dir{"brivel-xwayland"};
    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<test::TestKeyboard> keyboard;
};

TEST_F(XwaylandClients, XtermMapsAsAnX11WindowAndTakesTypedKeys) {
    start();
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    EXPECT_STREQ(display, compositor->server().xwayland->displayName());

    const std::string typed = dir.file("typed");
    const pid_t terminal = xterm("BrivelTyping", "read l; echo \"$l\" > " + typed);
    View* view = waitForWindow("BrivelTyping");
    ASSERT_NE(view, nullptr) << "xterm did not map";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));

    const test::ProcessResult listed = compositor->run({BRIVELWC_BIN, "windows", "--json"});
    ASSERT_EQ(listed.status, 0);
    const nlohmann::json windows = nlohmann::json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(windows.is_array()) << listed.out;
    bool seen = false;
    for (const nlohmann::json& entry : windows)
        if (entry.value("app_id", "") == "BrivelTyping") {
            seen = true;
            EXPECT_EQ(entry.value("xwayland", false), true);
        }
    EXPECT_TRUE(seen) << listed.out;

    // XTEST goes through the emulation server: the first keys raise the
    // consent question for the X11 program, and nothing is typed before the
    // user allows it.
    compositor->run({"xdotool", "type", "--delay", "20", "early"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return consentAsked(); }));
    EXPECT_EQ(compositor->server().pendingEmulationApp, "xdotool");
    // Only the Xwayland server started here may emulate input: it holds the
    // other end of the Wayland connection made for it; X11 clients and the
    // compositor itself do not.
    const Xwayland& x = *compositor->server().xwayland;
    EXPECT_TRUE(x.authenticateInputPeer(xwaylandProcess(display)));
    EXPECT_FALSE(x.authenticateInputPeer(getpid()));
    EXPECT_FALSE(x.authenticateInputPeer(terminal));
    EXPECT_FALSE(x.authenticateInputPeer(0));
    // Unanswered, the emulation client has no seat (the server makes it at
    // the answer, at once): no device of it could carry a key. It has no
    // connection either, so there is no round trip with it to wait for.
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_TRUE(consentAsked());
    EXPECT_FALSE(compositor->server().grantedEmulationApps.contains("xdotool"));
    EXPECT_TRUE(std::ranges::none_of(compositor->server().keyboards, [](const auto& k) {
        return EisInput::ownsDevice(&k->wlrKeyboard->base);
    }));
    EXPECT_EQ(test::readFile(typed), "");
    keyboard->tap(KEY_ENTER);
    EXPECT_FALSE(consentAsked());

    // The shell may not read yet when the first keys arrive: type until it has.
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            xdotool({"type", "--delay", "20", "xhello"});
            xdotool({"key", "Return"});
            return compositor->dispatchUntil([&] { return !test::readFile(typed).empty(); }, 3000);
        },
        30000));
    EXPECT_THAT(test::readFile(typed), ::testing::EndsWith("hello\n"));
}

TEST_F(XwaylandClients, TheXwaylandServerIsPointedAtTheEmulationSocketOnlyWhileItRuns) {
    setenv("LIBEI_SOCKET", "before", 1);
    start();
    const int fd = compositor->server().eisInput->socketFd();
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(getenv("LIBEI_SOCKET"), std::format("/proc/{}/fd/{}", getpid(), fd).c_str());
    EXPECT_TRUE(compositor->server().xwayland->setInputSocket(fd + 1)) << "a second call changes nothing";
    EXPECT_STREQ(getenv("LIBEI_SOCKET"), std::format("/proc/{}/fd/{}", getpid(), fd).c_str());
    TearDown();
    EXPECT_STREQ(getenv("LIBEI_SOCKET"), "before");
    unsetenv("LIBEI_SOCKET");
}

TEST_F(XwaylandClients, AnX11ProgramRefusedInputEmulationTypesNothing) {
    start();
    const std::string typed = dir.file("typed");
    xterm("BrivelRefused", "read l; echo \"$l\" > " + typed);
    View* view = waitForWindow("BrivelRefused");
    ASSERT_NE(view, nullptr) << "xterm did not map";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));

    compositor->run({"xdotool", "type", "refused"});
    compositor->run({"xdotool", "key", "Return"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return consentAsked(); }));
    keyboard->tap(KEY_ESC);
    EXPECT_FALSE(consentAsked());
    EXPECT_TRUE(compositor->server().deniedEmulationApps.contains("xdotool"));

    // The refusal holds for the program: it is not asked again and its keys
    // never reach the window, while the user's own keys do.
    compositor->run({"xdotool", "type", "again"});
    compositor->run({"xdotool", "key", "Return"});
    // Xwayland took xdotool's keys before the user's below: into the window
    // they would come first, and the line read is the first that arrived.
    // A question asked again would be up once the user's line is read.
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_FALSE(consentAsked());
    EXPECT_EQ(test::readFile(typed), "");
    keyboard->tap(KEY_Y);
    keyboard->tap(KEY_ENTER);
    EXPECT_TRUE(waitForFile(typed, "y\n")) << test::readFile(typed);
    EXPECT_FALSE(consentAsked());
}

TEST_F(XwaylandClients, SelectionsCrossBetweenX11AndWayland) {
    start();
    if (!test::haveProgram("wl-paste")) GTEST_SKIP() << "wl-clipboard is not installed";
    const std::string copied = dir.file("copied"), pasted = dir.file("pasted");
    // Once it has the keyboard, xterm takes the clipboard through OSC 52
    // ("foox11"), then pastes it with Shift+Insert until a paste is not
    // empty: X11 may hear of a Wayland selection a moment after Wayland
    // clients do.
    xterm("BrivelClip",
          "read go; printf '\\033]52;c;Zm9veDEx\\a'; touch " + copied +
              "; while read l && [ -z \"$l\" ]; do :; done; echo \"$l\" > " + pasted,
          {"-xrm", "*selectToClipboard: true", "-xrm", "*allowWindowOps: true"});
    View* view = waitForWindow("BrivelClip");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    // Presses the keys in turn, a second apart, until the file appears.
    auto pressUntil = [&](const std::vector<std::string>& keys, const std::string& file) {
        return compositor->dispatchUntil(
            [&] {
                for (size_t i = 0; i < keys.size(); i++) {
                    if (i > 0) compositor->dispatchUntil([] { return false; }, 1000);
                    xdotool({"key", keys[i]});
                }
                return compositor->dispatchUntil([&] { return access(file.c_str(), F_OK) == 0; }, 3000);
            },
            30000);
    };
    ASSERT_TRUE(pressUntil({"Return"}, copied));

    std::string fromX11;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] { return (fromX11 = compositor->run({"wl-paste", "-n"}, 5000).out) == "foox11"; }, 30000))
        << fromX11;

    const pid_t copier = compositor->spawn({"wl-copy", "--foreground", "fromwayland"});
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return compositor->run({"wl-paste", "-n"}, 5000).out == "fromwayland"; }, 30000));
    // xterm asks the selection's owner for the text when Shift+Insert comes
    // and types it when the answer arrives: the Return that ends the line
    // comes a second later. A paste slower than that is typed once more.
    ASSERT_TRUE(pressUntil({"shift+Insert", "Return"}, pasted));
    EXPECT_THAT(test::readFile(pasted), testing::MatchesRegex("(fromwayland)+\n"));
    compositor->kill(copier);
}

TEST_F(XwaylandClients, OverrideRedirectWindowsShowUnmanagedAboveWindows) {
    start();
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    xterm("BrivelUnder", "sleep 120");
    View* view = waitForWindow("BrivelUnder");
    ASSERT_NE(view, nullptr);
    const wlr_box box = view->targetBox();
    const int px = box.x + 20, py = box.y + 20;

    const std::string out = dir.file("popup");
    compositor->spawn({X11_CLIENT, "popup", std::to_string(px - 10), std::to_string(py - 10), "60", "40"}, out);
    wlr_scene_tree* unmanaged = compositor->server().unmanagedTree;
    auto shown = [&] {
        wlr_scene_node* child;
        wl_list_for_each(child, &unmanaged->children, link) if (child->enabled) return true;
        return false;
    };
    ASSERT_TRUE(compositor->dispatchUntil(shown, kStartMs)) << "the popup was not shown";
    // No managed window was made for it.
    int x11Views = 0;
    for (View* mapped : compositor->mappedViews()) x11Views += mapped->xwaylandSurface != nullptr;
    EXPECT_EQ(x11Views, 1);
    uint32_t pixel = 0;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const test::Image image = screenshot();
            pixel = image.width > px ? image.at(px, py) : 0;
            return pixel == 0xff0000;
        },
        20000))
        << std::hex << pixel;
}

// An unmanaged X11 window that took the keyboard (a menu) keeps it when it
// is clicked: a click over it focuses no managed window.
TEST_F(XwaylandClients, AClickIntoAnUnmanagedWindowLeavesItTheKeyboard) {
    start();
    if (!compositor) return;
    test::TestPointer mouse(compositor->server(), "user mouse");
    View* view = openXterm("BrivelMenuOwner");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    const wlr_box box = view->targetBox();
    const int px = box.x + 20, py = box.y + 20;
    const std::string report = dir.file("popup");
    compositor->spawn({X11_CLIENT, "popup", std::to_string(px - 10), std::to_string(py - 10), "60", "40"}, report);
    Server& server = compositor->server();
    auto menuHasKeyboard = [&] { return popupHasKeyboard(); };
    ASSERT_TRUE(compositor->dispatchUntil(menuHasKeyboard, kStartMs)) << "the menu did not take the keyboard";
    wlr_surface* menu = server.seatFocusedSurface();

    // The menu may take the keyboard a moment before its place reaches the
    // scene: the pointer is over it once it is there.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        server.cursor->warpTo(px, py);
        return server.seat->wlrSeat->pointer_state.focused_surface == menu;
    })) << "the pointer is not over the menu";
    mouse.button(BTN_LEFT, true);
    mouse.button(BTN_LEFT, false);
    // Once the menu's client has the release, Xwayland has handled the
    // click and sent the window manager what it made of it.
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(report).find("release\n") != std::string::npos; }))
        << test::readFile(report);
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(server.seatFocusedSurface(), menu) << "the click gave the keyboard away";
}

// With focus following the mouse, the pointer moving off an X11 popup that
// holds the keyboard onto the window it belongs to leaves the popup the
// keyboard: that window is the active one already.
TEST_F(XwaylandClients, ThePointerBackOnItsWindowLeavesAnUnmanagedWindowTheKeyboard) {
    start([] { configStore().config.input.focus.followsMouse = true; });
    if (!compositor) return;
    test::TestPointer mouse(compositor->server(), "user mouse");
    View* view = openXterm("BrivelPopupOwner");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    const wlr_box box = view->targetBox();
    const int px = box.x + 20, py = box.y + 20;
    Server& server = compositor->server();
    // The pointer is on the window's output before the popup comes.
    server.cursor->warpTo(px + 100, py + 100);
    compositor->spawn({X11_CLIENT, "popup", std::to_string(px - 10), std::to_string(py - 10), "60", "40"},
                      dir.file("popup"));
    auto menuHasKeyboard = [&] { return popupHasKeyboard(); };
    ASSERT_TRUE(compositor->dispatchUntil(menuHasKeyboard, kStartMs)) << "the popup did not take the keyboard";
    wlr_surface* menu = server.seatFocusedSurface();
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        server.cursor->warpTo(px, py);
        return server.seat->wlrSeat->pointer_state.focused_surface == menu;
    })) << "the pointer is not over the popup";

    mouse.move(100, 100);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return server.seat->wlrSeat->pointer_state.focused_surface == view->rootSurface();
    })) << "the pointer did not reach the window";
    // Hover focus decides as the pointer enters the window; the work it
    // would queue and the frame after it show whether the window took the
    // keyboard.
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_EQ(server.seatFocusedSurface(), menu) << "the window took the keyboard from its popup";
}

// When an X11 popup that holds the keyboard goes, the keyboard goes back to
// the X11 window still shown as active, wherever the pointer rests: on
// another output it would land on that output's window.
TEST_F(XwaylandClients, AClosedPopupGivesTheKeyboardBackToItsWindowWithThePointerOnAnotherOutput) {
    start();
    if (!compositor) return;
    Server& server = compositor->server();
    Output* here = server.outputs.front().get();
    std::string error;
    ASSERT_EQ(server.createHeadlessOutput("X11POPUP-1", OutputMode{1280, 720, 0}, error), "X11POPUP-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    Output* there = server.outputFromName("X11POPUP-1");
    ASSERT_NE(there, nullptr);
    auto pointInto = [&](Output* output) {
        const wlr_box box = output->layoutBox();
        server.cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    };
    // A window on each output, the one on the second output focused.
    pointInto(here);
    View* bystander = openXterm("BrivelBeside");
    ASSERT_NE(bystander, nullptr);
    pointInto(there);
    View* owner = openXterm("BrivelPopupOwner");
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(&owner->workspace->group->output, there);
    ASSERT_EQ(&bystander->workspace->group->output, here);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == owner; }));
    pointInto(here);

    const wlr_box box = owner->targetBox();
    const pid_t popup =
        compositor->spawn({X11_CLIENT, "popup", std::to_string(box.x + 10), std::to_string(box.y + 10), "60", "40"},
                          dir.file("popup"));
    auto menuHasKeyboard = [&] { return popupHasKeyboard(); };
    ASSERT_TRUE(compositor->dispatchUntil(menuHasKeyboard, kStartMs)) << "the popup did not take the keyboard";
    compositor->kill(popup);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !menuHasKeyboard(); }, 20000));
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(server.seatFocusedSurface(), owner->rootSurface());
    EXPECT_EQ(compositor->focusedView(), owner);
}

// A client may drag within its own window without a data source; the
// window manager of Xwayland, which follows the drags of the seat, never
// hears of such a drag, and the drag runs, shows its icon and ends as any
// other.
TEST_F(XwaylandClients, ADragWithoutASourceRunsAndEndsBesideAnX11Window) {
    start();
    if (!compositor) return;
    test::TestPointer mouse(compositor->server(), "user mouse");
    View* bystander = openXterm("BrivelDragBystander");
    ASSERT_NE(bystander, nullptr);
    View* dragger = compositor->openFocused({GRAB_CLIENT, "bare-drag", "bare", "0", "1", "1", "0", "0"});
    ASSERT_NE(dragger, nullptr);
    Server& server = compositor->server();
    wlr_seat* seat = server.seat->wlrSeat;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dragger->geometryBox().width > 0; }));
    ASSERT_TRUE(compositor->settle(*dragger->workspace));

    const wlr_box box = dragger->targetBox();
    server.cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return seat->pointer_state.focused_surface == dragger->rootSurface(); }));
    mouse.button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return seat->drag != nullptr; }, 10000));
    EXPECT_EQ(seat->drag->source, nullptr);
    // Its icon is shown at the pointer.
    ASSERT_NE(server.dragIconTree, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !wl_list_empty(&server.dragIconTree->children); }, 5000));
    // Over the X11 window and back, then let go.
    const wlr_box over = bystander->targetBox();
    // The client of the drag has read the motions it was sent.
    mouse.move(over.x + over.width / 2.0 - server.cursor->wlrCursor->x,
               over.y + over.height / 2.0 - server.cursor->wlrCursor->y);
    ASSERT_TRUE(compositor->roundTrip(*dragger));
    mouse.move(box.x + box.width / 2.0 - server.cursor->wlrCursor->x,
               box.y + box.height / 2.0 - server.cursor->wlrCursor->y);
    ASSERT_TRUE(compositor->roundTrip(*dragger));
    mouse.button(BTN_LEFT, false);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return seat->drag == nullptr; }, 10000));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return wl_list_empty(&server.dragIconTree->children); }, 5000));
    // The window that started the drag has the keyboard again.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == dragger; }, 5000));
    EXPECT_EQ(x11Window("BrivelDragBystander"), bystander);
    EXPECT_EQ(compositor->mappedView("bare-drag"), dragger);
}

// Override-redirect windows follow the capture protection of the X11
// windows: shown on the screen, left out of captures once a protected X11
// window is there.
TEST_F(XwaylandClients, UnmanagedWindowsOfAProtectedX11WindowStayOutOfCaptures) {
    dir.write("rules.toml", "[[window_rule]]\nmatch.app_id = \"^BrivelSecret$\"\nblock_capture = true\n");
    const std::string rules = dir.file("rules.toml");
    start([&] { test::loadConfigWithoutAnimations(rules); });
    if (!compositor) return;
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    wlr_scene_tree* unmanaged = compositor->server().unmanagedTree;
    auto shownPopup = [&]() -> wlr_scene_node* {
        wlr_scene_node* child;
        wl_list_for_each(child, &unmanaged->children, link) if (child->enabled) return child;
        return nullptr;
    };
    auto popupPixel = [&](int px, int py) {
        uint32_t pixel = 0;
        compositor->dispatchUntil(
            [&] {
                const test::Image image = screenshot();
                if (image.width <= px) return false;
                pixel = image.at(px, py);
                return true;
            },
            20000);
        return pixel;
    };
    struct Case {
        std::string appClass;
        bool excluded;
    };
    for (const Case& ca : {Case{"BrivelPlain", false}, Case{"BrivelSecret", true}}) {
        const pid_t term = xterm(ca.appClass, "sleep 120");
        View* view = waitForWindow(ca.appClass);
        ASSERT_NE(view, nullptr) << ca.appClass;
        EXPECT_EQ(view->captureExcluded(), ca.excluded);
        const wlr_box box = view->targetBox();
        const int px = box.x + 40, py = box.y + 40;
        const pid_t popup =
            compositor->spawn({X11_CLIENT, "popup", std::to_string(px - 10), std::to_string(py - 10), "60", "40"});
        ASSERT_TRUE(compositor->dispatchUntil([&] { return shownPopup() != nullptr; }, kStartMs)) << ca.appClass;
        EXPECT_EQ(brivelfx_scene_node_capture_excluded(shownPopup()), ca.excluded) << ca.appClass;
        if (ca.excluded) {
            // grim never sees the red popup although the screen shows it:
            // its buffer is in the scene and a frame has drawn it.
            ASSERT_TRUE(compositor->dispatchUntil([&] { return holdsBuffer(shownPopup()); }, kStartMs));
            ASSERT_TRUE(compositor->dispatchFrame());
            EXPECT_NE(popupPixel(px, py), 0xff0000u) << ca.appClass;
        } else {
            EXPECT_TRUE(compositor->dispatchUntil([&] { return popupPixel(px, py) == 0xff0000u; }, 20000))
                << ca.appClass;
        }
        compositor->kill(popup);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return shownPopup() == nullptr; }, 20000));
        compositor->kill(term);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return x11Window(ca.appClass) == nullptr; }, 20000));
    }
}

// An unmanaged window that a program hands to one of its windows later
// takes that window's capture protection from then on.
TEST_F(XwaylandClients, AnUnmanagedWindowGivenAParentLaterFollowsThatParentsProtection) {
    dir.write("rules.toml", "[[window_rule]]\nmatch.app_id = \"^BrivelSecret$\"\nblock_capture = true\n");
    const std::string rules = dir.file("rules.toml");
    start([&] { test::loadConfigWithoutAnimations(rules); });
    if (!compositor) return;
    wlr_scene_tree* unmanaged = compositor->server().unmanagedTree;
    auto shownPopup = [&]() -> wlr_scene_node* {
        wlr_scene_node* child;
        wl_list_for_each(child, &unmanaged->children, link) if (child->enabled) return child;
        return nullptr;
    };
    // One after the other: the first starts the X server.
    xterm("BrivelSecret", "sleep 120");
    View* secret = waitForWindow("BrivelSecret");
    ASSERT_NE(secret, nullptr);
    xterm("BrivelPlain", "sleep 120");
    View* plain = waitForWindow("BrivelPlain");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(secret->captureExcluded());
    const wlr_box box = plain->targetBox();
    const pid_t popup =
        compositor->spawn({X11_CLIENT, "adopted", std::to_string(box.x + 20), std::to_string(box.y + 20), "60", "40",
                           std::to_string(plain->xwaylandSurface->window_id)});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shownPopup() != nullptr; }, kStartMs));
    // Without a parent it is kept out as long as some X11 window is protected.
    EXPECT_TRUE(brivelfx_scene_node_capture_excluded(shownPopup()));
    ASSERT_EQ(::kill(popup, SIGUSR1), 0);
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] { return shownPopup() && !brivelfx_scene_node_capture_excluded(shownPopup()); }, 20000));
}

// A protected X11 window that turns override-redirect stays out of captures
// as the popup it became, also once its program unmaps it and maps it again
// with no protected managed X11 window left to cover it.
TEST_F(XwaylandClients, AProtectedWindowTurnedOverrideRedirectStaysOutOfCapturesWhenMappedAgain) {
    dir.write("rules.toml", "[[window_rule]]\nmatch.app_id = \"^BrivelTurncoat$\"\nblock_capture = true\n");
    const std::string rules = dir.file("rules.toml");
    start([&] { test::loadConfigWithoutAnimations(rules); });
    if (!compositor) return;
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    const std::string steps = dir.file("steps");
    const pid_t client = compositor->spawn({X11_CLIENT, "turncoat", "BrivelTurncoat"}, steps);
    View* view = waitForWindow("BrivelTurncoat");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->captureExcluded());
    auto step = [&](int n) {
        ASSERT_EQ(::kill(client, SIGUSR1), 0);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return test::readFile(steps).find(std::format("step {}\n", n)) != std::string::npos; }))
            << test::readFile(steps);
    };
    step(1);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return shownUnmanaged() != nullptr && x11Window("BrivelTurncoat") == nullptr; }, kStartMs))
        << "the window did not become a popup";
    EXPECT_TRUE(brivelfx_scene_node_capture_excluded(shownUnmanaged()));
    step(2);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return shownUnmanaged() == nullptr; }, 20000));
    step(3);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return holdsBuffer(shownUnmanaged()); }, kStartMs))
        << "the popup was not shown again";
    wlr_scene_node* popup = shownUnmanaged();
    EXPECT_TRUE(brivelfx_scene_node_capture_excluded(popup));
    // grim never sees the red window although a frame has drawn it.
    int px = 0, py = 0;
    ASSERT_TRUE(wlr_scene_node_coords(popup, &px, &py));
    px += 20;
    py += 20;
    ASSERT_TRUE(compositor->dispatchFrame());
    const test::Image image = screenshot();
    ASSERT_GT(image.width, px);
    EXPECT_NE(image.at(px, py), 0xff0000u);
}

TEST_F(XwaylandClients, ShapedXeyesIsCutToItsShape) {
    start();
    std::string missing;
    if (!havePrograms({"xeyes", "grim"}, missing)) GTEST_SKIP() << missing << " is not installed";
    const test::Image before = screenshot();
    ASSERT_GT(before.width, 0);
    compositor->spawn({"xeyes", "-geometry", "300x200"});
    View* view = waitForWindow("XEyes");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return compositor->server().xwayland->surfaceShape(view->rootSurface()) != nullptr; }, 20000));

    const wlr_box box = view->targetBox();
    ASSERT_GT(box.width, 100);
    // The corner lies outside both eyes; the middle of the left eye inside.
    const int cornerX = box.x + 3, cornerY = box.y + 3;
    const int eyeX = box.x + box.width / 4, eyeY = box.y + box.height / 2;
    uint32_t corner = 0, eye = 0;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const test::Image image = screenshot();
            if (image.width <= eyeX || image.height <= eyeY) return false;
            corner = image.at(cornerX, cornerY);
            eye = image.at(eyeX, eyeY);
            return corner == before.at(cornerX, cornerY) && eye != before.at(eyeX, eyeY);
        },
        20000))
        << std::hex << "corner " << corner << " eye " << eye;
}

// The blur behind shaped xeyes lies behind its eyes only: between its eyes,
// beside the edge of a white xterm beneath, the screen shows what it showed
// before xeyes came, and the blur node is cut to the shape of its buffer.
TEST_F(XwaylandClients, TheBlurBehindAShapedX11WindowIsCutToItsShape) {
    dir.write("rules.toml", "[layout]\nmode = \"stacking\"\n\n"
                            "[appearance.blur]\nenabled = true\noptimized = false\n\n"
                            "[[window_rule]]\nmatch.app_id = \"^(XEyes|Lit)$\"\n"
                            "border_width = 0\nshadow = false\ntitle_bar = \"off\"\n\n"
                            "[[window_rule]]\nmatch.app_id = \"^XEyes$\"\nblur = true\nopacity = 0.9\n");
    const std::string rules = dir.file("rules.toml");
    start([&] { test::loadConfigWithoutAnimations(rules); });
    if (!compositor) return;
    std::string missing;
    if (!havePrograms({"xeyes", "grim"}, missing)) GTEST_SKIP() << missing << " is not installed";
    xterm("Lit", "sleep 120", {"-bg", "white"});
    View* lit = waitForWindow("Lit");
    ASSERT_NE(lit, nullptr);
    lit->setPosition(100, 100);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lit->targetBox().x == 100 && lit->targetBox().y == 100; }));
    const wlr_box beneath = lit->targetBox();
    ASSERT_GT(beneath.height, 40);
    // Just right of the xterm, on the desktop.
    const int pointX = beneath.x + beneath.width + 4, pointY = beneath.y + 23;
    ASSERT_TRUE(compositor->dispatchFrame());
    const test::Image before = screenshot();
    ASSERT_GT(before.width, pointX);

    compositor->spawn({"xeyes", "-geometry", "300x200"});
    View* view = waitForWindow("XEyes");
    ASSERT_NE(view, nullptr);
    const Xwayland& xwayland = *compositor->server().xwayland;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width > 100; }));
    // The top of xeyes between its eyes, where it shows nothing, on that point.
    const int eyesX = pointX - view->geometryBox().width / 2, eyesY = pointY - 3;
    view->setPosition(eyesX, eyesY);
    // The blur's cut, in the blur node's coordinates, and the shape of the
    // buffer that masks it, moved there.
    pixman_region32_t cut, shape;
    pixman_region32_init(&cut);
    pixman_region32_init(&shape);
    wlr_scene_blur* blur = nullptr;
    const bool cutToShape = compositor->dispatchUntil(
        [&] {
            blur = view->blur ? view->blur->node() : nullptr;
            wlr_scene_buffer* mask = blur ? wlr_scene_blur_get_transparency_mask_source(blur) : nullptr;
            const pixman_region32_t* masked = mask ? wlr_scene_node_get_clip_region(&mask->node) : nullptr;
            const pixman_region32_t* own = blur ? wlr_scene_node_get_clip_region(&blur->node) : nullptr;
            if (!xwayland.surfaceShape(view->rootSurface()) || !masked || !own) return false;
            if (view->targetBox().x != eyesX || view->targetBox().y != eyesY) return false;
            int mx = 0, my = 0, bx = 0, by = 0;
            wlr_scene_node_coords(&mask->node, &mx, &my);
            wlr_scene_node_coords(&blur->node, &bx, &by);
            pixman_region32_copy(&shape, masked);
            pixman_region32_translate(&shape, mx - bx, my - by);
            pixman_region32_copy(&cut, own);
            return pixman_region32_equal(&cut, &shape) != 0;
        },
        20000);
    EXPECT_TRUE(cutToShape) << "blur " << blur;
    if (cutToShape) {
        EXPECT_FALSE(pixman_region32_contains_point(&cut, blur->width / 2, 3, nullptr)) << "between the eyes";
        EXPECT_TRUE(pixman_region32_contains_point(&cut, blur->width / 4, blur->height / 2, nullptr))
            << "the left eye is not blurred";
    }
    pixman_region32_fini(&cut);
    pixman_region32_fini(&shape);
    // On the screen: the eye is drawn, the point between the eyes is not.
    const int eyeX = eyesX + view->geometryBox().width / 4, eyeY = eyesY + view->geometryBox().height / 2;
    uint32_t between = 0;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const test::Image image = screenshot();
            if (image.width <= eyeX || image.height <= eyeY) return false;
            between = image.at(pointX, pointY);
            return image.at(eyeX, eyeY) != before.at(eyeX, eyeY) && between == before.at(pointX, pointY);
        },
        10000))
        << std::hex << "between the eyes " << between << " before " << before.at(pointX, pointY);
}

// Fullscreen, shaped xeyes covers its output with its eyes only: no
// backdrop fills the rest of the output behind it, though fullscreen
// windows count as opaque by the configuration's default.
TEST_F(XwaylandClients, AShapedX11WindowMadeFullscreenGetsNoBackdrop) {
    start();
    if (!test::haveProgram("xeyes")) GTEST_SKIP() << "xeyes is not installed";
    ASSERT_TRUE(configStore().config.appearance.opaque_fullscreen);
    compositor->spawn({"xeyes", "-geometry", "300x200"});
    View* view = waitForWindow("XEyes");
    ASSERT_NE(view, nullptr);
    const Xwayland& xwayland = *compositor->server().xwayland;
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return xwayland.surfaceShape(view->rootSurface()) != nullptr; }, 20000));
    view->toggleFullscreen();
    ASSERT_TRUE(view->scheduledFullscreen());
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    // Once xeyes has taken the output's size, and shaped itself to it.
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            return view->geometryBox().width == output.width && view->geometryBox().height == output.height &&
                   xwayland.surfaceShape(view->rootSurface()) && !view->fullscreenOpaque() &&
                   (!view->fullscreenBackdrop || !view->fullscreenBackdrop->node.enabled);
        },
        20000));
}

TEST_F(XwaylandClients, AnX11CursorImageOfTheThemeIsShownByItsName) {
    start();
    if (!test::haveProgram("xeyes")) GTEST_SKIP() << "xeyes is not installed";
    compositor->spawn({"xeyes", "-geometry", "300x200"});
    View* view = waitForWindow("XEyes");
    ASSERT_NE(view, nullptr);
    const wlr_box box = view->targetBox();
    // A pointer device, so that the seat offers a pointer to Xwayland.
    static const wlr_pointer_impl kPointerImpl = {.name = "xwayland-test-pointer"};
    wlr_pointer pointer{};
    wlr_pointer_init(&pointer, &kPointerImpl, "xwayland test pointer");
    compositor->server().addPointer(&pointer.base);
    compositor->server().updateSeatCapabilities();
    Cursor& cursor = *compositor->server().cursor;
    // xeyes sets no cursor of its own: X11 shows the root cursor, the
    // compositor's "default" image, which is recognised in the theme (under
    // the first name that has that image).
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            cursor.warpTo(box.x + box.width / 4.0 + (cursor.clientCursorSet ? 0 : 1), box.y + box.height / 2.0);
            return cursor.clientCursorIsXwayland && !cursor.clientCursorName.empty();
        },
        20000))
        << "xwayland " << cursor.clientCursorIsXwayland << " name '" << cursor.clientCursorName << "' pixels "
        << cursor.xwaylandCursorPixels.size() << " set " << cursor.clientCursorSet << " surface "
        << cursor.clientCursorSurface << " focus " << compositor->server().seat->wlrSeat->pointer_state.focused_surface
        << " view " << view->rootSurface();
    EXPECT_EQ(cursor.xcursorName, cursor.clientCursorName);
    wlr_pointer_finish(&pointer);
}

// Two outputs, the first at scale 2, with outputs in pixels for X11 and the
// second as the primary output.
class XwaylandOutputsTest : public XwaylandClients {
protected:
    void SetUp() override {
        start([] {
            Config& cfg = configStore().config;
            cfg.general.xwayland_native_resolution = true;
            cfg.general.xwayland_primary_output = "XW-B";
            cfg.input.cursor.theme = "BrivelTheme";
            cfg.input.cursor.size = 24;
            OutputRule scaled;
            scaled.name = "XW-A";
            scaled.scale = 2.0;
            cfg.output.push_back(scaled);
        });
        if (!compositor) return;
        std::string error;
        ASSERT_EQ(compositor->server().createHeadlessOutput("XW-A", OutputMode{1600, 1000, 60000}, error), "XW-A")
            << error;
        ASSERT_EQ(compositor->server().createHeadlessOutput("XW-B", OutputMode{800, 600, 60000}, error), "XW-B")
            << error;
        ASSERT_TRUE(compositor->dispatchFrame());
    }

    // "name x y width height primary" per monitor, as the X11 client lists
    // them (the primary first), sorted.
    std::string monitors() {
        std::istringstream in(compositor->run({X11_CLIENT, "monitors"}, 20000).out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
        std::ranges::sort(lines);
        std::string out;
        for (const std::string& line : lines) out += line;
        return out;
    }

    std::string expectedMonitors() {
        std::vector<std::string> lines;
        for (const auto& output : compositor->server().outputs) {
            if (!output->wlrOutput) continue;
            const wlr_box box = compositor->server().xwayland->outputs().xBox(output->wlrOutput);
            if (box.width <= 0) continue;
            const std::string name = output->wlrOutput->name;
            lines.push_back(
                std::format("{} {} {} {} {} {}\n", name, box.x, box.y, box.width, box.height, name == "XW-B" ? 1 : 0));
        }
        std::ranges::sort(lines);
        std::string out;
        for (const std::string& line : lines) out += line;
        return out;
    }
};

TEST_F(XwaylandOutputsTest, MonitorsAreInXCoordinatesWithTheConfiguredPrimary) {
    Output* scaled = compositor->server().outputFromName("XW-A");
    ASSERT_NE(scaled, nullptr);
    const wlr_box xBox = compositor->server().xwayland->outputs().xBox(scaled->wlrOutput);
    EXPECT_EQ(xBox.width, 1600);
    EXPECT_EQ(xBox.height, 1000);
    EXPECT_EQ(compositor->server().xwayland->outputs().x11Scale(), 2.0);

    std::string listed;
    const std::string expected = expectedMonitors();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (listed = monitors()) == expected; }, kStartMs))
        << "listed:\n"
        << listed << "expected:\n"
        << expected;
}

// xrandr lists each monitor as " N: +[*]NAME W/mmWxH/mmH+X+Y  NAME", the
// primary marked with a star; read back into the form of expectedMonitors().
TEST_F(XwaylandOutputsTest, XrandrListsTheMonitorsInXCoordinatesWithThePrimary) {
    if (!test::haveProgram("xrandr")) GTEST_SKIP() << "xrandr (x11-xserver-utils) is not installed";
    static const std::string kMonitor = R"(^\s*\d+: \+(\*?)(\S+) (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+))";
    auto listMonitors = [&] {
        std::istringstream in(compositor->run({"xrandr", "--listmonitors"}, 20000).out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            auto m = test::searchPattern(line, kMonitor);
            if (!m) continue;
            lines.push_back(std::format("{} {} {} {} {} {}\n", (*m)[2], (*m)[5], (*m)[6], (*m)[3], (*m)[4],
                                        (*m)[1].empty() ? 0 : 1));
        }
        std::ranges::sort(lines);
        std::string out;
        for (const std::string& line : lines) out += line;
        return out;
    };
    std::string listed;
    const std::string expected = expectedMonitors();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (listed = listMonitors()) == expected; }, kStartMs))
        << "listed:\n"
        << listed << "expected:\n"
        << expected;
}

TEST_F(XwaylandOutputsTest, XsettingsCarryTheScaleDpiAndCursorTheme) {
    if (!test::haveProgram("dump_xsettings")) GTEST_SKIP() << "xsettingsd is not installed";
    std::string dumped;
    auto has = [&](const std::string& line) { return dumped.find(line) != std::string::npos; };
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            dumped = compositor->run({"dump_xsettings"}, 20000).out;
            return has("Gdk/WindowScalingFactor 2") && has("Gdk/UnscaledDPI 98304") && has("Xft/DPI 196608") &&
                   has("Gtk/CursorThemeName \"BrivelTheme\"") && has("Gtk/CursorThemeSize 48");
        },
        kStartMs))
        << dumped;
}

// A minimized X11 window is hidden for X11 clients too (its _NET_WM_STATE),
// and shown again when it comes back.
TEST_F(XwaylandClients, AMinimizedX11WindowIsHiddenForX11Clients) {
    if (!test::haveProgram("xprop")) GTEST_SKIP() << "xprop is not installed";
    dir.write("config.toml", "[layout]\nmode = \"stacking\"\n");
    const std::string file = dir.file("config.toml");
    start([file] { test::loadConfigWithoutAnimations(file); });
    xterm("BrivelHidden", "sleep 120");
    View* view = waitForWindow("BrivelHidden");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    const std::string id = std::to_string(view->xwaylandSurface->window_id);
    auto hidden = [&] {
        return compositor->run({"xprop", "-id", id, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_HIDDEN") !=
               std::string::npos;
    };
    ASSERT_TRUE(view->requestMinimize());
    EXPECT_TRUE(compositor->dispatchUntil(hidden));
    view->setMinimized(false);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !hidden(); }));
}

// The "state" lines of the in-tree client: what it was told of its
// fullscreen state, in order.
std::vector<std::string> toldStates(const std::string& log) {
    std::vector<std::string> states;
    std::istringstream lines(test::readFile(log));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("state ")) states.push_back(line.substr(6));
    return states;
}

// An X11 program's wish to leave a fullscreen the compositor chose is
// refused, and the program is told again that it is fullscreen: X11 writes
// the wished state before the window manager decides.
TEST_F(XwaylandClients, AnX11WindowRefusedItsWayOutOfFullscreenIsToldItStaysFullscreen) {
    start();
    if (IsSkipped()) return;
    const std::string log = dir.file("states.log");
    const pid_t client = compositor->spawn({X11_CLIENT, "states", "BrivelStates"}, log);
    View* view = waitForWindow("BrivelStates");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const std::vector<std::string> told = toldStates(log);
        return !told.empty() && told.back() == "fullscreen";
    })) << test::readFile(log);
    const size_t before = toldStates(log).size();

    ASSERT_EQ(::kill(client, SIGUSR1), 0);
    // Its own wish is written first, then the window manager's answer; the
    // client may read the property only after both.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return toldStates(log).size() > before; })) << test::readFile(log);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return toldStates(log).back() == "fullscreen"; }, 10000))
        << test::readFile(log);
    EXPECT_TRUE(view->scheduledFullscreen());
    EXPECT_TRUE(view->requestedFullscreen());
}

TEST_F(XwaylandClients, AKilledXwaylandStartsAgainForTheNextClient) {
    start();
    xterm("BrivelFirst", "sleep 120");
    ASSERT_NE(waitForWindow("BrivelFirst"), nullptr);
    const pid_t xserver = xwaylandProcess(compositor->server().xwayland->displayName());
    ASSERT_GT(xserver, 0);
    ::kill(xserver, SIGKILL);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return x11Window("BrivelFirst") == nullptr; }, 30000));
    // Gone, and listening for the client that starts it again.
    const wlr_xwayland_server* listening = compositor->server().xwayland->wlrXwayland()->server;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !listening->client && listening->x_fd_read_event[0]; }));

    xterm("BrivelSecond", "sleep 120");
    EXPECT_NE(waitForWindow("BrivelSecond"), nullptr);
}

// A column that slides carries its X11 window along on screen; the X11
// client is told its new place once it is there, not on every frame.
TEST_F(XwaylandClients, AnX11WindowSlidingWithItsColumnIsToldItsPlaceWhenItArrives) {
    start([] {
        Config& cfg = configStore().config;
        cfg.layout.mode = LayoutMode::Scrolling;
        cfg.animation.enabled = true;
        cfg.animation.windows_move.enabled = true;
        cfg.animation.windows_move.duration_ms = 600;
    });
    const std::string log = dir.file("configures.log");
    compositor->spawn({X11_CLIENT, "configures", "BrivelSlide"}, log);
    View* sliding = waitForWindow("BrivelSlide");
    ASSERT_NE(sliding, nullptr);
    ASSERT_TRUE(sliding->tiled);
    xterm("BrivelNeighbour", "sleep 120");
    View* neighbour = waitForWindow("BrivelNeighbour");
    ASSERT_NE(neighbour, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == neighbour; }, kStartMs));
    ASSERT_EQ(sliding->workspace, neighbour->workspace);
    auto still = [&] {
        return !sliding->layoutMotionActive() && !neighbour->layoutMotionActive() && !sliding->positionAnimating() &&
               !sliding->openingActive() && !neighbour->openingActive();
    };
    // Still, and the client has heard where it is.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return still() && toldWhatWasSent(log, sliding); }, 20000));
    const size_t before = toldBoxes(log).size();
    const int fromX = sliding->layoutX();

    ASSERT_EQ(compositor->msg({"column-move-left"}).status, 0);
    bool slid = false;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            slid = slid || sliding->layoutMotionActive();
            return slid && still() && toldWhatWasSent(log, sliding);
        },
        20000));
    ASSERT_NE(sliding->layoutX(), fromX);
    const std::vector<std::array<int, 4>> told = toldBoxes(log);
    ASSERT_GT(told.size(), before);
    // The scene keeps the X11 stacking in its order, which the client hears
    // as configures with its box unchanged: only new boxes count.
    size_t moves = 0;
    for (size_t i = std::max<size_t>(before, 1); i < told.size(); ++i) moves += told[i] != told[i - 1];
    EXPECT_LE(moves, 3u) << "one configure per frame of the slide";
    EXPECT_EQ(told.back()[0], sliding->layoutX());
    EXPECT_EQ(told.back()[1], sliding->layoutY());
}

// A tile made fullscreen while the tiles beside it still slide leaves their
// motion: its X11 client hears the fullscreen place, not the place the tile
// had when the motion began, so that its menus open where it is drawn.
TEST_F(XwaylandClients, AnX11TileMadeFullscreenWhileItsNeighboursSlideIsToldItsFullscreenPlace) {
    start([] {
        Config& cfg = configStore().config;
        cfg.layout.mode = LayoutMode::Scrolling;
        cfg.animation.enabled = true;
        cfg.animation.windows_move.enabled = true;
        cfg.animation.windows_move.duration_ms = 4000;
        cfg.animation.windows_move.curve = AnimationCurve::fromEasing(Easing::Linear);
        // Sizes jump: the tile takes the output's size at once.
        cfg.animation.windows_resize.enabled = false;
    });
    const pid_t closingPid = xterm("BrivelClosing", "sleep 120");
    View* closing = waitForWindow("BrivelClosing");
    ASSERT_NE(closing, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == closing; }, kStartMs));
    const std::string log = dir.file("configures.log");
    compositor->spawn({X11_CLIENT, "configures", "BrivelFull"}, log);
    View* full = waitForWindow("BrivelFull");
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == full; }, kStartMs));
    View* after = openXterm("BrivelAfter");
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == after; }, kStartMs));
    Workspace* workspace = full->workspace;
    ASSERT_TRUE(workspace);
    ASSERT_TRUE(compositor->settle(*workspace, 40000));
    ASSERT_LT(workspace->layout->columnOf(closing), workspace->layout->columnOf(full));
    ASSERT_LT(workspace->layout->columnOf(full), workspace->layout->columnOf(after));

    // The first column goes: the two others slide towards its place, and the
    // middle one is made fullscreen on the way.
    ::kill(closingPid, SIGTERM);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return full->layoutMotionActive() && after->layoutMotionActive(); }, 20000));
    ASSERT_EQ(compositor->msg({"window-focus", full->foreignId()}).status, 0);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(full->scheduledFullscreen());
    ASSERT_TRUE(after->layoutMotionActive()) << "the neighbour still slides";
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            const wlr_box geometry = full->geometryBox();
            return geometry.width == output.width && geometry.height == output.height && !full->sizeAnimating() &&
                   toldWhatWasSent(log, full);
        },
        20000));
    EXPECT_FALSE(full->layoutMotionActive());
    EXPECT_EQ(toldBoxes(log).back(), (std::array<int, 4>{output.x, output.y, output.width, output.height}));
}

// An X11 window whose rules open it floating with a size of its own and
// fullscreen is told only the output's size: the floating size is not sent
// on the way, which the client would draw once before it is sized back.
TEST_F(XwaylandClients, AnX11WindowOpeningFullscreenIsNotToldItsFloatingSize) {
    dir.write("rules.toml", R"([layout]
mode = "stacking"

[[window_rule]]
match.app_id = "^BrivelSizedFull$"
default_floating = true
default_floating_size_px = { width = 800, height = 600 }
default_fullscreen = true
)");
    const std::string rules = dir.file("rules.toml");
    start([&] {
        loadConfig(rules.c_str());
        configStore().config.animation.enabled = false;
    });
    if (IsSkipped()) return;
    const std::string log = dir.file("configures.log");
    compositor->spawn({X11_CLIENT, "configures", "BrivelSizedFull"}, log);
    View* view = waitForWindow("BrivelSizedFull");
    ASSERT_NE(view, nullptr);
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return view->scheduledFullscreen() && toldWhatWasSent(log, view) && compositor->dispatchQueued(); },
        20000))
        << test::readFile(log);
    const std::vector<std::array<int, 4>> told = toldBoxes(log);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back()[2], output.width);
    EXPECT_EQ(told.back()[3], output.height);
    for (const std::array<int, 4>& box : told) EXPECT_FALSE(box[2] == 800 && box[3] == 600) << test::readFile(log);
}

// A minimum size beyond what an X11 window can span (the X server keeps its
// extent in signed 16-bit boxes) is held to the largest side X11 can carry:
// the client is never told a side beyond it, whether the window floats or
// tiles.
TEST_F(XwaylandClients, AnX11WindowsHugeMinimumSizeIsHeldToWhatX11CanCarry) {
    constexpr int kLargestSide = 32767;
    const struct {
        LayoutMode mode;
        const char* minimum;
    } kCases[] = {
        {LayoutMode::Stacking, "40000"},
        {LayoutMode::Stacking, "0x7fffffff"},
        {LayoutMode::Scrolling, "65535"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::format("minimum {} in layout {}", c.minimum, static_cast<int>(c.mode)));
        start([&] { configStore().config.layout.mode = c.mode; });
        if (IsSkipped()) return;
        const std::string log = dir.file("huge.log");
        std::filesystem::remove(log);
        compositor->spawn({X11_CLIENT, "configures", "BrivelHuge", c.minimum, c.minimum}, log);
        View* view = waitForWindow("BrivelHuge");
        ASSERT_NE(view, nullptr);
        // The window's own minimum is heard by the layout: it is told a
        // side far beyond the output's.
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] {
                const std::vector<std::array<int, 4>> told = toldBoxes(log);
                return std::any_of(told.begin(), told.end(),
                                   [](const std::array<int, 4>& box) { return std::max(box[2], box[3]) >= 16384; });
            },
            20000))
            << test::readFile(log);
        // Arranged; then a bound for what was sent to reach the client. No
        // later sign can tell that it has: the X server does not take a box
        // beyond what it carries, and its notice of the box it keeps can
        // reach the window manager after the box it was sent, so the window
        // manager's record of the window need not be the last box told.
        ASSERT_TRUE(compositor->settle(*view->workspace));
        compositor->dispatch(300);
        for (const std::array<int, 4>& box : toldBoxes(log)) {
            EXPECT_GE(box[2], 1);
            EXPECT_LE(box[2], kLargestSide) << "width told";
            EXPECT_GE(box[3], 1);
            EXPECT_LE(box[3], kLargestSide) << "height told";
        }
        TearDown();
    }
}

// While the pointer resizes a floating X11 window, the size the client
// asks for itself is not taken up: the client is told the grab's size; once
// the grab is over its wish is granted again.
TEST_F(XwaylandClients, AnX11WindowsOwnSizeWishWaitsWhileThePointerResizesIt) {
    start([] { configStore().config.layout.mode = LayoutMode::Stacking; });
    const std::string log = dir.file("configures.log");
    const pid_t client = compositor->spawn({X11_CLIENT, "configures", "BrivelGrabbed"}, log);
    View* view = waitForWindow("BrivelGrabbed");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width > 0; }));
    const std::pair<int32_t, int32_t> wish{222, 111};
    auto asked = [&](int n) {
        const std::string title = "asked " + std::to_string(n);
        return compositor->dispatchUntil([&] { return view->title() && title == view->title(); }, 20000);
    };
    Cursor& cursor = *compositor->server().cursor;
    ASSERT_TRUE(cursor.beginResize(view, WLR_EDGE_RIGHT | WLR_EDGE_BOTTOM, BTN_RIGHT));
    ASSERT_TRUE(cursor.isResizingView(view));
    ASSERT_EQ(::kill(client, SIGUSR1), 0);
    ASSERT_TRUE(asked(1));
    // The client asked for its size before it set the title, so the window
    // manager has had the request; the client has heard what came of it.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return toldWhatWasSent(log, view); }, 20000)) << test::readFile(log);
    EXPECT_NE(view->scheduledSize(), wish);
    const std::vector<std::array<int, 4>> during = toldBoxes(log);
    ASSERT_FALSE(during.empty());
    EXPECT_FALSE(during.back()[2] == wish.first && during.back()[3] == wish.second);

    cursor.resetMode();
    ASSERT_FALSE(cursor.isResizingView(view));
    ASSERT_EQ(::kill(client, SIGUSR1), 0);
    ASSERT_TRUE(asked(2));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->scheduledSize() == wish; }, 10000));
}

} // namespace
} // namespace halvoren
