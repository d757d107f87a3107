// Output configuration on the headless server with real clients: wlr-randr
// and kanshi through output management, the power and enablement actions
// through the command-line client, the output queries and their event.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

// The renderer's fault switch (the library's header needs GL headers).
extern "C" void fx_renderer_report_gpu_reset_for_test(struct wlr_renderer* renderer, bool report);

#include "json_text.hpp"
#include "output/output.hpp"
#include "ppm_image.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

// foot's own background, which screenshots look for.
constexpr uint32_t kFootBackground = 0x242424;

// Each test gets a fresh fixture and so a compositor of its own, with one output at first. Tests
// change it through client programs, then compare what the clients list with the server's objects,
// which are reachable because the compositor runs in the test's process.
class OutputConfig : public ::testing::Test {
protected:
    // A skip here returns before the compositor is made, and googletest then leaves out the test
    // body, so tests can use `compositor` without a null check.
    void SetUp() override {
        for (const char* program : {"wlr-randr", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>();
        // The first frame compiles the software renderer's shaders.
        ASSERT_EQ(compositor->run({"grim", "-t", "ppm", "/dev/null"}).status, 0);
        // Headless outputs are numbered across the whole process.
        ASSERT_FALSE(server().outputs.empty());
        mainName = server().outputs.front()->wlrOutput->name;
    }

    Server& server() { return compositor->server(); }

    // Matches the exact name and returns null when there is none. The server owns the object, so a
    // pointer kept by a test is of no use once that output is destroyed; look it up again after
    // that.
    Output* output(const std::string& name) {
        for (const auto& output : server().outputs)
            if (output->wlrOutput && output->wlrOutput->name == name) return output.get();
        return nullptr;
    }

    test::ProcessResult randr(std::vector<std::string> args) {
        args.insert(args.begin(), "wlr-randr");
        return compositor->run(args);
    }

    // The command-line client; what it writes to standard error comes
    // after its standard output in `out`.
    test::ProcessResult brivelwc(std::vector<std::string> args) {
        // The shell takes the word after its script as $0 and the rest as "$@", so the arguments
        // need no quoting. exec puts the client in the shell's place, and the status is then the
        // client's own.
        args.insert(args.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BRIVELWC_BIN});
        return compositor->run(args);
    }

    // The "outputs --json" entry of the named output; null when missing.
    nlohmann::json listed(const std::string& name) {
        test::ProcessResult result = brivelwc({"outputs", "--json"});
        EXPECT_EQ(result.status, 0) << result.err;
        // With exceptions turned off, bad text parses to a discarded value, which is no array and
        // ends as null below. Indexing that null result gives null again, so a missing output
        // shows up as a failed comparison in the caller.
        nlohmann::json all = nlohmann::json::parse(result.out, nullptr, false);
        if (!all.is_array()) return nullptr;
        for (const auto& entry : all)
            if (entry.value("name", "") == name) return entry;
        return nullptr;
    }

    // wlr-randr's paragraph of the named output.
    std::string randrBlock(const std::string& name) {
        const std::string all = randr({}).out;
        // The heading of a paragraph is the output's name, a space and the quoted description; the
        // quote keeps the search from stopping at a longer name that starts the same way.
        const size_t start = all.find(name + " \"");
        if (start == std::string::npos) return {};
        // The loop steps over each line break that is followed by a space, since wlr-randr indents
        // the details of an output. It stops at the break before the next heading or at the end of
        // the text, and the result leaves that break out.
        size_t end = start + 1;
        while ((end = all.find('\n', end)) != std::string::npos && end + 1 < all.size() && all[end + 1] == ' ') ++end;
        return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // Until no output waits out the stable time of a changed direct-scanout
    // state before it tells of it, and the events queued are sent: no
    // outputs event is still to come.
    bool outputsTold() {
        // The order matters: telling of a scanout state can queue an event, so the queue is looked
        // at only once every output has told its state.
        return compositor->dispatchUntil([&] {
            for (const auto& entry : compositor->server().outputs)
                if (!(entry->directScanout.current == entry->directScanout.reported)) return false;
            return true;
        }) && compositor->eventsSent();
    }

    // Makes an 800x600 output through the client and checks that the server lists it. It returns
    // nothing because ASSERT macros need a void function; callers fetch the object with
    // output(name).
    void createOutput(const std::string& name) {
        test::ProcessResult created = brivelwc({"output-create", name, "800x600"});
        ASSERT_EQ(created.status, 0) << created.err;
        ASSERT_TRUE(output(name));
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::string mainName;
};

// The cases run on one output and their changes add up: scale 2 is still set when the output is
// turned, moved and given its new mode. Each change is looked for in three places: wlr-randr's
// text, the JSON listing and the wlr_output.
TEST_F(OutputConfig, WlrRandrChangesReachTheOutputAndEveryListing) {
    struct Case {
        std::vector<std::string> args;
        std::string randrLine;
        std::function<void(const nlohmann::json&, const wlr_output&)> check;
    };
    const Case cases[] = {
        {{"--scale", "2"},
         "Scale: 2.000000",
         [](const nlohmann::json& entry, const wlr_output& wlr) {
             EXPECT_DOUBLE_EQ(entry["scale"].get<double>(), 2.0);
             EXPECT_FLOAT_EQ(wlr.scale, 2.0f);
             // The mode is 1280x720 here, so 1280 / 2 = 640. This holds only while the output is
             // not yet turned, so the scale case has to come before the transform.
             EXPECT_EQ(entry["logical_size"]["width"], 640);
         }},
        {{"--transform", "90"},
         "Transform: 90",
         [](const nlohmann::json& entry, const wlr_output& wlr) {
             EXPECT_EQ(entry["transform"], "90");
             EXPECT_EQ(wlr.transform, WL_OUTPUT_TRANSFORM_90);
         }},
        {{"--pos", "100,200"},
         "Position: 100,200",
         [](const nlohmann::json& entry, const wlr_output&) {
             EXPECT_EQ(entry["position"]["x"], 100);
             EXPECT_EQ(entry["position"]["y"], 200);
         }},
        {{"--custom-mode", "1024x768"},
         "1024x768 px",
         [](const nlohmann::json& entry, const wlr_output& wlr) {
             EXPECT_EQ(wlr.width, 1024);
             EXPECT_EQ(wlr.height, 768);
             // back() needs a non-empty array. The custom mode is expected as the last entry of
             // the list and as the current one.
             ASSERT_FALSE(entry["modes"].empty());
             const nlohmann::json& mode = entry["modes"].back();
             EXPECT_EQ(mode["width"], 1024);
             EXPECT_EQ(mode["current"], true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args{"--output", mainName};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::ProcessResult applied = randr(args);
        ASSERT_EQ(applied.status, 0) << applied.err;
        EXPECT_NE(randrBlock(mainName).find(c.randrLine), std::string::npos) << randrBlock(mainName);
        nlohmann::json entry = listed(mainName);
        ASSERT_TRUE(entry.is_object());
        c.check(entry, *output(mainName)->wlrOutput);
    }
    // The output still draws: a screenshot has the new size (768 wide once turned).
    test::ProcessResult shot = compositor->run({"grim", "-o", mainName, "-t", "ppm", "-"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    // A binary PPM begins with "P6", the width and the height, separated by white space, so stream
    // extraction is enough. The sizes start at 0 and stay wrong if the header cannot be read.
    std::istringstream header(shot.out);
    std::string magic;
    int width = 0, height = 0;
    header >> magic >> width >> height;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 768);
    EXPECT_EQ(height, 1024);
}

TEST_F(OutputConfig, DisablingAnOutputHandsItsWindowsToAnotherAndEnablingBringsItBack) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    createOutput("side");
    compositor->spawn({"foot"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == 1; }));
    View* view = compositor->mappedViews().front();
    Output* main = output(mainName);
    // The window has to start on the output that is switched off, or the later move to "side"
    // would prove nothing.
    ASSERT_EQ(view->currentOutput(), main);

    test::ProcessResult off = randr({"--output", mainName, "--off"});
    ASSERT_EQ(off.status, 0) << off.err;
    // Output::enabled is the configured state and the wlr_output's flag the state of the hardware;
    // switching an output off by configuration clears both, unlike the power actions. The Output
    // object itself stays, so `main` remains usable.
    EXPECT_FALSE(main->enabled);
    EXPECT_FALSE(main->wlrOutput->enabled);
    EXPECT_NE(randrBlock(mainName).find("Enabled: no"), std::string::npos);
    EXPECT_EQ(listed(mainName)["enabled"], false);
    // The handover is waited for with the event loop running, and only then is the client asked,
    // so that the listing shows the new place.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->currentOutput() == output("side"); }));
    nlohmann::json windows = nlohmann::json::parse(brivelwc({"windows", "--json"}).out, nullptr, false);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]["output"], "side");

    test::ProcessResult on = randr({"--output", mainName, "--on"});
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_TRUE(main->enabled);
    EXPECT_TRUE(main->wlrOutput->enabled);
    EXPECT_EQ(listed(mainName)["powered"], true);
    // The window has to survive both switches. Which output holds it afterwards is left open here.
    EXPECT_EQ(compositor->mappedViews().size(), 1u);
}

// The state has to outlive the Output object: the output is destroyed and a new one made under the
// same name. Both directions are tried, so remembering "off" for good would fail as well.
TEST_F(OutputConfig, AnOutputSwitchedOffAtRunTimeComesBackOffWhenPluggedInAgain) {
    createOutput("side");
    ASSERT_EQ(randr({"--output", "side", "--off"}).status, 0);
    ASSERT_EQ(brivelwc({"output-destroy", "side"}).status, 0);
    // Makes sure the old object is gone, so that the state read below belongs to a new one.
    ASSERT_FALSE(output("side"));
    createOutput("side");
    EXPECT_FALSE(output("side")->enabled);
    EXPECT_FALSE(output("side")->wlrOutput->enabled);
    EXPECT_NE(randrBlock("side").find("Enabled: no"), std::string::npos);
    // Switched on again, it is remembered on.
    ASSERT_EQ(randr({"--output", "side", "--on"}).status, 0);
    ASSERT_EQ(brivelwc({"output-destroy", "side"}).status, 0);
    createOutput("side");
    EXPECT_TRUE(output("side")->enabled);
}

TEST_F(OutputConfig, AConfigurationThatCannotBeAppliedFailsAndChangesNothing) {
    // A panel that power management switched off takes no new properties.
    ASSERT_EQ(brivelwc({"msg", "dpms-off", mainName}).status, 0);
    Output* main = output(mainName);
    // The refusal below depends on this state, so the test ends here if the power action did not
    // take effect.
    ASSERT_TRUE(main->poweredOff);
    test::ProcessResult refused = randr({"--output", mainName, "--scale", "2"});
    EXPECT_NE(refused.status, 0);
    // The scale is still the initial 1, in the wlr_output as well as in what wlr-randr is told.
    EXPECT_FLOAT_EQ(main->wlrOutput->scale, 1.0f);
    EXPECT_TRUE(main->poweredOff);
    EXPECT_NE(randrBlock(mainName).find("Scale: 1.000000"), std::string::npos);

    // Moving it is allowed, and it stays dark.
    test::ProcessResult moved = randr({"--output", mainName, "--pos", "50,0"});
    // A position belongs to the output layout and not to the wlr_output's state, so it can change
    // without a commit to the dark panel.
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(listed(mainName)["position"]["x"], 50);
    // The three flags together describe a dark but configured output: enabled in the
    // configuration, switched off by power management, and its wlr_output disabled.
    EXPECT_TRUE(main->enabled);
    EXPECT_TRUE(main->poweredOff);
    EXPECT_FALSE(main->wlrOutput->enabled);
}

TEST_F(OutputConfig, ATestOnlyRequestChangesNothing) {
    test::ProcessResult tested = randr({"--dryrun", "--output", mainName, "--scale", "2", "--pos", "30,40"});
    // Success means that the configuration would be accepted; the checks below then show the scale
    // and position as they were at the start.
    ASSERT_EQ(tested.status, 0) << tested.err << tested.out;
    Output* main = output(mainName);
    EXPECT_FLOAT_EQ(main->wlrOutput->scale, 1.0f);
    nlohmann::json entry = listed(mainName);
    EXPECT_EQ(entry["position"]["x"], 0);
    EXPECT_DOUBLE_EQ(entry["scale"].get<double>(), 1.0);
}

TEST_F(OutputConfig, PowerActionsSwitchEnabledOutputsAndNameWhatTheyCannotSwitch) {
    createOutput("side");
    // A disabled output is set up first, so the unnamed dpms-off below has to pass over it without
    // an error, while naming it is refused.
    ASSERT_EQ(brivelwc({"msg", "output-disable", "side"}).status, 0);
    struct Case {
        std::vector<std::string> words;
        std::string error; // empty: succeeds
        bool mainPowered;
    };
    // The cases build on each other: off for all, on by name, on once more without effect, then
    // two errors that leave the power as it was.
    const Case cases[] = {
        {{"dpms-off"}, "", false},
        {{"dpms-on", mainName}, "", true},
        {{"dpms-on", mainName}, "", true},
        {{"dpms-off", "side"}, "error: output is disabled: side\n", true},
        {{"dpms-off", "nowhere"}, "error: unknown output: nowhere\n", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"msg"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(argv[1] + (argv.size() > 2 ? " " + argv[2] : ""));
        test::ProcessResult result = brivelwc(argv);
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
        // The client's error text is merged into `out`, so comparing with an empty string also
        // shows that a successful action prints nothing.
        EXPECT_EQ(result.out, c.error);
        EXPECT_EQ(listed(mainName)["powered"], c.mainPowered);
        // Power does not touch the configured state: "enabled" stays true even in the case where
        // the output is dark, while the wlr_output's flag follows the power.
        EXPECT_EQ(listed(mainName)["enabled"], true);
        EXPECT_EQ(output(mainName)->wlrOutput->enabled, c.mainPowered);
    }
    // With every output disabled there is nothing to switch.
    ASSERT_EQ(brivelwc({"msg", "output-disable", mainName}).status, 0);
    EXPECT_EQ(brivelwc({"msg", "dpms-off"}).out, "error: no enabled outputs\n");
}

TEST_F(OutputConfig, EnablementActionsGoThroughOutputManagement) {
    createOutput("side");
    struct Case {
        std::vector<std::string> words;
        std::string error;
        bool sideEnabled;
    };
    // Each case starts from the state the last one left: on, off, on, off, on, on, on. "SIDE"
    // shows that actions ignore case in output names, and the repeated enable that switching on
    // twice is no error.
    const Case cases[] = {
        {{"output-disable", "side"}, "", false},
        {{"output-toggle", "side"}, "", true},
        {{"output-toggle", "SIDE"}, "", false},
        {{"output-enable", "side"}, "", true},
        {{"output-enable", "side"}, "", true},
        {{"output-enable", "nowhere"}, "error: unknown output: nowhere\n", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"msg"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(argv[1] + " " + argv[2]);
        test::ProcessResult result = brivelwc(argv);
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
        EXPECT_EQ(result.out, c.error);
        EXPECT_EQ(output("side")->enabled, c.sideEnabled);
        EXPECT_EQ(output("side")->wlrOutput->enabled, c.sideEnabled);
        // A client of output management has to see the change too, although it was made by an
        // action and not by wlr-randr.
        EXPECT_NE(randrBlock("side").find(c.sideEnabled ? "Enabled: yes" : "Enabled: no"), std::string::npos);
    }
    // The other output kept its place while this one came and went.
    EXPECT_EQ(listed(mainName)["position"]["x"], 0);
    EXPECT_TRUE(output(mainName)->enabled);
}

TEST_F(OutputConfig, TheSdrWhiteActionSetsTheLiveLevelOfTheNamedOrCurrentOutput) {
    createOutput("side");
    EXPECT_EQ(output(mainName)->sdrWhite(), 203.0f);
    struct Case {
        std::vector<std::string> words;
        std::string error; // empty: succeeds
        float mainWhite, sideWhite;
    };
    // Levels carry over between cases: "side" goes from 203 to 250, keeps that through the failed
    // request and ends at 400. Without --output the level goes to the current output, which is the
    // main one here.
    const Case cases[] = {
        {{"300"}, "", 300, 203},
        {{"250", "--output", "side"}, "", 300, 250},
        {{"250", "--output", "nowhere"}, "error: unknown output: nowhere\n", 300, 250},
        // Disabled outputs count.
        {{"400", "--output", "side"}, "", 300, 400},
    };
    // Done before the loop, so each level for "side" is set while it is disabled.
    ASSERT_EQ(brivelwc({"msg", "output-disable", "side"}).status, 0);
    for (const Case& c : cases) {
        std::vector<std::string> argv{"msg", "output-sdr-white"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(c.words.front() + (c.words.size() > 2 ? " " + c.words[2] : ""));
        test::ProcessResult result = brivelwc(argv);
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
        EXPECT_EQ(result.out, c.error);
        EXPECT_EQ(output(mainName)->sdrWhite(), c.mainWhite);
        EXPECT_EQ(output("side")->sdrWhite(), c.sideWhite);
    }
    // A level outside 80 to 1000 is refused before it reaches an output.
    EXPECT_NE(brivelwc({"msg", "output-sdr-white", "50"}).status, 0);
    // The refused 50 leaves the 300 of the first case in place.
    EXPECT_EQ(output(mainName)->sdrWhite(), 300.0f);
}

TEST_F(OutputConfig, TheOutputAndTearingQueriesPrintTheirTextForms) {
    createOutput("side");
    ASSERT_EQ(brivelwc({"msg", "output-disable", "side"}).status, 0);
    const std::string outputs = brivelwc({"outputs"}).out;
    // The outputs are separated by an empty line, and the main one comes first, so its block ends
    // at the first double line break.
    const std::string mainBlock = outputs.substr(0, outputs.find("\n\n"));
    // The line breaks in these strings make the whole value match. The scanout line is cut at the
    // bracket because the reason after it may vary.
    for (const char* line :
         {"  Enabled: yes\n", "  Power: on\n", "  Focused: yes\n", "  Position: 0,0\n", "  Transform: normal\n",
          "  Scale: 1.000000\n", "  Usable area: 1280x720+0+0\n", "  Direct scanout: inactive ("})
        EXPECT_NE(mainBlock.find(line), std::string::npos) << line << outputs;
    const std::string sideBlock = outputs.substr(outputs.find("side \""));
    // A disabled output has no place in the layout, hence the empty usable area, but its mode is
    // still listed.
    for (const char* line : {"  Enabled: no\n", "  Power: off\n", "  Usable area: 0x0+0+0\n", "    800x600 @ "})
        EXPECT_NE(sideBlock.find(line), std::string::npos) << line << outputs;
    EXPECT_EQ(sideBlock.find("Direct scanout"), std::string::npos) << outputs;

    const std::string tearing = brivelwc({"tearing"}).out;
    // rfind with position 0 can match only at the start, so this checks the first line of the
    // text.
    EXPECT_EQ(tearing.rfind("tearing control: yes\n", 0), 0u) << tearing;
    EXPECT_NE(tearing.find("output " + mainName + ": allowed no, requested no, last commit regular"), std::string::npos)
        << tearing;
    nlohmann::json data = nlohmann::json::parse(brivelwc({"tearing", "--json"}).out, nullptr, false);
    ASSERT_TRUE(data.is_object());
    // The disabled output is counted as well, while the list of surfaces is empty because no
    // window was opened.
    EXPECT_EQ(data["outputs"].size(), 2u);
    EXPECT_EQ(data["outputs"][0]["last_presentation_presented"], true);
    EXPECT_TRUE(data["surfaces"].empty());
}

TEST_F(OutputConfig, OneConfigurationIsOneOutputsEvent) {
    createOutput("side");
    // The new output has drawn and told all it will before the subscription.
    ASSERT_TRUE(compositor->dispatchFrame() && outputsTold());
    const std::string events = compositor->dir().file("events");
    const pid_t subscriber =
        compositor->spawn({"sh", "-c", std::string(BRIVELWC_BIN) + " subscribe outputs > " + events});
    // The subscriber has to be connected before anything changes. The first text in the file shows
    // that it is, and what was written until then is left out through `before`.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !test::readFile(events).empty(); }));
    ASSERT_TRUE(outputsTold());
    // Reads the file anew on each call. A line the subscriber is still writing can come back in
    // part, which isMarker copes with because it parses without exceptions.
    auto lines = [&] {
        std::istringstream in(test::readFile(events));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    };
    const size_t before = lines().size();

    // Two outputs change in one request.
    test::ProcessResult applied = randr({"--output", mainName, "--scale", "2", "--output", "side", "--pos", "640,0"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    // Told once, then drawn by the outputs as they are now and all told
    // that this brought.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lines().size() > before; }));
    ASSERT_TRUE(compositor->dispatchFrame() && outputsTold());
    // A later change of its own is the marker: once the subscriber wrote its
    // event, it wrote every event sent before it.
    test::ProcessResult marked = randr({"--output", "side", "--pos", "700,0"});
    ASSERT_EQ(marked.status, 0) << marked.err;
    auto isMarker = [](const std::string& line) {
        const nlohmann::json told = nlohmann::json::parse(line, nullptr, false);
        return told.is_object() && told["data"].size() == 2 && told["data"][1]["position"]["x"] == 700;
    };
    // Kept outside the lambda so that the lines and the marker's index from the successful try are
    // still there for the checks below.
    std::vector<std::string> after;
    size_t marker = 0;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        after = lines();
        for (marker = before; marker < after.size(); ++marker)
            if (isMarker(after[marker])) return true;
        return false;
    })) << test::readFile(events);
    ASSERT_EQ(marker, before + 1) << test::readFile(events);
    nlohmann::json event = halvoren::test::parseJson(after[before]);
    EXPECT_EQ(event["event"], "outputs");
    ASSERT_EQ(event["data"].size(), 2u);
    EXPECT_DOUBLE_EQ(event["data"][0]["scale"].get<double>(), 2.0);
    // The usable area is in logical pixels: 1280 / 2 = 640. That is also where "side" was placed,
    // right at its edge.
    EXPECT_EQ(event["data"][0]["usable_area"]["width"], 640);
    EXPECT_EQ(event["data"][1]["position"]["x"], 640);
    compositor->stop(subscriber);
}

TEST_F(OutputConfig, AfterAGpuResetTheRendererIsMadeAgainAndTheWindowIsDrawn) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    compositor->spawn({"foot"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == 1; }));
    View* view = compositor->mappedViews().front();
    // Looks at the middle of the 1280x720 screen. The size checks come first because a failed
    // screenshot has no such pixel, and && keeps at() from being called then.
    auto terminalShown = [&] {
        test::ProcessResult shot = compositor->run({"grim", "-t", "ppm", "-"});
        const test::Image image = test::parsePpm(shot.out);
        return shot.status == 0 && image.width > 640 && image.height > 360 && image.at(640, 360) == kFootBackground;
    };
    ASSERT_TRUE(compositor->dispatchUntil(terminalShown));

    // Twice: the second loss is noticed on the renderer the first recovery made.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Kept only to be compared with the server's current renderer; it may not be used once
        // recovery has replaced it.
        wlr_renderer* lost = server().renderer;
        fx_renderer_report_gpu_reset_for_test(lost, true);
        // The loss is noticed while drawing, and an idle output draws nothing, so a frame has to
        // be asked for.
        output(mainName)->scheduleFullFrame();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return server().renderer != lost; }));
        EXPECT_FALSE(server().stopping);
        ASSERT_EQ(compositor->mappedViews().size(), 1u);
        // Recovery keeps the same View object, so the client and its window live through the
        // change of renderer.
        EXPECT_EQ(compositor->mappedViews().front(), view);
        EXPECT_TRUE(compositor->dispatchUntil(terminalShown));
    }
}

