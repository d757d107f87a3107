// The mode and enable rules of outputs, over hand-built wlroots outputs.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config.hpp"
#include "output/output.hpp"
#include "output/output_rule.hpp"

using namespace halvoren;

namespace {

// A wlroots output with only the fields these rules read.
class FakeOutput {
public:
    // Zeroing gives null strings and cleared flags, but a wl_list head must point to itself when
    // empty, so it is initialised afterwards. The output is never registered with a backend; only
    // functions that read plain fields can be given it.
    FakeOutput() {
        std::memset(&output_, 0, sizeof(output_));
        wl_list_init(&output_.modes);
    }
    // The refresh rate is in mHz, so 60000 is 60 Hz. The returned pointer lets a test compare the
    // chosen mode by identity.
    wlr_output_mode* add(int width, int height, int refresh, bool preferred = false) {
        auto& mode = modes_.emplace_back();
        std::memset(&mode, 0, sizeof(mode));
        mode.width = width;
        mode.height = height;
        mode.refresh = refresh;
        mode.preferred = preferred;
        // Inserting after the last element appends, so the list keeps the order of the add calls,
        // which the tie tests rely on.
        wl_list_insert(output_.modes.prev, &mode.link);
        return &mode;
    }
    wlr_output* get() { return &output_; }

private:
    wlr_output output_;
    // The list links and the returned pointers refer into this container. A deque leaves its
    // elements in place when it grows at the end; a vector could move them.
    std::deque<wlr_output_mode> modes_;
};

TEST(SelectOutputMode, ClosestRefreshOfTheWantedSize) {
    FakeOutput output;
    auto* sixty = output.add(1920, 1080, 60000, true);
    auto* fast = output.add(1920, 1080, 144000);
    output.add(2560, 1440, 120000);
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 0}), sixty);
    // 144000 is 24000 away and 60000 is 60000 away, so the faster mode wins. The exact 120000
    // belongs to another size and does not count.
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 120000}), fast);
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 59000}), sixty);
    // A size that no mode has gives null, not the nearest size.
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1280, 720, 0}), nullptr);
}

TEST(SelectOutputMode, TiesKeepTheEarlierMode) {
    FakeOutput output;
    auto* low = output.add(1920, 1080, 50000);
    output.add(1920, 1080, 70000);
    // Both modes are 10000 away from 60000, so the order in the list decides.
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 60000}), low);
}

TEST(SelectOutputMode, WithoutARateThePreferredThenTheFastestWins) {
    FakeOutput output;
    output.add(1920, 1080, 60000);
    auto* fastest = output.add(1920, 1080, 75000);
    output.add(1920, 1080, 75000);
    // Two modes share the top rate of 75000, and the first of them is taken.
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 0}), fastest);
    // Added last and slowest at 30000, it still wins through its preferred flag alone.
    auto* preferred = output.add(1920, 1080, 30000, true);
    EXPECT_EQ(selectOutputMode(output.get(), OutputMode{1920, 1080, 0}), preferred);
}

TEST(OutputCanAutoEnable, NeedsAPreferredModeOrAnIdentityUnlessThereAreNoModes) {
    FakeOutput virtualOutput;
    EXPECT_TRUE(outputCanAutoEnable(virtualOutput.get()));

    FakeOutput anonymous;
    anonymous.add(1024, 768, 60000);
    EXPECT_FALSE(outputCanAutoEnable(anonymous.get()));
    // A writable array, since the field is a plain char pointer. The output only borrows it, so it
    // has to live as long as the output is used.
    char make[] = "Acme";
    anonymous.get()->make = make;
    EXPECT_TRUE(outputCanAutoEnable(anonymous.get()));

    FakeOutput preferred;
    preferred.add(1024, 768, 60000, true);
    EXPECT_TRUE(outputCanAutoEnable(preferred.get()));
}

TEST(ModeRules, FallbackLiveModeAndModeset) {
    FakeOutput output;
    auto* other = output.add(1280, 720, 60000);
    auto* preferred = output.add(1920, 1080, 60000, true);
    EXPECT_EQ(preferredFallbackMode(output.get(), other), preferred);
    // When the given mode is itself the preferred one there is nothing else to fall back to, hence
    // null.
    EXPECT_EQ(preferredFallbackMode(output.get(), preferred), nullptr);

    wlr_output& o = *output.get();
    o.current_mode = preferred;
    // The current mode alone is not enough: a disabled output does not count as showing it.
    EXPECT_FALSE(liveModeMatches(o, preferred));
    o.enabled = true;
    EXPECT_TRUE(liveModeMatches(o, preferred));
    EXPECT_FALSE(liveModeMatches(o, other));

    // Staging is skipped only if the output is enabled and the flag is true; either one missing
    // requires it.
    EXPECT_FALSE(outputEnableNeedsStaging(o, true));
    EXPECT_TRUE(outputEnableNeedsStaging(o, false));
    o.enabled = false;
    EXPECT_TRUE(outputEnableNeedsStaging(o, true));

    o.render_format = 0x34325258;
    // An unchanged render format with the flag off needs no modeset; a different format or the
    // flag each requires one.
    EXPECT_FALSE(colorChangeNeedsModeset(o, 0x34325258, false));
    EXPECT_TRUE(colorChangeNeedsModeset(o, 0x30335258, false));
    EXPECT_TRUE(colorChangeNeedsModeset(o, 0x34325258, true));
}

TEST(FindOutputRule, DescriptorFirstElseTheLastConnectorMatch) {
    Config config;
    auto rule = [&](const char* name) -> OutputRule& {
        config.output.emplace_back();
        config.output.back().name = name;
        return config.output.back();
    };
    // The bit depths serve as tags here, telling which of the rules was found.
    rule("DP-1").bit_depth = 1;
    rule("dp-1").bit_depth = 2;
    rule("Acme Panel 42").bit_depth = 3;
    rule("HDMI-A-1").bit_depth = 4;

    const OutputIdentity acme{"DP-1", "Acme", "Panel", "42"};
    ASSERT_NE(findOutputRule(config, acme), nullptr);
    // Three rules fit this output; the descriptor rule wins over both connector rules, though it
    // is neither first nor last in the list.
    EXPECT_EQ(findOutputRule(config, acme)->bit_depth, 3);
    const OutputIdentity other{"DP-1", "Other", "Screen", ""};
    ASSERT_NE(findOutputRule(config, other), nullptr);
    // With no descriptor match, the later of the two DP-1 rules applies, whatever its case.
    EXPECT_EQ(findOutputRule(config, other)->bit_depth, 2);
    EXPECT_EQ(findOutputRule(config, OutputIdentity{"eDP-1", "", "", ""}), nullptr);
}

} // namespace
