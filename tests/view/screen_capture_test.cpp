// Screen capture of the headless server by real clients: grim copies the
// output and single windows through ext-image-copy-capture, wf-recorder
// records the screen, and a window rule keeps a window (and its dialogs) out
// of every capture.

#include "screen_capture_fixture.hpp"

namespace {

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
    // The window keeps its source for later captures; the session is gone.
    EXPECT_FALSE(server().viewCaptured(*plain));
    EXPECT_TRUE(server().imageCopySessions.empty());
}

TEST_F(ScreenCapture, RulesOnBeingCapturedHoldWhileTheWindowIsCaptured) {
    View* watched = open("watched");
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(watched->ruleOpacity(), 1.0);
    bool seen = false;
    const pid_t grim = compositor->spawn({"grim", "-T", watched->foreignId(), compositor->dir().file("w.png")});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        seen = seen || watched->ruleOpacity() == 0.5;
        return compositor->exitStatus(grim).has_value();
    }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return watched->ruleOpacity() == 1.0; }));
}

TEST_F(ScreenCapture, AProtectedWindowIsLeftOutOfCaptures) {
    View* secret = open("secret");
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->captureExcluded);
    EXPECT_TRUE(brivelfx_scene_has_capture_exclusion(server().scene));

    const auto [sx, sy] = centre(secret);
    Image image;
    ASSERT_TRUE(grim({}, image));
    EXPECT_NE(image.at(sx, sy), kFootBackground);
    // The screen itself still shows it.
    EXPECT_TRUE(secret->rootTree->node.enabled);

    // Its single-window capture is refused; another window's still works.
    EXPECT_NE(grimOnce({"-T", secret->foreignId()}).status, 0);
    EXPECT_EQ(secret->captureSource, nullptr);
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->captureExcluded);
    EXPECT_TRUE(grim({"-T", plain->foreignId()}, image, [](const Image& shot) {
        return shot.at(shot.width / 2, shot.height / 2) == kFootBackground;
    }));
}

TEST_F(ScreenCapture, ADialogOfAProtectedWindowIsProtectedToo) {
    compositor->spawn({DIALOG_CLIENT, "secret", "plain"});
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (dialog = compositor->mappedView("secret-dialog")); }));
    View* owner = compositor->mappedView("secret");
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(dialog->captureBlocked);
    EXPECT_TRUE(dialog->captureExcluded);
    EXPECT_TRUE(owner->captureExcluded);

    // Once the owner no longer blocks capture, neither is protected.
    owner->captureBlocked = false;
    owner->refreshCaptureProtection();
    EXPECT_FALSE(owner->captureExcluded);
    EXPECT_FALSE(dialog->captureExcluded);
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
    EXPECT_TRUE(plain->captureExcluded);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return plain->captureSource == nullptr; }));
    EXPECT_NE(grimOnce({"-T", plain->foreignId()}).status, 0);

    // Lifting the protection lets captures in again.
    reloadWith("");
    EXPECT_FALSE(plain->captureExcluded);
    EXPECT_FALSE(brivelfx_scene_has_capture_exclusion(server().scene));
    EXPECT_TRUE(grim({"-T", plain->foreignId()}, image));
}

// Side by side in columns, so that each window's centre shows that window.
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
    compositor->dispatch(300);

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
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server().outputCaptured(server().outputs.front()->wlrOutput); }));
}

const char* const kScreenPresets = R"([effects.preset.green]
kind = "screen"
shader = "green.frag"
[effects.preset.invert]
kind = "screen"
shader = "invert.frag"
)";

class ScreenCastEffect : public ScreenCapture {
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

} // namespace
