/*
 * The scene graph of brivelfx: wlroots' scene interface, with its record
 * layouts kept at the front of every record, and the library's own node kinds
 * (border, shadow, optimized blur, blur) and node properties.
 *
 * This header takes the place of wlroots' own scene header: it claims the same
 * include guard, so wlroots' header can never be mixed in with it.
 */
#ifndef WLR_USE_UNSTABLE
#error "Add -DWLR_USE_UNSTABLE to enable unstable wlroots features"
#endif

#ifndef WLR_TYPES_WLR_SCENE_H
#define WLR_TYPES_WLR_SCENE_H

#include <pixman.h>
#include <stdbool.h>
#include <stdint.h>
#include <time.h>
#include <wayland-server-core.h>

/* wlroots' headers declare C99 "static" array parameters, which C++ lacks. */
#ifdef __cplusplus
extern "C" {
#define static
#endif
#include <wlr/render/color.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_damage_ring.h>
#include <wlr/types/wlr_linux_dmabuf_v1.h>
#include <wlr/util/addon.h>
#include <wlr/util/box.h>
#ifdef __cplusplus
#undef static
}
#endif

#include "scene/fx_types.h"

/* C++ has no "static" array parameters. */
#ifdef __cplusplus
#define WLR_SCENE_STATIC
#else
#define WLR_SCENE_STATIC static
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_output;
struct wlr_output_layout;
struct wlr_output_layout_output;
struct wlr_xdg_surface;
struct wlr_layer_surface_v1;
struct wlr_drag_icon;
struct wlr_surface;
struct wlr_surface_state;
struct wlr_drm_syncobj_timeline;

struct wlr_scene_node;
struct wlr_scene_tree;
struct wlr_scene_buffer;
struct wlr_scene_output;
struct wlr_scene_output_layout;

struct wlr_presentation;
struct wlr_linux_dmabuf_v1;
struct wlr_gamma_control_manager_v1;
struct wlr_color_manager_v1;
struct wlr_output_state;
struct wlr_swapchain;

typedef bool (*wlr_scene_buffer_point_accepts_input_func_t)(struct wlr_scene_buffer *buffer,
	double *sx, double *sy);

typedef void (*wlr_scene_buffer_iterator_func_t)(struct wlr_scene_buffer *buffer, int sx, int sy,
	void *user_data);

enum wlr_scene_node_type {
	WLR_SCENE_NODE_TREE,
	WLR_SCENE_NODE_RECT,
	WLR_SCENE_NODE_BUFFER,
	WLR_SCENE_NODE_BORDER,
	WLR_SCENE_NODE_SHADOW,
	WLR_SCENE_NODE_OPTIMIZED_BLUR,
	WLR_SCENE_NODE_BLUR,
};

/* The base of every node; the first member of every node record. */
struct wlr_scene_node {
	enum wlr_scene_node_type type;
	struct wlr_scene_tree *parent;

	struct wl_list link; // wlr_scene_tree.children

	bool enabled;
	int x, y; // relative to parent

	struct {
		struct wl_signal destroy;
	} events;

	void *data;

	struct wlr_addon_set addons;
	// Which clip addons it carries (bits of enum scene_node_clip_kind), so
	// that walks skip the addon lookup for the many nodes without one.
	uint8_t clip_kinds;

	// Layout coordinates; always empty for trees.
	pixman_region32_t visible;
};

enum wlr_scene_debug_damage_option {
	WLR_SCENE_DEBUG_DAMAGE_NONE,
	WLR_SCENE_DEBUG_DAMAGE_RERENDER,
	WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT
};

struct wlr_scene_tree {
	struct wlr_scene_node node;

	struct wl_list children; // wlr_scene_node.link, bottom first

	// The buffer and rect nodes anywhere below, enabled or not: the walks that
	// look only for those pass over the many trees that hold neither.
	uint32_t buffer_count, rect_count;
};

struct wlr_scene {
	struct wlr_scene_tree tree;

	struct wl_list outputs; // wlr_scene_output.link, sorted by index

