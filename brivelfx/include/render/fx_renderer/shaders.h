#ifndef RENDER_FX_RENDERER_SHADERS_H
#define RENDER_FX_RENDERER_SHADERS_H

#include <GLES2/gl2.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fx_corner_fradii;

/* Location records: the program name, then the locations of its uniforms and
 * its attribute (-1 for a name the linked program does not use). */

/* A rounded box: its size, position and four radii, the radii ordered
 * top-left, top-right, bottom-left, bottom-right. */
struct box_uniforms {
	GLint size;
	GLint position;
	GLint radius[4];
};

struct gradient_uniforms {
	GLint colors;
	GLint size;
	GLint degree;
	GLint grad_box;
	GLint linear;
	GLint origin;
	GLint count;
	GLint blend;
};

struct quad_shader {
	GLuint program;
	GLint proj;
	GLint color;
	GLint pos;
	struct box_uniforms clip; /* only with effects */
};

struct quad_grad_shader {
	GLuint program;
	int max_len; /* the LEN it was compiled with */
	GLint proj;
	GLint pos;
	struct gradient_uniforms grad;
};

struct quad_round_shader {
	GLuint program;
	GLint proj;
	GLint color;
	GLint pos;
	struct box_uniforms corners;
	struct box_uniforms clip;
};

struct quad_grad_round_shader {
	GLuint program;
	int max_len; /* the LEN it was compiled with */
	GLint proj;
	GLint color;
	GLint pos;
	struct box_uniforms corners;
	GLint grad_size;
	struct gradient_uniforms grad;
};

/* The uniforms of a border ring (border_color.frag). */
struct border_uniforms {
	GLint color;
	GLint clip_size;
	GLint clip_position;
	GLint inner_radius[4]; /* top-left, top-right, bottom-left, bottom-right */
	GLint seam_radius[4];
	GLint outer_radius[4];
	GLint inner_width;
	GLint outer_width;
	GLint inner_color;
};

struct border_shader {
	GLuint program;
	GLint proj;
	GLint pos;
	struct border_uniforms border;
};

/* The kind of texture a program samples: the value of its SOURCE, which
 * the shaders compare with SOURCE_RGBX and SOURCE_EXTERNAL, and the index of
 * its kind in the renderer's tables of texture programs. */
enum fx_tex_shader_source {
	SHADER_SOURCE_TEXTURE_RGBA,
	SHADER_SOURCE_TEXTURE_RGBX,
	SHADER_SOURCE_TEXTURE_EXTERNAL,
};

struct tex_shader {
	GLuint program;
	GLint proj;
	GLint tex;
	GLint alpha;
	GLint source_tf;
	GLint primaries_matrix;
	GLint lum_multiplier;
	GLint source_luminances;
	GLint target_tf;
	GLint map_hdr_to_sdr;
	GLint pos;
	GLint tex_proj;
	GLint discard_transparent; /* only in the discarding variants */
	GLint sample_bounds; /* only with clamping */
	struct box_uniforms corners; /* only with effects */
	struct box_uniforms clip; /* only with effects */
};

/* A texture's rounded corners and the border around it, drawn as one, in the
 * variants over the window's shadow also the shadow under them: the
 * texture's locations as the rounding program has them, less the colour
 * conversion and the cut-out. */
struct frame_shader {
	struct tex_shader tex;
	GLint parts; /* per rectangle: (texture, border), each 0 or 1; texture 2: the shadow */
	GLint atlas; /* the shadow's atlas, in the variants with a shadow */
	GLint atlas_proj;
	struct border_uniforms border;
};

struct output_shader {
	GLuint program;
	GLint proj;
	GLint tex_proj;
	GLint tex;
	GLint color_matrix;
	GLint inverse_eotf;
	GLint lut;
	GLint lut_dim;
	GLint has_lut;
	GLint pos;
};

struct box_shadow_shader {
	GLuint program;
	GLint proj;
	GLint color;
	GLint pos;
	GLint position;
	GLint size;
	GLint blur_sigma;
	GLint corner_radius;
	struct box_uniforms clip;
};

/* Texels drawn as they are, one on each pixel. */
struct atlas_shader {
	GLuint program;
	GLint proj;
	GLint tex_proj;
	GLint tex;
	GLint pos;
};

struct blur_shader {
	GLuint program;
	GLint proj;
	GLint tex;
	GLint pos;
	GLint tex_proj;
	GLint radius;
	GLint halfpixel;
	GLint sample_bounds;
};

struct blur2_shader {
	GLuint program;
	GLint proj;
	GLint tex;
	GLint pos;
	GLint tex_proj;
	GLint radius;
	GLint halfpixel;
	GLint sample_bounds;
	GLint linear;
	GLint noise;
	GLint brightness;
	GLint contrast;
	GLint saturation;
};

