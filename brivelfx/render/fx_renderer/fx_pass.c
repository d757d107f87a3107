/*
 * The render pass: begin and submit, the output's colour transform and LUT, blending buffers and
 * GPU reset checks.
 */

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <drm_fourcc.h>
#include <errno.h>
#include <linux/dma-buf.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#include <wlr/render/drm_syncobj.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "fx_shadow_cache.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/color.h"
#include "render/egl.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/fx_texture.h"
#include "util/matrix.h"
#include "util/time.h"

// Runs a render pass from fx_begin_buffer_pass to render_pass_submit. With a colour transform,
// draws land in linear light in an FP16 blend buffer, and submit encodes the drawn region into the
// target; without one they go straight to the target. The blend buffer belongs to the
// fx_offscreen_buffers the caller passes, else to the target framebuffer, and the shared one
// carries a validity flag and a generation number from pass to pass. Submit encodes, synchronises
// with the consumer, updates that state, then releases what the pass held and frees it.
static const struct wlr_render_pass_impl render_pass_impl;

struct fx_render_pass *fx_get_render_pass(struct wlr_render_pass *wlr_pass) {
	// The typed NULL only tells wl_container_of the type. Nothing checks the origin, so wlr_pass
	// must be the base of an fx_render_pass.
	return wl_container_of(wlr_pass, (struct fx_render_pass *)NULL, base);
}

struct fx_render_texture_options fx_render_texture_options_default(
		const struct wlr_render_texture_options *base) {
	// Fields outside base are zeroed by the initialiser, so draws that come through the plain
	// wlroots interface carry no extra options.
	return (struct fx_render_texture_options){.base = *base};
}

struct fx_render_rect_options fx_render_rect_options_default(
		const struct wlr_render_rect_options *base) {
	return (struct fx_render_rect_options){.base = *base};
}

/* Colour transforms */

static void output_lut_handle_destroy(struct wlr_addon *addon) {
	struct fx_output_lut *lut = wl_container_of(addon, lut, addon);
	fx_output_lut_destroy(lut);
}

static const struct wlr_addon_interface output_lut_addon_impl = {
	.name = "fx_output_lut",
	.destroy = output_lut_handle_destroy,
};

// Reached from the addon when the colour transform goes away, or called directly. The list link
// and the addon are removed first, so neither the renderer nor the transform can find the LUT once
// it is freed.
void fx_output_lut_destroy(struct fx_output_lut *lut) {
	wl_list_remove(&lut->link);
	wlr_addon_finish(&lut->addon);

	struct fx_renderer *renderer = lut->renderer;
	struct egl_saved_context prev_ctx = {0};
	if (wlr_egl_make_current(renderer->egl, &prev_ctx)) {
		glDeleteTextures(1, &lut->tex);
		wlr_egl_restore_context(&prev_ctx);
	} else {
		wlr_log(WLR_ERROR, "Failed to activate EGL context while destroying output LUT");
	}
	free(lut);
}

// Returns the cached LUT texture for this transform and renderer, uploading it on first use. The
// addon's owner is the renderer, so two renderers sharing a transform each get their own texture.
// Needs the renderer's context current; NULL means an unsupported size, a failed allocation or a
// GL error.
static struct fx_output_lut *get_output_lut(struct fx_renderer *renderer,
		struct wlr_color_transform *tr) {
	struct wlr_addon *addon = wlr_addon_find(&tr->addons, renderer, &output_lut_addon_impl);
	if (addon != NULL) {
		struct fx_output_lut *lut = wl_container_of(addon, lut, addon);
		return lut;
	}

	struct wlr_color_transform_lut_3x1d *lut_tr = color_transform_lut_3x1d_from_base(tr);
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	// Besides the GL limit, the last bound keeps the byte count of 6 * dim within a signed 32-bit
	// int: 6 * 357913941 = 2147483646.
	if (lut_tr->dim == 0 || lut_tr->dim > (size_t)max_size || lut_tr->dim > 357913941) {
		wlr_log(WLR_ERROR, "Unsupported color transform LUT size %zu", lut_tr->dim);
		return NULL;
	}

	size_t values = 3 * lut_tr->dim;
	uint8_t *data = malloc(values * 2);
	if (data == NULL) {
		return NULL;
	}
	// Splits each 16-bit entry over two 8-bit channels, high byte in luminance and low byte in
	// alpha: 0x1234 becomes 0x12 and 0x34.
	for (size_t i = 0; i < values; i++) {
		data[2 * i] = (uint8_t)(lut_tr->lut_3x1d[i] >> 8);
		data[2 * i + 1] = (uint8_t)(lut_tr->lut_3x1d[i] & 0xFF);
	}

	// Old errors must be drained, or the check after the upload would blame this texture for them
	// and drop it.
	while (glGetError() != GL_NO_ERROR) {
		/* clear earlier errors */
	}
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	// Filtering has to stay nearest: interpolating the high and low bytes separately would give
	// wrong 16-bit values.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	// Rows are 2 * dim bytes with no padding. With dim 33 a row is 66 bytes, and the default
	// alignment of 4 would make GL step 68 and read past the end of data.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, (GLsizei)lut_tr->dim, 3, 0,
			GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, data);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glBindTexture(GL_TEXTURE_2D, 0);
	free(data);
	if (glGetError() != GL_NO_ERROR) {
		glDeleteTextures(1, &tex);
		return NULL;
	}

	struct fx_output_lut *lut = calloc(1, sizeof(*lut));
	if (lut == NULL) {
		glDeleteTextures(1, &tex);
		return NULL;
	}
	lut->renderer = renderer;
	lut->tex = tex;
	lut->dim = (float)lut_tr->dim;
	wlr_addon_init(&lut->addon, &tr->addons, renderer, &output_lut_addon_impl);
	wl_list_insert(&renderer->output_luts, &lut->link);
	return lut;
}

