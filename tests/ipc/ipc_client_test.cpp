// The program's own client against the real server and against stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ipc_test_support.hpp"
#include "keybinds/keybind.hpp"
#include "process.hpp"

using namespace halvoren;
using namespace halvoren::test;
using nlohmann::json;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Runs the client binary with a controlled environment. The four variables that steer it are
// cleared first and the caller's values are laid over them, so the session running the tests
// cannot leak in. XDG_RUNTIME_DIR is not among them: a test that needs it absent has to pass
// nullopt for it.
ProcessResult brivelwc(std::vector<std::string> args, Env env) {
    args.insert(args.begin(), BRIVELWC_BIN);
    ProcessOptions options;
    for (const char* name : {"BRIVEL_COMPOSITOR_SOCKET", "BRIVEL_SOCKET", "WAYLAND_DISPLAY", "BRIVEL_LAUNCH_TOKEN"})
        options.env[name] = std::nullopt;
    for (auto& [name, value] : env) options.env[name] = value;
    return runProcess(args, options);
}

class ClientAgainstServer : public ::testing::Test {
protected:
    ServerFixture server;
    // The client builds the socket path from these two variables. The server must be declared
    // before this member, because the initializer asks it for its runtime directory.
    Env env{{"XDG_RUNTIME_DIR", server.runtimeDir()}, {"WAYLAND_DISPLAY", "wayland-test"}};

