/*
 * Drawing render-list entries through the effects renderer: rectangles, textures, shadows, borders,
 * blur.
 */

#include <math.h>
#include <string.h>
#include <wlr/render/color.h>
#include <wlr/render/wlr_texture.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/transform.h>

#include "render/color.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "types/scene/scene.h"
#include "types/scene/scene_draw_fx.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"

// Fills the effects render pass's option structs from render-list entries and hands them over. The
// entry's box and clip are used as passed in, while boxes, corner radii and widths stored on the
// scene node are converted here with the frame's logical origin, transform and scale. Shadows,
// borders and textures each have one option builder, shared by the single draws and the combined
// ones, so both describe an entry with the same values. The combined draws return the renderer's
// answer unchanged, and on false the caller has to draw the entries one by one. Several options
// hold pointers to the node, to the caller's clip or to locals, so all of these must outlive the
// add call.
static struct wlr_render_color render_color(const float color[4]) {
	return (struct wlr_render_color){color[0], color[1], color[2], color[3]};
}

// The radii are moved to the corners where they end up on the transformed buffer, then scaled to
// buffer pixels. They arrive by value, so the node's own radii stay unchanged.
static struct fx_corner_fradii output_radii(const struct render_data *data,
		struct fx_corner_radii radii) {
	fx_corner_radii_transform(data->transform, &radii);
	return fx_corner_radii_scale(radii, data->scale);
}

/* A node-local box of an entry, in buffer pixels; the zero box when empty. */
static struct wlr_box output_local_box(const struct render_data *data,
		const struct render_list_entry *entry, const struct wlr_box *local) {
	if (wlr_box_empty(local)) {
		return (struct wlr_box){0};
	}
	// Adding the entry's position gives layout coordinates, and subtracting the logical origin
	// makes them relative to the output. With entry x 1950, local x 10 and logical x 1920 the
	// result is 40; the call below takes that on to buffer pixels.
	struct wlr_box box = {
		.x = entry->x + local->x - data->logical.x,
		.y = entry->y + local->y - data->logical.y,
		.width = local->width,
		.height = local->height,
	};
	render_data_transform_box(data, &box);
	return box;
}

static struct fx_render_pass *pass_of(struct render_data *data) {
	return fx_get_render_pass(data->render_pass);
}

void scene_fx_draw_rect(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box, const float color[4], const pixman_region32_t *clip) {
	// Blending is switched off only at an alpha of exactly 1, where overwriting gives the same
	// pixels as blending. Any lower alpha needs what lies beneath.
	struct fx_render_rect_options options = {
		.base =
				{
					.box = *box,
					.color = render_color(color),
					.clip = clip,
					.blend_mode = color[3] == 1.0f ?
							WLR_RENDER_BLEND_MODE_NONE :
							WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
				},
	};
	fx_render_pass_add_rect(pass_of(data), &options);
}

// Ends in one of three draws: the glow of a light rect, a plain rect, or a rounded rect. The plain
// path is taken only when the rect has no corner radii; both of the last two honour the clipped
// region.
void scene_fx_draw_scene_rect(struct render_data *data, const struct render_list_entry *entry,
		struct wlr_scene_rect *rect, const struct wlr_box *box,
		const pixman_region32_t *clip) {
	// Without a light layer no rect is looked up as a light, and each is drawn with its own
	// colour.
	if (data->effects != NULL && data->effects->light_layer != NULL) {
		struct scene_effect_light *light = scene_effect_light_from_rect(rect);
		if (light != NULL) {
			// A light rect shows the glow its border effect left, nothing else.
			struct scene_animation *state = light->animation;
			// The glow belongs to animation slot 2, so a light whose state is gone or has no
			// shader there adds nothing.
			if (state != NULL && state->shaders[2] != NULL) {
				const struct fx_animation_parameters *p = &state->parameters[2];
				struct fx_effect_light_group group = {p->emits_light,
					p->light_spread, p->light_intensity, p->light_threshold};
				// Frames captured with exclusion use a cache of their own, which keeps their light
				// apart from that of ordinary frames.
				struct fx_effect_light_cache *cache =
						data->capture_render && data->capture_exclusion ?
						light->capture_cache :
						light->cache;
				fx_render_pass_add_effect_light(pass_of(data), cache, &group, box,
						clip);
			}
			// This return is outside the state check on purpose of the rule above: a light rect
			// without a glow must not fall through and be painted as a coloured rect.
			return;
		}
	}
	struct wlr_box clipped_box = output_local_box(data, entry, &rect->clipped_region.area);
	struct fx_corner_fradii clipped_corners =
			output_radii(data, rect->clipped_region.corner_radii);
	struct wlr_render_rect_options base = {
		.box = *box,
		.color = render_color(rect->color),
		.clip = clip,
		.blend_mode = WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
	};
	if (fx_corner_radii_is_empty(&rect->corner_radii)) {
		// Opacity alone is not enough to drop blending. With a clipped region, the pixels it
		// leaves out or covers partly still have to show what is beneath.
		if (rect->color[3] == 1.0f && wlr_box_empty(&clipped_box)) {
			base.blend_mode = WLR_RENDER_BLEND_MODE_NONE;
		}
		fx_render_pass_add_rect(pass_of(data),
				&(struct fx_render_rect_options){
					.base = base,
					.clipped_box = clipped_box,
					.clipped_corners = clipped_corners,
				});
		return;
	}
	// Blending stays on here even for an opaque colour, because pixels along a rounded corner are
	// only partly covered.
	fx_render_pass_add_rounded_rect(pass_of(data),
			&(struct fx_render_rounded_rect_options){
				.base = base,
				.corners = output_radii(data, rect->corner_radii),
				.clipped_box = clipped_box,
				.clipped_corners = clipped_corners,
			});
}