// What a transform flattens to: at most one matrix, one inverse EOTF and one LUT, applied in that
// order.
struct collected_transform {
	bool has_matrix;
	float matrix[9];
	bool has_inverse_eotf;
	enum wlr_color_transfer_function inverse_eotf;
	struct wlr_color_transform *lut;
};

// Walks pipelines recursively with one shared out, so the order rule also holds across nested
// pipelines. A matrix followed by an inverse EOTF is accepted; the reverse is refused, because the
// matrix case finds has_inverse_eotf set. On false, out may be partly filled and must not be used.
static bool collect_transform(struct collected_transform *out, struct wlr_color_transform *tr) {
	switch (tr->type) {
	case COLOR_TRANSFORM_PIPELINE:;
		struct wlr_color_transform_pipeline *pipeline =
				color_transform_pipeline_from_base(tr);
		for (size_t i = 0; i < pipeline->len; i++) {
			if (!collect_transform(out, pipeline->transforms[i])) {
				return false;
			}
		}
		return true;
	case COLOR_TRANSFORM_MATRIX:
		if (out->has_matrix || out->has_inverse_eotf || out->lut != NULL) {
			return false;
		}
		out->has_matrix = true;
		memcpy(out->matrix, color_transform_matrix_from_base(tr)->matrix,
				sizeof(out->matrix));
		return true;
	case COLOR_TRANSFORM_INVERSE_EOTF:
		if (out->has_inverse_eotf || out->lut != NULL) {
			return false;
		}
		out->has_inverse_eotf = true;
		out->inverse_eotf =
				wlr_color_transform_inverse_eotf_from_base(tr)->transfer_function;
		return true;
	case COLOR_TRANSFORM_LUT_3X1D:
		if (out->lut != NULL || color_transform_lut_3x1d_from_base(tr)->dim == 0) {
			return false;
		}
		// Borrowed, with no reference taken here; the pass references the whole transform later,
		// in init_pass_state.
		out->lut = tr;
		return true;
	case COLOR_TRANSFORM_LCMS2:
		return false;
	}
	return false;
}

static void log_unsupported_transform(void) {
	static bool logged = false;
	static struct timespec last;
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// At most one message about every five seconds, since a failing output would otherwise log on
	// each frame: after one at second 100, the next can come at second 105.
	if (logged && now.tv_sec - last.tv_sec < 5) {
		return;
	}
	logged = true;
	last = now;
	wlr_log(WLR_ERROR, "Unsupported output color transform");
}

/* Linear light */

static float srgb_decode(float x) {
	return x <= 0.04045f ? x / 12.92f : powf((x + 0.055f) / 1.055f, 2.4f);
}

