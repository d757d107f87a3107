/*
 * Colour transforms: inverse-EOTF, 3x1D-LUT, matrix and pipeline transforms, their references,
 * composition and evaluation.
 */

#include <assert.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/util/log.h>

#include "render/color.h"
#include "util/matrix.h"

/* CIE xy chromaticities. This set is also the fallback for unknown names and the RGB space in
   which the SDR white point matrix is built. */
static const struct wlr_color_primaries COLOR_PRIMARIES_SRGB = {
	.red = {0.64f, 0.33f},
	.green = {0.30f, 0.60f},
	.blue = {0.15f, 0.06f},
	.white = {0.3127f, 0.3290f},
};

/* The white point is identical to the sRGB one, so converting between these two sets needs no
   chromatic adaptation. */
static const struct wlr_color_primaries COLOR_PRIMARIES_BT2020 = {
	.red = {0.708f, 0.292f},
	.green = {0.170f, 0.797f},
	.blue = {0.131f, 0.046f},
	.white = {0.3127f, 0.3290f},
};

/* The creator starts out holding the single reference, which wlr_color_transform_unref later gives
   up. */
void wlr_color_transform_init(struct wlr_color_transform *tr, enum wlr_color_transform_type type) {
	*tr = (struct wlr_color_transform){
		.ref_count = 1,
		.type = type,
	};
	/* Has to follow the struct assignment above, which would otherwise overwrite the initialised
	   set. */
	wlr_addon_set_init(&tr->addons);
}

struct wlr_color_transform *wlr_color_transform_init_linear_to_inverse_eotf(
		enum wlr_color_transfer_function tf) {
	struct wlr_color_transform_inverse_eotf *tx = calloc(1, sizeof(*tx));
	if (tx == NULL) {
		return NULL;
	}
	wlr_color_transform_init(&tx->base, COLOR_TRANSFORM_INVERSE_EOTF);
	tx->transfer_function = tf;
	return &tx->base;
}

/* Copies the three curves into one block of consecutive planes, so the caller keeps its own
   arrays. With dim 256, red fills entries 0 to 255, green 256 to 511 and blue 512 to 767. */
struct wlr_color_transform *wlr_color_transform_init_lut_3x1d(size_t dim, const uint16_t *r,
		const uint16_t *g, const uint16_t *b) {
	/* Keeps the byte size 3 * dim * 2 from wrapping, which would yield a block too small for the
	   copies below. */
	if (dim > SIZE_MAX / (3 * sizeof(uint16_t))) {
		return NULL;
	}
	uint16_t *lut = calloc(3 * dim, sizeof(uint16_t));
	if (lut == NULL) {
		return NULL;
	}
	struct wlr_color_transform_lut_3x1d *tx = calloc(1, sizeof(*tx));
	if (tx == NULL) {
		free(lut);
		return NULL;
	}
	wlr_color_transform_init(&tx->base, COLOR_TRANSFORM_LUT_3X1D);
	memcpy(&lut[0 * dim], r, dim * sizeof(uint16_t));
	memcpy(&lut[1 * dim], g, dim * sizeof(uint16_t));
	memcpy(&lut[2 * dim], b, dim * sizeof(uint16_t));
	tx->lut_3x1d = lut;
	tx->dim = dim;
	return &tx->base;
}

struct wlr_color_transform *wlr_color_transform_init_matrix(const float matrix[9]) {
	struct wlr_color_transform_matrix *tx = calloc(1, sizeof(*tx));
	if (tx == NULL) {
		return NULL;
	}
	wlr_color_transform_init(&tx->base, COLOR_TRANSFORM_MATRIX);
	memcpy(tx->matrix, matrix, sizeof(tx->matrix));
	return &tx->base;
}

/* Copies the pointer array and takes a reference on each transform, so the caller may drop its
   own. NULL means either an empty list or a failed allocation. */
struct wlr_color_transform *wlr_color_transform_init_pipeline(
		struct wlr_color_transform **transforms, size_t len) {
	if (len == 0) {
		return NULL;
	}
	struct wlr_color_transform **copy = calloc(len, sizeof(*copy));
	if (copy == NULL) {
		return NULL;
	}
	struct wlr_color_transform_pipeline *tx = calloc(1, sizeof(*tx));
	if (tx == NULL) {
		free(copy);
		return NULL;
	}
	wlr_color_transform_init(&tx->base, COLOR_TRANSFORM_PIPELINE);
	/* References are taken only once both allocations have succeeded, so the failure paths above
	   have none to give back. */
	for (size_t i = 0; i < len; i++) {
		copy[i] = wlr_color_transform_ref(transforms[i]);
	}
	tx->transforms = copy;
	tx->len = len;
	return &tx->base;
}

