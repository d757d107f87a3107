/*
 * Box shadows kept in atlases, keyed by their shape, so that a shadow seen again is copied instead
 * of drawn.
 */

#include <GLES2/gl2.h>
#include <drm_fourcc.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "fx_shadow_cache.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "util/matrix.h"

/* A shadow whose atlas would be larger is drawn directly. */
#define MAX_ATLAS_PIXELS (1024 * 1024)
/* What all atlases together may hold (four bytes a pixel). */
#define MAX_CACHE_PIXELS (4 * 1024 * 1024)
/* Shadows remembered, with or without an atlas. */
#define MAX_ENTRIES 64
/* Output passes after which an atlas nobody used is let go. */
#define IDLE_PASSES 600
/* An atlas used within so many passes is not given up for another one. */
#define BUSY_PASSES 60

/* What the shader draws, wherever the box lies. */
struct shadow_key {
	int width, height;
	struct wlr_box hole; // the cut-out, relative to the box
	struct fx_corner_fradii hole_corners;
	float sigma;
	int corner_radius;
	struct wlr_render_color color;
};

/* An atlas holds one shadow as the shader draws it, or two shadows (a
 * window's layers, the second drawn over the first) already blended
 * together, premultiplied, so that one copy draws both. */
struct atlas_key {
	int width, height;
	int layer_count;
	struct {
		struct shadow_key shadow;
		int x, y; // the shadow's box in the atlas
	} layers[2];
};

struct fx_shadow_cache_entry {
	struct atlas_key key;
	uint64_t last_used;
	bool unbuildable;
	GLuint tex; // 0 until the shadow is seen a second time
	GLuint fbo; // 0 once the atlas is settled
	struct wl_list link; // fx_renderer.shadow_cache.entries
};

static bool is_8bit_target(uint32_t format) {
	switch (format) {
	case DRM_FORMAT_XRGB8888:
	case DRM_FORMAT_ARGB8888:
	case DRM_FORMAT_XBGR8888:
	case DRM_FORMAT_ABGR8888:
		return true;
	default:
		return false;
	}
}

static void make_key(const struct fx_render_box_shadow_options *options, struct shadow_key *key) {
	key->width = options->box.width;
	key->height = options->box.height;
	key->hole = options->clipped_box;
	key->hole.x -= options->box.x;
	key->hole.y -= options->box.y;
	key->hole_corners = options->clipped_corners;
	key->sigma = options->blur_sigma;
	key->corner_radius = options->corner_radius;
	key->color = options->color;
}

/* The key of an atlas holding the shadows, placed over bounds. */
static void make_atlas_key(const struct fx_render_box_shadow_options *const *shadows, int count,
		const struct wlr_box *bounds, struct atlas_key *key) {
	memset(key, 0, sizeof(*key));
	key->width = bounds->width;
	key->height = bounds->height;
	key->layer_count = count;
	for (int i = 0; i < count; i++) {
		make_key(shadows[i], &key->layers[i].shadow);
		key->layers[i].x = shadows[i]->box.x - bounds->x;
		key->layers[i].y = shadows[i]->box.y - bounds->y;
	}
}

static size_t atlas_pixels(const struct fx_shadow_cache_entry *entry) {
	return (size_t)entry->key.width * (size_t)entry->key.height;
}

static void drop_atlas(struct fx_renderer *renderer, struct fx_shadow_cache_entry *entry) {
	if (entry->tex == 0) {
		return;
	}
	if (entry->fbo != 0) {
		glDeleteFramebuffers(1, &entry->fbo);
	}
	glDeleteTextures(1, &entry->tex);
	entry->fbo = entry->tex = 0;
	renderer->shadow_cache.pixels -= atlas_pixels(entry);
}

static void entry_destroy(struct fx_renderer *renderer, struct fx_shadow_cache_entry *entry) {
	drop_atlas(renderer, entry);
	wl_list_remove(&entry->link);
	free(entry);
}