struct wlr_render_color fx_pass_working_color(const struct fx_render_pass *pass,
		const struct wlr_render_color *color) {
	if (!pass->linear) {
		return *color;
	}
	// Avoids dividing by zero; a fully transparent colour becomes all zero, whatever its channels
	// held.
	if (color->a == 0.0f) {
		return (struct wlr_render_color){0};
	}
	// The transfer curve applies to straight colour, so alpha is divided out and multiplied back
	// afterwards. With gamma 2.2, red 0.25 at alpha 0.5 gives 0.5, decodes to about 0.218 and
	// returns as about 0.109.
	float channels[3] = {color->r / color->a, color->g / color->a, color->b / color->a};
	for (int i = 0; i < 3; i++) {
		// powf gives NaN for a negative base with a fractional exponent, so negatives are clamped.
		// Values above 1 are let through.
		float x = channels[i] < 0.0f ? 0.0f : channels[i];
		channels[i] = pass->sdr_transfer_function == WLR_COLOR_TRANSFER_FUNCTION_GAMMA22 ?
				powf(x, 2.2f) :
				srgb_decode(x);
	}
	return (struct wlr_render_color){
		.r = channels[0] * color->a,
		.g = channels[1] * color->a,
		.b = channels[2] * color->a,
		.a = color->a,
	};
}

/* Pass begin and submit */

static void reset_framebuffer(struct fx_framebuffer *buffer,
		struct fx_offscreen_buffers *offscreen) {
	buffer->capture_from_blend = false;
	buffer->sdr_capture_valid = false;
	buffer->effect_capture_valid = false;
	buffer->last_scene_output = NULL;
	buffer->capture_protected = false;
	buffer->blend_generation = 0;
	buffer->offscreen = offscreen;
}

// True when the context was reset, after telling listeners through the lost event.
// report_gpu_reset is a one-shot request to report an unknown reset without asking GL.
static bool check_gpu_reset(struct fx_renderer *renderer) {
	GLenum status = GL_NO_ERROR;
	if (renderer->report_gpu_reset) {
		renderer->report_gpu_reset = false;
		status = GL_UNKNOWN_CONTEXT_RESET_KHR;
	} else if (renderer->procs.glGetGraphicsResetStatusKHR != NULL) {
		status = renderer->procs.glGetGraphicsResetStatusKHR();
	}
	if (status == GL_NO_ERROR) {
		return false;
	}
	const char *reason;
	switch (status) {
	case GL_GUILTY_CONTEXT_RESET_KHR:
		reason = "guilty";
		break;
	case GL_INNOCENT_CONTEXT_RESET_KHR:
		reason = "innocent";
		break;
	case GL_UNKNOWN_CONTEXT_RESET_KHR:
		reason = "unknown";
		break;
	default:
		reason = "<invalid>";
		break;
	}
	wlr_log(WLR_ERROR, "GPU reset (%s)", reason);
	// Listeners may tear things down in response, so nothing after this line reads the renderer,
	// and fx_begin_buffer_pass returns at once.
	wl_signal_emit_mutable(&renderer->wlr_renderer.events.lost, NULL);
	return true;
}

// Gets an FP16 buffer of the target's size, from the shared record if there is one, else from the
// target itself. pass->sdr_transfer_function must be set before the call, as it decides whether
// shared contents can be kept.
static struct fx_framebuffer *make_blend_buffer(struct fx_render_pass *pass,
		struct fx_framebuffer *target, struct fx_offscreen_buffers *offscreen) {
	struct fx_renderer *renderer = target->renderer;
	int width = target->buffer->width;
	int height = target->buffer->height;
	bool failed = false;

	if (offscreen != NULL) {
		struct fx_framebuffer *blend = offscreen->blend;
		// Old pixels are reusable only if size, format and SDR encoding all match and the last
		// submit succeeded. A switch from sRGB to gamma 2.2 therefore discards them, because they
		// were decoded with the other curve.
		bool keep = blend != NULL && blend->buffer->width == width &&
				blend->buffer->height == height &&
				blend->drm_format == DRM_FORMAT_ABGR16161616F &&
				offscreen->blend_valid &&
				offscreen->blend_sdr_transfer_function ==
						pass->sdr_transfer_function;
		if (!keep) {
			// Submit checks this flag and refuses a pass that did not draw over every pixel, since
			// the rest of the buffer holds nothing usable.
			pass->blend_needs_full_init = true;
			offscreen->blend_valid = false;
			offscreen->sdr_capture_generation = 0;
		}
		if (offscreen->allocator == NULL) {
			wlr_log(WLR_ERROR, "No allocator available for FP16 blend buffer");
			return NULL;
		}
		fx_framebuffer_get_or_create_custom(renderer, offscreen->allocator, width, height,
				DRM_FORMAT_ABGR16161616F, &offscreen->blend, &failed);
		if (failed || offscreen->blend == NULL) {
			return NULL;
		}
		offscreen->blend_sdr_transfer_function = pass->sdr_transfer_function;
		return offscreen->blend;
	}

	if (renderer->allocator == NULL) {
		wlr_log(WLR_ERROR, "No allocator available for FP16 blend buffer");
		return NULL;
	}
	fx_framebuffer_get_or_create_custom(renderer, renderer->allocator, width, height,
			DRM_FORMAT_ABGR16161616F, &target->blend, &failed);
	if (failed || target->blend == NULL) {
		return NULL;
	}
	// Link back to the framebuffer that keeps this private blend buffer in its own slot.
	target->blend->blend_owner = target;
	return target->blend;
}

