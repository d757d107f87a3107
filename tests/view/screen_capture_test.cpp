// Screen capture of the headless server by real clients: grim copies the
// output and single windows through ext-image-copy-capture, wf-recorder
// records the screen, a window rule keeps a window (and its dialogs) out of
// every capture, and a screencast tool on the control channel follows the
// screencast target that the screencast actions move.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
#include <wlr/util/log.h>
}

#include "scene/capture_exclusion.h"

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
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
        for (const char* program : {"grim", "foot"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([this] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "green.frag") << "vec4 screen(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "invert.frag")
                << "vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n";
            std::ofstream(dir / "config.toml") << configText();
            loadConfig((dir / "config.toml").c_str());
        });
    }

    void TearDown() override { compositor.reset(); }

    virtual std::string configText() { return kRules; }

    Server& server() { return compositor->server(); }

    // Opens a terminal and waits until it is mapped and drawn.
    View* open(const std::string& appId) {
        compositor->spawn({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=400x300"});
        View* view = nullptr;
        compositor->dispatchUntil([&] {
            view = compositor->mappedView(appId);
            return view && view->geometryBox().width == 400;
        });
        // In its place and drawn there.
        if (view && (!compositor->settle(*view) || !compositor->dispatchFrame())) return nullptr;
        return view;
    }

    // The centre of a window in output coordinates.
    std::pair<int, int> centre(View* view) {
        int x = 0, y = 0;
        wlr_scene_node_coords(&view->rootTree->node, &x, &y);
        const wlr_box box = view->geometryBox();
        return {x + box.width / 2, y + box.height / 2};
    }

    // grim with these arguments until it succeeds and `ready` accepts the shot.
    bool grim(
        const std::vector<std::string>& args, Image& image,
        const std::function<bool(const Image&)>& ready = [](const Image&) { return true; }) {
        const std::string shot = compositor->dir().file("shot.ppm");
        return compositor->dispatchUntil([&] {
            fs::remove(shot);
            std::vector<std::string> argv{"grim", "-t", "ppm"};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.push_back(shot);
            if (compositor->run(argv).status != 0) return false;
            image = readPpm(shot);
            return image.width > 0 && ready(image);
        });
    }

    // One grim run that the compositor refuses: grim must end by itself
    // with an error, once the compositor told it that its frame failed
    // because the capture was stopped. What it heard is in its protocol log.
    void expectRefused(const std::vector<std::string>& args) {
        std::string command = "WAYLAND_DEBUG=1 grim -t ppm";
        for (const std::string& arg : args) command += " '" + arg + "'";
        command += " " + compositor->dir().file("refused.ppm") + " 2>&1";
        const test::ProcessResult result = compositor->run({"sh", "-c", command}, 20000);
        EXPECT_NE(result.status, 128 + SIGKILL) << "grim still waits for its frame";
        EXPECT_NE(result.status, 0);
        // Frame failure reason 2: stopped.
        EXPECT_NE(result.out.find("ext_image_copy_capture_frame_v1#"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(".failed(2)"), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(compositor->dir().file("refused.ppm")));
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(ScreenCapture, GrimCapturesTheOutputAndASingleWindow) {
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    const auto [x, y] = centre(plain);
    Image image;
    EXPECT_TRUE(grim({}, image, [&](const Image& shot) { return shot.at(x, y) == kFootBackground; }))
        << std::hex << image.at(x, y);

    ASSERT_FALSE(plain->foreignId().empty());
    ASSERT_TRUE(grim({"-T", plain->foreignId()}, image,
                     [](const Image& shot) { return shot.at(shot.width / 2, shot.height / 2) == kFootBackground; }))
        << std::hex << image.at(image.width / 2, image.height / 2);
    // The window alone, without the rest of the screen.
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, 300);
    ASSERT_NE(plain->captureSource, nullptr);
    // The window keeps its source for later captures; the session is gone
    // once the compositor has read grim's disconnection.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().imageCopySessions.empty(); }));
    EXPECT_FALSE(server().viewCaptured(*plain));
}

// A single-window capture shows the window's open menu and its submenu
// where the screen shows them.
TEST_F(ScreenCapture, ASingleWindowCaptureShowsMenusAndSubmenus) {
    const std::string out = compositor->dir().file("menu");
    compositor->spawn({MENU_CLIENT, "menus"}, out);
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        view = compositor->mappedView("menus");
        return view && test::readFile(out) == "mapped\n";
    }));
    ASSERT_FALSE(view->foreignId().empty());
    struct Spot {
        int x, y;
        uint32_t colour;
    };
    // Window coordinates: the window, the menu, the submenu outside the menu.
    const Spot kSpots[] = {{300, 250, 0x0000ff}, {50, 50, 0x00ff00}, {200, 100, 0xff0000}};
    Image image;
    // Where the window is as the shot is taken (it may still be settling).
    EXPECT_TRUE(grim({}, image, [&](const Image& shot) {
        const int wx = view->layoutX(), wy = view->layoutY();
        return std::ranges::all_of(kSpots, [&](const Spot& s) { return shot.at(wx + s.x, wy + s.y) == s.colour; });
    })) << "the screen does not show the menus";
    EXPECT_TRUE(grim({"-T", view->foreignId()}, image,
                     [&](const Image& shot) {
                         return shot.width >= 400 && std::ranges::all_of(kSpots, [&](const Spot& s) {
                                    return shot.at(s.x, s.y) == s.colour;
                                });
                     }))
        << image.width << "x" << image.height << " " << std::hex << image.at(200, 100);
}

