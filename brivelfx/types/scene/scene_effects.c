/*
 * The scene's effect records: the animation state of nodes and the margins their effects draw
 * beyond them.
 */

#include <stdlib.h>
#include <wlr/types/wlr_damage_ring.h>
#include <wlr/types/wlr_output.h>

#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_output_effects.h"

/* Finds the effect state attached to scene nodes as addons and works out from it how far effects
   reach and what must be redrawn. The scene's record sits on the root tree and links the animation
   states, which sit on the animated nodes; each is destroyed through its addon hook. Margins from
   animation slots 2 and 6 are gathered up the parent chain or down the subtree, and the damage
   functions grow node bounds by them. While a frame is prepared, expand_damage_to_effects turns
   damage that touches part of an effect area into damage of the whole area. */
static void scene_animation_addon_destroy(struct wlr_addon *addon) {
	struct scene_animation *state = wl_container_of(addon, state, addon);
	scene_animation_destroy(state);
}

/* The address of this interface together with a NULL owner is the lookup key, so a state has to be
   added to its node with that same pair to be found. */
const struct wlr_addon_interface scene_animation_addon_interface = {
	.name = "scene_animation",
	.destroy = scene_animation_addon_destroy,
};

static void scene_effects_addon_destroy(struct wlr_addon *addon) {
	struct scene_effects *effects = wl_container_of(addon, effects, addon);
	scene_effects_destroy(effects);
}

const struct wlr_addon_interface scene_effects_addon_interface = {
	.name = "scene_effects",
	.destroy = scene_effects_addon_destroy,
};

struct scene_effects *scene_effects_get(struct wlr_scene *scene) {
	struct wlr_addon *addon = wlr_addon_find(&scene->tree.node.addons, NULL,
			&scene_effects_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_effects *effects = wl_container_of(addon, effects, addon);
	return effects;
}

struct scene_animation *scene_node_animation_get(struct wlr_scene_node *node) {
	struct wlr_addon *addon =
			wlr_addon_find(&node->addons, NULL, &scene_animation_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_animation *state = wl_container_of(addon, state, addon);
	return state;
}

/* The search starts at the node itself, so its own state wins over any ancestor's. It ends at the
   root, whose parent is NULL. */
struct scene_animation *scene_node_nearest_animation(struct wlr_scene_node *node) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		struct scene_animation *state = scene_node_animation_get(node);
		if (state != NULL) {
			return state;
		}
	}
	return NULL;
}

/* The slots are compared, not added: expands of 10 and 24 give 24. An expand without a shader in
   its slot is ignored, and negative ones cannot bring the margin below 0. */
int scene_animation_margin(const struct scene_animation *state) {
	int margin = 0;
	if (state->shaders[2] != NULL && state->parameters[2].expand > 0) {
		margin = state->parameters[2].expand;
	}
	if (state->shaders[6] != NULL && state->parameters[6].expand > margin) {
		margin = state->parameters[6].expand;
	}
	return margin;
}

int wlr_scene_node_animation_expand(struct wlr_scene_node *node) {
	struct scene_animation *state = scene_node_animation_get(node);
	return state != NULL ? scene_animation_margin(state) : 0;
}

/* The node's own expand is left out, so callers that need it must add it themselves. Levels are
   compared rather than summed: a child with 8 above a grandchild with 20 gives 20. */
int scene_subtree_effect_expand(struct wlr_scene_node *node) {
	if (node->type != WLR_SCENE_NODE_TREE) {
		return 0;
	}
	int margin = 0;
	struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
	struct wlr_scene_node *child;
	wl_list_for_each(child, &tree->children, link) {
		/* A disabled child hides everything below it, so its whole branch is skipped. */
		if (!child->enabled) {
			continue;
		}
		int own = wlr_scene_node_animation_expand(child);
		int below = scene_subtree_effect_expand(child);
		int larger = own > below ? own : below;
		if (larger > margin) {
			margin = larger;
		}
	}
	return margin;
}

/* Counts the node itself as well as its ancestors, since an effect on any of them also redraws
   this node's content and may carry it outwards. */
static int ancestors_expand(struct wlr_scene_node *node) {
	int margin = 0;
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		int own = wlr_scene_node_animation_expand(node);
		if (own > margin) {
			margin = own;
		}
	}
	return margin;
}

/* The node's own expand enters through the upward walk only. With 12 from the ancestors, 5 of its
   own and 20 in the subtree the margin is 20. */