struct blur2_composite_shader {
	struct blur2_shader blur;
	GLint alpha;
	GLint clamp_level;
	struct box_uniforms corners;
	struct box_uniforms clip;
};

struct effect_light_shader {
	GLuint program;
	GLint proj;
	GLint tex_proj;
	GLint pos;
	GLint tex;
	GLint gain;
	GLint linear;
	GLint emission;
	GLint source_linear;
	GLint threshold;
	GLint source_region;
};

/* The vertex shader every program shares. */
extern const char common_vert_src[];
extern const char effect_light_frag_src[];

GLuint compile_shader(GLenum type, const char *src);
/* Links the common vertex shader with a fragment shader; 0 on failure. */
GLuint link_program(const char *frag_src);

/* A program whose compiling and linking were started and not waited for: a
 * driver that compiles in parallel works on every started one at once, and
 * the first question about the result waits for it. */
struct program_link {
	GLuint vert, frag, program; /* all 0 when there is nothing to wait for */
};

/* Starts the common vertex shader with this fragment text. */
void program_link_start(struct program_link *link, const char *frag_src);
/* The same with a vertex shader of its own. */
void program_link_start_with(struct program_link *link, const char *vert_src,
	const char *frag_src);
/* Waits until the link is done, without asking how it went. */
void program_link_wait(struct program_link *link);
/* Waits for the link: the program, or 0 with what failed logged. */
GLuint program_link_finish(struct program_link *link);
/* Deletes what a started link made without asking for its result. */
void program_link_abandon(struct program_link *link);

/* Each built-in program in two steps: start its link, then finish it into
 * its location record (false when it failed, the record's program then 0). */
void start_quad_program(struct program_link *link, bool effects);
bool finish_quad_program(struct quad_shader *shader, struct program_link *link);
void start_quad_grad_program(struct program_link *link, int max_len);
bool finish_quad_grad_program(struct quad_grad_shader *shader, struct program_link *link,
	int max_len);
void start_quad_round_program(struct program_link *link);
bool finish_quad_round_program(struct quad_round_shader *shader, struct program_link *link);
void start_quad_grad_round_program(struct program_link *link, int max_len);
bool finish_quad_grad_round_program(struct quad_grad_round_shader *shader,
	struct program_link *link, int max_len);
void start_border_program(struct program_link *link);
bool finish_border_program(struct border_shader *shader, struct program_link *link);
/* Without convert the texel is drawn as it is, whatever the colour uniforms say. */
void start_tex_program(struct program_link *link, enum fx_tex_shader_source source,
	bool effects, bool clamp, bool discard, bool convert);
bool finish_tex_program(struct tex_shader *shader, struct program_link *link);
/* source: RGBA or RGBX */
void start_frame_program(struct program_link *link, enum fx_tex_shader_source source, bool clamp,
	bool shadow);
bool finish_frame_program(struct frame_shader *shader, struct program_link *link);
void start_output_program(struct program_link *link);
bool finish_output_program(struct output_shader *shader, struct program_link *link);
void start_box_shadow_program(struct program_link *link);
bool finish_box_shadow_program(struct box_shadow_shader *shader, struct program_link *link);
void start_atlas_program(struct program_link *link);
bool finish_atlas_program(struct atlas_shader *shader, struct program_link *link);
void start_blur1_program(struct program_link *link);
bool finish_blur1_program(struct blur_shader *shader, struct program_link *link);
void start_blur2_program(struct program_link *link, bool effects, bool composite, bool corners);
bool finish_blur2_program(struct blur2_shader *shader, struct program_link *link);
bool finish_blur2_composite_program(struct blur2_composite_shader *shader,
	struct program_link *link);

/* Both steps at once, for the programs linked again or on first use. */
bool link_quad_grad_program(struct quad_grad_shader *shader, int max_len);
bool link_quad_grad_round_program(struct quad_grad_round_shader *shader, int max_len);
bool link_tex_program(struct tex_shader *shader, enum fx_tex_shader_source source, bool effects,
	bool clamp, bool discard, bool convert);

/* Four uniforms ordered top-left, top-right, bottom-left, bottom-right. */
void uniform_corner_radii_set(const GLint locations[4], const struct fx_corner_fradii *radii);

/* name is one whole blank-separated word of exts. */
bool check_gl_ext(const char *exts, const char *name);
/* Resolves an entry point; false (logged) when the driver does not return it. */
bool load_gl_proc(void *proc_ptr, const char *name);

#ifdef __cplusplus
}
#endif

#endif
