/* Shadow nodes: size, corner radius, blur sigma, colour and clipped region. */

#include <stdlib.h>
#include <string.h>

#include "types/scene/scene.h"

/* Creates shadow nodes and changes their size, corner radius, sigma, colour and clipped region.
   Creation fills in the fields first and then runs one scene_node_update over the finished node.
   The setters share one pattern: compare with the stored value, return early if nothing changed,
   otherwise store it and update the node. Setting the same value in each frame therefore causes no
   scene update. */
struct wlr_scene_shadow *wlr_scene_shadow_create(struct wlr_scene_tree *parent, int width,
		int height, int corner_radius, const float color[static 4], float blur_sigma) {
	struct wlr_scene_shadow *shadow = calloc(1, sizeof(*shadow));
	if (shadow == NULL) {
		return NULL;
	}
	scene_node_init(&shadow->node, WLR_SCENE_NODE_SHADOW, parent);
	shadow->width = width;
	shadow->height = height;
	shadow->corner_radius = corner_radius;
	memcpy(shadow->color, color, sizeof(shadow->color));
	shadow->blur_sigma = blur_sigma;
	shadow->clipped_region = clipped_region_get_default();
	scene_node_update(&shadow->node, NULL);
	return shadow;
}

void wlr_scene_shadow_set_size(struct wlr_scene_shadow *shadow, int width, int height) {
	if (shadow->width == width && shadow->height == height) {
		return;
	}
	shadow->width = width;
	shadow->height = height;
	scene_node_update(&shadow->node, NULL);
}

void wlr_scene_shadow_set_corner_radius(struct wlr_scene_shadow *shadow, int corner_radius) {
	if (shadow->corner_radius == corner_radius) {
		return;
	}
	shadow->corner_radius = corner_radius;
	scene_node_update(&shadow->node, NULL);
}

void wlr_scene_shadow_set_blur_sigma(struct wlr_scene_shadow *shadow, float blur_sigma) {
	if (shadow->blur_sigma == blur_sigma) {
		return;
	}
	shadow->blur_sigma = blur_sigma;
	scene_node_update(&shadow->node, NULL);
}

void wlr_scene_shadow_set_color(struct wlr_scene_shadow *shadow, const float color[static 4]) {
	/* Compares bytes, so 0.0 and -0.0 count as different; that costs one extra update and nothing
	   else. */
	if (memcmp(shadow->color, color, sizeof(shadow->color)) == 0) {
		return;
	}
	memcpy(shadow->color, color, sizeof(shadow->color));
	scene_node_update(&shadow->node, NULL);
}

void wlr_scene_shadow_set_clipped_region(struct wlr_scene_shadow *shadow,
		struct clipped_region region) {
	/* Area and corner radii are both compared, since a change in either one alters what is cut
	   out. */
	if (fx_corner_radii_eq(shadow->clipped_region.corner_radii, region.corner_radii) &&
			wlr_box_equal(&shadow->clipped_region.area, &region.area)) {
		return;
	}
	shadow->clipped_region = region;
	scene_node_update(&shadow->node, NULL);
}
