// wlroots reaches these records through the same exported functions, so they
// keep wlroots' own layout.
#include <gtest/gtest.h>

#include <cstddef>

#include "fx.hpp"

TEST(RecordLayout, ColorTransformBaseAndKinds) {
    EXPECT_EQ(offsetof(wlr_color_transform, ref_count), 0u);
    EXPECT_EQ(offsetof(wlr_color_transform, addons), 8u);
    EXPECT_EQ(offsetof(wlr_color_transform, type), 24u);
    EXPECT_EQ(sizeof(wlr_color_transform), 32u);

    EXPECT_EQ(offsetof(wlr_color_transform_inverse_eotf, transfer_function), 32u);
    EXPECT_EQ(offsetof(wlr_color_transform_lut_3x1d, lut_3x1d), 32u);
    EXPECT_EQ(offsetof(wlr_color_transform_lut_3x1d, dim), 40u);
    EXPECT_EQ(offsetof(wlr_color_transform_matrix, matrix), 32u);
    EXPECT_EQ(sizeof(wlr_color_transform_matrix), 72u);
    EXPECT_EQ(offsetof(wlr_color_transform_pipeline, transforms), 32u);
    EXPECT_EQ(offsetof(wlr_color_transform_pipeline, len), 40u);

    EXPECT_EQ(COLOR_TRANSFORM_INVERSE_EOTF, 0);
    EXPECT_EQ(COLOR_TRANSFORM_LCMS2, 1);
    EXPECT_EQ(COLOR_TRANSFORM_LUT_3X1D, 2);
    EXPECT_EQ(COLOR_TRANSFORM_MATRIX, 3);
    EXPECT_EQ(COLOR_TRANSFORM_PIPELINE, 4);
}

TEST(RecordLayout, Egl) {
    EXPECT_EQ(offsetof(wlr_egl, display), 0u);
    EXPECT_EQ(offsetof(wlr_egl, context), 8u);
    EXPECT_EQ(offsetof(wlr_egl, device), 16u);
    EXPECT_EQ(offsetof(wlr_egl, gbm_device), 24u);
    EXPECT_EQ(offsetof(wlr_egl, exts.KHR_image_base), 32u);
    EXPECT_EQ(offsetof(wlr_egl, exts.KHR_context_flush_control), 37u);
    EXPECT_EQ(offsetof(wlr_egl, exts.EXT_device_drm), 38u);
    EXPECT_EQ(offsetof(wlr_egl, exts.EXT_device_drm_render_node), 39u);
    EXPECT_EQ(offsetof(wlr_egl, exts.EXT_device_query), 40u);
    EXPECT_EQ(offsetof(wlr_egl, exts.KHR_display_reference), 43u);
    EXPECT_EQ(offsetof(wlr_egl, procs.eglGetPlatformDisplayEXT), 48u);
    EXPECT_EQ(offsetof(wlr_egl, procs.eglWaitSyncKHR), 48u + 12 * 8);
    EXPECT_EQ(offsetof(wlr_egl, has_modifiers), 152u);
    EXPECT_EQ(offsetof(wlr_egl, dmabuf_texture_formats), 160u);
    EXPECT_EQ(offsetof(wlr_egl, dmabuf_render_formats), 184u);
    EXPECT_EQ(offsetof(wlr_egl, drm_fd_from_gbm), 208u);
    EXPECT_EQ(offsetof(wlr_egl, eglClientWaitSyncKHR), 216u);
    EXPECT_EQ(offsetof(wlr_egl, is_nvidia), 224u);

    EXPECT_EQ(offsetof(egl_saved_context, display), 0u);
    EXPECT_EQ(offsetof(egl_saved_context, context), 8u);
    EXPECT_EQ(offsetof(egl_saved_context, draw_surface), 16u);
    EXPECT_EQ(offsetof(egl_saved_context, read_surface), 24u);
}
