/*
 * Turns lists of words into an argv, passes it to parseCompositorOptions and compares the result
 * with a table of accepted and rejected command lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

using namespace halvoren;

namespace {

std::optional<CompositorOptions> parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    static std::string program = "brivelwc";
    argv.push_back(program.data());
    // The parser takes mutable char pointers, so they point into this function's own copy of the
    // words, which lives until the call returns.
    for (auto& w : words) argv.push_back(w.data());
    return parseCompositorOptions(int(argv.size()), argv.data());
}

} // namespace

TEST(CompositorOptions, Table) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
        std::optional<std::string> command, config;
    };
    // When an option repeats, the last value wins: "-s a -s b" gives "b". The word after an option
    // is its value even with a leading dash, as "-weird" shows.
    const Case cases[] = {
        {{}, true, {}, {}},
        {{"-s", "foot"}, true, "foot", {}},
        {{"-c", "/tmp/x.toml", "-s", "-weird"}, true, "-weird", "/tmp/x.toml"},
        {{"-s", "a", "-s", "b"}, true, "b", {}},
        {{"-c", "one", "-c", "two"}, true, {}, "two"},
        {{"-s"}, false, {}, {}},
        {{"-c"}, false, {}, {}},
        {{"-s", "foot", "extra"}, false, {}, {}},
        {{"-x", "value"}, false, {}, {}},
        {{"-s=foot"}, false, {}, {}},
    };
    for (const auto& c : cases) {
        auto options = parse(c.words);
        ASSERT_EQ(options.has_value(), c.ok) << ::testing::PrintToString(c.words);
        if (!options) continue;
        EXPECT_EQ(options->startupCommand, c.command);
        EXPECT_EQ(options->configPath, c.config);
    }
}
