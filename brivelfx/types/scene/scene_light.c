/*
 * The light rectangles that show the glow of a node's border effect, kept in step with their node.
 */

#include <math.h>
#include <stdlib.h>

#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"

// Gives a node with a light-emitting border effect a rectangle in a separate light layer, covering
// the node's bounds plus a margin. A change in the scene goes through scene_effects_update_lights,
// which picks the animation states it may concern, and scene_light_sync then creates, moves, hides
// or removes the rectangle of each. The animation state and its light point at each other, while
// the light's memory hangs on the rectangle as an addon and is freed with it. Whichever side goes
// first therefore has to clear the other's pointer. Replacing or losing the light layer drops the
// lights that were in it.
static void scene_light_destroy(struct wlr_addon *addon);

static const struct wlr_addon_interface scene_effect_light_addon_interface = {
	.name = "scene_effect_light",
	.destroy = scene_light_destroy,
};

static void scene_light_destroy(struct wlr_addon *addon) {
	struct scene_effect_light *light = wl_container_of(addon, light, addon);
	// The rectangle can be destroyed from outside while its animation goes on, so the state's
	// pointer to the freed light is cleared; after a detach there is no animation left to tell.
	if (light->animation != NULL) {
		light->animation->light = NULL;
	}
	fx_effect_light_cache_destroy(light->cache);
	fx_effect_light_cache_destroy(light->capture_cache);
	wlr_addon_finish(&light->addon);
	free(light);
}

struct scene_effect_light *scene_effect_light_from_rect(struct wlr_scene_rect *rect) {
	// The addon also serves as the mark that tells a light rectangle from any other rectangle, for
	// which this returns NULL.
	struct wlr_addon *addon = wlr_addon_find(&rect->node.addons, NULL,
			&scene_effect_light_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_effect_light *light = wl_container_of(addon, light, addon);
	return light;
}

void scene_light_detach(struct scene_animation *state) {
	struct scene_effect_light *light = state->light;
	if (light == NULL) {
		return;
	}
	// Both links are cut first because destroying the node frees the light through its addon;
	// neither pointer may be used after that.
	light->animation = NULL;
	state->light = NULL;
	wlr_scene_node_destroy(&light->rect->node);
}

bool scene_animation_light_box(const struct scene_animation *state, struct wlr_box *box) {
	if (state->light == NULL) {
		return false;
	}
	struct wlr_scene_rect *rect = state->light->rect;
	int x, y;
	// Coordinates are reported as failed when the node or an ancestor is disabled, so a hidden
	// light has no box.
	if (!wlr_scene_node_coords(&rect->node, &x, &y)) {
		return false;
	}
	*box = (struct wlr_box){x, y, rect->width, rect->height};
	return true;
}

static bool ancestors_enabled(struct wlr_scene_node *node) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		if (!node->enabled) {
			return false;
		}
	}
	return true;
}

// The tests run in order: the shader slot is checked before its renderer is read. Zero intensity
// or spread counts as no light, and so does a disabled node or ancestor.
static bool light_wanted(struct scene_effects *effects, struct scene_animation *state) {
	const struct fx_animation_parameters *p = &state->parameters[2];
	return effects->light_layer != NULL && state->shaders[2] != NULL &&
			state->shaders[2]->renderer != NULL && p->emits_light &&
			p->light_intensity > 0.0f && p->light_spread > 0.0f &&
			ancestors_enabled(state->node);
}

