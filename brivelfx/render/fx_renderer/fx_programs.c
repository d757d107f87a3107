/*
 * Linking the renderer's GL programs, in parallel where the driver allows, and looking them up by
 * name.
 */

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stddef.h>
#include <stdlib.h>
#include <wlr/util/log.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/shaders.h"

/* The built-in programs are linked when the renderer is created, and a
 * renderer one of them fails for is not made. Every link is started before
 * the first is collected: where the driver compiles in parallel they cost
 * about as long as the slowest of them. */

static void start_quad(struct program_link *link, int effects) {
	/* The table hands over a plain int, so the flag is made a bool here: row "quad" passes 0 and
	   row "quad clip" passes 1. */
	start_quad_program(link, effects != 0);
}

static bool finish_quad(void *record, struct program_link *link, int effects) {
	(void)effects;
	return finish_quad_program(record, link);
}

static void start_quad_grad(struct program_link *link, int max_len) {
	/* The same max_len reaches the start and the finish half because both take it from the one arg
	   of their row, 16 in the table. Splitting the two values would let the collected program
	   differ from the one that was started. */
	start_quad_grad_program(link, max_len);
}

static bool finish_quad_grad(void *record, struct program_link *link, int max_len) {
	return finish_quad_grad_program(record, link, max_len);
}

static void start_quad_grad_round(struct program_link *link, int max_len) {
	start_quad_grad_round_program(link, max_len);
}

static bool finish_quad_grad_round(void *record, struct program_link *link, int max_len) {
	return finish_quad_grad_round_program(record, link, max_len);
}

static void start_quad_round(struct program_link *link, int unused) {
	(void)unused;
	start_quad_round_program(link);
}

static bool finish_quad_round(void *record, struct program_link *link, int unused) {
	(void)unused;
	/* No row argument is needed here; the unused int keeps the signature that the start and finish
	   pointers in struct program_row demand. */
	return finish_quad_round_program(record, link);
}

static void start_border(struct program_link *link, int unused) {
	(void)unused;
	start_border_program(link);
}

static bool finish_border(void *record, struct program_link *link, int unused) {
	(void)unused;
	return finish_border_program(record, link);
}

/* index: 3 × variant (plain, effects, clamp, clamp effects) + source, and 12
 * more for the ones that do not convert */
static void start_tex(struct program_link *link, int index) {
	/* Undoes the packing done by TEX_ROW. For index 17, 17 % 12 is 5 and 5 / 3 gives variant 1
	   (effects), 17 % 3 gives source 2 (external), and 17 is not below 12, so the program does not
	   convert: the row "plain tex_effects_EXTERNAL". */
	int variant = index % 12 / 3;
	/* Bit 1 of the variant is effects and bit 2 is clamp. The discarding programs have no row in
	   the table; fx_renderer_tex_shader links them itself. */
	start_tex_program(link, (enum fx_tex_shader_source)(index % 3), (variant & 1) != 0,
			(variant & 2) != 0, false, index < 12);
}

static bool finish_tex(void *record, struct program_link *link, int index) {
	(void)index;
	return finish_tex_program(record, link);
}

static void start_output(struct program_link *link, int unused) {
	(void)unused;
	start_output_program(link);
}

static bool finish_output(void *record, struct program_link *link, int unused) {
	(void)unused;
	return finish_output_program(record, link);
}

static void start_box_shadow(struct program_link *link, int unused) {
	(void)unused;
	start_box_shadow_program(link);
}

static bool finish_box_shadow(void *record, struct program_link *link, int unused) {
	(void)unused;
	return finish_box_shadow_program(record, link);
}

static void start_atlas(struct program_link *link, int unused) {
	(void)unused;
	start_atlas_program(link);
}

static bool finish_atlas(void *record, struct program_link *link, int unused) {
	(void)unused;
	return finish_atlas_program(record, link);
}

static void start_blur1(struct program_link *link, int unused) {
	(void)unused;
	start_blur1_program(link);
}

static bool finish_blur1(void *record, struct program_link *link, int unused) {
	(void)unused;
	return finish_blur1_program(record, link);
}

