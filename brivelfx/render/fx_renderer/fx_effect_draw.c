/*
 * Draws of user effect shaders: binding their inputs, audio, progress, shape and pointer uniforms.
 */

#include <drm_fourcc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_texture.h"
#include "util/matrix.h"

// Stands in when a draw has no audio. The static array is all zeros, so the bands read as silence
// and entry 64, the ready value, is 0.
static const float kNoAudio[FX_EFFECT_AUDIO_VALUES];

// The filter belongs to the bound texture object, not to the unit, so the texture must be bound on
// the active unit before this is called.
static void set_filter(GLenum target, GLint filter) {
	glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
}

// The upload is flushed before the bind, so whatever the flush binds, the unit ends up holding
// this texture. The filter is set on each bind because an earlier draw may have left another one
// on the same texture.
static void bind_texture_unit(GLenum unit, struct wlr_texture *wlr_texture, GLint filter) {
	struct fx_texture *texture = fx_get_texture(wlr_texture);
	glActiveTexture(unit);
	fx_texture_flush_upload(texture);
	glBindTexture(texture->target, texture->tex);
	set_filter(texture->target, filter);
}

/* Bytes of 64 audio levels, each clamped to 0..1. */
static void audio_bytes(const float *levels, uint8_t out[64]) {
	for (int i = 0; i < 64; i++) {
		float v = levels[i];
		v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
		// Rounds to the nearest step: 0.5 gives 127.5 and becomes 128, 1.0 becomes 255.
		out[i] = (uint8_t)lroundf(v * 255.0f);
	}
}

// Puts the 64 levels on unit 3 as a 64x1 luminance texture. The texture lives in the pass's
// offscreen buffers and is reused by later draws, so without those buffers the effect is marked
// failed and false is returned.
static bool bind_audio(struct fx_render_pass *pass, const float *audio) {
	struct fx_offscreen_buffers *buffers = pass->offscreen_buffers;
	if (buffers == NULL) {
		pass->effect_failed = true;
		return false;
	}
	uint8_t bytes[64];
	audio_bytes(audio, bytes);
	glActiveTexture(GL_TEXTURE3);
	if (buffers->audio_texture == 0) {
		glGenTextures(1, &buffers->audio_texture);
		glBindTexture(GL_TEXTURE_2D, buffers->audio_texture);
		// Nearest filtering and clamped edges make each lookup return one stored level, with no
		// blend of neighbouring bands.
		set_filter(GL_TEXTURE_2D, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 64, 1, 0, GL_LUMINANCE,
				GL_UNSIGNED_BYTE, bytes);
		// Keeps the bytes now in the texture, so that the next call can tell whether an upload is
		// needed.
		memcpy(buffers->audio_bands, bytes, sizeof(bytes));
	} else {
		glBindTexture(GL_TEXTURE_2D, buffers->audio_texture);
		// The rounded bytes are compared, not the floats, so tiny changes cost no upload: 0.500
		// and 0.501 both round to 128. The copy must be updated along with the texture, or a later
		// change back would be missed.
		if (memcmp(buffers->audio_bands, bytes, sizeof(bytes)) != 0) {
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 1, GL_LUMINANCE,
					GL_UNSIGNED_BYTE, bytes);
			memcpy(buffers->audio_bands, bytes, sizeof(bytes));
		}
	}
	return true;
}

// Builds the matrix that takes a coordinate through inverse first and then from the unit square
// into the sample box, as fractions of the texture. With x 20 and width 100 in a 200 pixel wide
// texture, 0 maps to 0.1 and 1 to 0.6. Texture sizes must not be zero.
static void sample_matrix(const struct wlr_box *sample, int tex_width, int tex_height,
		const float inverse[9], float out[9]) {
	float m[9];
	wlr_matrix_identity(m);
	wlr_matrix_translate(m, (float)sample->x / (float)tex_width,
			(float)sample->y / (float)tex_height);
	wlr_matrix_scale(m, (float)sample->width / (float)tex_width,
			(float)sample->height / (float)tex_height);
	wlr_matrix_multiply(out, m, inverse);
}

// Compares the sizes by width plus height: a 400x200 dst over a 200x100 node is 600 / 300 = 2.0.
// An empty box on either side gives 1.0, which avoids a division by zero.
static float ratio_of(const struct wlr_box *dst, const struct wlr_box *node) {
	int dst_sum = dst->width + dst->height;
	int node_sum = node->width + node->height;
	return dst_sum > 0 && node_sum > 0 ? (float)dst_sum / (float)node_sum : 1.0f;
}

/* Audio levels on unit 3, when the program reads them; false: no offscreen buffers. */
static bool bind_effect_audio(struct fx_render_pass *pass, struct fx_effect_shader *shader,
		const float *audio) {
	// A negative location means the program does not use the uniform. Such a shader skips the
	// texture, and so does not fail in a pass without offscreen buffers.
	if (shader->audio_bands >= 0) {
		if (!bind_audio(pass, audio)) {
			return false;
		}
		glUniform1i(shader->audio_bands, 3);
	}
	// The ready value follows the 64 bands, so audio must hold at least 65 floats. It is bound
	// even when the bands are not read.
	fx_effect_shader_bind_uniform_data(shader, "brivel_audio_ready", FX_EFFECT_UNIFORM_FLOAT, 1,
			&audio[64], sizeof(float));
	return true;
}

