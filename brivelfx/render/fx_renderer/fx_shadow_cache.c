#include <drm_fourcc.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>

#include "fx_pass_internal.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_texture.h"

/*
 * A box shadow is costly to evaluate per pixel and rarely changes between
 * frames: a shadow asked for twice in a row is drawn once into a texture of its
 * box, premultiplied, and later frames copy from there. A shadow whose size
 * changes every frame (an animation) never gets that far and is drawn directly.
 */

#define SHADOW_CACHE_SLOTS 16
/* Pixels all cached shadows may hold together (four bytes each). */
#define SHADOW_CACHE_BUDGET (4096 * 2048)

struct shadow_key {
	int32_t width, height;
	int32_t corner_radius;
	float blur_sigma;
	float color[4];
	struct wlr_box clipped_box; /* relative to the shadow's box */
	float clipped_corners[4];
};

struct shadow_slot {
	struct shadow_key key;
	bool used; /* the key was asked for */
	bool drawn; /* the framebuffer holds the key's shadow */
	uint64_t last_use;
	struct fx_framebuffer *framebuffer;
	struct wlr_texture *texture; /* of framebuffer, made once: making one is not free */
};

struct fx_shadow_cache {
	struct shadow_slot slots[SHADOW_CACHE_SLOTS];
	uint64_t clock;
};

static struct fx_shadow_cache *cache_of(struct fx_renderer *renderer) {
	if (renderer->shadow_cache == NULL) {
		renderer->shadow_cache = calloc(1, sizeof(*renderer->shadow_cache));
	}
	return renderer->shadow_cache;
}

static void make_key(struct shadow_key *key, const struct fx_render_box_shadow_options *options,
		const struct wlr_render_color *color) {
	memset(key, 0, sizeof(*key)); // padding takes part in the comparison
	key->width = options->box.width;
	key->height = options->box.height;
	key->corner_radius = options->corner_radius;
	key->blur_sigma = options->blur_sigma;
	key->color[0] = color->r;
	key->color[1] = color->g;
	key->color[2] = color->b;
	key->color[3] = color->a;
	if (!wlr_box_empty(&options->clipped_box)) {
		key->clipped_box = options->clipped_box;
		key->clipped_box.x -= options->box.x;
		key->clipped_box.y -= options->box.y;
		const struct fx_corner_fradii *c = &options->clipped_corners;
		key->clipped_corners[0] = c->top_left;
		key->clipped_corners[1] = c->top_right;
		key->clipped_corners[2] = c->bottom_right;
		key->clipped_corners[3] = c->bottom_left;
	}
}

static void drop_framebuffer(struct shadow_slot *slot) {
	if (slot->texture != NULL) {
		wlr_texture_destroy(slot->texture);
		slot->texture = NULL;
	}
	fx_framebuffer_drop_slot(&slot->framebuffer);
	slot->drawn = false;
}

static int64_t slot_pixels(const struct shadow_slot *slot) {
	if (slot->framebuffer == NULL) {
		return 0;
	}
	return (int64_t)slot->framebuffer->buffer->width * slot->framebuffer->buffer->height;
}

/* Frees the least recently used framebuffers, never keep's, until need more fits. */
static bool make_room(struct fx_shadow_cache *cache, const struct shadow_slot *keep,
		int64_t need) {
	for (;;) {
		int64_t held = 0;
		struct shadow_slot *oldest = NULL;
		for (int i = 0; i < SHADOW_CACHE_SLOTS; i++) {
			struct shadow_slot *slot = &cache->slots[i];
			held += slot_pixels(slot);
			if (slot != keep && slot->framebuffer != NULL &&
					(oldest == NULL || slot->last_use < oldest->last_use)) {
				oldest = slot;
			}
		}
		if (held + need <= SHADOW_CACHE_BUDGET) {
			return true;
		}
		if (oldest == NULL) {
			return false;
		}
		drop_framebuffer(oldest);
	}
}

