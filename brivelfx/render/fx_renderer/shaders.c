/*
 * Compiling and linking shader programs from templates, and the uniform locations of each program.
 */

#include <EGL/egl.h>
#include <stdio.h>
#include <string.h>
#include <wlr/util/log.h>

#include "render/fx_renderer/shaders.h"
#include "types/fx/corner_fradii.h"

/* GLSL texts, generated from the files in shaders/ */
extern const char corner_alpha_frag_src[];
extern const char gradient_frag_src[];
extern const char quad_frag_src[];
extern const char quad_grad_frag_src[];
extern const char quad_round_frag_src[];
extern const char quad_grad_round_frag_src[];
extern const char border_frag_src[];
extern const char border_color_frag_src[];
extern const char frame_frag_src[];
extern const char frame_vert_src[];
extern const char tex_frag_src[];
extern const char output_frag_src[];
extern const char box_shadow_frag_src[];
extern const char blur1_frag_src[];
extern const char blur2_frag_src[];
extern const char atlas_frag_src[];

/* The log is cut to fit the 4096-byte buffer. GL ends the string with a NUL, so it can be printed
   without using len. */
static void log_compile_failure(GLuint shader) {
	char log[4096];
	GLsizei len = 0;
	glGetShaderInfoLog(shader, sizeof(log), &len, log);
	wlr_log(WLR_ERROR, "Failed to compile shader: %s", log);
}

/* Compiles one shader and waits for the result, because reading GL_COMPILE_STATUS makes the driver
   finish. Returns 0 after logging and deleting the shader on failure. On success the caller owns
   the shader. */
GLuint compile_shader(GLenum type, const char *src) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader, 1, &src, NULL);
	glCompileShader(shader);

	GLint ok;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (ok == GL_FALSE) {
		log_compile_failure(shader);
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

/* Unlike compile_shader, this does not ask for the status, since that question would block until
   the compile is done. Errors are picked up later by shader_compiled, from program_link_finish. */
static GLuint start_shader(GLenum type, const char *src) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader, 1, &src, NULL);
	glCompileShader(shader);
	return shader;
}

void program_link_start(struct program_link *link, const char *frag_src) {
	program_link_start_with(link, common_vert_src, frag_src);
}

/* Issues both compiles and the link without reading any result, so several programs can be started
   before the first one is waited for. GL copies the source strings in glShaderSource, which is why
   callers may pass buffers on their own stack. The link then owns all three GL objects until
   program_link_finish or program_link_abandon takes them. */
void program_link_start_with(struct program_link *link, const char *vert_src,
		const char *frag_src) {
	link->vert = start_shader(GL_VERTEX_SHADER, vert_src);
	link->frag = start_shader(GL_FRAGMENT_SHADER, frag_src);
	link->program = glCreateProgram();
	glAttachShader(link->program, link->vert);
	glAttachShader(link->program, link->frag);
	glLinkProgram(link->program);
}

/* Drops a started link without using its program. The link must have been filled by a start
   function or zeroed, since its three ids are read here. Clearing it at the end makes a second
   abandon do nothing and a later program_link_finish return 0. */
void program_link_abandon(struct program_link *link) {
	if (link->program != 0) {
		glDeleteProgram(link->program);
	}
	if (link->vert != 0) {
		glDeleteShader(link->vert);
	}
	if (link->frag != 0) {
		glDeleteShader(link->frag);
	}
	*link = (struct program_link){0};
}

/* Reading GL_LINK_STATUS blocks until the driver has finished the link; the value itself is not
   used. The link keeps its objects, so program_link_finish is still needed to report errors and
   hand over the program. */
void program_link_wait(struct program_link *link) {
	if (link->program != 0) {
		GLint ok;
		glGetProgramiv(link->program, GL_LINK_STATUS, &ok);
	}
}

static bool shader_compiled(GLuint shader) {
	GLint ok;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (ok == GL_FALSE) {
		log_compile_failure(shader);
		return false;
	}
	return true;
}

/* Turns a started link into a usable program, or 0 on failure. The link is left cleared on each
   path, and a nonzero result belongs to the caller, who deletes it with glDeleteProgram. */
