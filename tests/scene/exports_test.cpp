/*
 * Runs nm on the built program and checks that its dynamic symbol table defines the scene
 * functions listed in the table below. The output is first gathered into a set of names, and the
 * expected names are looked up only after nm has exited successfully. Nothing is linked against or
 * called, so the test proves that the symbols are present, not that they behave correctly.
 */
#include <gtest/gtest.h>

#include "test_programs.hpp"

#include <cstdio>
#include <set>
#include <string>

namespace {

// The scene functions the program must export under wlroots' names, so that
// libwlroots' own calls to them bind to the program's versions.
// clang-format off
const char *const kSceneExports[] = {
	"wlr_scene_attach_output_layout", "wlr_scene_buffer_create", "wlr_scene_buffer_from_node",
	"wlr_scene_buffer_send_frame_done", "wlr_scene_buffer_set_buffer",
	"wlr_scene_buffer_set_buffer_with_damage", "wlr_scene_buffer_set_buffer_with_options",
	"wlr_scene_buffer_set_color_encoding", "wlr_scene_buffer_set_color_range",
	"wlr_scene_buffer_set_dest_size", "wlr_scene_buffer_set_filter_mode",
	"wlr_scene_buffer_set_opacity", "wlr_scene_buffer_set_opaque_region",
	"wlr_scene_buffer_set_primaries", "wlr_scene_buffer_set_source_box",
	"wlr_scene_buffer_set_transfer_function", "wlr_scene_buffer_set_transform",
	"wlr_scene_create", "wlr_scene_drag_icon_create", "wlr_scene_get_scene_output",
	"wlr_scene_layer_surface_v1_configure", "wlr_scene_layer_surface_v1_create",
	"wlr_scene_node_at", "wlr_scene_node_coords", "wlr_scene_node_destroy",
	"wlr_scene_node_for_each_buffer", "wlr_scene_node_lower_to_bottom",
	"wlr_scene_node_place_above", "wlr_scene_node_place_below", "wlr_scene_node_raise_to_top",
	"wlr_scene_node_reparent", "wlr_scene_node_set_enabled", "wlr_scene_node_set_position",
	"wlr_scene_output_build_state", "wlr_scene_output_commit", "wlr_scene_output_create",
	"wlr_scene_output_destroy", "wlr_scene_output_for_each_buffer",
	"wlr_scene_output_layout_add_output", "wlr_scene_output_needs_frame",
	"wlr_scene_output_send_frame_done", "wlr_scene_output_set_position",
	"wlr_scene_rect_create", "wlr_scene_rect_from_node", "wlr_scene_rect_set_color",
	"wlr_scene_rect_set_size", "wlr_scene_set_color_manager_v1",
	"wlr_scene_set_gamma_control_manager_v1", "wlr_scene_set_linux_dmabuf_v1",
	"wlr_scene_subsurface_tree_create", "wlr_scene_subsurface_tree_set_clip",
	"wlr_scene_surface_create", "wlr_scene_surface_send_frame_done",
	"wlr_scene_surface_try_from_buffer", "wlr_scene_timer_finish",
	"wlr_scene_timer_get_duration_ns", "wlr_scene_tree_create", "wlr_scene_tree_from_node",
	"wlr_scene_xdg_surface_create",
};
// clang-format on

TEST(SceneExports, ProgramDefinesEverySceneFunction) {
	// -D reads the dynamic symbols, the ones a shared library can bind to at load time.
	// --defined-only leaves out names the program merely imports, which would otherwise pass as
	// exports.
	std::string command = std::string("nm -D --defined-only ") + BRIVELWC_BIN;
	FILE *pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::set<std::string> defined;
	char line[512];
	while (fgets(line, sizeof(line), pipe) != nullptr) {
		std::string text = line;
		// The name is the last field, so "0000000000001234 T wlr_scene_create" yields
		// "wlr_scene_create" plus the newline that fgets keeps. That newline must go, or no lookup
		// would match.
		size_t space = text.rfind(' ');
		if (space != std::string::npos) {
			std::string name = text.substr(space + 1);
			while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
				name.pop_back();
			}
			defined.insert(name);
		}
	}
	// popen succeeds even if the shell cannot find nm, so the exit status is what reveals a failed
	// run. Stopping here avoids reporting every name as missing.
	ASSERT_EQ(pclose(pipe), 0);
	// Pins the table's size, so adding or dropping an entry means updating this number too.
	EXPECT_EQ(sizeof(kSceneExports) / sizeof(kSceneExports[0]), 59u);
	for (const char *name : kSceneExports) {
		// EXPECT rather than ASSERT lets one run list all the missing names.
		EXPECT_TRUE(defined.count(name)) << name;
	}
	// wlroots' toplevel capture makes scene-node sources through this name.
	EXPECT_TRUE(defined.count("wlr_ext_image_capture_source_v1_create_with_scene_node"));
}

} // namespace
