// Quitting a real compositor process: at once when told to skip the
// question, and by Mod+Escape answered with Enter.

#include <gtest/gtest.h>

#include "compositor_process.hpp"

using halvoren::test::CompositorProcess;

namespace {

TEST(Quitting, SkipConfirmationQuitsAtOnceWithStatusZero) {
    CompositorProcess compositor({});
    ASSERT_TRUE(compositor.waitForLog("running on WAYLAND_DISPLAY")) << compositor.log();
    EXPECT_EQ(compositor.runClient({BRIVELWC_BIN, "msg", "session-quit", "skip-confirmation"}).status, 0);
    EXPECT_EQ(compositor.wait(), 0) << compositor.log();
}

TEST(Quitting, ModEscapeAsksAndEnterQuitsWithStatusZero) {
    if (halvoren::test::findProgram("wtype").empty()) GTEST_SKIP() << "wtype is not installed";
    CompositorProcess compositor({});
    ASSERT_TRUE(compositor.waitForLog("running on WAYLAND_DISPLAY")) << compositor.log();
    ASSERT_EQ(compositor.runClient({"wtype", "-M", "logo", "-k", "Escape", "-m", "logo"}).status, 0);
    // The prompt waits for its answer.
    ASSERT_TRUE(compositor.waitForLog("asking whether to quit")) << compositor.log();
    ASSERT_TRUE(compositor.running());
    // wtype may see the compositor go before its last round trip.
    compositor.runClient({"wtype", "-k", "Return"});
    EXPECT_EQ(compositor.wait(), 0) << compositor.log();
}

} // namespace
