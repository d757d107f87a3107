#ifndef RENDER_FX_RENDERER_FX_RENDERER_H
#define RENDER_FX_RENDERER_FX_RENDERER_H

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <stdbool.h>
#include <stdint.h>
#include <time.h>
#include <wayland-server-core.h>
#include <wlr/render/drm_format_set.h>
#include <wlr/render/interface.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/util/log.h>

#include "render/fx_renderer/fx_device.h"
#include "render/fx_renderer/shaders.h"

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_allocator;
struct wlr_backend;
struct wlr_buffer;
struct wlr_egl;
struct wlr_output;
struct fx_effect_shader;

/* The built-in programs, linked in this order when the renderer is created
 * (but for the few that fx_renderer_program links when first asked for). */
enum fx_program {
	FX_PROGRAM_QUAD,
	FX_PROGRAM_QUAD_CLIP,
	FX_PROGRAM_QUAD_GRAD,
	FX_PROGRAM_QUAD_GRAD_ROUND,
	FX_PROGRAM_QUAD_ROUND,
	FX_PROGRAM_BORDER,
	/* twelve: FX_PROGRAM_TEX + 3 × variant (plain, effects, clamp, clamp
	 * effects) + source (RGBA, RGBX, EXTERNAL) */
	FX_PROGRAM_TEX,
	/* the same twelve for texels drawn unconverted */
	FX_PROGRAM_TEX_PLAIN = FX_PROGRAM_TEX + 12,
	FX_PROGRAM_OUTPUT = FX_PROGRAM_TEX_PLAIN + 12,
	FX_PROGRAM_BOX_SHADOW,
	FX_PROGRAM_ATLAS,
	FX_PROGRAM_BLUR1,
	FX_PROGRAM_BLUR2,
	FX_PROGRAM_BLUR2_WITH_EFFECTS,
	FX_PROGRAM_BLUR2_COMPOSITE,
	FX_PROGRAM_BLUR2_COMPOSITE_CORNERS,
	FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE,
	FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE_CORNERS,
	/* eight: FX_PROGRAM_FRAME + 4 × shadow + 2 × clamp + source (RGBA, RGBX) */
	FX_PROGRAM_FRAME,
	FX_PROGRAM_COUNT = FX_PROGRAM_FRAME + 8,
};

/* The effects renderer: an OpenGL ES 2 renderer behind wlroots' interface. */
struct fx_renderer {
	struct wlr_renderer wlr_renderer;

	struct wlr_egl *egl;
	int drm_fd; /* -1 until first asked for; owned */
	struct wlr_allocator *allocator; /* for the renderer's own buffers; not owned */

	struct wlr_drm_format_set shm_texture_formats;

	bool is_gles3;
	bool nvidia_sync_workaround;

	const char *exts_str;
	struct {
		bool EXT_read_format_bgra;
		bool KHR_debug;
		bool OES_egl_image_external;
		bool OES_egl_image;
		bool EXT_texture_type_2_10_10_10_REV;
		bool OES_texture_half_float_linear;
		bool half_float_textures; /* sampled with linear filtering */
		bool EXT_texture_norm16;
		bool EXT_disjoint_timer_query;
		bool KHR_parallel_shader_compile;
	} exts;

	struct {
		PFNGLEGLIMAGETARGETTEXTURE2DOESPROC glEGLImageTargetTexture2DOES;
		PFNGLDEBUGMESSAGECALLBACKKHRPROC glDebugMessageCallbackKHR;
		PFNGLDEBUGMESSAGECONTROLKHRPROC glDebugMessageControlKHR;
		PFNGLPOPDEBUGGROUPKHRPROC glPopDebugGroupKHR;
		PFNGLPUSHDEBUGGROUPKHRPROC glPushDebugGroupKHR;
		PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC
		glEGLImageTargetRenderbufferStorageOES;
		PFNGLGETGRAPHICSRESETSTATUSKHRPROC glGetGraphicsResetStatusKHR;
		PFNGLGENQUERIESEXTPROC glGenQueriesEXT;
		PFNGLDELETEQUERIESEXTPROC glDeleteQueriesEXT;
		PFNGLQUERYCOUNTEREXTPROC glQueryCounterEXT;
		PFNGLGETQUERYOBJECTIVEXTPROC glGetQueryObjectivEXT;
		PFNGLGETQUERYOBJECTUI64VEXTPROC glGetQueryObjectui64vEXT;
		PFNGLGETINTEGER64VEXTPROC glGetInteger64vEXT;
	} procs;

