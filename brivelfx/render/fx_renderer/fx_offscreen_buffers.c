/*
 * The offscreen buffers an output keeps for effects, animations and blending, and its SDR transfer
 * function.
 */

#include <stdlib.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/addon.h>
#include <wlr/util/log.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_renderer.h"

/* Keeps a record of offscreen framebuffers attached to a wlr_output as an addon, plus a separate
   addon for the output's SDR transfer function. Callers get the record through
   fx_offscreen_buffers_try_get, which makes it on first use; the clear and invalidate functions
   look it up without creating it. Clearing drops framebuffer slots but keeps the record, so the
   slots can be filled again. The record is also linked into its renderer's list, and
   addon_handle_destroy undoes both links, whether the addon set or a caller ends it. */
static void addon_handle_destroy(struct wlr_addon *addon);

static const struct wlr_addon_interface offscreen_addon_impl = {
	.name = "fx_offscreen_buffers",
	.destroy = addon_handle_destroy,
};

/* Leaves the two blur slots alone, which is why fx_renderer_clear_animation_buffers calls this and
   not drop_group. */
static void drop_group_levels(struct fx_effect_group *group) {
	for (int i = 0; i < FX_EFFECT_LEVELS; i++) {
		fx_framebuffer_drop_slot(&group->levels[i]);
	}
	fx_framebuffer_drop_slot(&group->backdrop);
	fx_framebuffer_drop_slot(&group->in_place_copy);
}

static void drop_group(struct fx_effect_group *group) {
	drop_group_levels(group);
	fx_framebuffer_drop_slot(&group->blur_ping);
	fx_framebuffer_drop_slot(&group->blur_pong);
}

/* Does not touch blend or sdr_capture, so the linear contents that blend_valid vouches for outlive
   an effect clear. */
static void clear_effect_buffers(struct fx_offscreen_buffers *buffers) {
	drop_group(&buffers->groups[0]);
	drop_group(&buffers->groups[1]);
	fx_framebuffer_drop_slot(&buffers->optimized_blur);
	fx_framebuffer_drop_slot(&buffers->optimized_blur_backdrop);
	fx_framebuffer_drop_slot(&buffers->saved_pixels);
}

static void addon_handle_destroy(struct wlr_addon *addon) {
	struct fx_offscreen_buffers *buffers = wl_container_of(addon, buffers, addon);
	struct fx_renderer *renderer = buffers->renderer;

	struct fx_framebuffer *fb;
	/* Framebuffers point back at this record, so those pointers must go before it is freed. */
	wl_list_for_each(fb, &renderer->framebuffers, link) {
		if (fb->offscreen == buffers) {
			fb->offscreen = NULL;
			fb->capture_from_blend = false;
		}
	}

	if (buffers->audio_texture != 0) {
		/* Destruction can come at a time when another context is current, so the renderer's is
		   made current for the delete and the earlier one put back. */
		struct egl_saved_context prev_ctx = {0};
		if (wlr_egl_make_current(renderer->egl, &prev_ctx)) {
			glDeleteTextures(1, &buffers->audio_texture);
			wlr_egl_restore_context(&prev_ctx);
		}
		buffers->audio_texture = 0;
	}

	clear_effect_buffers(buffers);
	fx_framebuffer_drop_slot(&buffers->sdr_capture);
	fx_framebuffer_drop_slot(&buffers->blend);

	wl_list_remove(&buffers->link);
	wlr_addon_finish(&buffers->addon);
	free(buffers);
}

struct fx_offscreen_buffers *fx_offscreen_buffers_try_get(struct wlr_output *output) {
	if (output == NULL) {
		return NULL;
	}
	struct wlr_addon *addon = wlr_addon_find(&output->addons, output, &offscreen_addon_impl);
	if (addon != NULL) {
		struct fx_offscreen_buffers *buffers = wl_container_of(addon, buffers, addon);
		return buffers;
	}

	if (output->renderer == NULL || !wlr_renderer_is_fx(output->renderer)) {
		return NULL;
	}
	struct fx_renderer *renderer = fx_get_renderer(output->renderer);

	struct fx_offscreen_buffers *buffers = calloc(1, sizeof(*buffers));
	if (buffers == NULL) {
		wlr_log(WLR_ERROR, "Could not allocate a fx_offscreen_buffers");
		return NULL;
	}
	buffers->renderer = renderer;
	/* The output is both the addon's owner and the holder of the set, so a second call for it
	   finds this record and makes no other. */
	wlr_addon_init(&buffers->addon, &output->addons, output, &offscreen_addon_impl);
	wl_list_insert(&renderer->offscreen_buffers, &buffers->link);
	return buffers;
}

