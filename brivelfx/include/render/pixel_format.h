#ifndef RENDER_PIXEL_FORMAT_H
#define RENDER_PIXEL_FORMAT_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory layout of a DRM format; a 0 x 0 block is one pixel. */
struct wlr_pixel_format_info {
	uint32_t drm_format;
	uint32_t opaque_substitute; /* 0 when none */
	uint32_t bytes_per_block;
	uint32_t block_width;
	uint32_t block_height;
};

const struct wlr_pixel_format_info *drm_get_pixel_format_info(uint32_t fmt);
uint32_t pixel_format_info_pixels_per_block(const struct wlr_pixel_format_info *info);
/* 0 when the width overflows. */
int32_t pixel_format_info_min_stride(const struct wlr_pixel_format_info *info, int32_t width);
bool pixel_format_info_check_stride(const struct wlr_pixel_format_info *info, int32_t stride,
	int32_t width);

bool pixel_format_has_alpha(uint32_t fmt);
bool pixel_format_is_ycbcr(uint32_t fmt);

uint32_t convert_wl_shm_format_to_drm(uint32_t fmt);
uint32_t convert_drm_format_to_wl_shm(uint32_t fmt);

/* Minimum stride of a row of width pixels; 0 for a format without a layout. */
int32_t fx_pixel_format_min_stride(uint32_t format, int32_t width);

#ifdef __cplusplus
}
#endif

#endif