int scene_node_update_margin(struct wlr_scene_node *node) {
	int up = ancestors_expand(node);
	int down = scene_subtree_effect_expand(node);
	return up > down ? up : down;
}

int scene_effects_max_expand(struct scene_effects *effects) {
	int margin = 0;
	if (effects == NULL) {
		return 0;
	}
	struct scene_animation *state;
	/* Goes through the scene's list of states instead of the tree, so disabled nodes count too and
	   the result is an upper bound for what is shown. */
	wl_list_for_each(state, &effects->states, link) {
		int own = scene_animation_margin(state);
		if (own > margin) {
			margin = own;
		}
	}
	return margin;
}

/* Damages the node's bounds, grown by the effect margin, together with its light. */
void scene_effect_damage(struct wlr_scene_node *node, int margin) {
	int x, y;
	/* A node that is not enabled all the way up has nothing on screen to damage. */
	if (!wlr_scene_node_coords(node, &x, &y)) {
		return;
	}
	pixman_region32_t area;
	pixman_region32_init(&area);
	scene_node_bounds(node, x, y, &area);
	/* The caller's margin can only raise the growth. Passing the old expand after it has shrunk
	   therefore still covers the old outline: 15 from the caller against 6 from the ancestors
	   grows by 15. */
	int grow = ancestors_expand(node);
	if (margin > grow) {
		grow = margin;
	}
	scene_region_grow(&area, grow);
	struct scene_animation *state = scene_node_animation_get(node);
	struct wlr_box light;
	/* The light box is already the full extent in layout coordinates, so it is added after the
	   growth and not widened itself. */
	if (state != NULL && scene_animation_light_box(state, &light)) {
		pixman_region32_union_rect(&area, &area, light.x, light.y, light.width,
				light.height);
	}
	if (pixman_region32_not_empty(&area)) {
		scene_node_note_update(node);
		scene_damage_outputs(scene_node_get_root(node), &area);
	}
	pixman_region32_fini(&area);
}

/* Only nodes with a state of their own are damaged, but the walk goes on below those without one.
   Disabled children are skipped with their branches. */
void scene_effect_damage_subtree(struct wlr_scene_node *node) {
	if (scene_node_animation_get(node) != NULL) {
		scene_effect_damage(node, wlr_scene_node_animation_expand(node));
	}
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			if (child->enabled) {
				scene_effect_damage_subtree(child);
			}
		}
	}
}

static void or_requirements(struct fx_effect_requirements *into,
		const struct fx_effect_requirements *from) {
	into->window_effects |= from->window_effects;
	into->window_slots |= from->window_slots;
	into->light |= from->light;
}

/* Merges the needs of the node and everything below it. Disabled children are included here,
   unlike in scene_subtree_effect_expand. */
struct fx_effect_requirements wlr_scene_node_effect_requirements(struct wlr_scene_node *node) {
	struct fx_effect_requirements requirements = {0};
	struct scene_animation *state = scene_node_animation_get(node);
	if (state != NULL) {
		requirements.window_effects = state->window_effects;
		requirements.window_slots = state->window_slots;
		requirements.light = state->shaders[2] != NULL && state->parameters[2].emits_light;
	}
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			struct fx_effect_requirements below =
					wlr_scene_node_effect_requirements(child);
			or_requirements(&requirements, &below);
		}
	}
	return requirements;
}

/* Adds box to damage when the damage covers part of it but not all. */
static bool widen(pixman_region32_t *damage, const struct wlr_box *box) {
	/* Pixman boxes exclude their right and bottom edge, so x 10 with width 5 ends at 15. */
	pixman_box32_t rect = {box->x, box->y, box->x + box->width, box->y + box->height};
	/* Damage that misses the box leaves it alone, and a box already covered has nothing to gain.
	   Returning false for both lets the caller's loop come to an end. */
	if (pixman_region32_contains_rectangle(damage, &rect) != PIXMAN_REGION_PART) {
		return false;
	}
	pixman_region32_union_rect(damage, damage, box->x, box->y, box->width, box->height);
	return true;
}

/* The stored size is that of the transformed output, so a quarter turn swaps it back: 1080 by 1920
   means a buffer of 1920 by 1080. False means that nothing of the box lies on the buffer. */
static bool cut_to_buffer(const struct render_data *data, struct wlr_box *box) {
	struct wlr_box buffer = {0, 0, data->trans_width, data->trans_height};
	if (data->transform & WL_OUTPUT_TRANSFORM_90) {
		buffer.width = data->trans_height;
		buffer.height = data->trans_width;
	}
	return wlr_box_intersection(box, box, &buffer);
}