GLuint program_link_finish(struct program_link *link) {
	GLuint prog = link->program;
	/* A zeroed link lands here, for example when start_template_with rejected a source that was
	   too long. The error was already logged there. */
	if (prog == 0) {
		return 0;
	}
	/* Compile errors are checked before the link status because a failed compile also fails the
	   link, and the shader's own log names the cause. If the vertex shader failed, the fragment
	   shader is not examined, so its log does not appear. */
	if (!shader_compiled(link->vert) || !shader_compiled(link->frag)) {
		program_link_abandon(link);
		return 0;
	}
	/* A shader that is still attached is only marked for deletion, so detaching first lets GL free
	   it at once. The linked program keeps its own executable and does not need the shaders any
	   more. */
	glDetachShader(prog, link->vert);
	glDetachShader(prog, link->frag);
	glDeleteShader(link->vert);
	glDeleteShader(link->frag);
	*link = (struct program_link){0};

	GLint ok;
	/* The link result is stored in the program, so it can still be read after the shaders are
	   gone. */
	glGetProgramiv(prog, GL_LINK_STATUS, &ok);
	if (ok == GL_FALSE) {
		char log[4096];
		GLsizei len = 0;
		glGetProgramInfoLog(prog, sizeof(log), &len, log);
		wlr_log(WLR_ERROR, "Failed to link shader: %s", log);
		glDeleteProgram(prog);
		return 0;
	}
	return prog;
}

/* Starts and finishes in one call, so it blocks until the program is ready. It pairs the fragment
   source with the common vertex shader and returns 0 on failure. */
GLuint link_program(const char *frag_src) {
	struct program_link link;
	program_link_start(&link, frag_src);
	return program_link_finish(&link);
}

/* Starts a template printed with its variant numbers, followed by snippets,
 * with the given vertex shader. */
static void start_template_with(struct program_link *link, const char *vert, const char *text,
		char *full, size_t full_len, const char *snippet_a, const char *snippet_b) {
	*link = (struct program_link){0};
	/* Without a first snippet the text goes to GL as it is: full is not touched and snippet_b is
	   ignored. A caller with one snippet must therefore pass it as snippet_a. */
	if (snippet_a == NULL) {
		program_link_start_with(link, vert, text);
		return;
	}
	int n;
	/* Snippets are joined through %s, so percent signs inside them stay as they are. The variant
	   numbers have to be printed into text before this point. The newline keeps a snippet from
	   running into the last line of the text. */
	if (snippet_b == NULL) {
		n = snprintf(full, full_len, "%s\n%s", text, snippet_a);
	} else {
		n = snprintf(full, full_len, "%s\n%s\n%s", text, snippet_a, snippet_b);
	}
	/* snprintf returns the length the whole text needs, without the NUL. A text of 4096 characters
	   in a 4096-byte buffer gives n equal to full_len and is rejected, because its last character
	   was lost. The link was zeroed at the top, so the matching finish function then returns
	   false. */
	if (n < 0 || (size_t)n >= full_len) {
		wlr_log(WLR_ERROR, "Shader source too long");
		return;
	}
	program_link_start_with(link, vert, full);
}

static void start_template(struct program_link *link, const char *text, char *full,
		size_t full_len, const char *snippet_a, const char *snippet_b) {
	start_template_with(link, common_vert_src, text, full, full_len, snippet_a, snippet_b);
}

/* Builds the uniform names from a prefix: "clip_" gives clip_size, clip_position and
   clip_radius_top_left, while "" gives size, position and radius_top_left. A uniform the program
   does not use gets location -1, which glUniform calls silently ignore, so variants without a box
   can share this code. */
static void box_locations(struct box_uniforms *box, GLuint prog, const char *prefix) {
	char name[64];
	snprintf(name, sizeof(name), "%ssize", prefix);
	box->size = glGetUniformLocation(prog, name);
	snprintf(name, sizeof(name), "%sposition", prefix);
	box->position = glGetUniformLocation(prog, name);
	/* This order must match uniform_corner_radii_set, which writes the radii by index. Bottom left
	   comes before bottom right here, unlike the clockwise order used in
	   fx_corner_radii_transform. */
	static const char *corners[4] = {"top_left", "top_right", "bottom_left", "bottom_right"};
	for (int i = 0; i < 4; i++) {
		snprintf(name, sizeof(name), "%sradius_%s", prefix, corners[i]);
		box->radius[i] = glGetUniformLocation(prog, name);
	}
}

