/*
 * Buffer nodes: the buffer shown, its texture, damage, source box, size, opacity and colour
 * description.
 */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/drm_syncobj.h>
#include <wlr/render/wlr_texture.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "scene/capture_exclusion.h"
#include "types/scene/scene.h"

/* Holds the buffer a node shows, imports it into a texture on demand and turns new content into
   damage on the outputs. Setting a buffer replaces the lock, the texture and the wait point; if
   the node's size or mapping changed the node is updated, otherwise only the damaged pixels are
   passed on. Once a plain buffer has been imported its lock is dropped, so the buffer pointer may
   become NULL while the texture is still shown. The remaining setters store a value and update the
   node when it differs. */
static void scene_buffer_handle_buffer_release(struct wl_listener *listener, void *data) {
	struct wlr_scene_buffer *scene_buffer =
			wl_container_of(listener, scene_buffer, buffer_release);
	scene_buffer->buffer = NULL;
	wl_list_remove(&scene_buffer->buffer_release.link);
	wl_list_init(&scene_buffer->buffer_release.link);
}

/* Replaces the held buffer with another, or with none. The listener link must be initialised
   beforehand, because it is removed without a check. */
static void scene_buffer_attach(struct wlr_scene_buffer *scene_buffer, struct wlr_buffer *buffer) {
	/* Removed before the unlock, which may emit release: the handler should not run for a buffer
	   that is being replaced. */
	wl_list_remove(&scene_buffer->buffer_release.link);
	wl_list_init(&scene_buffer->buffer_release.link);
	if (scene_buffer->own_buffer) {
		wlr_buffer_unlock(scene_buffer->buffer);
	}
	scene_buffer->buffer = NULL;
	scene_buffer->own_buffer = false;
	scene_buffer->buffer_width = scene_buffer->buffer_height = 0;
	scene_buffer->buffer_is_opaque = false;

	if (buffer == NULL) {
		return;
	}
	scene_buffer->own_buffer = true;
	scene_buffer->buffer = wlr_buffer_lock(buffer);
	/* Size and opaqueness are copied because they are still needed after a release has cleared the
	   buffer pointer. */
	scene_buffer->buffer_width = buffer->width;
	scene_buffer->buffer_height = buffer->height;
	scene_buffer->buffer_is_opaque = wlr_buffer_is_opaque(buffer);
	scene_buffer->buffer_release.notify = scene_buffer_handle_buffer_release;
	wl_signal_add(&buffer->events.release, &scene_buffer->buffer_release);
}

/* A texture cannot outlive its renderer, so it is destroyed as the renderer goes and imported
   again at the next request if the buffer is still there. */
static void scene_buffer_handle_renderer_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_buffer *scene_buffer =
			wl_container_of(listener, scene_buffer, renderer_destroy);
	wl_list_remove(&scene_buffer->renderer_destroy.link);
	wl_list_init(&scene_buffer->renderer_destroy.link);
	wlr_texture_destroy(scene_buffer->texture);
	scene_buffer->texture = NULL;
}

/* Takes ownership of texture and destroys the one held before, so the two must not be the same.
   The listener follows the new texture's renderer; NULL leaves the node with neither texture nor
   listener. */
static void scene_buffer_set_texture(struct wlr_scene_buffer *scene_buffer,
		struct wlr_texture *texture) {
	wl_list_remove(&scene_buffer->renderer_destroy.link);
	wl_list_init(&scene_buffer->renderer_destroy.link);
	wlr_texture_destroy(scene_buffer->texture);
	scene_buffer->texture = texture;
	if (texture != NULL) {
		scene_buffer->renderer_destroy.notify = scene_buffer_handle_renderer_destroy;
		wl_signal_add(&texture->renderer->events.destroy, &scene_buffer->renderer_destroy);
	}
}

/* Drops the old timeline reference and takes one of its own on the new timeline. Without a
   timeline the point is zeroed, as it would mean nothing alone. */
static void scene_buffer_set_wait_timeline(struct wlr_scene_buffer *scene_buffer,
		struct wlr_drm_syncobj_timeline *timeline, uint64_t point) {
	wlr_drm_syncobj_timeline_unref(scene_buffer->wait_timeline);
	if (timeline != NULL) {
		scene_buffer->wait_timeline = wlr_drm_syncobj_timeline_ref(timeline);
		scene_buffer->wait_point = point;
	} else {
		scene_buffer->wait_timeline = NULL;
		scene_buffer->wait_point = 0;
	}
}