static void record_growth(struct wlr_scene_output *scene_output, const struct wlr_box *box) {
	pixman_region32_t region;
	pixman_region32_init_rect(&region, box->x, box->y, box->width, box->height);
	pixman_region32_intersect_rect(&region, &region, 0, 0, scene_output->output->width,
			scene_output->output->height);
	/* The ring carries the growth over to buffers reused in later frames, and the pending damage
	   makes it part of the next commit. Both take the region cut to the output's size. */
	wlr_damage_ring_add(&scene_output->damage_ring, &region);
	pixman_region32_union(&scene_output->pending_commit_damage,
			&scene_output->pending_commit_damage, &region);
	pixman_region32_fini(&region);
}

void expand_damage_to_effects(struct wlr_scene_output *scene_output, struct scene_effects *effects,
		struct scene_output_effects *output_effects, const struct render_data *data,
		pixman_region32_t *damage, bool record) {
	/* Without window effects in the scene and without output effects the damage can stay as it is. */
	bool animated = effects != NULL && effects->window_effects_count > 0;
	if (!animated && output_effects == NULL) {
		return;
	}
	/* Neither box changes while the damage grows, so both are worked out once. A zero box means
	   there is no such effect and is skipped in the loop. */
	struct wlr_box screen = {0}, cursor = {0};
	if (output_effects != NULL && output_effects->screen_shader != NULL &&
			data->logical.width > 0 && data->logical.height > 0) {
		screen = (struct wlr_box){0, 0, data->logical.width, data->logical.height};
		render_data_transform_box(data, &screen);
		if (!cut_to_buffer(data, &screen)) {
			screen = (struct wlr_box){0};
		}
	}
	if (output_effects != NULL && output_effects->cursor_shader != NULL &&
			output_effects->pointer_inside) {
		cursor = output_effects_cursor_box(output_effects, data->logical.width,
				data->logical.height);
		if (cursor.width > 0 && cursor.height > 0) {
			render_data_transform_box(data, &cursor);
			if (!cut_to_buffer(data, &cursor)) {
				cursor = (struct wlr_box){0};
			}
		} else {
			cursor = (struct wlr_box){0};
		}
	}

	bool grew = true;
	/* Widening for one area can make the damage touch another that was already checked. If A and B
	   overlap and the damage touches only B, the first pass skips A and widens B, the second
	   widens A, and the third changes nothing. It ends because a widened box is fully covered from
	   then on. */
	while (grew) {
		grew = false;
		if (animated) {
			struct scene_animation *state;
			wl_list_for_each(state, &effects->states, link) {
				int x, y;
				if (!state->window_effects ||
						!wlr_scene_node_coords(state->node, &x, &y)) {
					continue;
				}
				pixman_region32_t area;
				pixman_region32_init(&area);
				scene_node_bounds(state->node, x, y, &area);
				if (!pixman_region32_not_empty(&area)) {
					pixman_region32_fini(&area);
					continue;
				}
				/* This follows the area scene_effect_damage builds from the node's own margin and
				   light. */
				scene_region_grow(&area, scene_animation_margin(state));
				struct wlr_box light;
				if (scene_animation_light_box(state, &light)) {
					pixman_region32_union_rect(&area, &area, light.x, light.y,
							light.width, light.height);
				}
				/* The extents turn the region into the single box widen takes. The pointer leads
				   into the region, so the box is filled before the region is released. */
				const pixman_box32_t *e = pixman_region32_extents(&area);
				struct wlr_box box = {e->x1 - data->logical.x,
					e->y1 - data->logical.y, e->x2 - e->x1, e->y2 - e->y1};
				pixman_region32_fini(&area);
				if (box.width <= 0 || box.height <= 0) {
					continue;
				}
				render_data_transform_box(data, &box);
				if (!cut_to_buffer(data, &box)) {
					continue;
				}
				if (widen(damage, &box)) {
					grew = true;
					/* Without record only the caller's damage grows, and the output's own damage
					   tracking is left untouched. */
					if (record) {
						record_growth(scene_output, &box);
					}
				}
			}
		}
		const struct wlr_box *boxes[] = {&screen, &cursor};
		for (size_t i = 0; i < 2; i++) {
			if (!wlr_box_empty(boxes[i]) && widen(damage, boxes[i])) {
				grew = true;
				if (record) {
					record_growth(scene_output, boxes[i]);
				}
			}
		}
	}
}