TEST_F(OutputConfig, KanshiAppliesItsProfileOnStartAndWhenAnOutputArrives) {
    if (!test::haveProgram("kanshi")) GTEST_SKIP() << "kanshi is not installed";
    const std::string config = compositor->dir().file("kanshi.conf");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before kanshi reads it. kanshi picks the profile whose outputs are the connected ones:
    // "single" for the main output alone, "pair" once "extra" is there.
    std::ofstream(config) << "profile single {\n  output " << mainName
                          << " scale 2\n}\n"
                             "profile pair {\n  output "
                          << mainName
                          << " scale 1 position 0,0\n"
                             "  output extra position 1280,0\n}\n";
    const pid_t kanshi = compositor->spawn({"kanshi", "-c", config});
    Output* main = output(mainName);
    // The scale starts at 1, so 2 can only come from the "single" profile. Waiting for it also
    // makes sure that kanshi is running before the second output arrives.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return main->wlrOutput->scale == 2.0f; }));
    createOutput("extra");
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return main->wlrOutput->scale == 1.0f && listed("extra")["position"]["x"] == 1280; }));
    // kanshi does not end on SIGTERM within the stop's wait; it is killed.
    kill(kanshi, SIGKILL);
    compositor->stop(kanshi);
}

// Every configuration is answered and freed, applied or failed; the
// sanitizer build checks the freeing at exit.
TEST_F(OutputConfig, ManyAppliedAndFailedConfigurationsAreAllAnswered) {
    Output* main = output(mainName);
    for (int i = 0; i < 100; ++i) {
        // The position alternates between 0,0 and 1,0, so each request differs from the one before
        // it.
        test::ProcessResult applied = randr({"--output", mainName, "--pos", std::to_string(i % 2) + ",0"});
        ASSERT_EQ(applied.status, 0) << i << applied.err;
    }
    // With the panel dark, each change of scale below is refused, which takes the failing path a
    // hundred times.
    ASSERT_EQ(brivelwc({"msg", "dpms-off"}).status, 0);
    for (int i = 0; i < 100; ++i) {
        test::ProcessResult refused = randr({"--output", mainName, "--scale", "3"});
        ASSERT_NE(refused.status, 0) << i;
    }
    EXPECT_FLOAT_EQ(main->wlrOutput->scale, 1.0f);
    ASSERT_EQ(brivelwc({"msg", "dpms-on"}).status, 0);
    // After all the refusals the output can still be switched on, so none of them left it stuck.
    EXPECT_TRUE(main->wlrOutput->enabled);
}

} // namespace