struct wlr_scene_buffer *wlr_scene_buffer_create(struct wlr_scene_tree *parent,
		struct wlr_buffer *buffer) {
	struct wlr_scene_buffer *scene_buffer = calloc(1, sizeof(*scene_buffer));
	if (scene_buffer == NULL) {
		return NULL;
	}
	scene_node_init(&scene_buffer->node, WLR_SCENE_NODE_BUFFER, parent);

	wl_signal_init(&scene_buffer->events.outputs_update);
	wl_signal_init(&scene_buffer->events.output_enter);
	wl_signal_init(&scene_buffer->events.output_leave);
	wl_signal_init(&scene_buffer->events.output_sample);
	wl_signal_init(&scene_buffer->events.frame_done);
	pixman_region32_init(&scene_buffer->opaque_region);
	/* Both links must point to themselves before the attach below, which begins by removing one of
	   them; removing a zeroed link would dereference NULL. */
	wl_list_init(&scene_buffer->buffer_release.link);
	wl_list_init(&scene_buffer->renderer_destroy.link);
	scene_buffer->opacity = 1.0f;
	scene_buffer->luminance_multiplier = 1.0f;

	scene_buffer_attach(scene_buffer, buffer);
	scene_node_update(&scene_buffer->node, NULL);
	return scene_buffer;
}

/* Gives up the buffer, texture, opaque region, timeline and mask pairing. The node's own memory is
   left for the caller to free. */
void scene_buffer_finish(struct wlr_scene_buffer *scene_buffer) {
	scene_buffer_attach(scene_buffer, NULL);
	scene_buffer_set_texture(scene_buffer, NULL);
	pixman_region32_fini(&scene_buffer->opaque_region);
	scene_buffer_set_wait_timeline(scene_buffer, NULL, 0);
	linked_node_unlink(&scene_buffer->transparency_mask_link);
}

/* True for a single-pixel buffer with none of these colour adjustments set. The luminance test is
   written as not greater than zero, so a reference of 0, meaning unset, passes. */
bool scene_buffer_is_plain_single_pixel(const struct wlr_scene_buffer *scene_buffer) {
	return scene_buffer->is_single_pixel_buffer && scene_buffer->transfer_function == 0 &&
			!scene_buffer->has_custom_primaries &&
			!(scene_buffer->luminances.reference > 0.0f) &&
			scene_buffer->luminance_multiplier == 1.0f && !scene_buffer->luminance_flag;
}

/* Carries damage from buffer coordinates to each output's own pixels: source box and transform
   first, then scale, filter margin, visible area, output position and output transform. The node
   position lx, ly is in layout coordinates. */
