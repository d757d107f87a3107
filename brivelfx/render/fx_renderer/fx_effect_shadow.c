/* Ending an animation's capture with a shadow: a blur of the captured node's alpha. */

#include <math.h>
#include <wlr/render/interface.h>
#include <wlr/render/wlr_texture.h>

#include "fx_pass_internal.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "render/fx_renderer/fx_texture.h"

/* A Gaussian blur of the captured node's alpha, split into two passes. */
static const char kShadowHorizontal[] =
		"uniform vec2 shadow_step;\n"
		"vec4 animation(vec2 uv) {\n"
		"	vec2 texel = vec2(1.0) / brivel_size;\n"
		"	float sum = 0.0;\n"
		"	float weights = 0.0;\n"
		"	for (int i = -8; i <= 8; i++) {\n"
		"		float w = exp(-0.5 * pow(float(i) / 4.0, 2.0));\n"
		"		vec2 p = clamp(uv + float(i) * shadow_step, 0.5 * texel, 1.0 - 0.5 * texel);\n"
		"		sum += brivel_sample(p).a * w;\n"
		"		weights += w;\n"
		"	}\n"
		"	return vec4(sum / weights);\n"
		"}\n";

/* Blurs the columns of the first pass's result, shifted by shadow_offset, and tints it. hole is 1
   where the mask's alpha is 0 and reaches 0 at about 1/255, so no shadow shows through translucent
   parts of the node. With shadow_nearest, shadow_alpha blends four texels by hand: 10.75 in texel
   units gives t = 10.25, so texel 10 counts 75% and texel 11 counts 25%. */
static const char kShadowVertical[] =
		"uniform vec2 shadow_step;\n"
		"uniform vec2 shadow_offset;\n"
		"uniform sampler2D shadow_mask;\n"
		"uniform vec4 shadow_color;\n"
		"uniform bool shadow_nearest;\n"
		"uniform vec2 shadow_texels;\n"
		"float shadow_alpha(vec2 p) {\n"
		"	if (!shadow_nearest) {\n"
		"		return brivel_sample(p).a;\n"
		"	}\n"
		"	vec2 t = p * shadow_texels - 0.5;\n"
		"	vec2 f = fract(t);\n"
		"	vec2 base = (floor(t) + 0.5) / shadow_texels;\n"
		"	vec2 d = 1.0 / shadow_texels;\n"
		"	float a = brivel_sample(base).a;\n"
		"	float b = brivel_sample(base + vec2(d.x, 0.0)).a;\n"
		"	float c = brivel_sample(base + vec2(0.0, d.y)).a;\n"
		"	float e = brivel_sample(base + d).a;\n"
		"	return mix(mix(a, b, f.x), mix(c, e, f.x), f.y);\n"
		"}\n"
		"vec4 animation(vec2 uv) {\n"
		"	float hole = 1.0 - smoothstep(0.0, 0.003921569, texture2D(shadow_mask, uv).a);\n"
		"	vec2 texel = vec2(1.0) / shadow_texels;\n"
		"	float sum = 0.0;\n"
		"	float weights = 0.0;\n"
		"	for (int i = -8; i <= 8; i++) {\n"
		"		float w = exp(-0.5 * pow(float(i) / 4.0, 2.0));\n"
		"		vec2 p = clamp(uv - shadow_offset + float(i) * shadow_step, 0.5 * texel,\n"
		"			1.0 - 0.5 * texel);\n"
		"		sum += shadow_alpha(p) * w;\n"
		"		weights += w;\n"
		"	}\n"
		"	return shadow_color * (sum / weights) * hole;\n"
		"}\n";

/* Compiles both shaders on the first call and remembers the attempt, so a failed compile is not
   repeated for every shadow. Both must exist for the result to be true. */
static bool shadow_shaders(struct fx_renderer *renderer) {
	if (!renderer->animation_shadow_tried) {
		renderer->animation_shadow_tried = true;
		renderer->animation_shadow_horizontal = fx_effect_shader_create(
				&renderer->wlr_renderer, FX_EFFECT_KIND_ANIMATION,
				kShadowHorizontal, "internal shadow horizontal");
		renderer->animation_shadow_vertical = fx_effect_shader_create(
				&renderer->wlr_renderer, FX_EFFECT_KIND_ANIMATION, kShadowVertical,
				"internal shadow vertical");
	}
	return renderer->animation_shadow_horizontal != NULL &&
			renderer->animation_shadow_vertical != NULL;
}

/* Turns an encoded channel into linear light. Negative input becomes 0, values above 1 are not
   clamped, and anything but gamma 2.2 takes the sRGB curve: 0.5 gives about 0.214 there and 0.218
   with gamma 2.2. */
static float decode(float value, uint32_t transfer_function) {
	value = value < 0.0f ? 0.0f : value;
	if (transfer_function == WLR_COLOR_TRANSFER_FUNCTION_GAMMA22) {
		return powf(value, 2.2f);
	}
	return value <= 0.04045f ? value / 12.92f : powf((value + 0.055f) / 1.055f, 2.4f);
}

/* Replaces the capture on top of the level stack with its shadow. The first pass blurs into a
   second level opened above the capture; both are then popped and the second pass draws into what
   lies beneath. A capture is popped and destroyed on success and failure alike, and false means no
   shadow was drawn. */
