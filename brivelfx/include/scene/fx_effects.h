#ifndef SCENE_FX_EFFECTS_H
#define SCENE_FX_EFFECTS_H

/*
 * Effect animations of scene nodes, screen and cursor effects of scene
 * outputs and the layer their lights are drawn in.
 */

#include <stdbool.h>
#include <stdint.h>

#include "render/fx_renderer/fx_effect_shader.h"

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_box;
struct wlr_scene;
struct wlr_scene_node;
struct wlr_scene_output;
struct wlr_scene_shadow;
struct wlr_scene_tree;

#define SCENE_ANIMATION_SLOT_COUNT 13

/* Which renderer features the effects of a subtree use. */
struct fx_effect_requirements {
	uint8_t window_effects; /* some effect in slots 0 to 2 */
	uint8_t window_slots; /* some effect in slot 0 or 1 */
	uint8_t light; /* the slot-2 effect emits light */
};

/* Sets, replaces or clears (NULL shader) one slot, 0 to 12; NULL parameters
 * keep the slot's stored ones. False for a slot out of range. */
bool wlr_scene_node_set_animation(struct wlr_scene_node *node, uint32_t slot,
	struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters);
void wlr_scene_node_clear_animations(struct wlr_scene_node *node);
void wlr_scene_node_copy_animations_for_snapshot(struct wlr_scene_node *dst,
	struct wlr_scene_node *src);
bool wlr_scene_node_set_animation_isolation(struct wlr_scene_node *node, uint32_t slot,
	void *owner);
bool wlr_scene_node_set_animation_output_clip(struct wlr_scene_node *node,
	const struct wlr_box *box);
void wlr_scene_shadow_set_animation_source(struct wlr_scene_shadow *shadow,
	struct wlr_scene_node *source, const struct wlr_box *offset);
int wlr_scene_node_animation_expand(struct wlr_scene_node *node);
struct fx_effect_requirements wlr_scene_node_effect_requirements(struct wlr_scene_node *node);

void wlr_scene_set_effect_light_layer(struct wlr_scene *scene, struct wlr_scene_tree *tree);

void wlr_scene_output_set_screen_effect(struct wlr_scene_output *scene_output,
	struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters);
void wlr_scene_output_set_cursor_effect(struct wlr_scene_output *scene_output,
	struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters,
	int32_t radius);
void wlr_scene_output_set_effect_time(struct wlr_scene_output *scene_output, uint64_t time_ms);
/* 64 band levels followed by a readiness value. */
void wlr_scene_output_set_effect_audio(struct wlr_scene_output *scene_output,
	const float audio[65]);
void wlr_scene_output_set_effect_pointer(struct wlr_scene_output *scene_output, bool shown,
	double x, double y);
bool wlr_scene_output_audio_active(struct wlr_scene_output *scene_output);
bool wlr_scene_output_cursor_motion_active(struct wlr_scene_output *scene_output);

#ifdef __cplusplus
}
#endif

#endif