// The texture options point at the primaries, luminances and multiplier in here, so this has to
// live as long as the options do.
struct color_description {
	enum wlr_color_transfer_function transfer_function;
	struct wlr_color_primaries primaries;
	float luminances[2]; // min, max
	float multiplier;
	bool map_hdr_to_sdr;
};

// Combines the buffer's own colour properties with defaults for whatever it leaves unset, and with
// the output's SDR white level. The multiplier and the HDR mapping flag both depend on the
// luminances settled in the first half, so that order matters.
static void describe_buffer_color(const struct render_data *data,
		const struct wlr_scene_buffer *buffer, struct color_description *out) {
	struct wlr_scene_output *scene_output = data->output;
	// Custom primaries win over named ones, and a named value of 0 counts as unset and becomes
	// sRGB.
	if (buffer->has_custom_primaries) {
		out->primaries = buffer->custom_primaries;
	} else {
		wlr_color_primaries_from_named(&out->primaries,
				buffer->primaries != 0 ? buffer->primaries :
							 WLR_COLOR_NAMED_PRIMARIES_SRGB);
	}
	out->transfer_function = buffer->transfer_function != 0 ? buffer->transfer_function :
								  WLR_COLOR_TRANSFER_FUNCTION_SRGB;
	bool pq_content = out->transfer_function == WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;

	struct wlr_color_luminances content, srgb;
	wlr_color_transfer_function_get_default_luminance(out->transfer_function, &content);
	wlr_color_transfer_function_get_default_luminance(WLR_COLOR_TRANSFER_FUNCTION_SRGB, &srgb);
	// A positive reference marks luminances supplied with the buffer. Minimum, maximum and
	// reference are then taken together, never mixed with the defaults.
	bool own_reference = buffer->luminances.reference > 0.0f;
	if (own_reference) {
		content.min = buffer->luminances.min;
		content.max = buffer->luminances.max;
		content.reference = buffer->luminances.reference;
	} else if (pq_content && scene_output->sdr_white_level > 0.0f) {
		content.reference = scene_output->sdr_white_level;
	}

	float multiplier;
	// Supplied luminances give the ratio of the full range to the reference range: minimum 0,
	// maximum 1000 and reference 200 give 5. Requiring the reference to exceed the minimum keeps
	// the divisor positive. Otherwise the content is compared with sRGB, so plain sRGB content
	// gets 1, and doubling the white level used as PQ reference halves the result.
	if (own_reference && content.reference > content.min) {
		multiplier = (content.max - content.min) / (content.reference - content.min);
	} else {
		multiplier = (srgb.reference / content.reference) * (content.max / srgb.max);
	}
	multiplier *= buffer->luminance_multiplier;
	// On a PQ output a flagged buffer is also rescaled by the PQ default reference over the SDR
	// white level. A white level of twice that reference halves the multiplier.
	if (buffer->luminance_flag && data->pq && scene_output->sdr_white_level > 0.0f) {
		struct wlr_color_luminances pq;
		wlr_color_transfer_function_get_default_luminance(
				WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, &pq);
		multiplier *= pq.reference / scene_output->sdr_white_level;
	}
	out->multiplier = multiplier;
	out->luminances[0] = content.min;
	out->luminances[1] = content.max;
	// A PQ output takes the content unmapped. On other outputs PQ content, a flagged buffer, or a
	// maximum above the reference asks for mapping; a maximum of 1000 with a reference of 200 does
	// so.
	if (data->pq) {
		out->map_hdr_to_sdr = false;
	} else {
		out->map_hdr_to_sdr = pq_content || buffer->luminance_flag ||
				content.max > content.reference;
	}
}