static struct shadow_slot *find_slot(struct fx_shadow_cache *cache, const struct shadow_key *key,
		bool *found) {
	struct shadow_slot *victim = NULL;
	for (int i = 0; i < SHADOW_CACHE_SLOTS; i++) {
		struct shadow_slot *slot = &cache->slots[i];
		if (slot->used && memcmp(&slot->key, key, sizeof(*key)) == 0) {
			*found = true;
			return slot;
		}
		if (victim == NULL || !slot->used ||
				(victim->used && slot->last_use < victim->last_use)) {
			victim = slot;
		}
	}
	*found = false;
	victim->key = *key;
	victim->used = true;
	victim->drawn = false;
	return victim;
}

static bool draw_into_slot(struct fx_render_pass *pass, struct shadow_slot *slot,
		const struct fx_render_box_shadow_options *options,
		const struct wlr_render_color *color) {
	struct fx_renderer *renderer = pass_renderer(pass);
	int width = options->box.width, height = options->box.height;
	if (renderer->allocator == NULL) {
		return false;
	}
	bool fits = slot->framebuffer != NULL && slot->framebuffer->buffer->width == width &&
		slot->framebuffer->buffer->height == height;
	if (!fits && !make_room(cache_of(renderer), slot, (int64_t)width * height - slot_pixels(slot))) {
		return false;
	}
	if (!fits) {
		drop_framebuffer(slot);
	}
	bool failed = false;
	fx_framebuffer_get_or_create_custom(renderer, renderer->allocator, width, height,
		DRM_FORMAT_ABGR8888, &slot->framebuffer, &failed);
	if (failed || slot->framebuffer == NULL) {
		fx_pass_rebind_target(pass);
		return false;
	}
	if (slot->texture == NULL) {
		slot->texture = fx_texture_from_framebuffer(renderer, slot->framebuffer,
			slot->framebuffer->buffer);
		if (slot->texture == NULL) {
			return false;
		}
	}

	struct fx_render_box_shadow_options local = *options;
	local.box = (struct wlr_box){0, 0, width, height};
	local.clipped_box = slot->key.clipped_box;
	pixman_region32_t region;
	fx_pass_init_region(&region, &local.box, NULL, &local.clipped_box, &local.clipped_corners);

	struct fx_pass_target saved;
	fx_pass_switch_target(pass, slot->framebuffer, true, &saved);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	fx_pass_draw_box_shadow(pass, &local, color, &region, true);
	fx_pass_restore_target(pass, &saved);
	pixman_region32_fini(&region);
	slot->drawn = true;
	return true;
}

bool fx_shadow_cache_draw(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *options, const struct wlr_render_color *color,
		const pixman_region32_t *region) {
	struct fx_renderer *renderer = pass_renderer(pass);
	int64_t pixels = (int64_t)options->box.width * options->box.height;
	// A linear pass blends in half floats, which eight bits per channel would spoil.
	if (pass->linear || options->blur_sigma <= 0.0f || pixels <= 0 ||
			pixels > SHADOW_CACHE_BUDGET / 4) {
		return false;
	}
	struct fx_shadow_cache *cache = cache_of(renderer);
	if (cache == NULL) {
		return false;
	}

	struct shadow_key key;
	make_key(&key, options, color);
	bool found;
	struct shadow_slot *slot = find_slot(cache, &key, &found);
	slot->last_use = ++cache->clock;
	if (!found || (!slot->drawn && !draw_into_slot(pass, slot, options, color))) {
		return false;
	}

	struct fx_render_texture_options copy = {
		.base = {
			.texture = slot->texture,
			.src_box = {0, 0, options->box.width, options->box.height},
			.dst_box = options->box,
			.clip = region,
			.transform = WL_OUTPUT_TRANSFORM_NORMAL,
			.filter_mode = WLR_SCALE_FILTER_NEAREST,
			.blend_mode = WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
		},
	};
	fx_render_pass_add_texture(pass, &copy);
	return true;
}

void fx_shadow_cache_destroy(struct fx_renderer *renderer) {
	struct fx_shadow_cache *cache = renderer->shadow_cache;
	if (cache == NULL) {
		return;
	}
	for (int i = 0; i < SHADOW_CACHE_SLOTS; i++) {
		drop_framebuffer(&cache->slots[i]);
	}
	free(cache);
	renderer->shadow_cache = NULL;
}