	// May be NULL
	struct wlr_linux_dmabuf_v1 *linux_dmabuf_v1;
	struct wlr_gamma_control_manager_v1 *gamma_control_manager_v1;
	struct wlr_color_manager_v1 *color_manager_v1;

	bool restack_xwayland_surfaces;

	struct wl_listener linux_dmabuf_v1_destroy;
	struct wl_listener gamma_control_manager_v1_destroy;
	struct wl_listener gamma_control_manager_v1_set_gamma;
	struct wl_listener color_manager_v1_destroy;

	enum wlr_scene_debug_damage_option debug_damage_option;
	bool direct_scanout;
	bool calculate_visibility;
	bool highlight_transparent_region;

	struct blur_data blur_data;
	float background_color[4];

	uint64_t capture_excluded_count;
	bool capture_policy_failed;

	// Blur nodes that sample the optimized-blur cache; while there are none
	// the cache is neither built nor uncovers what lies below it.
	uint64_t bottom_layer_blur_count;
};

struct wlr_scene_surface {
	struct wlr_scene_buffer *buffer;
	struct wlr_surface *surface;

	struct wlr_box clip; // surface-local, logical; empty = none
	double scale; // surface-to-scene
	// The size the buffer node is drawn at, kept across commits; 0x0 = the
	// surface's own (clipped, scaled) size
	int dest_width, dest_height;

	struct wlr_addon addon;

	struct wl_listener outputs_update;
	struct wl_listener output_sample;
	struct wl_listener frame_done;
	struct wl_listener surface_destroy;
	struct wl_listener surface_commit;
};

struct wlr_scene_rect {
	struct wlr_scene_node node;
	int width, height;
	float color[4];

	struct fx_corner_radii corner_radii;
	bool accepts_input;
	struct clipped_region clipped_region;
};

struct wlr_scene_border {
	struct wlr_scene_node node;
	int width, height;
	int inner_width, outer_width;
	float inner_color[4];
	float outer_color[4];
	struct clipped_region hole;
	struct fx_corner_radii seam_radii;
	struct fx_corner_radii outer_radii;
};

struct wlr_scene_shadow {
	struct wlr_scene_node node;
	int width, height;
	int corner_radius;
	float color[4];
	float blur_sigma;
	struct clipped_region clipped_region;
};

/* One end of a link between two nodes. */
struct linked_node {
	struct linked_node_link *link;
};

struct linked_node_link {
	struct linked_node *a, *b;
};

struct wlr_scene_optimized_blur {
	struct wlr_scene_node node;
	int width, height;
	bool dirty;
};

struct wlr_scene_blur {
	struct wlr_scene_node node;
	int width, height;
	struct fx_corner_radii corner_radii;
	struct clipped_region clipped_region;
	float strength;
	float alpha;
	float ignore_alpha;
	bool should_only_blur_bottom_layer;
	struct linked_node transparency_mask_source;
};

struct wlr_scene_outputs_update_event {
	struct wlr_scene_output **active;
	size_t size;
};

struct wlr_scene_output_sample_event {
	struct wlr_scene_output *output;
	bool direct_scanout;
	struct wlr_drm_syncobj_timeline *release_timeline;
	uint64_t release_point;
};

struct wlr_scene_frame_done_event {
	struct wlr_scene_output *output;
	struct timespec when;
};

struct wlr_scene_buffer_luminances {
	float min, max, reference;
};

struct wlr_scene_buffer {
	struct wlr_scene_node node;

	// May be NULL
	struct wlr_buffer *buffer;

	struct {
		struct wl_signal outputs_update; // struct wlr_scene_outputs_update_event
		struct wl_signal output_enter; // struct wlr_scene_output
		struct wl_signal output_leave; // struct wlr_scene_output
		struct wl_signal output_sample; // struct wlr_scene_output_sample_event
		struct wl_signal frame_done; // struct wlr_scene_frame_done_event
	} events;

	// May be NULL
	wlr_scene_buffer_point_accepts_input_func_t point_accepts_input;

