/* The memory layout of DRM pixel formats: blocks, strides, alpha and the wl_shm codes. */

#include <drm_fourcc.h>
#include <stddef.h>
#include <wayland-server-protocol.h>
#include <wlr/util/log.h>

#include "render/pixel_format.h"

// clang-format off
static const struct wlr_pixel_format_info pixel_format_info[] = {
	{.drm_format = DRM_FORMAT_XRGB8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_ARGB8888, .opaque_substitute = DRM_FORMAT_XRGB8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_XBGR8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_ABGR8888, .opaque_substitute = DRM_FORMAT_XBGR8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_RGBX8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_RGBA8888, .opaque_substitute = DRM_FORMAT_RGBX8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_BGRX8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_BGRA8888, .opaque_substitute = DRM_FORMAT_BGRX8888, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_R8, .bytes_per_block = 1},
	{.drm_format = DRM_FORMAT_R16F, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_R32F, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_GR88, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_GR1616F, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_GR3232F, .bytes_per_block = 8},
	{.drm_format = DRM_FORMAT_RGB888, .bytes_per_block = 3},
	{.drm_format = DRM_FORMAT_BGR888, .bytes_per_block = 3},
	{.drm_format = DRM_FORMAT_BGR161616, .bytes_per_block = 6},
	{.drm_format = DRM_FORMAT_BGR161616F, .bytes_per_block = 6},
	{.drm_format = DRM_FORMAT_BGR323232F, .bytes_per_block = 12},
	{.drm_format = DRM_FORMAT_RGBX4444, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_RGBA4444, .opaque_substitute = DRM_FORMAT_RGBX4444, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_BGRX4444, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_BGRA4444, .opaque_substitute = DRM_FORMAT_BGRX4444, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_RGBX5551, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_RGBA5551, .opaque_substitute = DRM_FORMAT_RGBX5551, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_BGRX5551, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_BGRA5551, .opaque_substitute = DRM_FORMAT_BGRX5551, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_XRGB1555, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_ARGB1555, .opaque_substitute = DRM_FORMAT_XRGB1555, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_RGB565, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_BGR565, .bytes_per_block = 2},
	{.drm_format = DRM_FORMAT_XRGB2101010, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_ARGB2101010, .opaque_substitute = DRM_FORMAT_XRGB2101010, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_XBGR2101010, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_ABGR2101010, .opaque_substitute = DRM_FORMAT_XBGR2101010, .bytes_per_block = 4},
	{.drm_format = DRM_FORMAT_XBGR16161616F, .bytes_per_block = 8},
	{.drm_format = DRM_FORMAT_ABGR16161616F, .opaque_substitute = DRM_FORMAT_XBGR16161616F, .bytes_per_block = 8},
	{.drm_format = DRM_FORMAT_ABGR32323232F, .bytes_per_block = 16},
	{.drm_format = DRM_FORMAT_XBGR16161616, .bytes_per_block = 8},
	{.drm_format = DRM_FORMAT_ABGR16161616, .opaque_substitute = DRM_FORMAT_XBGR16161616, .bytes_per_block = 8},
	{.drm_format = DRM_FORMAT_YVYU, .bytes_per_block = 4, .block_width = 2, .block_height = 1},
	{.drm_format = DRM_FORMAT_VYUY, .bytes_per_block = 4, .block_width = 2, .block_height = 1},
};

// Formats without an alpha channel, read by pixel_format_has_alpha. It is kept apart from the
// table above: NV12 and P010 are listed here but have no layout row, so adding a row there does
// not update this list.
static const uint32_t opaque_pixel_formats[] = {
	DRM_FORMAT_XRGB8888, DRM_FORMAT_XBGR8888, DRM_FORMAT_RGBX8888, DRM_FORMAT_BGRX8888,
	DRM_FORMAT_R8, DRM_FORMAT_GR88, DRM_FORMAT_RGB888, DRM_FORMAT_BGR888,
	DRM_FORMAT_RGBX4444, DRM_FORMAT_BGRX4444, DRM_FORMAT_RGBX5551, DRM_FORMAT_BGRX5551,
	DRM_FORMAT_XRGB1555, DRM_FORMAT_RGB565, DRM_FORMAT_BGR565, DRM_FORMAT_XRGB2101010,
	DRM_FORMAT_XBGR2101010, DRM_FORMAT_XBGR16161616F, DRM_FORMAT_XBGR16161616,
	DRM_FORMAT_YVYU, DRM_FORMAT_VYUY, DRM_FORMAT_NV12, DRM_FORMAT_P010,
};