bool fx_render_pass_end_animation_shadow(struct fx_render_pass *pass,
		const struct wlr_render_color *color, const pixman_region32_t *clip, float blur,
		float offset_x, float offset_y) {
	struct fx_renderer *renderer = pass_renderer(pass);
	if (pass->top == 0) {
		return false;
	}
	struct wlr_texture *node = pass->level_textures[pass->top - 1];
	if (!shadow_shaders(renderer) || !fx_render_pass_begin_animation(pass)) {
		struct wlr_texture *texture = fx_pass_pop_level(pass);
		if (texture != NULL) {
			wlr_texture_destroy(texture);
		}
		return false;
	}

	int w = (int)node->width, h = (int)node->height;
	/* The kernel reaches 8 steps of blur / 8 pixels each way, so the image can shrink until one
	   step is about one pixel. A blur of 32 on a width of 200 gives c = 4, dw = 50 and a step of
	   0.02, or 4 source pixels. Blurs up to 8 keep the full size. */
	float c = fmaxf(blur * 0.125f, 1.0f);
	int dw = (int)ceilf((float)w / c), dh = (int)ceilf((float)h / c);
	static const struct fx_animation_parameters kZero = {0};

	struct fx_effect_shader *horizontal = renderer->animation_shadow_horizontal;
	/* Uniform values go to the program in use, so it must be current before they are bound. */
	glUseProgram(horizontal->program);
	float step[2] = {blur / (8.0f * (float)w), 0.0f};
	fx_effect_shader_bind_uniform_data(horizontal, "shadow_step", FX_EFFECT_UNIFORM_VEC2, 1,
			step, sizeof(step));
	struct fx_effect_draw draw = {
		.input = node,
		.shader = horizontal,
		.parameters = &kZero,
		.dst = {0, 0, dw, dh},
		.sample = {0, 0, w, h},
		.node = {0, 0, w, h},
		.blend = true,
	};
	fx_pass_draw_effect(pass, &draw);

	struct wlr_texture *blurred = fx_pass_pop_level(pass);
	struct wlr_texture *captured = fx_pass_pop_level(pass);
	if (blurred == NULL || captured == NULL) {
		if (blurred != NULL) {
			wlr_texture_destroy(blurred);
		}
		if (captured != NULL) {
			wlr_texture_destroy(captured);
		}
		return false;
	}

	struct fx_effect_shader *vertical = renderer->animation_shadow_vertical;
	glUseProgram(vertical->program);
	int nearest = pass->linear && !renderer->exts.half_float_textures;
	float vstep[2] = {0.0f, blur / (8.0f * (float)h)};
	/* The shader subtracts this from uv, so a positive offset moves the shadow towards larger
	   coordinates: 10 pixels on a width of 200 is 0.05. */
	float offset[2] = {offset_x / (float)w, offset_y / (float)h};
	float rgb[3] = {color->r, color->g, color->b};
	/* Decoding comes before the multiplication by alpha because the curve is not linear: 0.5 at
	   alpha 0.5 gives 0.107, while decoding 0.25 would give 0.051. */
	if (pass->linear) {
		for (int i = 0; i < 3; i++) {
			rgb[i] = decode(rgb[i], pass->sdr_transfer_function);
		}
	}
	float premultiplied[4] = {rgb[0] * color->a, rgb[1] * color->a, rgb[2] * color->a,
		color->a};
	float texels[2] = {(float)dw, (float)dh};
	fx_effect_shader_bind_uniform_data(vertical, "shadow_nearest", FX_EFFECT_UNIFORM_BOOL, 1,
			&nearest, sizeof(nearest));
	fx_effect_shader_bind_uniform_data(vertical, "shadow_step", FX_EFFECT_UNIFORM_VEC2, 1,
			vstep, sizeof(vstep));
	fx_effect_shader_bind_uniform_data(vertical, "shadow_offset", FX_EFFECT_UNIFORM_VEC2, 1,
			offset, sizeof(offset));
	fx_effect_shader_bind_uniform_data(vertical, "shadow_color", FX_EFFECT_UNIFORM_VEC4, 1,
			premultiplied, sizeof(premultiplied));
	fx_effect_shader_bind_uniform_data(vertical, "shadow_texels", FX_EFFECT_UNIFORM_VEC2, 1,
			texels, sizeof(texels));
	struct fx_texture *mask = fx_get_texture(captured);
	/* The mask sits on unit 1, and unit 0 is made active again before the draw. */
	glActiveTexture(GL_TEXTURE1);
	fx_texture_flush_upload(mask);
	glBindTexture(mask->target, mask->tex);
	struct fx_effect_uniform *mask_uniform = fx_effect_shader_uniform(vertical, "shadow_mask");
	if (mask_uniform != NULL) {
		glUniform1i(mask_uniform->location, 1);
	}
	glActiveTexture(GL_TEXTURE0);

	/* Scales the reduced blur back up to the node's size. The clip applies here and not in the
	   first pass, whose result is an intermediate that the kernel must be able to read beyond the
	   clip. */
	struct fx_effect_draw shadow = {
		.input = blurred,
		.shader = vertical,
		.parameters = &kZero,
		.dst = {0, 0, w, h},
		.sample = {0, 0, dw, dh},
		.node = {0, 0, w, h},
		.clip = clip,
		.blend = true,
		.track = true,
	};
	fx_pass_draw_effect(pass, &shadow);

	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	wlr_texture_destroy(blurred);
	wlr_texture_destroy(captured);
	return true;
}
