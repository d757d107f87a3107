#include <gtest/gtest.h>

#include <string>

#include "scene/wlr_scene.h"

namespace {

// This binary does not export the library's names, so the dynamic linker
// hands libwlroots' own scene helpers to everyone.
TEST(SceneLinkCheck, ReportsHelpersThatResolveElsewhere) {
	const char *message = brivelfx_scene_check_helpers();
	ASSERT_NE(message, nullptr);
	std::string text = message;
	EXPECT_EQ(text.rfind("wlr_scene_buffer_create resolves to ", 0), 0u) << text;
	EXPECT_NE(text.find("instead of brivelfx"), std::string::npos);
	EXPECT_NE(text.find("see brivelfx/README.md."), std::string::npos);
}

} // namespace