// Unit 0 takes the input. Unit 2 takes the pass's incoming texture if the program reads one, or
// the input again when the pass has none, so that the sampler has something defined to read.
static void bind_effect_input(struct fx_render_pass *pass, struct fx_effect_shader *shader,
		const struct fx_effect_draw *draw, GLint filter) {
	bind_texture_unit(GL_TEXTURE0, draw->input, filter);
	glUniform1i(shader->texture, 0);
	if (shader->incoming_texture >= 0) {
		bind_texture_unit(GL_TEXTURE2,
				pass->incoming_texture != NULL ? pass->incoming_texture :
								 draw->input,
				filter);
		glUniform1i(shader->incoming_texture, 2);
	}
}

static void bind_effect_progress(struct fx_effect_shader *shader,
		const struct fx_animation_parameters *parameters, const struct fx_effect_draw *draw,
		float s) {
	// GL ignores a uniform location of -1, so uniforms the program does not use need no check
	// here.
	glUniform1f(shader->progress, parameters->progress);
	glUniform1f(shader->linear_progress, parameters->linear_progress);
	glUniform1f(shader->direction, parameters->direction);
	const struct wlr_box *node = &draw->node;
	// The size is divided by the scale: a node 300 pixels wide at scale 1.5 is passed as 200.
	glUniform2f(shader->size, (float)node->width / s, (float)node->height / s);
	// The expansion is passed as a fraction of each node side, so 10 on a 200 pixel width is 0.05.
	// An empty side gives 0 instead of a division by zero.
	glUniform2f(shader->expand,
			node->width > 0 ? (float)draw->expand / (float)node->width : 0.0f,
			node->height > 0 ? (float)draw->expand / (float)node->height : 0.0f);
}

// Passes the hole as x, y, width and height in fractions of the node box, and its radii divided by
// the scale. A program keeps its uniform values between draws, so a draw without a hole uploads
// zeros to clear those of an earlier one.
static void bind_border_hole(struct fx_effect_shader *shader, const struct fx_effect_draw *draw,
		float s) {
	const struct wlr_box *node = &draw->node;
	float hole[4] = {0};
	float radii[4] = {0};
	if (draw->hole != NULL) {
		const struct wlr_box *h = &draw->hole->box;
		if (node->width > 0) {
			hole[0] = (float)h->x / (float)node->width;
			hole[2] = (float)h->width / (float)node->width;
		}
		if (node->height > 0) {
			hole[1] = (float)h->y / (float)node->height;
			hole[3] = (float)h->height / (float)node->height;
		}
		for (int i = 0; i < 4; i++) {
			radii[i] = draw->hole->radii[i] / s;
		}
	}
	fx_effect_shader_bind_uniform_data(shader, "brivel_border_hole", FX_EFFECT_UNIFORM_VEC4, 1,
			hole, sizeof(hole));
	fx_effect_shader_bind_uniform_data(shader, "brivel_border_radius", FX_EFFECT_UNIFORM_VEC4,
			1, radii, sizeof(radii));
}

// Radii are divided by the scale, like the size uniform, so both reach the shader in the same
// unit. Without radii, zeros replace the values of an earlier draw.
static void bind_corner_radius(struct fx_effect_shader *shader, const struct fx_effect_draw *draw,
		float s) {
	float radii[4] = {0};
	if (draw->corner_radii != NULL) {
		for (int i = 0; i < 4; i++) {
			radii[i] = draw->corner_radii[i] / s;
		}
	}
	fx_effect_shader_bind_uniform_data(shader, "brivel_corner_radius", FX_EFFECT_UNIFORM_VEC4,
			1, radii, sizeof(radii));
}

// The position goes to the shader as given, with no division by the scale. Without a pointer it is
// 0, 0.
static void bind_pointer(struct fx_effect_shader *shader, const struct fx_effect_draw *draw) {
	float pointer[2] = {0};
	if (draw->pointer != NULL) {
		pointer[0] = draw->pointer[0];
		pointer[1] = draw->pointer[1];
	}
	fx_effect_shader_bind_uniform_data(shader, "brivel_pointer", FX_EFFECT_UNIFORM_VEC2, 1,
			pointer, sizeof(pointer));
	if (draw->pointer_path != NULL && draw->pointer_path->count > 0) {
		// Caps the number of vec4 points at FX_POINTER_PATH_POINTS, whatever count the path
		// reports.
		uint32_t count = draw->pointer_path->count < FX_POINTER_PATH_POINTS ?
				draw->pointer_path->count :
				FX_POINTER_PATH_POINTS;
		fx_effect_shader_bind_uniform_data(shader, "brivel_pointer_path",
				FX_EFFECT_UNIFORM_VEC4, count, draw->pointer_path->points,
				sizeof(draw->pointer_path->points));
	}
}