/* The names carry no prefix, so "size" here is the same uniform that box_locations finds with an
   empty prefix. In a program that uses both, writing through one location changes the value seen
   by the other. */
static void gradient_locations(struct gradient_uniforms *grad, GLuint prog) {
	grad->colors = glGetUniformLocation(prog, "colors");
	grad->size = glGetUniformLocation(prog, "size");
	grad->degree = glGetUniformLocation(prog, "degree");
	grad->grad_box = glGetUniformLocation(prog, "grad_box");
	grad->linear = glGetUniformLocation(prog, "linear");
	grad->origin = glGetUniformLocation(prog, "origin");
	grad->count = glGetUniformLocation(prog, "count");
	grad->blend = glGetUniformLocation(prog, "blend");
}

/* The fragment source is a printf format: effects is printed into it as 1 or 0, which makes each
   setting a separate program. Literal percent signs in such a template must be doubled. The corner
   code is appended just for the effects variant. */
void start_quad_program(struct program_link *link, bool effects) {
	char buf[2048], full[4096];
	snprintf(buf, sizeof(buf), quad_frag_src, effects ? 1 : 0);
	start_template(link, buf, full, sizeof(full), effects ? corner_alpha_frag_src : NULL, NULL);
}

/* Stores the program id even on failure, so shader->program is 0 then and the location fields keep
   whatever they held. The other finish functions follow the same pattern. */
bool finish_quad_program(struct quad_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->color = glGetUniformLocation(prog, "color");
	shader->pos = glGetAttribLocation(prog, "pos");
	box_locations(&shader->clip, prog, "clip_");
	return true;
}

/* max_len is printed into the GLSL text and is fixed once the program is compiled. Another value
   needs another program. */
void start_quad_grad_program(struct program_link *link, int max_len) {
	char buf[2048], full[4096];
	snprintf(buf, sizeof(buf), quad_grad_frag_src, max_len);
	start_template(link, buf, full, sizeof(full), gradient_frag_src, NULL);
}

/* max_len must be the value given to start_quad_grad_program. It is only recorded here, and
   nothing compares it with the number in the source. */
bool finish_quad_grad_program(struct quad_grad_shader *shader, struct program_link *link,
		int max_len) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->max_len = max_len;
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->pos = glGetAttribLocation(prog, "pos");
	gradient_locations(&shader->grad, prog);
	return true;
}

/* Blocking form of the start and finish pair, which also guarantees that both halves get the same
   max_len. */
bool link_quad_grad_program(struct quad_grad_shader *shader, int max_len) {
	struct program_link link;
	start_quad_grad_program(&link, max_len);
	return finish_quad_grad_program(shader, &link, max_len);
}

/* This source has no variants and is not passed through snprintf as a format, so its percent signs
   are taken literally, unlike those in quad_frag_src. */
void start_quad_round_program(struct program_link *link) {
	char full[4096];
	start_template(link, quad_round_frag_src, full, sizeof(full), corner_alpha_frag_src, NULL);
}

bool finish_quad_round_program(struct quad_round_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->color = glGetUniformLocation(prog, "color");
	shader->pos = glGetAttribLocation(prog, "pos");
	/* Two boxes live in one program: the empty prefix finds the rounded rectangle itself, and
	   "clip_" finds the clip box. */
	box_locations(&shader->corners, prog, "");
	box_locations(&shader->clip, prog, "clip_");
	return true;
}

/* Takes both snippets, gradient first and then corner code, so full is twice the size used by the
   quad programs with a single snippet. */
void start_quad_grad_round_program(struct program_link *link, int max_len) {
	char buf[2048], full[8192];
	snprintf(buf, sizeof(buf), quad_grad_round_frag_src, max_len);
	start_template(link, buf, full, sizeof(full), gradient_frag_src, corner_alpha_frag_src);
}

bool finish_quad_grad_round_program(struct quad_grad_round_shader *shader,
		struct program_link *link, int max_len) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->max_len = max_len;
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->color = glGetUniformLocation(prog, "color");
	shader->pos = glGetAttribLocation(prog, "pos");
	box_locations(&shader->corners, prog, "");
	/* grad_size is a uniform of its own, while the size inside shader->grad has the same location
	   as the one in shader->corners. */
	shader->grad_size = glGetUniformLocation(prog, "grad_size");
	gradient_locations(&shader->grad, prog);
	return true;
}

