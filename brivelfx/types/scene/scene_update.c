/*
 * Updating the scene after a change: which outputs each node is on, what it covers, and the damage.
 */

#include <math.h>
#include <stdlib.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>
#include <wlr/xwayland/xwayland.h>
#include <xcb/xproto.h>

#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"

// Recomputes, for a changed region, which part of each node can be seen, which outputs show it and
// what must be repainted. An update gathers the node's old area, walks the nodes in the region
// from the top down while subtracting opaque content, then damages the old and new visible areas
// on each output. The walk shares one pass structure, so the result for a node depends on the
// nodes visited before it. Output membership is derived from a node's visible region, which must
// therefore be final before the outputs are updated.
#define MAX_SCENE_OUTPUTS 64

// State carried from node to node during one walk; it lives on the stack of scene_update_region.
struct update_pass {
	struct scene_effects *effects;
	// The part of the update region that no opaque node visited so far has covered.
	pixman_region32_t visible;
	const pixman_region32_t *update_region;
	struct wlr_box update_box;
	struct wl_list *outputs;
	struct wlr_scene *scene;
	bool calculate_visibility;
	bool restack_xwayland_surfaces;
	// The last managed X11 window visited, below which the next one is stacked.
	struct wlr_xwayland_surface *restack_above;
};

void scene_node_note_update(struct wlr_scene_node *node) {
	struct wlr_scene *scene = scene_node_get_root(node);
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		// Such an output is damaged whole, whatever the size or position of the changed node.
		if (scene_output->capture_exclusion_active) {
			scene_output_damage_whole(scene_output);
		}
	}
	scene_node_emit_update_observers(node);
}

struct wlr_xwayland_surface *scene_node_try_get_managed_xwayland_surface(
		struct wlr_scene_node *node) {
	if (node->type != WLR_SCENE_NODE_BUFFER) {
		return NULL;
	}
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
	struct wlr_scene_surface *scene_surface = wlr_scene_surface_try_from_buffer(scene_buffer);
	if (scene_surface == NULL) {
		return NULL;
	}
	struct wlr_xwayland_surface *xsurface =
			wlr_xwayland_surface_try_from_wlr_surface(scene_surface->surface);
	// Override-redirect windows bypass the window manager, so they are left out of restacking.
	if (xsurface == NULL || xsurface->override_redirect) {
		return NULL;
	}
	return xsurface;
}

static void output_box(struct wlr_scene_output *scene_output, struct wlr_box *box) {
	box->x = scene_output->x;
	box->y = scene_output->y;
	wlr_output_effective_resolution(scene_output->output, &box->width, &box->height);
}

void scene_output_box(struct wlr_scene_output *scene_output, struct wlr_box *box) {
	output_box(scene_output, box);
}

static uint64_t region_area_in_box(const pixman_region32_t *region, const struct wlr_box *box) {
	pixman_region32_t part;
	pixman_region32_init(&part);
	pixman_region32_intersect_rect(&part, region, box->x, box->y, box->width, box->height);
	uint64_t area = scene_region_area(&part);
	pixman_region32_fini(&part);
	return area;
}