    // Polls on the server's thread until no bytes are queued, for about 2.5 seconds at the least
    // (500 sleeps of 5 ms). It gives up without failing, so the assertions that follow have to
    // catch a server that never drained.
    void waitUntilSent() {
        for (int i = 0; i < 500 && server.thread().call([&] { return server.ipc().queuedBytes(); }) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

TEST_F(ClientAgainstServer, CommandWithoutCompositorStateFails) {
    auto r = brivelwc({"windows"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: unknown command: windows\n");
    r = brivelwc({"output-destroy", "virt", "--json"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: unknown command: output-destroy\n");
}

TEST_F(ClientAgainstServer, SubscribeStreamsEventsUntilTheCompositorGoes) {
    server.thread().call([&] {
        // Slot 0 comes out as the theme event and slot 1 as the overview event.
        server.host().events[0] = {{"corner_radius", 8}};
        server.host().events[1] = {{"open", false}};
    });
    // A subscription blocks until its stream ends, so the client runs on another thread while this
    // one drives the server.
    auto client = std::async(std::launch::async, [&] { return brivelwc({"subscribe", "overview,theme"}, env); });
    // The answer asks the host for both events and is written right away.
    for (int i = 0; i < 1000 && server.thread().call([&] { return server.host().eventRequests; }) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waitUntilSent();
    server.thread().call([&] {
        server.host().events[1] = {{"open", true}};
        server.ipc().notifyOverviewChanged();
    });
    waitUntilSent();
    // Stopping the server ends the stream, which lets the client exit with status 0. It has to
    // come before get(), which waits for that exit.
    server.stopServer();
    auto r = client.get();
    EXPECT_EQ(r.status, 0) << r.err;
    // The first answer puts theme before overview although the client asked for them the other way
    // round. The change made later follows as a third line.
    EXPECT_EQ(r.out, "{\"data\":{\"corner_radius\":8},\"event\":\"theme\"}\n"
                     "{\"data\":{\"open\":false},\"event\":\"overview\"}\n"
                     "{\"data\":{\"open\":true},\"event\":\"overview\"}\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ClientAgainstServer, RefusedSubscriptionIsAnError) {
    // Event names are case-sensitive, and one bad name refuses the whole subscription even though
    // the other is valid.
    auto r = brivelwc({"subscribe", "windows,Windows"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: unknown subscription event: Windows\n");
}

TEST_F(ClientAgainstServer, MsgRunsTheActionThroughTheCompositor) {
    server.thread().call([&] {
        server.host().onAction = [&](const Keybind& binding, std::string& error) {
            // The argument is a variant and std::get throws on the wrong alternative, so get_if
            // has to come first: workspace-switch, for one, need not carry a window id.
            if (std::get_if<WindowIdArg>(&binding.argument) && std::get<WindowIdArg>(binding.argument).window == "gone")
                error = "no such window";
        };
    });
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // A successful action prints nothing unless -j asks for the JSON null. After msg, --help
    // followed by another word is taken as an action name, and wrong arguments are answered with
    // the usage of that very action.
    const Case cases[] = {
        {{"msg", "window-close"}, 0, "", ""},
        {{"msg", "-j", "workspace-switch", "3"}, 0, "null\n", ""},
        {{"msg", "window-close", "gone"}, 1, "", "error: no such window\n"},
        {{"msg", "nope"}, 1, "", "error: unknown action: nope\n"},
        {{"msg", "--help", "x"}, 1, "", "error: unknown action: --help\n"},
        {{"msg", "spawn"}, 1, "", "error: invalid arguments for spawn; usage: spawn <cmd...>\n"},
        {{"msg", "window-move-by"},
         1,
         "",
         "error: invalid arguments for window-move-by; usage: window-move-by <delta-x> <delta-y> [--window "
         "<window-id>]\n"},
        {{"msg", "window-close", "extra", "words"},
         1,
         "",
         "error: invalid arguments for window-close; usage: window-close [<window-id>]\n"},
    };
    for (const auto& c : cases) {
        auto r = brivelwc(c.args, env);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    // A flag alone leaves no action to run, so the general help goes to standard error. It is kept
    // out of the table because only its beginning is compared.
    auto r = brivelwc({"msg", "-j"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Halvoren ")) << r.err;
}

class ClientAgainstStandIn : public ::testing::Test {
protected:
    TempDir dir{"brivel-client"};
    // Built from dir and used by env, so the order of these three members matters: they are
    // initialized as declared.
    std::string path = dir.file("compositor.sock");
    Env env{{"BRIVEL_COMPOSITOR_SOCKET", path}};
};

TEST_F(ClientAgainstStandIn, RepliesAndExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        std::string reply;
        int status;
        std::string out, err;
    };
    const std::string malformed = "error: malformed response\n";
    // A null result prints nothing and a string prints bare, while the JSON flag prints the value
    // itself. The final newline of a reply may be missing, but a second line makes it malformed.
    // When both keys are present, err wins over ok. In the window line, offsets carry their sign:
    // x 0 and y -20 become +0-20. A reply can also fail halfway through printing: the layout "us"
    // is already on standard output when the number 7 raises the error.
    const Case cases[] = {
        {{"windows"}, "{\"ok\":[]}\n", 0, "", ""},
        {{"windows", "--json"}, "{\"ok\":[]}\n", 0, "[]\n", ""},
        {{"submap", "-j"}, "{\"ok\":null}\n", 0, "null\n", ""},
        {{"submap"}, "{\"ok\":null}\n", 0, "", ""},
        {{"submap"}, "{\"ok\":\"resize\"}", 0, "resize\n", ""},
        {{"output-destroy", "virt"}, "{\"ok\":null}\n", 0, "", ""},
        {{"output-create", "virt"}, "{\"ok\":\"virt\"}", 0, "virt\n", ""},
        {{"windows", "-j"}, "{\"ok\":{\"a\":1,\"t\":\"\xc3\xa9\"}}\n", 0, "{\"a\":1,\"t\":\"\xc3\xa9\"}\n", ""},
        {{"windows"},
         "{\"ok\":[{\"app_id\":\"foot\",\"title\":\"t\",\"focused\":true,\"w\":958,\"h\":1036,\"x\":0,\"y\":-20}]}",
         0,
         "*foot\tt\t[tile 958x1036+0-20]\n",
         ""},
        {{"windows"}, "{\"err\":\"x\",\"ok\":1}\n", 1, "", "error: x\n"},
        {{"focused-window"}, "{\"err\":\"no focused window\"}\n", 1, "", "error: no focused window\n"},
        {{"windows"}, "{}\n", 1, "", malformed},
        {{"windows"}, "[]\n", 1, "", malformed},
        {{"windows"}, "null\n", 1, "", malformed},
        {{"windows"}, "", 1, "", malformed},
        {{"windows"}, "{\"ok\":1}\n{\"ok\":2}\n", 1, "", malformed},
        {{"windows"}, "{\"other\":1}\n", 1, "", malformed},
        {{"keyboard-layouts"},
         "{\"ok\":{\"names\":[\"us\",7]}}",
         1,
         "* us\n",
         "error: cannot print the reply: [json.exception.type_error.302] type must be string, but is number\n"},
        {{"input-capture-permissions"}, "{\"ok\":[]}", 0, "", ""},
    };
    for (const auto& c : cases) {
        FakeServer fake(path, c.reply);
        auto r = brivelwc(c.args, env);
        EXPECT_EQ(r.status, c.status) << c.reply;
        EXPECT_EQ(r.out, c.out) << c.reply;
        EXPECT_EQ(r.err, c.err) << c.reply;
    }
}

TEST_F(ClientAgainstStandIn, RequestsCarryArgumentsAndTheLaunchToken) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> token;
        std::string request;
    };
    // An empty token counts as no token, and the JSON flag never reaches the request, wherever it
    // stands. For msg, the words become named fields, with "10" and "-20" sent as numbers. Event
    // lists are split at commas across words and empty pieces are dropped: "windows,,outputs" and
    // ",theme," give three events.
    const Case cases[] = {
        {{"windows"}, std::nullopt, R"({"cmd":"windows"})"},
        {{"windows", "-j"}, "", R"({"cmd":"windows"})"},
        {{"windows"}, "tok-7", R"({"cmd":"windows","launch_token":"tok-7"})"},
        {{"output-create", "virt", "--json", "1920x1080@60"},
         std::nullopt,
         R"({"args":["virt","1920x1080@60"],"cmd":"output-create"})"},
        {{"output-destroy", "--help", "x"}, std::nullopt, R"({"args":["--help","x"],"cmd":"output-destroy"})"},
        {{"msg", "window-move-to", "center", "10", "-20"},
         "tok",
         R"({"action":"window-move-to","anchor":"center","cmd":"action","launch_token":"tok","x":10,"y":-20})"},
        {{"subscribe", "windows,,outputs", "--json", ",theme,"},
         std::nullopt,
         R"({"cmd":"subscribe","events":["windows","outputs","theme"]})"},
    };
    for (const auto& c : cases) {
        FakeServer fake(path, "{\"ok\":null}\n");
        Env withToken = env;
        withToken["BRIVEL_LAUNCH_TOKEN"] = c.token;
        brivelwc(c.args, withToken);
        // Comparing the whole list also proves that exactly one request was sent.
        EXPECT_EQ(fake.requests(), std::vector<std::string>{c.request});
    }
}

TEST_F(ClientAgainstStandIn, CommandLinesRefusedBeforeConnecting) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart, errStart;
    };
    const std::string help = "Halvoren ";
    // Help that was asked for goes to standard output with status 0; help shown because of a
    // mistake goes to standard error with status 1. The JSON flag does not count as the missing
    // name, nor a lone comma as an event.
    const Case cases[] = {
        {{"windows", "extra"}, 1, "", help},
        {{"windows", "--help"}, 0, help, ""},
        {{"output-destroy"}, 1, "", help},
        {{"output-destroy", "-j"}, 1, "", help},
        {{"output-destroy", "--help"}, 0, "Usage: brivel output-destroy <name>\n\ndestroy a virtual output\n", ""},
        {{"subscribe"}, 1, "", "error: subscribe requires at least one event\n" + help},
        {{"subscribe", ",", "-j"}, 1, "", "error: subscribe requires at least one event\n" + help},
        {{"subscribe", "windows", "-h"}, 0, help, ""},
    };
    FakeServer fake(path, "{\"ok\":null}\n");
    for (const auto& c : cases) {
        auto r = brivelwc(c.args, env);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
        EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
        // Every string starts with an empty one, so an expected empty output needs a comparison of
        // its own.
        if (c.outStart.empty()) {
            EXPECT_EQ(r.out, "");
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ClientAgainstStandIn, SocketLookupOrder) {
    std::string runtimeDir = dir.file("run");
    std::filesystem::create_directories(runtimeDir);
    FakeServer a(dir.file("a.sock"), "{\"ok\":\"A\"}\n");
    FakeServer b(runtimeDir + "/brivelwc-wl-1.sock", "{\"ok\":\"B\"}\n");
    FakeServer c(dir.file("c.sock"), "{\"ok\":\"C\"}\n");
    struct Case {
        Env env;
        std::string out, err;
    };
    const std::string none = "error: cannot find brivel socket (is the compositor running?)\n";
    const std::string cannot = "error: cannot connect to brivel socket (is the compositor running?)\n";
    // The explicit compositor socket comes first, then the path derived from runtime directory and
    // display, then BRIVEL_SOCKET. An empty variable counts as unset, and the derived path needs
    // both of its parts. With no candidate the socket cannot be found; with one that does not
    // answer, the error is about connecting.
    const Case cases[] = {
        {{{"BRIVEL_COMPOSITOR_SOCKET", dir.file("a.sock")},
          {"XDG_RUNTIME_DIR", runtimeDir},
          {"WAYLAND_DISPLAY", "wl-1"},
          {"BRIVEL_SOCKET", dir.file("c.sock")}},
         "A\n",
         ""},
        {{{"BRIVEL_COMPOSITOR_SOCKET", ""},
          {"XDG_RUNTIME_DIR", runtimeDir},
          {"WAYLAND_DISPLAY", "wl-1"},
          {"BRIVEL_SOCKET", dir.file("c.sock")}},
         "B\n",
         ""},
        // The runtime-directory path wins even when nothing listens there.
        {{{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", "wl-2"}, {"BRIVEL_SOCKET", dir.file("c.sock")}},
         "",
         cannot},
        {{{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", ""}, {"BRIVEL_SOCKET", dir.file("c.sock")}}, "C\n", ""},
        {{{"XDG_RUNTIME_DIR", runtimeDir}, {"BRIVEL_SOCKET", dir.file("c.sock")}}, "C\n", ""},
        {{{"XDG_RUNTIME_DIR", std::nullopt}, {"WAYLAND_DISPLAY", "wl-1"}, {"BRIVEL_SOCKET", dir.file("c.sock")}},
         "C\n",
         ""},
        {{{"XDG_RUNTIME_DIR", runtimeDir}, {"BRIVEL_SOCKET", ""}}, "", none},
        {{{"BRIVEL_COMPOSITOR_SOCKET", std::string(108, 'p')}}, "", "error: socket path too long\n"},
    };
    for (const auto& t : cases) {
        auto r = brivelwc({"output-create", "x"}, t.env);
        EXPECT_EQ(r.out, t.out);
        EXPECT_EQ(r.err, t.err);
        EXPECT_EQ(r.status, t.err.empty() ? 0 : 1);
    }
}

TEST_F(ClientAgainstStandIn, SocketPathOfTheLongestLength) {
    std::string longPath = dir.path() + "/";
    // Pads the path to exactly 107 characters, one fewer than the 108 refused in the lookup test.
    // On Linux a socket address has room for 108 bytes, including the closing zero. The
    // subtraction is unsigned, so the temporary directory's path must be short enough to leave a
    // remainder.
    longPath += std::string(107 - longPath.size(), 's');
    FakeServer fake(longPath, "{\"ok\":\"long\"}\n");
    auto r = brivelwc({"output-create", "x"}, {{"BRIVEL_COMPOSITOR_SOCKET", longPath}});
    EXPECT_EQ(r.out, "long\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ClientAgainstStandIn, SilentCompositorEndsTheWaitAfterTwoSeconds) {
    // The stand-in holds the connection until it is destroyed, so only the
    // client's own deadline can end the wait.
    FakeServer fake(path, "", 120000);
    auto start = std::chrono::steady_clock::now();
    auto r = brivelwc({"windows"}, env);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1);
    // Running out of time is reported just like an empty reply.
    EXPECT_EQ(r.err, "error: malformed response\n");
    // The lower bound leaves 100 ms of slack below two seconds; the upper one is wide so that a
    // busy machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(60));
}

TEST_F(ClientAgainstStandIn, SubscriptionStreams) {
    struct Case {
        std::string stream;
        int status;
        std::string out, err;
    };
    // Complete lines are passed on unchanged, even an empty one, and an unfinished last line is
    // dropped. Only the first line decides about failure: an err there becomes the client's error
    // and nothing after it is printed, while a later err line is passed on like any event. If no
    // complete line arrived at all, the client reports an error.
    const Case cases[] = {
        {"\n{\"data\":1,\"event\":\"windows\"}\npartial", 0, "\n{\"data\":1,\"event\":\"windows\"}\n", ""},
        {"half a line", 1, "", "error: compositor closed the stream without sending anything\n"},
        {"", 1, "", "error: compositor closed the stream without sending anything\n"},
        {"{\"err\":\"unknown subscription event: x\"}\nmore\n", 1, "", "error: unknown subscription event: x\n"},
        {"{\"data\":1,\"event\":\"windows\"}\n{\"err\":\"later\"}\n", 0,
         "{\"data\":1,\"event\":\"windows\"}\n{\"err\":\"later\"}\n", ""},
    };
    for (const auto& c : cases) {
        FakeServer fake(path, c.stream);
        auto r = brivelwc({"subscribe", "windows"}, env);
        EXPECT_EQ(r.status, c.status) << c.stream;
        EXPECT_EQ(r.out, c.out) << c.stream;
        EXPECT_EQ(r.err, c.err) << c.stream;
    }
}

TEST_F(ClientAgainstStandIn, WordsThatAreNotUtf8AreRefused) {
    FakeServer fake(path, "{\"ok\":null}\n");
    auto r = brivelwc({"output-destroy", "bad\xff"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: the request is not valid UTF-8\n");
    EXPECT_TRUE(fake.requests().empty());
}

} // namespace