bool link_quad_grad_round_program(struct quad_grad_round_shader *shader, int max_len) {
	struct program_link link;
	start_quad_grad_round_program(&link, max_len);
	return finish_quad_grad_round_program(shader, &link, max_len);
}

/* The text has no variant numbers and goes straight in. Both the corner code and the border colour
   code are appended after it. */
void start_border_program(struct program_link *link) {
	char full[8192];
	start_template(link, border_frag_src, full, sizeof(full), corner_alpha_frag_src,
			border_color_frag_src);
}

/* Shared by the border program and the frame program, which both append border_color_frag_src. The
   index order of the three radius arrays is the one uniform_corner_radii_set expects. */
static void border_locations(struct border_uniforms *border, GLuint prog) {
	border->color = glGetUniformLocation(prog, "color");
	border->clip_size = glGetUniformLocation(prog, "clip_size");
	border->clip_position = glGetUniformLocation(prog, "clip_position");
	static const char *corners[4] = {"top_left", "top_right", "bottom_left", "bottom_right"};
	for (int i = 0; i < 4; i++) {
		char name[64];
		/* For i = 0 the loop looks up inner_radius_top_left, seam_radius_top_left and
		   outer_radius_top_left, reusing one name buffer because GL reads the name during the
		   call. */
		snprintf(name, sizeof(name), "inner_radius_%s", corners[i]);
		border->inner_radius[i] = glGetUniformLocation(prog, name);
		snprintf(name, sizeof(name), "seam_radius_%s", corners[i]);
		border->seam_radius[i] = glGetUniformLocation(prog, name);
		snprintf(name, sizeof(name), "outer_radius_%s", corners[i]);
		border->outer_radius[i] = glGetUniformLocation(prog, name);
	}
	border->inner_width = glGetUniformLocation(prog, "inner_width");
	border->outer_width = glGetUniformLocation(prog, "outer_width");
	border->inner_color = glGetUniformLocation(prog, "inner_color");
}

bool finish_border_program(struct border_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->pos = glGetAttribLocation(prog, "pos");
	border_locations(&shader->border, prog);
	return true;
}

/* Uses frame_vert_src instead of the common vertex shader, since the frame program has an extra
   vertex attribute, parts. */
void start_frame_program(struct program_link *link, enum fx_tex_shader_source source, bool clamp,
		bool shadow) {
	char buf[4096], full[12288];
	/* The arguments must stay in the order of the conversions in the template. The enum value for
	   RGBX is printed next to the chosen source, so the GLSL text takes the number from C and
	   cannot drift from the enum. */
	snprintf(buf, sizeof(buf), frame_frag_src, (int)source, (int)SHADER_SOURCE_TEXTURE_RGBX,
			clamp ? 1 : 0, shadow ? 1 : 0);
	start_template_with(link, frame_vert_src, buf, full, sizeof(full), corner_alpha_frag_src,
			border_color_frag_src);
}

/* Serves both the plain texture program and the frame program. Variants compiled without some
   feature simply get -1 for the uniforms they lack, so the same setter code can run for each of
   them. */
static void tex_locations(struct tex_shader *shader, GLuint prog) {
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->tex = glGetUniformLocation(prog, "tex");
	shader->alpha = glGetUniformLocation(prog, "alpha");
	shader->source_tf = glGetUniformLocation(prog, "source_tf");
	shader->primaries_matrix = glGetUniformLocation(prog, "primaries_matrix");
	shader->lum_multiplier = glGetUniformLocation(prog, "lum_multiplier");
	shader->source_luminances = glGetUniformLocation(prog, "source_luminances");
	shader->target_tf = glGetUniformLocation(prog, "target_tf");
	shader->map_hdr_to_sdr = glGetUniformLocation(prog, "map_hdr_to_sdr");
	shader->pos = glGetAttribLocation(prog, "pos");
	shader->tex_proj = glGetUniformLocation(prog, "tex_proj");
	shader->discard_transparent = glGetUniformLocation(prog, "discard_transparent");
	shader->sample_bounds = glGetUniformLocation(prog, "sample_bounds");
	box_locations(&shader->corners, prog, "");
	box_locations(&shader->clip, prog, "clip_");
}