	// The output showing the largest part of the node, or NULL.
	struct wlr_scene_output *primary_output;

	float opacity;
	enum wlr_scale_filter_mode filter_mode;
	struct wlr_fbox src_box;
	int dst_width, dst_height;
	enum wl_output_transform transform;
	pixman_region32_t opaque_region;
	enum wlr_color_transfer_function transfer_function;
	enum wlr_color_named_primaries primaries;
	enum wlr_color_encoding color_encoding;
	enum wlr_color_range color_range;

	uint64_t active_outputs;
	struct wlr_texture *texture;
	struct wlr_linux_dmabuf_feedback_v1_init_options prev_feedback_options;

	bool own_buffer;
	int buffer_width, buffer_height;
	bool buffer_is_opaque;

	struct wlr_drm_syncobj_timeline *wait_timeline;
	uint64_t wait_point;

	struct wl_listener buffer_release;
	struct wl_listener renderer_destroy;

	bool is_single_pixel_buffer;
	uint32_t single_pixel_buffer_color[4]; // R, G, B, A; full scale UINT32_MAX

	struct fx_corner_radii corner_radii;
	struct wlr_box corner_box; // node-local; empty = the whole node
	struct linked_node transparency_mask_link;
	float luminance_multiplier;
	bool has_custom_primaries;
	struct wlr_color_primaries custom_primaries;
	struct wlr_scene_buffer_luminances luminances;
	bool luminance_flag;
	uint64_t captured_outputs;
};

/* Direct scan-out decision of the last frame of a scene output. */
enum wlr_scene_scanout_status {
	WLR_SCENE_SCANOUT_SCANNED_OUT = 0,
	WLR_SCENE_SCANOUT_DISABLED = 1,
	WLR_SCENE_SCANOUT_NO_CANDIDATE = 2,
	WLR_SCENE_SCANOUT_COMPOSITED = 3,
	WLR_SCENE_SCANOUT_EFFECTS = 4,
	WLR_SCENE_SCANOUT_COLOR_CONVERSION = 5,
	WLR_SCENE_SCANOUT_CAPTURE = 6,
	WLR_SCENE_SCANOUT_CROPPED = 7,
	WLR_SCENE_SCANOUT_TRANSFORM = 8,
	WLR_SCENE_SCANOUT_MODESET = 9,
	WLR_SCENE_SCANOUT_RENDER_LOCKED = 10,
	WLR_SCENE_SCANOUT_SOFTWARE_CURSOR = 11,
	WLR_SCENE_SCANOUT_REJECTED = 12,
	WLR_SCENE_SCANOUT_DEBUG_DAMAGE = 13,
};

/* What each swapchain buffer missed since it was drawn (scene_damage_history.c). */
struct scene_damage_history {
	struct wl_list entries;
};

struct wlr_scene_output {
	struct wlr_output *output;
	struct wl_list link; // wlr_scene.outputs
	struct wlr_scene *scene;
	struct wlr_addon addon;

	struct wlr_damage_ring damage_ring;

	int x, y;

	struct {
		struct wl_signal destroy;
	} events;

	pixman_region32_t pending_commit_damage;

	uint8_t index;
	uint8_t dmabuf_feedback_debounce;
	bool prev_scanout;

	bool gamma_lut_changed;
	struct wlr_gamma_control_v1 *gamma_lut;
	struct wlr_color_transform *gamma_lut_color_transform;

	struct wlr_color_transform *prev_gamma_lut_color_transform;
	struct wlr_color_transform *prev_supplied_color_transform;
	struct wlr_color_transform *combined_color_transform;

	struct wl_listener output_commit;
	struct wl_listener output_damage;
	struct wl_listener output_needs_frame;

	struct wl_list damage_highlight_regions;

	struct wl_array render_list;

	struct wlr_drm_syncobj_timeline *in_timeline;
	uint64_t in_point;
	struct wlr_drm_syncobj_timeline *out_timeline;
	uint64_t out_point;

