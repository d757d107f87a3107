#include <gtest/gtest.h>

#include "gl_harness.hpp"

using namespace halvoren::test;

TEST(Renderer, SmokeClear) {
    auto& h = GlHarness::get();
    for (auto& l : h.takeLogs()) printf("%s\n", l.c_str());
    wlr_buffer* buffer = h.makeTarget(64, 64, {255, 0, 0, 255});
    ASSERT_NE(buffer, nullptr);
    Pixels p = h.read(buffer);
    EXPECT_EQ(p.raw(0, 0), 0xffff0000u);
    EXPECT_EQ(p.raw(63, 63), 0xffff0000u);
    for (auto& l : h.takeLogs()) printf("%s\n", l.c_str());
    wlr_buffer_drop(buffer);
}