// A pure membership list for pixel_format_is_ycbcr. Most entries have no row in pixel_format_info,
// so being listed here does not mean that a stride can be computed.
static const uint32_t ycbcr_pixel_formats[] = {
	DRM_FORMAT_AYUV, DRM_FORMAT_NV12, DRM_FORMAT_NV15, DRM_FORMAT_NV16, DRM_FORMAT_NV20,
	DRM_FORMAT_NV21, DRM_FORMAT_NV24, DRM_FORMAT_NV30, DRM_FORMAT_NV42, DRM_FORMAT_NV61,
	DRM_FORMAT_P010, DRM_FORMAT_P012, DRM_FORMAT_P016, DRM_FORMAT_P030, DRM_FORMAT_P210,
	DRM_FORMAT_Q401, DRM_FORMAT_Q410, DRM_FORMAT_S010, DRM_FORMAT_S012, DRM_FORMAT_S016,
	DRM_FORMAT_S210, DRM_FORMAT_S212, DRM_FORMAT_S216, DRM_FORMAT_S410, DRM_FORMAT_S412,
	DRM_FORMAT_S416, DRM_FORMAT_UYVY, DRM_FORMAT_VUY888, DRM_FORMAT_VUY101010,
	DRM_FORMAT_VYUY, DRM_FORMAT_X0L0, DRM_FORMAT_X0L2, DRM_FORMAT_XVYU2101010,
	DRM_FORMAT_XVYU12_16161616, DRM_FORMAT_XVYU16161616, DRM_FORMAT_XYUV8888,
	DRM_FORMAT_Y0L0, DRM_FORMAT_Y0L2, DRM_FORMAT_Y210, DRM_FORMAT_Y212, DRM_FORMAT_Y216,
	DRM_FORMAT_Y410, DRM_FORMAT_Y412, DRM_FORMAT_Y416, DRM_FORMAT_YUV420_8BIT,
	DRM_FORMAT_YUV420_10BIT, DRM_FORMAT_YUV411, DRM_FORMAT_YUV420, DRM_FORMAT_YUV422,
	DRM_FORMAT_YUV444, DRM_FORMAT_YUV410, DRM_FORMAT_YUYV, DRM_FORMAT_YVU411,
	DRM_FORMAT_YVU420, DRM_FORMAT_YVU422, DRM_FORMAT_YVU444, DRM_FORMAT_YVU410,
	DRM_FORMAT_YVYU,
};
// clang-format on

#define ARRAY_LEN(a) (sizeof(a) / sizeof((a)[0]))

// Returns a pointer into the static table, which stays valid for the whole run and must not be
// freed. A format without a row, such as NV12, gives NULL, and callers have to check for it before
// using the stride functions.
const struct wlr_pixel_format_info *drm_get_pixel_format_info(uint32_t fmt) {
	for (size_t i = 0; i < ARRAY_LEN(pixel_format_info); i++) {
		if (pixel_format_info[i].drm_format == fmt) {
			return &pixel_format_info[i];
		}
	}
	return NULL;
}

// Rows that leave out the block size have zeros there, which stand for one pixel per block. YVYU
// has blocks of 2 by 1 and gives 2. The result is never 0, so it can be used as a divisor.
uint32_t pixel_format_info_pixels_per_block(const struct wlr_pixel_format_info *info) {
	uint32_t pixels = info->block_width * info->block_height;
	return pixels > 0 ? pixels : 1;
}

// Works in 64 bits so that adding divisor - 1 cannot overflow for the 32-bit values passed in. For
// example, 7 and 2 give (7 + 1) / 2 = 4.
static int32_t div_round_up(int64_t dividend, int64_t divisor) {
	return (int32_t)((dividend + divisor - 1) / divisor);
}