/* The SDR encoding a linear pass assumes for its colours and textures: the
 * caller's under PQ, else the one the transform encodes to (gamma 2.2 or sRGB). */
static uint32_t linear_sdr_transfer_function(uint32_t inverse_eotf,
		uint32_t sdr_transfer_function) {
	if (inverse_eotf == WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ) {
		return sdr_transfer_function;
	}
	return inverse_eotf == WLR_COLOR_TRANSFER_FUNCTION_GAMMA22 ?
			WLR_COLOR_TRANSFER_FUNCTION_GAMMA22 :
			WLR_COLOR_TRANSFER_FUNCTION_SRGB;
}

/* A pass through a colour transform draws in linear light into the FP16 blend
 * buffer and encodes into the target at submit; false when the transform is
 * not supported or its buffers cannot be had. */
static bool setup_linear_pass(struct fx_render_pass *pass, struct fx_framebuffer *buffer,
		struct wlr_color_transform *color_transform, struct fx_offscreen_buffers *offscreen,
		uint32_t sdr_transfer_function) {
	struct collected_transform collected = {0};
	if (!collect_transform(&collected, color_transform)) {
		log_unsupported_transform();
		return false;
	}
	// A transform without an inverse EOTF, such as a lone LUT, counts as EXT_LINEAR, for which
	// linear_sdr_transfer_function picks sRGB.
	uint32_t inverse_eotf = collected.has_inverse_eotf ? collected.inverse_eotf :
							     WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR;
	sdr_transfer_function = linear_sdr_transfer_function(inverse_eotf, sdr_transfer_function);
	pass->sdr_transfer_function = sdr_transfer_function;

	struct fx_framebuffer *blend = make_blend_buffer(pass, buffer, offscreen);
	if (blend == NULL) {
		return false;
	}

	if (collected.lut != NULL) {
		struct fx_output_lut *lut = get_output_lut(buffer->renderer, collected.lut);
		if (lut == NULL) {
			return false;
		}
		pass->lut_texture = lut->tex;
		pass->lut_dim = lut->dim;
	}

	pass->buffer = blend;
	pass->output_buffer = buffer;
	pass->linear = true;
	pass->offscreen = offscreen;
	pass->inverse_eotf = inverse_eotf;
	if (collected.has_matrix) {
		for (int row = 0; row < 3; row++) {
			for (int col = 0; col < 3; col++) {
				// Turns the row-major matrix into the column-major layout GL reads, as GLES2 does
				// not allow glUniformMatrix3fv to transpose. The entry at row 0, column 2 moves
				// from index 2 to index 6.
				pass->output_matrix[col * 3 + row] =
						collected.matrix[row * 3 + col];
			}
		}
	} else {
		wlr_matrix_identity(pass->output_matrix);
	}
	buffer->sdr_transfer_function = sdr_transfer_function;
	return true;
}

/* Without a colour transform the pass draws straight into its target, in sRGB. */
static void setup_direct_pass(struct fx_render_pass *pass, struct fx_framebuffer *buffer) {
	pass->buffer = buffer;
	pass->output_buffer = buffer;
	pass->sdr_transfer_function = WLR_COLOR_TRANSFER_FUNCTION_SRGB;
	pass->inverse_eotf = WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR;
	wlr_matrix_identity(pass->output_matrix);
	buffer->sdr_transfer_function = WLR_COLOR_TRANSFER_FUNCTION_SRGB;
}

/* What the pass holds until its submit: the target's buffer, the timer, the
 * context to restore, the timeline to signal and its regions and lists. */
