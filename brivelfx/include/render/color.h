#ifndef RENDER_COLOR_H
#define RENDER_COLOR_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <wlr/render/color.h>
#include <wlr/util/addon.h>

#ifdef __cplusplus
extern "C" {
#endif

enum wlr_color_transform_type {
	COLOR_TRANSFORM_INVERSE_EOTF = 0,
	COLOR_TRANSFORM_LCMS2 = 1,
	COLOR_TRANSFORM_LUT_3X1D = 2,
	COLOR_TRANSFORM_MATRIX = 3,
	COLOR_TRANSFORM_PIPELINE = 4,
};

/* Reference-counted and immutable; shared with wlroots, so the layout of the
 * base and of every kind stays the one wlroots uses. */
struct wlr_color_transform {
	int ref_count;
	struct wlr_addon_set addons; /* per-renderer cached state */
	enum wlr_color_transform_type type;
};

struct wlr_color_transform_inverse_eotf {
	struct wlr_color_transform base;
	enum wlr_color_transfer_function transfer_function;
};

/* All red entries, then green, then blue; dim entries each. */
struct wlr_color_transform_lut_3x1d {
	struct wlr_color_transform base;
	uint16_t *lut_3x1d;
	size_t dim;
};

struct wlr_color_transform_matrix {
	struct wlr_color_transform base;
	float matrix[9];
};

struct wlr_color_transform_pipeline {
	struct wlr_color_transform base;
	struct wlr_color_transform **transforms; /* each holds a reference */
	size_t len;
};

void wlr_color_transform_init(struct wlr_color_transform *tr, enum wlr_color_transform_type type);

struct wlr_color_transform_inverse_eotf *wlr_color_transform_inverse_eotf_from_base(
	struct wlr_color_transform *tr);
struct wlr_color_transform_lut_3x1d *color_transform_lut_3x1d_from_base(
	struct wlr_color_transform *tr);
struct wlr_color_transform_matrix *color_transform_matrix_from_base(struct wlr_color_transform *tr);
struct wlr_color_transform_pipeline *color_transform_pipeline_from_base(
	struct wlr_color_transform *tr);

/* Flattens the non-null transforms (pipelines expanded to any depth) into one:
 * null for none, a new reference for one, a new pipeline for more. */
bool color_transform_compose(struct wlr_color_transform **result,
	struct wlr_color_transform **transforms, size_t len);

/* Inverse EOTF of one channel value. */
float color_transfer_function_encode(enum wlr_color_transfer_function tf, float x);

void wlr_color_primaries_to_xyz(const struct wlr_color_primaries *primaries, float matrix[9]);
void color_primaries_transform_relative_colorimetric(const struct wlr_color_primaries *source,
	const struct wlr_color_primaries *destination, float matrix[9]);

/* Adapts linear sRGB white to the given sRGB-encoded white. */
void color_transform_sdr_white_point_matrix(float matrix[9], const float white[3]);

void wlr_color_transfer_function_get_default_luminance(enum wlr_color_transfer_function tf,
	struct wlr_color_luminances *lum);

/* ICC profiles through lcms2 */
struct wlr_color_transform_lcms2;
struct wlr_color_transform_lcms2 *color_transform_lcms2_from_base(struct wlr_color_transform *tr);
void color_transform_lcms2_finish(struct wlr_color_transform_lcms2 *tr);
void color_transform_lcms2_eval(struct wlr_color_transform_lcms2 *tr, float out[3],
	const float in[3]);

#ifdef __cplusplus
}
#endif

#endif
