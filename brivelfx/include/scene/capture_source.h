#ifndef SCENE_CAPTURE_SOURCE_H
#define SCENE_CAPTURE_SOURCE_H

/* Capture sources that show one scene subtree (a window) to capture clients;
 * made with wlroots' wlr_ext_image_capture_source_v1_create_with_scene_node(),
 * which this library defines. */

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_ext_image_capture_source_v1;

/* Renders at once when the source is started and the scale changed. */
void brivelfx_scene_capture_source_set_scale(struct wlr_ext_image_capture_source_v1 *source,
	float scale);
/* Frames fail from now on; the source goes on the next loop turn. */
void brivelfx_scene_capture_source_revoke(struct wlr_ext_image_capture_source_v1 *source);

#ifdef __cplusplus
}
#endif

#endif