	float sdr_white_level;
	bool color_transform_dirty;
	bool direct_scanout_enabled;
	int32_t direct_scanout_status; // enum wlr_scene_scanout_status
	struct wlr_scene_buffer *direct_scanout_buffer;
	bool output_effects_active;
	float hdr_white_point[3];
	bool hdr_white_point_active;
	bool software_cursors_locked;
	struct wl_listener output_destroy;
	bool capture_exclusion_active;
	struct scene_damage_history damage_history;
	// What the last frame built with tolerate_effect_failures drew without
	// (enum wlr_scene_dropped_effects bits); 0 for every other frame.
	uint32_t dropped_effects;
	// Set once wlr_scene_output_destroy() has begun: the output's surfaces
	// leave it rather than stay entered while they are hidden.
	bool destroying;
};

enum wlr_scene_dropped_effects {
	WLR_SCENE_DROPPED_SCENE_EFFECTS = 1 << 0, // window effects, animations, blur
	WLR_SCENE_DROPPED_OUTPUT_EFFECTS = 1 << 1, // the screen and cursor effects
};

struct wlr_scene_timer {
	int64_t pre_render_duration;
	struct wlr_render_timer *render_timer;
};

struct wlr_scene_layer_surface_v1 {
	struct wlr_scene_tree *tree;
	struct wlr_layer_surface_v1 *layer_surface;

	struct wl_listener tree_destroy;
	struct wl_listener layer_surface_destroy;
};

struct wlr_scene_output_state_options {
	struct wlr_scene_timer *timer;
	// Applied before the output's own colour transform.
	struct wlr_color_transform *color_transform;
	// NULL: the output's primary swapchain.
	struct wlr_swapchain *swapchain;

	bool hdr_capture;
	bool effect_capture;
	bool capture_exclusion;
	// Effects that fail are drawn without, instead of failing the frame.
	bool tolerate_effect_failures;
	bool reveal_active;
	struct wlr_scene_node *reveal_root;
	struct wlr_scene_node *reveal_root_incoming;
	// A reader outside the renderer takes this frame's buffer (a client the
	// output's frames are exported to): the render is waited for, or fenced,
	// also where the output's own consumer needs neither.
	bool external_reader;
};

struct wlr_scene_buffer_set_buffer_options {
	// Buffer-local; NULL damages the whole buffer.
	const pixman_region32_t *damage;

	struct wlr_drm_syncobj_timeline *wait_timeline;
	uint64_t wait_point;
};

/* Colour description of a scene surface, offered to the colour resolver. */
struct wlr_scene_surface_color_state {
	enum wlr_color_transfer_function transfer_function; // 0 = unset
	enum wlr_color_named_primaries primaries;
	float luminance_multiplier;
	const struct wlr_color_primaries *custom_primaries;
	struct wlr_scene_buffer_luminances luminances;
	bool luminance_flag;
};

typedef void (*wlr_scene_surface_color_resolver_func_t)(struct wlr_surface *surface,
	struct wlr_scene_surface_color_state *state, void *data);

/* Nodes and trees */
struct wlr_scene *wlr_scene_create(void);
struct wlr_scene_tree *wlr_scene_tree_create(struct wlr_scene_tree *parent);
void wlr_scene_node_destroy(struct wlr_scene_node *node);
void wlr_scene_node_set_enabled(struct wlr_scene_node *node, bool enabled);
void wlr_scene_node_set_position(struct wlr_scene_node *node, int x, int y);
void wlr_scene_node_place_above(struct wlr_scene_node *node, struct wlr_scene_node *sibling);
void wlr_scene_node_place_below(struct wlr_scene_node *node, struct wlr_scene_node *sibling);
void wlr_scene_node_raise_to_top(struct wlr_scene_node *node);
void wlr_scene_node_lower_to_bottom(struct wlr_scene_node *node);
// Refused (logged, nothing changes) when the new parent is the node or lies below it.
void wlr_scene_node_reparent(struct wlr_scene_node *node, struct wlr_scene_tree *new_parent);
bool wlr_scene_node_coords(struct wlr_scene_node *node, int *lx, int *ly);
void wlr_scene_node_for_each_buffer(struct wlr_scene_node *node,
	wlr_scene_buffer_iterator_func_t iterator, void *user_data);
