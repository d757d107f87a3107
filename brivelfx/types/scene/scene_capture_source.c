/*
 * An image-capture source over a scene node: rendering the node's subtree into the frames a client
 * asks for.
 */

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <wlr/backend/interface.h>
#include <wlr/interfaces/wlr_ext_image_capture_source_v1.h>
#include <wlr/interfaces/wlr_output.h>
#include <wlr/render/swapchain.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_ext_image_copy_capture_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>

#include "scene/capture_source.h"
#include "scene/fx_types.h"
#include "scene/wlr_scene.h"
#include "types/scene/scene.h"

/* A part of the scene shown to capture clients through a private output. */
struct scene_node_source {
	struct wlr_ext_image_capture_source_v1 base;
	struct wlr_scene_node *node;
	struct wlr_backend backend;
	struct wlr_output output;
	struct wlr_scene_output *scene_output;
	uint64_t start_count;
	float scale;
	bool revoked;
	struct wl_event_source *finish_timer;
	struct wl_listener node_destroy;
	struct wl_listener scene_output_destroy;
	struct wl_listener output_frame;
};

struct scene_node_source_frame_event {
	struct wlr_ext_image_capture_source_v1_frame_event base;
	struct wlr_buffer *buffer;
	struct timespec when;
};

static size_t output_counter = 0;

static const struct wlr_backend_impl backend_impl = {0};

static void extents_walk(struct wlr_scene_node *node, int lx, int ly, int *min_x, int *min_y,
		int *max_x, int *max_y) {
	if (!node->enabled) {
		return;
	}
	lx += node->x;
	ly += node->y;
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_node *child;
		wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
			extents_walk(child, lx, ly, min_x, min_y, max_x, max_y);
		}
		return;
	}
	if (node->type == WLR_SCENE_NODE_BUFFER &&
			wlr_scene_buffer_from_node(node)->buffer == NULL) {
		return;
	}
	int width, height;
	scene_node_get_size(node, &width, &height);
	if (width <= 0 || height <= 0) {
		return;
	}
	*min_x = lx < *min_x ? lx : *min_x;
	*min_y = ly < *min_y ? ly : *min_y;
	*max_x = lx + width > *max_x ? lx + width : *max_x;
	*max_y = ly + height > *max_y ? ly + height : *max_y;
}

static void source_render(struct scene_node_source *source) {
	if (source->revoked || source->scene_output == NULL) {
		return;
	}
	int x, y;
	wlr_scene_node_coords(source->node, &x, &y);
	int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
	extents_walk(source->node, x - source->node->x, y - source->node->y, &min_x, &min_y, &max_x,
			&max_y);
	if (min_x == INT_MAX || min_y == INT_MAX || max_x - min_x < 1 || max_y - min_y < 1) {
		return;
	}
	wlr_scene_output_set_position(source->scene_output, min_x, min_y);
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_state_set_enabled(&state, true);
	wlr_output_state_set_scale(&state, source->scale);
	double width = ceil((double)(max_x - min_x) * source->scale);
	double height = ceil((double)(max_y - min_y) * source->scale);
	if (width <= INT_MAX && height <= INT_MAX) {
		wlr_output_state_set_custom_mode(&state, (int32_t)width, (int32_t)height, 0);
	}
	if (wlr_scene_output_build_state(source->scene_output, &state, NULL)) {
		wlr_output_commit_state(&source->output, &state);
	}
	wlr_output_state_finish(&state);
}

static void send_frame_done(struct scene_node_source *source) {
	if (source->scene_output == NULL) {
		return;
	}
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	wlr_scene_output_send_frame_done(source->scene_output, &now);
}

static void source_start(struct wlr_ext_image_capture_source_v1 *base, bool with_cursors) {
	(void)with_cursors;
	struct scene_node_source *source = wl_container_of(base, source, base);
	if (source->start_count++ == 0) {
		source_render(source);
		send_frame_done(source);
	}
}

static void source_stop(struct wlr_ext_image_capture_source_v1 *base) {
	struct scene_node_source *source = wl_container_of(base, source, base);
	if (source->start_count == 0 || --source->start_count > 0) {
		return;
	}
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_state_set_enabled(&state, false);
	wlr_output_commit_state(&source->output, &state);
	wlr_output_state_finish(&state);
}