	struct {
		struct quad_shader quad;
		struct quad_shader quad_clip;
		struct quad_grad_shader quad_grad;
		struct quad_round_shader quad_round;
		struct border_shader border;
		struct quad_grad_round_shader quad_grad_round;
		/* [plain, effects, clamp, clamp effects][RGBA, RGBX, EXTERNAL] */
		struct tex_shader tex[4][3];
		/* The same without the colour conversion, for texels drawn as they are. */
		struct tex_shader tex_plain[4][3];
		/* The same variants discarding what is more transparent than a
		 * threshold, linked when first asked for. */
		struct tex_shader tex_discard[4][3];
		bool tex_discard_tried[4][3];
		struct output_shader output;
		struct box_shadow_shader box_shadow;
		struct blur_shader blur1;
		struct blur2_shader blur2;
		struct blur2_shader blur2_with_effects;
		struct blur2_composite_shader blur2_composite;
		struct blur2_composite_shader blur2_composite_corners;
		struct blur2_composite_shader blur2_with_effects_composite;
		struct blur2_composite_shader blur2_with_effects_composite_corners;
		struct atlas_shader atlas;
		/* [alone, over its shadow][plain, clamp][RGBA, RGBX] */
		struct frame_shader frame[2][2][2];
		/* the variants linked when first asked for (fx_programs.c) were tried */
		bool on_demand_tried[FX_PROGRAM_COUNT];
	} shaders;

	/* Box shadows drawn once into atlases and copied from there while they
	 * stay the same (fx_shadow_cache.c). */
	struct {
		struct wl_list entries; /* fx_shadow_cache_entry.link, the last used first */
		size_t pixels; /* held by the atlases */
		uint64_t passes; /* output passes submitted: the cache's clock */
		uint64_t builds, copies; /* for tests */
		/* Atlases are read back into textures filled from memory (see
		 * settle_atlas in fx_shadow_cache.c). */
		bool settle_atlases;
	} shadow_cache;

	/* Passes whose buffer was handed to a reader outside the renderer with an
	 * implicit fence or after a CPU wait (fx_pass.c implicit_sync); for tests. */
	uint64_t implicit_syncs;

	bool debug_groups;
	bool animation_shadow_tried;
	bool in_place_warned;
	bool effect_capture_warned;

	/* fault injection for tests, see fx_renderer_*_for_test */
	bool fail_target_copies;
	bool fail_effect_capture;
	bool fail_animation_capture;
	bool split_blur_composite;
	bool report_gpu_reset;
	bool no_shadow_cache;
	/* textures and their borders are drawn one by one (fx_draw.c) */
	bool no_frame_draws;
	/* a window's shadow is not drawn in the same draw as its frame (fx_draw.c) */
	bool no_shadowed_frame_draws;
	/* corners of textures drawn together with their borders */
	uint64_t frame_draws;
	/* of those, drawn together with the shadows under them */
	uint64_t shadowed_frame_draws;

	struct fx_effect_shader *animation_shadow_horizontal;
	struct fx_effect_shader *animation_shadow_vertical;

	bool light_program_tried;
	struct effect_light_shader light;

	struct wl_list framebuffers; /* fx_framebuffer.link */
	struct wl_list textures; /* fx_texture.link */
	struct wl_list pending_uploads; /* fx_texture.pending_link */
	struct wl_list offscreen_buffers; /* fx_offscreen_buffers.link */
	struct wl_list output_luts; /* fx_output_lut.link */
};

struct fx_render_timer {
	struct wlr_render_timer base;
	struct fx_renderer *renderer;
	struct timespec cpu_start;
	struct timespec cpu_end;
	GLuint query;
	GLint64 gl_cpu_end;
};

struct wlr_renderer *fx_renderer_create(struct wlr_backend *backend);
/* The descriptor stays the caller's. */
struct wlr_renderer *fx_renderer_create_with_drm_fd(int drm_fd);
struct wlr_renderer *fx_renderer_create_with_drm_fd_gbm(int drm_fd);
struct wlr_renderer *fx_renderer_create_egl(struct wlr_egl *egl);

bool wlr_renderer_is_fx(struct wlr_renderer *wlr_renderer);
struct fx_renderer *fx_get_renderer(struct wlr_renderer *wlr_renderer);
bool wlr_render_timer_is_fx(struct wlr_render_timer *timer);
struct fx_render_timer *fx_get_render_timer(struct wlr_render_timer *timer);

