/* 3x3 matrices: products, translation, scaling, output transforms, projections and inverses. */

#include <math.h>
#include <string.h>
#include <wlr/util/box.h>

#include "util/matrix.h"

/* The first two rows of each output transform; the third is 0, 0, 1. */
static const float transforms[][6] = {
	[WL_OUTPUT_TRANSFORM_NORMAL] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_90] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_180] = {-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_270] = {0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_FLIPPED] = {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_FLIPPED_90] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_FLIPPED_180] = {1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f},
	[WL_OUTPUT_TRANSFORM_FLIPPED_270] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f},
};

static void transform_matrix(float mat[9], enum wl_output_transform transform) {
	/* The mask keeps the index within the eight rows of the table. */
	const float *t = transforms[(unsigned)transform & 7];
	memcpy(mat, t, 6 * sizeof(float));
	mat[6] = 0.0f;
	mat[7] = 0.0f;
	mat[8] = 1.0f;
}

void wlr_matrix_identity(float mat[9]) {
	static const float identity[9] = {
		1.0f,
		0.0f,
		0.0f,
		0.0f,
		1.0f,
		0.0f,
		0.0f,
		0.0f,
		1.0f,
	};
	memcpy(mat, identity, sizeof(identity));
}

void wlr_matrix_multiply(float mat[9], const float a[9], const float b[9]) {
	/* Collected in a local array because callers pass mat as a or b too; writing in place would
	   overwrite factors still needed. */
	float product[9];
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			product[row * 3 + col] = a[row * 3 + 0] * b[0 * 3 + col] +
					a[row * 3 + 1] * b[1 * 3 + col] +
					a[row * 3 + 2] * b[2 * 3 + col];
		}
	}
	memcpy(mat, product, sizeof(product));
}

void wlr_matrix_translate(float mat[9], float x, float y) {
	const float translate[9] = {
		1.0f,
		0.0f,
		x,
		0.0f,
		1.0f,
		y,
		0.0f,
		0.0f,
		1.0f,
	};
	/* Multiplied on the right, so the new step acts on a point before those already in mat. */
	wlr_matrix_multiply(mat, mat, translate);
}

void wlr_matrix_scale(float mat[9], float x, float y) {
	const float scale[9] = {
		x,
		0.0f,
		0.0f,
		0.0f,
		y,
		0.0f,
		0.0f,
		0.0f,
		1.0f,
	};
	wlr_matrix_multiply(mat, mat, scale);
}

void wlr_matrix_transform(float mat[9], enum wl_output_transform transform) {
	float t[9];
	transform_matrix(t, transform);
	wlr_matrix_multiply(mat, mat, t);
}

/* Maps the unit square onto the box and then through projection. For a box at 10,20 sized 100x50,
   the point 1,1 scales to 100,50 and moves to 110,70 before projection. */
void wlr_matrix_project_box(float mat[9], const struct wlr_box *box,
		enum wl_output_transform transform, const float projection[9]) {
	wlr_matrix_identity(mat);
	wlr_matrix_translate(mat, box->x, box->y);
	wlr_matrix_scale(mat, box->width, box->height);
	if (transform != WL_OUTPUT_TRANSFORM_NORMAL) {
		/* Shifts the centre of the unit square to the origin and back, so the transform turns it
		   in place. */
		wlr_matrix_translate(mat, 0.5f, 0.5f);
		wlr_matrix_transform(mat, transform);
		wlr_matrix_translate(mat, -0.5f, -0.5f);
	}
	wlr_matrix_multiply(mat, projection, mat);
}

void matrix_projection(float mat[9], int width, int height, enum wl_output_transform transform) {
	memset(mat, 0, 9 * sizeof(float));
	float t[9];
	transform_matrix(t, transform);
	float x = 2.0f / width;
	float y = 2.0f / height;

	mat[0] = x * t[0];
	mat[1] = x * t[1];
	mat[3] = -y * t[3];
	mat[4] = -y * t[4];
	/* One of the two terms is zero, so the sum has the sign of the other, and the offset of
	   opposite sign centres the range on 0. At width 1920 untransformed, x 0 maps to -1 and 1920
	   to 1; y is flipped, so 0 maps to 1. */
	mat[2] = -copysignf(1.0f, mat[0] + mat[1]);
	mat[5] = -copysignf(1.0f, mat[3] + mat[4]);
	mat[8] = 1.0f;
}

void matrix_invert(float out[9], const float m[9]) {
	float a = m[0], b = m[1], c = m[2];
	float d = m[3], e = m[4], f = m[5];
	float g = m[6], h = m[7], i = m[8];

	/* Cofactors already transposed, so the first column times the first row of m gives the
	   determinant. As m was copied to locals, out may be the same array. */
	float cof[9] = {
		e * i - f * h,
		-(b * i - c * h),
		b * f - c * e,
		-(d * i - f * g),
		a * i - c * g,
		-(a * f - c * d),
		d * h - e * g,
		-(a * h - b * g),
		a * e - b * d,
	};
	/* Must not be zero, since each entry is divided by it. */
	float det = a * cof[0] + b * cof[3] + c * cof[6];
	for (int k = 0; k < 9; k++) {
		out[k] = cof[k] / det;
	}
}