// Relies on node->visible being up to date. An output passed as ignore can't become active, so a
// buffer that was on it gets output_leave. An output passed as force makes outputs_update fire
// even when nothing changed, provided the buffer is active there.
void update_node_update_outputs(struct wlr_scene_node *node, struct wl_list *outputs,
		struct wlr_scene_output *ignore, struct wlr_scene_output *force) {
	if (node->type != WLR_SCENE_NODE_BUFFER) {
		return;
	}
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);

	struct wlr_scene_output *old_primary = scene_buffer->primary_output;
	scene_buffer->primary_output = NULL;
	uint64_t active = 0;

	if (pixman_region32_not_empty(&node->visible)) {
		// The union counts an area shared by overlapping outputs once. With two outputs at the
		// same place, the total is the node's area there, not double, and both can pass the
		// threshold below.
		pixman_region32_t all_outputs;
		pixman_region32_init(&all_outputs);
		struct wlr_scene_output *scene_output;
		wl_list_for_each(scene_output, outputs, link) {
			struct wlr_box box;
			output_box(scene_output, &box);
			pixman_region32_union_rect(&all_outputs, &all_outputs, box.x, box.y,
					box.width, box.height);
		}
		pixman_region32_intersect(&all_outputs, &all_outputs, &node->visible);
		uint64_t total = scene_region_area(&all_outputs);
		pixman_region32_fini(&all_outputs);

		uint64_t largest = 0;
		wl_list_for_each(scene_output, outputs, link) {
			if (scene_output == ignore || !scene_output->output->enabled ||
					scene_output_output_gone(scene_output)) {
				continue;
			}
			struct wlr_box box;
			output_box(scene_output, &box);
			uint64_t overlap = region_area_in_box(&node->visible, &box);
			// An output counts only with more than a tenth of the visible area: of 1000 pixels,
			// 100 are not enough and 101 are. The strict comparison also rejects an overlap of
			// zero when the total is zero.
			if ((double)overlap > 0.1 * (double)total) {
				// The mask has one bit per output index, so an index must stay below 64.
				active |= 1ull << scene_output->index;
				// On equal overlaps the output later in the list becomes primary.
				if (overlap >= largest) {
					largest = overlap;
					scene_buffer->primary_output = scene_output;
				}
			}
		}
	}

	// The new mask and primary output are stored before any signal goes out, so listeners read the
	// new values from the buffer.
	uint64_t old_active = scene_buffer->active_outputs;
	scene_buffer->active_outputs = active;

	struct wlr_scene_output *list[MAX_SCENE_OUTPUTS];
	size_t listed = 0;
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, outputs, link) {
		uint64_t mask = 1ull << scene_output->index;
		bool now = active & mask;
		bool before = old_active & mask;
		if (now && !before) {
			wl_signal_emit_mutable(&scene_buffer->events.output_enter, scene_output);
		} else if (!now && before) {
			wl_signal_emit_mutable(&scene_buffer->events.output_leave, scene_output);
		}
		if (now && listed < MAX_SCENE_OUTPUTS) {
			list[listed++] = scene_output;
		}
	}

	// A change of primary output alone is enough to send the event, even if the set of outputs is
	// the same.
	if (old_active == active && old_primary == scene_buffer->primary_output &&
			(force == NULL || !(active & (1ull << force->index)))) {
		return;
	}

	// The array is on this stack frame, so listeners must copy what they want to keep after the
	// emission.
	struct wlr_scene_outputs_update_event event = {
		.active = list,
		.size = listed,
	};
	wl_signal_emit_mutable(&scene_buffer->events.outputs_update, &event);
}

void scene_node_output_update(struct wlr_scene_node *node, struct wl_list *outputs,
		struct wlr_scene_output *ignore, struct wlr_scene_output *force) {
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_output_update(child, outputs, ignore, force);
		}
		return;
	}
	update_node_update_outputs(node, outputs, ignore, force);
}

// Recurses through enabled children only, and clears what each leaf was last known to show.
void scene_node_cleanup_when_disabled(struct wlr_scene_node *node, bool restack_xwayland_surfaces,
		struct wl_list *outputs) {
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			if (child->enabled) {
				scene_node_cleanup_when_disabled(child, restack_xwayland_surfaces,
						outputs);
			}
		}
		return;
	}

	// With the region emptied first, the update below finds no active output and sends
	// output_leave for those in the list that the buffer was on.
	pixman_region32_clear(&node->visible);
	update_node_update_outputs(node, outputs, NULL, NULL);

	if (restack_xwayland_surfaces) {
		struct wlr_xwayland_surface *xsurface =
				scene_node_try_get_managed_xwayland_surface(node);
		if (xsurface != NULL && xsurface->surface != NULL && xsurface->surface->mapped) {
			// Without a sibling, this mode sends the window to the bottom of the X11 stack.
			wlr_xwayland_surface_restack(xsurface, NULL, XCB_STACK_MODE_BELOW);
		}
	}
}

