/*
 * Blur nodes: their size, corners, strength and masks, and the optimized blur that caches the
 * background.
 */

#include <stdlib.h>

#include "types/scene/scene.h"
#include "types/scene/scene_frame.h"

// Creates blur nodes and cached background blurs, and passes changes to them on to the scene. The
// setters return early when the value is unchanged; otherwise they store it and update the node. A
// cached blur carries a dirty flag, and its rebuild is pending only while some blur node samples
// the bottom layer, which the scene tracks in bottom_layer_blur_count. While a rebuild is pending,
// its area is collected before drawing and its visibility is settled once the flag has been
// cleared. Changing the scene's blur settings dirties the caches and updates the whole tree.
struct wlr_scene_blur *wlr_scene_blur_create(struct wlr_scene_tree *parent, int width, int height) {
	struct wlr_scene_blur *blur = calloc(1, sizeof(*blur));
	if (blur == NULL) {
		return NULL;
	}
	scene_node_init(&blur->node, WLR_SCENE_NODE_BLUR, parent);
	blur->width = width;
	blur->height = height;
	blur->clipped_region = clipped_region_get_default();
	// The zeroed allocation would leave strength and alpha at 0, so both start at full before the
	// first update.
	blur->strength = 1.0f;
	blur->alpha = 1.0f;
	scene_node_update(&blur->node, NULL);
	return blur;
}