/* The named uniforms of the shader's kind. */
static void bind_kind_uniforms(struct fx_effect_shader *shader, const struct fx_effect_draw *draw,
		float s) {
	if (shader->kind == FX_EFFECT_KIND_BORDER) {
		bind_border_hole(shader, draw, s);
	}
	// Window and cursor shaders share the corner radii; border shaders get the radii of their hole
	// instead.
	if (shader->kind == FX_EFFECT_KIND_WINDOW || shader->kind == FX_EFFECT_KIND_CURSOR) {
		bind_corner_radius(shader, draw, s);
	}
	if (shader->kind == FX_EFFECT_KIND_CURSOR) {
		bind_pointer(shader, draw);
	}
}

// The scale uniform also follows how much the node is stretched on the target. At s = 2, a 400x300
// node drawn into 200x150 gives 2 * 350 / 700 = 1.0.
static void bind_effect_scale(struct fx_effect_shader *shader,
		const struct fx_animation_parameters *parameters, const struct fx_effect_draw *draw,
		float s) {
	const struct wlr_box *node = &draw->node;
	float scale = s;
	if (draw->dst.width + draw->dst.height > 0 && node->width + node->height > 0) {
		scale *= ratio_of(&draw->dst, node);
	}
	glUniform1f(shader->scale, scale);
	glUniform4fv(shader->random_seed, 1, parameters->random_seed);
}

/* Texture and sample matrices, with the previous frame on unit 1 when the program reads it. */
static void bind_effect_sampling(struct fx_effect_shader *shader, const struct fx_effect_draw *draw,
		GLint filter) {
	float v[9], w[9], matrix[9];
	struct wlr_fbox unit = {0, 0, 1, 1};
	fx_pass_texture_matrix(&unit, (enum wl_output_transform)draw->transform, v);
	// tex_proj carries the transform itself, while both sample matrices start with its inverse. A
	// coordinate already put through tex_proj thus has the transform undone before it is mapped
	// into a sample box.
	matrix_invert(w, v);
	glUniformMatrix3fv(shader->tex_proj, 1, GL_FALSE, v);
	sample_matrix(&draw->sample, draw->input->width, draw->input->height, w, matrix);
	glUniformMatrix3fv(shader->sample_matrix, 1, GL_FALSE, matrix);

	if (shader->previous_texture >= 0) {
		// Texture and box are switched together, because a box only makes sense in the pixels of
		// its own texture. With no previous frame the shader reads its current input as the
		// previous one.
		bool have_previous = draw->previous != NULL && draw->previous_box != NULL;
		struct wlr_texture *previous = have_previous ? draw->previous : draw->input;
		bind_texture_unit(GL_TEXTURE1, previous, filter);
		glUniform1i(shader->previous_texture, 1);
		const struct wlr_box *box = have_previous ? draw->previous_box : &draw->sample;
		sample_matrix(box, previous->width, previous->height, w, matrix);
		glUniformMatrix3fv(shader->previous_sample_matrix, 1, GL_FALSE, matrix);
	}
}

// Empties the 2D binding of the four units an effect draw can use, so that a history buffer is not
// still bound for sampling when a later draw renders into it. Unit 0 is left active.
static void unbind_effect_units(void) {
	static const GLenum kUnits[] = {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE0, GL_TEXTURE1};
	for (size_t i = 0; i < sizeof(kUnits) / sizeof(kUnits[0]); i++) {
		glActiveTexture(kUnits[i]);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	glActiveTexture(GL_TEXTURE0);
}

// Draws one effect into the target bound at the time; dst and clip are in that target's
// coordinates. If the audio cannot be bound, it returns with nothing drawn and the pass marked as
// failed.
void fx_pass_draw_effect(struct fx_render_pass *pass, const struct fx_effect_draw *draw) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_effect_shader *shader = draw->shader;
	const struct fx_animation_parameters *parameters = draw->parameters;
	static const struct fx_animation_parameters kZero = {0};
	// Missing parameters become zeros. Their scale of 0 is then replaced by 1 below.
	if (parameters == NULL) {
		parameters = &kZero;
	}
	push_fx_debug(renderer);
	// The program must be current before any uniform is set, since glUniform calls write to the
	// program in use.
	glUseProgram(shader->program);
	fx_effect_shader_bind_parameters(shader, parameters);
	if (!bind_effect_audio(pass, shader, draw->audio != NULL ? draw->audio : kNoAudio)) {
		pop_fx_debug(renderer);
		return;
	}

	// A linear pass may sample half-float textures, which GLES2 can filter linearly only with an
	// extension. Without half_float_textures such a pass therefore uses nearest.
	GLint filter = pass->linear && !renderer->exts.half_float_textures ? GL_NEAREST : GL_LINEAR;
	bind_effect_input(pass, shader, draw, filter);
	// The binding helpers divide by s, so a zero or negative scale is replaced by 1.
	float s = parameters->scale > 0.0f ? parameters->scale : 1.0f;
	bind_effect_progress(shader, parameters, draw, s);
	bind_kind_uniforms(shader, draw, s);
	bind_effect_scale(shader, parameters, draw, s);
	bind_effect_sampling(shader, draw, filter);

	float proj[9];
	fx_pass_box_projection(pass, &draw->dst, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);

	fx_pass_set_blend(draw->blend);
	// The shader's colour is taken as premultiplied by alpha. A source of 0.25 at alpha 0.5 gives
	// 0.25 + 0.5 * the target. This has an effect only when blending is on.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_STENCIL_TEST);
	// Set for draws that go straight to the pass target and cleared for those into a history
	// buffer, whose coordinates are not those of the pass.
	if (draw->track) {
		fx_pass_track(pass, &draw->dst, draw->clip);
	}

	fx_pass_render_region(&draw->dst, draw->clip, shader->pos);
	unbind_effect_units();
	// Blending is turned back on whatever draw->blend was, so that a replacing draw does not
	// switch it off for what follows.
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
}