void scene_damage_outputs(struct wlr_scene *scene, const pixman_region32_t *damage) {
	if (!pixman_region32_not_empty(damage)) {
		return;
	}
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		struct wlr_output *output = scene_output->output;
		pixman_region32_t output_damage;
		pixman_region32_init(&output_damage);
		// The conversion to output coordinates rewrites the region in place, so each output starts
		// from its own copy of the scene damage.
		pixman_region32_copy(&output_damage, damage);
		scene_region_to_output(scene_output, &output_damage, true);
		pixman_region32_intersect_rect(&output_damage, &output_damage, 0, 0, output->width,
				output->height);
		scene_output_damage(scene_output, &output_damage);
		pixman_region32_fini(&output_damage);
	}
}

static void subtract_corners(pixman_region32_t *opaque, struct fx_corner_radii radii, int x, int y,
		int width, int height) {
	if (fx_corner_radii_is_empty(&radii)) {
		return;
	}
	// The returned region is owned here: both its contents and the allocation must be released.
	pixman_region32_t *corners = create_corner_location_region(radii, x, y, width, height);
	if (corners == NULL) {
		// Cannot say which corners are uncovered: count nothing as opaque.
		pixman_region32_clear(opaque);
		return;
	}
	pixman_region32_subtract(opaque, opaque, corners);
	pixman_region32_fini(corners);
	free(corners);
}

// The caller passes an initialised, empty region: the rectangle case adds to it, the buffer case
// may overwrite it, and the early returns leave it untouched, meaning nothing is opaque. Claiming
// too much here would hide nodes that still show through, while claiming too little only costs
// extra drawing.
void scene_node_opaque_region(struct scene_effects *effects, struct wlr_scene_node *node, int x,
		int y, pixman_region32_t *opaque) {
	if (effects != NULL) {
		// This stops every node in the scene from hiding others, while the next test applies only
		// to nodes under an animation.
		if (effects->needs_isolation_count > 0) {
			return;
		}
		if ((effects->window_effects_count > 0 || effects->shape_only_count > 0) &&
				scene_node_nearest_animation(node) != NULL) {
			return;
		}
	}

	int width, height;
	scene_node_get_size(node, &width, &height);
	if (width <= 0 || height <= 0) {
		return;
	}

	switch (node->type) {
	case WLR_SCENE_NODE_RECT: {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		// Any other alpha lets the nodes below show through.
		if (rect->color[3] != 1.0f) {
			return;
		}
		pixman_region32_union_rect(opaque, opaque, x, y, width, height);
		subtract_corners(opaque, rect->corner_radii, x, y, width, height);
		// The hole is relative to the rectangle: for one at 100,50, a hole at 10,10 is cut out
		// from 110,60.
		const struct wlr_box *hole = &rect->clipped_region.area;
		if (!wlr_box_empty(hole)) {
			pixman_region32_t cut;
			pixman_region32_init_rect(&cut, x + hole->x, y + hole->y, hole->width,
					hole->height);
			pixman_region32_subtract(opaque, opaque, &cut);
			pixman_region32_fini(&cut);
		}
		return;
	}
	case WLR_SCENE_NODE_BUFFER: {
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
		if (scene_buffer->buffer == NULL || scene_buffer->opacity != 1.0f) {
			return;
		}
		if (scene_buffer->buffer_is_opaque) {
			pixman_region32_union_rect(opaque, opaque, x, y, width, height);
		} else {
			// The opaque region is in node coordinates, so it is cut to the node's size before
			// being moved to its position.
			pixman_region32_intersect_rect(opaque, &scene_buffer->opaque_region, 0, 0,
					width, height);
			pixman_region32_translate(opaque, x, y);
		}
		int cx = x, cy = y, cw = width, ch = height;
		const struct wlr_box *corner_box = &scene_buffer->corner_box;
		// Pixels outside this box don't count as opaque, and the rounding applies to the corners
		// of the box rather than those of the node.
		if (!wlr_box_empty(corner_box)) {
			cx = x + corner_box->x;
			cy = y + corner_box->y;
			cw = corner_box->width;
			ch = corner_box->height;
			pixman_region32_intersect_rect(opaque, opaque, cx, cy, cw, ch);
		}
		subtract_corners(opaque, scene_buffer->corner_radii, cx, cy, cw, ch);
		return;
	}
	// These types never hide what lies below them.
	case WLR_SCENE_NODE_TREE:
	case WLR_SCENE_NODE_BORDER:
	case WLR_SCENE_NODE_SHADOW:
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
	case WLR_SCENE_NODE_BLUR:
		return;
	}
}