static void init_pass_state(struct fx_render_pass *pass, struct fx_framebuffer *buffer,
		struct egl_saved_context *prev_ctx, struct fx_render_timer *timer,
		struct wlr_drm_syncobj_timeline *signal_timeline, uint64_t signal_point,
		struct wlr_color_transform *color_transform) {
	wlr_render_pass_init(&pass->base, &render_pass_impl);
	wlr_buffer_lock(buffer->buffer);
	pass->timer = timer;
	pass->prev_ctx = *prev_ctx;
	if (signal_timeline != NULL) {
		pass->signal_timeline = wlr_drm_syncobj_timeline_ref(signal_timeline);
		pass->signal_point = signal_point;
	}
	if (color_transform != NULL) {
		// Holding the transform also keeps its LUT addon alive, and pass->lut_texture is just a
		// bare texture name taken from there.
		pass->color_transform = wlr_color_transform_ref(color_transform);
	}
	pixman_region32_init(&pass->drawn_region);
	pixman_region32_init(&pass->saved_pixels_region);
	wl_list_init(&pass->history_commits);
}

/* Binds the draw target with the pass's viewport and blend function. */
static void bind_pass_target(struct fx_render_pass *pass, struct fx_renderer *renderer,
		GLuint fbo) {
	int width = pass->buffer->buffer->width;
	int height = pass->buffer->buffer->height;
	matrix_projection(pass->projection, width, height, WL_OUTPUT_TRANSFORM_FLIPPED_180);

	push_fx_debug(renderer);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glViewport(0, 0, width, height);
	glEnable(GL_BLEND);
	// Colours are premultiplied, hence GL_ONE as the source factor.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_SCISSOR_TEST);
	pop_fx_debug(renderer);
}

// The renderer's context must already be current. The pass is set up, then the framebuffer object
// is obtained, and only then are locks and references taken, so the error paths need no more than
// free(pass). On NULL, prev_ctx has not been restored and that is left to the caller.
struct fx_render_pass *fx_begin_buffer_pass(struct fx_framebuffer *buffer,
		struct egl_saved_context *prev_ctx, struct fx_render_timer *timer,
		struct wlr_drm_syncobj_timeline *signal_timeline, uint64_t signal_point,
		struct wlr_color_transform *color_transform, struct fx_offscreen_buffers *offscreen,
		uint32_t sdr_transfer_function) {
	struct fx_renderer *renderer = buffer->renderer;
	reset_framebuffer(buffer, offscreen);

	if (check_gpu_reset(renderer)) {
		return NULL;
	}

	struct fx_render_pass *pass = calloc(1, sizeof(*pass));
	if (pass == NULL) {
		return NULL;
	}

	if (color_transform != NULL) {
		if (!setup_linear_pass(pass, buffer, color_transform, offscreen,
				    sdr_transfer_function)) {
			free(pass);
			return NULL;
		}
	} else {
		setup_direct_pass(pass, buffer);
	}

	// For a linear pass this is the blend buffer, not the target; the target is not bound until
	// the output transform runs.
	GLuint fbo = fx_framebuffer_get_fbo(pass->buffer);
	if (fbo == 0) {
		free(pass);
		return NULL;
	}

	init_pass_state(pass, buffer, prev_ctx, timer, signal_timeline, signal_point,
			color_transform);
	bind_pass_target(pass, renderer, fbo);
	return pass;
}

// Mirrors the choice made in make_blend_buffer. May be NULL, which the caller checks.
static struct fx_framebuffer *linear_blend_buffer(struct fx_render_pass *pass) {
	return pass->offscreen != NULL ? pass->offscreen->blend : pass->output_buffer->blend;
}