/* Begins a pass on an output's buffer, with the output's offscreen buffers
 * when the options carry a colour transform. */
struct wlr_render_pass *fx_renderer_begin_output_buffer_pass(struct wlr_output *output,
	struct wlr_buffer *buffer, const struct wlr_buffer_pass_options *options);

void fx_renderer_set_nvidia_sync_workaround(struct wlr_renderer *wlr_renderer, bool enabled);
/* The renderer's context stays bound on the calling thread between passes and
 * uploads instead of being unbound after each (see wlr_egl_keep_current). */
void fx_renderer_keep_context_current(struct wlr_renderer *wlr_renderer, bool keep);
void fx_renderer_set_allocator(struct wlr_renderer *wlr_renderer, struct wlr_allocator *allocator);
/* The GL framebuffer that draws into the buffer, made when it was not yet;
 * 0 when there is none. Needs no current context. */
GLuint fx_renderer_get_buffer_fbo(struct wlr_renderer *wlr_renderer, struct wlr_buffer *buffer);

/* Fault injection, all off at creation. */
void fx_renderer_fail_target_copies_for_test(struct wlr_renderer *wlr_renderer, bool fail);
/* The next render pass finds the GPU context reset and emits the lost signal. */
void fx_renderer_report_gpu_reset_for_test(struct wlr_renderer *wlr_renderer, bool report);
void fx_renderer_fail_animation_capture_for_test(struct wlr_renderer *wlr_renderer, bool fail);
void fx_renderer_fail_effect_capture_for_test(struct wlr_renderer *wlr_renderer, bool fail);
void fx_renderer_split_blur_composite_for_test(struct wlr_renderer *wlr_renderer, bool split);
/* Box shadows are always drawn by their shader, never from an atlas. */
void fx_renderer_disable_shadow_cache_for_test(struct wlr_renderer *wlr_renderer, bool disable);
/* Textures and the borders drawn after them are drawn one by one. */
void fx_renderer_disable_frame_draws_for_test(struct wlr_renderer *wlr_renderer, bool disable);
/* A window's shadows are drawn apart from the frame draw over them. */
void fx_renderer_disable_shadowed_frame_draws_for_test(struct wlr_renderer *wlr_renderer,
	bool disable);
/* Renderers created from now on fail to link this built-in program (an enum
 * fx_program; any other number fails none), so they are not made. */
void fx_renderer_fail_program_link_for_test(int program);

/* Links every built-in program, in two steps with the context current: the
 * first starts them, the second collects them in the enum's order and fills
 * their records. False after logging the first that failed, whose record and
 * those after it hold no program. */
struct program_links;
struct program_links *fx_renderer_start_program_links(struct fx_renderer *renderer);
bool fx_renderer_finish_program_links(struct fx_renderer *renderer, struct program_links *links);
/* The location record of a built-in program (a struct quad_shader for the
 * quad programs, and so on); null when it holds no program. A variant the
 * renderer can do without (the textures drawn unconverted, the shadow
 * atlas) is linked when first asked for, and a failure is logged once.
 * Needs the context current. */
void *fx_renderer_program(struct fx_renderer *renderer, enum fx_program program);
bool fx_renderer_program_on_demand(enum fx_program program);
/* Its name, as the link failure names it. */
const char *fx_renderer_program_name(enum fx_program program);
/* Deletes every program linked so far, built-in or linked on demand. */
void fx_renderer_delete_programs(struct fx_renderer *renderer);

/* The texture program of a variant (0 to 3, as the tex table) and a kind of
 * texture, converting colours or drawing texels as they are (the discarding
 * ones always convert); null when it could not be linked. */
struct tex_shader *fx_renderer_tex_shader(struct fx_renderer *renderer, int variant,
	enum fx_tex_shader_source source, bool discard, bool convert);

/* GL debug groups around the renderer's work, named after the function that
 * opens them; only with KHR_debug and debug logging on, since naming them
 * costs a formatted string and a driver message per draw. */
void push_fx_debug_(struct fx_renderer *renderer, const char *file, const char *func);
#define push_fx_debug(renderer) push_fx_debug_(renderer, _WLR_FILENAME, __func__)
void pop_fx_debug(struct fx_renderer *renderer);

#ifdef __cplusplus
}
#endif

#endif
