/*
 * Checks in one table how the words after output-create become a name and an optional mode, and
 * which error text each refusal gives.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/ipc_output_commands.hpp"

using namespace halvoren;

TEST(OutputCreateArgs, NameAndOptionalMode) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string name;
        std::optional<OutputMode> mode;
        std::string error;
    };
    const std::string usage = "usage: output-create <name> [mode]";
    // Refresh rates are kept in thousandths of a hertz, so 59.951 becomes 59951. Well-formed
    // numbers out of range are clamped, not refused: sizes to 1 through 16384 and rates to 0
    // through 1000000, so 0x0 gives 1x1. Text that breaks the grammar is refused, down to a
    // capital X or a trailing unit. An empty name gets the same usage error as no name.
    const Case cases[] = {
        {{"virt"}, true, "virt", std::nullopt, ""},
        {{"virt", "1920x1080@60"}, true, "virt", OutputMode{1920, 1080, 60000}, ""},
        {{"virt", "1920x1080@59.951"}, true, "virt", OutputMode{1920, 1080, 59951}, ""},
        {{"virt", "0x0"}, true, "virt", OutputMode{1, 1, 0}, ""},
        {{"virt", "20000x20000@2000"}, true, "virt", OutputMode{16384, 16384, 1000000}, ""},
        {{"virt", "800x600@-5"}, true, "virt", OutputMode{800, 600, 0}, ""},
        // The server checks the name's characters, not the grammar.
        {{"my:out"}, true, "my:out", std::nullopt, ""},
        {{}, false, "", std::nullopt, usage},
        {{""}, false, "", std::nullopt, usage},
        {{"a", "b", "c"}, false, "", std::nullopt, usage},
        {{"virt", "1920X1080"}, false, "", std::nullopt, "invalid mode: 1920X1080 (use WIDTHxHEIGHT[@HZ])"},
        {{"virt", "1920x"}, false, "", std::nullopt, "invalid mode: 1920x (use WIDTHxHEIGHT[@HZ])"},
        {{"virt", "1920x1080@"}, false, "", std::nullopt, "invalid mode: 1920x1080@ (use WIDTHxHEIGHT[@HZ])"},
        {{"virt", "1920x1080@60Hz"}, false, "", std::nullopt, "invalid mode: 1920x1080@60Hz (use WIDTHxHEIGHT[@HZ])"},
    };
    for (const auto& c : cases) {
        std::string name, error;
        std::optional<OutputMode> mode;
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parseOutputCreateArgs(c.args, name, mode, error), c.ok) << shown;
        EXPECT_EQ(error, c.error) << shown;
        // After a refusal only the result and the error text are checked; the test expects nothing
        // of name and mode.
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(mode, c.mode) << shown;
        }
    }
}
