/*
 * Runs the built program as a child process and checks its exit status, both output streams and
 * the files it leaves. Apart from the loader test, each run gets a temporary home and cache
 * directory of its own test, so the presence or absence of a log there shows how far start-up
 * went. The expected help text is read from a golden file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "process.hpp"
#include "text_patterns.hpp"

using namespace halvoren::test;

namespace {

const std::string kBin = BRIVELWC_BIN;

ProcessResult run(std::vector<std::string> args, const TempDir& home) {
    args.insert(args.begin(), kBin);
    ProcessOptions options;
    options.env["HOME"] = home.path();
    options.env["XDG_CACHE_HOME"] = home.path() + "/cache";
    return runProcess(args, options);
}

std::string golden(const std::string& name) { return readFile(std::string(GOLDEN_DIR) + "/" + name); }

} // namespace

TEST(Cli, HelpWordsPrintTheHelpToStandardOutput) {
    TempDir home;
    for (const char* word : {"help", "-h", "--help"}) {
        auto r = run({word}, home);
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out, golden("help.txt")) << word;
        EXPECT_EQ(r.err, "") << word;
    }
}

TEST(Cli, UnknownWordPrintsHelpToStandardErrorAndOpensNoLog) {
    TempDir home;
    auto r = run({"frobnicate"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, golden("help.txt"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/cache/brivel"));
}

TEST(Cli, VersionWords) {
    TempDir home;
    const std::string shape = R"(Halvoren 0\.1\.0( \([^()]+\))?\n)";
    for (const char* word : {"--version", "-v", "-V"}) {
        auto r = run({word}, home);
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_TRUE(matchesPattern(r.out, shape)) << r.out;
        // The pattern above also accepts "(unknown)" as a suffix, so that one value has to be
        // ruled out separately.
        EXPECT_NE(r.out, "Halvoren 0.1.0 (unknown)\n");
    }
}

TEST(Cli, TheLoaderLooksInTheAllocatorAndTheRuntimesFirst) {
    ProcessOptions options;
    // With this variable set, the glibc loader lists the resolved libraries and exits without
    // running the program.
    options.env["LD_TRACE_LOADED_OBJECTS"] = "1";
    auto r = runProcess({kBin}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    // The libraries in the order the loader searches them, the vDSO aside.
    std::vector<std::string> names;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // For "\tlibm.so.6 => /lib/libm.so.6", start is 1 and the name ends at the next blank.
        // Without a later blank the length is huge and substr stops at the line's end.
        std::string name = line.substr(start, line.find_first_of(" \t", start) - start);
        if (!name.starts_with("linux-vdso")) names.push_back(name);
    }
    // Must be fatal: the comparison below reads four names from the front.
    ASSERT_GE(names.size(), 4u) << r.out;
    if (names[0].starts_with("libasan")) GTEST_SKIP() << "the sanitizers' runtime comes first in their flavour";
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"libjemalloc.so.2", "libstdc++.so.6", "libm.so.6", "libc.so.6"}))
        << r.out;
}

TEST(Cli, BadCompositorOptionsPrintHelpAfterOpeningTheLog) {
    TempDir home;
    for (auto args : std::vector<std::vector<std::string>>{{"-s"}, {"-c"}, {"-s", "x", "y"}, {"-x", "v"}, {"-s=x"}}) {
        auto r = run(args, home);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Usage: brivelwc [-s <command>] [-c <config>]"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/cache/brivel/brivel.log"));
}