/* Passes NULL through, so an absent transform can be handled like a present one. */
struct wlr_color_transform *wlr_color_transform_ref(struct wlr_color_transform *tr) {
	if (tr == NULL) {
		return NULL;
	}
	tr->ref_count += 1;
	return tr;
}

/* Runs when the last reference goes. It releases what the concrete type owns, then the addon set,
   and the struct last because both live inside it. */
static void color_transform_destroy(struct wlr_color_transform *tr) {
	switch (tr->type) {
	case COLOR_TRANSFORM_INVERSE_EOTF:
	case COLOR_TRANSFORM_MATRIX:
		break;
	case COLOR_TRANSFORM_LCMS2:
		color_transform_lcms2_finish(color_transform_lcms2_from_base(tr));
		break;
	case COLOR_TRANSFORM_LUT_3X1D:;
		struct wlr_color_transform_lut_3x1d *lut = color_transform_lut_3x1d_from_base(tr);
		free(lut->lut_3x1d);
		break;
	case COLOR_TRANSFORM_PIPELINE:;
		struct wlr_color_transform_pipeline *pipeline =
				color_transform_pipeline_from_base(tr);
		for (size_t i = 0; i < pipeline->len; i++) {
			/* Drops only the pipeline's own reference; a stage that is also held elsewhere
			   survives. */
			wlr_color_transform_unref(pipeline->transforms[i]);
		}
		free(pipeline->transforms);
		break;
	}
	wlr_addon_set_finish(&tr->addons);
	free(tr);
}

void wlr_color_transform_unref(struct wlr_color_transform *tr) {
	if (tr == NULL) {
		return;
	}
	assert(tr->ref_count > 0);
	tr->ref_count -= 1;
	if (tr->ref_count == 0) {
		color_transform_destroy(tr);
	}
}

/* This cast and the three below are valid only if tr has the matching type and base is the first
   member of the concrete struct. Freeing through the base pointer relies on the same layout. */
struct wlr_color_transform_inverse_eotf *wlr_color_transform_inverse_eotf_from_base(
		struct wlr_color_transform *tr) {
	return (struct wlr_color_transform_inverse_eotf *)tr;
}

struct wlr_color_transform_lut_3x1d *color_transform_lut_3x1d_from_base(
		struct wlr_color_transform *tr) {
	return (struct wlr_color_transform_lut_3x1d *)tr;
}

struct wlr_color_transform_matrix *color_transform_matrix_from_base(
		struct wlr_color_transform *tr) {
	return (struct wlr_color_transform_matrix *)tr;
}

struct wlr_color_transform_pipeline *color_transform_pipeline_from_base(
		struct wlr_color_transform *tr) {
	return (struct wlr_color_transform_pipeline *)tr;
}

/* Appends the non-pipeline transforms of tr (with a reference each). */
static bool flatten(struct wlr_color_transform ***list, size_t *len, size_t *cap,
		struct wlr_color_transform *tr) {
	if (tr == NULL) {
		return true;
	}
	if (tr->type == COLOR_TRANSFORM_PIPELINE) {
		struct wlr_color_transform_pipeline *pipeline =
				color_transform_pipeline_from_base(tr);
		/* Recursion keeps the order of application: a list of A and a pipeline of B and C becomes
		   A, B, C. */
		for (size_t i = 0; i < pipeline->len; i++) {
			if (!flatten(list, len, cap, pipeline->transforms[i])) {
				return false;
			}
		}
		return true;
	}
	if (*len == *cap) {
		/* Capacity goes 4, 8, 16 and so on. The grown pointer is checked before it replaces the
		   list, so after a failure the old list is still valid for the caller to release. */
		size_t new_cap = *cap == 0 ? 4 : *cap * 2;
		struct wlr_color_transform **grown = realloc(*list, new_cap * sizeof(*grown));
		if (grown == NULL) {
			return false;
		}
		*list = grown;
		*cap = new_cap;
	}
	(*list)[(*len)++] = wlr_color_transform_ref(tr);
	return true;
}

/* Flattens the inputs into one list, skipping NULL entries, and returns the simplest equivalent.
   On success the caller owns one reference to the result, or gets NULL when there is nothing to
   apply. A failure while flattening leaves the result unwritten. */