// Draws the blend buffer through the output shader into target, limited to the drawn region, so
// pixels outside it keep their contents. target may differ from the pass's own output. False means
// nothing was drawn. Blending is put back at the end, but not the viewport or the stencil test.
bool fx_render_pass_apply_output_transform_to(struct fx_render_pass *pass,
		struct fx_framebuffer *target) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct output_shader *shader = fx_renderer_program(renderer, FX_PROGRAM_OUTPUT);
	struct fx_framebuffer *blend = linear_blend_buffer(pass);
	if (shader == NULL || blend == NULL) {
		return false;
	}
	struct wlr_texture *wlr_texture =
			fx_texture_from_framebuffer(renderer, blend, blend->buffer);
	if (wlr_texture == NULL) {
		return false;
	}
	struct fx_texture *texture = fx_get_texture(wlr_texture);

	int width = target->buffer->width;
	int height = target->buffer->height;
	if (fx_framebuffer_bind(target) == 0) {
		wlr_texture_destroy(wlr_texture);
		return false;
	}
	glViewport(0, 0, width, height);
	// The encoded pixels must replace those in the target; blending them would mix in the old
	// frame a second time.
	glDisable(GL_BLEND);
	glDisable(GL_STENCIL_TEST);

	glUseProgram(shader->program);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex);
	// Source and destination pixels match one to one, so no filtering is wanted.
	glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glUniform1i(shader->tex, 0);
	glUniformMatrix3fv(shader->color_matrix, 1, GL_FALSE, pass->output_matrix);
	glUniform1i(shader->inverse_eotf, (GLint)pass->inverse_eotf);
	glUniform1i(shader->has_lut, pass->lut_texture != 0);
	glUniform1f(shader->lut_dim, pass->lut_dim);
	if (pass->lut_texture != 0) {
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, pass->lut_texture);
		glUniform1i(shader->lut, 1);
		glActiveTexture(GL_TEXTURE0);
	}

	float projection[9], proj[9], tex_proj[9];
	matrix_projection(projection, width, height, WL_OUTPUT_TRANSFORM_FLIPPED_180);
	// Scales the unit quad to the full target and then projects it. The identity tex_proj maps the
	// same quad onto the whole blend texture.
	wlr_matrix_identity(proj);
	wlr_matrix_scale(proj, width, height);
	wlr_matrix_multiply(proj, projection, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniformMatrix3fv(shader->tex_proj, 1, GL_FALSE, tex_proj);

	struct wlr_box box = {0, 0, width, height};
	fx_pass_render_region(&box, &pass->drawn_region, shader->pos);

	if (pass->lut_texture != 0) {
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, 0);
		glActiveTexture(GL_TEXTURE0);
	}
	glBindTexture(texture->target, 0);
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	wlr_texture_destroy(wlr_texture);
	return true;
}

static bool render_pass_apply_output_transform(struct fx_render_pass *pass) {
	// A direct pass has already drawn into its target, and a linear pass that drew nothing leaves
	// the target as it was; both count as success.
	if (!pass->linear || !pixman_region32_not_empty(&pass->drawn_region)) {
		return true;
	}
	return fx_render_pass_apply_output_transform_to(pass, pass->output_buffer);
}

#ifndef DMA_BUF_IOCTL_IMPORT_SYNC_FILE
// Fallback for kernel headers without this ioctl. Field order and sizes are kernel ABI and must
// not change.
struct dma_buf_import_sync_file {
	__u32 flags;
	__s32 fd;
};
#define DMA_BUF_IOCTL_IMPORT_SYNC_FILE _IOW(DMA_BUF_BASE, 3, struct dma_buf_import_sync_file)
#endif

// Attaches the fence to the dmabuf as a write fence, so that readers relying on implicit sync wait
// for the rendering. Interrupted calls are retried; the caller keeps ownership of both
// descriptors.
static bool dmabuf_import_sync_file(int dmabuf_fd, int sync_file_fd) {
	struct dma_buf_import_sync_file data = {
		.flags = DMA_BUF_SYNC_WRITE,
		.fd = sync_file_fd,
	};
	int ret;
	do {
		ret = ioctl(dmabuf_fd, DMA_BUF_IOCTL_IMPORT_SYNC_FILE, &data);
	} while (ret != 0 && (errno == EINTR || errno == EAGAIN));
	if (ret != 0) {
		wlr_log(WLR_DEBUG, "DMA_BUF_IOCTL_IMPORT_SYNC_FILE failed: %s", strerror(errno));
		return false;
	}
	return true;
}

// Exports a fence for the GL work issued so far and imports it at the pass's signal point. It must
// run after the output transform, or the point could signal before the encoded pixels are written.
static bool signal_timeline(struct fx_render_pass *pass) {
	struct wlr_egl *egl = pass_renderer(pass)->egl;
	EGLSyncKHR sync = wlr_egl_create_sync(egl, -1);
	if (sync == EGL_NO_SYNC_KHR) {
		return false;
	}
	int sync_file_fd = wlr_egl_dup_fence_fd(egl, sync);
	wlr_egl_destroy_sync(egl, sync);
	if (sync_file_fd < 0) {
		return false;
	}
	bool ok = wlr_drm_syncobj_timeline_import_sync_file(pass->signal_timeline,
			pass->signal_point, sync_file_fd);
	// The import leaves the descriptor with us, so it is closed on success and failure alike.
	close(sync_file_fd);
	return ok;
}