TEST_F(ScreenCapture, RulesOnBeingCapturedHoldWhileTheWindowIsCaptured) {
    View* watched = open("watched");
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(watched->ruleOpacity(), 1.0);
    bool seen = false;
    const pid_t grim = compositor->spawn({"grim", "-T", watched->foreignId(), compositor->dir().file("w.png")});
    // Looked at after every turn of the event loop: the whole capture can
    // fit between two looks of dispatchUntil.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < end) {
        compositor->dispatch(0);
        seen = seen || watched->ruleOpacity() == 0.5;
        ended = compositor->exitStatus(grim).has_value();
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return watched->ruleOpacity() == 1.0; }));
}

TEST_F(ScreenCapture, AProtectedWindowIsLeftOutOfCaptures) {
    View* secret = open("secret");
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->captureExcluded());
    EXPECT_TRUE(brivelfx_scene_has_capture_exclusion(server().scene));

    const auto [sx, sy] = centre(secret);
    Image image;
    ASSERT_TRUE(grim({}, image));
    EXPECT_NE(image.at(sx, sy), kFootBackground);
    // The screen itself still shows it.
    EXPECT_TRUE(secret->rootTree->node.enabled);

    // Its single-window capture is refused; another window's still works.
    expectRefused({"-T", secret->foreignId()});
    EXPECT_EQ(secret->captureSource, nullptr);
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->captureExcluded());
    EXPECT_TRUE(grim({"-T", plain->foreignId()}, image,
                     [](const Image& shot) { return shot.at(shot.width / 2, shot.height / 2) == kFootBackground; }));
}

std::string& errorLog() {
    static std::string text;
    return text;
}

void keepErrorLog(wlr_log_importance importance, const char* format, va_list args) {
    if (importance != WLR_ERROR) return;
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    errorLog() += line;
    errorLog() += '\n';
}

// Blur behind a see-through window, and a protected window that captures
// leave out.
class BlurredCapture : public ScreenCapture {
protected:
    void SetUp() override {
        errorLog().clear();
        wlr_log_init(WLR_ERROR, keepErrorLog);
        ScreenCapture::SetUp();
    }
    void TearDown() override {
        ScreenCapture::TearDown();
        wlr_log_init(WLR_ERROR, nullptr);
    }
    std::string configText() override {
        return std::string("[appearance.blur]\nenabled = true\n") + kRules +
               "[[window_rule]]\nmatch.app_id = \"^frosted$\"\nblur = true\n";
    }
};