bool color_transform_compose(struct wlr_color_transform **result,
		struct wlr_color_transform **transforms, size_t len) {
	struct wlr_color_transform **list = NULL;
	size_t count = 0, cap = 0;
	bool ok = true;
	for (size_t i = 0; i < len && ok; i++) {
		ok = flatten(&list, &count, &cap, transforms[i]);
	}
	if (ok) {
		if (count == 0) {
			*result = NULL;
		} else if (count == 1) {
			*result = wlr_color_transform_ref(list[0]);
		} else {
			*result = wlr_color_transform_init_pipeline(list, count);
			ok = *result != NULL;
		}
	}
	/* Drops the references flatten took, on success and failure alike. The result stays alive
	   because it took its own. */
	for (size_t i = 0; i < count; i++) {
		wlr_color_transform_unref(list[i]);
	}
	free(list);
	return ok;
}

/* Maps a linear channel value to its encoded form. */
float color_transfer_function_encode(enum wlr_color_transfer_function tf, float x) {
	switch (tf) {
	case WLR_COLOR_TRANSFER_FUNCTION_SRGB:
		/* The linear segment near black also takes negative input, which powf could not handle.
		   Above it, 0.5 encodes to about 0.735. */
		if (x <= 0.0031308f) {
			return 12.92f * x;
		}
		return (float)(1.055 * (double)powf(x, 0.41666666f) - 0.055);
	case WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ:
		/* Clamping keeps powf away from a negative base and caps the signal: at x = 1 the quotient
		   below is 19.6875 / 19.6875, giving exactly 1. */
		if (x < 0.0f) {
			x = 0.0f;
		}
		if (x > 1.0f) {
			x = 1.0f;
		}
		float p = powf(x, 0.1593017578125f);
		return powf((18.8515625f * p + 0.8359375f) / (18.6875f * p + 1.0f), 78.84375f);
	case WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR:
		return x;
	case WLR_COLOR_TRANSFER_FUNCTION_GAMMA22:
		return powf(x, 0.45454547f);
	case WLR_COLOR_TRANSFER_FUNCTION_BT1886:
		/* Input 1 encodes to about 1, and 0.0001 to about 0. The latter is the ratio of the
		   default BT1886 luminances, 0.01 over 100. */
		return powf(x / 0.9490711f, 0.41666666f) - 0.022018727f;
	}
	/* Not a transfer function: left as it is. */
	return x;
}

/* Interpolates linearly between the two nearest entries. With dim 3 and x = 0.75 the position is
   1.5, so the result is the mean of entries 1 and 2. */
static float lut_eval(const uint16_t *table, size_t dim, float x) {
	if (dim == 0) {
		return x;
	}
	/* Written as a negation so that NaN also becomes 0 and never reaches the index conversion. */
	if (!(x > 0.0f)) {
		x = 0.0f;
	}
	float pos = (float)(dim - 1) * x;
	float whole = floorf(pos);
	float f = pos - whole;
	/* For x of 1 or slightly more, k and next both land on the last entry, so the blend returns
	   that entry and no read passes the end. */
	size_t k = whole >= (float)(dim - 1) ? dim - 1 : (size_t)whole;
	size_t next = k + 1 < dim ? k + 1 : dim - 1;
	float lo = table[k] / 65535.0f;
	float hi = table[next] / 65535.0f;
	return hi * f + (1.0f - f) * lo;
}

void wlr_color_transform_eval(struct wlr_color_transform *tr, float out[3], const float in[3]) {
	switch (tr->type) {
	case COLOR_TRANSFORM_INVERSE_EOTF:;
		struct wlr_color_transform_inverse_eotf *eotf =
				wlr_color_transform_inverse_eotf_from_base(tr);
		for (int i = 0; i < 3; i++) {
			out[i] = color_transfer_function_encode(eotf->transfer_function, in[i]);
		}
		break;
	case COLOR_TRANSFORM_LCMS2:
		color_transform_lcms2_eval(color_transform_lcms2_from_base(tr), out, in);
		break;
	case COLOR_TRANSFORM_LUT_3X1D:;
		struct wlr_color_transform_lut_3x1d *lut = color_transform_lut_3x1d_from_base(tr);
		for (int i = 0; i < 3; i++) {
			out[i] = lut_eval(&lut->lut_3x1d[(size_t)i * lut->dim], lut->dim, in[i]);
		}
		break;
	case COLOR_TRANSFORM_MATRIX:;
		struct wlr_color_transform_matrix *matrix = color_transform_matrix_from_base(tr);
		/* The copy lets out and in be the same array, as happens when a pipeline runs this stage;
		   otherwise the second row would read an already changed red. */
		float rgb[3] = {in[0], in[1], in[2]};
		for (int i = 0; i < 3; i++) {
			out[i] = matrix->matrix[3 * i + 0] * rgb[0] +
					matrix->matrix[3 * i + 1] * rgb[1] +
					matrix->matrix[3 * i + 2] * rgb[2];
		}
		break;
	case COLOR_TRANSFORM_PIPELINE:;
		struct wlr_color_transform_pipeline *pipeline =
				color_transform_pipeline_from_base(tr);
		float value[3] = {in[0], in[1], in[2]};
		/* Stages run in array order, each reading the previous one's output in place. */
		for (size_t i = 0; i < pipeline->len; i++) {
			wlr_color_transform_eval(pipeline->transforms[i], value, value);
		}
		memcpy(out, value, sizeof(value));
		break;
	}
}