/* The program id is kept in shader->tex.program, as the frame shader embeds a tex_shader. The clip
   size and position found by border_locations are the same uniforms as those in shader->tex.clip. */
bool finish_frame_program(struct frame_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->tex.program = prog;
	if (prog == 0) {
		return false;
	}
	tex_locations(&shader->tex, prog);
	shader->parts = glGetAttribLocation(prog, "parts");
	shader->atlas = glGetUniformLocation(prog, "atlas");
	shader->atlas_proj = glGetUniformLocation(prog, "atlas_proj");
	border_locations(&shader->border, prog);
	return true;
}

/* Each combination of source and the four flags is a separate program, chosen when the text is
   printed and not by a uniform at draw time. The seven numbers must match the order of conversions
   in tex_frag_src. */
void start_tex_program(struct program_link *link, enum fx_tex_shader_source source,
		bool effects, bool clamp, bool discard, bool convert) {
	char buf[8192], full[12288];
	snprintf(buf, sizeof(buf), tex_frag_src, (int)source, (int)SHADER_SOURCE_TEXTURE_RGBX,
			(int)SHADER_SOURCE_TEXTURE_EXTERNAL, effects ? 1 : 0, clamp ? 1 : 0,
			discard ? 1 : 0, convert ? 1 : 0);
	start_template(link, buf, full, sizeof(full), effects ? corner_alpha_frag_src : NULL, NULL);
}

bool finish_tex_program(struct tex_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	tex_locations(shader, prog);
	return true;
}

/* Waits for the driver, so a variant built this way during a frame delays that frame until the
   link is done. */
bool link_tex_program(struct tex_shader *shader, enum fx_tex_shader_source source, bool effects,
		bool clamp, bool discard, bool convert) {
	struct program_link link;
	start_tex_program(&link, source, effects, clamp, discard, convert);
	return finish_tex_program(shader, &link);
}

/* Has no variants or snippets, so the fragment source is linked directly with the common vertex
   shader. */
void start_output_program(struct program_link *link) {
	program_link_start(link, output_frag_src);
}

bool finish_output_program(struct output_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->tex_proj = glGetUniformLocation(prog, "tex_proj");
	shader->tex = glGetUniformLocation(prog, "tex");
	shader->color_matrix = glGetUniformLocation(prog, "color_matrix");
	shader->inverse_eotf = glGetUniformLocation(prog, "inverse_eotf");
	shader->lut = glGetUniformLocation(prog, "lut");
	shader->lut_dim = glGetUniformLocation(prog, "lut_dim");
	shader->has_lut = glGetUniformLocation(prog, "has_lut");
	shader->pos = glGetAttribLocation(prog, "pos");
	return true;
}

/* The corner code is appended unconditionally, and finish_box_shadow_program looks up a clip box
   with its own radii beside the shadow's single corner_radius. */
void start_box_shadow_program(struct program_link *link) {
	char full[8192];
	start_template(link, box_shadow_frag_src, full, sizeof(full), corner_alpha_frag_src, NULL);
}

bool finish_box_shadow_program(struct box_shadow_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->color = glGetUniformLocation(prog, "color");
	shader->pos = glGetAttribLocation(prog, "pos");
	shader->position = glGetUniformLocation(prog, "position");
	shader->size = glGetUniformLocation(prog, "size");
	shader->blur_sigma = glGetUniformLocation(prog, "blur_sigma");
	shader->corner_radius = glGetUniformLocation(prog, "corner_radius");
	box_locations(&shader->clip, prog, "clip_");
	return true;
}

void start_atlas_program(struct program_link *link) {
	program_link_start(link, atlas_frag_src);
}

bool finish_atlas_program(struct atlas_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->tex_proj = glGetUniformLocation(prog, "tex_proj");
	shader->tex = glGetUniformLocation(prog, "tex");
	shader->pos = glGetAttribLocation(prog, "pos");
	return true;
}

void start_blur1_program(struct program_link *link) {
	program_link_start(link, blur1_frag_src);
}

bool finish_blur1_program(struct blur_shader *shader, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->tex = glGetUniformLocation(prog, "tex");
	shader->pos = glGetAttribLocation(prog, "pos");
	shader->tex_proj = glGetUniformLocation(prog, "tex_proj");
	shader->radius = glGetUniformLocation(prog, "radius");
	shader->halfpixel = glGetUniformLocation(prog, "halfpixel");
	shader->sample_bounds = glGetUniformLocation(prog, "sample_bounds");
	return true;
}

