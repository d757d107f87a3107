// The colour-management server on the headless backend: what wayland-info
// and an in-tree client are told, the descriptions the client creates and
// sets, the protocol errors of wrong requests, the colour query of the
// command-line client and the live SDR white.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
}

#include "color/color_description.hpp"
#include "color/color_host.hpp"
#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

using Words = std::vector<std::string>;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines that begin with a prefix, in order.
std::vector<std::string> linesWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines(text))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// A PQ description with BT.2020 primaries and a mastering volume of 0.5 to 1000 cd/m2.
const Words kHdrDescription = {"new", "tf:11", "named:6", "mlum:5000,1000", "cll:800", "fall:300", "create"};

class ColorProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("config.toml", "");
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
        ASSERT_FALSE(server().outputs.empty());
        ASSERT_NE(server().colorManager, nullptr);
    }

    Server& server() { return compositor->server(); }

    // Runs the client to its end with a script.
    test::ProcessResult client(int version, const Words& words) {
        Words argv = {COLOR_CLIENT, std::to_string(version)};
        argv.insert(argv.end(), words.begin(), words.end());
        return compositor->run(argv);
    }

    // Starts the client with a script ending in "wait" and waits until it waits.
    pid_t start(int version, Words words, const std::string& outputName) {
        Words argv = {COLOR_CLIENT, std::to_string(version)};
        argv.insert(argv.end(), words.begin(), words.end());
        argv.push_back("wait");
        const std::string path = dir.file(outputName);
        const pid_t pid = compositor->spawn(argv, path);
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            return test::readFile(path).find("waiting") != std::string::npos;
        })) << test::readFile(path);
        return pid;
    }

    test::ProcessResult brivelwc(Words args) {
        args.insert(args.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BRIVELWC_BIN});
        return compositor->run(args);
    }

    test::TempDir dir{"brivel-color"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(ColorProtocol, WaylandInfoListsTheGlobal) {
    if (!test::haveProgram("wayland-info")) GTEST_SKIP() << "wayland-info is not installed";
    const test::ProcessResult result = compositor->run({"wayland-info"});
    ASSERT_EQ(result.status, 0);
    const auto listed = linesWith(result.out, "interface: 'wp_color_manager_v1'");
    ASSERT_EQ(listed.size(), 1u) << result.out;
    EXPECT_NE(listed[0].find("version:  3"), std::string::npos) << listed[0];
}

TEST_F(ColorProtocol, BindingAnnouncesFeaturesIntentsAndNamesByVersion) {
    struct Case {
        int version;
        std::vector<std::string> features;
        const char* srgbTf;
    } const cases[] = {
        {1, {"feature 1", "feature 5", "feature 2", "feature 4", "feature 6", "feature 7"}, "tf 9"},
        {2, {"feature 1", "feature 5", "feature 2", "feature 4", "feature 6", "feature 7"}, "tf 14"},
        {3, {"feature 1", "feature 5", "feature 2", "feature 4", "feature 6", "feature 7", "feature 8"}, "tf 14"},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = client(c.version, {});
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(linesWith(result.out, "feature "), c.features) << "version " << c.version;
        EXPECT_EQ(linesWith(result.out, "intent "), std::vector<std::string>{"intent 0"});
        const auto tfs = linesWith(result.out, "tf ");
        for (const char* tf : {c.srgbTf, "tf 11", "tf 5"})
            EXPECT_NE(std::ranges::find(tfs, tf), tfs.end()) << tf << " at version " << c.version << "\n" << result.out;
        const auto primaries = linesWith(result.out, "primaries ");
        for (const char* p : {"primaries 1", "primaries 6"})
            EXPECT_NE(std::ranges::find(primaries, p), primaries.end()) << p << "\n" << result.out;
        EXPECT_EQ(lines(result.out).back(), "done");
    }
}

TEST_F(ColorProtocol, WrongRequestsEndTheClientWithTheProtocolError) {
    const std::string creator = "error wp_image_description_creator_params_v1 ";
    // The creator's create is its destructor: the client has forgotten the
    // object by the time the error names it.
    const std::string created = "error ? ";
    const std::string surface = "error wp_color_management_surface_v1 ";
    const std::string collinear = "raw:100000,100000,200000,200000,300000,300000,312700,329000";
    struct Case {
        int version;
        Words words;
        std::string error;
    } const cases[] = {
        {3, {"new", "tf:11", "tf:11"}, creator + "1"},
        {3, {"new", "tfpower"}, creator + "2"},
        {3, {"new", "tf:99"}, creator + "3"},
        {1, {"new", "tf:14"}, creator + "3"},
        {3, {"new", "named:1", "named:6"}, creator + "1"},
        {3, {"new", "named:99"}, creator + "4"},
        {3, {"new", "lum:800000,80,203"}, creator + "5"},
        {3, {"new", "lum:2000,80,80", "lum:2000,80,80"}, creator + "1"},
        {3, {"new", "mlum:10000,1"}, creator + "5"},
        {3, {"new", "mlum:0,100", "mlum:0,100"}, creator + "1"},
        {3, {"new", "tf:11", "create"}, created + "0"},
        {3, {"new", "tf:11", "named:6", "cll:400", "fall:500", "create"}, created + "5"},
        {3, {"icc"}, "error wp_color_manager_v1 0"},
        {3, {"new", "tf:11", "named:6", "create", "info"}, "error wp_image_description_v1 1"},
        {3, {"new", "tf:11", collinear, "create", "info"}, "error wp_image_description_v1 0"},
        {3, {"window", "surface", "again"}, "error wp_color_manager_v1 1"},
        {3, {"window", "surface", "bt2100", "set:1"}, surface + "0"},
        {3, {"new", "tf:11", collinear, "create", "window", "surface", "set"}, surface + "1"},
    };
    for (const Case& c : cases) {
        std::string script;
        for (const auto& w : c.words) script += w + " ";
        const test::ProcessResult result = client(c.version, c.words);
        EXPECT_EQ(result.status, 3) << script << "\n" << result.out;
        EXPECT_EQ(lines(result.out).back(), c.error) << script;
    }
}

TEST_F(ColorProtocol, CreatorsHandOutReadyOrFailedDescriptions) {
    const std::string bt709 = "raw:640000,330000,300000,600000,150000,60000,312700,329000";
    struct Case {
        int version;
        Words words;
        std::string answer; // the last line's beginning
    } const cases[] = {
        {3, kHdrDescription, "ready2 0 "},
        {1, {"new", "tf:9", "named:1", "create"}, "ready "},
        {3, {"new", "tf:14", bt709, "lum:2000,80,80", "cll:0", "fall:500", "create"}, "ready2 0 "},
        {3,
         {"new", "tf:14", "raw:640000,330000,300000,600000,150000,0,312700,329000", "create"},
         "failed 1 unsupported color primaries"},
        {3,
         {"new", "tf:14", "raw:640000,330000,300000,600000,150000,60000,700000,400000", "create"},
         "failed 1 unsupported color primaries"},
        {3, {"scrgb"}, "ready2 0 "},
        {3, {"bt2100"}, "ready2 0 "},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = client(c.version, c.words);
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(lines(result.out).back().rfind(c.answer, 0), 0u) << lines(result.out).back();
    }

    // Identities follow each other across creations.
    Words twice = kHdrDescription;
    twice.insert(twice.end(), kHdrDescription.begin(), kHdrDescription.end());
    const auto ready = linesWith(client(3, twice).out, "ready2 0 ");
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(std::stoul(ready[1].substr(9)), std::stoul(ready[0].substr(9)) + 1);
}

TEST_F(ColorProtocol, OutputDescriptionInformationIsSrgb) {
    const test::ProcessResult result = client(3, {"output", "info"});
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<std::string> expected = {
        "info primaries_named 1",
        "info primaries 640000 330000 300000 600000 150000 60000 312700 329000",
        "info tf_named 14",
        "info luminances 2000 80 80",
        "info target_primaries 640000 330000 300000 600000 150000 60000 312700 329000",
        "info target_luminance 2000 80",
        "info done",
    };
    EXPECT_EQ(linesWith(result.out, "info "), expected);
    // A version-1 client hears the sRGB transfer function by its old number.
    EXPECT_EQ(linesWith(client(1, {"output", "info"}).out, "info tf_named "),
              std::vector<std::string>{"info tf_named 9"});
}

TEST_F(ColorProtocol, ASurfaceDescriptionIsReportedByTheColourQuery) {
    Words words = kHdrDescription;
    for (const char* w : {"window:ff0000", "surface", "set", "commit"}) words.push_back(w);
    const pid_t pid = start(3, words, "surface.txt");
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = compositor->mappedView("color-client")) != nullptr; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().surfaceImageDescription(view->rootSurface()); }));
    const ColorDescription* d = server().surfaceImageDescription(view->rootSurface());
    EXPECT_EQ(d->transferFunction, kTfPq);
    EXPECT_TRUE(d->hdr);
    EXPECT_EQ(server().surfaceTreeHdrDescription(view->rootSurface()), d);

    const nlohmann::json reply = compositor->query("color");
    ASSERT_TRUE(reply.is_object()) << reply;
    EXPECT_TRUE(reply["color_manager"].get<bool>());
    EXPECT_TRUE(reply["renderer"]["input_color_transform"].get<bool>());
    ASSERT_EQ(reply["surfaces"].size(), 1u);
    const nlohmann::json& surface = reply["surfaces"][0];
    EXPECT_EQ(surface["app_id"], "color-client");
    EXPECT_EQ(surface["transfer_function"], "PQ");
    EXPECT_EQ(surface["primaries"], "BT.2020");
    EXPECT_EQ(surface["max_cll"], 800);
    EXPECT_EQ(surface["max_fall"], 300);
    EXPECT_DOUBLE_EQ(surface["mastering_luminance"]["max"].get<double>(), 1000.0);
    EXPECT_DOUBLE_EQ(surface["mastering_luminance"]["min"].get<double>(), 0.5);
    EXPECT_TRUE(surface["mastering_display_primaries"].is_null());
    ASSERT_EQ(reply["outputs"].size(), server().outputs.size());
    const nlohmann::json& output = reply["outputs"][0];
    EXPECT_EQ(output["transfer_function"], "none");
    EXPECT_EQ(output["hdr_mode"], "off");
    EXPECT_FALSE(output["hdr_active"].get<bool>());
    EXPECT_TRUE(output["mastering_luminance"].is_null());

    const test::ProcessResult text = brivelwc({"color"});
    ASSERT_EQ(text.status, 0) << text.out;
    const auto surfaceLines = linesWith(text.out, "surface ");
    ASSERT_EQ(surfaceLines.size(), 1u) << text.out;
    EXPECT_NE(surfaceLines[0].find(": colour (color-client) PQ, BT.2020"), std::string::npos) << surfaceLines[0];
    EXPECT_NE(text.out.find("  mastering luminance: 0.5 to 1000 cd/m2; MaxCLL: 800; MaxFALL: 300\n"), std::string::npos)
        << text.out;
    EXPECT_EQ(lines(text.out).front(),
              "color manager: yes, renderer input transform: yes, output transform: " +
                  std::string(server().renderer->features.output_color_transform ? "yes" : "no") +
                  ", timeline: " + (server().renderer->features.timeline ? "yes" : "no"));

    // Killing the client takes the surface and its description with it.
    compositor->stop(pid);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("color-client") == nullptr; }));
    EXPECT_TRUE(compositor->query("color")["surfaces"].empty());
}