/* The source box in whole texels, and the texels it may sample from. */
static void texture_source(const struct wlr_scene_buffer *buffer, const struct wlr_texture *texture,
		const struct wlr_box *dst_box, enum wl_output_transform transform,
		struct wlr_fbox *src, struct wlr_fbox *bounds) {
	struct wlr_fbox exact = buffer->src_box;
	// An empty source box stands for the whole texture.
	if (wlr_fbox_empty(&exact)) {
		exact = (struct wlr_fbox){0, 0, texture->width, texture->height};
	}
	// The two edges are rounded rather than origin and size, so neighbouring crops still meet on
	// the same texel. With x 10.4 and width 100.4 the edges 10.4 and 110.8 become 10 and 111, a
	// width of 101.
	double x1 = round(exact.x), y1 = round(exact.y);
	double x2 = round(exact.x + exact.width), y2 = round(exact.y + exact.height);
	*src = (struct wlr_fbox){x1, y1, x2 - x1, y2 - y1};

	int dst_w = dst_box->width, dst_h = dst_box->height;
	// This bit is set in every transform with a quarter turn. Swapping the sides lets the
	// destination be compared with the source in the source's orientation.
	if (transform & WL_OUTPUT_TRANSFORM_90) {
		dst_w = dst_box->height;
		dst_h = dst_box->width;
	}
	// A difference of at most one texel comes from rounding, so the source takes the destination's
	// size and is drawn one to one instead of being resampled. A source of 101 for a box of 100
	// becomes 100; a larger difference is real scaling and is kept.
	if (dst_w > 0 && fabs(src->width - dst_w) <= 1.0) {
		src->width = dst_w;
	}
	if (dst_h > 0 && fabs(src->height - dst_h) <= 1.0) {
		src->height = dst_h;
	}

	// Rounding inwards keeps only texels that lie wholly inside the exact crop. The edges 10.4 and
	// 110.8 give 11 and 110.
	double in_x1 = ceil(exact.x), in_y1 = ceil(exact.y);
	double in_x2 = floor(exact.x + exact.width), in_y2 = floor(exact.y + exact.height);
	*bounds = (struct wlr_fbox){0};
	// With less than one whole texel inside the crop there is nothing to limit sampling to, so the
	// bounds stay zero, as they do when no limit is needed.
	if (in_x2 - in_x1 < 1 || in_y2 - in_y1 < 1) {
		return;
	}
	// Bounds matter only where the rounded source reaches past the inner texels on a side where
	// the texture goes on, since sampling there would bring in texels outside the crop. In the
	// example the source starts at 10, before 11, so bounds are set. At the texture's own border
	// there is nothing further to pick up.
	bool past = (in_x1 > src->x && in_x1 > 0) || (in_y1 > src->y && in_y1 > 0) ||
			(src->x + src->width > in_x2 && in_x2 < texture->width) ||
			(src->y + src->height > in_y2 && in_y2 < texture->height);
	if (past) {
		*bounds = (struct wlr_fbox){in_x1, in_y1, in_x2 - in_x1, in_y2 - in_y1};
	}
}

/* A texture draw's options with what they point at. */
struct texture_draw {
	// Holds the addresses of the two members below, so a texture_draw must be initialised where it
	// will be used and not copied afterwards.
	struct fx_render_texture_options options;
	struct wlr_box corner_box;
	struct color_description color;
};

