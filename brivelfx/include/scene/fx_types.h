#ifndef BRIVELFX_SCENE_FX_TYPES_H
#define BRIVELFX_SCENE_FX_TYPES_H

#include <pixman.h>
#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-protocol.h>
#include <wlr/util/box.h>

#include "types/fx/blur_data.h"
#include "types/fx/corner_fradii.h"

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_output;
struct wlr_output_state;
struct wlr_output_image_description;

/* Corner radii in pixels, clockwise from the top-left corner. */
struct fx_corner_radii {
	uint16_t top_left;
	uint16_t top_right;
	uint16_t bottom_right;
	uint16_t bottom_left;
};

/* A rounded box, node-local, cut out of a node's drawing. */
struct clipped_region {
	struct wlr_box area;
	struct fx_corner_radii corner_radii;
};

bool fx_corner_radii_eq(struct fx_corner_radii a, struct fx_corner_radii b);
bool fx_corner_radii_is_empty(const struct fx_corner_radii *radii);
struct fx_corner_radii fx_corner_radii_extend(struct fx_corner_radii radii, int amount);
void fx_corner_radii_transform(enum wl_output_transform transform, struct fx_corner_radii *radii);
struct fx_corner_fradii fx_corner_radii_scale(struct fx_corner_radii radii, float scale);

struct clipped_region clipped_region_get_default(void);

/* The squares the radii cut off the box; the caller finishes and frees it. */
pixman_region32_t *create_corner_location_region(struct fx_corner_radii radii, int x, int y,
	int width, int height);

void output_pending_resolution(struct wlr_output *output, const struct wlr_output_state *state,
	int *width, int *height);
const struct wlr_output_image_description *output_pending_image_description(
	struct wlr_output *output, const struct wlr_output_state *state);

#ifdef __cplusplus
}
#endif

#endif