/* Draws the shader's output into the atlas. The shader only ever sees
 * positions relative to the atlas. One shadow is kept unblended, as the shader
 * gives it; two are blended together into a cleared atlas, premultiplied. */
static void draw_atlas(struct fx_render_pass *pass, const struct atlas_key *key) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct box_shadow_shader *shader = &renderer->shaders.box_shadow;
	float projection[9];
	matrix_projection(projection, key->width, key->height, WL_OUTPUT_TRANSFORM_FLIPPED_180);

	if (key->layer_count == 1) {
		glDisable(GL_BLEND);
	} else {
		GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
		glDisable(GL_SCISSOR_TEST);
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		if (scissor) {
			glEnable(GL_SCISSOR_TEST);
		}
		glEnable(GL_BLEND);
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
				GL_ONE_MINUS_SRC_ALPHA);
	}
	glUseProgram(shader->program);
	for (int i = 0; i < key->layer_count; i++) {
		const struct shadow_key *layer = &key->layers[i].shadow;
		struct wlr_box box = {key->layers[i].x, key->layers[i].y, layer->width,
			layer->height};
		struct wlr_box hole = layer->hole;
		hole.x += box.x;
		hole.y += box.y;
		pixman_region32_t ring;
		fx_pass_init_region(&ring, &box, NULL, &hole, &layer->hole_corners);

		float m[9], proj[9];
		wlr_matrix_identity(m);
		wlr_matrix_translate(m, (float)box.x, (float)box.y);
		wlr_matrix_scale(m, box.width, box.height);
		wlr_matrix_multiply(proj, projection, m);
		glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
		glUniform4f(shader->color, layer->color.r, layer->color.g, layer->color.b,
				layer->color.a);
		glUniform1f(shader->blur_sigma, layer->sigma);
		glUniform2f(shader->size, (float)box.width, (float)box.height);
		glUniform2f(shader->position, (float)box.x, (float)box.y);
		glUniform1f(shader->corner_radius, (float)layer->corner_radius);
		fx_pass_set_box_uniforms(&shader->clip, &hole, &layer->hole_corners);
		fx_pass_render_region(&box, &ring, shader->pos);
		pixman_region32_fini(&ring);
	}
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

static GLuint make_atlas_texture(int width, int height, const void *pixels) {
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
			pixels);
	glBindTexture(GL_TEXTURE_2D, 0);
	return tex;
}

/* Software GL flushes the drawing queued so far, waking its rasteriser
 * threads, whenever a draw samples a texture that was once drawn into: with a
 * shadow copied every frame, every frame would be rasterised in two goes.
 * There the freshly drawn atlas (its framebuffer bound) is read back once
 * into a texture filled from memory, which is sampled without a flush. */
static void settle_atlas(struct fx_shadow_cache_entry *entry, int width, int height) {
	void *pixels = malloc((size_t)width * (size_t)height * 4);
	if (pixels == NULL) {
		return;
	}
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
	GLuint tex = make_atlas_texture(width, height, pixels);
	free(pixels);
	glDeleteFramebuffers(1, &entry->fbo);
	glDeleteTextures(1, &entry->tex);
	entry->fbo = 0;
	entry->tex = tex;
}

static bool build_atlas(struct fx_render_pass *pass, struct fx_shadow_cache_entry *entry) {
	struct fx_renderer *renderer = pass_renderer(pass);
	int width = entry->key.width, height = entry->key.height;
	entry->tex = make_atlas_texture(width, height, NULL);
	glGenFramebuffers(1, &entry->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, entry->fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry->tex, 0);
	bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (complete) {
		glViewport(0, 0, width, height);
		draw_atlas(pass, &entry->key);
		if (renderer->shadow_cache.settle_atlases) {
			settle_atlas(entry, width, height);
		}
	}
	fx_pass_rebind_target(pass);
	renderer->shadow_cache.pixels += atlas_pixels(entry);
	if (!complete) {
		wlr_log(WLR_ERROR, "Could not make the framebuffer of a shadow atlas");
		drop_atlas(renderer, entry);
		return false;
	}
	renderer->shadow_cache.builds++;
	return true;
}