// A frame that leaves a window out of the capture draws the blur of the
// display frame and of the capture frame with one set of offscreen buffers.
TEST_F(BlurredCapture, ACaptureWithoutTheProtectedWindowUsesTheBlurBuffersOnce) {
    compositor->spawn(
        {"foot", "-a", "frosted", "-o", "colors-dark.alpha=0.5", "-o", "main.initial-window-size-pixels=400x300"});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        View* view = compositor->mappedView("frosted");
        return view && view->geometryBox().width == 400;
    }));
    View* secret = open("secret");
    ASSERT_NE(secret, nullptr);
    ASSERT_TRUE(brivelfx_scene_has_capture_exclusion(server().scene));
    errorLog().clear();
    const auto [sx, sy] = centre(secret);
    Image image;
    for (int shot = 0; shot < 3; ++shot) {
        ASSERT_TRUE(grim({}, image));
        EXPECT_NE(image.at(sx, sy), kFootBackground);
    }
    EXPECT_EQ(errorLog().find("Extra buffers called twice"), std::string::npos) << errorLog();
}

// Every frame an output commits is one a capture may copy: those of a
// reload's configured state and of a power cycle too. Screenshots taken one
// after another while the output is reconfigured again and again never show
// the protected window.
TEST_F(ScreenCapture, ShotsDuringReloadsAndPowerCyclesNeverShowAProtectedWindow) {
    constexpr uint32_t kSecret = 0xff0000;
    compositor->spawn({"foot", "-a", "secret", "-o", "colors-dark.background=ff0000", "-o",
                       "main.initial-window-size-pixels=400x300"});
    View* secret = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        secret = compositor->mappedView("secret");
        return secret && secret->geometryBox().width == 400;
    }));
    ASSERT_TRUE(compositor->settle(*secret));
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(secret->captureExcluded());
    Output& output = *server().outputs.front();
    const auto [sx, sy] = centre(secret);

    const auto redPixels = [&](const Image& image) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) count += image.at(x, y) == kSecret;
        return count;
    };
    const std::string shot = compositor->dir().file("reconfigured.ppm");
    // A frame built without the capture options is either shown to the
    // capture as it is or refused to it.
    int shots = 0, leaks = 0, refused = 0;
    pid_t grim = -1;
    const auto startGrim = [&] {
        std::filesystem::remove(shot);
        grim = compositor->spawn({"grim", "-t", "ppm", shot});
    };
    // Looks at a finished screenshot and starts the next one.
    const auto collect = [&] {
        const std::optional<int> status = compositor->exitStatus(grim);
        if (!status) return;
        const Image image = *status == 0 ? readPpm(shot) : Image{};
        if (image.width > 0) {
            ++shots;
            if (redPixels(image) > 0) ++leaks;
        } else {
            ++refused;
        }
        startGrim();
    };
    startGrim();
    const auto step = [&](const std::function<void()>& change) {
        change();
        // A few loop turns, so that screenshots meet the frames of the change.
        for (int i = 0; i < 4; ++i) {
            compositor->dispatch(5);
            collect();
        }
    };
    for (int i = 0; i < 50; ++i)
        step([&] {
            ASSERT_EQ(compositor->reloadWith(
                          kRules + std::string(i % 2 ? "[output.HEADLESS-1]\nsdr_transfer = \"srgb\"\n" : "")),
                      "");
        });
    for (int i = 0; i < 20; ++i) {
        step([&] { ASSERT_TRUE(output.setPowered(false)); });
        step([&] { ASSERT_TRUE(output.setPowered(true)); });
    }
    // The last screenshot of a lit output, once it is done.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const int before = shots;
        collect();
        return shots > before;
    }));
    compositor->kill(grim);
    EXPECT_EQ(leaks, 0) << "of " << shots << " screenshots";
    EXPECT_EQ(refused, 0) << "of " << shots + refused << " screenshots";
    EXPECT_GE(shots, 10);
    EXPECT_TRUE(secret->rootTree->node.enabled);
    EXPECT_EQ(redPixels(readPpm(shot)), 0) << std::hex << readPpm(shot).at(sx, sy);
}

TEST_F(ScreenCapture, ADialogOfAProtectedWindowIsProtectedToo) {
    compositor->spawn({DIALOG_CLIENT, "secret", "plain"});
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (dialog = compositor->mappedView("secret-dialog")); }));
    View* owner = compositor->mappedView("secret");
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(dialog->captureBlocked());
    EXPECT_TRUE(dialog->captureExcluded());
    EXPECT_TRUE(owner->captureExcluded());

    // Once the owner no longer blocks capture, neither is protected.
    owner->setCaptureBlocked(false);
    owner->refreshCaptureProtection();
    EXPECT_FALSE(owner->captureExcluded());
    EXPECT_FALSE(dialog->captureExcluded());
    EXPECT_FALSE(brivelfx_scene_has_capture_exclusion(server().scene));
}

