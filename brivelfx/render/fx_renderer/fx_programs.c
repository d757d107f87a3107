#include <stddef.h>
#include <wlr/util/log.h>

#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/shaders.h"

/* The built-in programs are linked when a draw first needs one. Compiling and
 * linking all of them costs a software rasteriser a large share of start-up
 * (more with a cold shader cache), and most sessions never draw with half of
 * them; each one kept linked holds compiled code besides. */

static bool link_quad(void *record, int effects) {
	return link_quad_program(record, effects != 0);
}

static bool link_quad_grad(void *record, int max_len) {
	return link_quad_grad_program(record, max_len);
}

static bool link_quad_grad_round(void *record, int max_len) {
	return link_quad_grad_round_program(record, max_len);
}

static bool link_quad_round(void *record, int unused) {
	(void)unused;
	return link_quad_round_program(record);
}

static bool link_border(void *record, int unused) {
	(void)unused;
	return link_border_program(record);
}

/* index: 3 × variant (plain, effects, clamp, clamp effects) + source, and 12
 * more for the ones that do not convert */
static bool link_tex(void *record, int index) {
	int variant = index % 12 / 3;
	return link_tex_program(record, SHADER_SOURCE_TEXTURE_RGBA + index % 3, (variant & 1) != 0,
			(variant & 2) != 0, false, index < 12);
}

static bool link_output(void *record, int unused) {
	(void)unused;
	return link_output_program(record);
}

static bool link_box_shadow(void *record, int unused) {
	(void)unused;
	return link_box_shadow_program(record);
}

static bool link_atlas(void *record, int unused) {
	(void)unused;
	return link_atlas_program(record);
}

static bool link_blur1(void *record, int unused) {
	(void)unused;
	return link_blur1_program(record);
}

static bool link_blur2(void *record, int effects) {
	return effects ? link_blur2_with_effects_program(record) : link_blur2_program(record);
}

/* flags: 1 colour effects, 2 corners */
static bool link_blur2_composite(void *record, int flags) {
	return link_blur2_composite_program(record, (flags & 1) != 0, (flags & 2) != 0);
}

struct program_row {
	const char *name; /* as in "Could not link quad clip shader" */
	size_t record; /* offset of the location record in the renderer */
	bool (*link)(void *record, int arg);
	int arg;
};

#define RECORD(field) offsetof(struct fx_renderer, shaders.field)
#define TEX_ROW(variant, source, name) \
	[FX_PROGRAM_TEX + 3 * (variant) + (source)] = {name, RECORD(tex[variant][source]), \
		link_tex, 3 * (variant) + (source)}, \
					  [FX_PROGRAM_TEX_PLAIN + 3 * (variant) + \
							  (source)] = {"plain " name, \
						  RECORD(tex_plain[variant][source]), link_tex, \
						  12 + 3 * (variant) + (source)}