TEST_F(ColorProtocol, UnsettingAndDestroyingTheSurfaceObjectDropTheDescription) {
    Words words = kHdrDescription;
    for (const char* w : {"window", "surface", "set", "commit", "unset", "commit"}) words.push_back(w);
    const pid_t pid = start(3, words, "unset.txt");
    View* view = compositor->mappedView("color-client");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(server().surfaceImageDescription(view->rootSurface()), nullptr);
    EXPECT_EQ(compositor->query("color")["surfaces"][0]["transfer_function"], "none");
    compositor->stop(pid);
}

TEST_F(ColorProtocol, PreferredDescriptionsKeepTheirIdentity) {
    const pid_t pid = start(3, {"window", "feedback", "preferred", "preferred", "info"}, "preferred.txt");
    const std::string out = test::readFile(dir.file("preferred.txt"));
    const auto ready = linesWith(out, "ready2 ");
    ASSERT_EQ(ready.size(), 2u) << out;
    EXPECT_EQ(ready[0], ready[1]);
    EXPECT_EQ(linesWith(out, "info tf_named "), std::vector<std::string>{"info tf_named 14"});
    compositor->stop(pid);
}

// A window that has not mapped yet is described for the output it will
// open on: the one under the pointer for a window without rules, the one
// its rules name when they place it.
TEST_F(ColorProtocol, AWindowThatHasNotMappedPrefersTheOutputItWillOpenOn) {
    const test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "COLOR-2", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    const Output& first = *server().outputs.front();
    const Output& second = *server().outputs.back();
    const wlr_box box = first.layoutBox();
    wlr_cursor_warp(server().cursor->wlrCursor, nullptr, box.x + box.width / 2.0, box.y + box.height / 2.0);
    ASSERT_EQ(server().preferredOutput(), first.wlrOutput);

    auto preferredOutput = [&]() -> wlr_output* {
        for (const auto& view : server().views->entries())
            if (!view->mapped && view->appId() && std::string(view->appId()) == "color-client")
                return server().colorHost->windowOutput(view->rootSurface());
        ADD_FAILURE() << "no window waiting to map";
        return nullptr;
    };
    pid_t pid = start(3, {"toplevel", "feedback", "preferred"}, "unplaced.txt");
    EXPECT_EQ(preferredOutput(), first.wlrOutput);
    compositor->stop(pid);

    ASSERT_EQ(compositor->reloadWith("[animation]\nenabled = false\n[[window_rule]]\nmatch.app_id = \"^color-client$\"\n"
                                     "default_output = \"COLOR-2\"\n"),
              "");
    pid = start(3, {"toplevel", "feedback", "preferred"}, "placed.txt");
    EXPECT_EQ(preferredOutput(), second.wlrOutput);
    compositor->stop(pid);
}

