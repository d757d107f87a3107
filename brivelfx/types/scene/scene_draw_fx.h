#ifndef BRIVELFX_TYPES_SCENE_SCENE_DRAW_FX_H
#define BRIVELFX_TYPES_SCENE_SCENE_DRAW_FX_H

/* Drawing of render-list entries through the effects renderer's operations. */

#include <pixman.h>
#include <wlr/util/box.h>

struct render_data;
struct render_list_entry;
struct wlr_scene_rect;
struct wlr_texture;

void scene_fx_draw_rect(struct render_data *data, const struct render_list_entry *entry,
	const struct wlr_box *box, const float color[4], const pixman_region32_t *clip);
void scene_fx_draw_scene_rect(struct render_data *data, const struct render_list_entry *entry,
	struct wlr_scene_rect *rect, const struct wlr_box *box, const pixman_region32_t *clip);
void scene_fx_draw_texture(struct render_data *data, const struct render_list_entry *entry,
	struct wlr_texture *texture, const struct wlr_box *box, const pixman_region32_t *clip,
	bool opaque);
/* Two shadow entries, upper drawn right after lower, and where they draw. */
struct scene_fx_shadows {
	const struct render_list_entry *lower, *upper;
	struct wlr_box lower_box, upper_box;
	pixman_region32_t lower_clip, upper_clip;
};
/* A buffer entry's texture and the border entry drawn right after it, and
 * the two shadows drawn right before it when given, in one go where the
 * renderer can; false, with nothing drawn, when they are to be drawn one by
 * one. */
bool scene_fx_draw_framed_texture(struct render_data *data,
	const struct render_list_entry *entry, struct wlr_texture *texture,
	const struct wlr_box *box, const pixman_region32_t *clip, bool opaque,
	const struct render_list_entry *border_entry, const struct wlr_box *border_box,
	const pixman_region32_t *border_clip, const struct scene_fx_shadows *shadows);
/* Whether the target can take two shadow entries in one draw at all. */
bool scene_fx_pairs_shadows(struct render_data *data);
/* Two shadow entries, upper drawn right after lower, in one draw; false when
 * nothing was drawn. */
bool scene_fx_draw_shadow_pair(struct render_data *data, const struct render_list_entry *lower,
	const struct wlr_box *lower_box, const pixman_region32_t *lower_clip,
	const struct render_list_entry *upper, const struct wlr_box *upper_box,
	const pixman_region32_t *upper_clip);
void scene_fx_draw_effect_node(struct render_data *data, const struct render_list_entry *entry,
	const struct wlr_box *box, const pixman_region32_t *clip);

#endif