// True for a node whose nearest animation has window effects; the walk then treats it as uncovered
// whatever is above it.
static bool never_hidden_by_effects(struct update_pass *pass, struct wlr_scene_node *node) {
	if (pass->effects == NULL || pass->effects->window_effects_count <= 0) {
		return false;
	}
	struct scene_animation *state = scene_node_nearest_animation(node);
	return state != NULL && state->window_effects;
}

static bool scene_node_update_iterator(struct wlr_scene_node *node, int x, int y,
		const pixman_region32_t *clip, void *data) {
	struct update_pass *pass = data;

	// Resets the uncovered area to the whole region, so nodes visited after this one count as
	// visible even where nodes above cover them.
	if (node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR &&
			scene_optimized_blur_pending(pass->scene,
					wlr_scene_optimized_blur_from_node(node))) {
		pixman_region32_copy(&pass->visible, pass->update_region);
	}

	struct wlr_box box = {.x = x, .y = y};
	scene_node_get_size(node, &box.width, &box.height);

	// Only the part inside the update region is recomputed. If a node showed columns 0 to 100, the
	// region spans 40 to 60 and 40 to 50 is still uncovered, it ends up with 0 to 50 and 60 to
	// 100.
	pixman_region32_subtract(&node->visible, &node->visible, pass->update_region);
	if (never_hidden_by_effects(pass, node)) {
		pixman_region32_union(&node->visible, &node->visible, pass->update_region);
	} else {
		pixman_region32_union(&node->visible, &node->visible, &pass->visible);
	}
	// The union may have added area beyond the node, and the old region may predate a move or
	// resize; both are trimmed to the present box.
	pixman_region32_intersect_rect(&node->visible, &node->visible, box.x, box.y, box.width,
			box.height);

	if (clip != NULL) {
		pixman_region32_intersect(&node->visible, &node->visible, clip);
	}
	// Done after the node's own visibility is settled, otherwise an opaque node would hide itself.
	if (pass->calculate_visibility && pixman_region32_not_empty(&pass->visible)) {
		pixman_region32_t opaque;
		pixman_region32_init(&opaque);
		scene_node_opaque_region(pass->effects, node, x, y, &opaque);
		if (clip != NULL) {
			pixman_region32_intersect(&opaque, &opaque, clip);
		}
		pixman_region32_subtract(&pass->visible, &pass->visible, &opaque);
		pixman_region32_fini(&opaque);
	}

	update_node_update_outputs(node, pass->outputs, NULL, NULL);

	if (pass->restack_xwayland_surfaces) {
		struct wlr_xwayland_surface *xsurface =
				scene_node_try_get_managed_xwayland_surface(node);
		if (xsurface != NULL) {
			struct wlr_box inside;
			// Only a window lying wholly inside the update box is moved. With a box of 100 by 100
			// at the origin, a 50 by 50 window at 10,10 is restacked, while one at 80,80 keeps its
			// place.
			if (wlr_box_intersection(&inside, &box, &pass->update_box) &&
					wlr_box_equal(&inside, &box)) {
				if (pass->restack_above != NULL) {
					wlr_xwayland_surface_restack(xsurface, pass->restack_above,
							XCB_STACK_MODE_BELOW);
				} else {
					// No managed window was met above this one, so it goes to the top of the
					// stack.
					wlr_xwayland_surface_restack(xsurface, NULL,
							XCB_STACK_MODE_ABOVE);
				}
			}
			// Set even when the window was not moved, so the next one below is still placed
			// relative to it.
			pass->restack_above = xsurface;
		}
	}

	return false;
}

