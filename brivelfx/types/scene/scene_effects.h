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

#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"
#include "scene/wlr_scene.h"

struct scene_effect_light;

struct scene_animation {
	struct wlr_addon addon;
	struct wl_list link; // scene_effects.states
	struct wlr_scene_node *node;
	struct wlr_scene *scene;
	struct fx_effect_shader *shaders[SCENE_ANIMATION_SLOT_COUNT];
	struct fx_animation_parameters parameters[SCENE_ANIMATION_SLOT_COUNT];
	struct fx_animation_history histories[SCENE_ANIMATION_SLOT_COUNT];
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
void scene_effect_damage(struct wlr_scene_node *node, int margin);
void scene_effect_damage_subtree(struct wlr_scene_node *node);
/* The largest expand of a state's slots 2 and 6. */
int scene_animation_margin(const struct scene_animation *state);
/* Re-synchronises the lights related to a changed node (NULL: all of them). */
void scene_effects_update_lights(struct scene_effects *effects, struct wlr_scene_node *changed);
void scene_light_sync(struct scene_effects *effects, struct scene_animation *state);
void scene_light_detach(struct scene_animation *state);
/* The light rect's record, NULL for any other rect. */
struct scene_effect_light *scene_effect_light_from_rect(struct wlr_scene_rect *rect);
/* The light's box in layout coordinates, false when it is not shown. */
bool scene_animation_light_box(const struct scene_animation *state, struct wlr_box *box);
void scene_effects_recount(struct scene_effects *effects);
void scene_animation_destroy(struct scene_animation *state);
void scene_effects_destroy(struct scene_effects *effects);
struct scene_effects *scene_effects_ensure(struct wlr_scene *scene);

struct animation_shadow {
	struct wlr_addon addon;
	struct wl_listener source_destroy;
	struct wlr_scene_shadow *shadow;
	struct wlr_scene_node *source; // NULL once it is gone
	struct wlr_box offset;
};

struct animation_shadow *scene_shadow_animation_get(struct wlr_scene_shadow *shadow);

struct scene_effect_light {
	struct wlr_addon addon;
	struct wlr_scene_rect *rect;
	struct scene_animation *animation;
	struct fx_effect_light_cache *cache;
	struct fx_effect_light_cache *capture_cache;
};

/* Widens a frame's damage (buffer pixels) to whole effect areas. */
struct render_data;
struct scene_output_effects;
void expand_damage_to_effects(struct wlr_scene_output *scene_output, struct scene_effects *effects,
	struct scene_output_effects *output_effects, const struct render_data *data,
	pixman_region32_t *damage, bool record);

#endif