TEST_F(ColorProtocol, SdrWhiteActionChangesTheOutputsWhite) {
    Output& output = *server().outputs.front();
    const std::string name = output.wlrOutput->name;
    const test::ProcessResult result = compositor->msg({"output-sdr-white", "320", "--output", name});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_FLOAT_EQ(output.sdrWhite(), 320.0f);
    const nlohmann::json reply = compositor->query("color");
    EXPECT_DOUBLE_EQ(reply["outputs"][0]["sdr_white"].get<double>(), 320.0);
    EXPECT_NE(brivelwc({"color"}).out.find("SDR white 320 cd/m2"), std::string::npos);
    // The white level is out of range: refused, and the level stays.
    EXPECT_NE(compositor->msg({"output-sdr-white", "5000"}).status, 0);
    EXPECT_FLOAT_EQ(output.sdrWhite(), 320.0f);
}

TEST_F(ColorProtocol, HdrRuleOnAnOutputThatCannotShowItExplainsWhy) {
    Output& output = *server().outputs.front();
    const std::string name = output.wlrOutput->name;
    dir.write("config.toml", "[output.\"" + name + "\"]\nhdr = \"on\"\n");
    server().handleConfigReload(reloadConfig());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !output.hdrFallbackReason.empty(); }));
    EXPECT_EQ(output.hdrFallbackReason, "display does not advertise PQ");
    const nlohmann::json entry = compositor->query("color")["outputs"][0];
    EXPECT_EQ(entry["hdr_mode"], "on");
    EXPECT_TRUE(entry["hdr_requested"].get<bool>());
    EXPECT_FALSE(entry["hdr_active"].get<bool>());
    EXPECT_EQ(entry["fallback_reason"], "display does not advertise PQ");
    EXPECT_NE(brivelwc({"color"}).out.find("  fallback: display does not advertise PQ\n"), std::string::npos);
}

