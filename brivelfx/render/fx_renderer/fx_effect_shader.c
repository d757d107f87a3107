/*
 * Effect shader programs: made per kind from a user's source, reference-counted, their uniforms
 * cached and bound.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/util/log.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/shaders.h"

/* The interface every effect is written against: names, types and order are fixed. */
// clang-format off
static const char kPreamble[] =
	"precision highp float;\n"
	"#define sin(x) sin(mod((x), 6.283185307179586))\n"
	"#define cos(x) cos(mod((x), 6.283185307179586))\n"
	"varying vec2 v_texcoord;\n"
	"uniform sampler2D brivel_texture;\n"
	"uniform sampler2D brivel_incoming_texture;\n"
	"uniform mat3 brivel_sample_matrix;\n"
	"uniform sampler2D brivel_previous_texture;\n"
	"uniform mat3 brivel_previous_sample_matrix;\n"
	"uniform vec2 brivel_size;\n"
	"uniform float brivel_scale;\n"
	"uniform float brivel_time;\n"
	"uniform sampler2D brivel_audio_bands;\n"
	"uniform float brivel_audio_ready;\n"
	"float brivel_audio_available() { return brivel_audio_ready; }\n"
	"float brivel_audio_entry(float index) {\n"
	"	return texture2D(brivel_audio_bands, vec2((index + 0.5) / 64.0, 0.5)).r;\n"
	"}\n"
	"float brivel_audio_spectrum(float position) {\n"
	"	float p = clamp(position, 0.0, 1.0) * 63.0;\n"
	"	float i = floor(p);\n"
	"	float j = min(i + 1.0, 63.0);\n"
	"	return mix(brivel_audio_entry(i), brivel_audio_entry(j), p - i);\n"
	"}\n"
	"uniform vec2 brivel_expand;\n"
	"uniform vec4 brivel_palette[4];\n"
	"uniform int brivel_palette_count;\n"
	"bool brivel_outside(vec2 uv) {\n"
	"	return uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0;\n"
	"}\n"
	"vec4 brivel_sample(vec2 uv) {\n"
	"	vec2 t = (vec3(uv, 1.0) * brivel_sample_matrix).xy;\n"
	"	if (brivel_outside(uv) || brivel_outside(t)) { return vec4(0.0); }\n"
	"	return texture2D(brivel_texture, t);\n"
	"}\n"
	"vec4 brivel_sample_incoming(vec2 uv) {\n"
	"	vec2 t = (vec3(uv, 1.0) * brivel_sample_matrix).xy;\n"
	"	if (brivel_outside(uv) || brivel_outside(t)) { return vec4(0.0); }\n"
	"	return texture2D(brivel_incoming_texture, t);\n"
	"}\n"
	"vec4 brivel_sample_previous(vec2 uv) {\n"
	"	vec2 t = (vec3(uv, 1.0) * brivel_previous_sample_matrix).xy;\n"
	"	if (brivel_outside(uv) || brivel_outside(t)) { return vec4(0.0); }\n"
	"	return texture2D(brivel_previous_texture, t);\n"
	"}\n"
	"vec4 brivel_palette_at(float t) {\n"
	"	if (brivel_palette_count <= 0) { return vec4(0.0); }\n"
	"	float n = float(brivel_palette_count);\n"
	"	float s = fract(t) * n;\n"
	"	float i = floor(s);\n"
	"	float j = mod(i + 1.0, n);\n"
	"	vec4 a = brivel_palette[0];\n"
	"	vec4 b = brivel_palette[0];\n"
	"	for (int k = 0; k < 4; k++) {\n"
	"		if (k >= brivel_palette_count) { break; }\n"
	"		if (float(k) == i) { a = brivel_palette[k]; }\n"
	"		if (float(k) == j) { b = brivel_palette[k]; }\n"
	"	}\n"
	"	return mix(a, b, s - i);\n"
	"}\n";

// Only the animation kind includes this text, so a source of another kind cannot read these names
// unless it declares them itself.
static const char kAnimationSection[] =
	"uniform float brivel_progress;\n"
	"uniform float brivel_linear_progress;\n"
	"uniform float brivel_direction;\n"
	"uniform vec4 brivel_random_seed;\n"
	"#define brivel_clamped_progress clamp(brivel_progress, 0.0, 1.0)\n";

