/*
 * Corner radii (compare, grow, transform, scale), clipped regions and the pending state of an
 * output.
 */

#include <math.h>
#include <stdlib.h>
#include <wlr/types/wlr_output.h>

#include "scene/fx_types.h"

bool fx_corner_radii_eq(struct fx_corner_radii a, struct fx_corner_radii b) {
	return a.top_left == b.top_left && a.top_right == b.top_right &&
			a.bottom_right == b.bottom_right && a.bottom_left == b.bottom_left;
}

bool fx_corner_radii_is_empty(const struct fx_corner_radii *radii) {
	return radii->top_left == 0 && radii->top_right == 0 && radii->bottom_right == 0 &&
			radii->bottom_left == 0;
}

/* A radius of 0 stays 0, so a square corner does not become round when the box grows. The sum is
   made in int and then clamped, since a uint16_t would wrap: 10 with amount -15 gives 0. */
static uint16_t extend_radius(uint16_t radius, int amount) {
	if (radius == 0) {
		return 0;
	}
	int value = (int)radius + amount;
	return (uint16_t)(value < 0 ? 0 : (value > UINT16_MAX ? UINT16_MAX : value));
}

struct fx_corner_radii fx_corner_radii_extend(struct fx_corner_radii radii, int amount) {
	return (struct fx_corner_radii){
		.top_left = extend_radius(radii.top_left, amount),
		.top_right = extend_radius(radii.top_right, amount),
		.bottom_right = extend_radius(radii.bottom_right, amount),
		.bottom_left = extend_radius(radii.bottom_left, amount),
	};
}

/* The list runs clockwise from the top left, so a quarter turn is a shift by one place. With a 90
   transform the new top left is the old top right. */
void fx_corner_radii_transform(enum wl_output_transform transform, struct fx_corner_radii *radii) {
	uint16_t list[4] = {radii->top_left, radii->top_right, radii->bottom_right,
		radii->bottom_left};
	/* The flip swaps left and right and must come before the shift. For FLIPPED_90 the swap puts
	   the old top left in place 1, and the shift by one brings it back to place 0. */
	if (transform & WL_OUTPUT_TRANSFORM_FLIPPED) {
		uint16_t tmp = list[0];
		list[0] = list[1];
		list[1] = tmp;
		tmp = list[2];
		list[2] = list[3];
		list[3] = tmp;
	}
	int turns = transform % 4;
	uint16_t turned[4];
	for (int i = 0; i < 4; i++) {
		turned[i] = list[(i + turns) % 4];
	}
	radii->top_left = turned[0];
	radii->top_right = turned[1];
	radii->bottom_right = turned[2];
	radii->bottom_left = turned[3];
}

struct fx_corner_fradii fx_corner_radii_scale(struct fx_corner_radii radii, float scale) {
	return (struct fx_corner_fradii){
		.top_left = (float)radii.top_left * scale,
		.top_right = (float)radii.top_right * scale,
		.bottom_right = (float)radii.bottom_right * scale,
		.bottom_left = (float)radii.bottom_left * scale,
	};
}

struct clipped_region clipped_region_get_default(void) {
	return (struct clipped_region){0};
}

/* Builds the union of one square per rounded corner, each with the radius as its side. With x 0,
   width 100 and radius 10, the top right square starts at 90. The region is empty if all radii are
   0, and NULL if allocation fails. The caller must call pixman_region32_fini on it and then free
   it. */
pixman_region32_t *create_corner_location_region(struct fx_corner_radii radii, int x, int y,
		int width, int height) {
	pixman_region32_t *region = malloc(sizeof(*region));
	if (region == NULL) {
		return NULL;
	}
	pixman_region32_init(region);
	if (radii.top_left > 0) {
		pixman_region32_union_rect(region, region, x, y, radii.top_left, radii.top_left);
	}
	if (radii.top_right > 0) {
		int r = radii.top_right;
		pixman_region32_union_rect(region, region, x + width - r, y, r, r);
	}
	if (radii.bottom_left > 0) {
		int r = radii.bottom_left;
		pixman_region32_union_rect(region, region, x, y + height - r, r, r);
	}
	if (radii.bottom_right > 0) {
		int r = radii.bottom_right;
		pixman_region32_union_rect(region, region, x + width - r, y + height - r, r, r);
	}
	return region;
}

/* Gives the size the output will have once state is applied. Without a mode change in state, it is
   the current size. */
void output_pending_resolution(struct wlr_output *output, const struct wlr_output_state *state,
		int *width, int *height) {
	if (state->committed & WLR_OUTPUT_STATE_MODE) {
		switch (state->mode_type) {
		case WLR_OUTPUT_STATE_MODE_FIXED:
			*width = state->mode->width;
			*height = state->mode->height;
			return;
		case WLR_OUTPUT_STATE_MODE_CUSTOM:
			*width = state->custom_mode.width;
			*height = state->custom_mode.height;
			return;
		}
	}
	*width = output->width;
	*height = output->height;
}

const struct wlr_output_image_description *output_pending_image_description(
		struct wlr_output *output, const struct wlr_output_state *state) {
	/* The committed flag decides, not the pointer, so a NULL description set in state is returned
	   as NULL instead of falling back to the current one. */
	if (state->committed & WLR_OUTPUT_STATE_IMAGE_DESCRIPTION) {
		return state->image_description;
	}
	return output->image_description;
}