/* flags: 1 colour effects, 2 corners, 4 composite */
static void start_blur2(struct program_link *link, int flags) {
	/* The composite flag goes in before the corner flag although its bit is the higher one. Flags
	   6 therefore mean composite and corners without colour effects, and flags 5 mean composite
	   with effects and no corners. */
	start_blur2_program(link, (flags & 1) != 0, (flags & 4) != 0, (flags & 2) != 0);
}

static bool finish_blur2(void *record, struct program_link *link, int flags) {
	/* The composite bit alone picks the finisher: rows with 4 to 7 go to the composite one, rows
	   with 0 and 1 to the plain one. The record named in the row has to be of the matching kind,
	   since it arrives here as a void pointer. */
	return flags & 4 ? finish_blur2_composite_program(record, link) :
			   finish_blur2_program(record, link);
}

/* index: 4 × shadow + 2 × clamp + source (RGBA, RGBX) */
static void start_frame(struct program_link *link, int index) {
	/* Index 5, for example, is shadow (5 & 4), no clamp (5 & 2 is 0) and source 1, RGBX. The row
	   for it points at frame[1][0][1], whose subscripts follow the same order. */
	start_frame_program(link, (enum fx_tex_shader_source)(index % 2), (index & 2) != 0,
			(index & 4) != 0);
}

static bool finish_frame(void *record, struct program_link *link, int index) {
	(void)index;
	return finish_frame_program(record, link);
}

/* One program of the table: where its locations live in the renderer, and the two halves of
   linking it. Both halves get the same arg, which tells apart the programs that share a pair of
   functions. */
struct program_row {
	const char *name; /* as in "Could not link quad clip shader" */
	size_t record; /* offset of the location record in the renderer */
	void (*start)(struct program_link *link, int arg);
	bool (*finish)(void *record, struct program_link *link, int arg);
	int arg;
	/* linked when first asked for: a variant the renderer can do without */
	bool on_demand;
};

/* Storing an offset instead of a pointer lets one constant table serve whichever renderer it is
   applied to. The field may be an array element, such as frame[0][1][0]. */
#define RECORD(field) offsetof(struct fx_renderer, shaders.field)
/* The kind is pasted into both function names, so ROW(blur2, ...) needs a start_blur2 and a
   finish_blur2 to exist. */