/* The rounded-box distance shared by the border and mask sections. */
#define ROUNDED_DISTANCE \
	"	float r = p.y < 0.0 ? (p.x < 0.0 ? radii.x : radii.y) :\n" \
	"		(p.x < 0.0 ? radii.w : radii.z);\n" \
	"	r = min(r, min(half_size.x, half_size.y));\n" \
	"	vec2 q = abs(p) - half_size + r;\n" \
	"	return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;\n"

// The hole is given as fractions of the effect's size, origin first. The distance is negative
// inside the hole and positive outside. For size 200x100 and hole 0.1, 0.1, 0.8, 0.8 the half size
// is 80x40, so the centre gives -40 and a point at 0.05, 0.5 with square corners gives 10.
static const char kBorderSection[] =
	"uniform vec4 brivel_border_hole;\n"
	"uniform vec4 brivel_border_radius;\n"
	"float brivel_border_distance(vec2 uv) {\n"
	"	vec4 radii = brivel_border_radius;\n"
	"	vec2 half_size = brivel_border_hole.zw * brivel_size / 2.0;\n"
	"	vec2 p = (uv - brivel_border_hole.xy) * brivel_size - half_size;\n"
	ROUNDED_DISTANCE
	"}\n";

// Uses the same distance for a box that fills the whole effect. The mask is 1 inside, 0 outside
// and 0.5 on the edge; multiplying by the scale keeps the soft edge one unit wide after scaling.
static const char kMaskSection[] =
	"uniform vec4 brivel_corner_radius;\n"
	"float brivel_mask_distance(vec2 uv) {\n"
	"	vec4 radii = brivel_corner_radius;\n"
	"	vec2 half_size = brivel_size / 2.0;\n"
	"	vec2 p = uv * brivel_size - half_size;\n"
	ROUNDED_DISTANCE
	"}\n"
	"float brivel_mask(vec2 uv) {\n"
	"	return 1.0 - smoothstep(-0.5, 0.5, brivel_mask_distance(uv) * brivel_scale);\n"
	"}\n";

// The array lengths here bound what a caller can upload, as fx_effect_shader_bind_uniform_data
// cuts longer data to the size the program reports.
static const char kCursorSection[] =
	"uniform vec2 brivel_pointer;\n"
	"uniform int brivel_pointer_count;\n"
	"uniform vec4 brivel_pointer_history[8];\n"
	"uniform vec4 brivel_pointer_path[64];\n";

// The sections go before the user's source and main after it. Unused sections must be empty
// strings, not NULL, because their lengths are taken with strlen.
struct effect_kind_text {
	const char *name;
	const char *sections[2];
	const char *main;
};

// Indexed by kind, so a new kind needs a row here; a gap below the last row would pass the bounds
// check with NULL strings. The source must define a function named after its kind, which main
// calls. Each main starts with a newline, so a source ending in a line comment cannot swallow it.
// Window and cursor effects show the unchanged input outside the rounded mask.
static const struct effect_kind_text kKinds[] = {
	[FX_EFFECT_KIND_ANIMATION] = {"animation", {kAnimationSection, ""},
		"\nvoid main() { gl_FragColor = animation(v_texcoord); }\n"},
	[FX_EFFECT_KIND_BORDER] = {"border", {kBorderSection, ""},
		"\nvoid main() {\n"
		"	gl_FragColor = border(v_texcoord) *\n"
		"		smoothstep(-0.5, 0.5, brivel_border_distance(v_texcoord) * brivel_scale);\n"
		"}\n"},
	[FX_EFFECT_KIND_WINDOW] = {"window", {kMaskSection, ""},
		"\nvoid main() {\n"
		"	gl_FragColor = mix(brivel_sample(v_texcoord), window(v_texcoord),\n"
		"		brivel_mask(v_texcoord));\n"
		"}\n"},
	[FX_EFFECT_KIND_SCREEN] = {"screen", {"", ""},
		"\nvoid main() { gl_FragColor = screen(v_texcoord); }\n"},
	[FX_EFFECT_KIND_CURSOR] = {"cursor", {kMaskSection, kCursorSection},
		"\nvoid main() {\n"
		"	gl_FragColor = mix(brivel_sample(v_texcoord), cursor(v_texcoord),\n"
		"		brivel_mask(v_texcoord));\n"
		"}\n"},
};
// clang-format on

static const struct effect_kind_text kOtherKind = {"effect", {"", ""}, ""};

