#ifndef BRIVELFX_TYPES_SCENE_SCENE_EFFECTS_H
#define BRIVELFX_TYPES_SCENE_SCENE_EFFECTS_H

/*
 * Per-node effect animation state and the scene-wide bookkeeping of animated
 * nodes, as far as visibility, damage and frame building read them.
 */

#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/util/addon.h>

#include "scene/wlr_scene.h"

#define SCENE_ANIMATION_SLOT_COUNT 13

struct fx_effect_shader;
struct scene_effect_light;

/* The per-use inputs of an effect. */
struct fx_animation_parameters {
	int32_t expand; // pixels the effect may draw beyond the node
	bool emits_light;
};

struct scene_animation {
	struct wlr_addon addon;
	struct wl_list link; // scene_effects.states
	struct wlr_scene_node *node;
	struct wlr_scene *scene;
	struct fx_effect_shader *shaders[SCENE_ANIMATION_SLOT_COUNT];
	struct fx_animation_parameters parameters[SCENE_ANIMATION_SLOT_COUNT];
	void *isolation_owner;
	int32_t isolation_slot;
	bool has_output_clip;
	struct wlr_box output_clip;
	bool needs_isolation;
	bool window_effects;
	bool shape_only;
	bool window_slots;
	struct scene_effect_light *light;
};

struct scene_effects {
	struct wlr_addon addon;
	struct wlr_scene *scene;
	struct wl_list states; // scene_animation.link
	int32_t needs_isolation_count;
	int32_t window_effects_count;
	int32_t shape_only_count;
	struct wlr_scene_tree *light_layer;
	struct wl_listener light_layer_destroy;
};

/* The scene's bookkeeping, NULL while no node of the scene is animated. */
struct scene_effects *scene_effects_get(struct wlr_scene *scene);
struct scene_animation *scene_node_animation_get(struct wlr_scene_node *node);
/* The nearest animation state at or above the node. */
struct scene_animation *scene_node_nearest_animation(struct wlr_scene_node *node);

int wlr_scene_node_animation_expand(struct wlr_scene_node *node);
int scene_subtree_effect_expand(struct wlr_scene_node *node);
/* The margin of an update: the node's and its ancestors' expand, or its subtree's. */
int scene_node_update_margin(struct wlr_scene_node *node);
/* The largest expand of slots 2 and 6 over every animation state of the scene. */
int scene_effects_max_expand(struct scene_effects *effects);
void scene_effect_damage_subtree(struct wlr_scene_node *node);
void scene_effects_update_lights(struct scene_effects *effects);

#endif
