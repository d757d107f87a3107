#ifndef SCENE_CAPTURE_EXCLUSION_H
#define SCENE_CAPTURE_EXCLUSION_H

/* Nodes kept out of screen capture, and whether in-place effects show in
 * captures. Nodes that share a policy are excluded or included together. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_scene;
struct wlr_scene_buffer;
struct wlr_scene_node;
struct wlr_scene_output;

/* False when the node's record could not be made. */
bool brivelfx_scene_node_set_capture_excluded(struct wlr_scene_node *node, bool excluded);
/* The node follows the policy of the nearest node at or above `source`. */
bool brivelfx_scene_node_share_capture_policy(struct wlr_scene_node *node,
	struct wlr_scene_node *source);
bool brivelfx_scene_has_capture_exclusion(struct wlr_scene *scene);
/* The node or an ancestor is excluded, or it is drawn from an excluded node. */
bool brivelfx_scene_node_capture_excluded(struct wlr_scene_node *node);
/* The buffer was drawn into the capture frame of the output's last frame, and
 * that frame was built for a capture that leaves excluded nodes out. Once such
 * a capture has ended, no buffer counts as captured there. */
bool brivelfx_scene_buffer_captured(const struct wlr_scene_buffer *scene_buffer,
	const struct wlr_scene_output *scene_output);

/* 0: captures show no in-place effects; non-zero: captures show them too. */
void wlr_scene_output_set_effect_capture_policy(struct wlr_scene_output *scene_output,
	uint8_t in_capture);

#ifdef __cplusplus
}
#endif

#endif