// A kind beyond the table gets no sections and no main, so its source has to bring its own main.
static const struct effect_kind_text *kind_text(uint32_t kind) {
	return kind < sizeof(kKinds) / sizeof(kKinds[0]) ? &kKinds[kind] : &kOtherKind;
}

// Holders of references may outlive the renderer, so the struct stays and only its links to the
// renderer are cut. With renderer NULL, the last unref makes no GL calls and leaves the listener
// alone.
static void effect_renderer_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct fx_effect_shader *shader = wl_container_of(listener, shader, renderer_destroy);
	shader->renderer = NULL;
	shader->program = 0;
	wl_list_remove(&shader->renderer_destroy.link);
	wl_list_init(&shader->renderer_destroy.link);
}

// Records the uniforms that are active in the linked program. GLSL compilers drop uniforms that do
// not affect the output, so a name missing here usually means the effect does not use it. Needs a
// current context.
static void cache_uniforms(struct fx_effect_shader *shader) {
	GLint active = 0;
	glGetProgramiv(shader->program, GL_ACTIVE_UNIFORMS, &active);
	for (GLint i = 0; i < active; i++) {
		if (shader->uniform_count == FX_EFFECT_UNIFORM_CACHE) {
			wlr_log(WLR_ERROR,
					"Effect shader '%s' has more than %d active uniforms; "
					"%d are not cached and cannot be set",
					shader->name, FX_EFFECT_UNIFORM_CACHE, active - i);
			return;
		}
		char name[256];
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(shader->program, (GLuint)i, sizeof(name), &length, &size, &type,
				name);
		if (length <= 0) {
			continue;
		}
		// GL reports an array as its first element, such as brivel_palette[0]. Cutting at the
		// bracket lets callers look it up as brivel_palette.
		char *bracket = strchr(name, '[');
		if (bracket != NULL) {
			*bracket = '\0';
		}
		// A name that would not fit with its terminator is skipped rather than shortened, as a
		// shortened one could match a different uniform.
		if (strlen(name) >= FX_EFFECT_UNIFORM_NAME) {
			continue;
		}
		GLint location = glGetUniformLocation(shader->program, name);
		// GL gives -1 for active names that have no location to set, such as built-ins.
		if (location < 0) {
			continue;
		}
		struct fx_effect_uniform *entry = &shader->uniforms[shader->uniform_count++];
		*entry = (struct fx_effect_uniform){.location = location,
			.type = type,
			.size = size};
		memcpy(entry->name, name, strlen(name) + 1);
	}
}

