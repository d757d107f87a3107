/* Rectangle nodes: size, colour, corner radii and clipped region. */

#include <stdlib.h>
#include <string.h>

#include "types/scene/scene.h"

/* Creates rectangle nodes and changes their size, colour, corners and clipped region. Each setter
   first compares with the stored value and returns if nothing differs; otherwise it stores the
   value and calls scene_node_update so the scene takes in the change. Creation returns NULL if
   allocation fails. */
struct wlr_scene_rect *wlr_scene_rect_create(struct wlr_scene_tree *parent, int width, int height,
		const float color[static 4]) {
	struct wlr_scene_rect *rect = calloc(1, sizeof(*rect));
	if (rect == NULL) {
		return NULL;
	}
	scene_node_init(&rect->node, WLR_SCENE_NODE_RECT, parent);
	rect->width = width;
	rect->height = height;
	memcpy(rect->color, color, sizeof(rect->color));
	rect->accepts_input = true;
	rect->clipped_region = clipped_region_get_default();
	/* Runs last, so the update sees the finished rectangle and not the zeroed one. */
	scene_node_update(&rect->node, NULL);
	return rect;
}

void wlr_scene_rect_set_size(struct wlr_scene_rect *rect, int width, int height) {
	if (rect->width == width && rect->height == height) {
		return;
	}
	rect->width = width;
	rect->height = height;
	scene_node_update(&rect->node, NULL);
}

void wlr_scene_rect_set_color(struct wlr_scene_rect *rect, const float color[static 4]) {
	/* Compares bytes, so 0.0 and -0.0 count as different, which costs just an extra update. */
	if (memcmp(rect->color, color, sizeof(rect->color)) == 0) {
		return;
	}
	memcpy(rect->color, color, sizeof(rect->color));
	scene_node_update(&rect->node, NULL);
}

void wlr_scene_rect_set_corner_radii(struct wlr_scene_rect *rect, struct fx_corner_radii radii) {
	if (fx_corner_radii_eq(rect->corner_radii, radii)) {
		return;
	}
	rect->corner_radii = radii;
	scene_node_update(&rect->node, NULL);
}

/* Radii are stored in 16 bits. Without the limit 70000 would wrap to 4464; here it becomes 65535,
   and -3 becomes 0. */
static uint16_t clamp_radius(int radius) {
	return (uint16_t)(radius < 0 ? 0 : (radius > UINT16_MAX ? UINT16_MAX : radius));
}

void wlr_scene_rect_set_corner_radius(struct wlr_scene_rect *rect, int radius) {
	uint16_t r = clamp_radius(radius);
	wlr_scene_rect_set_corner_radii(rect, (struct fx_corner_radii){r, r, r, r});
}

void wlr_scene_rect_set_clipped_region(struct wlr_scene_rect *rect, struct clipped_region region) {
	/* Both the area and its corner radii must match for the call to be skipped. */
	if (fx_corner_radii_eq(rect->clipped_region.corner_radii, region.corner_radii) &&
			wlr_box_equal(&rect->clipped_region.area, &region.area)) {
		return;
	}
	rect->clipped_region = region;
	scene_node_update(&rect->node, NULL);
}