bool wlr_scene_node_add_update_listener(struct wlr_scene_node *node, struct wl_listener *listener);
void wlr_scene_set_background_color(struct wlr_scene *scene, const float color[WLR_SCENE_STATIC 4]);

struct wlr_scene_tree *wlr_scene_tree_from_node(struct wlr_scene_node *node);
struct wlr_scene_rect *wlr_scene_rect_from_node(struct wlr_scene_node *node);
struct wlr_scene_buffer *wlr_scene_buffer_from_node(struct wlr_scene_node *node);
struct wlr_scene_border *wlr_scene_border_from_node(struct wlr_scene_node *node);
struct wlr_scene_shadow *wlr_scene_shadow_from_node(struct wlr_scene_node *node);
struct wlr_scene_optimized_blur *wlr_scene_optimized_blur_from_node(struct wlr_scene_node *node);
struct wlr_scene_blur *wlr_scene_blur_from_node(struct wlr_scene_node *node);

struct wlr_scene *scene_node_get_root(struct wlr_scene_node *node);
void scene_node_get_size(struct wlr_scene_node *node, int *width, int *height);

/* Clipping, box queries and hit testing */
void wlr_scene_tree_set_clip(struct wlr_scene_tree *tree, const struct wlr_box *clip);
bool wlr_scene_node_set_clip_region(struct wlr_scene_node *node, const pixman_region32_t *region);
const pixman_region32_t *wlr_scene_node_get_clip_region(struct wlr_scene_node *node);
struct wlr_scene_node *wlr_scene_node_at(struct wlr_scene_node *node, double lx, double ly,
	double *nx, double *ny);
struct wlr_scene_node *wlr_scene_node_at_excluding(struct wlr_scene_node *node, double lx,
	double ly, double *nx, double *ny, struct wlr_scene_node *excluded);
bool wlr_scene_node_visible_in_box(struct wlr_scene_node *node, const struct wlr_box *box);
bool wlr_scene_node_effect_bounds(struct wlr_scene_node *node, struct wlr_box *out);

/* Rects, borders and shadows */
struct wlr_scene_rect *wlr_scene_rect_create(struct wlr_scene_tree *parent, int width, int height,
	const float color[WLR_SCENE_STATIC 4]);
void wlr_scene_rect_set_size(struct wlr_scene_rect *rect, int width, int height);
void wlr_scene_rect_set_color(struct wlr_scene_rect *rect, const float color[WLR_SCENE_STATIC 4]);
void wlr_scene_rect_set_corner_radii(struct wlr_scene_rect *rect, struct fx_corner_radii radii);
void wlr_scene_rect_set_corner_radius(struct wlr_scene_rect *rect, int radius);
void wlr_scene_rect_set_clipped_region(struct wlr_scene_rect *rect, struct clipped_region region);

struct wlr_scene_border *wlr_scene_border_create(struct wlr_scene_tree *parent,
	const float inner_color[WLR_SCENE_STATIC 4], const float outer_color[WLR_SCENE_STATIC 4]);
void wlr_scene_border_set_geometry(struct wlr_scene_border *border, int width, int height,
	int inner_width, int outer_width, struct clipped_region hole,
	struct fx_corner_radii seam_radii, struct fx_corner_radii outer_radii);
void wlr_scene_border_set_colors(struct wlr_scene_border *border,
	const float inner_color[WLR_SCENE_STATIC 4], const float outer_color[WLR_SCENE_STATIC 4]);

struct wlr_scene_shadow *wlr_scene_shadow_create(struct wlr_scene_tree *parent, int width,
	int height, int corner_radius, const float color[WLR_SCENE_STATIC 4], float blur_sigma);