/* History */

struct fx_history_commit {
	struct wl_list link; /* fx_render_pass.history_commits */
	// NULL once the entry was freed, reset or moved to another renderer. The commit then stays in
	// the pass's list and is freed without effect.
	struct fx_animation_history_entry *entry;
	// The buffer, 0 or 1, that becomes current if the pass is submitted successfully.
	uint32_t index;
};

// Dropping the buffers also clears valid, because current would otherwise point at a slot without
// a frame.
static void entry_drop_buffers(struct fx_animation_history_entry *entry) {
	for (int i = 0; i < 2; i++) {
		fx_framebuffer_drop_slot(&entry->buffers[i]);
	}
	entry->valid = false;
}

// Cuts the link between entry and commit on both sides. The commit belongs to the pass, which
// frees it in fx_render_pass_finish_history, so it must not keep a pointer to an entry that may be
// gone by then.
static void entry_forget_pending(struct fx_animation_history_entry *entry) {
	if (entry->pending != NULL) {
		entry->pending->entry = NULL;
		entry->pending = NULL;
	}
}

static void entry_free(struct fx_animation_history_entry *entry) {
	entry_forget_pending(entry);
	entry_drop_buffers(entry);
	wl_list_remove(&entry->output_destroy.link);
	// After the renderer was destroyed this listener is already off its list and renderer is NULL.
	// Removing it a second time would follow cleared links.
	if (entry->renderer != NULL) {
		wl_list_remove(&entry->renderer_destroy.link);
	}
	wl_list_remove(&entry->link);
	free(entry);
}

// Entries are looked up by their output pointer, so they must not outlive the output: a new one at
// the same address could match an old frame.
static void entry_handle_output_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct fx_animation_history_entry *entry = wl_container_of(listener, entry, output_destroy);
	entry_free(entry);
}

// Keeps the entry in its history, with its output and role, but without buffers. history_entry_of
// attaches it to the next renderer that draws with it.
static void entry_handle_renderer_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct fx_animation_history_entry *entry =
			wl_container_of(listener, entry, renderer_destroy);
	entry_forget_pending(entry);
	// The renderer frees its framebuffers itself.
	entry->buffers[0] = entry->buffers[1] = NULL;
	entry->valid = false;
	entry->failed = false;
	// The link is removed before renderer becomes NULL, as a NULL renderer tells entry_free and
	// history_entry_reattach that no listener is left to remove.
	wl_list_remove(&entry->renderer_destroy.link);
	entry->renderer = NULL;
}

// Any listener on an earlier renderer must be removed before this call, since adding a link that
// is still in a list corrupts that list.
static void entry_attach(struct fx_animation_history_entry *entry, struct fx_renderer *renderer) {
	entry->renderer = renderer;
	entry->renderer_destroy.notify = entry_handle_renderer_destroy;
	wl_signal_add(&renderer->wlr_renderer.events.destroy, &entry->renderer_destroy);
}

void fx_animation_history_init(struct fx_animation_history *history) {
	wl_list_init(&history->entries);
}

void fx_animation_history_finish(struct fx_animation_history *history) {
	// A zero-filled history that was never initialised has no list to walk, so finishing it does
	// nothing.
	if (history->entries.next == NULL) {
		return;
	}
	struct fx_animation_history_entry *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &history->entries, link) {
		entry_free(entry);
	}
	wl_list_init(&history->entries);
}

// Finishing leaves an empty, initialised list, so the history can be used again at once.
void fx_animation_history_reset(struct fx_animation_history *history) {
	fx_animation_history_finish(history);
}

// Frees the entries of one role, on one output or, with a NULL output, on all of them. The list
// must already be initialised. Entries are freed during the walk, hence the safe iterator.
void fx_animation_history_reset_role(struct fx_animation_history *history,
		struct wlr_output *output, int role) {
	struct fx_animation_history_entry *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &history->entries, link) {
		if (entry->role == role && (output == NULL || entry->output == output)) {
			entry_free(entry);
		}
	}
}

// Frees what dst holds, then relinks the entries of src. They stay at the same address, so their
// destroy listeners and pending commits remain correct.
void fx_animation_history_move(struct fx_animation_history *dst, struct fx_animation_history *src) {
	fx_animation_history_finish(dst);
	wl_list_init(&dst->entries);
	wl_list_insert_list(&dst->entries, &src->entries);
	// The head of src still points at the moved entries and must be reset, or finishing src would
	// free entries that now belong to dst.
	wl_list_init(&src->entries);
}

