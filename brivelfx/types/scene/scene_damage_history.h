#ifndef BRIVELFX_TYPES_SCENE_SCENE_DAMAGE_HISTORY_H
#define BRIVELFX_TYPES_SCENE_SCENE_DAMAGE_HISTORY_H

/*
 * What each buffer of an output's swapchain missed since it was last drawn,
 * kept rectangle by rectangle. The damage ring gives a buffer's damage back as
 * one bounding box once it holds more than a few rectangles; windows damaged
 * in a staircase then redraw every shadow and all the background between
 * them. The ring stays the authority on which buffers it knows: this history
 * only narrows what the ring returns.
 */

#include <pixman.h>
#include <stdbool.h>

#include "scene/wlr_scene.h"

struct wlr_buffer;

void scene_damage_history_init(struct scene_damage_history *history);
void scene_damage_history_finish(struct scene_damage_history *history);

/*
 * Records a frame drawn into buffer, current being all damage since the
 * previous frame. Returns whether the buffer was drawn before; then out holds
 * what it must redraw (its missed damage and current). Out is left alone for
 * a buffer seen for the first time.
 */
bool scene_damage_history_rotate(struct scene_damage_history *history, struct wlr_buffer *buffer,
	const pixman_region32_t *current, pixman_region32_t *out);

#endif