void wlr_scene_shadow_set_size(struct wlr_scene_shadow *shadow, int width, int height);
void wlr_scene_shadow_set_corner_radius(struct wlr_scene_shadow *shadow, int corner_radius);
void wlr_scene_shadow_set_blur_sigma(struct wlr_scene_shadow *shadow, float blur_sigma);
void wlr_scene_shadow_set_color(struct wlr_scene_shadow *shadow,
	const float color[WLR_SCENE_STATIC 4]);
void wlr_scene_shadow_set_clipped_region(struct wlr_scene_shadow *shadow,
	struct clipped_region region);

/* Blur and optimized blur */
struct wlr_scene_blur *wlr_scene_blur_create(struct wlr_scene_tree *parent, int width, int height);
void wlr_scene_blur_set_size(struct wlr_scene_blur *blur, int width, int height);
void wlr_scene_blur_set_corner_radii(struct wlr_scene_blur *blur, struct fx_corner_radii radii);
void wlr_scene_blur_set_corner_radius(struct wlr_scene_blur *blur, int radius);
void wlr_scene_blur_set_clipped_region(struct wlr_scene_blur *blur, struct clipped_region region);
void wlr_scene_blur_set_strength(struct wlr_scene_blur *blur, float strength);
void wlr_scene_blur_set_alpha(struct wlr_scene_blur *blur, float alpha);
void wlr_scene_blur_set_ignore_alpha(struct wlr_scene_blur *blur, float ignore_alpha);
void wlr_scene_blur_set_should_only_blur_bottom_layer(struct wlr_scene_blur *blur, bool enabled);
void wlr_scene_blur_set_transparency_mask_source(struct wlr_scene_blur *blur,
	struct wlr_scene_buffer *source);
struct wlr_scene_buffer *wlr_scene_blur_get_transparency_mask_source(struct wlr_scene_blur *blur);

struct wlr_scene_optimized_blur *wlr_scene_optimized_blur_create(struct wlr_scene_tree *parent,
	int width, int height);
void wlr_scene_optimized_blur_set_size(struct wlr_scene_optimized_blur *blur, int width,
	int height);
void wlr_scene_optimized_blur_mark_dirty(struct wlr_scene_optimized_blur *blur);

void wlr_scene_set_blur_data(struct wlr_scene *scene, int num_passes, int radius, float noise,
	float brightness, float contrast, float saturation);
void wlr_scene_set_blur_num_passes(struct wlr_scene *scene, int num_passes);
void wlr_scene_set_blur_radius(struct wlr_scene *scene, int radius);
void wlr_scene_set_blur_noise(struct wlr_scene *scene, float noise);
void wlr_scene_set_blur_brightness(struct wlr_scene *scene, float brightness);
void wlr_scene_set_blur_contrast(struct wlr_scene *scene, float contrast);
void wlr_scene_set_blur_saturation(struct wlr_scene *scene, float saturation);

/* Buffers */
struct wlr_scene_buffer *wlr_scene_buffer_create(struct wlr_scene_tree *parent,
	struct wlr_buffer *buffer);
void wlr_scene_buffer_set_buffer(struct wlr_scene_buffer *scene_buffer, struct wlr_buffer *buffer);
void wlr_scene_buffer_set_buffer_with_damage(struct wlr_scene_buffer *scene_buffer,
	struct wlr_buffer *buffer, const pixman_region32_t *region);
void wlr_scene_buffer_set_buffer_with_options(struct wlr_scene_buffer *scene_buffer,
	struct wlr_buffer *buffer, const struct wlr_scene_buffer_set_buffer_options *options);
void wlr_scene_buffer_set_opaque_region(struct wlr_scene_buffer *scene_buffer,
	const pixman_region32_t *region);
void wlr_scene_buffer_set_source_box(struct wlr_scene_buffer *scene_buffer,
	const struct wlr_fbox *box);
void wlr_scene_buffer_set_dest_size(struct wlr_scene_buffer *scene_buffer, int width, int height);
void wlr_scene_buffer_set_transform(struct wlr_scene_buffer *scene_buffer,
	enum wl_output_transform transform);