static const struct program_row kPrograms[FX_PROGRAM_COUNT] = {
	[FX_PROGRAM_QUAD] = {"quad", RECORD(quad), link_quad, 0},
	[FX_PROGRAM_QUAD_CLIP] = {"quad clip", RECORD(quad_clip), link_quad, 1},
	[FX_PROGRAM_QUAD_GRAD] = {"quad grad", RECORD(quad_grad), link_quad_grad, 16},
	[FX_PROGRAM_QUAD_GRAD_ROUND] = {"quad grad round", RECORD(quad_grad_round),
		link_quad_grad_round, 16},
	[FX_PROGRAM_QUAD_ROUND] = {"quad round", RECORD(quad_round), link_quad_round, 0},
	[FX_PROGRAM_BORDER] = {"border", RECORD(border), link_border, 0},
	TEX_ROW(0, 0, "tex_RGBA"),
	TEX_ROW(0, 1, "tex_RGBX"),
	TEX_ROW(0, 2, "tex_EXTERNAL"),
	TEX_ROW(1, 0, "tex_effects_RGBA"),
	TEX_ROW(1, 1, "tex_effects_RGBX"),
	TEX_ROW(1, 2, "tex_effects_EXTERNAL"),
	TEX_ROW(2, 0, "tex_clamp_RGBA"),
	TEX_ROW(2, 1, "tex_clamp_RGBX"),
	TEX_ROW(2, 2, "tex_clamp_EXTERNAL"),
	TEX_ROW(3, 0, "tex_clamp_effects_RGBA"),
	TEX_ROW(3, 1, "tex_clamp_effects_RGBX"),
	TEX_ROW(3, 2, "tex_clamp_effects_EXTERNAL"),
	[FX_PROGRAM_OUTPUT] = {"output", RECORD(output), link_output, 0},
	[FX_PROGRAM_BOX_SHADOW] = {"box shadow", RECORD(box_shadow), link_box_shadow, 0},
	[FX_PROGRAM_ATLAS] = {"atlas", RECORD(atlas), link_atlas, 0},
	[FX_PROGRAM_BLUR1] = {"blur1", RECORD(blur1), link_blur1, 0},
	[FX_PROGRAM_BLUR2] = {"blur2", RECORD(blur2), link_blur2, 0},
	[FX_PROGRAM_BLUR2_WITH_EFFECTS] = {"blur2_with_effects", RECORD(blur2_with_effects),
		link_blur2, 1},
	[FX_PROGRAM_BLUR2_COMPOSITE] = {"blur2_composite", RECORD(blur2_composite),
		link_blur2_composite, 0},
	[FX_PROGRAM_BLUR2_COMPOSITE_CORNERS] = {"blur2_composite_corners",
		RECORD(blur2_composite_corners), link_blur2_composite, 2},
	[FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE] = {"blur2_with_effects_composite",
		RECORD(blur2_with_effects_composite), link_blur2_composite, 1},
	[FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE_CORNERS] = {"blur2_with_effects_composite_corners",
		RECORD(blur2_with_effects_composite_corners), link_blur2_composite, 3},
};

/* Every location record begins with its program's name. */
static GLuint *program_name(struct fx_renderer *renderer, enum fx_program program) {
	return (GLuint *)((char *)renderer + kPrograms[program].record);
}

void *fx_renderer_program(struct fx_renderer *renderer, enum fx_program program) {
	void *record = (char *)renderer + kPrograms[program].record;
	if (!renderer->shaders.link_tried[program]) {
		renderer->shaders.link_tried[program] = true;
		push_fx_debug_(renderer, _WLR_FILENAME, "fx_renderer_program");
		if (renderer->fail_program_links ||
				!kPrograms[program].link(record, kPrograms[program].arg)) {
			wlr_log(WLR_ERROR, "Could not link %s shader", kPrograms[program].name);
		}
		pop_fx_debug(renderer);
	}
	return *program_name(renderer, program) != 0 ? record : NULL;
}

const char *fx_renderer_program_name(enum fx_program program) {
	return kPrograms[program].name;
}

void fx_renderer_delete_programs(struct fx_renderer *renderer) {
	push_fx_debug_(renderer, _WLR_FILENAME, "free_shaders");
	for (int i = 0; i < FX_PROGRAM_COUNT; i++) {
		GLuint *name = program_name(renderer, i);
		if (*name != 0) {
			glDeleteProgram(*name);
			*name = 0;
		}
	}
	for (int variant = 0; variant < 4; variant++) {
		for (int source = 0; source < 3; source++) {
			struct tex_shader *shader = &renderer->shaders.tex_discard[variant][source];
			if (shader->program != 0) {
				glDeleteProgram(shader->program);
				shader->program = 0;
			}
		}
	}
	if (renderer->light.program != 0) {
		glDeleteProgram(renderer->light.program);
		renderer->light.program = 0;
	}
	pop_fx_debug(renderer);
}