static void damage_outputs_for_content(struct wlr_scene_buffer *scene_buffer,
		struct wlr_buffer *buffer, const pixman_region32_t *buffer_damage, int lx, int ly) {
	struct wlr_scene *scene = scene_node_get_root(&scene_buffer->node);

	struct wlr_fbox box = scene_buffer->src_box;
	/* An empty source box stands for the whole buffer. */
	if (wlr_fbox_empty(&box)) {
		box = (struct wlr_fbox){0, 0, buffer->width, buffer->height};
	}
	wlr_fbox_transform(&box, &box, scene_buffer->transform, buffer->width, buffer->height);

	float scale_x, scale_y;
	/* Scale from source pixels to layout units. A 200x100 buffer shown whole at 100x50 gives 0.5
	   on both axes. */
	if (scene_buffer->dst_width != 0 || scene_buffer->dst_height != 0) {
		scale_x = (float)((double)scene_buffer->dst_width / box.width);
		scale_y = (float)((double)scene_buffer->dst_height / box.height);
	} else {
		scale_x = (float)((double)buffer->width / box.width);
		scale_y = (float)((double)buffer->height / box.height);
	}

	pixman_region32_t trans_damage;
	pixman_region32_init(&trans_damage);
	wlr_region_transform(&trans_damage, buffer_damage, scene_buffer->transform, buffer->width,
			buffer->height);
	/* Damage outside the source box is never shown, so it is cut away; the rest is then measured
	   from the corner of that box. */
	pixman_region32_intersect_rect(&trans_damage, &trans_damage, (int)box.x, (int)box.y,
			(int)box.width, (int)box.height);
	pixman_region32_translate(&trans_damage, -(int)box.x, -(int)box.y);

	if (pixman_region32_not_empty(&trans_damage)) {
		scene_node_note_update(&scene_buffer->node);
	}

	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		struct wlr_output *output = scene_output->output;
		float s = output->scale;
		float sx = scale_x * s;
		float sy = scale_y * s;

		pixman_region32_t output_damage;
		pixman_region32_init(&output_damage);
		wlr_region_scale_xy(&output_damage, &trans_damage, sx, sy);

		/* Filtering can spread a changed pixel onto its neighbours, so the damage grows unless the
		   inverse scale is a whole number. At 0.5 the inverse is 2 and nothing is added; at 0.75
		   it is about 1.33 and ceil(0.375) adds 1; at 3 it is about 0.33 and ceil(1.5) adds 2. */
		float inv_x = 1.0f / sx, inv_y = 1.0f / sy;
		int ex = floorf(inv_x) == inv_x ? 0 : (int)ceilf(0.5f * sx);
		int ey = floorf(inv_y) == inv_y ? 0 : (int)ceilf(0.5f * sy);
		scene_region_grow(&output_damage, ex > ey ? ex : ey);

		/* The visible region is scaled and moved to the node's origin to match the damage, so
		   covered parts cause no redraw. A fractional output scale can round edges inwards, hence
		   the extra pixel. */
		pixman_region32_t cull;
		pixman_region32_init(&cull);
		wlr_region_scale(&cull, &scene_buffer->node.visible, s);
		if (floorf(s) != s) {
			wlr_region_expand(&cull, &cull, 1);
		}
		pixman_region32_translate(&cull, -(int)(lx * s), -(int)(ly * s));
		pixman_region32_intersect(&output_damage, &output_damage, &cull);
		pixman_region32_fini(&cull);

		/* Moves the damage from the node's origin to the output's. With the node at x 2000, the
		   output at 1920 and a scale of 1.5, the shift is 80 * 1.5 = 120 pixels. */
		pixman_region32_translate(&output_damage,
				(int)lroundf((float)(lx - scene_output->x) * s),
				(int)lroundf((float)(ly - scene_output->y) * s));

		int width, height;
		/* The region is still in the orientation the user sees, so the transformed size goes into
		   the inverse transform. The result is then clipped to the untransformed output size. */
		wlr_output_transformed_resolution(output, &width, &height);
		wlr_region_transform(&output_damage, &output_damage,
				wlr_output_transform_invert(output->transform), width, height);
		pixman_region32_intersect_rect(&output_damage, &output_damage, 0, 0, output->width,
				output->height);
		scene_output_damage(scene_output, &output_damage);
		pixman_region32_fini(&output_damage);
	}

	pixman_region32_fini(&trans_damage);
}

/* Shows a new buffer, or none, choosing between a full node update and damage alone. NULL options
   mean no timeline and damage over the whole buffer. */
