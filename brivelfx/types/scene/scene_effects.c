#include <stdlib.h>

#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"

static void scene_animation_addon_destroy(struct wlr_addon *addon) {
	struct scene_animation *state = wl_container_of(addon, state, addon);
	struct scene_effects *effects = scene_effects_get(state->scene);
	if (effects != NULL) {
		effects->needs_isolation_count -= state->needs_isolation;
		effects->window_effects_count -= state->window_effects;
		effects->shape_only_count -= state->shape_only;
	}
	wl_list_remove(&state->link);
	wlr_addon_finish(&state->addon);
	free(state);
}

const struct wlr_addon_interface scene_animation_addon_interface = {
	.name = "scene_animation",
	.destroy = scene_animation_addon_destroy,
};

static void scene_effects_addon_destroy(struct wlr_addon *addon) {
	struct scene_effects *effects = wl_container_of(addon, effects, addon);
	struct scene_animation *state, *tmp;
	wl_list_for_each_safe(state, tmp, &effects->states, link) {
		wl_list_remove(&state->link);
		wl_list_init(&state->link);
	}
	wl_list_remove(&effects->light_layer_destroy.link);
	wlr_addon_finish(&effects->addon);
	free(effects);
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
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &scene_animation_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_animation *state = wl_container_of(addon, state, addon);
	return state;
}

struct scene_animation *scene_node_nearest_animation(struct wlr_scene_node *node) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		struct scene_animation *state = scene_node_animation_get(node);
		if (state != NULL) {
			return state;
		}
	}
	return NULL;
}

static int state_expand(const struct scene_animation *state) {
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
	return state != NULL ? state_expand(state) : 0;
}

int scene_subtree_effect_expand(struct wlr_scene_node *node) {
	if (node->type != WLR_SCENE_NODE_TREE) {
		return 0;
	}
	int margin = 0;
	struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
	struct wlr_scene_node *child;
	wl_list_for_each(child, &tree->children, link) {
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
	wl_list_for_each(state, &effects->states, link) {
		int own = state_expand(state);
		if (own > margin) {
			margin = own;
		}
	}
	return margin;
}

static void scene_effect_damage(struct wlr_scene_node *node, int margin) {
	int x, y;
	if (!wlr_scene_node_coords(node, &x, &y)) {
		return;
	}
	pixman_region32_t area;
	pixman_region32_init(&area);
	scene_node_bounds(node, x, y, &area);
	int grow = ancestors_expand(node);
	if (margin > grow) {
		grow = margin;
	}
	scene_region_grow(&area, grow);
	if (pixman_region32_not_empty(&area)) {
		scene_node_note_update(node);
		scene_damage_outputs(scene_node_get_root(node), &area);
	}
	pixman_region32_fini(&area);
}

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

void scene_effects_update_lights(struct scene_effects *effects) {
	// Light rects follow their borders once the scene has a light layer.
	(void)effects;
}