#define ROW(kind, field, name, arg) {name, RECORD(field), start_##kind, finish_##kind, arg, false}
#define ON_DEMAND_ROW(kind, field, name, arg) \
	{name, RECORD(field), start_##kind, finish_##kind, arg, true}
/* Fills two slots at once: the converting program, linked at creation, and its plain twin, linked
   on demand with an argument 12 higher. Variant 2 with source 1 lands 7 places after
   FX_PROGRAM_TEX and 7 after FX_PROGRAM_TEX_PLAIN, the same sum fx_renderer_tex_shader uses to
   find them. */
#define TEX_ROW(variant, source, name) \
	[FX_PROGRAM_TEX + 3 * (variant) + (source)] = \
		ROW(tex, tex[variant][source], name, 3 * (variant) + (source)), \
	[FX_PROGRAM_TEX_PLAIN + 3 * (variant) + (source)] = ON_DEMAND_ROW(tex, \
		tex_plain[variant][source], "plain " name, 12 + 3 * (variant) + (source))

/* Indexed by enum fx_program. An enum value without a row would be zero-filled, with a null start
   pointer and on_demand false, and renderer creation would call through that pointer; a new
   program needs its row here. */
static const struct program_row kPrograms[FX_PROGRAM_COUNT] = {
	[FX_PROGRAM_QUAD] = ROW(quad, quad, "quad", 0),
	[FX_PROGRAM_QUAD_CLIP] = ROW(quad, quad_clip, "quad clip", 1),
	[FX_PROGRAM_QUAD_GRAD] = ROW(quad_grad, quad_grad, "quad grad", 16),
	[FX_PROGRAM_QUAD_GRAD_ROUND] = ROW(quad_grad_round, quad_grad_round, "quad grad round", 16),
	[FX_PROGRAM_QUAD_ROUND] = ROW(quad_round, quad_round, "quad round", 0),
	[FX_PROGRAM_BORDER] = ROW(border, border, "border", 0),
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
	[FX_PROGRAM_OUTPUT] = ROW(output, output, "output", 0),
	[FX_PROGRAM_BOX_SHADOW] = ROW(box_shadow, box_shadow, "box shadow", 0),
	[FX_PROGRAM_ATLAS] = ON_DEMAND_ROW(atlas, atlas, "atlas", 0),
	[FX_PROGRAM_BLUR1] = ROW(blur1, blur1, "blur1", 0),
	[FX_PROGRAM_BLUR2] = ROW(blur2, blur2, "blur2", 0),
	[FX_PROGRAM_BLUR2_WITH_EFFECTS] = ROW(blur2, blur2_with_effects, "blur2_with_effects", 1),
	[FX_PROGRAM_BLUR2_COMPOSITE] = ROW(blur2, blur2_composite, "blur2_composite", 4),
	[FX_PROGRAM_BLUR2_COMPOSITE_CORNERS] = ROW(blur2, blur2_composite_corners,
		"blur2_composite_corners", 6),
	[FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE] = ROW(blur2, blur2_with_effects_composite,
		"blur2_with_effects_composite", 5),
	[FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE_CORNERS] = ROW(blur2,
		blur2_with_effects_composite_corners, "blur2_with_effects_composite_corners", 7),
	[FX_PROGRAM_FRAME] = ON_DEMAND_ROW(frame, frame[0][0][0], "frame_RGBA", 0),
	[FX_PROGRAM_FRAME + 1] = ON_DEMAND_ROW(frame, frame[0][0][1], "frame_RGBX", 1),
	[FX_PROGRAM_FRAME + 2] = ON_DEMAND_ROW(frame, frame[0][1][0], "frame_clamp_RGBA", 2),
	[FX_PROGRAM_FRAME + 3] = ON_DEMAND_ROW(frame, frame[0][1][1], "frame_clamp_RGBX", 3),
	[FX_PROGRAM_FRAME + 4] = ON_DEMAND_ROW(frame, frame[1][0][0], "frame_shadow_RGBA", 4),
	[FX_PROGRAM_FRAME + 5] = ON_DEMAND_ROW(frame, frame[1][0][1], "frame_shadow_RGBX", 5),
	[FX_PROGRAM_FRAME + 6] = ON_DEMAND_ROW(frame, frame[1][1][0],
		"frame_shadow_clamp_RGBA", 6),
	[FX_PROGRAM_FRAME + 7] = ON_DEMAND_ROW(frame, frame[1][1][1],
		"frame_shadow_clamp_RGBX", 7),
};

/* Set by fx_renderer_fail_program_link_for_test; FX_PROGRAM_COUNT fails none. */
static int fail_program_link = FX_PROGRAM_COUNT;

/* Every location record begins with its program's name. */
static GLuint *program_name(struct fx_renderer *renderer, enum fx_program program) {
	/* The offset counts bytes, hence the char pointer. The same address is also handed out as the
	   whole record, by the finishers' calls and by fx_renderer_program. */
	return (GLuint *)((char *)renderer + kPrograms[program].record);
}

static void start_program(int program, struct program_link *link) {
	/* Both the links at creation and those on demand pass through here, so a simulated failure
	   reaches either kind. Nothing is started in the driver; the finisher is given an empty link. */
	if (program == fail_program_link) {
		*link = (struct program_link){0};
		return;
	}
	kPrograms[program].start(link, kPrograms[program].arg);
}

struct program_links {
	/* Indexed like kPrograms. The entries of on-demand programs stay zeroed and are passed over by
	   both loops. */
	struct program_link links[FX_PROGRAM_COUNT];
	bool parallel; /* a started link goes on without being waited for */
};

/* With parallel compilation every link is started before the first is
 * collected; without it each is waited for as it is started. Either way they
 * are collected in their order, so the first failure is the one reported. */
struct program_links *fx_renderer_start_program_links(struct fx_renderer *renderer) {
	struct program_links *queue = calloc(1, sizeof(*queue));
	if (queue == NULL) {
		/* The null queue may be passed straight on to fx_renderer_finish_program_links, which
		   reports it as a failure. */
		return NULL;
	}
	queue->parallel = renderer->exts.KHR_parallel_shader_compile;
	for (int i = 0; i < FX_PROGRAM_COUNT; i++) {
		if (kPrograms[i].on_demand) {
			continue;
		}
		start_program(i, &queue->links[i]);
		if (!queue->parallel) {
			/* Waiting inside the loop keeps at most one link in flight when the driver has no
			   parallel compilation. */
			program_link_wait(&queue->links[i]);
		}
	}
	return queue;
}

/* Consumes the queue, which is freed on success and on failure alike. After a failure the programs
   collected earlier remain in the renderer, and the caller has to remove them with
   fx_renderer_delete_programs. */
bool fx_renderer_finish_program_links(struct fx_renderer *renderer, struct program_links *queue) {
	if (queue == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed");
		return false;
	}
	bool ok = true;
	for (int i = 0; i < FX_PROGRAM_COUNT; i++) {
		/* This test must match the one in the start loop, or a link that was not started would be
		   collected. */
		if (kPrograms[i].on_demand) {
			continue;
		} else if (!ok) {
			/* Once one program has failed, the links still outstanding are given up instead of
			   finished, so a single failure is logged. */
			program_link_abandon(&queue->links[i]);
		} else if (!kPrograms[i].finish(program_name(renderer, i), &queue->links[i],
					   kPrograms[i].arg)) {
			wlr_log(WLR_ERROR, "Could not link %s shader", kPrograms[i].name);
			ok = false;
		}
	}
	free(queue);
	return ok;
}

/* Returns the program's location record, or NULL when it has no linked program. The first request
   for an on-demand program links it on the spot and waits for the result, so the renderer's
   context must be current; programs linked at creation are merely looked up. */
void *fx_renderer_program(struct fx_renderer *renderer, enum fx_program program) {
	void *record = program_name(renderer, program);
	if (kPrograms[program].on_demand && !renderer->shaders.on_demand_tried[program]) {
		/* Set before the attempt, whatever its outcome. A program that fails to link is therefore
		   tried once, and later requests return NULL without the cost of compiling again. */
		renderer->shaders.on_demand_tried[program] = true;
		push_fx_debug_(renderer, _WLR_FILENAME, "fx_renderer_program");
		struct program_link link;
		start_program(program, &link);
		if (!kPrograms[program].finish(record, &link, kPrograms[program].arg)) {
			wlr_log(WLR_ERROR, "Could not link %s shader", kPrograms[program].name);
		}
		pop_fx_debug(renderer);
	}
	/* The stored program name decides, not the finisher's result, so the same test covers a fresh
	   link, an earlier one and an earlier failure. */
	return *program_name(renderer, program) != 0 ? record : NULL;
}

/* Where this is true, a renderer can exist without the program, and fx_renderer_program may return
   NULL for it. */
bool fx_renderer_program_on_demand(enum fx_program program) {
	return kPrograms[program].on_demand;
}

/* The string is a literal from the table and must not be freed. */
const char *fx_renderer_program_name(enum fx_program program) {
	return kPrograms[program].name;
}

/* A value outside the table, such as -1, turns the simulated failure off. The setting is shared by
   the whole process, so it touches links of whichever renderer starts them next. */
void fx_renderer_fail_program_link_for_test(int program) {
	fail_program_link = program >= 0 && program < FX_PROGRAM_COUNT ? program : FX_PROGRAM_COUNT;
}

/* Needs the renderer's context to be current. Names of 0 are skipped and deleted ones set to 0, so
   it works on the partial set left by a failed creation as well as on a complete one. The tried
   flags stay set: a program once linked on demand is not linked again afterwards. */
void fx_renderer_delete_programs(struct fx_renderer *renderer) {
	push_fx_debug_(renderer, _WLR_FILENAME, "free_shaders");
	for (int i = 0; i < FX_PROGRAM_COUNT; i++) {
		GLuint *name = program_name(renderer, i);
		if (*name != 0) {
			glDeleteProgram(*name);
			*name = 0;
		}
	}
	/* The discarding texture programs are not in kPrograms, so the loop above does not reach them.
	   The bounds are the 4 variants and 3 sources of TEX_ROW. */
	for (int variant = 0; variant < 4; variant++) {
		for (int source = 0; source < 3; source++) {
			struct tex_shader *shader = &renderer->shaders.tex_discard[variant][source];
			if (shader->program != 0) {
				glDeleteProgram(shader->program);
				shader->program = 0;
			}
		}
	}
	/* This program lives outside the shaders struct and the table, so it has to be released by
	   hand. */
	if (renderer->light.program != 0) {
		glDeleteProgram(renderer->light.program);
		renderer->light.program = 0;
	}
	pop_fx_debug(renderer);
}