void fx_offscreen_buffers_destroy(struct fx_offscreen_buffers *buffers) {
	if (buffers == NULL) {
		return;
	}
	addon_handle_destroy(&buffers->addon);
}

/* Lookup without creation: clearing an output that has no record stays a no-op and allocates
   nothing. */
static struct fx_offscreen_buffers *find_buffers(struct wlr_output *output) {
	if (output == NULL) {
		return NULL;
	}
	struct wlr_addon *addon = wlr_addon_find(&output->addons, output, &offscreen_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct fx_offscreen_buffers *buffers = wl_container_of(addon, buffers, addon);
	return buffers;
}

void fx_offscreen_buffers_clear_group(struct fx_offscreen_buffers *buffers) {
	if (buffers == NULL) {
		return;
	}
	drop_group(&buffers->groups[1]);
}

/* Frees nothing. The next linear pass on this record finds blend_valid false, sets
   blend_needs_full_init, and its submit then fails unless the drawn region covers the whole
   target. */
void fx_offscreen_buffers_invalidate_blend(struct wlr_output *output) {
	struct fx_offscreen_buffers *buffers = find_buffers(output);
	if (buffers == NULL) {
		return;
	}
	buffers->blend_valid = false;
	buffers->sdr_capture_generation = 0;
}

void fx_renderer_clear_output_effect_buffers(struct wlr_output *output) {
	struct fx_offscreen_buffers *buffers = find_buffers(output);
	if (buffers == NULL) {
		return;
	}
	clear_effect_buffers(buffers);
}

void fx_renderer_clear_animation_buffers(struct wlr_output *output) {
	struct fx_offscreen_buffers *buffers = find_buffers(output);
	if (buffers == NULL) {
		return;
	}
	drop_group_levels(&buffers->groups[0]);
	drop_group_levels(&buffers->groups[1]);
}

/* Exists once an output has been set to something other than gamma 2.2; no record means gamma 2.2. */
struct output_sdr_transfer {
	struct wlr_addon addon;
	uint32_t transfer_function;
};

static void output_sdr_transfer_destroy(struct wlr_addon *addon) {
	struct output_sdr_transfer *record = wl_container_of(addon, record, addon);
	wlr_addon_finish(&record->addon);
	free(record);
}

static const struct wlr_addon_interface sdr_transfer_addon_impl = {
	.name = "brivelfx_output_sdr_transfer",
	.destroy = output_sdr_transfer_destroy,
};

/* Reads output->addons directly, so output must not be NULL; both callers check first. */
static struct output_sdr_transfer *find_sdr_transfer(struct wlr_output *output) {
	struct wlr_addon *addon = wlr_addon_find(&output->addons, output, &sdr_transfer_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct output_sdr_transfer *record = wl_container_of(addon, record, addon);
	return record;
}

uint32_t fx_output_get_sdr_transfer_function(struct wlr_output *output) {
	struct output_sdr_transfer *record = output != NULL ? find_sdr_transfer(output) : NULL;
	return record != NULL ? record->transfer_function : WLR_COLOR_TRANSFER_FUNCTION_GAMMA22;
}

/* Returns false for a NULL output, a function other than sRGB or gamma 2.2, or a failed
   allocation; the stored value is then unchanged. */
bool fx_output_set_sdr_transfer_function(struct wlr_output *output, uint32_t transfer_function) {
	if (output == NULL ||
			(transfer_function != WLR_COLOR_TRANSFER_FUNCTION_SRGB &&
					transfer_function != WLR_COLOR_TRANSFER_FUNCTION_GAMMA22)) {
		return false;
	}
	struct output_sdr_transfer *record = find_sdr_transfer(output);
	if (record == NULL) {
		/* Gamma 2.2 is already the default, so no record is made for it. Setting sRGB and then
		   gamma 2.2 takes the other path: the record exists by then and is overwritten. */
		if (transfer_function == WLR_COLOR_TRANSFER_FUNCTION_GAMMA22) {
			return true;
		}
		record = calloc(1, sizeof(*record));
		if (record == NULL) {
			return false;
		}
		wlr_addon_init(&record->addon, &output->addons, output, &sdr_transfer_addon_impl);
	}
	record->transfer_function = transfer_function;
	return true;
}
