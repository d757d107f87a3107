/* Border nodes: a ring of two colours around a box, with its geometry. */

#include <stdlib.h>
#include <string.h>

#include "types/scene/scene.h"

/* Creates border nodes and keeps their geometry and colours, starting with a default hole and
   zeroed sizes and radii. Both setters compare the incoming values with the stored ones, and
   update the node only when something differs. */
struct wlr_scene_border *wlr_scene_border_create(struct wlr_scene_tree *parent,
		const float inner_color[static 4], const float outer_color[static 4]) {
	struct wlr_scene_border *border = calloc(1, sizeof(*border));
	if (border == NULL) {
		return NULL;
	}
	scene_node_init(&border->node, WLR_SCENE_NODE_BORDER, parent);
	memcpy(border->inner_color, inner_color, sizeof(border->inner_color));
	memcpy(border->outer_color, outer_color, sizeof(border->outer_color));
	border->hole = clipped_region_get_default();
	scene_node_update(&border->node, NULL);
	return border;
}

/* Takes the whole geometry in one call, so the hole, seam and outer edge change together and one
   update covers them. A single differing value is enough to store the full set. */
void wlr_scene_border_set_geometry(struct wlr_scene_border *border, int width, int height,
		int inner_width, int outer_width, struct clipped_region hole,
		struct fx_corner_radii seam_radii, struct fx_corner_radii outer_radii) {
	if (border->width == width && border->height == height &&
			border->inner_width == inner_width && border->outer_width == outer_width &&
			fx_corner_radii_eq(border->hole.corner_radii, hole.corner_radii) &&
			fx_corner_radii_eq(border->seam_radii, seam_radii) &&
			fx_corner_radii_eq(border->outer_radii, outer_radii) &&
			wlr_box_equal(&border->hole.area, &hole.area)) {
		return;
	}
	border->width = width;
	border->height = height;
	border->inner_width = inner_width;
	border->outer_width = outer_width;
	border->hole = hole;
	border->seam_radii = seam_radii;
	border->outer_radii = outer_radii;
	scene_node_update(&border->node, NULL);
}

void wlr_scene_border_set_colors(struct wlr_scene_border *border, const float inner_color[static 4],
		const float outer_color[static 4]) {
	/* Colours are compared byte by byte, so 0.0 and -0.0 count as different and cause an update.
	   Each array must hold at least four floats, as the parameters declare. */
	if (memcmp(border->inner_color, inner_color, sizeof(border->inner_color)) == 0 &&
			memcmp(border->outer_color, outer_color, sizeof(border->outer_color)) ==
					0) {
		return;
	}
	memcpy(border->inner_color, inner_color, sizeof(border->inner_color));
	memcpy(border->outer_color, outer_color, sizeof(border->outer_color));
	scene_node_update(&border->node, NULL);
}