void wlr_scene_buffer_set_buffer_with_options(struct wlr_scene_buffer *scene_buffer,
		struct wlr_buffer *buffer,
		const struct wlr_scene_buffer_set_buffer_options *options) {
	const struct wlr_scene_buffer_set_buffer_options empty = {0};
	if (options == NULL) {
		options = &empty;
	}

	bool mapped = buffer != NULL;
	/* The texture counts too: after an import the buffer may have been released and its pointer
	   cleared while the node still shows the picture. */
	bool prev_mapped = scene_buffer->buffer != NULL || scene_buffer->texture != NULL;
	if (!mapped && !prev_mapped) {
		return;
	}

	bool update = mapped != prev_mapped;
	/* The buffer's size shapes the node only when no destination size is set. With a fixed
	   destination of 100x50, going from a 200x100 to a 400x200 buffer needs only damage. */
	if (buffer != NULL && scene_buffer->dst_width == 0 && scene_buffer->dst_height == 0) {
		update = update || scene_buffer->buffer_width != buffer->width ||
				scene_buffer->buffer_height != buffer->height;
	}

	/* The comparison must precede the attach, which overwrites the pointer. The same buffer again
	   keeps the single-pixel details already read. */
	if (buffer != scene_buffer->buffer) {
		scene_buffer->is_single_pixel_buffer = false;
		struct wlr_client_buffer *client_buffer =
				buffer != NULL ? wlr_client_buffer_get(buffer) : NULL;
		if (client_buffer != NULL && client_buffer->source != NULL) {
			struct wlr_single_pixel_buffer_v1 *single_pixel =
					wlr_single_pixel_buffer_v1_try_from_buffer(
							client_buffer->source);
			if (single_pixel != NULL) {
				scene_buffer->is_single_pixel_buffer = true;
				scene_buffer->single_pixel_buffer_color[0] = single_pixel->r;
				scene_buffer->single_pixel_buffer_color[1] = single_pixel->g;
				scene_buffer->single_pixel_buffer_color[2] = single_pixel->b;
				scene_buffer->single_pixel_buffer_color[3] = single_pixel->a;
			}
		}
	}

	scene_buffer_attach(scene_buffer, buffer);
	/* The texture is dropped even for the same buffer, because its contents may have changed since
	   the import. */
	scene_buffer_set_texture(scene_buffer, NULL);
	scene_buffer_set_wait_timeline(scene_buffer, options->wait_timeline, options->wait_point);

	if (update) {
		scene_node_update(&scene_buffer->node, NULL);
		return;
	}

	int lx, ly;
	/* A node whose position cannot be resolved is disabled somewhere up the tree and shows
	   nothing, so no damage is needed. */
	if (!wlr_scene_node_coords(&scene_buffer->node, &lx, &ly)) {
		return;
	}

	/* The buffer cannot be NULL here: two unmapped states returned at the top, and a change of
	   mapping took the update path. */
	pixman_region32_t fallback;
	const pixman_region32_t *damage = options->damage;
	if (damage == NULL) {
		pixman_region32_init_rect(&fallback, 0, 0, buffer->width, buffer->height);
		damage = &fallback;
	}
	damage_outputs_for_content(scene_buffer, buffer, damage, lx, ly);
	/* The region is finished only if it was initialised here; one passed in the options stays with
	   the caller. */
	if (damage == &fallback) {
		pixman_region32_fini(&fallback);
	}
}

void wlr_scene_buffer_set_buffer_with_damage(struct wlr_scene_buffer *scene_buffer,
		struct wlr_buffer *buffer, const pixman_region32_t *damage) {
	const struct wlr_scene_buffer_set_buffer_options options = {.damage = damage};
	wlr_scene_buffer_set_buffer_with_options(scene_buffer, buffer, &options);
}

void wlr_scene_buffer_set_buffer(struct wlr_scene_buffer *scene_buffer, struct wlr_buffer *buffer) {
	wlr_scene_buffer_set_buffer_with_options(scene_buffer, buffer, NULL);
}

/* The node's own pixels stay the same, but what it hides beneath it may not, so visibility is
   recomputed over its bounds. */
void wlr_scene_buffer_set_opaque_region(struct wlr_scene_buffer *scene_buffer,
		const pixman_region32_t *region) {
	if (pixman_region32_equal(&scene_buffer->opaque_region, region)) {
		return;
	}
	pixman_region32_copy(&scene_buffer->opaque_region, region);

	int x, y;
	/* The region is already stored, so a disabled node will have it when it is shown again. */
	if (!wlr_scene_node_coords(&scene_buffer->node, &x, &y)) {
		return;
	}
	pixman_region32_t update_region;
	pixman_region32_init(&update_region);
	scene_node_bounds(&scene_buffer->node, x, y, &update_region);
	scene_update_region(scene_node_get_root(&scene_buffer->node), &update_region);
	pixman_region32_fini(&update_region);
}