/* The three flags are printed into the template independently, but the corner code is appended
   only when corners is set. */
void start_blur2_program(struct program_link *link, bool effects, bool composite, bool corners) {
	char buf[8192], full[12288];
	snprintf(buf, sizeof(buf), blur2_frag_src, effects ? 1 : 0, composite ? 1 : 0,
			corners ? 1 : 0);
	start_template(link, buf, full, sizeof(full), corners ? corner_alpha_frag_src : NULL, NULL);
}

/* Fills the locations common to both blur2 forms, then the extra ones when composite is given.
   With NULL the program is treated as a plain blur pass. */
static bool finish_blur2_variant(struct blur2_shader *shader,
		struct blur2_composite_shader *composite, struct program_link *link) {
	GLuint prog = program_link_finish(link);
	shader->program = prog;
	if (prog == 0) {
		return false;
	}
	shader->proj = glGetUniformLocation(prog, "proj");
	shader->tex = glGetUniformLocation(prog, "tex");
	shader->pos = glGetAttribLocation(prog, "pos");
	shader->tex_proj = glGetUniformLocation(prog, "tex_proj");
	shader->radius = glGetUniformLocation(prog, "radius");
	shader->halfpixel = glGetUniformLocation(prog, "halfpixel");
	shader->sample_bounds = glGetUniformLocation(prog, "sample_bounds");
	shader->linear = glGetUniformLocation(prog, "linear");
	shader->noise = glGetUniformLocation(prog, "noise");
	shader->brightness = glGetUniformLocation(prog, "brightness");
	shader->contrast = glGetUniformLocation(prog, "contrast");
	shader->saturation = glGetUniformLocation(prog, "saturation");
	if (composite != NULL) {
		composite->alpha = glGetUniformLocation(prog, "alpha");
		composite->clamp_level = glGetUniformLocation(prog, "clamp_level");
		box_locations(&composite->corners, prog, "");
		box_locations(&composite->clip, prog, "clip_");
	}
	return true;
}

bool finish_blur2_program(struct blur2_shader *shader, struct program_link *link) {
	return finish_blur2_variant(shader, NULL, link);
}

bool finish_blur2_composite_program(struct blur2_composite_shader *shader,
		struct program_link *link) {
	/* The embedded blur part receives the program id and common locations, while the outer struct
	   receives alpha, clamp_level and the two boxes. */
	return finish_blur2_variant(&shader->blur, shader, link);
}

/* glUniform1f writes to the program currently in use, so that program must be the one the
   locations came from. A location of -1 is skipped by GL. */
void uniform_corner_radii_set(const GLint locations[4], const struct fx_corner_fradii *radii) {
	glUniform1f(locations[0], radii->top_left);
	glUniform1f(locations[1], radii->top_right);
	glUniform1f(locations[2], radii->bottom_left);
	glUniform1f(locations[3], radii->bottom_right);
}

/* Compares whole tokens, since a plain substring search would find "GL_EXT_foo" inside
   "GL_EXT_foobar". Here the token lengths 10 and 13 differ, so that entry is passed over. Runs of
   spaces are skipped, and trailing ones end in an empty token that stops the loop. */
bool check_gl_ext(const char *exts, const char *name) {
	size_t name_len = strlen(name);
	const char *pos = exts;
	while (*pos != '\0') {
		while (*pos == ' ') {
			pos++;
		}
		size_t token_len = strcspn(pos, " ");
		if (token_len == name_len && strncmp(pos, name, name_len) == 0) {
			return true;
		}
		pos += token_len;
	}
	return false;
}

/* proc_ptr is the address of a function pointer variable, passed as void * so that one loader
   serves all signatures. The variable is written on failure too and then holds NULL. EGL may
   return a non-NULL pointer for a function the driver does not support, so the extension has to be
   checked separately, for example with check_gl_ext. */
bool load_gl_proc(void *proc_ptr, const char *name) {
	void *proc = (void *)eglGetProcAddress(name);
	if (proc == NULL) {
		wlr_log(WLR_ERROR, "FX RENDERER: eglGetProcAddress(%s) failed", name);
	}
	*(void **)proc_ptr = proc;
	return proc != NULL;
}