// The entry must be a buffer entry. The colour description and the corner box are filled first
// because the options refer to them; opacity is passed as a pointer into the buffer, and the clip
// is borrowed from the caller.
static void texture_draw_init(struct texture_draw *draw, struct render_data *data,
		const struct render_list_entry *entry, struct wlr_texture *texture,
		const struct wlr_box *box, const pixman_region32_t *clip, bool opaque) {
	struct wlr_scene_buffer *buffer = wlr_scene_buffer_from_node(entry->node);
	// The buffer's own transform is undone first and the output's applied after it.
	enum wl_output_transform transform = wlr_output_transform_compose(
			wlr_output_transform_invert(buffer->transform), data->transform);

	describe_buffer_color(data, buffer, &draw->color);

	// Corners are rounded on the drawn box unless the buffer names a box of its own, which is
	// node-local and still needs converting.
	draw->corner_box = *box;
	if (!wlr_box_empty(&buffer->corner_box)) {
		draw->corner_box = output_local_box(data, entry, &buffer->corner_box);
	}

	struct wlr_fbox src_box, sample_bounds;
	texture_source(buffer, texture, box, transform, &src_box, &sample_bounds);

	draw->options = (struct fx_render_texture_options){
		.base =
				{
					.texture = texture,
					.src_box = src_box,
					.dst_box = *box,
					.alpha = &buffer->opacity,
					.clip = clip,
					.transform = transform,
					.filter_mode = buffer->filter_mode,
					.blend_mode = opaque ? WLR_RENDER_BLEND_MODE_NONE :
							       WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
					.transfer_function = draw->color.transfer_function,
					.primaries = &draw->color.primaries,
					.color_encoding = buffer->color_encoding,
					.color_range = buffer->color_range,
					.luminance_multiplier = &draw->color.multiplier,
					.wait_timeline = buffer->wait_timeline,
					.wait_point = buffer->wait_point,
				},
		.corner_box = &draw->corner_box,
		.corners = output_radii(data, buffer->corner_radii),
		.sample_bounds = sample_bounds,
		.source_luminances = draw->color.luminances,
		.map_hdr_to_sdr = draw->color.map_hdr_to_sdr,
	};
}

void scene_fx_draw_texture(struct render_data *data, const struct render_list_entry *entry,
		struct wlr_texture *texture, const struct wlr_box *box,
		const pixman_region32_t *clip, bool opaque) {
	struct texture_draw draw;
	texture_draw_init(&draw, data, entry, texture, box, clip, opaque);
	fx_render_pass_add_texture(pass_of(data), &draw.options);
}

// The entry must be a border entry. Widths are scaled by the same factor as the three sets of
// radii, so the rings keep their proportions at any output scale.
static struct fx_render_border_options border_options(struct render_data *data,
		const struct render_list_entry *entry, const struct wlr_box *box,
		const pixman_region32_t *clip) {
	struct wlr_scene_border *border = wlr_scene_border_from_node(entry->node);
	return (struct fx_render_border_options){
		.box = *box,
		.clip = clip,
		.inner_box = output_local_box(data, entry, &border->hole.area),
		.inner_corners = output_radii(data, border->hole.corner_radii),
		.seam_corners = output_radii(data, border->seam_radii),
		.outer_corners = output_radii(data, border->outer_radii),
		.inner_width = border->inner_width * data->scale,
		.outer_width = border->outer_width * data->scale,
		.inner_color = render_color(border->inner_color),
		.color = render_color(border->outer_color),
	};
}

static void draw_border(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box, const pixman_region32_t *clip) {
	struct fx_render_border_options options = border_options(data, entry, box, clip);
	fx_render_pass_add_border(pass_of(data), &options);
}

static struct fx_render_box_shadow_options shadow_options(struct render_data *data,
		const struct render_list_entry *entry, const struct wlr_box *box,
		const pixman_region32_t *clip) {
	struct wlr_scene_shadow *shadow = wlr_scene_shadow_from_node(entry->node);
	return (struct fx_render_box_shadow_options){
		.box = *box,
		.clipped_box = output_local_box(data, entry, &shadow->clipped_region.area),
		.clipped_corners = output_radii(data, shadow->clipped_region.corner_radii),
		.clip = clip,
		.blur_sigma = shadow->blur_sigma * data->scale,
		.corner_radius = (int)(shadow->corner_radius * data->scale),
		.color = render_color(shadow->color),
	};
}

bool scene_fx_draw_framed_texture(struct render_data *data,
		const struct render_list_entry *entry, struct wlr_texture *texture,
		const struct wlr_box *box, const pixman_region32_t *clip, bool opaque,
		const struct render_list_entry *border_entry, const struct wlr_box *border_box,
		const pixman_region32_t *border_clip, const struct scene_fx_shadows *shadows) {
	struct texture_draw draw;
	texture_draw_init(&draw, data, entry, texture, box, clip, opaque);
	struct fx_render_border_options border =
			border_options(data, border_entry, border_box, border_clip);
	// Without shadows only the texture and its border are joined in one draw.
	if (shadows == NULL) {
		return fx_render_pass_add_texture_with_border(pass_of(data), &draw.options, &border);
	}
	// The options point at the clips inside the shadows struct, which therefore has to stay alive
	// until the draw below has been added.
	struct fx_render_box_shadow_options lower =
			shadow_options(data, shadows->lower, &shadows->lower_box, &shadows->lower_clip);
	struct fx_render_box_shadow_options upper =
			shadow_options(data, shadows->upper, &shadows->upper_box, &shadows->upper_clip);
	return fx_render_pass_add_shadowed_texture_with_border(pass_of(data), &lower, &upper,
			&draw.options, &border);
}