// New entries are made only after this search finds nothing, so output and role name at most one
// entry in a history.
static struct fx_animation_history_entry *find_entry(struct fx_animation_history *history,
		struct wlr_output *output, int role) {
	struct fx_animation_history_entry *entry;
	wl_list_for_each(entry, &history->entries, link) {
		if (entry->output == output && entry->role == role) {
			return entry;
		}
	}
	return NULL;
}

// Settles the recordings of a pass once its submit is known. On success the newly drawn buffer
// becomes current. On failure current and valid stay as they were, so the next frame still reads
// the last good one.
void fx_render_pass_finish_history(struct fx_render_pass *pass, bool ok) {
	struct fx_history_commit *commit, *tmp;
	wl_list_for_each_safe(commit, tmp, &pass->history_commits, link) {
		struct fx_animation_history_entry *entry = commit->entry;
		if (entry != NULL) {
			// Cleared in both cases, because the commit is freed below and the next recording must
			// register a new one.
			entry->pending = NULL;
			if (ok) {
				entry->current = commit->index;
				entry->valid = true;
			}
		}
		wl_list_remove(&commit->link);
		free(commit);
	}
}

// History is kept either in half floats or in 8 bits with alpha. Any other effect format falls
// back to the 8-bit one, as the buffer needs alpha to be blended onto the target later.
static uint32_t history_format(struct fx_render_pass *pass) {
	return fx_pass_effect_format(pass, true) == DRM_FORMAT_ABGR16161616F ?
			DRM_FORMAT_ABGR16161616F :
			DRM_FORMAT_ABGR8888;
}

static bool register_commit(struct fx_render_pass *pass, struct fx_animation_history_entry *entry,
		uint32_t index) {
	// A second recording of an entry that is still pending reuses its commit, so the entry has one
	// commit and the last index counts.
	if (entry->pending != NULL) {
		entry->pending->index = index;
		return true;
	}
	struct fx_history_commit *commit = calloc(1, sizeof(*commit));
	if (commit == NULL) {
		return false;
	}
	commit->entry = entry;
	commit->index = index;
	entry->pending = commit;
	// Inserting after the last element appends, which keeps the commits in the order they were
	// registered.
	wl_list_insert(pass->history_commits.prev, &commit->link);
	return true;
}

// Draws the effect straight onto the pass target, with nothing recorded. It serves effects without
// history and is the fallback when the history buffer cannot be used.
static void direct_draw(struct fx_render_pass *pass, const struct fx_render_effect_options *effect,
		struct fx_effect_draw *draw) {
	draw->dst = effect->dst_box;
	draw->clip = effect->clip;
	draw->blend = !effect->replace;
	draw->track = true;
	fx_pass_draw_effect(pass, draw);
	if (effect->light != NULL) {
		fx_pass_emit_light(pass, effect, draw);
	}
}

/* An entry made by another renderer keeps its key and starts again on this one. */
static void history_entry_reattach(struct fx_animation_history_entry *entry,
		struct fx_renderer *renderer) {
	// The pending commit names a buffer of the old renderer, which is about to be dropped, so it
	// must not make that slot current.
	entry_forget_pending(entry);
	if (entry->renderer != NULL) {
		entry_drop_buffers(entry);
		wl_list_remove(&entry->renderer_destroy.link);
	}
	entry->valid = false;
	entry->failed = false;
	entry_attach(entry, renderer);
}

// Returns NULL when out of memory, and the effect is then drawn without history. The zeroed entry
// is not valid and has no buffers, so its first recording goes into buffer 0.
static struct fx_animation_history_entry *history_entry_create(
		const struct fx_render_effect_options *effect, struct fx_renderer *renderer,
		uint32_t format) {
	struct fx_animation_history_entry *entry = calloc(1, sizeof(*entry));
	if (entry == NULL) {
		return NULL;
	}
	entry->output = effect->history_output;
	entry->role = effect->history_role;
	entry->format = format;
	entry->transform = effect->transform;
	entry->output_destroy.notify = entry_handle_output_destroy;
	wl_signal_add(&effect->history_output->events.destroy, &entry->output_destroy);
	entry_attach(entry, renderer);
	wl_list_insert(&effect->history->entries, &entry->link);
	return entry;
}

/* The history entry of the effect's output and role, made when it records; NULL: none. */
static struct fx_animation_history_entry *history_entry_of(struct fx_renderer *renderer,
		const struct fx_render_effect_options *effect, uint32_t format) {
	// A shader that does not read the previous frame gets no entry, even when asked to record,
	// which saves it two buffers.
	if (!fx_effect_shader_reads(effect->shader, "brivel_previous_texture") ||
			effect->history == NULL || effect->history_output == NULL) {
		return NULL;
	}
	struct fx_animation_history_entry *entry =
			find_entry(effect->history, effect->history_output, effect->history_role);
	if (entry != NULL && entry->renderer != renderer) {
		history_entry_reattach(entry, renderer);
	}
	if (entry == NULL && effect->record_history) {
		entry = history_entry_create(effect, renderer, format);
	}
	return entry;
}