// Assembles, compiles and links a program and returns it with one reference, which the caller
// gives up through fx_effect_shader_unref. NULL comes back for missing arguments, a foreign
// renderer, no context, no memory or a source that does not link. Once the context has been
// switched, each way out restores the previous one.
struct fx_effect_shader *fx_effect_shader_create(struct wlr_renderer *wlr_renderer, uint32_t kind,
		const char *source, const char *name) {
	if (source == NULL || wlr_renderer == NULL || !wlr_renderer_is_fx(wlr_renderer)) {
		return NULL;
	}
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	const struct effect_kind_text *text = kind_text(kind);
	if (name == NULL) {
		name = "";
	}

	struct egl_saved_context saved;
	if (!wlr_egl_make_current(renderer->egl, &saved)) {
		return NULL;
	}

	// Restarts the line count, so compiler messages refer to lines of the user's source and not of
	// the assembled text. The directive must begin a line, which holds because the preamble and
	// the sections end in newlines.
	static const char kLine[] = "#line 1\n";
	size_t length = strlen(kPreamble) + strlen(text->sections[0]) + strlen(text->sections[1]) +
			strlen(kLine) + strlen(source) + strlen(text->main) + 1;
	struct fx_effect_shader *shader = calloc(1, sizeof(*shader));
	char *full = malloc(length);
	if (shader == NULL || full == NULL) {
		free(shader);
		free(full);
		wlr_egl_restore_context(&saved);
		return NULL;
	}
	// The order is fixed by GLSL's rule that names are declared before use: sections read
	// brivel_size from the preamble, the source may use both, and main calls the source's
	// function. The format string must match the six parts counted in length.
	snprintf(full, length, "%s%s%s%s%s%s", kPreamble, text->sections[0], text->sections[1],
			kLine, source, text->main);

	wlr_log(WLR_INFO, "Compiling %s shader: %s", text->name, name);
	GLuint program = link_program(full);
	free(full);
	if (program == 0) {
		wlr_log(WLR_ERROR, "Animation effect '%s' [%s] rejected; using built-in animation",
				name, text->name);
		free(shader);
		wlr_egl_restore_context(&saved);
		return NULL;
	}

	// The listener is added only after linking has succeeded, so the failure paths above can free
	// the struct without unhooking anything.
	shader->renderer = renderer;
	snprintf(shader->name, sizeof(shader->name), "%s", name);
	shader->kind = kind;
	shader->ref_count = 1;
	shader->program = program;
	shader->renderer_destroy.notify = effect_renderer_destroy;
	wl_signal_add(&renderer->wlr_renderer.events.destroy, &shader->renderer_destroy);

	// A name the program does not use gives -1, and GL silently ignores uniform uploads to -1, so
	// uniform fields can be set without checking. The attribute location has no such rule.
	shader->proj = glGetUniformLocation(program, "proj");
	shader->tex_proj = glGetUniformLocation(program, "tex_proj");
	shader->pos = glGetAttribLocation(program, "pos");
	// Pairs each struct field with its uniform name. The loop writes through a GLint pointer at
	// the offset, so a field listed here must be a GLint.
	static const struct {
		size_t offset;
		const char *name;
	} kLocations[] = {
		{offsetof(struct fx_effect_shader, texture), "brivel_texture"},
		{offsetof(struct fx_effect_shader, sample_matrix), "brivel_sample_matrix"},
		{offsetof(struct fx_effect_shader, previous_texture), "brivel_previous_texture"},
		{offsetof(struct fx_effect_shader, previous_sample_matrix),
			"brivel_previous_sample_matrix"},
		{offsetof(struct fx_effect_shader, incoming_texture), "brivel_incoming_texture"},
		{offsetof(struct fx_effect_shader, audio_bands), "brivel_audio_bands"},
		{offsetof(struct fx_effect_shader, progress), "brivel_progress"},
		{offsetof(struct fx_effect_shader, linear_progress), "brivel_linear_progress"},
		{offsetof(struct fx_effect_shader, direction), "brivel_direction"},
		{offsetof(struct fx_effect_shader, random_seed), "brivel_random_seed"},
		{offsetof(struct fx_effect_shader, size), "brivel_size"},
		{offsetof(struct fx_effect_shader, scale), "brivel_scale"},
		{offsetof(struct fx_effect_shader, expand), "brivel_expand"},
	};
	for (size_t i = 0; i < sizeof(kLocations) / sizeof(kLocations[0]); i++) {
		*(GLint *)((char *)shader + kLocations[i].offset) =
				glGetUniformLocation(program, kLocations[i].name);
	}
	// Runs before the previous context is restored, since it queries the program.
	cache_uniforms(shader);

	wlr_egl_restore_context(&saved);
	return shader;
}

// Passes NULL through, so an optional shader can be referenced without a check.
struct fx_effect_shader *fx_effect_shader_ref(struct fx_effect_shader *shader) {
	if (shader != NULL) {
		shader->ref_count++;
	}
	return shader;
}

// The last reference frees the shader; NULL is accepted. If the renderer is still alive, its
// context is made current to delete the program, and the listener is removed so that the destroy
// signal cannot reach freed memory.
void fx_effect_shader_unref(struct fx_effect_shader *shader) {
	if (shader == NULL || --shader->ref_count > 0) {
		return;
	}
	if (shader->renderer != NULL) {
		struct egl_saved_context saved;
		if (wlr_egl_make_current(shader->renderer->egl, &saved)) {
			glDeleteProgram(shader->program);
			wlr_egl_restore_context(&saved);
		}
		wl_list_remove(&shader->renderer_destroy.link);
	}
	free(shader);
}

// Stores what the caller states; the source is not checked against it.
void fx_effect_shader_set_shape_preserving(struct fx_effect_shader *shader, bool preserving) {
	if (shader != NULL) {
		shader->shape_preserving = preserving;
	}
}

uint32_t fx_effect_shader_kind(const struct fx_effect_shader *shader) {
	return shader->kind;
}