void wlr_scene_blur_set_size(struct wlr_scene_blur *blur, int width, int height) {
	if (blur->width == width && blur->height == height) {
		return;
	}
	blur->width = width;
	blur->height = height;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_blur_set_corner_radii(struct wlr_scene_blur *blur, struct fx_corner_radii radii) {
	if (fx_corner_radii_eq(blur->corner_radii, radii)) {
		return;
	}
	blur->corner_radii = radii;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_blur_set_corner_radius(struct wlr_scene_blur *blur, int radius) {
	// Clamps before narrowing to 16 bits: -5 becomes 0 and 70000 becomes 65535, where a bare cast
	// would wrap 70000 to 4464.
	uint16_t r = (uint16_t)(radius < 0 ? 0 : (radius > UINT16_MAX ? UINT16_MAX : radius));
	wlr_scene_blur_set_corner_radii(blur, (struct fx_corner_radii){r, r, r, r});
}

void wlr_scene_blur_set_clipped_region(struct wlr_scene_blur *blur, struct clipped_region region) {
	if (fx_corner_radii_eq(blur->clipped_region.corner_radii, region.corner_radii) &&
			wlr_box_equal(&blur->clipped_region.area, &region.area)) {
		return;
	}
	blur->clipped_region = region;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_blur_set_strength(struct wlr_scene_blur *blur, float strength) {
	if (blur->strength == strength) {
		return;
	}
	blur->strength = strength;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_blur_set_alpha(struct wlr_scene_blur *blur, float alpha) {
	if (blur->alpha == alpha) {
		return;
	}
	blur->alpha = alpha;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_blur_set_ignore_alpha(struct wlr_scene_blur *blur, float ignore_alpha) {
	if (blur->ignore_alpha == ignore_alpha) {
		return;
	}
	blur->ignore_alpha = ignore_alpha;
	scene_node_update(&blur->node, NULL);
}

// Keeps the scene's count of nodes that sample the cache. The early return matters for more than
// speed: without it, enabling twice would count the same node twice.
void wlr_scene_blur_set_should_only_blur_bottom_layer(struct wlr_scene_blur *blur, bool enabled) {
	if (blur->should_only_blur_bottom_layer == enabled) {
		return;
	}
	blur->should_only_blur_bottom_layer = enabled;
	struct wlr_scene *scene = scene_node_get_root(&blur->node);
	if (!enabled) {
		// The test uses the count before the increment. With two nodes, the first takes it from 0
		// to 1 and dirties the caches, while the second takes it from 1 to 2 and reuses them.
		scene->bottom_layer_blur_count--;
	} else if (scene->bottom_layer_blur_count++ == 0) {
		// The first node to sample the cache: every cache is (re)built on the
		// next frame, over a fully redrawn background.
		mark_all_optimized_blur_nodes_dirty(&scene->tree.node);
	}
	scene_node_update(&blur->node, NULL);
}

// Pairs the blur with the buffer whose transparency masks it, or breaks the pair when source is
// NULL. Each side has one link, so a buffer serves at most one blur and a blur has at most one
// source.
void wlr_scene_blur_set_transparency_mask_source(struct wlr_scene_blur *blur,
		struct wlr_scene_buffer *source) {
	if (source == NULL) {
		if (blur->transparency_mask_source.link == NULL) {
			return;
		}
		linked_node_unlink(&blur->transparency_mask_source);
		scene_node_update(&blur->node, NULL);
		return;
	}
	if (linked_nodes_are_linked(&blur->transparency_mask_source,
			    &source->transparency_mask_link)) {
		return;
	}
	// Both ends are freed from earlier partners first, as either may still be paired with another
	// node.
	linked_node_unlink(&blur->transparency_mask_source);
	linked_node_unlink(&source->transparency_mask_link);
	linked_nodes_link(&blur->transparency_mask_source, &source->transparency_mask_link);
	scene_node_update(&blur->node, NULL);
}

struct wlr_scene_buffer *wlr_scene_blur_get_transparency_mask_source(struct wlr_scene_blur *blur) {
	struct linked_node *sibling = linked_nodes_get_sibling(&blur->transparency_mask_source);
	if (sibling == NULL) {
		return NULL;
	}
	// The setter links the blur to nothing but a buffer's transparency_mask_link, so the sibling
	// can be turned back into the buffer that contains it.
	struct wlr_scene_buffer *source = wl_container_of(sibling, source, transparency_mask_link);
	return source;
}

struct wlr_scene_optimized_blur *wlr_scene_optimized_blur_create(struct wlr_scene_tree *parent,
		int width, int height) {
	struct wlr_scene_optimized_blur *blur = calloc(1, sizeof(*blur));
	if (blur == NULL) {
		return NULL;
	}
	scene_node_init(&blur->node, WLR_SCENE_NODE_OPTIMIZED_BLUR, parent);
	blur->width = width;
	blur->height = height;
	scene_node_update(&blur->node, NULL);
	return blur;
}

// Flags the cache for a rebuild and updates the node. NULL and disabled nodes are ignored, so
// callers need not check either.
void wlr_scene_optimized_blur_mark_dirty(struct wlr_scene_optimized_blur *blur) {
	if (blur == NULL || !blur->node.enabled) {
		return;
	}
	blur->dirty = true;
	scene_node_update(&blur->node, NULL);
}

void wlr_scene_optimized_blur_set_size(struct wlr_scene_optimized_blur *blur, int width,
		int height) {
	if (blur->width == width && blur->height == height) {
		return;
	}
	blur->width = width;
	blur->height = height;
	// The cached picture no longer fits the new size, so the node is marked dirty rather than just
	// updated.
	wlr_scene_optimized_blur_mark_dirty(blur);
}

// A dirty cache that nobody samples is not pending: with a count of 0 the flag simply waits until
// a blur node starts to use the bottom layer.
bool scene_optimized_blur_pending(const struct wlr_scene *scene,
		const struct wlr_scene_optimized_blur *blur) {
	return blur->dirty && scene->bottom_layer_blur_count > 0;
}

// Adds the node's full box at the entry's position, whatever part of it is visible.
static void entry_box_region(const struct render_list_entry *entry, pixman_region32_t *region) {
	const struct wlr_scene_optimized_blur *blur =
			wlr_scene_optimized_blur_from_node(entry->node);
	pixman_region32_union_rect(region, region, entry->x, entry->y, blur->width, blur->height);
}

// Adds the boxes of pending caches to area without clearing it first, so the region must be
// initialised and anything already in it is kept.
void scene_optimized_blur_pending_area(const struct wlr_scene *scene,
		const struct render_list_entry *list, size_t len, pixman_region32_t *area) {
	for (size_t i = 0; i < len; i++) {
		struct wlr_scene_node *node = list[i].node;
		if (node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR &&
				scene_optimized_blur_pending(scene,
						wlr_scene_optimized_blur_from_node(node))) {
			entry_box_region(&list[i], area);
		}
	}
}

// Takes the pending area gathered earlier and recomputes visibility where the caches are no longer
// pending. An empty region means no cache was waiting, so the list is not walked.
void scene_optimized_blur_settle_visibility(struct wlr_scene *scene,
		const struct render_list_entry *list, size_t len,
		const pixman_region32_t *was_pending) {
	if (!pixman_region32_not_empty(was_pending)) {
		return;
	}
	pixman_region32_t settled;
	pixman_region32_init(&settled);
	for (size_t i = 0; i < len; i++) {
		struct wlr_scene_node *node = list[i].node;
		if (node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR &&
				!scene_optimized_blur_pending(scene,
						wlr_scene_optimized_blur_from_node(node))) {
			entry_box_region(&list[i], &settled);
		}
	}
	// Drops caches that were clean all along. If a cache at 0,0 of 100x100 was pending and is now
	// built, its box remains, while a clean cache elsewhere falls outside was_pending.
	pixman_region32_intersect(&settled, &settled, was_pending);
	// The cache holds the background now: what covers it hides it again, and
	// later frames draw only what shows.
	scene_update_region(scene, &settled);
	pixman_region32_fini(&settled);
}

// Walks the tree and dirties the cached blurs in it. Trees are entered even when disabled, since
// only the blur node's own enabled flag is checked.
void mark_all_optimized_blur_nodes_dirty(struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR) {
		wlr_scene_optimized_blur_mark_dirty(wlr_scene_optimized_blur_from_node(node));
	} else if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			mark_all_optimized_blur_nodes_dirty(child);
		}
	}
}

// Like the full walk, but dirties only caches that overlap the given output.
void scene_output_dirty_optimized_blur(struct wlr_scene_output *scene_output,
		struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_output_dirty_optimized_blur(scene_output, child);
		}
		return;
	}
	if (node->type != WLR_SCENE_NODE_OPTIMIZED_BLUR) {
		return;
	}
	struct wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_from_node(node);
	int x, y;
	// wlroots reports false here if the node or one of its parents is disabled, so hidden caches
	// are passed over.
	if (!wlr_scene_node_coords(node, &x, &y)) {
		return;
	}
	struct wlr_box node_box = {.x = x, .y = y, .width = blur->width, .height = blur->height};
	struct wlr_box output_box, intersection;
	scene_output_box(scene_output, &output_box);
	// Both boxes are in layout coordinates. For an output of 1920x1080 at 0,0, a blur starting at
	// x 1920 only touches the edge, has no intersection and stays as it is.
	if (wlr_box_intersection(&intersection, &node_box, &output_box)) {
		wlr_scene_optimized_blur_mark_dirty(blur);
	}
}