void wlr_color_primaries_from_named(struct wlr_color_primaries *out,
		enum wlr_color_named_primaries named) {
	switch (named) {
	case WLR_COLOR_NAMED_PRIMARIES_SRGB:
		*out = COLOR_PRIMARIES_SRGB;
		return;
	case WLR_COLOR_NAMED_PRIMARIES_BT2020:
		*out = COLOR_PRIMARIES_BT2020;
		return;
	}
	/* Unknown names give sRGB rather than garbage. */
	wlr_log(WLR_ERROR, "Unknown named color primaries %d", (int)named);
	*out = COLOR_PRIMARIES_SRGB;
}

/* Converts a chromaticity to XYZ at luminance Y = 1. The shared white (0.3127, 0.3290) becomes
   about (0.9505, 1, 1.0891). A zero y would divide by zero, so it yields all zeros. */
static void xy_to_xyz(const struct wlr_color_cie1931_xy *xy, float xyz[3]) {
	if (xy->y == 0.0f) {
		xyz[0] = xyz[1] = xyz[2] = 0.0f;
		return;
	}
	xyz[0] = xy->x / xy->y;
	xyz[1] = 1.0f;
	xyz[2] = (1.0f - xy->x - xy->y) / xy->y;
}

static void matrix_vec(float out[3], const float m[9], const float v[3]) {
	float r[3];
	for (int i = 0; i < 3; i++) {
		r[i] = m[3 * i + 0] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
	}
	memcpy(out, r, sizeof(r));
}

/* Builds the matrix from linear RGB to XYZ, scaled so that RGB (1, 1, 1) lands on the white point.
   The primaries must not lie on one line, or the matrix has no inverse. */
void wlr_color_primaries_to_xyz(const struct wlr_color_primaries *primaries, float matrix[9]) {
	float r[3], g[3], b[3], w[3];
	xy_to_xyz(&primaries->red, r);
	xy_to_xyz(&primaries->green, g);
	xy_to_xyz(&primaries->blue, b);
	xy_to_xyz(&primaries->white, w);

	/* Each primary is a column, and the middle row is all ones because every Y is 1. */
	float p[9] = {
		r[0],
		g[0],
		b[0],
		r[1],
		g[1],
		b[1],
		r[2],
		g[2],
		b[2],
	};
	float p_inv[9];
	matrix_invert(p_inv, p);
	float s[3];
	/* Solves for how much of each primary adds up to white. For sRGB this gives about 0.21, 0.72
	   and 0.07, the luminance shares of red, green and blue. */
	matrix_vec(s, p_inv, w);
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			matrix[3 * row + col] = p[3 * row + col] * s[col];
		}
	}
}

void wlr_color_primaries_transform_absolute_colorimetric(const struct wlr_color_primaries *source,
		const struct wlr_color_primaries *destination, float matrix[9]) {
	float to_xyz[9], dst_to_xyz[9], from_xyz[9];
	wlr_color_primaries_to_xyz(source, to_xyz);
	wlr_color_primaries_to_xyz(destination, dst_to_xyz);
	matrix_invert(from_xyz, dst_to_xyz);
	/* Points are column vectors, so the right-hand factor acts first: source RGB to XYZ, then XYZ
	   to destination RGB. Without adaptation, source white stays the same colour even where the
	   destination's white differs. */
	wlr_matrix_multiply(matrix, from_xyz, to_xyz);
}

/* Row-major matrix from XYZ to the cone-like responses in which the white points are compared. */
static const float BRADFORD[9] = {
	0.8951f,
	0.2664f,
	-0.1614f,
	-0.7502f,
	1.7135f,
	0.0367f,
	0.0389f,
	-0.0685f,
	1.0296f,
};