// Borrows the region, which must stay unchanged during the walk because the pass points to it. An
// empty region returns before anything is initialised.
void scene_update_region(struct wlr_scene *scene, const pixman_region32_t *update_region) {
	const pixman_box32_t *extents = pixman_region32_extents(update_region);
	struct update_pass pass = {
		.effects = scene_effects_get(scene),
		.update_region = update_region,
		.update_box =
				{
					.x = extents->x1,
					.y = extents->y1,
					.width = extents->x2 - extents->x1,
					.height = extents->y2 - extents->y1,
				},
		.outputs = &scene->outputs,
		.calculate_visibility = scene->calculate_visibility,
		.scene = scene,
		.restack_xwayland_surfaces = scene->restack_xwayland_surfaces,
	};
	if (wlr_box_empty(&pass.update_box)) {
		return;
	}
	pixman_region32_init(&pass.visible);
	pixman_region32_copy(&pass.visible, update_region);
	scene_nodes_in_box(&scene->tree.node, &pass.update_box, scene_node_update_iterator, &pass);
	pixman_region32_fini(&pass.visible);
}

// Takes ownership of a non-NULL damage region, which must be heap-allocated and is finished and
// freed here. It should hold the area to repaint from before the change; with NULL, the node's
// present visible region is used instead.
void scene_node_update(struct wlr_scene_node *node, pixman_region32_t *damage) {
	scene_node_note_update(node);

	struct wlr_scene *scene = scene_node_get_root(node);
	struct scene_effects *effects = scene_effects_get(scene);

	int x, y;
	// The coordinates are refused when the node or one of its ancestors is disabled. Without
	// earlier damage there is then nothing to uncover.
	if (!wlr_scene_node_coords(node, &x, &y)) {
		if (damage == NULL) {
			return;
		}
		if (effects != NULL && effects->window_effects_count > 0) {
			scene_effects_update_lights(effects, node);
		}
		// Clears the hidden node first; the walk that follows then gives its former area to the
		// nodes that were beneath it.
		scene_node_cleanup_when_disabled(node, scene->restack_xwayland_surfaces,
				&scene->outputs);
		if (effects != NULL) {
			scene_region_grow(damage, scene_node_update_margin(node));
		}
		scene_update_region(scene, damage);
		scene_damage_outputs(scene, damage);
		pixman_region32_fini(damage);
		free(damage);
		return;
	}

	pixman_region32_t local_damage;
	bool owned = damage != NULL;
	if (damage == NULL) {
		pixman_region32_init(&local_damage);
		// Read before the walk, which overwrites the visible regions and would lose the old area.
		scene_node_visibility(node, &local_damage);
		damage = &local_damage;
	}

	if (effects != NULL && effects->window_effects_count > 0) {
		scene_effects_update_lights(effects, node);
	}

	// The walk below never offers a node without area: forget where it was.
	if (node->type != WLR_SCENE_NODE_TREE) {
		int width, height;
		scene_node_get_size(node, &width, &height);
		if (width <= 0 || height <= 0) {
			pixman_region32_clear(&node->visible);
			update_node_update_outputs(node, &scene->outputs, NULL, NULL);
		}
	}

	// Kept apart from the damage because it also covers the node's full new bounds, including
	// parts that turn out to be hidden and need no repaint.
	pixman_region32_t update_region;
	pixman_region32_init(&update_region);
	pixman_region32_copy(&update_region, damage);
	scene_node_bounds(node, x, y, &update_region);
	if (effects != NULL) {
		int margin = scene_node_update_margin(node);
		if (margin > 0) {
			// Both regions grow by the same margin, so the surroundings are re-evaluated as well
			// as repainted.
			scene_region_grow(&update_region, margin);
			scene_region_grow(damage, margin);
		}
	}

	scene_update_region(scene, &update_region);
	pixman_region32_fini(&update_region);

	// Adds the newly visible area to the old one, so a node moved from x 0 to x 50 is repainted in
	// both places.
	scene_node_visibility(node, damage);
	scene_damage_outputs(scene, damage);

	pixman_region32_fini(damage);
	// The local region is on the stack and only needs its contents released.
	if (owned) {
		free(damage);
	}
}