void wlr_scene_buffer_set_source_box(struct wlr_scene_buffer *scene_buffer,
		const struct wlr_fbox *box) {
	struct wlr_fbox new_box = box != NULL ? *box : (struct wlr_fbox){0};
	struct wlr_fbox *cur = &scene_buffer->src_box;
	/* Two empty boxes both mean the whole buffer, so they are treated as equal even if their
	   numbers differ. */
	bool both_empty = wlr_fbox_empty(cur) && wlr_fbox_empty(&new_box);
	if (both_empty ||
			(cur->x == new_box.x && cur->y == new_box.y &&
					cur->width == new_box.width &&
					cur->height == new_box.height)) {
		return;
	}
	*cur = box != NULL ? new_box : (struct wlr_fbox){0};
	scene_node_update(&scene_buffer->node, NULL);
}

/* A size of 0x0 makes the node follow its buffer's size again. */
void wlr_scene_buffer_set_dest_size(struct wlr_scene_buffer *scene_buffer, int width, int height) {
	if (scene_buffer->dst_width == width && scene_buffer->dst_height == height) {
		return;
	}
	scene_buffer->dst_width = width;
	scene_buffer->dst_height = height;
	scene_node_update(&scene_buffer->node, NULL);
}

/* Defines a setter that stores a plain value and updates the node only on a change. The type must
   be comparable with ==, so struct values have setters of their own. */
#define BUFFER_VALUE_SETTER(name, field, type) \
	void wlr_scene_buffer_set_##name(struct wlr_scene_buffer *scene_buffer, type value) { \
		if (scene_buffer->field == value) { \
			return; \
		} \
		scene_buffer->field = value; \
		scene_node_update(&scene_buffer->node, NULL); \
	}

BUFFER_VALUE_SETTER(transform, transform, enum wl_output_transform)
BUFFER_VALUE_SETTER(opacity, opacity, float)
BUFFER_VALUE_SETTER(filter_mode, filter_mode, enum wlr_scale_filter_mode)
BUFFER_VALUE_SETTER(transfer_function, transfer_function, enum wlr_color_transfer_function)
BUFFER_VALUE_SETTER(primaries, primaries, enum wlr_color_named_primaries)
BUFFER_VALUE_SETTER(color_encoding, color_encoding, enum wlr_color_encoding)
BUFFER_VALUE_SETTER(color_range, color_range, enum wlr_color_range)
BUFFER_VALUE_SETTER(luminance_multiplier, luminance_multiplier, float)

void wlr_scene_buffer_set_custom_primaries(struct wlr_scene_buffer *scene_buffer,
		const struct wlr_color_primaries *primaries) {
	/* NULL removes the custom primaries. The stored values are zeroed along with the flag, so no
	   old data remains behind it. */
	if (primaries == NULL) {
		if (!scene_buffer->has_custom_primaries) {
			return;
		}
		scene_buffer->has_custom_primaries = false;
		memset(&scene_buffer->custom_primaries, 0, sizeof(scene_buffer->custom_primaries));
		scene_node_update(&scene_buffer->node, NULL);
		return;
	}
	if (scene_buffer->has_custom_primaries &&
			memcmp(&scene_buffer->custom_primaries, primaries, sizeof(*primaries)) ==
					0) {
		return;
	}
	scene_buffer->has_custom_primaries = true;
	scene_buffer->custom_primaries = *primaries;
	scene_node_update(&scene_buffer->node, NULL);
}

/* NULL luminances are stored as zeros. The flag is compared separately, so changing it alone still
   updates the node. */
void wlr_scene_buffer_set_luminances(struct wlr_scene_buffer *scene_buffer,
		const struct wlr_scene_buffer_luminances *luminances, bool flag) {
	struct wlr_scene_buffer_luminances value =
			luminances != NULL ? *luminances : (struct wlr_scene_buffer_luminances){0};
	if (memcmp(&scene_buffer->luminances, &value, sizeof(value)) == 0 &&
			scene_buffer->luminance_flag == flag) {
		return;
	}
	scene_buffer->luminances = value;
	scene_buffer->luminance_flag = flag;
	scene_node_update(&scene_buffer->node, NULL);
}

/* Goes through the setters, so only values that differ cause an update. Missing custom primaries
   are passed as NULL, which clears any that dst had. */