// Makes the target fit for a consumer that knows no explicit fences: the fence goes into each
// dmabuf plane, or the CPU waits when that cannot be done.
static void implicit_sync(struct fx_render_pass *pass) {
	struct wlr_egl *egl = pass_renderer(pass)->egl;
	pass_renderer(pass)->implicit_syncs++;
	EGLSyncKHR sync = wlr_egl_create_sync(egl, -1);
	if (sync == EGL_NO_SYNC_KHR) {
		glFinish();
	}
	// The fence descriptor can be exported only once the commands up to it are flushed. The later
	// client wait passes no flush flag and relies on this as well.
	glFlush();
	if (sync == EGL_NO_SYNC_KHR) {
		return;
	}

	bool fallback = true;
	struct wlr_dmabuf_attributes dmabuf = {0};
	if (wlr_buffer_get_dmabuf(pass->output_buffer->buffer, &dmabuf)) {
		int sync_file_fd = wlr_egl_dup_fence_fd(egl, sync);
		if (sync_file_fd >= 0) {
			fallback = false;
			for (int i = 0; i < dmabuf.n_planes; i++) {
				if (!dmabuf_import_sync_file(dmabuf.fd[i], sync_file_fd)) {
					// One plane without the fence is enough to need the wait: with two planes
					// where the second import fails, the first alone does not protect the reader.
					fallback = true;
					break;
				}
			}
			close(sync_file_fd);
		}
	}

	// On NVIDIA the wait happens even when all imports succeeded.
	if (!fallback && !egl->is_nvidia) {
		wlr_egl_destroy_sync(egl, sync);
		return;
	}

	/* The consumer cannot wait for the GPU: wait here. */
	if (egl->eglClientWaitSyncKHR != NULL) {
		EGLint ret = egl->eglClientWaitSyncKHR(egl->display, sync, 0, EGL_FOREVER_KHR);
		if (ret != EGL_CONDITION_SATISFIED_KHR) {
			glFinish();
		}
	} else {
		glFinish();
	}
	wlr_egl_destroy_sync(egl, sync);
}

// True only if region contains the entire width by height box. For 1920x1080, a region missing a
// single row yields PIXMAN_REGION_PART and so false.
static bool region_covers(const pixman_region32_t *region, int width, int height) {
	pixman_box32_t box = {0, 0, width, height};
	return pixman_region32_contains_rectangle((pixman_region32_t *)region, &box) ==
			PIXMAN_REGION_IN;
}