static void draw_shadow(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box, const pixman_region32_t *clip) {
	struct fx_render_box_shadow_options options = shadow_options(data, entry, box, clip);
	fx_render_pass_add_box_shadow(pass_of(data), &options);
}

bool scene_fx_pairs_shadows(struct render_data *data) {
	return fx_render_pass_pairs_box_shadows(pass_of(data));
}

bool scene_fx_draw_shadow_pair(struct render_data *data, const struct render_list_entry *lower,
		const struct wlr_box *lower_box, const pixman_region32_t *lower_clip,
		const struct render_list_entry *upper, const struct wlr_box *upper_box,
		const pixman_region32_t *upper_clip) {
	// These are the same options draw_shadow would build, so falling back to two single draws
	// after a false result changes no values.
	struct fx_render_box_shadow_options a = shadow_options(data, lower, lower_box, lower_clip);
	struct fx_render_box_shadow_options b = shadow_options(data, upper, upper_box, upper_clip);
	return fx_render_pass_add_box_shadow_pair(pass_of(data), &a, &b);
}

static void draw_optimized_blur(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box) {
	struct wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_from_node(entry->node);
	struct wlr_scene *scene = data->output->scene;
	// Nothing is refreshed unless the frame blurs, the scene's blur is enabled and this node's
	// blur is pending. Captures with exclusion are left out because draw_blur does not use the
	// optimized blur for them either.
	if ((data->capture_render && data->capture_exclusion) || !data->blur ||
			!is_scene_blur_enabled(&scene->blur_data) ||
			!scene_optimized_blur_pending(scene, blur)) {
		return;
	}
	struct fx_render_blur_pass_options options = {
		.tex_options = {.base = {.dst_box = *box}},
		.blur_data = &scene->blur_data,
		.strength = 1.0f,
	};
	// The flag is cleared only after the blur was really made; after a failure the node stays
	// dirty.
	if (fx_render_pass_add_optimized_blur(pass_of(data), &options)) {
		blur->dirty = false;
	}
}

// Blurs what lies behind the entry, with the scene-wide blur settings and the node's own strength,
// alpha and corners. A node that asks for the bottom layer only uses the optimized blur, except in
// a capture with exclusion.
static void draw_blur(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box, const pixman_region32_t *clip) {
	struct wlr_scene_blur *blur = wlr_scene_blur_from_node(entry->node);
	struct wlr_scene *scene = data->output->scene;
	struct fx_render_blur_pass_options options = {
		.tex_options =
				{
					.base =
							{
								.dst_box = *box,
								.clip = clip,
								.alpha = &blur->alpha,
							},
					.corners = output_radii(data, blur->corner_radii),
				},
		.blur_data = &scene->blur_data,
		.use_optimized_blur = blur->should_only_blur_bottom_layer &&
				!(data->capture_render && data->capture_exclusion),
		.strength = blur->strength,
		.clipped_box = output_local_box(data, entry, &blur->clipped_region.area),
		.clipped_corners = output_radii(data, blur->clipped_region.corner_radii),
	};

	// The mask is optional. Without one, or while it has no texture, the blur is added without
	// texture and threshold.
	struct wlr_scene_buffer *mask = wlr_scene_blur_get_transparency_mask_source(blur);
	if (mask != NULL) {
		struct wlr_texture *texture =
				scene_buffer_get_texture(mask, data->output->output->renderer);
		if (texture != NULL) {
			options.tex_options.base.texture = texture;
			options.tex_options.base.src_box = mask->src_box;
			// This is the composition texture_draw_init uses, so the mask is oriented like the
			// buffer it comes from.
			options.tex_options.base.transform = wlr_output_transform_compose(
					wlr_output_transform_invert(mask->transform),
					data->transform);
			options.alpha_threshold = blur->ignore_alpha;
		}
	}
	fx_render_pass_add_blur(pass_of(data), &options);
}

void scene_fx_draw_effect_node(struct render_data *data, const struct render_list_entry *entry,
		const struct wlr_box *box, const pixman_region32_t *clip) {
	// Other node types are passed over without drawing. The optimized blur gets no clip, as it is
	// made for its whole box.
	switch (entry->node->type) {
	case WLR_SCENE_NODE_BORDER:
		draw_border(data, entry, box, clip);
		break;
	case WLR_SCENE_NODE_SHADOW:
		draw_shadow(data, entry, box, clip);
		break;
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
		draw_optimized_blur(data, entry, box);
		break;
	case WLR_SCENE_NODE_BLUR:
		draw_blur(data, entry, box, clip);
		break;
	default:
		break;
	}
}