// Returns the cached entry, or NULL if the program does not use the name or it was left out of the
// cache. The pointer leads into the shader itself and is valid only as long as the shader is.
struct fx_effect_uniform *fx_effect_shader_uniform(struct fx_effect_shader *shader,
		const char *name) {
	for (uint32_t i = 0; i < shader->uniform_count; i++) {
		if (strcmp(shader->uniforms[i].name, name) == 0) {
			return &shader->uniforms[i];
		}
	}
	return NULL;
}

// The cast only serves the lookup, which changes nothing. A NULL shader reads nothing.
bool fx_effect_shader_reads(const struct fx_effect_shader *shader, const char *name) {
	return shader != NULL &&
			fx_effect_shader_uniform((struct fx_effect_shader *)shader, name) != NULL;
}

// Ties a parameter type to the GL type the program must declare for it, and to the number of
// values per element.
struct uniform_type_row {
	GLenum gl_type;
	uint32_t components;
	bool ints;
};

static const struct uniform_type_row kUniformTypes[] = {
	[FX_EFFECT_UNIFORM_FLOAT] = {GL_FLOAT, 1, false},
	[FX_EFFECT_UNIFORM_VEC2] = {GL_FLOAT_VEC2, 2, false},
	[FX_EFFECT_UNIFORM_VEC3] = {GL_FLOAT_VEC3, 3, false},
	[FX_EFFECT_UNIFORM_VEC4] = {GL_FLOAT_VEC4, 4, false},
	[FX_EFFECT_UNIFORM_INT] = {GL_INT, 1, true},
	[FX_EFFECT_UNIFORM_BOOL] = {GL_BOOL, 1, true},
};

// Uploads values after checking them against the program. glUniform calls act on the program in
// use, so this shader's program must be current. Unknown names are ignored silently, as an effect
// need not use each value offered; a mismatch is logged once per uniform.
void fx_effect_shader_bind_uniform_data(struct fx_effect_shader *shader, const char *name,
		enum fx_effect_uniform_type type, uint32_t count, const void *data,
		size_t data_size) {
	struct fx_effect_uniform *entry = fx_effect_shader_uniform(shader, name);
	if (entry == NULL) {
		return;
	}
	bool known = (uint32_t)type < sizeof(kUniformTypes) / sizeof(kUniformTypes[0]);
	// Checks the type before indexing the table; unknown types fall back to 1, which also avoids a
	// division by zero before they are rejected.
	uint32_t components =
			known && !kUniformTypes[type].ints ? kUniformTypes[type].components : 1;
	// Whole elements that fit in the data at 4 bytes per value: 128 bytes hold 32 values, which
	// makes 10 elements of VEC3 or 8 of VEC4. A larger count is refused, so GL cannot read past
	// the storage.
	size_t capacity = (data_size / 4) / components;
	if (count == 0 || data == NULL || !known || entry->type != kUniformTypes[type].gl_type ||
			capacity < count) {
		if (!entry->warned) {
			entry->warned = true;
			wlr_log(WLR_ERROR,
					"Effect uniform '%s' does not match the program's declaration "
					"or its own storage; ignoring it",
					name);
		}
		return;
	}
	// Uploads the smaller of the two counts: 8 supplied for an array of 4 binds 4. When fewer are
	// supplied, the remaining elements keep their earlier values, because uniforms persist in the
	// program.
	GLsizei n = entry->size < (GLint)count ? entry->size : (GLsizei)count;
	if (entry->size < (GLint)count && !entry->warned) {
		entry->warned = true;
		wlr_log(WLR_INFO,
				"Effect shader '%s': uniform '%s' supplies %u elements, the program "
				"reads %d; binding %d",
				shader->name, name, count, entry->size, entry->size);
	}
	switch (type) {
	case FX_EFFECT_UNIFORM_FLOAT:
		glUniform1fv(entry->location, n, data);
		break;
	case FX_EFFECT_UNIFORM_VEC2:
		glUniform2fv(entry->location, n, data);
		break;
	case FX_EFFECT_UNIFORM_VEC3:
		glUniform3fv(entry->location, n, data);
		break;
	case FX_EFFECT_UNIFORM_VEC4:
		glUniform4fv(entry->location, n, data);
		break;
	// GL has no upload call of its own for booleans; integers are accepted, with zero as false.
	case FX_EFFECT_UNIFORM_INT:
	case FX_EFFECT_UNIFORM_BOOL:
		glUniform1iv(entry->location, n, data);
		break;
	}
}