TEST_F(ColorProtocol, AutoHdrFollowsAFullscreenHdrWindowOnTheShownWorkspace) {
    Output& output = *server().outputs.front();
    dir.write("config.toml", std::string("[output.\"") + output.wlrOutput->name + "\"]\nhdr = \"auto\"\n");
    server().handleConfigReload(reloadConfig());
    Words words = kHdrDescription;
    words.insert(words.end(), {"window", "surface", "set", "commit"});
    const pid_t pid = start(3, words, "auto.txt");
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        view = compositor->mappedView("color-client");
        return view && view == compositor->focusedView() &&
               server().surfaceTreeHdrDescription(view->rootSurface()) != nullptr;
    }));
    // HDR content alone is not enough: the window must fill the output.
    EXPECT_FALSE(output.hdrRequested());
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.hdrRequested(); }));
    EXPECT_EQ(output.autoHdrCandidate, view);
    EXPECT_TRUE(compositor->query("color")["outputs"][0]["hdr_requested"].get<bool>());

    ASSERT_EQ(compositor->msg({"workspace-next"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output.autoHdrCandidate == nullptr; }));
    EXPECT_FALSE(output.hdrRequested());
    ASSERT_EQ(compositor->msg({"workspace-previous"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output.autoHdrCandidate == view; }));

    // The closed window is forgotten, not left behind as the candidate.
    compositor->kill(pid);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("color-client") == nullptr; }));
    EXPECT_EQ(output.autoHdrCandidate, nullptr);
    EXPECT_FALSE(output.hdrRequested());
}