TEST_F(ScreenCapture, ProtectionEndsAWindowsCaptureSource) {
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    Image image;
    ASSERT_TRUE(grim({"-T", plain->foreignId()}, image));
    ASSERT_NE(plain->captureSource, nullptr);

    // A reloaded rule protects the window. (Set by hand, the protection would
    // last only until the terminal's next title change re-reads the rules.)
    const auto reloadWith = [&](const std::string& extra) {
        std::ofstream(fs::path(getenv("HOME")) / ".config" / "brivelwc" / "config.toml") << configText() << extra;
        server().handleConfigReload(reloadConfig());
    };
    reloadWith("\n[[window_rule]]\nmatch.app_id = \"^plain$\"\nblock_capture = true\n");
    EXPECT_TRUE(plain->captureExcluded());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return plain->captureSource == nullptr; }));
    expectRefused({"-T", plain->foreignId()});

    // Lifting the protection lets captures in again.
    reloadWith("");
    EXPECT_FALSE(plain->captureExcluded());
    EXPECT_FALSE(brivelfx_scene_has_capture_exclusion(server().scene));
    EXPECT_TRUE(grim({"-T", plain->foreignId()}, image));
}

// Side by side in columns, so that each window's centre shows that window.
// A screencast that follows the pointer's cursor of an output is told
// apart from a copy of the output alone.
TEST_F(ScreenCapture, ACopyThatFollowsThePointerCursorIsKnownAsSuch) {
    wlr_output* output = server().outputs.front()->wlrOutput;
    EXPECT_FALSE(server().hasCopyCaptureFor(nullptr));
    const std::string plainOut = compositor->dir().file("plain");
    const pid_t plain = compositor->spawn({CURSOR_CAPTURE_CLIENT}, plainOut);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(plainOut) == "ready\n"; }));
    EXPECT_TRUE(server().outputCaptured(output));
    EXPECT_FALSE(server().hasCopyCaptureFor(output));
    compositor->kill(plain);

    const std::string withCursorOut = compositor->dir().file("with-cursor");
    const pid_t withCursor = compositor->spawn({CURSOR_CAPTURE_CLIENT, "cursor"}, withCursorOut);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(withCursorOut) == "ready\n"; }));
    EXPECT_TRUE(server().hasCopyCaptureFor(output));
    compositor->kill(withCursor);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server().hasCopyCaptureFor(output); }));
}

class RecordedScreen : public ScreenCapture {
    std::string configText() override { return std::string("[layout]\nmode = \"scrolling\"\n") + kRules; }
};

TEST_F(RecordedScreen, WfRecorderRecordsTheScreenWithoutTheProtectedWindow) {
    if (!test::haveProgram("wf-recorder")) GTEST_SKIP() << "wf-recorder is not installed";
    View* plain = open("plain");
    View* secret = open("secret");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(secret, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return centre(plain).first < 1280 && centre(secret).first < 1280 &&
               std::abs(centre(plain).first - centre(secret).first) > 100;
    }));
    ASSERT_TRUE(compositor->settle(*plain) && compositor->settle(*secret));
    ASSERT_TRUE(compositor->dispatchFrame());

    const std::string video = compositor->dir().file("screen.mkv");
    compositor->run({"timeout", "-s", "INT", "4", "wf-recorder", "-y", "-f", video}, 60000);
    std::error_code error;
    EXPECT_GT(fs::file_size(video, error), 0u) << error.message();

    // Raw frames show what the recording holds.
    const std::string raw = compositor->dir().file("screen.raw");
    compositor->run({"timeout", "-s", "INT", "4", "wf-recorder", "-y", "-c", "rawvideo", "-m", "rawvideo", "-x",
                     "rgb24", "-f", raw},
                    60000);
    std::ifstream in(raw, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    constexpr size_t kFrame = 1280 * 720 * 3;
    ASSERT_GE(data.size(), kFrame) << "no raw frame recorded";
    Image frame{1280, 720, data.substr((data.size() / kFrame - 1) * kFrame, kFrame)};
    const auto [px, py] = centre(plain);
    const auto [sx, sy] = centre(secret);
    EXPECT_EQ(frame.at(px, py), kFootBackground) << std::hex << frame.at(px, py);
    EXPECT_NE(frame.at(sx, sy), kFootBackground);

    // Once the recording ends the output no longer counts as captured.
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return !server().outputCaptured(server().outputs.front()->wlrOutput); }));
}