void wlr_scene_buffer_set_opacity(struct wlr_scene_buffer *scene_buffer, float opacity);
void wlr_scene_buffer_set_filter_mode(struct wlr_scene_buffer *scene_buffer,
	enum wlr_scale_filter_mode filter_mode);
void wlr_scene_buffer_set_transfer_function(struct wlr_scene_buffer *scene_buffer,
	enum wlr_color_transfer_function transfer_function);
void wlr_scene_buffer_set_primaries(struct wlr_scene_buffer *scene_buffer,
	enum wlr_color_named_primaries primaries);
void wlr_scene_buffer_set_color_encoding(struct wlr_scene_buffer *scene_buffer,
	enum wlr_color_encoding encoding);
void wlr_scene_buffer_set_color_range(struct wlr_scene_buffer *scene_buffer,
	enum wlr_color_range range);
void wlr_scene_buffer_set_luminance_multiplier(struct wlr_scene_buffer *scene_buffer,
	float multiplier);
void wlr_scene_buffer_set_custom_primaries(struct wlr_scene_buffer *scene_buffer,
	const struct wlr_color_primaries *primaries);
void wlr_scene_buffer_set_luminances(struct wlr_scene_buffer *scene_buffer,
	const struct wlr_scene_buffer_luminances *luminances, bool flag);
void wlr_scene_buffer_copy_color(struct wlr_scene_buffer *dst, const struct wlr_scene_buffer *src);
void wlr_scene_buffer_set_corner_radii(struct wlr_scene_buffer *scene_buffer,
	struct fx_corner_radii radii);
void wlr_scene_buffer_set_corner_radius(struct wlr_scene_buffer *scene_buffer, int radius);
void wlr_scene_buffer_set_corner_box(struct wlr_scene_buffer *scene_buffer,
	const struct wlr_box *box);
void wlr_scene_buffer_send_frame_done(struct wlr_scene_buffer *scene_buffer,
	struct wlr_scene_frame_done_event *event);

/* Outputs */
struct wlr_scene_output *wlr_scene_output_create(struct wlr_scene *scene,
	struct wlr_output *output);
void wlr_scene_output_destroy(struct wlr_scene_output *scene_output);
void wlr_scene_output_set_position(struct wlr_scene_output *scene_output, int lx, int ly);
struct wlr_scene_output *wlr_scene_get_scene_output(struct wlr_scene *scene,
	struct wlr_output *output);
bool wlr_scene_output_needs_frame(struct wlr_scene_output *scene_output);
// Output pixel space after the output transform, unscaled.
void wlr_scene_output_damage_box(struct wlr_scene_output *scene_output, const struct wlr_box *box);
void wlr_scene_output_set_direct_scanout_enabled(struct wlr_scene_output *scene_output,
	bool enabled);
int32_t wlr_scene_output_direct_scanout_status(struct wlr_scene_output *scene_output);
struct wlr_scene_buffer *wlr_scene_output_direct_scanout_buffer(
	struct wlr_scene_output *scene_output);
void wlr_scene_output_set_sdr_white_level(struct wlr_scene_output *scene_output, float level);
bool wlr_scene_output_set_sdr_transfer_function(struct wlr_scene_output *scene_output,
	int32_t transfer_function);
void wlr_scene_output_set_hdr_white_point(struct wlr_scene_output *scene_output, float r, float g,
	float b);
void wlr_scene_output_damage_whole_for_test(struct wlr_scene_output *scene_output);
void wlr_scene_output_acknowledge_damage_for_test(struct wlr_scene_output *scene_output,
	const struct wlr_output_state *state);

void wlr_scene_set_linux_dmabuf_v1(struct wlr_scene *scene,
	struct wlr_linux_dmabuf_v1 *linux_dmabuf_v1);
void wlr_scene_set_gamma_control_manager_v1(struct wlr_scene *scene,
	struct wlr_gamma_control_manager_v1 *gamma_control);
void wlr_scene_set_color_manager_v1(struct wlr_scene *scene, struct wlr_color_manager_v1 *manager);

