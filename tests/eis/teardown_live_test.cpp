// The server torn down while every kind of client is connected: a terminal,
// a panel, a screen locker, an X11 program, a screen recording and a libei
// sender, with a keyboard of the machine's own. Under the sanitizer build
// anything teardown frees twice, touches after freeing or forgets is reported.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "eis/eis.hpp"
#include "live_compositor.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "ui/quit_confirm.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

using test::LiveCompositor;

TEST(Teardown, EndsCleanlyWithEveryKindOfClientConnected) {
    for (const char* program : {"foot", "waybar", "dbus-run-session", "swaylock", "xterm", "wf-recorder"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    if (!std::filesystem::exists("/etc/machine-id")) GTEST_SKIP() << "waybar's D-Bus session needs /etc/machine-id";
    auto compositor = std::make_unique<LiveCompositor>();
    Server& server = compositor->server();
    ASSERT_NE(server.eisInput, nullptr) << "no input emulation server";
    auto keyboard = std::make_unique<test::TestKeyboard>(server, "machine keyboard");

    // A terminal the sender types into.
    const std::string typed = compositor->dir().file("typed");
    ASSERT_NE(compositor->openFocused(
                  {"foot", "-a", "teardown-foot", "sh", "-c", "while read l; do echo \"$l\" >> " + typed + "; done"}),
              nullptr);
    // The libei sender stands in for Xwayland's; the user lets it in.
    pid_t sender = -1;
    server.eisInput->setAuthenticate([&](int pid) { return pid == sender; });
    const std::string socket =
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(server.eisInput->socketFd());
    const std::string report = compositor->dir().file("sender");
    sender = compositor->spawn({EI_SENDER, socket, "teardown-sender", "hello"}, report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirm && server.quitConfirm->shown(); }));
    keyboard->tap(KEY_ENTER);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(typed).find("hello") != std::string::npos; }))
        << test::readFile(report);

    // An X11 program.
    compositor->spawn({"xterm", "-class", "teardown-x"});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        for (View* view : compositor->mappedViews())
            if (view->xwaylandSurface) return true;
        return false;
    }));

    // A panel.
    const std::string config = compositor->dir().file("waybar.json");
    std::ofstream(config) << R"({"layer":"top","position":"top","height":30,"modules-left":["clock"]})";
    compositor->spawn({"dbus-run-session", "waybar", "-c", config});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        for (const auto& layer : server.layerSurfaces)
            if (layer->mapped) return true;
        return false;
    }));

    // A screen recording, once it records.
    const std::string video = compositor->dir().file("screen.mkv");
    const std::string said = compositor->dir().file("wf-recorder.out");
    compositor->spawn({"sh", "-c", "exec wf-recorder -y -f " + video + " 2>&1"}, said);
    // It names its output stream once frames arrive.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(said).find("Output #0") != std::string::npos; }))
        << test::readFile(said);

    // The locker last: it locks the session over all of it.
    compositor->spawn({"swaylock", "-c", "ff0000"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.locked; }));
    // Its lock surface is up and has the keyboard.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.lockSurfaceFor(server.seatFocusedSurface()); }));

    compositor->destroyServer();
    // The machine's keyboard goes after the server, as the backend's devices do.
    keyboard.reset();
    compositor.reset();
}

} // namespace
} // namespace halvoren