// Frees the pass whatever the outcome, so the caller must not use it afterwards. Failures jump to
// the cleanup at the end, which also marks the shared blend buffer invalid, so the next pass on it
// must redraw everything.
static bool render_pass_submit(struct wlr_render_pass *wlr_pass) {
	struct fx_render_pass *pass = fx_get_render_pass(wlr_pass);
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_framebuffer *target = pass->output_buffer;
	struct fx_offscreen_buffers *shared = pass->linear ? pass->offscreen : NULL;
	struct fx_render_timer *timer = pass->timer;
	bool ok = true;

	push_fx_debug(renderer);

	// glGetError reports errors from any earlier GL work, so fx_render_pass_drain_gl_errors serves
	// to clear the old ones before the work being checked.
	if (pass->check_effects && (pass->effect_failed || glGetError() != GL_NO_ERROR)) {
		ok = false;
		goto out;
	}

	if (shared != NULL && pass->blend_needs_full_init &&
			!region_covers(&pass->drawn_region, target->buffer->width,
					target->buffer->height)) {
		wlr_log(WLR_ERROR, "Shared HDR blend buffer was not fully initialized");
		ok = false;
		goto out;
	}

	if (!render_pass_apply_output_transform(pass)) {
		ok = false;
		goto out;
	}

	if (timer != NULL) {
		GLint64 disjoint;
		// Reading the disjoint flag also clears it, so a later read reports only what happens from
		// here on.
		renderer->procs.glGetInteger64vEXT(GL_GPU_DISJOINT_EXT, &disjoint);
		renderer->procs.glQueryCounterEXT(timer->query, GL_TIMESTAMP_EXT);
		renderer->procs.glGetInteger64vEXT(GL_TIMESTAMP_EXT, &timer->gl_cpu_end);
		clock_gettime(CLOCK_MONOTONIC, &timer->cpu_end);
	}

	// One of four ways to hand over: an explicit timeline point, a fence in the dmabuf, a full
	// glFinish for the NVIDIA workaround on output passes, or a plain flush.
	if (pass->signal_timeline != NULL) {
		if (!signal_timeline(pass)) {
			ok = false;
			goto out;
		}
	} else if (pass->implicit_sync) {
		implicit_sync(pass);
	} else if (pass->output_pass && renderer->nvidia_sync_workaround &&
			renderer->egl->is_nvidia) {
		glFinish();
	} else {
		glFlush();
	}

	if (pass->protected_texture_drawn) {
		ok = false;
		goto out;
	}

	target->effect_capture_valid = pass->effect_capture_saved;
	if (!pass->effect_capture_saved) {
		fx_framebuffer_release_effect_capture(target);
	}

	if (shared != NULL) {
		shared->blend_valid = true;
		if (pixman_region32_not_empty(&pass->drawn_region)) {
			// Wraps from UINT64_MAX to 1 and skips 0, the value reset_framebuffer and failed
			// submits use for no generation. A pass that drew nothing keeps the number, as the
			// contents did not change.
			shared->blend_generation = shared->blend_generation == UINT64_MAX ?
					1 :
					shared->blend_generation + 1;
		}
		target->blend_generation = shared->blend_generation;
	}

out:
	if (!ok) {
		target->effect_capture_valid = false;
		if (!pass->effect_capture_saved) {
			fx_framebuffer_release_effect_capture(target);
		}
		if (shared != NULL) {
			shared->blend_valid = false;
			target->blend_generation = 0;
		}
	}

	if (pass->output_pass) {
		fx_shadow_cache_tick(renderer);
	}
	fx_render_pass_finish_history(pass, ok);
	while (pass->top > 0) {
		// Levels a caller left open are dropped with the pass.
		pass->top--;
		if (pass->level_textures[pass->top] != NULL) {
			wlr_texture_destroy(pass->level_textures[pass->top]);
		}
	}

	// Group 1, used by node captures, is dropped after each pass unless the pass asked to keep it;
	// group 0 stays for reuse.
	if (pass->offscreen_buffers != NULL && !pass->keep_capture_buffers) {
		fx_offscreen_buffers_clear_group(pass->offscreen_buffers);
	}

	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	pop_fx_debug(renderer);
	// Comes after the last GL work and before the pass is freed, since prev_ctx lives inside the
	// pass.
	wlr_egl_restore_context(&pass->prev_ctx);

	wlr_drm_syncobj_timeline_unref(pass->signal_timeline);
	// May drop the last hold on the buffer, so target is not read after this line.
	wlr_buffer_unlock(target->buffer);
	wlr_color_transform_unref(pass->color_transform);
	pixman_region32_fini(&pass->drawn_region);
	pixman_region32_fini(&pass->saved_pixels_region);
	free(pass);
	return ok;
}

static void render_pass_add_texture(struct wlr_render_pass *wlr_pass,
		const struct wlr_render_texture_options *options) {
	struct fx_render_texture_options fx_options = fx_render_texture_options_default(options);
	fx_render_pass_add_texture(fx_get_render_pass(wlr_pass), &fx_options);
}

static void render_pass_add_rect(struct wlr_render_pass *wlr_pass,
		const struct wlr_render_rect_options *options) {
	struct fx_render_rect_options fx_options = fx_render_rect_options_default(options);
	fx_render_pass_add_rect(fx_get_render_pass(wlr_pass), &fx_options);
}

static const struct wlr_render_pass_impl render_pass_impl = {
	.submit = render_pass_submit,
	.add_texture = render_pass_add_texture,
	.add_rect = render_pass_add_rect,
};

// Attaches the output's buffer record to the pass, creating it if needed. A second call logs,
// keeps the first record and still returns true.
bool fx_render_pass_init_offscreen_buffers(struct fx_render_pass *pass, struct wlr_output *output) {
	if (output == NULL) {
		pass->offscreen_buffers = NULL;
		return false;
	}
	if (pass->offscreen_buffers != NULL) {
		wlr_log(WLR_ERROR, "Extra buffers called twice. Ignoring...");
		return true;
	}
	struct fx_offscreen_buffers *buffers = fx_offscreen_buffers_try_get(output);
	if (buffers == NULL) {
		wlr_log(WLR_ERROR, "Failed to get/create effect framebuffers for output: %s",
				output->name);
		return false;
	}
	// A new record starts with a NULL allocator, which make_blend_buffer refuses, so it is filled
	// in from the output here.
	buffers->allocator = output->allocator;
	pass->offscreen_buffers = buffers;
	return true;
}

void fx_render_pass_drain_gl_errors(struct fx_render_pass *pass) {
	(void)pass;
	while (glGetError() != GL_NO_ERROR) {
		/* drain what earlier work left */
	}
}
