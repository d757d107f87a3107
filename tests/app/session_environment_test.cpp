#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "app/child_process.hpp"
#include "app/session_environment.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::readFile;
using halvoren::test::TempDir;

namespace {

TEST(ShellQuoting, ClosesEscapesAndReopensQuotes) {
    EXPECT_EQ(shellSingleQuoted("plain"), "'plain'");
    // Without C++ escaping the result is 'it'\''s': close the quotes, add an escaped quote, open
    // them again.
    EXPECT_EQ(shellSingleQuoted("it's"), "'it'\\''s'");
    EXPECT_EQ(shellSingleQuoted(""), "''");
    EXPECT_EQ(shellSingleQuoted("$HOME `x` \"y\""), "'$HOME `x` \"y\"'");
}

// Runs the script with a stand-in systemctl that logs each call, one
// argument per line and a blank line after each call.
class SessionScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* path = getenv("PATH")) savedPath = path;
        setenv("PATH", (dir.file("bin") + ":/usr/bin:/bin").c_str(), 1);
        if (const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS")) savedBus = bus;
        // Keeps the script from inheriting the address of the real session bus.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override {
        if (savedPath) setenv("PATH", savedPath->c_str(), 1);
        if (savedBus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus->c_str(), 1);
        // Collects children that have already ended, without waiting for any that still run.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    // The verb is the second argument, after --user. Just the import can be made to fail; other
    // calls return 0.
    void installSystemctl(bool importSucceeds) {
        std::string script = "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                             dir.file("calls") +
                             "\n"
                             "echo >> " +
                             dir.file("calls") +
                             "\n"
                             "[ \"$2\" = import-environment ] && exit " +
                             (importSucceeds ? "0" : "1") + "\nexit 0\n";
        dir.write("bin/systemctl", script);
        chmod(dir.file("bin/systemctl").c_str(), 0755);
    }
    std::vector<std::string> calls() {
        std::vector<std::string> result;
        std::string text = readFile(dir.file("calls")), current;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty()) {
                result.push_back(current);
                current.clear();
            } else {
                current += (current.empty() ? "" : "|") + line;
            }
        }
        return result;
    }

    TempDir dir;
    std::optional<std::string> savedPath, savedBus;
    // A quote and an empty value, the two cases where wrong quoting would show.
    std::vector<EnvironmentEntry> entries = {{"GREETING", "it's me"}, {"EMPTY", ""}};
};

TEST_F(SessionScript, PublishesAndStartsTheSessionTarget) {
    installSystemctl(true);
    EXPECT_TRUE(runShellCommand(sessionEnvironmentScript(entries, false)));
    std::vector<std::string> expected = {
        "--user|show-environment",
        "--user|import-environment|WAYLAND_DISPLAY|DISPLAY|XDG_CURRENT_DESKTOP|XDG_SESSION_DESKTOP|"
        "XDG_SESSION_TYPE|XCURSOR_THEME|XCURSOR_SIZE|BRIVEL_SOCKET",
        "--user|set-environment|GREETING=it's me|EMPTY=",
        "--user|start|--no-block|brivelwc-session.target",
    };
    EXPECT_EQ(calls(), expected);
}

// With the second argument true the script does not start the target, so two calls remain.
TEST_F(SessionScript, WithoutEntriesNothingIsSet) {
    installSystemctl(true);
    EXPECT_TRUE(runShellCommand(sessionEnvironmentScript({}, true)));
    auto made = calls();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].rfind("--user|import-environment|", 0), 0u);
}

TEST_F(SessionScript, AFailedImportFailsAndStartsNothing) {
    installSystemctl(false);
    for (bool notify : {false, true}) {
        SCOPED_TRACE(notify);
        EXPECT_FALSE(runShellCommand(sessionEnvironmentScript(entries, notify)));
        // The record is appended to, so the second round checks the first round's calls again.
        for (const auto& call : calls()) EXPECT_EQ(call.find("start"), std::string::npos) << call;
    }
}

TEST_F(SessionScript, WithoutAServiceManagerOnlyANotifyServiceFails) {
    setenv("PATH", "/nonexistent", 1); // no systemctl, no D-Bus tool
    EXPECT_TRUE(runShellCommand(sessionEnvironmentScript(entries, false)));
    EXPECT_FALSE(runShellCommand(sessionEnvironmentScript(entries, true)));
}

} // namespace
