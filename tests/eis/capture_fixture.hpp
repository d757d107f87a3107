#pragma once
// The compositor with a capture client allowed at the prompt and armed at
// the screen's left edge, an in-process keyboard and mouse to cross the
// barrier with, and the client's report to read: what the input-capture
// tests share.

#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "eis/input_capture.hpp"
#include "input/cursor.hpp"
#include "live_compositor.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "test_pointer.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren::test {

class CaptureLive : public ::testing::Test {
protected:
    void SetUp() override {
        compositor = std::make_unique<LiveCompositor>();
        keyboard = std::make_unique<TestKeyboard>(server(), "user keyboard");
        mouse = std::make_unique<TestPointer>(server(), "user mouse");
        report = compositor->dir().file("capture");
    }
    void TearDown() override {
        mouse.reset();
        keyboard.reset();
        compositor.reset();
    }

    Server& server() { return compositor->server(); }
    InputCapture& capture() { return *server().inputCapture; }
    double cursorX() { return server().cursor->wlrCursor->x; }

    // How many lines of a report are exactly `line`.
    static size_t count(const std::string& path, const std::string& line) {
        std::istringstream in(readFile(path));
        size_t found = 0;
        for (std::string each; std::getline(in, each);) found += each == line;
        return found;
    }
    size_t count(const std::string& line) const { return count(report, line); }
    bool reported(const std::string& line) const { return count(line) > 0; }
    bool waitFor(const std::string& line, size_t times = 1) {
        return compositor->dispatchUntil([&] { return count(line) >= times; });
    }
    // Asks the client to disable its session (SIGUSR2) and waits for the
    // answer, behind which whatever the compositor sent the client before
    // has reached it and been reported; with `again` it then enables the
    // session again (SIGUSR1) and waits for that answer too.
    bool answered(bool again = false) {
        const size_t disabled = startingWith("disable "), enabled = startingWith("enabled ");
        ::kill(client, SIGUSR2);
        if (!compositor->dispatchUntil([&] { return startingWith("disable ") > disabled; })) return false;
        if (!again) return true;
        ::kill(client, SIGUSR1);
        return compositor->dispatchUntil([&] { return startingWith("enabled ") > enabled; });
    }
    // How many lines of the report begin with `prefix`.
    size_t startingWith(const std::string& prefix) const {
        std::istringstream in(readFile(report));
        size_t found = 0;
        for (std::string line; std::getline(in, line);) found += line.starts_with(prefix);
        return found;
    }
    bool promptAsks() const {
        const QuitConfirm* prompt = compositor->server().quitConfirm.get();
        return prompt && prompt->shown() && prompt->kind() == QuitConfirm::Kind::InputCapture;
    }

    // The mouse moves left from where the cursor is to 60 px beyond the
    // screen's left edge, across the barrier.
    void crossLeftEdge() { mouse->move(-(cursorX() + 60), 0); }
    void cross() {
        server().cursor->warpTo(40, 300);
        crossLeftEdge();
    }

    // The client asks, is allowed with Enter, and arms its barrier; the
    // extra words go to it after the application ("keyboard": it captures
    // the keyboard alone).
    void arm(const std::string& app = "Remote desk", const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{CAPTURE_CLIENT, app};
        argv.insert(argv.end(), extra.begin(), extra.end());
        client = compositor->spawn(argv, report);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); })) << readFile(report);
        keyboard->tap(KEY_ENTER);
        ASSERT_TRUE(waitFor("started 0"));
        ASSERT_TRUE(waitFor("barriers 0")) << readFile(report);
        ASSERT_TRUE(waitFor("enabled 0")) << readFile(report);
        ASSERT_TRUE(waitFor("bound")) << readFile(report);
    }
    // Armed, and activated by the mouse crossing the left edge.
    void activate() {
        ASSERT_NO_FATAL_FAILURE(arm());
        cross();
        ASSERT_TRUE(waitFor("activated 1 1")) << readFile(report);
        ASSERT_TRUE(capture().active());
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<TestKeyboard> keyboard;
    std::unique_ptr<TestPointer> mouse;
    std::string report;
    pid_t client = 0;
};

} // namespace halvoren::test
