/*
 * Writes a configuration text to a temporary directory, starts a compositor that loads it without
 * animations, and then plugs a mouse into its server. A test must call start before it touches the
 * cursor or the mouse, because both depend on the running compositor.
 */
#pragma once
// The compositor started from a configuration text, with an in-process
// mouse plugged in: what the pointer tests share.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "live_compositor.hpp"
#include "server/server.hpp"
#include "test_pointer.hpp"

namespace halvoren::test {

class PointerLive : public ::testing::Test {
protected:
    void start(const std::string& configText) {
        dir.write("config.toml", configText);
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfigWithoutAnimations(file); });
        mouse = std::make_unique<TestPointer>(compositor->server(), "test mouse");
    }
    // The mouse was created on the compositor's server, so it is removed while that still exists.
    void TearDown() override {
        mouse.reset();
        compositor.reset();
    }
    Cursor& cursor() { return *compositor->server().cursor; }

    TempDir dir{"brivel-pointer"};
    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<TestPointer> mouse;
};

// A last line without a newline counts too: "a\nb" gives 2, "a\n" gives 1 and empty text 0.
inline size_t lineCount(const std::string& path) {
    std::istringstream in(readFile(path));
    size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

} // namespace halvoren::test