void wlr_scene_buffer_copy_color(struct wlr_scene_buffer *dst, const struct wlr_scene_buffer *src) {
	wlr_scene_buffer_set_transfer_function(dst, src->transfer_function);
	wlr_scene_buffer_set_primaries(dst, src->primaries);
	wlr_scene_buffer_set_custom_primaries(dst,
			src->has_custom_primaries ? &src->custom_primaries : NULL);
	wlr_scene_buffer_set_luminances(dst, &src->luminances, src->luminance_flag);
	wlr_scene_buffer_set_luminance_multiplier(dst, src->luminance_multiplier);
	wlr_scene_buffer_set_color_encoding(dst, src->color_encoding);
	wlr_scene_buffer_set_color_range(dst, src->color_range);
}

void wlr_scene_buffer_set_corner_radii(struct wlr_scene_buffer *scene_buffer,
		struct fx_corner_radii radii) {
	if (fx_corner_radii_eq(scene_buffer->corner_radii, radii)) {
		return;
	}
	scene_buffer->corner_radii = radii;
	scene_node_update(&scene_buffer->node, NULL);
}

void wlr_scene_buffer_set_corner_radius(struct wlr_scene_buffer *scene_buffer, int radius) {
	/* Clamped before the cast, so a negative radius gives square corners and one beyond 65535 does
	   not wrap to a small number. */
	uint16_t r = (uint16_t)(radius < 0 ? 0 : (radius > UINT16_MAX ? UINT16_MAX : radius));
	wlr_scene_buffer_set_corner_radii(scene_buffer, (struct fx_corner_radii){r, r, r, r});
}

void wlr_scene_buffer_set_corner_box(struct wlr_scene_buffer *scene_buffer,
		const struct wlr_box *box) {
	struct wlr_box value = box != NULL ? *box : (struct wlr_box){0};
	if (wlr_box_equal(&scene_buffer->corner_box, &value)) {
		return;
	}
	scene_buffer->corner_box = value;
	scene_node_update(&scene_buffer->node, NULL);
}

/* Returns the texture to draw, importing the buffer when first needed. The result is NULL if there
   is no content or the import failed, and it remains owned by the node or the client buffer, not
   the caller. */
struct wlr_texture *scene_buffer_get_texture(struct wlr_scene_buffer *scene_buffer,
		struct wlr_renderer *renderer) {
	/* A cleared buffer pointer does not mean nothing to show: the texture imported earlier is
	   returned, or NULL if there is none. */
	if (scene_buffer->buffer == NULL || scene_buffer->texture != NULL) {
		return scene_buffer->texture;
	}

	struct wlr_client_buffer *client_buffer = wlr_client_buffer_get(scene_buffer->buffer);
	if (client_buffer != NULL) {
		/* A client buffer's own texture is lent without being stored in the node, so the node
		   never destroys it. */
		if (client_buffer->texture != NULL || client_buffer->source == NULL ||
				renderer == NULL) {
			return client_buffer->texture;
		}
		/* The client buffer's texture went with a lost renderer: while the
		 * client's own buffer exists, import it again, held by this node
		 * until the surface commits another buffer. */
		struct wlr_texture *texture =
				wlr_texture_from_buffer(renderer, client_buffer->source);
		scene_buffer_set_texture(scene_buffer, texture);
		return texture;
	}

	struct wlr_texture *texture = wlr_texture_from_buffer(renderer, scene_buffer->buffer);
	/* The texture now carries the picture, so the lock is dropped. The flag is cleared first
	   because the unlock may emit release, which clears the buffer pointer, and because a later
	   attach must not unlock again. A failed import keeps the lock, so the next call can retry. */
	if (texture != NULL && scene_buffer->own_buffer) {
		scene_buffer->own_buffer = false;
		wlr_buffer_unlock(scene_buffer->buffer);
	}
	scene_buffer_set_texture(scene_buffer, texture);
	return texture;
}

/* Tells listeners a frame is done only if the node is visible or captured on that output; a fully
   covered node that is being captured therefore still gets its event. Without an output the
   capture check is skipped and visibility alone decides. */
void wlr_scene_buffer_send_frame_done(struct wlr_scene_buffer *scene_buffer,
		struct wlr_scene_frame_done_event *event) {
	bool captured = event->output != NULL &&
			brivelfx_scene_buffer_captured(scene_buffer, event->output);
	if (pixman_region32_not_empty(&scene_buffer->node.visible) || captured) {
		wl_signal_emit_mutable(&scene_buffer->events.frame_done, event);
	}
}