/* Whether the node sits in a top-level tree stacked above the light layer. */
static bool above_light_layer(struct scene_effects *effects, struct wlr_scene_node *node) {
	struct wlr_scene_node *root = &effects->scene->tree.node;
	struct wlr_scene_node *top = node;
	while (top->parent != NULL && &top->parent->node != root) {
		top = &top->parent->node;
	}
	struct wlr_scene_node *layer = &effects->light_layer->node;
	while (layer->parent != NULL && &layer->parent->node != root) {
		layer = &layer->parent->node;
	}
	struct wlr_scene_node *child;
	// Children are listed bottom first, so whichever of the two trees is met first lies lower.
	// With background, light layer, windows, a node in windows meets the layer first and is above
	// it. A node sharing the layer's own top-level tree does not count as above.
	wl_list_for_each(child, &effects->scene->tree.children, link) {
		if (child == layer && child != top) {
			return true;
		}
		if (child == top) {
			return false;
		}
	}
	return false;
}

static bool animated_as_whole(struct wlr_scene_node *node) {
	// The walk starts at the parent, so the node's own animation does not count.
	for (struct wlr_scene_node *it = node->parent != NULL ? &node->parent->node : NULL;
			it != NULL; it = it->parent != NULL ? &it->parent->node : NULL) {
		struct scene_animation *state = scene_node_animation_get(it);
		if (state != NULL && (state->needs_isolation || state->shape_only)) {
			return true;
		}
	}
	return false;
}

void scene_light_sync(struct scene_effects *effects, struct scene_animation *state) {
	pixman_region32_t region;
	pixman_region32_init(&region);
	if (light_wanted(effects, state) && !above_light_layer(effects, state->node)) {
		if (animated_as_whole(state->node)) {
			if (state->light != NULL) {
				// The light is hidden rather than detached, which keeps the rectangle and its
				// caches for when the ancestor's animation ends.
				wlr_scene_node_set_enabled(&state->light->rect->node, false);
			}
			pixman_region32_fini(&region);
			return;
		}
		int x, y;
		if (wlr_scene_node_coords(state->node, &x, &y)) {
			scene_node_bounds(state->node, x, y, &region);
		}
	}
	// An empty region stands for every reason to have no light: not wanted, above the layer, not
	// visible or without bounds. Detaching does nothing if there was none.
	if (!pixman_region32_not_empty(&region)) {
		pixman_region32_fini(&region);
		scene_light_detach(state);
		return;
	}

	if (state->light == NULL) {
		struct scene_effect_light *light = calloc(1, sizeof(*light));
		if (light == NULL) {
			pixman_region32_fini(&region);
			return;
		}
		static const float kShade[4] = {0.0f, 0.0f, 0.0f, 0.5f};
		light->rect = wlr_scene_rect_create(effects->light_layer, 1, 1, kShade);
		if (light->rect == NULL) {
			free(light);
			pixman_region32_fini(&region);
			return;
		}
		// The rectangle reaches beyond the node, so it would otherwise catch input meant for what
		// lies around it.
		light->rect->accepts_input = false;
		light->animation = state;
		wlr_addon_init(&light->addon, &light->rect->node.addons, NULL,
				&scene_effect_light_addon_interface);
		state->light = light;
	}
	struct scene_effect_light *light = state->light;
	struct fx_renderer *renderer = state->shaders[2]->renderer;
	// A cache belongs to one renderer and is rebuilt when the shader comes from another. The
	// shader and renderer are known to be set here, since only a wanted light leaves the region
	// filled.
	if (light->cache == NULL || light->cache->renderer != renderer) {
		fx_effect_light_cache_destroy(light->cache);
		light->cache = fx_effect_light_cache_create(renderer);
	}

	// A spread of 10.2 gives 28.4, rounded up to 29; with an animation margin of 4 the total is
	// 33, so a node 200 wide gets a light 266 wide.
	int margin = (int)ceilf(state->parameters[2].light_spread * 2.0f + 8.0f) +
			scene_animation_margin(state);
	pixman_box32_t *extents = pixman_region32_extents(&region);
	int lx = 0, ly = 0;
	wlr_scene_node_coords(&effects->light_layer->node, &lx, &ly);
	// The bounds are in layout coordinates but a node's position is relative to its parent, so the
	// layer's own offset is taken off: 100 - 33 - 20 = 47 for a layer at 20.
	wlr_scene_node_set_position(&light->rect->node, extents->x1 - margin - lx,
			extents->y1 - margin - ly);
	wlr_scene_rect_set_size(light->rect, extents->x2 - extents->x1 + 2 * margin,
			extents->y2 - extents->y1 + 2 * margin);
	// Undoes the hiding done while an ancestor was animated as a whole.
	wlr_scene_node_set_enabled(&light->rect->node, true);
	pixman_region32_fini(&region);
}

