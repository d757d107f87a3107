#ifndef RENDER_FX_RENDERER_FX_EFFECT_SHADER_H
#define RENDER_FX_RENDERER_FX_EFFECT_SHADER_H

/*
 * Effect programs: user GLSL wrapped into a complete fragment shader with the
 * common preamble, linked with the common vertex shader and reference counted.
 */

#include <GLES2/gl2.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <wayland-server-core.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fx_renderer;
struct wlr_renderer;

enum fx_effect_kind {
	FX_EFFECT_KIND_ANIMATION = 0,
	FX_EFFECT_KIND_BORDER = 1,
	FX_EFFECT_KIND_WINDOW = 2,
	FX_EFFECT_KIND_SCREEN = 3,
	FX_EFFECT_KIND_CURSOR = 4,
};

enum fx_effect_uniform_type {
	FX_EFFECT_UNIFORM_FLOAT = 0,
	FX_EFFECT_UNIFORM_VEC2 = 1,
	FX_EFFECT_UNIFORM_VEC3 = 2,
	FX_EFFECT_UNIFORM_VEC4 = 3,
	FX_EFFECT_UNIFORM_INT = 4,
	FX_EFFECT_UNIFORM_BOOL = 5,
};

#define FX_EFFECT_UNIFORM_CACHE 48
#define FX_EFFECT_UNIFORM_NAME 32
#define FX_EFFECT_PARAMETER_UNIFORMS 8

struct fx_effect_uniform {
	char name[FX_EFFECT_UNIFORM_NAME];
	GLint location;
	GLenum type;
	GLint size;
	bool warned;
};

struct fx_effect_uniform_value {
	char name[FX_EFFECT_UNIFORM_NAME];
	uint32_t type; /* enum fx_effect_uniform_type */
	uint32_t count;
	float floats[32];
	int32_t ints[4];
};

/* The per-use inputs of one effect; all-zero is valid. */
struct fx_animation_parameters {
	float progress;
	float linear_progress;
	float direction;
	uint64_t transition_id;
	float random_seed[4];
	int32_t expand; /* pixels beyond the node on every side; negative counts as 0 */
	float scale; /* device pixels per logical pixel; not above 0 counts as 1 */
	uint32_t uniform_count;
	struct fx_effect_uniform_value uniforms[FX_EFFECT_PARAMETER_UNIFORMS];
	bool emits_light;
	float light_spread;
	float light_intensity;
	float light_threshold;
};

struct fx_effect_shader {
	struct fx_renderer *renderer; /* null once the renderer is destroyed */
	int32_t ref_count;
	struct wl_listener renderer_destroy;
	uint32_t kind;
	char name[128];
	GLuint program;
	GLint proj, tex_proj, pos;
	GLint texture, sample_matrix, previous_texture, previous_sample_matrix, incoming_texture,
		audio_bands, progress, linear_progress, direction, random_seed, size, scale, expand;
	bool shape_preserving;
	uint32_t uniform_count;
	struct fx_effect_uniform uniforms[FX_EFFECT_UNIFORM_CACHE];
};

struct fx_effect_shader *fx_effect_shader_create(struct wlr_renderer *renderer, uint32_t kind,
	const char *source, const char *name);
struct fx_effect_shader *fx_effect_shader_ref(struct fx_effect_shader *shader);
void fx_effect_shader_unref(struct fx_effect_shader *shader);
void fx_effect_shader_set_shape_preserving(struct fx_effect_shader *shader, bool preserving);
uint32_t fx_effect_shader_kind(const struct fx_effect_shader *shader);
struct fx_effect_uniform *fx_effect_shader_uniform(struct fx_effect_shader *shader,
	const char *name);
bool fx_effect_shader_reads(const struct fx_effect_shader *shader, const char *name);

/* The program must be in use. */
void fx_effect_shader_bind_uniform_data(struct fx_effect_shader *shader, const char *name,
	enum fx_effect_uniform_type type, uint32_t count, const void *data, size_t data_size);
void fx_effect_shader_bind_uniform(struct fx_effect_shader *shader,
	const struct fx_effect_uniform_value *value);
void fx_effect_shader_bind_parameters(struct fx_effect_shader *shader,
	const struct fx_animation_parameters *parameters);

bool parameters_equal(const struct fx_animation_parameters *a,
	const struct fx_animation_parameters *b);

#ifdef __cplusplus
}
#endif

#endif