/* A draw that records starts the entry again in its format and transform; one that
 * only reads uses the entry only when it is valid and matches them. */
static struct fx_animation_history_entry *history_entry_match(
		struct fx_animation_history_entry *entry,
		const struct fx_render_effect_options *effect, uint32_t format) {
	// Only the local pointer is dropped here. The entry itself stays as it is for a later draw
	// that matches it.
	if (entry != NULL && !effect->record_history &&
			(!entry->valid || entry->format != format ||
					entry->transform != effect->transform)) {
		entry = NULL;
	}
	// The old frames have the wrong format or orientation, so they are discarded before the new
	// values are stored. Clearing failed allows another attempt at allocation with the new format.
	if (entry != NULL && effect->record_history &&
			(entry->format != format || entry->transform != effect->transform)) {
		entry_forget_pending(entry);
		entry_drop_buffers(entry);
		entry->format = format;
		entry->transform = effect->transform;
		entry->failed = false;
	}
	return entry;
}

/* The texture of the entry's current buffer, or NULL; the caller destroys it. */
static struct wlr_texture *history_previous_frame(struct fx_renderer *renderer,
		struct fx_animation_history_entry *entry, struct wlr_box *previous_box) {
	if (entry == NULL || !entry->valid || entry->buffers[entry->current] == NULL) {
		return NULL;
	}
	struct fx_framebuffer *fb = entry->buffers[entry->current];
	struct wlr_texture *previous = fx_texture_from_framebuffer(renderer, fb, fb->buffer);
	// A texture with another target is given up, and the draw then uses its input as the previous
	// frame.
	if (previous != NULL && fx_get_texture(previous)->target != GL_TEXTURE_2D) {
		wlr_texture_destroy(previous);
		previous = NULL;
	}
	// The box covers the whole texture in its own pixels, so a previous frame of another size is
	// still sampled from edge to edge.
	if (previous != NULL) {
		*previous_box = (struct wlr_box){0, 0, previous->width, previous->height};
	}
	return previous;
}

// An earlier allocation failure keeps the entry from recording, so the allocation is not retried
// each frame. Changing the format, transform or renderer clears it.
static bool history_can_record(struct fx_render_pass *pass,
		const struct fx_animation_history_entry *entry,
		const struct fx_render_effect_options *effect) {
	return entry != NULL && effect->record_history && !entry->failed &&
			!wlr_box_empty(&effect->dst_box) && pass->offscreen_buffers != NULL &&
			pass->offscreen_buffers->allocator != NULL;
}

/* The effect alone into the history buffer, over the damage within it. */
static void draw_effect_into_history(struct fx_render_pass *pass,
		const struct fx_render_effect_options *effect, struct fx_effect_draw *draw,
		struct fx_framebuffer *target) {
	struct fx_pass_target saved;
	fx_pass_switch_target(pass, target, true, &saved);
	// glClear obeys the scissor, so it is turned off to clear the whole buffer. Otherwise pixels
	// of an older frame would remain outside the area drawn now.
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	pixman_region32_t damage;
	bool have_damage = effect->damage != NULL;
	if (have_damage) {
		// The damage is copied because it is shifted in place and the original belongs to the
		// caller. With dst_box at 100, 50, damage at 120, 60 becomes 20, 10 in the buffer, and
		// anything beyond the buffer is cut off.
		pixman_region32_init(&damage);
		pixman_region32_copy(&damage, effect->damage);
		pixman_region32_translate(&damage, -effect->dst_box.x, -effect->dst_box.y);
		pixman_region32_intersect_rect(&damage, &damage, 0, 0, effect->dst_box.width,
				effect->dst_box.height);
	}
	draw->dst = (struct wlr_box){0, 0, effect->dst_box.width, effect->dst_box.height};
	draw->clip = have_damage ? &damage : NULL;
	// The buffer holds the effect's own pixels with their alpha. Blending with the target is left
	// to draw_history_buffer.
	draw->blend = false;
	draw->track = false;
	fx_pass_draw_effect(pass, draw);
	// Freed only after the draw, as draw->clip points at this region.
	if (have_damage) {
		pixman_region32_fini(&damage);
	}
	fx_pass_restore_target(pass, &saved);
}

// Puts the recorded frame onto the pass target, and it is here that replace chooses between
// overwriting and blending. The buffer was made in the size of dst_box, so nearest sampling copies
// pixel for pixel. In a linear pass its values are already linear and are marked so.
static void draw_history_buffer(struct fx_render_pass *pass,
		const struct fx_render_effect_options *effect, struct fx_framebuffer *target) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct wlr_texture *result = fx_texture_from_framebuffer(renderer, target, target->buffer);
	if (result == NULL) {
		pass->effect_failed = true;
		return;
	}
	struct wlr_render_texture_options base = {
		.texture = result,
		.src_box = {0, 0, result->width, result->height},
		.dst_box = effect->dst_box,
		.clip = effect->clip,
		.filter_mode = WLR_SCALE_FILTER_NEAREST,
		.blend_mode = effect->replace ? WLR_RENDER_BLEND_MODE_NONE :
						WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
		.transfer_function = pass->linear ? WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR : 0,
	};
	struct fx_render_texture_options texture_options = fx_render_texture_options_default(&base);
	fx_render_pass_add_texture(pass, &texture_options);
	wlr_texture_destroy(result);
}