// Dirtying the caches is not enough, because the other blur nodes depend on the same settings;
// updating from the root reaches them too.
static void scene_blur_changed(struct wlr_scene *scene) {
	mark_all_optimized_blur_nodes_dirty(&scene->tree.node);
	scene_node_update(&scene->tree.node, NULL);
}

// Sets the six values together, so changing several costs one pass over the tree instead of one
// for each. The radius arrives as an integer but is stored and compared as a float.
void wlr_scene_set_blur_data(struct wlr_scene *scene, int num_passes, int radius, float noise,
		float brightness, float contrast, float saturation) {
	struct blur_data *data = &scene->blur_data;
	if (data->num_passes == num_passes && data->radius == (float)radius &&
			data->noise == noise && data->brightness == brightness &&
			data->contrast == contrast && data->saturation == saturation) {
		return;
	}
	data->num_passes = num_passes;
	data->radius = (float)radius;
	data->noise = noise;
	data->brightness = brightness;
	data->contrast = contrast;
	data->saturation = saturation;
	scene_blur_changed(scene);
}

void wlr_scene_set_blur_num_passes(struct wlr_scene *scene, int num_passes) {
	if (scene->blur_data.num_passes == num_passes) {
		return;
	}
	scene->blur_data.num_passes = num_passes;
	scene_blur_changed(scene);
}

void wlr_scene_set_blur_radius(struct wlr_scene *scene, int radius) {
	if (scene->blur_data.radius == (float)radius) {
		return;
	}
	scene->blur_data.radius = (float)radius;
	scene_blur_changed(scene);
}

// Defines a complete setter: name completes the function's name and field picks the member of
// blur_data. Every use ends in a function body, so it takes no semicolon.
#define BLUR_FLOAT_SETTER(name, field) \
	void wlr_scene_set_blur_##name(struct wlr_scene *scene, float value) { \
		if (scene->blur_data.field == value) { \
			return; \
		} \
		scene->blur_data.field = value; \
		scene_blur_changed(scene); \
	}

BLUR_FLOAT_SETTER(noise, noise)
BLUR_FLOAT_SETTER(brightness, brightness)
BLUR_FLOAT_SETTER(contrast, contrast)
BLUR_FLOAT_SETTER(saturation, saturation)