/* Copies the atlas over region, blended as the shader's own output is (one
 * shadow) or as premultiplied pixels (two). */
static void draw_from_atlas(struct fx_render_pass *pass, const struct fx_shadow_cache_entry *entry,
		const struct wlr_box *box, const pixman_region32_t *region) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct atlas_shader *shader = &renderer->shaders.atlas;
	glEnable(GL_BLEND);
	if (entry->key.layer_count == 1) {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	}
	glUseProgram(shader->program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, entry->tex);
	glUniform1i(shader->tex, 0);
	float proj[9], tex_proj[9];
	fx_pass_box_projection(pass, box, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniformMatrix3fv(shader->tex_proj, 1, GL_FALSE, tex_proj);
	fx_pass_render_region(box, region, shader->pos);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

/* Whether an atlas of that many pixels fits once the atlases nobody used for
 * a while are let go; those in use stay, the shadow is then drawn directly. */
static bool make_room(struct fx_renderer *renderer, size_t pixels) {
	struct fx_shadow_cache_entry *entry;
	wl_list_for_each_reverse(entry, &renderer->shadow_cache.entries, link) {
		if (renderer->shadow_cache.pixels + pixels <= MAX_CACHE_PIXELS) {
			break;
		}
		if (renderer->shadow_cache.passes - entry->last_used >= BUSY_PASSES) {
			drop_atlas(renderer, entry);
		}
	}
	return renderer->shadow_cache.pixels + pixels <= MAX_CACHE_PIXELS;
}

static void trim(struct fx_renderer *renderer, struct fx_shadow_cache_entry *keep) {
	int count = wl_list_length(&renderer->shadow_cache.entries);
	struct fx_shadow_cache_entry *entry, *tmp;
	wl_list_for_each_reverse_safe(entry, tmp, &renderer->shadow_cache.entries, link) {
		if (count <= MAX_ENTRIES) {
			break;
		}
		if (entry != keep) {
			entry_destroy(renderer, entry);
			count--;
		}
	}
}

bool fx_shadow_cache_usable(struct fx_render_pass *pass) {
	struct fx_renderer *renderer = pass_renderer(pass);
	// Wider targets blend with more precision than the atlas keeps. The
	// atlases are drawn and copied with the two programs asked for here.
	return !renderer->no_shadow_cache && !pass->linear &&
			is_8bit_target(pass->buffer->drm_format) &&
			fx_renderer_program(renderer, FX_PROGRAM_BOX_SHADOW) != NULL &&
			fx_renderer_program(renderer, FX_PROGRAM_ATLAS) != NULL;
}

/* The atlas of key, built when it was asked for before; null when the
 * shadows are to be drawn directly. */
static struct fx_shadow_cache_entry *find_entry(struct fx_renderer *renderer,
		const struct atlas_key *key) {
	struct fx_shadow_cache_entry *entry;
	wl_list_for_each(entry, &renderer->shadow_cache.entries, link) {
		if (memcmp(&entry->key, key, sizeof(*key)) == 0) {
			return entry;
		}
	}
	return NULL;
}

/* The entry was used this pass: it is the last to go. */
static void note_use(struct fx_renderer *renderer, struct fx_shadow_cache_entry *entry) {
	entry->last_used = renderer->shadow_cache.passes;
	wl_list_remove(&entry->link);
	wl_list_insert(&renderer->shadow_cache.entries, &entry->link);
}

static struct fx_shadow_cache_entry *atlas_for(struct fx_render_pass *pass,
		const struct atlas_key *key) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_shadow_cache_entry *entry = find_entry(renderer, key);
	if (entry == NULL) {
		// Seen once: drawn directly, in an atlas when it comes back.
		entry = calloc(1, sizeof(*entry));
		if (entry != NULL) {
			entry->key = *key;
			entry->last_used = renderer->shadow_cache.passes;
			wl_list_insert(&renderer->shadow_cache.entries, &entry->link);
			trim(renderer, entry);
		}
		return NULL;
	}
	note_use(renderer, entry);
	if (entry->unbuildable) {
		return NULL;
	}
	if (entry->tex == 0) {
		if (atlas_pixels(entry) > MAX_ATLAS_PIXELS) {
			entry->unbuildable = true;
			return NULL;
		}
		if (!make_room(renderer, atlas_pixels(entry))) {
			return NULL;
		}
		if (!build_atlas(pass, entry)) {
			entry->unbuildable = true;
			return NULL;
		}
	}
	return entry;
}

