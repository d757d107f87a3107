// A reload and a configuration replacement reach the running compositor:
// keymaps and repeat of every keyboard device, the cursor's theme size,
// window rules and the file that is watched; and the size limits and
// fixed sizes that clients declare reach the layout.

#include <gtest/gtest.h>

#include <string>

#include <xkbcommon/xkbcommon.h>

extern "C" {
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/types/wlr_keyboard.h>
}

#include "live_compositor.hpp"

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "config/config_watcher.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr const char* kStart = R"([layout]
mode = "scrolling"

[input.keyboard]
layout = "us"
repeat_rate = 25

[input.cursor]
size = 24
)";

// A keyboard of no backend, fed to the server as a plugged-in device.
struct TestKeyboard {
    const wlr_keyboard_impl impl{"test", nullptr};
    wlr_keyboard kb{};
    TestKeyboard() { wlr_keyboard_init(&kb, &impl, "test keyboard"); }
    ~TestKeyboard() { wlr_keyboard_finish(&kb); }
    xkb_layout_index_t layouts() const { return kb.keymap ? xkb_keymap_num_layouts(kb.keymap) : 0; }
};

class ReloadLive : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("start.toml", kStart);
        const std::string file = dir.file("start.toml");
        compositor = std::make_unique<LiveCompositor>([file] { loadConfig(file.c_str()); });
    }

    void reload(const std::string& text) {
        dir.write("start.toml", text);
        compositor->server().handleConfigReload(reloadConfig());
    }

    test::ProcessResult replace(const std::string& path) {
        return compositor->run({"sh", "-c", std::string(BRIVELWC_BIN) + " config-replace '" + path + "' 2>&1"});
    }

    View* viewOf(const std::string& appId) { return compositor->mappedView(appId); }

    View* openSized(const std::string& appId, int minW, int minH, int maxW, int maxH) {
        compositor->spawn({SIZED_CLIENT, appId, std::to_string(minW), std::to_string(minH), std::to_string(maxW),
                           std::to_string(maxH)});
        View* found = nullptr;
        compositor->dispatchUntil([&] { return (found = viewOf(appId)) != nullptr; });
        return found;
    }

    test::TempDir dir{"brivel-reload"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(ReloadLive, KeymapsRepeatAndCursorFollowAReload) {
    TestKeyboard first, second;
    compositor->server().addKeyboard(&first.kb.base);
    compositor->server().addKeyboard(&second.kb.base);
    ASSERT_EQ(first.layouts(), 1u);
    ASSERT_EQ(first.kb.repeat_info.rate, 25);

    reload(R"([layout]
mode = "scrolling"

[input.keyboard]
layout = "us,de"
repeat_rate = 40

[input.cursor]
size = 32
)");
    for (const TestKeyboard* keyboard : {&first, &second}) {
        EXPECT_EQ(keyboard->layouts(), 2u);
        EXPECT_EQ(keyboard->kb.repeat_info.rate, 40);
    }
    EXPECT_EQ(compositor->server().cursor->cursorSize, 32u);
}

TEST_F(ReloadLive, ConfigReplaceSwapsAndWatchesTheFile) {
    struct Case {
        std::string path;
        std::string reply;
    };
    const Case refusals[] = {
        {"relative.toml", "path must be an absolute path"},
        {"~/brivel.toml", "path must be an absolute path"},
        {dir.file("missing.toml"), "config file not found: " + dir.file("missing.toml")},
    };
    for (const Case& c : refusals) {
        const test::ProcessResult result = replace(c.path);
        EXPECT_NE(result.status, 0) << c.path;
        EXPECT_NE(result.out.find(c.reply), std::string::npos) << c.path << ": " << result.out;
    }
    EXPECT_EQ(compositor->run({BRIVELWC_BIN, "config-replace"}).status, 1);

    dir.write("other.toml", "[input.cursor]\nsize = 48\n");
    const test::ProcessResult replaced = replace(dir.file("other.toml"));
    EXPECT_EQ(replaced.status, 0) << replaced.out;
    EXPECT_EQ(compositor->server().cursor->cursorSize, 48u);
    // Later reloads read the new file.
    dir.write("other.toml", "[input.cursor]\nsize = 64\n");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->server().cursor->cursorSize == 64u; }, 10000));
    // The file left is no longer looked at, and a change of it is none of
    // the configuration: the file in use, changed after it, is the marker
    // that its change was seen, and a reload reads only the file in use.
    const ConfigWatcher& watcher = *compositor->server().configWatcher;
    EXPECT_TRUE(watcher.watchedFiles().contains(dir.file("other.toml")));
    EXPECT_FALSE(watcher.watchedFiles().contains(dir.file("start.toml")));
    dir.write("start.toml", "[input.cursor]\nsize = 16\n");
    dir.write("other.toml", "[input.cursor]\nsize = 80\n");
    bool readTheFileLeft = false;
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const uint32_t size = compositor->server().cursor->cursorSize;
            readTheFileLeft = readTheFileLeft || size == 16u;
            return size == 80u;
        },
        10000));
    EXPECT_FALSE(readTheFileLeft);
}

TEST_F(ReloadLive, SizeLimitsReachTheLayout) {
    // Wider than the column the scrolling layout gives a new window.
    View* wide = openSized("wide", 1000, 100, 0, 0);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->tiled);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return wide->workspace && wide->workspace->holds(wide); }));
    wide->workspace->flushArrange();
    EXPECT_GE(wide->workspace->layout->targetBox(wide).width, 1000);

    struct Case {
        const char* appId;
        int minW, minH, maxW, maxH;
        bool tiled;
    };
    const Case cases[] = {
        {"free", 100, 100, 0, 0, true},
        {"fixed-width", 300, 100, 300, 0, false},
        {"fixed-height", 100, 200, 0, 200, false},
        {"fixed", 300, 200, 300, 200, false},
    };
    for (const Case& c : cases) {
        View* view = openSized(c.appId, c.minW, c.minH, c.maxW, c.maxH);
        ASSERT_NE(view, nullptr) << c.appId;
        EXPECT_EQ(view->tiled, c.tiled) << c.appId;
    }
}

} // namespace