static bool is_ancestor_or_self(struct wlr_scene_node *ancestor, struct wlr_scene_node *node) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		if (node == ancestor) {
			return true;
		}
	}
	return false;
}

void scene_effects_update_lights(struct scene_effects *effects, struct wlr_scene_node *changed) {
	if (effects->light_layer == NULL) {
		return;
	}
	// A light rect's own move must not start another round.
	static bool syncing = false;
	if (syncing) {
		return;
	}
	syncing = true;
	struct scene_animation *state, *tmp;
	wl_list_for_each_safe(state, tmp, &effects->states, link) {
		// A state that no longer emits but still has a light is kept in the round, so that the
		// sync can remove it.
		if (state->light == NULL &&
				!(state->shaders[2] != NULL && state->parameters[2].emits_light)) {
			continue;
		}
		// No node, or the layer itself, means every light may be out of place. Otherwise a change
		// matters both from above, where it moves or hides the node, and from below, where it can
		// alter the node's bounds.
		if (changed == NULL || changed == &effects->light_layer->node ||
				is_ancestor_or_self(changed, state->node) ||
				is_ancestor_or_self(state->node, changed)) {
			scene_light_sync(effects, state);
		}
	}
	syncing = false;
}

static void scene_effects_light_layer_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct scene_effects *effects = wl_container_of(listener, effects, light_layer_destroy);
	wl_list_remove(&effects->light_layer_destroy.link);
	wl_list_init(&effects->light_layer_destroy.link);
	effects->light_layer = NULL;
	struct scene_animation *state;
	// Only the links are cut: the rectangles are children of the dying tree and are destroyed
	// along with it.
	wl_list_for_each(state, &effects->states, link) {
		if (state->light != NULL) {
			state->light->animation = NULL;
			state->light = NULL;
		}
	}
	// With neither states nor a layer left there is nothing to keep the record for; effects is
	// invalid after this.
	if (wl_list_empty(&effects->states)) {
		scene_effects_destroy(effects);
	}
}

void wlr_scene_set_effect_light_layer(struct wlr_scene *scene, struct wlr_scene_tree *tree) {
	struct scene_effects *effects = scene_effects_get(scene);
	if (effects != NULL && effects->light_layer == tree) {
		return;
	}
	if (effects == NULL) {
		// Clearing a layer that was never set must not create an effects record.
		if (tree == NULL) {
			return;
		}
		effects = scene_effects_ensure(scene);
		if (effects == NULL) {
			return;
		}
	}
	if (effects->light_layer != NULL) {
		wl_list_remove(&effects->light_layer_destroy.link);
		wl_list_init(&effects->light_layer_destroy.link);
		struct scene_animation *state;
		// Syncing moves a light but never reparents it, so lights in the old layer are dropped
		// here and made anew in the next one.
		wl_list_for_each(state, &effects->states, link) {
			scene_light_detach(state);
		}
	}
	effects->light_layer = tree;
	if (tree != NULL) {
		effects->light_layer_destroy.notify = scene_effects_light_layer_destroy;
		wl_signal_add(&tree->node.events.destroy, &effects->light_layer_destroy);
		struct scene_animation *state, *tmp;
		wl_list_for_each_safe(state, tmp, &effects->states, link) {
			scene_light_sync(effects, state);
		}
	} else if (wl_list_empty(&effects->states)) {
		scene_effects_destroy(effects);
	}
}