bool fx_shadow_cache_draw(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *options,
		const pixman_region32_t *region) {
	if (!fx_shadow_cache_usable(pass) || wlr_box_empty(&options->box)) {
		return false;
	}
	struct atlas_key key;
	make_atlas_key(&options, 1, &options->box, &key);
	struct fx_shadow_cache_entry *entry = atlas_for(pass, &key);
	if (entry == NULL) {
		return false;
	}
	draw_from_atlas(pass, entry, &options->box, region);
	pass_renderer(pass)->shadow_cache.copies++;
	return true;
}

/* The key of the atlas that holds both shadows and the box it covers; false
 * when the pass takes no atlas or a shadow is empty. */
static bool pair_key(struct fx_render_pass *pass, const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper, struct atlas_key *key,
		struct wlr_box *bounds) {
	if (!fx_shadow_cache_usable(pass) || wlr_box_empty(&lower->box) ||
			wlr_box_empty(&upper->box)) {
		return false;
	}
	*bounds = lower->box;
	int x2 = bounds->x + bounds->width, y2 = bounds->y + bounds->height;
	x2 = x2 > upper->box.x + upper->box.width ? x2 : upper->box.x + upper->box.width;
	y2 = y2 > upper->box.y + upper->box.height ? y2 : upper->box.y + upper->box.height;
	bounds->x = bounds->x < upper->box.x ? bounds->x : upper->box.x;
	bounds->y = bounds->y < upper->box.y ? bounds->y : upper->box.y;
	bounds->width = x2 - bounds->x;
	bounds->height = y2 - bounds->y;

	const struct fx_render_box_shadow_options *shadows[2] = {lower, upper};
	make_atlas_key(shadows, 2, bounds, key);
	return true;
}

bool fx_shadow_cache_draw_pair(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper, const pixman_region32_t *region) {
	struct wlr_box bounds;
	struct atlas_key key;
	if (!pair_key(pass, lower, upper, &key, &bounds)) {
		return false;
	}
	struct fx_shadow_cache_entry *entry = atlas_for(pass, &key);
	if (entry == NULL) {
		return false;
	}
	draw_from_atlas(pass, entry, &bounds, region);
	pass_renderer(pass)->shadow_cache.copies++;
	return true;
}

bool fx_shadow_cache_built_pair(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper, struct fx_shadow_atlas *atlas) {
	struct atlas_key key;
	if (!pair_key(pass, lower, upper, &key, &atlas->bounds)) {
		return false;
	}
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_shadow_cache_entry *entry = find_entry(renderer, &key);
	if (entry == NULL || entry->unbuildable || entry->tex == 0) {
		return false;
	}
	note_use(renderer, entry);
	renderer->shadow_cache.copies++;
	atlas->tex = entry->tex;
	return true;
}

void fx_shadow_cache_tick(struct fx_renderer *renderer) {
	uint64_t now = ++renderer->shadow_cache.passes;
	if (now % 64 != 0) {
		return;
	}
	struct fx_shadow_cache_entry *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &renderer->shadow_cache.entries, link) {
		if (now - entry->last_used > IDLE_PASSES) {
			entry_destroy(renderer, entry);
		}
	}
}

void fx_shadow_cache_finish(struct fx_renderer *renderer) {
	struct fx_shadow_cache_entry *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &renderer->shadow_cache.entries, link) {
		entry_destroy(renderer, entry);
	}
}