static void source_request_frame(struct wlr_ext_image_capture_source_v1 *base,
		bool schedule_frame) {
	struct scene_node_source *source = wl_container_of(base, source, base);
	if (source->output.frame_pending) {
		wlr_output_send_frame(&source->output);
	}
	if (schedule_frame) {
		wlr_output_update_needs_frame(&source->output);
	}
}

static void source_copy_frame(struct wlr_ext_image_capture_source_v1 *base,
		struct wlr_ext_image_copy_capture_frame_v1 *frame,
		struct wlr_ext_image_capture_source_v1_frame_event *base_event) {
	struct scene_node_source *source = wl_container_of(base, source, base);
	struct scene_node_source_frame_event *event = wl_container_of(base_event, event, base);
	if (source->revoked) {
		wlr_ext_image_copy_capture_frame_v1_fail(frame,
				EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_STOPPED);
		return;
	}
	if (wlr_ext_image_copy_capture_frame_v1_copy_buffer(frame, event->buffer,
			    source->output.renderer)) {
		wlr_ext_image_copy_capture_frame_v1_ready(frame, source->output.transform,
				&event->when);
	}
}

static const struct wlr_ext_image_capture_source_v1_interface source_impl = {
	.start = source_start,
	.stop = source_stop,
	.request_frame = source_request_frame,
	.copy_frame = source_copy_frame,
};

static const uint32_t kTestableFields = WLR_OUTPUT_STATE_BUFFER | WLR_OUTPUT_STATE_DAMAGE |
		WLR_OUTPUT_STATE_MODE | WLR_OUTPUT_STATE_ENABLED | WLR_OUTPUT_STATE_SCALE |
		WLR_OUTPUT_STATE_TRANSFORM | WLR_OUTPUT_STATE_RENDER_FORMAT |
		WLR_OUTPUT_STATE_SUBPIXEL | WLR_OUTPUT_STATE_LAYERS;

static bool output_test(struct wlr_output *output, const struct wlr_output_state *state) {
	if ((state->committed & ~kTestableFields) != 0) {
		return false;
	}
	if (!(state->committed & WLR_OUTPUT_STATE_BUFFER)) {
		return true;
	}
	int width, height;
	output_pending_resolution(output, state, &width, &height);
	if (state->buffer->width != width || state->buffer->height != height) {
		return false;
	}
	struct wlr_fbox whole = {0, 0, state->buffer->width, state->buffer->height};
	return wlr_fbox_empty(&state->buffer_src_box) ||
			wlr_fbox_equal(&state->buffer_src_box, &whole);
}

static bool output_commit(struct wlr_output *output, const struct wlr_output_state *state) {
	struct scene_node_source *source = wl_container_of(output, source, output);
	if ((state->committed & WLR_OUTPUT_STATE_ENABLED) && !state->enabled) {
		return true;
	}
	if (state->committed & WLR_OUTPUT_STATE_MODE) {
		struct wlr_output_state copy = *state;
		copy.committed &= ~WLR_OUTPUT_STATE_BUFFER;
		if (wlr_output_configure_primary_swapchain(output, &copy, &output->swapchain)) {
			wlr_ext_image_capture_source_v1_set_constraints_from_swapchain(
					&source->base, output->swapchain, output->renderer);
		}
	}
	if (!(state->committed & WLR_OUTPUT_STATE_BUFFER)) {
		wlr_log(WLR_DEBUG, "Failed to commit capture output: missing buffer");
		return false;
	}
	pixman_region32_t whole;
	pixman_region32_init_rect(&whole, 0, 0, state->buffer->width, state->buffer->height);
	struct scene_node_source_frame_event event = {
		.base = {.damage = (state->committed & WLR_OUTPUT_STATE_DAMAGE) ? &state->damage :
										  &whole},
		.buffer = state->buffer,
	};
	clock_gettime(CLOCK_MONOTONIC, &event.when);
	wl_signal_emit_mutable(&source->base.events.frame, &event.base);
	pixman_region32_fini(&whole);
	return true;
}

static const struct wlr_output_impl output_impl = {
	.test = output_test,
	.commit = output_commit,
};