/* Chromatic adaptation of XYZ white src_white to dst_white. */
static void bradford_adaptation(float out[9], const float src_white[3], const float dst_white[3]) {
	float src_cone[3], dst_cone[3];
	matrix_vec(src_cone, BRADFORD, src_white);
	matrix_vec(dst_cone, BRADFORD, dst_white);
	/* Scales each response by the ratio of the two whites, so src_white maps exactly onto
	   dst_white apart from rounding. No source response may be zero. */
	float diag[9] = {
		dst_cone[0] / src_cone[0],
		0.0f,
		0.0f,
		0.0f,
		dst_cone[1] / src_cone[1],
		0.0f,
		0.0f,
		0.0f,
		dst_cone[2] / src_cone[2],
	};
	float inverse[9];
	matrix_invert(inverse, BRADFORD);
	wlr_matrix_multiply(out, diag, BRADFORD);
	/* Completes inverse * diag * BRADFORD. Passing out as both input and output relies on
	   wlr_matrix_multiply tolerating that, as the later products here do too. */
	wlr_matrix_multiply(out, inverse, out);
}

void color_primaries_transform_relative_colorimetric(const struct wlr_color_primaries *source,
		const struct wlr_color_primaries *destination, float matrix[9]) {
	/* Equal whites would make the adaptation an identity, so this skips the work and its rounding
	   error. sRGB and BT.2020 take this path. */
	if (source->white.x == destination->white.x && source->white.y == destination->white.y) {
		wlr_color_primaries_transform_absolute_colorimetric(source, destination, matrix);
		return;
	}
	float to_xyz[9], dst_to_xyz[9], from_xyz[9];
	wlr_color_primaries_to_xyz(source, to_xyz);
	wlr_color_primaries_to_xyz(destination, dst_to_xyz);
	matrix_invert(from_xyz, dst_to_xyz);

	float src_white[3], dst_white[3], adapt[9];
	xy_to_xyz(&source->white, src_white);
	xy_to_xyz(&destination->white, dst_white);
	bradford_adaptation(adapt, src_white, dst_white);

	/* Adaptation sits between the two conversions because it works on XYZ values. */
	wlr_matrix_multiply(matrix, adapt, to_xyz);
	wlr_matrix_multiply(matrix, from_xyz, matrix);
}

/* Inverse of the sRGB branch of color_transfer_function_encode; 0.5 decodes to about 0.214. */
static float srgb_decode(float x) {
	if (x <= 0.04045f) {
		return x / 12.92f;
	}
	return powf((x + 0.055f) / 1.055f, 2.4f);
}

/* Builds a matrix for linear sRGB values that moves white to the given colour, itself passed
   sRGB-encoded. For white (1, 1, 0.5), an input of (1, 1, 1) comes out near (1, 1, 0.214). */
void color_transform_sdr_white_point_matrix(float matrix[9], const float white[3]) {
	if (white[0] == 1.0f && white[1] == 1.0f && white[2] == 1.0f) {
		wlr_matrix_identity(matrix);
		return;
	}
	float decoded[3];
	for (int i = 0; i < 3; i++) {
		decoded[i] = srgb_decode(white[i]);
	}
	float m[9], m_inv[9];
	wlr_color_primaries_to_xyz(&COLOR_PRIMARIES_SRGB, m);
	matrix_invert(m_inv, m);

	static const float ones[3] = {1.0f, 1.0f, 1.0f};
	float target[3], source[3], adapt[9];
	/* Both whites are taken to XYZ by the same matrix, since bradford_adaptation expects XYZ and
	   not RGB. */
	matrix_vec(target, m, decoded);
	matrix_vec(source, m, ones);
	bradford_adaptation(adapt, source, target);

	wlr_matrix_multiply(matrix, adapt, m);
	wlr_matrix_multiply(matrix, m_inv, matrix);
}

void wlr_color_transfer_function_get_default_luminance(enum wlr_color_transfer_function tf,
		struct wlr_color_luminances *lum) {
	switch (tf) {
	case WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ:
		*lum = (struct wlr_color_luminances){.min = 0.005f,
			.max = 10000.0f,
			.reference = 203.0f};
		break;
	case WLR_COLOR_TRANSFER_FUNCTION_BT1886:
		*lum = (struct wlr_color_luminances){.min = 0.01f,
			.max = 100.0f,
			.reference = 100.0f};
		break;
	/* Covers the sRGB, extended linear and gamma 2.2 functions. Reference equals max here, as for
	   BT1886, while PQ places its reference of 203 far below its 10000 peak. */
	default:
		*lum = (struct wlr_color_luminances){.min = 0.2f, .max = 80.0f, .reference = 80.0f};
		break;
	}
}