// A reload that changes the HDR mode finds the windows the new mode
// follows before the output commits its new state: the commit that follows
// the reload already asks for HDR for the fullscreen window.
TEST_F(ColorProtocol, AReloadedHdrModeFollowsItsWindowsFromItsFirstCommit) {
    Output& output = *server().outputs.front();
    const std::string rule = std::string("[output.\"") + output.wlrOutput->name + "\"]\nhdr = ";
    dir.write("config.toml", rule + "\"auto\"\n");
    server().handleConfigReload(reloadConfig());
    Words words = kHdrDescription;
    words.insert(words.end(), {"window", "surface", "set", "commit"});
    start(3, words, "reload.txt");
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        view = compositor->mappedView("color-client");
        return view && view == compositor->focusedView() &&
               server().surfaceTreeHdrDescription(view->rootSurface()) != nullptr;
    }));
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output.hdrRequested() && output.hdrRequestedApplied; }));
    ASSERT_EQ(output.autoHdrCandidate, view);

    dir.write("config.toml", rule + "\"fullscreen\"\n");
    server().handleConfigReload(reloadConfig());
    EXPECT_EQ(output.autoHdrCandidate, nullptr);
    EXPECT_TRUE(output.fullscreenHdrCandidate);
    EXPECT_TRUE(output.hdrRequestedApplied);

    dir.write("config.toml", rule + "\"off\"\n");
    server().handleConfigReload(reloadConfig());
    EXPECT_FALSE(output.fullscreenHdrCandidate);
    EXPECT_FALSE(output.hdrRequestedApplied);

    dir.write("config.toml", rule + "\"auto\"\n");
    server().handleConfigReload(reloadConfig());
    EXPECT_EQ(output.autoHdrCandidate, view);
    EXPECT_TRUE(output.hdrRequestedApplied);
}

// A fullscreen window kept hidden where it lives, here behind the shown tab
// of its tab group, is passed over by all that looks for a shown fullscreen
// window: automatic HDR and tearing no longer follow it, and the toggle of
// the window it covers takes that one into fullscreen instead of taking the
// hidden one out. Shown again, it is their candidate again.
TEST_F(ColorProtocol, AFullscreenWindowBehindItsTabIsNoCandidateForHdrTearingOrTheCover) {
    Output& output = *server().outputs.front();
    dir.write("config.toml", std::string("[layout]\nmode = \"scrolling\"\n\n[output.\"") + output.wlrOutput->name +
                                 "\"]\nhdr = \"auto\"\ntearing = true\n\n[[window_rule]]\nmatch.app_id = "
                                 "\"^color-client$\"\ntearing = true\n");
    server().handleConfigReload(reloadConfig());
    start(3, {"window", "follow"}, "plain.txt");
    View* plain = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        plain = compositor->mappedView("color-client");
        return plain && plain == compositor->focusedView();
    }));
    Words words = kHdrDescription;
    words.insert(words.end(), {"window", "surface", "set", "commit", "follow"});
    start(3, words, "hdr.txt");
    View* hdr = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        hdr = compositor->focusedView();
        return hdr && hdr != plain && server().surfaceTreeHdrDescription(hdr->rootSurface()) != nullptr;
    }));
    // One tab group of the two, the HDR window's tab shown and fullscreen.
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return plain->tabHidden && !hdr->tabHidden; }));
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return hdr->currentFullscreen() && output.autoHdrCandidate == hdr && output.tearingCandidate() == hdr;
    }));
    EXPECT_TRUE(output.hdrRequested());

    // The other tab shown: the fullscreen window is hidden behind it.
    compositor->server().focusManager->focusView(plain, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hdr->tabHidden && !plain->tabHidden; }));
    ASSERT_TRUE(hdr->scheduledFullscreen());
    EXPECT_EQ(output.autoHdrCandidate, nullptr);
    EXPECT_FALSE(output.hdrRequested());
    EXPECT_EQ(output.tearingCandidate(), nullptr);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    EXPECT_TRUE(plain->scheduledFullscreen()) << "the hidden window took the toggle";
    EXPECT_TRUE(hdr->scheduledFullscreen());

    // Its tab shown again, it is the candidate again.
    compositor->server().focusManager->focusView(hdr, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !hdr->tabHidden; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output.autoHdrCandidate == hdr && output.hdrRequested(); }));
    EXPECT_EQ(output.tearingCandidate(), hdr);
}

} // namespace
