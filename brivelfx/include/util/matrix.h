#ifndef FX_UTIL_MATRIX_H
#define FX_UTIL_MATRIX_H

#include <wayland-server-protocol.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_box;

/* 3x3 matrices of 9 floats, row-major; points are column vectors (x, y, 1). */
void wlr_matrix_identity(float mat[9]);
void wlr_matrix_multiply(float mat[9], const float a[9], const float b[9]);
void wlr_matrix_translate(float mat[9], float x, float y);
void wlr_matrix_scale(float mat[9], float x, float y);
void wlr_matrix_transform(float mat[9], enum wl_output_transform transform);
void wlr_matrix_project_box(float mat[9], const struct wlr_box *box,
	enum wl_output_transform transform, const float projection[9]);

/* Projection of a width x height target into GL clip space. */
void matrix_projection(float mat[9], int width, int height, enum wl_output_transform transform);

/* Inverse of an invertible matrix. */
void matrix_invert(float out[9], const float m[9]);

#ifdef __cplusplus
}
#endif

#endif
