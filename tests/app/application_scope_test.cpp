/*
 * Checks how launched applications are placed in their own systemd scopes. The path runs from
 * finding the compositor's unit in cgroup text, through deciding whether the process is a direct
 * service, to preparing settings and building the systemd-run command line. Process environment
 * variables are the state these tests share, so changes go through a guard that undoes them. The
 * preparation tests use a private directory of stub tools as PATH, which makes the outcome
 * independent of the host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/application_scope.hpp"
#include "app/child_environment.hpp"
#include "log_capture.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::LogCapture;
using halvoren::test::TempDir;

namespace {

// Sets a variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the lifetime of the object. The old value is copied
    // into a string, because the pointer from getenv may no longer be valid after setenv.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    // Empty means the variable did not exist, which is different from existing with an empty
    // value.
    std::optional<std::string> old_;
};

// The text must be plain decimal digits that give the process id. Leading zeros are accepted, but
// signs, blanks and line ends are not, and ids below 1 never match even when the text agrees.
TEST(DirectService, NeedsExactlyOurProcessId) {
    struct Case {
        pid_t pid;
        const char* value;
        bool expected;
    } cases[] = {
        {1234, "1234", true},
        {1234, "+1234", false},
        {1234, "1234 ", false},
        {1234, "1234\n", false},
        {1234, " 1234", false},
        {1234, "", false},
        {1234, nullptr, false},
        {1234, "1235", false},
        {1234, "01234", true},
        {0, "0", false},
        {-3, "-3", false},
        {1234, "-", false},
        {1234, "4294968530", false}, // 1234 + 2^32 must not wrap onto our id
        {2147483647, "2147483647", true},
        {2147483647, "2147483648", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        EXPECT_EQ(isDirectSystemdService(c.pid, c.value), c.expected);
    }
}

// The depth of the matching path component decides, not the order of the lines: deep.service at
// depth 2 beats only.service at depth 1. Trailing components without a unit suffix, such as
// worker, are passed over in favour of the nearest unit above them.
TEST(OwnUnit, DeepestServiceOrScopeComponentWins) {
    struct Case {
        const char* text;
        const char* unit;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/brivelwc.service\n", "brivelwc.service"},
        {"0::/user.slice/user-1000.slice/session-3.scope\n", "session-3.scope"},
        {"0::/\n", ""},
        {"0::/user.slice/user@1000.service/app.slice/brivelwc.service/worker\n", "brivelwc.service"},
        {"0::/a.service/b.scope", "b.scope"}, // no final newline
        {"1:name=systemd:/x/deep.service\n0::/only.service\n", "deep.service"},
        {"1:name=systemd:/a.service\n0::/b.service\n", "b.service"}, // equal depth: the later one
        {"0::/x//y.service", "y.service"},                           // empty components are not counted
        {"0::/service/scope", ""},                                   // no unit suffix
        {"0::/a/b.slice\n", ""},
        {"no colon/c.scope", "c.scope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(systemdUnitFromCgroup(c.text), c.unit);
    }
}

TEST(ScopeEnvironment, OnlyControlVariablesBecomeArguments) {
    std::vector<EnvironmentEntry> entries = {
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/first"},
        {"PATH", "/opt/bin"},
        {"XDG_RUNTIME_DIR", "/run/user/7"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/second"},
    };
    // The result has fixed slots in the order runtime directory, session bus, systemd bus,
    // whatever the order of the input. PATH is dropped, the later of two equal names wins, and a
    // variable that is not configured leaves its slot empty.
    auto arguments = applicationScopeEnvironmentArguments(entries);
    EXPECT_EQ(arguments[0], "--setenv=XDG_RUNTIME_DIR=/run/user/7");
    EXPECT_EQ(arguments[1], "--setenv=DBUS_SESSION_BUS_ADDRESS=unix:path=/second");
    EXPECT_EQ(arguments[2], "");
}

TEST(ScopeCommandLine, HasItsFixedShape) {
    EXPECT_EQ(applicationScopeUnitArgument(1234, 1), "--unit=app-brivel-1234-1.scope");
    EXPECT_EQ(applicationScopeUnitArgument(1234, 2), "--unit=app-brivel-1234-2.scope");

    // With all slots empty no --setenv argument may appear, not even an empty string, which
    // systemd-run would receive as a separate argument.
    ScopeEnvironmentArguments none;
    auto plain = applicationScopeCommandLine("--unit=u", "--property=PartOf=p", "--property=BindsTo=b",
                                             "--property=After=a", none, "foot");
    std::vector<std::string> expected = {"systemd-run",
                                         "--user",
                                         "--scope",
                                         "--quiet",
                                         "--no-ask-password",
                                         "--collect",
                                         "--expand-environment=no",
                                         "--slice=app.slice",
                                         "--description=Brivel application",
                                         "--unit=u",
                                         "--property=PartOf=p",
                                         "--property=BindsTo=b",
                                         "--property=After=a",
                                         "--",
                                         "/bin/sh",
                                         "-c",
                                         "foot"};
    EXPECT_EQ(plain, expected);

    // The empty middle slot is skipped, so two arguments join the 17 of the plain form, which
    // makes 19. They sit at 13 and 14, in front of the "--" that ends systemd-run's own options.
    ScopeEnvironmentArguments some = {"--setenv=XDG_RUNTIME_DIR=/r", "", "--setenv=SYSTEMD_BUS_ADDRESS=s"};
    auto withEnvironment = applicationScopeCommandLine("--unit=u", "p", "b", "a", some, "foot");
    ASSERT_EQ(withEnvironment.size(), 19u);
    EXPECT_EQ(withEnvironment[13], "--setenv=XDG_RUNTIME_DIR=/r");
    EXPECT_EQ(withEnvironment[14], "--setenv=SYSTEMD_BUS_ADDRESS=s");
    EXPECT_EQ(withEnvironment[15], "--");
}

TEST(ControlEnvironment, IsKeptAndHandedOn) {
    // The guards also undo the direct setenv and unsetenv calls further down, since their
    // destructors put back what was there before the test.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/42");
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv systemdBus("SYSTEMD_BUS_ADDRESS", "unix:path=/sd");
    // The capture has to come before the variables are changed below; it is the reference for both
    // the child's environment and the later restore.
    auto kept = captureSystemdControlEnvironment();
    EXPECT_EQ(kept[0], "/run/user/42");
    EXPECT_EQ(kept[1], std::nullopt);
    EXPECT_EQ(kept[2], "unix:path=/sd");

    setenv("XDG_RUNTIME_DIR", "/changed", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/configured", 1);
    unsetenv("SYSTEMD_BUS_ADDRESS");
    ChildEnvironment child = ChildEnvironment::current();
    applySystemdControlEnvironment(child, kept);
    EXPECT_EQ(child.get("XDG_RUNTIME_DIR"), "/run/user/42");
    // A variable that was absent at capture is removed again, so a value configured later does not
    // reach the child.
    EXPECT_EQ(child.get("DBUS_SESSION_BUS_ADDRESS"), std::nullopt);
    EXPECT_EQ(child.get("SYSTEMD_BUS_ADDRESS"), "unix:path=/sd");

    // The same snapshot is now applied to this process instead of a child's copy.
    ASSERT_TRUE(restoreSystemdControlEnvironment(kept));
    EXPECT_STREQ(getenv("XDG_RUNTIME_DIR"), "/run/user/42");
    EXPECT_EQ(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(getenv("SYSTEMD_BUS_ADDRESS"), "unix:path=/sd");
}

TEST(ServiceDetection, KeepsTheNotificationSocketOnlyForADirectService) {
    // The cases hold pointers into this string, so it must live as long as they do.
    std::string self = std::to_string(getpid());
    struct Case {
        const char* name;
        bool nested;
        const char* execPid;
        bool direct;
    } cases[] = {
        {"direct service", false, self.c_str(), true},
        {"nested", true, self.c_str(), false},
        {"another process's service", false, "1", false},
        {"no service", false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guards are set anew in each round, because detection takes NOTIFY_SOCKET out of the
        // environment whatever it decides.
        ScopedEnv execPid("SYSTEMD_EXEC_PID", c.execPid);
        ScopedEnv notify("NOTIFY_SOCKET", "/run/notify");
        ApplicationScopeSettings settings;
        std::string kept = detectDirectService(settings, c.nested);
        EXPECT_EQ(settings.directService, c.direct);
        EXPECT_EQ(kept, c.direct ? "/run/notify" : "");
        EXPECT_EQ(getenv("NOTIFY_SOCKET"), nullptr);
    }
    // Being a direct service does not depend on a notification socket: without one the returned
    // address is empty, but the flag is still set.
    ScopedEnv execPid("SYSTEMD_EXEC_PID", self.c_str());
    ScopedEnv notify("NOTIFY_SOCKET", nullptr);
    ApplicationScopeSettings settings;
    EXPECT_EQ(detectDirectService(settings, false), "");
    EXPECT_TRUE(settings.directService);
}

// Gives the tests a temporary bin directory that holds just the tools they add, so each can choose
// which of systemd-run and systemctl exists.
class ScopePreparation : public ::testing::Test {
protected:
    void addTool(const char* name) {
        dir.write(std::string("bin/") + name, "#!/bin/sh\nexit 0\n");
        // The execute bits make the stub count as a program and not as a plain data file.
        chmod(dir.file(std::string("bin/") + name).c_str(), 0755);
    }
    TempDir dir;
    std::vector<EnvironmentEntry> environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/cfg"}};
};

TEST_F(ScopePreparation, BuildsTheScopeArgumentsWithSystemdRun) {
    addTool("systemd-run");
    addTool("systemctl");
    // PATH holds nothing but the stub directory, so tools installed on the host cannot be found by
    // accident.
    ScopedEnv path("PATH", dir.file("bin").c_str());
    LogCapture log;
    ApplicationScopeSettings settings;
    prepareApplicationScopes(settings, environment, "brivelwc.service");
    EXPECT_EQ(settings.systemdRunPath, dir.file("bin/systemd-run"));
    EXPECT_EQ(settings.systemctlPath, dir.file("bin/systemctl"));
    EXPECT_TRUE(settings.ownServiceUnit);
    EXPECT_EQ(settings.scopePartOfArgument, "--property=PartOf=brivelwc-session.target");
    EXPECT_EQ(settings.scopeBindsToArgument, "--property=BindsTo=brivelwc.service");
    EXPECT_EQ(settings.scopeAfterArgument, "--property=After=brivelwc.service");
    EXPECT_EQ(settings.scopeEnvironmentArguments[1], "--setenv=DBUS_SESSION_BUS_ADDRESS=unix:path=/cfg");
    EXPECT_TRUE(log.contains("application processes will use transient scopes under app.slice"));
}

// Two conditions are tested apart. First the unit name fits but systemctl is missing; then
// systemctl is there but the unit is a foreign scope. In both, the scope is still tied to the
// unit, so only the ownership flag is lost.
TEST_F(ScopePreparation, OwnUnitNeedsSystemctl) {
    addTool("systemd-run");
    ScopedEnv path("PATH", dir.file("bin").c_str());
    ApplicationScopeSettings settings;
    prepareApplicationScopes(settings, environment, "brivelwc.service");
    EXPECT_FALSE(settings.ownServiceUnit);
    EXPECT_FALSE(settings.scopeBindsToArgument.empty());

    ApplicationScopeSettings other;
    addTool("systemctl");
    prepareApplicationScopes(other, environment, "sway-session.scope");
    EXPECT_FALSE(other.ownServiceUnit);
    EXPECT_EQ(other.scopeAfterArgument, "--property=After=sway-session.scope");
}

// Covers the reverse: systemctl alone is enough to own the unit, but without systemd-run no scope
// arguments are built. In the second half the tool exists and the unit name is empty, so there is
// no unit to bind a scope to.
TEST_F(ScopePreparation, WarnsWhenScopesAreUnavailable) {
    addTool("systemctl");
    ScopedEnv path("PATH", dir.file("bin").c_str());
    {
        // The capture must exist before the settings are prepared; the inner blocks keep the
        // messages of the two halves apart.
        LogCapture log;
        ApplicationScopeSettings settings;
        prepareApplicationScopes(settings, environment, "brivelwc.service");
        EXPECT_TRUE(settings.systemdRunPath.empty());
        EXPECT_TRUE(settings.ownServiceUnit);
        EXPECT_TRUE(settings.scopePartOfArgument.empty());
        EXPECT_TRUE(log.contains("application scope isolation unavailable: systemd-run was not found on PATH"));
    }
    addTool("systemd-run");
    {
        LogCapture log;
        ApplicationScopeSettings settings;
        prepareApplicationScopes(settings, environment, "");
        EXPECT_FALSE(settings.systemdRunPath.empty());
        EXPECT_TRUE(settings.scopeBindsToArgument.empty());
        EXPECT_TRUE(log.contains("application scope isolation unavailable: cannot identify the compositor unit"));
    }
}

} // namespace
