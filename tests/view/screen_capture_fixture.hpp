/*
 * Starts a compositor inside the test process, opens foot terminals on it and captures its output
 * with grim as a child process. SetUp writes the shaders and config, then loads them; a test then
 * typically opens windows, finds their centres and compares pixels in the captured image. Both
 * client launches and captures go through the one compositor object, whose event loop has to be
 * dispatched while they wait.
 */
#pragma once
// The headless server with its capture rules, and the clients that capture
// it: the fixture the capture and screencast tests share.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "scene/capture_exclusion.h"

#include "config/config_store.hpp"
#include "effects/output_effects.hpp"
#include "json_text.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/quit_confirm.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFootBackground = 0x242424;

// Both patterns are anchored, so an app id such as secret2 matches neither. The second rule also
// needs is_cast_target, so a watched window keeps its opacity until it is being cast.
const char* const kRules = R"([[window_rule]]
match.app_id = "^secret$"
block_capture = true

[[window_rule]]
match = { app_id = "^watched$", is_cast_target = true }
opacity = 0.5
)";

class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, leaving compositor null; the test body then does not run,
        // and the reset in TearDown accepts null.
        for (const char* program : {"grim", "foot"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([this] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "green.frag") << "vec4 screen(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "invert.frag")
                << "vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n";
            // Each temporary stream closes at the end of its statement, so the files are complete
            // on disk before loadConfig reads them.
            std::ofstream(dir / "config.toml") << configText();
            loadConfig((dir / "config.toml").c_str());
        });
    }

    void TearDown() override { compositor.reset(); }

    // Override to run with another config; SetUp calls it after construction, so the derived
    // version is used.
    virtual std::string configText() { return kRules; }

    Server& server() { return compositor->server(); }

    // Opens a terminal and waits until it is mapped and drawn.
    View* open(const std::string& appId) {
        compositor->spawn({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=400x300"});
        View* view = nullptr;
        // Each poll looks the view up again, so the result is null if no such window is mapped at
        // the last one.
        compositor->dispatchUntil([&] {
            view = compositor->mappedView(appId);
            return view && view->geometryBox().width == 400;
        });
        if (view) compositor->dispatch(300);
        return view;
    }

    // The centre of a window in output coordinates.
    std::pair<int, int> centre(View* view) {
        int x = 0, y = 0;
        wlr_scene_node_coords(&view->rootTree->node, &x, &y);
        const wlr_box box = view->geometryBox();
        // A 400x300 window at (100, 50) gives (300, 200).
        return {x + box.width / 2, y + box.height / 2};
    }

    // grim with these arguments until it succeeds and `ready` accepts the shot.
    bool grim(const std::vector<std::string>& args, Image& image,
              const std::function<bool(const Image&)>& ready = [](const Image&) { return true; }) {
        const std::string shot = compositor->dir().file("shot.ppm");
        return compositor->dispatchUntil([&] {
            // Removing the previous shot keeps a later attempt from reading a stale image.
            fs::remove(shot);
            std::vector<std::string> argv{"grim", "-t", "ppm"};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.push_back(shot);
            if (compositor->run(argv).status != 0) return false;
            image = readPpm(shot);
            // On failure, image may still hold the last rejected shot.
            return image.width > 0 && ready(image);
        });
    }

    // One grim run, given a few seconds: a refused capture never delivers a frame.
    test::ProcessResult grimOnce(const std::vector<std::string>& args) {
        // There is no retry here: timeout ends a hanging grim after 5 seconds and exits with 124.
        std::vector<std::string> argv{"timeout", "5", "grim", "-t", "ppm"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(compositor->dir().file("once.ppm"));
        return compositor->run(argv);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

} // namespace
