#ifndef TYPES_FX_CORNER_FRADII_H
#define TYPES_FX_CORNER_FRADII_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Corner radii in (fractional) pixels, clockwise from the top-left corner. */
struct fx_corner_fradii {
	float top_left;
	float top_right;
	float bottom_right;
	float bottom_left;
};

static inline bool fx_corner_fradii_is_empty(const struct fx_corner_fradii *radii) {
	return radii->top_left == 0.0f && radii->top_right == 0.0f && radii->bottom_right == 0.0f &&
		radii->bottom_left == 0.0f;
}

#ifdef __cplusplus
}
#endif

#endif
