/* Layer-shell surfaces in the scene: their placement by anchors, margins and exclusive zones. */

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <wlr/types/wlr_layer_shell_v1.h>
#include <wlr/util/edges.h>

#include "types/scene/scene.h"

/* Ties a layer surface to a scene tree and lays it out inside an output's area. The record lives
   exactly as long as its tree: the tree's destroy handler frees it, and the end of the layer
   surface gets there by destroying the tree. Configuring computes a box from the surface's current
   state, takes its exclusive zone out of the usable area, then moves the tree and sends the size
   to the client. The usable area is changed in place, so the order in which surfaces are
   configured decides what is left for the next one. */
static void scene_layer_surface_handle_tree_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_layer_surface_v1 *record = wl_container_of(listener, record, tree_destroy);
	wl_list_remove(&record->tree_destroy.link);
	wl_list_remove(&record->layer_surface_destroy.link);
	free(record);
}

static void scene_layer_surface_handle_layer_surface_destroy(struct wl_listener *listener,
		void *data) {
	struct wlr_scene_layer_surface_v1 *record =
			wl_container_of(listener, record, layer_surface_destroy);
	/* This runs the tree's destroy handler, which unlinks both listeners and frees the record, so
	   the record must not be touched afterwards. */
	wlr_scene_node_destroy(&record->tree->node);
}

struct wlr_scene_layer_surface_v1 *wlr_scene_layer_surface_v1_create(struct wlr_scene_tree *parent,
		struct wlr_layer_surface_v1 *layer_surface) {
	struct wlr_scene_layer_surface_v1 *record = calloc(1, sizeof(*record));
	if (record == NULL) {
		return NULL;
	}
	record->layer_surface = layer_surface;
	record->tree = wlr_scene_tree_create(parent);
	if (record->tree == NULL) {
		free(record);
		return NULL;
	}
	if (wlr_scene_subsurface_tree_create(record->tree, layer_surface->surface) == NULL) {
		/* The destroy listener is not attached yet, so destroying the tree does not free the
		   record and it is freed by hand. */
		wlr_scene_node_destroy(&record->tree->node);
		free(record);
		return NULL;
	}
	record->tree_destroy.notify = scene_layer_surface_handle_tree_destroy;
	wl_signal_add(&record->tree->node.events.destroy, &record->tree_destroy);
	record->layer_surface_destroy.notify = scene_layer_surface_handle_layer_surface_destroy;
	wl_signal_add(&layer_surface->events.destroy, &record->layer_surface_destroy);
	return record;
}

/* Margins, zones and sizes are the client's numbers: the sums are taken in
 * 64 bits and brought back into the range of an int. */
static int clamp_int(int64_t value) {
	return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

static void place_axis(int bounds_pos, int bounds_size, uint32_t desired, int margin_start,
		int margin_end, bool start, bool end, int *pos, int *size) {
	/* A desired size of 0 means filling the bounds between the margins, whatever the anchors:
	   bounds 0 and 1920 with margins 10 and 20 give position 10 and size 1890. */
	if (desired == 0) {
		*pos = clamp_int((int64_t)bounds_pos + margin_start);
		*size = clamp_int((int64_t)bounds_size - margin_start - margin_end);
		return;
	}
	*size = (int)desired;
	/* Used when both edges or neither are anchored, and margins do not shift it: a size of 401 in
	   bounds 0 and 1920 lands at 960 - 200 = 760. */
	const int64_t centred = (int64_t)bounds_pos + bounds_size / 2 - *size / 2;
	if (start && end) {
		*pos = clamp_int(centred);
	} else if (start) {
		*pos = clamp_int((int64_t)bounds_pos + margin_start);
	} else if (end) {
		*pos = clamp_int((int64_t)bounds_pos + bounds_size - *size - margin_end);
	} else {
		*pos = clamp_int(centred);
	}
}

void scene_layer_surface_place(const struct wlr_layer_surface_v1_state *state,
		uint32_t exclusive_edge, bool mapped, const struct wlr_box *full_area,
		struct wlr_box *usable_area, struct wlr_box *placed) {
	/* A zone of -1 ignores what other surfaces have reserved; other values are placed within what
	   is still usable. */
	const struct wlr_box *bounds = state->exclusive_zone == -1 ? full_area : usable_area;
	uint32_t anchor = state->anchor;
	struct wlr_box box;
	place_axis(bounds->x, bounds->width, state->desired_width, state->margin.left,
			state->margin.right, anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT,
			anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT, &box.x, &box.width);
	place_axis(bounds->y, bounds->height, state->desired_height, state->margin.top,
			state->margin.bottom, anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP,
			anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM, &box.y, &box.height);
	*placed = box;

	/* The box is already stored here, so an unmapped surface is still placed but reserves nothing. */
	if (!mapped || state->exclusive_zone <= 0) {
		return;
	}
	const int64_t zone = state->exclusive_zone;
	/* Top and left move the origin as well as shrinking the area, bottom and right only shrink it.
	   With y 0, height 1080, margin 5 and zone 30, a top edge gives y 35 and height 1045, while a
	   bottom edge keeps y at 0. */
	switch (exclusive_edge) {
	case WLR_EDGE_TOP:
		usable_area->y = clamp_int((int64_t)usable_area->y + state->margin.top + zone);
		usable_area->height = clamp_int((int64_t)usable_area->height - state->margin.top - zone);
		break;
	case WLR_EDGE_BOTTOM:
		usable_area->height = clamp_int((int64_t)usable_area->height - state->margin.bottom - zone);
		break;
	case WLR_EDGE_LEFT:
		usable_area->x = clamp_int((int64_t)usable_area->x + state->margin.left + zone);
		usable_area->width = clamp_int((int64_t)usable_area->width - state->margin.left - zone);
		break;
	case WLR_EDGE_RIGHT:
		usable_area->width = clamp_int((int64_t)usable_area->width - state->margin.right - zone);
		break;
	default:
		break;
	}
	/* A margin and zone larger than what is left would give a negative size: height 20 less zone
	   30 is -10, stored as 0. */
	if (usable_area->width < 0) {
		usable_area->width = 0;
	}
	if (usable_area->height < 0) {
		usable_area->height = 0;
	}
}

void wlr_scene_layer_surface_v1_configure(struct wlr_scene_layer_surface_v1 *scene_layer_surface,
		const struct wlr_box *full_area, struct wlr_box *usable_area) {
	struct wlr_layer_surface_v1 *layer_surface = scene_layer_surface->layer_surface;
	struct wlr_box box;
	scene_layer_surface_place(&layer_surface->current,
			wlr_layer_surface_v1_get_exclusive_edge(layer_surface),
			layer_surface->surface->mapped, full_area, usable_area, &box);
	/* Node positions are relative to the parent, so both areas must be in the coordinates of the
	   tree's parent. */
	wlr_scene_node_set_position(&scene_layer_surface->tree->node, box.x, box.y);
	wlr_layer_surface_v1_configure(layer_surface, box.width, box.height);
}