// The type selects which storage is read, and the size of that whole storage is passed on, so a
// count larger than it can hold is refused there.
void fx_effect_shader_bind_uniform(struct fx_effect_shader *shader,
		const struct fx_effect_uniform_value *value) {
	bool ints = value->type == FX_EFFECT_UNIFORM_INT || value->type == FX_EFFECT_UNIFORM_BOOL;
	fx_effect_shader_bind_uniform_data(shader, value->name, value->type, value->count,
			ints ? (const void *)value->ints : (const void *)value->floats,
			ints ? sizeof(value->ints) : sizeof(value->floats));
}

// Uniforms keep their values between draws, so the palette count and time are set to 0 first;
// otherwise an effect without them would inherit those of the last user of this program. The
// caller's values follow and win when they use the same names.
void fx_effect_shader_bind_parameters(struct fx_effect_shader *shader,
		const struct fx_animation_parameters *parameters) {
	const int32_t no_palette = 0;
	const float no_time = 0.0f;
	fx_effect_shader_bind_uniform_data(shader, "brivel_palette_count", FX_EFFECT_UNIFORM_INT, 1,
			&no_palette, sizeof(no_palette));
	fx_effect_shader_bind_uniform_data(shader, "brivel_time", FX_EFFECT_UNIFORM_FLOAT, 1,
			&no_time, sizeof(no_time));
	// Entries past the fixed array are ignored, however large the stated count is.
	uint32_t count = parameters->uniform_count < FX_EFFECT_PARAMETER_UNIFORMS ?
			parameters->uniform_count :
			FX_EFFECT_PARAMETER_UNIFORMS;
	for (uint32_t i = 0; i < count; i++) {
		fx_effect_shader_bind_uniform(shader, &parameters->uniforms[i]);
	}
}

// Compares only the values that the type and count put in use, so leftovers in the unused storage
// do not matter. Names are compared over the full array, including the bytes after the terminator,
// so equal names also need equal padding.
static bool uniform_values_equal(const struct fx_effect_uniform_value *a,
		const struct fx_effect_uniform_value *b) {
	if (a->type != b->type || a->count != b->count ||
			memcmp(a->name, b->name, sizeof(a->name)) != 0) {
		return false;
	}
	if (a->type == FX_EFFECT_UNIFORM_INT || a->type == FX_EFFECT_UNIFORM_BOOL) {
		uint32_t n = a->count < 4 ? a->count : 4;
		return memcmp(a->ints, b->ints, n * sizeof(int32_t)) == 0;
	}
	uint64_t n = a->count;
	if (a->type >= FX_EFFECT_UNIFORM_VEC2 && a->type <= FX_EFFECT_UNIFORM_VEC4) {
		// Takes the number of values per element from the enum itself, which holds only while
		// VEC2, VEC3 and VEC4 are numbered 1, 2 and 3. Four VEC4 colours give 4 * 4 = 16 floats.
		// The 64-bit n keeps a huge count from wrapping before the cap of 32.
		n *= a->type + 1;
	}
	if (n > 32) {
		n = 32;
	}
	return memcmp(a->floats, b->floats, n * sizeof(float)) == 0;
}

// Compares plain fields first and the uniforms last. Uniforms are matched by position, so the same
// set in another order counts as different, and a NaN in a float field such as progress makes the
// result false even against itself.
bool parameters_equal(const struct fx_animation_parameters *a,
		const struct fx_animation_parameters *b) {
	if (a->progress != b->progress || a->linear_progress != b->linear_progress ||
			a->direction != b->direction || a->transition_id != b->transition_id ||
			memcmp(a->random_seed, b->random_seed, sizeof(a->random_seed)) != 0 ||
			a->expand != b->expand || a->scale != b->scale ||
			a->emits_light != b->emits_light || a->light_spread != b->light_spread ||
			a->light_intensity != b->light_intensity ||
			a->light_threshold != b->light_threshold ||
			a->uniform_count != b->uniform_count) {
		return false;
	}
	// Uses the same cap as fx_effect_shader_bind_parameters, so entries that are never uploaded do
	// not affect the result.
	uint32_t count = a->uniform_count < FX_EFFECT_PARAMETER_UNIFORMS ?
			a->uniform_count :
			FX_EFFECT_PARAMETER_UNIFORMS;
	for (uint32_t i = 0; i < count; i++) {
		if (!uniform_values_equal(&a->uniforms[i], &b->uniforms[i])) {
			return false;
		}
	}
	return true;
}
