// wlroots' own calls must reach the program's EGL, colour-transform and matrix
// functions: the program exports them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "process.hpp"

using namespace halvoren::test;

namespace {

std::set<std::string> exportedNames() {
    // The -D option reads the dynamic symbol table, the one other shared objects resolve against,
    // and --defined-only leaves out what the program merely imports. A failing nm is recorded by
    // EXPECT without stopping, so the callers then work on whatever it printed, perhaps an empty
    // set.
    auto result = runProcess({NM_PROGRAM, "-D", "--defined-only", BRIVELWC_BIN});
    EXPECT_EQ(result.status, 0) << result.err;
    std::set<std::string> names;
    std::istringstream lines(result.out);
    std::string address, type, name;
    // A line of output such as "0000000000401000 T wlr_egl_destroy" is read as three words.
    // Undefined symbols have no address and would shift the fields, which is another reason for
    // --defined-only above.
    while (lines >> address >> type >> name) {
        // T marks a global symbol in the code section, so data and weak symbols do not count as
        // exported here.
        if (type == "T") {
            names.insert(name);
        }
    }
    return names;
}

} // namespace

TEST(Exports, RendererFunctionsUnderWlrootsNames) {
    const std::set<std::string> names = exportedNames();
    // clang-format off
    for (const char* name : {
             "wlr_egl_create_with_drm_fd", "wlr_egl_create_with_context", "wlr_egl_destroy",
             "wlr_egl_get_display", "wlr_egl_get_context", "wlr_egl_make_current",
             "wlr_egl_unset_current", "wlr_egl_restore_context", "wlr_egl_create_image_from_dmabuf",
             "wlr_egl_destroy_image", "wlr_egl_get_dmabuf_texture_formats",
             "wlr_egl_get_dmabuf_render_formats", "wlr_egl_dup_drm_fd", "wlr_egl_create_sync",
             "wlr_egl_destroy_sync", "wlr_egl_dup_fence_fd", "wlr_egl_wait_sync",
             "wlr_color_transform_init", "wlr_color_transform_init_linear_to_inverse_eotf",
             "wlr_color_transform_init_lut_3x1d", "wlr_color_transform_init_matrix",
             "wlr_color_transform_init_pipeline", "wlr_color_transform_init_linear_to_icc",
             "wlr_color_transform_ref", "wlr_color_transform_unref", "wlr_color_transform_eval",
             "wlr_color_transform_inverse_eotf_from_base", "wlr_color_primaries_from_named",
             "wlr_color_primaries_to_xyz", "wlr_color_primaries_transform_absolute_colorimetric",
             "wlr_color_transfer_function_get_default_luminance", "wlr_matrix_identity",
             "wlr_matrix_multiply", "wlr_matrix_translate", "wlr_matrix_scale",
             "wlr_matrix_transform", "wlr_matrix_project_box"}) {
        EXPECT_TRUE(names.count(name)) << name << " is not exported";
    }
    // clang-format on
    // Internal helpers stay inside.
    for (const char* name : {"wlr_egl_create_with_drm_fd_gbm", "fx_renderer_create", "egl_create",
                             "color_transform_compose", "matrix_projection"}) {
        // A name that exists nowhere passes this check as well, so the list has to follow a helper
        // that is renamed.
        EXPECT_FALSE(names.count(name)) << name << " is exported";
    }
}