// The frame callbacks a background_client has reported.
int framesReported(const std::string& log) {
    std::istringstream lines(test::readFile(log));
    int frames = 0;
    for (std::string line; std::getline(lines, line);) frames += line == "frame";
    return frames;
}

// A window hidden on screen behind the protected one is drawn only into the
// frames a recording copies: it is paced by them while the recording runs,
// and once the recording has ended it is paced as any hidden window again,
// not by every frame of the output.
TEST_F(ScreenCapture, AWindowHiddenBehindTheProtectedOneIsPacedByARecordingOnlyWhileItRuns) {
    if (!test::haveProgram("wf-recorder")) GTEST_SKIP() << "wf-recorder is not installed";
    const std::string log = compositor->dir().file("covered.log");
    compositor->spawn({BACKGROUND_CLIENT, "covered"}, log);
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return compositor->mappedView("covered") && framesReported(log) > 0; }));
    View* covered = compositor->mappedView("covered");
    View* secret = open("secret");
    ASSERT_NE(secret, nullptr);
    // The frame callbacks the covered window gets over a number of frames of
    // the output, counted once it has read all it was sent.
    const auto framesOver = [&](int outputFrames) {
        if (!compositor->roundTrip(*covered)) return -1;
        const int before = framesReported(log);
        for (int i = 0; i < outputFrames; ++i)
            if (!compositor->dispatchFrame()) return -1;
        if (!compositor->roundTrip(*covered)) return -1;
        return framesReported(log) - before;
    };
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return secret->scheduledFullscreen(); }));
    // Covered by the fullscreen window, it waits for its frame callback.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return framesOver(5) == 0; }));

    const Output& output = *server().outputs.front();
    const pid_t recorder = compositor->spawn({"wf-recorder", "-y", "-f", compositor->dir().file("screen.mkv")});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.externalRenderLocks() > 0; }));
    const int beforeRecording = framesReported(log);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return framesReported(log) > beforeRecording + 5; }));

    compositor->stop(recorder);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.externalRenderLocks() == 0; }));
    // The frame that drops the recording's last capture frame, then frames
    // of the output alone.
    ASSERT_GE(framesOver(2), 0);
    const int afterRecording = framesReported(log);
    ASSERT_GE(framesOver(30), 0);
    EXPECT_LE(framesReported(log) - afterRecording, 2);
}

const char* const kScreenPresets = R"([effects.preset.green]
kind = "screen"
shader = "green.frag"
[effects.preset.invert]
kind = "screen"
shader = "invert.frag"
)";

class ScreenCastEffect : public ScreenCapture {
protected:
    std::string configText() override {
        return std::string("[effects]\nin_capture = true\nscreen_cast = \"green\"\n") + kScreenPresets;
    }
};

TEST_F(ScreenCastEffect, ACapturedOutputShowsItsScreenCastEffect) {
    Output& output = *server().outputs.front();
    EXPECT_TRUE(output.effects->screenEffect.effectiveName().empty());
    Image image;
    EXPECT_TRUE(grim({}, image, [](const Image& shot) { return shot.at(10, 10) == 0x00ff00; }))
        << std::hex << image.at(10, 10);
    // Without a capture the screen goes back to no effect.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output.effects->screenEffect.effectiveName().empty(); }));
}

