#include <stdlib.h>
#include <wlr/render/color.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/addon.h>

#include "types/scene/scene_fx_bridge.h"

struct output_sdr_state {
	struct wlr_addon addon;
	int32_t transfer_function;
};

static void output_sdr_state_destroy(struct wlr_addon *addon) {
	struct output_sdr_state *state = wl_container_of(addon, state, addon);
	wlr_addon_finish(&state->addon);
	free(state);
}

static const struct wlr_addon_interface output_sdr_state_interface = {
	.name = "scene_output_sdr_transfer_function",
	.destroy = output_sdr_state_destroy,
};

static struct output_sdr_state *output_sdr_state_get(struct wlr_output *output) {
	struct wlr_addon *addon = wlr_addon_find(&output->addons, NULL, &output_sdr_state_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct output_sdr_state *state = wl_container_of(addon, state, addon);
	return state;
}

bool scene_renderer_is_fx(struct wlr_renderer *renderer) {
	(void)renderer;
	return false;
}

void scene_fx_forget_scene_output(struct wlr_renderer *renderer,
		struct wlr_scene_output *scene_output) {
	(void)renderer;
	(void)scene_output;
}

int32_t scene_fx_get_sdr_transfer_function(struct wlr_output *output) {
	struct output_sdr_state *state = output_sdr_state_get(output);
	return state != NULL ? state->transfer_function : WLR_COLOR_TRANSFER_FUNCTION_GAMMA22;
}

bool scene_fx_set_sdr_transfer_function(struct wlr_output *output, int32_t transfer_function) {
	if (transfer_function != WLR_COLOR_TRANSFER_FUNCTION_SRGB &&
			transfer_function != WLR_COLOR_TRANSFER_FUNCTION_GAMMA22) {
		return false;
	}
	struct output_sdr_state *state = output_sdr_state_get(output);
	if (state == NULL) {
		state = calloc(1, sizeof(*state));
		if (state == NULL) {
			return false;
		}
		wlr_addon_init(&state->addon, &output->addons, NULL, &output_sdr_state_interface);
	}
	state->transfer_function = transfer_function;
	return true;
}

void scene_fx_invalidate_blend(struct wlr_output *output) {
	(void)output;
}

void scene_fx_clear_output_effect_buffers(struct wlr_output *output) {
	(void)output;
}

void scene_fx_clear_animation_buffers(struct wlr_output *output) {
	(void)output;
}
