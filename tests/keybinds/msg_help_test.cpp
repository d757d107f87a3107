/*
 * Runs the built binary's msg command and checks exit status, stdout and stderr: requested help
 * goes to stdout and succeeds, missing words send usage to stderr and fail.
 */
#include <gtest/gtest.h>

#include "process.hpp"

using namespace halvoren::test;

namespace {

ProcessResult run(std::vector<std::string> args, const TempDir& home) {
    args.insert(args.begin(), BRIVELWC_BIN);
    ProcessOptions options;
    // HOME and the cache directory point into the temporary directory, so a run does not resolve
    // them to the tester's own.
    options.env["HOME"] = home.path();
    options.env["XDG_CACHE_HOME"] = home.path() + "/cache";
    return runProcess(args, options);
}

} // namespace

TEST(MsgHelp, ListsEveryActionByGroup) {
    TempDir home;
    const std::string golden = readFile(std::string(GOLDEN_DIR) + "/msg_help.txt");
    for (const char* flag : {"--help", "-h"}) {
        auto r = run({"msg", flag}, home);
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out, golden) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
}

TEST(MsgHelp, MsgWithoutWordsPrintsTheHelpAndFails) {
    TempDir home;
    auto r = run({"msg"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: brivelwc [-s <command>] [-c <config>]"), std::string::npos);
}