int64_t wlr_scene_timer_get_duration_ns(struct wlr_scene_timer *timer);
void wlr_scene_timer_finish(struct wlr_scene_timer *timer);

/* Frames */
bool wlr_scene_output_commit(struct wlr_scene_output *scene_output,
	const struct wlr_scene_output_state_options *options);
bool wlr_scene_output_build_state(struct wlr_scene_output *scene_output,
	struct wlr_output_state *state, const struct wlr_scene_output_state_options *options);
void wlr_scene_output_send_frame_done(struct wlr_scene_output *scene_output, struct timespec *now);
void wlr_scene_output_for_each_buffer(struct wlr_scene_output *scene_output,
	wlr_scene_buffer_iterator_func_t iterator, void *user_data);

/* Surfaces */
struct wlr_scene_surface *wlr_scene_surface_create(struct wlr_scene_tree *parent,
	struct wlr_surface *surface);
struct wlr_scene_surface *wlr_scene_surface_try_from_buffer(struct wlr_scene_buffer *scene_buffer);
void wlr_scene_surface_send_frame_done(struct wlr_scene_surface *scene_surface,
	const struct timespec *when);
void wlr_scene_surface_update_color(struct wlr_scene_surface *scene_surface);
bool wlr_scene_set_surface_color_resolver(struct wlr_scene *scene,
	wlr_scene_surface_color_resolver_func_t callback, void *data);
bool wlr_scene_node_set_surface_opacity(struct wlr_scene_node *node, float opacity);
void wlr_scene_surface_get_size(struct wlr_scene_surface *scene_surface, int *width, int *height);
/*
 * Draws the surface at width x height (logical) until this is called again,
 * whatever size the surface commits: its picture is stretched to that size,
 * and a commit damages what the client damaged, scaled. 0x0 (or a side of
 * 0) draws it at its own size again.
 */
void wlr_scene_surface_set_dest_size(struct wlr_scene_surface *scene_surface, int width,
	int height);

struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_release_point(
	struct wlr_surface *surface, uint64_t *point);
struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_state_release_point(
	struct wlr_surface *surface, const struct wlr_surface_state *state, uint64_t *point);
struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_state_acquire_point(
	struct wlr_surface *surface, const struct wlr_surface_state *state, uint64_t *point);

/* Subsurface trees */
struct wlr_scene_tree *wlr_scene_subsurface_tree_create(struct wlr_scene_tree *parent,
	struct wlr_surface *surface);
void wlr_scene_subsurface_tree_set_clip(struct wlr_scene_node *node, const struct wlr_box *clip);
void wlr_scene_subsurface_tree_set_scale(struct wlr_scene_node *node, double scale);
void wlr_scene_subsurface_tree_set_point_accepts_input(struct wlr_scene_node *node,
	wlr_scene_buffer_point_accepts_input_func_t callback);

/* Shell and layout helpers */
struct wlr_scene_tree *wlr_scene_xdg_surface_create(struct wlr_scene_tree *parent,
	struct wlr_xdg_surface *xdg_surface);
struct wlr_scene_layer_surface_v1 *wlr_scene_layer_surface_v1_create(struct wlr_scene_tree *parent,
	struct wlr_layer_surface_v1 *layer_surface);
void wlr_scene_layer_surface_v1_configure(struct wlr_scene_layer_surface_v1 *scene_layer_surface,
	const struct wlr_box *full_area, struct wlr_box *usable_area);
struct wlr_scene_tree *wlr_scene_drag_icon_create(struct wlr_scene_tree *parent,
	struct wlr_drag_icon *drag_icon);
struct wlr_scene_output_layout *wlr_scene_attach_output_layout(struct wlr_scene *scene,
	struct wlr_output_layout *output_layout);
void wlr_scene_output_layout_add_output(struct wlr_scene_output_layout *sol,
	struct wlr_output_layout_output *lo, struct wlr_scene_output *so);

// NULL when the scene helpers in use are this library's; otherwise a message.
const char *brivelfx_scene_check_helpers(void);

#ifdef __cplusplus
}
#endif

#endif
