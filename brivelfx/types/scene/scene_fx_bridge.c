/*
 * What the scene asks of the effects renderer outside of drawing: per-output buffers and colour
 * state.
 */

#include <wlr/types/wlr_output.h>

#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene_fx_bridge.h"

/* Forwards scene requests to the effects renderer, turning plain output and renderer pointers into
   its own calls. Most functions pass straight through; forgetting a scene output walks the
   renderer's framebuffers itself. */
bool scene_renderer_is_fx(struct wlr_renderer *renderer) {
	return renderer != NULL && wlr_renderer_is_fx(renderer);
}

/* The renderer must be the effects renderer, which scene_renderer_is_fx tells beforehand. */
void scene_fx_forget_scene_output(struct wlr_renderer *renderer,
		struct wlr_scene_output *scene_output) {
	struct fx_renderer *fx = fx_get_renderer(renderer);
	struct fx_framebuffer *framebuffer;
	wl_list_for_each(framebuffer, &fx->framebuffers, link) {
		/* The match is by address alone, so a pointer left behind could later equal that of a new
		   scene output allocated in the same place. */
		if (framebuffer->last_scene_output == scene_output) {
			framebuffer->last_scene_output = NULL;
		}
		if (framebuffer->effect_capture_source == scene_output) {
			fx_framebuffer_release_effect_capture(framebuffer);
		}
	}
}

int32_t scene_fx_get_sdr_transfer_function(struct wlr_output *output) {
	return (int32_t)fx_output_get_sdr_transfer_function(output);
}

/* Zero and negative values return false before the cast, which would turn -1 into 4294967295. */
bool scene_fx_set_sdr_transfer_function(struct wlr_output *output, int32_t transfer_function) {
	return transfer_function > 0 &&
			fx_output_set_sdr_transfer_function(output, (uint32_t)transfer_function);
}

void scene_fx_invalidate_blend(struct wlr_output *output) {
	fx_offscreen_buffers_invalidate_blend(output);
}

void scene_fx_clear_output_effect_buffers(struct wlr_output *output) {
	fx_renderer_clear_output_effect_buffers(output);
}

void scene_fx_clear_animation_buffers(struct wlr_output *output) {
	fx_renderer_clear_animation_buffers(output);
}
