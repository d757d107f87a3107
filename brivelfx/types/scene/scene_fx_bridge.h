#ifndef BRIVELFX_TYPES_SCENE_SCENE_FX_BRIDGE_H
#define BRIVELFX_TYPES_SCENE_SCENE_FX_BRIDGE_H

/*
 * What the scene asks of the effects renderer outside of drawing: whether a
 * renderer is the effects renderer, the per-output colour and buffer state it
 * keeps, and the back-references its framebuffers hold to scene outputs.
 */

#include <stdbool.h>
#include <stdint.h>

struct wlr_output;
struct wlr_renderer;
struct wlr_scene_output;

bool scene_renderer_is_fx(struct wlr_renderer *renderer);
void scene_fx_forget_scene_output(struct wlr_renderer *renderer,
	struct wlr_scene_output *scene_output);
int32_t scene_fx_get_sdr_transfer_function(struct wlr_output *output);
bool scene_fx_set_sdr_transfer_function(struct wlr_output *output, int32_t transfer_function);
void scene_fx_invalidate_blend(struct wlr_output *output);
void scene_fx_clear_output_effect_buffers(struct wlr_output *output);
void scene_fx_clear_animation_buffers(struct wlr_output *output);

#endif