// Smallest number of bytes in a row of width pixels. XRGB8888 at width 100 needs 100 * 4 / 1 = 400
// bytes, and YVYU at width 6 needs 6 * 4 / 2 = 12. A return of 0 means that the width is zero or
// too large.
int32_t pixel_format_info_min_stride(const struct wlr_pixel_format_info *fmt, int32_t width) {
	int32_t pixels_per_block = (int32_t)pixel_format_info_pixels_per_block(fmt);
	int32_t bytes_per_block = (int32_t)fmt->bytes_per_block;
	// Dividing the limit avoids doing the multiplication that might overflow. With 4 bytes per
	// block the largest accepted width is 536870911. The test ignores pixels_per_block, so YVYU
	// has the same limit as XRGB8888.
	if (width > INT32_MAX / bytes_per_block) {
		wlr_log(WLR_DEBUG, "Invalid width %d (overflow)", width);
		return 0;
	}
	return div_round_up((int64_t)width * bytes_per_block, pixels_per_block);
}

// Accepts a stride that is a whole number of blocks and at least the minimum for the width. For
// XRGB8888 at width 100, 402 fails the first test, 396 fails the second, and 400 or 512 pass.
bool pixel_format_info_check_stride(const struct wlr_pixel_format_info *fmt, int32_t stride,
		int32_t width) {
	int32_t bytes_per_block = (int32_t)fmt->bytes_per_block;
	// For 3-byte formats this also refuses rows padded to 4 bytes: RGB888 with a stride of 32
	// leaves a remainder of 2.
	if (stride % bytes_per_block != 0) {
		wlr_log(WLR_DEBUG, "Invalid stride %d (incompatible with %d bytes-per-block)",
				stride, bytes_per_block);
		return false;
	}

	int32_t min_stride = pixel_format_info_min_stride(fmt, width);
	// Zero comes from an empty or overflowing width, and a negative width can give a negative
	// minimum. Without this test a stride of 0 would be accepted for an empty width.
	if (min_stride <= 0) {
		return false;
	} else if (stride < min_stride) {
		wlr_log(WLR_DEBUG,
				"Invalid stride %d (too small for %d bytes-per-block and width %d)",
				stride, bytes_per_block, width);
		return false;
	}
	return true;
}

// The answer is true for any format not on the opaque list, including unknown codes. A false
// result is therefore the definite one: the format is listed as opaque.
bool pixel_format_has_alpha(uint32_t fmt) {
	for (size_t i = 0; i < ARRAY_LEN(opaque_pixel_formats); i++) {
		if (fmt == opaque_pixel_formats[i]) {
			return false;
		}
	}
	return true;
}

bool pixel_format_is_ycbcr(uint32_t fmt) {
	for (size_t i = 0; i < ARRAY_LEN(ycbcr_pixel_formats); i++) {
		if (fmt == ycbcr_pixel_formats[i]) {
			return true;
		}
	}
	return false;
}

// The wl_shm protocol gives these two formats small codes of its own, while its other codes are
// equal to the DRM ones. That is why the default case can return the value unchanged.
uint32_t convert_wl_shm_format_to_drm(uint32_t fmt) {
	switch (fmt) {
	case WL_SHM_FORMAT_XRGB8888:
		return DRM_FORMAT_XRGB8888;
	case WL_SHM_FORMAT_ARGB8888:
		return DRM_FORMAT_ARGB8888;
	default:
		return fmt;
	}
}

// Inverse of convert_wl_shm_format_to_drm. Codes without a special case pass through, and no check
// is made that wl_shm knows them.
uint32_t convert_drm_format_to_wl_shm(uint32_t fmt) {
	switch (fmt) {
	case DRM_FORMAT_XRGB8888:
		return WL_SHM_FORMAT_XRGB8888;
	case DRM_FORMAT_ARGB8888:
		return WL_SHM_FORMAT_ARGB8888;
	default:
		return fmt;
	}
}

// Returns 0 both for a format without a layout row and for a width that
// pixel_format_info_min_stride rejects, so the caller cannot tell the two apart.
int32_t fx_pixel_format_min_stride(uint32_t format, int32_t width) {
	const struct wlr_pixel_format_info *info = drm_get_pixel_format_info(format);
	if (info == NULL) {
		return 0;
	}
	return pixel_format_info_min_stride(info, width);
}