/* Draws through the entry's next buffer, which a successful submit makes current;
 * false, with nothing drawn, when that buffer or its commit cannot be had. */
static bool composite_through_history(struct fx_render_pass *pass,
		const struct fx_render_effect_options *effect, struct fx_effect_draw *draw,
		struct fx_animation_history_entry *entry, uint32_t format) {
	struct fx_renderer *renderer = pass_renderer(pass);
	// Switches between the two buffers, because the current one is being sampled as the previous
	// frame and cannot also be the target. With current at 0 this picks 1, and with 1 it picks 0.
	// An entry without a valid frame starts at 0.
	uint32_t index = entry->valid ? entry->current ^ 1 : 0;
	bool failed = false;
	fx_framebuffer_get_or_create_custom(renderer, pass->offscreen_buffers->allocator,
			effect->dst_box.width, effect->dst_box.height, format,
			&entry->buffers[index], &failed);
	// Making a buffer can leave another framebuffer bound. The target is bound again before the
	// failure check, as the caller then draws directly onto it.
	fx_pass_rebind_target(pass);
	if (failed || entry->buffers[index] == NULL) {
		pass->effect_failed = true;
		entry->failed = true;
		return false;
	}
	// Registered before anything is drawn, so a false return leaves the target untouched for the
	// direct draw. Running out of memory here does not mark the entry as failed, so a later pass
	// tries again.
	if (!register_commit(pass, entry, index)) {
		pass->effect_failed = true;
		return false;
	}

	struct fx_framebuffer *target = entry->buffers[index];
	draw_effect_into_history(pass, effect, draw, target);
	draw_history_buffer(pass, effect, target);
	if (effect->light != NULL) {
		// Drawing into the buffer moved dst to 0, 0, so it is set back to the place on the pass
		// target before the light is emitted.
		draw->dst = effect->dst_box;
		fx_pass_emit_light(pass, effect, draw);
	}
	return true;
}

// Draws one effect from an input texture, with the previous frame if there is one, and records the
// result when asked to and able. The caller keeps ownership of input.
void fx_pass_effect_composite(struct fx_render_pass *pass,
		const struct fx_render_effect_options *options, struct wlr_texture *input,
		const struct wlr_box *sample_box) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_render_effect_options effect = *options;
	struct fx_effect_hole hole;
	if (effect.hole != NULL) {
		hole = *effect.hole;
		// The hole is moved by the expansion in a local copy, so the caller's options stay
		// unchanged and can be used again. A hole at x 4 with an expansion of 10 ends up at 14.
		hole.box.x += effect.expand;
		hole.box.y += effect.expand;
		effect.hole = &hole;
	}
	// A shader's program belongs to the renderer that made it, so one from another renderer is
	// refused and nothing is drawn.
	if (effect.shader == NULL || effect.shader->renderer != renderer) {
		pass->effect_failed = true;
		return;
	}

	struct fx_effect_draw draw = {
		.input = input,
		.shader = effect.shader,
		.parameters = effect.parameters,
		.sample = *sample_box,
		.node = effect.node_box,
		.expand = effect.expand,
		.hole = effect.hole,
		.corner_radii = effect.corner_radii,
		.pointer = effect.pointer,
		.pointer_path = effect.pointer_path,
		.audio = effect.audio,
		.transform = effect.transform,
	};

	uint32_t format = history_format(pass);
	struct fx_animation_history_entry *entry = history_entry_of(renderer, &effect, format);
	entry = history_entry_match(entry, &effect, format);
	struct wlr_box previous_box = {0};
	struct wlr_texture *previous = history_previous_frame(renderer, entry, &previous_box);
	draw.previous = previous;
	draw.previous_box = previous != NULL ? &previous_box : NULL;

	// The tests run in order, and composite_through_history returns false only with nothing drawn,
	// so the effect reaches the target by exactly one of the two ways.
	if (!history_can_record(pass, entry, &effect) ||
			!composite_through_history(pass, &effect, &draw, entry, format)) {
		direct_draw(pass, &effect, &draw);
	}
	// The texture is released last, since either way of drawing may sample it.
	if (previous != NULL) {
		wlr_texture_destroy(previous);
	}
}