// What wins over the screen-cast effect while an output is captured: a
// screen effect set at run time, and an output rule that says "off".
TEST_F(ScreenCastEffect, ARuntimeChoiceAndAnOffRuleKeepTheScreenEffectDuringCaptures) {
    Output& output = *server().outputs.front();
    const auto white = [](const Image& shot) { return shot.at(10, 10) == 0xffffff; };
    EffectSlot& slot = output.effects->screenEffect;
    ASSERT_FALSE(server().applyEffectAction(slot, EffectKind::Screen, EffectSlotAction::Set, "invert").error);
    server().effectRegistry->prepare(server().renderer);
    Image image;
    EXPECT_TRUE(grim({}, image, white)) << std::hex << image.at(10, 10);
    EXPECT_EQ(slot.effectiveName(), "invert");

    ASSERT_FALSE(server().applyEffectAction(slot, EffectKind::Screen, EffectSlotAction::Reset, "").error);
    std::ofstream(fs::path(getenv("HOME")) / ".config" / "brivelwc" / "config.toml")
        << configText() << "[output." << output.wlrOutput->name
        << "]\nscreen_effect = \"invert\"\nscreen_cast_effect = \"off\"\n";
    server().handleConfigReload(reloadConfig());
    EXPECT_TRUE(grim({}, image, white)) << std::hex << image.at(10, 10);
    EXPECT_EQ(slot.effectiveName(), "invert");
}

class EffectsOutOfCaptures : public ScreenCapture {
    std::string configText() override {
        return std::string("[effects]\nin_capture = false\nscreen = \"invert\"\n") + kScreenPresets;
    }
};

TEST_F(EffectsOutOfCaptures, CapturesShowTheFrameWithoutInPlaceEffects) {
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(server().outputs.front()->effects->screenEffect.effectiveName(), "invert");
    const auto [x, y] = centre(plain);
    Image image;
    EXPECT_TRUE(grim({}, image, [&](const Image& shot) { return shot.at(x, y) == kFootBackground; }))
        << std::hex << image.at(x, y);
}

// One control-channel connection: requests out, reply and event lines in.
class Channel {
public:
    explicit Channel(LiveCompositor& compositor) : compositor_(compositor) {
        const char* path = getenv("BRIVEL_SOCKET");
        if (!path) return;
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Channel() {
        if (fd_ >= 0) close(fd_);
    }

    bool connected() const { return fd_ >= 0; }

    bool sendLine(const json& value) {
        const std::string line = value.dump() + "\n";
        return send(fd_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }

    // Sends a request and returns its reply line.
    json request(const json& value) {
        if (!sendLine(value)) return nullptr;
        std::string reply;
        if (!nextLine(reply, [](const json& parsed) { return !parsed.contains("event"); })) return nullptr;
        return halvoren::test::parseJson(reply);
    }

    // The data of the next screencast event.
    json nextScreenCastEvent() {
        std::string line;
        if (!nextLine(line, [](const json& parsed) { return parsed.value("event", "") == "screencast"; }))
            return nullptr;
        return halvoren::test::parseJson(line)["data"];
    }

private:
    bool nextLine(std::string& out, const std::function<bool(const json&)>& wanted) {
        return compositor_.dispatchUntil(
            [&] {
                char chunk[4096];
                ssize_t n;
                while ((n = recv(fd_, chunk, sizeof chunk, 0)) > 0) buffer_.append(chunk, size_t(n));
                size_t end;
                while ((end = buffer_.find('\n')) != std::string::npos) {
                    std::string line = buffer_.substr(0, end);
                    buffer_.erase(0, end + 1);
                    json parsed = json::parse(line, nullptr, false);
                    if (!parsed.is_discarded() && wanted(parsed)) {
                        out = line;
                        return true;
                    }
                    skipped_.push_back(line);
                }
                return false;
            },
            10000);
    }

    LiveCompositor& compositor_;
    int fd_ = -1;
    std::string buffer_;
    std::vector<std::string> skipped_;
};

class ScreenCast : public ScreenCapture {
protected:
    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    // A screencast tool: subscribed to the target and declaring its session.
    std::unique_ptr<Channel> startScreenCast() {
        auto channel = std::make_unique<Channel>(*compositor);
        if (!channel->connected()) return nullptr;
        // A subscription is answered with the current target.
        if (!channel->sendLine({{"cmd", "subscribe"}, {"events", {"screencast"}}})) return nullptr;
        const json current = channel->nextScreenCastEvent();
        if (current.value("serial", uint64_t(99)) != server().screenCastTarget.serial) return nullptr;
        if (channel->request({{"cmd", "screencast-session"}, {"active", true}}) != json{{"ok", nullptr}})
            return nullptr;
        return channel;
    }

    std::string outputName() { return server().outputs.front()->wlrOutput->name; }
};

TEST_F(ScreenCast, TheFirstChangeAsksAndLaterChangesApplyAtOnce) {
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    EXPECT_TRUE(server().screenCastActive);

    // The question comes up; the target stays.
    ASSERT_EQ(msg({"screencast-set-output", outputName()}).status, 0);
    EXPECT_TRUE(server().screenCastQuestionShown());
    EXPECT_EQ(server().screenCastTarget.serial, 0u);
    EXPECT_EQ(server().screenCastTarget.kind, ScreenCastCommandKind::Clear);

    // Enter accepts it.
    const uint32_t enter = XKB_KEY_Return;
    server().answerConfirmation({&enter, 1}, enter, 0, false);
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "output"}, {"output", outputName()}, {"serial", 1}}));

    struct Step {
        std::vector<std::string> words;
        json data;
    };
    const Step steps[] = {
        {{"screencast-follow-window"}, {{"kind", "follow_window"}, {"serial", 2}}},
        {{"screencast-set-window", plain->foreignId()},
         {{"identifier", plain->foreignId()}, {"kind", "window"}, {"serial", 3}}},
        {{"screencast-follow-output"}, {{"kind", "follow_output"}, {"serial", 4}}},
        {{"screencast-follow-stop"}, {{"kind", "follow_stop"}, {"serial", 5}}},
        {{"screencast-set-window"}, {{"identifier", plain->foreignId()}, {"kind", "window"}, {"serial", 6}}},
        {{"screencast-clear"}, {{"kind", "clear"}, {"serial", 7}}},
    };
    for (const Step& step : steps) {
        const test::ProcessResult result = msg(step.words);
        EXPECT_EQ(result.status, 0) << step.words.front() << result.out << result.err;
        EXPECT_FALSE(server().screenCastQuestionShown()) << step.words.front();
        EXPECT_EQ(cast->nextScreenCastEvent(), step.data) << step.words.front();
    }
}