static void source_teardown(struct scene_node_source *source) {
	wl_event_source_remove(source->finish_timer);
	wl_list_remove(&source->node_destroy.link);
	wl_list_remove(&source->scene_output_destroy.link);
	wl_list_remove(&source->output_frame.link);
	wlr_ext_image_capture_source_v1_finish(&source->base);
	if (source->scene_output != NULL) {
		wlr_scene_output_destroy(source->scene_output);
	}
	wlr_output_finish(&source->output);
	wlr_backend_finish(&source->backend);
	free(source);
}

static int source_finish_timer(void *data) {
	source_teardown(data);
	return 0;
}

static void source_handle_node_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct scene_node_source *source = wl_container_of(listener, source, node_destroy);
	source_teardown(source);
}

static void source_handle_scene_output_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct scene_node_source *source = wl_container_of(listener, source, scene_output_destroy);
	source->scene_output = NULL;
	wl_list_remove(&source->scene_output_destroy.link);
	wl_list_init(&source->scene_output_destroy.link);
}

static void source_handle_output_frame(struct wl_listener *listener, void *data) {
	(void)data;
	struct scene_node_source *source = wl_container_of(listener, source, output_frame);
	if (source->scene_output == NULL || !wlr_scene_output_needs_frame(source->scene_output)) {
		return;
	}
	if (pixman_region32_not_empty(&source->scene_output->pending_commit_damage)) {
		source_render(source);
	}
	send_frame_done(source);
}

struct wlr_ext_image_capture_source_v1 *wlr_ext_image_capture_source_v1_create_with_scene_node(
		struct wlr_scene_node *node, struct wl_event_loop *event_loop,
		struct wlr_allocator *allocator, struct wlr_renderer *renderer) {
	struct scene_node_source *source = calloc(1, sizeof(*source));
	if (source == NULL) {
		return NULL;
	}
	source->node = node;
	source->scale = 1.0f;
	wlr_ext_image_capture_source_v1_init(&source->base, &source_impl);
	wlr_backend_init(&source->backend, &backend_impl);
	source->backend.buffer_caps = WLR_BUFFER_CAP_DMABUF | WLR_BUFFER_CAP_SHM;

	struct wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_init(&source->output, &source->backend, &output_impl, event_loop, &state);
	wlr_output_state_finish(&state);
	char name[64];
	snprintf(name, sizeof(name), "CAPTURE-%zu", ++output_counter);
	wlr_output_set_name(&source->output, name);

	if (!wlr_output_init_render(&source->output, allocator, renderer)) {
		goto error_output;
	}
	source->scene_output = wlr_scene_output_create(scene_node_get_root(node), &source->output);
	if (source->scene_output == NULL) {
		goto error_output;
	}
	source->finish_timer = wl_event_loop_add_timer(event_loop, source_finish_timer, source);
	if (source->finish_timer == NULL) {
		wlr_scene_output_destroy(source->scene_output);
		goto error_output;
	}
	source->node_destroy.notify = source_handle_node_destroy;
	wl_signal_add(&node->events.destroy, &source->node_destroy);
	source->scene_output_destroy.notify = source_handle_scene_output_destroy;
	wl_signal_add(&source->scene_output->events.destroy, &source->scene_output_destroy);
	source->output_frame.notify = source_handle_output_frame;
	wl_signal_add(&source->output.events.frame, &source->output_frame);
	return &source->base;

error_output:
	wlr_ext_image_capture_source_v1_finish(&source->base);
	wlr_output_finish(&source->output);
	wlr_backend_finish(&source->backend);
	free(source);
	return NULL;
}

static struct scene_node_source *source_from_base(struct wlr_ext_image_capture_source_v1 *base) {
	// The protocol-side source is the record's first member.
	return base != NULL && base->impl == &source_impl ? (struct scene_node_source *)base : NULL;
}

void brivelfx_scene_capture_source_set_scale(struct wlr_ext_image_capture_source_v1 *base,
		float scale) {
	struct scene_node_source *source = source_from_base(base);
	if (source == NULL || source->scale == scale) {
		return;
	}
	source->scale = scale;
	if (source->start_count > 0 && source->scene_output != NULL) {
		source_render(source);
	}
}

void brivelfx_scene_capture_source_revoke(struct wlr_ext_image_capture_source_v1 *base) {
	struct scene_node_source *source = source_from_base(base);
	if (source == NULL || source->revoked) {
		return;
	}
	source->revoked = true;
	wl_event_source_timer_update(source->finish_timer, 1);
}