// Applies an effect to what the pass has already drawn. The target cannot be sampled while it is
// drawn to, so the part under the effect is copied first and the copy becomes the input.
void fx_render_pass_effect_in_place(struct fx_render_pass *pass,
		const struct fx_render_effect_options *options) {
	if (pass->offscreen_buffers == NULL) {
		return;
	}
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_render_effect_options effect = *options;
	effect.expand = 0;
	// The copy already contains the target's content, so the result replaces it. Blending would
	// add that content a second time.
	effect.replace = true;

	struct wlr_box target = {0, 0, pass->buffer->buffer->width, pass->buffer->buffer->height};
	struct wlr_box box;
	// An effect that lies fully outside the target has nothing to read or change, which is not a
	// failure.
	if (!wlr_box_intersection(&box, &effect.dst_box, &target)) {
		return;
	}

	struct fx_effect_group *group = fx_pass_current_group(pass);
	// Starts as failed without an allocator, so a copy buffer left from earlier is not used in
	// that case.
	bool failed = pass->offscreen_buffers->allocator == NULL;
	fx_framebuffer_get_or_create_custom(renderer, pass->offscreen_buffers->allocator,
			target.width, target.height, fx_pass_effect_format(pass, true),
			&group->in_place_copy, &failed);
	fx_pass_rebind_target(pass);
	bool ok = !failed && group->in_place_copy != NULL;
	if (ok) {
		pixman_region32_t region;
		// The copy buffer has the size of the whole target, but only the visible part of the
		// effect's box is read into it.
		pixman_region32_init_rect(&region, box.x, box.y, box.width, box.height);
		ok = fx_render_pass_read_to_buffer(pass, &region, group->in_place_copy,
				pass->buffer);
		pixman_region32_fini(&region);
	}
	struct wlr_texture *copy = ok ? fx_texture_from_framebuffer(renderer, group->in_place_copy,
							group->in_place_copy->buffer) :
					NULL;
	// Nothing has been drawn at this point, so the content stays on the target without the effect.
	// The flag on the renderer limits the log to one message.
	if (copy == NULL) {
		pass->effect_failed = true;
		fx_pass_rebind_target(pass);
		if (!renderer->in_place_warned) {
			renderer->in_place_warned = true;
			wlr_log(WLR_ERROR,
					"Cannot copy the target for an in-place effect; "
					"drawing it without the effect");
		}
		return;
	}
	// The copy uses the target's coordinates, so the same box says where to sample and where to
	// draw.
	fx_pass_effect_composite(pass, &effect, copy, &effect.dst_box);
	wlr_texture_destroy(copy);
}

// Stores the frame, with its effects, in a capture buffer attached to the output buffer. The
// result is returned and also kept in effect_capture_saved on the pass.
bool fx_render_pass_save_effect_capture(struct fx_render_pass *pass) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_framebuffer *output_buffer = pass->output_buffer;
	// A reader still holding the last frame's capture (a texture of it)
	// keeps that frame: the new one goes into a buffer of its own.
	if (output_buffer->effect_capture != NULL &&
			output_buffer->effect_capture->buffer->n_locks > 0) {
		fx_framebuffer_release_effect_capture(output_buffer);
	}
	// Prefers the allocator of the offscreen buffers and falls back to the renderer's own. With
	// neither, the capture fails.
	struct wlr_allocator *allocator = pass->offscreen_buffers != NULL &&
					pass->offscreen_buffers->allocator != NULL ?
			pass->offscreen_buffers->allocator :
			renderer->allocator;
	bool ok = allocator != NULL && !renderer->fail_effect_capture;
	if (ok) {
		bool failed = false;
		fx_framebuffer_get_or_create_custom(renderer, allocator,
				output_buffer->buffer->width, output_buffer->buffer->height,
				output_buffer->drm_format, &output_buffer->effect_capture, &failed);
		ok = !failed && output_buffer->effect_capture != NULL;
		if (ok) {
			// The owner is set on each save, because the call above may have put a new buffer in
			// the slot.
			output_buffer->effect_capture->effect_capture_owner = output_buffer;
		}
	}
	if (ok) {
		struct fx_framebuffer *capture = output_buffer->effect_capture;
		// The source depends on the pass: a linear pass copies its blend buffer if the output
		// buffer asks for it, and otherwise runs the output transform, which needs a drawn region
		// that is not empty. A pass that is not linear copies its buffer with the same transfer
		// function on both sides.
		if (pass->linear && output_buffer->capture_from_blend) {
			/* Captures of this buffer are SDR copies of the blend buffer. */
			struct fx_framebuffer *blend = pass->offscreen != NULL ?
					pass->offscreen->blend :
					output_buffer->blend;
			ok = blend != NULL &&
					fx_framebuffer_copy(capture, blend,
							WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR,
							pass->sdr_transfer_function);
		} else if (pass->linear) {
			/* Encoded for the output, as the display frame will be. */
			ok = pixman_region32_not_empty(&pass->drawn_region) &&
					fx_render_pass_apply_output_transform_to(pass, capture);
		} else {
			ok = fx_framebuffer_copy(capture, pass->buffer,
					WLR_COLOR_TRANSFER_FUNCTION_SRGB,
					WLR_COLOR_TRANSFER_FUNCTION_SRGB);
		}
	}
	// Runs on success and failure alike, so that drawing after the capture goes to the pass target
	// again.
	fx_pass_rebind_target(pass);
	pass->effect_capture_saved = ok;
	if (!ok && !renderer->effect_capture_warned) {
		renderer->effect_capture_warned = true;
		wlr_log(WLR_ERROR,
				"Cannot save an effect capture; captures and display show frames "
				"without in-place effects");
	}
	return ok;
}