TEST_F(ScreenCast, RequestsWithoutAScreencastOrATargetFail) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    const Case cases[] = {
        {{"screencast-follow-window"}, "no active screencast"},
        {{"screencast-set-output"}, "no active screencast"},
        {{"screencast-set-output", "NOWHERE-9"}, "unknown output: NOWHERE-9"},
        {{"screencast-set-window", "no-such-window"}, "unknown window: no-such-window"},
        {{"screencast-set-window"}, "no focused window"},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = msg(c.words);
        EXPECT_NE((result.out + result.err).find(c.error), std::string::npos)
            << c.words.front() << ": " << result.out << result.err;
    }
    // Clearing and stopping need no screencast.
    EXPECT_EQ(msg({"screencast-clear"}).status, 0);
    EXPECT_EQ(server().screenCastTarget.serial, 1u);
}

TEST_F(ScreenCast, AskingAgainAppliesTheNewestAndClearingDenies) {
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    ASSERT_EQ(msg({"screencast-follow-window"}).status, 0);
    ASSERT_TRUE(server().screenCastQuestionShown());
    // The same question asked again counts as yes, for the newest request.
    ASSERT_EQ(msg({"screencast-follow-output"}).status, 0);
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "follow_output"}, {"serial", 1}}));

    // A new screencast asks again; clearing while asked denies the change.
    ASSERT_EQ(cast->request({{"cmd", "screencast-session"}, {"active", false}}), (json{{"ok", nullptr}}));
    EXPECT_FALSE(server().screenCastActive);
    ASSERT_EQ(cast->request({{"cmd", "screencast-session"}, {"active", true}}), (json{{"ok", nullptr}}));
    ASSERT_EQ(msg({"screencast-follow-window"}).status, 0);
    ASSERT_TRUE(server().screenCastQuestionShown());
    ASSERT_EQ(msg({"screencast-clear"}).status, 0);
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_FALSE(server().pendingScreenCastTarget);
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "clear"}, {"serial", 2}}));

    // A closed connection ends the declaration.
    cast.reset();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server().screenCastActive; }));
}

class UnconfirmedScreenCast : public ScreenCast {
    std::string configText() override { return "[screencast]\ndisable_dynamic_confirmation = true\n"; }
};

TEST_F(UnconfirmedScreenCast, ChangesNeverAsk) {
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    ASSERT_EQ(msg({"screencast-set-output"}).status, 0);
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "output"}, {"output", outputName()}, {"serial", 1}}));
}

} // namespace
