/*
 * The effects renderer as a wlr_renderer: creation on EGL, formats, buffer passes, timers and
 * options.
 */

#include <assert.h>
#include <stdio.h>
#include <drm_fourcc.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/backend.h>
#include <wlr/render/allocator.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <xf86drm.h>

#include "render/egl.h"
#include "render/fx_renderer/drm_device.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/fx_texture.h"
#include "render/fx_renderer/gl_formats.h"
#include "render/fx_renderer/shaders.h"
#include "fx_shadow_cache.h"
#include "util/time.h"

// Declared ahead because the type checks below compare against the addresses of these tables,
// while the tables themselves need the functions defined further down.
static const struct wlr_renderer_impl renderer_impl;
static const struct wlr_render_timer_impl render_timer_impl;

// The address of the implementation table identifies the renderer's type. Null gives false, so the
// public functions that begin with this test accept a null or foreign renderer.
bool wlr_renderer_is_fx(struct wlr_renderer *wlr_renderer) {
	return wlr_renderer != NULL && wlr_renderer->impl == &renderer_impl;
}

// Plain pointer arithmetic with no check: a renderer of another type would yield a wild pointer.
// Callers that take a renderer from outside test it with wlr_renderer_is_fx first.
struct fx_renderer *fx_get_renderer(struct wlr_renderer *wlr_renderer) {
	return wl_container_of(wlr_renderer, (struct fx_renderer *)NULL, wlr_renderer);
}

bool wlr_render_timer_is_fx(struct wlr_render_timer *timer) {
	return timer != NULL && timer->impl == &render_timer_impl;
}

// Unchecked in the same way; begin_pass tests the timer before converting it.
struct fx_render_timer *fx_get_render_timer(struct wlr_render_timer *timer) {
	return wl_container_of(timer, (struct fx_render_timer *)NULL, base);
}

// Opens a named group in the GL debug stream. Each push needs a pop_fx_debug on the same path, or
// the groups that follow would nest inside this one.
void push_fx_debug_(struct fx_renderer *renderer, const char *file, const char *func) {
	if (!renderer->debug_groups) {
		return;
	}
	char label[256];
	// A label longer than 255 characters is cut off. The length of -1 passed below tells GL that
	// the string is null-terminated.
	snprintf(label, sizeof(label), "%s:%s", file, func);
	renderer->procs.glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION_KHR, 1, -1, label);
}

void pop_fx_debug(struct fx_renderer *renderer) {
	if (!renderer->debug_groups) {
		return;
	}
	renderer->procs.glPopDebugGroupKHR();
}

// The message's type decides, not its severity: errors and undefined behaviour are logged as
// errors, the rest, such as performance hints, as debug output.
static enum wlr_log_importance fx_log_importance_to_wlr(GLenum type) {
	switch (type) {
	case GL_DEBUG_TYPE_ERROR_KHR:
	case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_KHR:
		return WLR_ERROR;
	default:
		return WLR_DEBUG;
	}
}

static void GL_APIENTRY fx_log(GLenum src, GLenum type, GLuint id, GLenum severity, GLsizei len,
		const GLchar *msg, const void *user) {
	// The driver's text is passed as an argument, so a percent sign in it is not taken as a
	// format.
	wlr_log(fx_log_importance_to_wlr(type), "[GLES2] %s", msg);
}

static const struct wlr_drm_format_set *fx_get_texture_formats(struct wlr_renderer *wlr_renderer,
		uint32_t buffer_caps) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	// With both capabilities set, dma-buf wins. A request with neither gets NULL.
	if (buffer_caps & WLR_BUFFER_CAP_DMABUF) {
		return wlr_egl_get_dmabuf_texture_formats(renderer->egl);
	} else if (buffer_caps & WLR_BUFFER_CAP_DATA_PTR) {
		return &renderer->shm_texture_formats;
	}
	return NULL;
}

static const struct wlr_drm_format_set *fx_get_render_formats(struct wlr_renderer *wlr_renderer) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	return wlr_egl_get_dmabuf_render_formats(renderer->egl);
}

static int fx_get_drm_fd(struct wlr_renderer *wlr_renderer) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	// Duplicated on first use and then kept. The renderer owns the descriptor and closes it in
	// fx_renderer_destroy, so callers must not close it. A negative result is not remembered as
	// final; the next call tries again.
	if (renderer->drm_fd < 0) {
		renderer->drm_fd = wlr_egl_dup_drm_fd(renderer->egl);
	}
	return renderer->drm_fd;
}

// Tears down in dependency order: GL objects first, while the context is current, then the EGL
// display, then plain memory and the renderer itself.
static void fx_renderer_destroy(struct wlr_renderer *wlr_renderer) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);

	/* The destroy signal has already emptied the shadow programs; only their
	 * records are left. */
	fx_effect_shader_unref(renderer->animation_shadow_horizontal);
	fx_effect_shader_unref(renderer->animation_shadow_vertical);
	renderer->animation_shadow_horizontal = NULL;
	renderer->animation_shadow_vertical = NULL;

	// The steps from here to the debug callback release GL objects and state, which needs this
	// context. No previous context is saved, since it is unset at the end.
	wlr_egl_make_current(renderer->egl, NULL);

	struct fx_texture *tex, *tex_tmp;
	// The safe form of the loop reads the next link in advance, so the body may free the current
	// element.
	wl_list_for_each_safe(tex, tex_tmp, &renderer->textures, link) {
		fx_texture_destroy(tex);
	}

	struct fx_output_lut *lut, *lut_tmp;
	wl_list_for_each_safe(lut, lut_tmp, &renderer->output_luts, link) {
		fx_output_lut_destroy(lut);
	}

	struct fx_offscreen_buffers *buffers, *buffers_tmp;
	wl_list_for_each_safe(buffers, buffers_tmp, &renderer->offscreen_buffers, link) {
		fx_offscreen_buffers_destroy(buffers);
	}

	fx_shadow_cache_finish(renderer);

	// The head is read afresh in each round instead of walking the list, so both branches have to
	// take their framebuffer off it for the loop to end.
	while (!wl_list_empty(&renderer->framebuffers)) {
		struct fx_framebuffer *fb = wl_container_of(renderer->framebuffers.next, fb, link);
		if (fb->custom) {
			/* The renderer holds the buffer's only reference: dropping it
			 * destroys the buffer and, through its addon, the framebuffer. */
			struct wlr_buffer *buffer = fb->buffer;
			fb->custom = false;
			// The framebuffer may be freed by this call, which is why the buffer pointer was
			// copied and the flag cleared beforehand. The test that follows compares the address
			// of its link without reading through it.
			wlr_buffer_drop(buffer);
			/* Still there when something else keeps the buffer locked. */
			if (renderer->framebuffers.next == &fb->link) {
				fx_framebuffer_destroy(fb);
			}
		} else {
			fx_framebuffer_destroy(fb);
		}
	}

	fx_renderer_delete_programs(renderer);

	// Without the extension the callback pointer is null, so it must not be called. Unhooking
	// comes before the context is let go.
	if (renderer->exts.KHR_debug) {
		glDisable(GL_DEBUG_OUTPUT_KHR);
		renderer->procs.glDebugMessageCallbackKHR(NULL, NULL);
	}

	wlr_egl_unset_current(renderer->egl);
	// The renderer has owned the EGL object since its creation succeeded.
	wlr_egl_destroy(renderer->egl);

	wlr_drm_format_set_finish(&renderer->shm_texture_formats);

	if (renderer->drm_fd >= 0) {
		close(renderer->drm_fd);
	}

	free(renderer);
}

// Shared start of both kinds of pass. On success the renderer's context stays current and the
// saved one has been handed to fx_begin_buffer_pass; on failure the caller's context is put back
// and NULL returned.
static struct wlr_render_pass *begin_pass(struct fx_renderer *renderer,
		struct wlr_buffer *wlr_buffer, const struct wlr_buffer_pass_options *options,
		struct fx_offscreen_buffers *offscreen, uint32_t sdr_transfer_function) {
	struct egl_saved_context prev_ctx = {0};
	if (!wlr_egl_make_current(renderer->egl, &prev_ctx)) {
		return NULL;
	}

	struct fx_render_timer *timer = NULL;
	// A timer of another renderer type is ignored, and the pass goes ahead untimed.
	if (options->timer != NULL && wlr_render_timer_is_fx(options->timer)) {
		timer = fx_get_render_timer(options->timer);
		// Taken before the framebuffer lookup, so the time spent creating a framebuffer counts
		// towards the measured frame.
		clock_gettime(CLOCK_MONOTONIC, &timer->cpu_start);
	}

	struct fx_framebuffer *buffer = fx_framebuffer_get_or_create(renderer, wlr_buffer);
	if (buffer == NULL) {
		wlr_egl_restore_context(&prev_ctx);
		return NULL;
	}

	struct fx_render_pass *pass = fx_begin_buffer_pass(buffer, &prev_ctx, timer,
			options->signal_timeline, options->signal_point, options->color_transform,
			offscreen, sdr_transfer_function);
	if (pass == NULL) {
		wlr_egl_restore_context(&prev_ctx);
		return NULL;
	}
	return &pass->base;
}

// Entry point for passes on an arbitrary buffer, with no output behind it: there are no offscreen
// buffers to lend, and a gamma 2.2 transfer function is assumed.
static struct wlr_render_pass *begin_buffer_pass(struct wlr_renderer *wlr_renderer,
		struct wlr_buffer *wlr_buffer, const struct wlr_buffer_pass_options *options) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	static const struct wlr_buffer_pass_options empty_options = {0};
	if (options == NULL) {
		options = &empty_options;
	}

	struct wlr_render_pass *wlr_pass = begin_pass(renderer, wlr_buffer, options, NULL,
			WLR_COLOR_TRANSFER_FUNCTION_GAMMA22);
	if (wlr_pass == NULL) {
		return NULL;
	}
	// With no timeline to signal, the pass is marked for implicit synchronisation.
	if (options->signal_timeline == NULL) {
		fx_get_render_pass(wlr_pass)->implicit_sync = true;
	}
	return wlr_pass;
}

// Like begin_buffer_pass, but for a frame of an output: it lends the output's offscreen buffers
// when there is a colour transform and uses the output's own SDR transfer function. Null arguments
// or an output driven by another renderer give NULL before anything is touched.
struct wlr_render_pass *fx_renderer_begin_output_buffer_pass(struct wlr_output *output,
		struct wlr_buffer *wlr_buffer, const struct wlr_buffer_pass_options *options) {
	if (output == NULL || wlr_buffer == NULL || output->renderer == NULL ||
			!wlr_renderer_is_fx(output->renderer)) {
		return NULL;
	}
	struct fx_renderer *renderer = fx_get_renderer(output->renderer);
	// Every pending upload goes up before the frame's first draw: no client
	// waits longer than a frame for its buffer, and no upload falls between
	// two draws (a software rasteriser flushes the draws queued before one).
	fx_renderer_flush_uploads(renderer);

	static const struct wlr_buffer_pass_options empty_options = {0};
	if (options == NULL) {
		options = &empty_options;
	}

	struct fx_offscreen_buffers *offscreen = NULL;
	if (options->color_transform == NULL) {
		// A frame without a transform is drawn without the offscreen buffers, so blend contents
		// kept from earlier frames no longer match the screen.
		fx_offscreen_buffers_invalidate_blend(output);
	} else {
		offscreen = fx_offscreen_buffers_try_get(output);
		// A missing set of buffers does not stop the frame; the pass is then begun with NULL. The
		// allocator is copied over for each such frame, so it follows a change on the output.
		if (offscreen != NULL) {
			offscreen->allocator = output->allocator;
		}
	}

	uint32_t sdr_transfer_function = fx_output_get_sdr_transfer_function(output);
	struct wlr_render_pass *wlr_pass =
			begin_pass(renderer, wlr_buffer, options, offscreen, sdr_transfer_function);
	if (wlr_pass == NULL) {
		return NULL;
	}
	fx_get_render_pass(wlr_pass)->output_pass = true;
	return wlr_pass;
}

static struct wlr_render_timer *fx_render_timer_create(struct wlr_renderer *wlr_renderer) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	// This flag is set when the query entry points were all resolved, which is why they are called
	// below without null checks.
	if (!renderer->exts.EXT_disjoint_timer_query) {
		wlr_log(WLR_ERROR, "can't create timer, EXT_disjoint_timer_query not available");
		return NULL;
	}

	struct fx_render_timer *timer = calloc(1, sizeof(*timer));
	if (timer == NULL) {
		return NULL;
	}
	timer->base.impl = &render_timer_impl;
	timer->renderer = renderer;

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	// The query belongs to this context; fx_render_timer_destroy makes the same one current to
	// delete it.
	renderer->procs.glGenQueriesEXT(1, &timer->query);
	wlr_egl_restore_context(&prev_ctx);
	return &timer->base;
}

// Returns nanoseconds, or -1 while the GPU is still working or when the measurement is invalid.
// The caller's context is restored on each way out, through the label at the end.
static int fx_get_render_time(struct wlr_render_timer *wlr_timer) {
	struct fx_render_timer *timer = fx_get_render_timer(wlr_timer);
	struct fx_renderer *renderer = timer->renderer;

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);

	int result = -1;
	GLint64 disjoint = 0;
	// Checked before the query is read: after a disjoint event, such as a change of GPU clock,
	// timestamps cannot be compared. Reading the flag also clears it.
	renderer->procs.glGetInteger64vEXT(GL_GPU_DISJOINT_EXT, &disjoint);
	if (disjoint != 0) {
		wlr_log(WLR_ERROR, "a disjoint operation occurred and the render timer is invalid");
		goto out;
	}

	GLint available = 0;
	// Fetching the result of an unfinished query would block until the GPU is done, so
	// availability is asked for first.
	renderer->procs.glGetQueryObjectivEXT(timer->query, GL_QUERY_RESULT_AVAILABLE_EXT,
			&available);
	if (!available) {
		wlr_log(WLR_ERROR, "timer was read too early, gpu isn't done!");
		goto out;
	}

	GLuint64 gl_render_end = 0;
	renderer->procs.glGetQueryObjectui64vEXT(timer->query, GL_QUERY_RESULT_EXT, &gl_render_end);

	int64_t cpu_nsec_total =
			timespec_to_nsec(&timer->cpu_end) - timespec_to_nsec(&timer->cpu_start);
	// CPU and GPU clocks have different origins, so differences are taken within each clock and
	// then added. With a CPU span of 400000 ns, gl_cpu_end at 5000000 and the GPU finishing at
	// 5900000, the result is 900000 + 400000 = 1300000 ns.
	result = (int)((int64_t)gl_render_end - timer->gl_cpu_end + cpu_nsec_total);

out:
	wlr_egl_restore_context(&prev_ctx);
	return result;
}

// Reaches the context through the stored renderer pointer, so the timer has to be destroyed before
// the renderer.
static void fx_render_timer_destroy(struct wlr_render_timer *wlr_timer) {
	struct fx_render_timer *timer = fx_get_render_timer(wlr_timer);
	struct fx_renderer *renderer = timer->renderer;

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	renderer->procs.glDeleteQueriesEXT(1, &timer->query);
	wlr_egl_restore_context(&prev_ctx);
	free(timer);
}

static const struct wlr_renderer_impl renderer_impl = {
	.get_texture_formats = fx_get_texture_formats,
	.get_render_formats = fx_get_render_formats,
	.destroy = fx_renderer_destroy,
	.get_drm_fd = fx_get_drm_fd,
	.texture_from_buffer = fx_texture_from_buffer,
	.begin_buffer_pass = begin_buffer_pass,
	.render_timer_create = fx_render_timer_create,
};

static const struct wlr_render_timer_impl render_timer_impl = {
	.get_duration_ns = fx_get_render_time,
	.destroy = fx_render_timer_destroy,
};

// Finds the texture program for a variant (bit 1 effects, bit 2 clamp) and source, or returns NULL
// if it could not be linked. It may link on the spot, so the context must be current. Variant 3
// with source 0, for instance, is 9 places after FX_PROGRAM_TEX, "tex_clamp_effects_RGBA".
struct tex_shader *fx_renderer_tex_shader(struct fx_renderer *renderer, int variant,
		enum fx_tex_shader_source source, bool discard, bool convert) {
	if (!discard) {
		// A texel drawn as it is may take the converting program, told to
		// convert nothing, when its own could not be linked.
		struct tex_shader *plain = convert ? NULL :
				fx_renderer_program(renderer, FX_PROGRAM_TEX_PLAIN + 3 * variant + source);
		// The plain program was tried first if no conversion was wanted. With conversion wanted,
		// or after a failed link, the converting one linked at creation is returned.
		return plain != NULL ? plain :
				fx_renderer_program(renderer, FX_PROGRAM_TEX + 3 * variant + source);
	}
	// The discarding programs have a grid of their own and are linked with conversion whatever the
	// convert argument says.
	struct tex_shader *shader = &renderer->shaders.tex_discard[variant][source];
	if (shader->program == 0 && !renderer->shaders.tex_discard_tried[variant][source]) {
		// As in fx_renderer_program, marked before linking so that a failure is not repeated on
		// later draws.
		renderer->shaders.tex_discard_tried[variant][source] = true;
		if (!link_tex_program(shader, source, variant & 1, variant & 2, true, true)) {
			wlr_log(WLR_ERROR, "Could not link the discarding texture shader");
		}
	}
	return shader->program != 0 ? shader : NULL;
}

/* An extension whose entry points the driver does not return counts as absent. */
static bool load_gl_procs(const char *names[], void *slots[], size_t len) {
	bool ok = true;
	for (size_t i = 0; i < len; i++) {
		// The call stands before the && so that the remaining names are still looked up after one
		// has failed.
		ok = load_gl_proc(slots[i], names[i]) && ok;
	}
	if (!ok) {
		// Entry points that did resolve are cleared as well, so no pointer is left set for an
		// extension whose flag is false.
		for (size_t i = 0; i < len; i++) {
			*(void **)slots[i] = NULL;
		}
	}
	return ok;
}

static bool is_gles3_version(const char *version) {
	int major = 0;
	// "OpenGL ES 3.2 ..." reads 3 and gives true, "OpenGL ES 2.0 ..." gives false. A string in
	// another form, such as "OpenGL ES-CM 1.1", matches no number and counts as not version 3.
	return version != NULL && sscanf(version, "OpenGL ES %d", &major) == 1 && major > 2;
}

// Allocates the renderer and sets its starting state without making a GL call. The lists must be
// initialised here, since zeroed list heads cannot be walked or tested for emptiness.
static struct fx_renderer *renderer_alloc(struct wlr_egl *egl, const char *exts_str) {
	struct fx_renderer *renderer = calloc(1, sizeof(*renderer));
	if (renderer == NULL) {
		return NULL;
	}
	wlr_renderer_init(&renderer->wlr_renderer, &renderer_impl, WLR_BUFFER_CAP_DMABUF);
	renderer->wlr_renderer.features.input_color_transform = true;
	// Stays off until read_formats_and_features has seen whether a half-float buffer can be
	// rendered to.
	renderer->wlr_renderer.features.output_color_transform = false;

	wl_list_init(&renderer->framebuffers);
	wl_list_init(&renderer->textures);
	wl_list_init(&renderer->pending_uploads);
	wl_list_init(&renderer->offscreen_buffers);
	wl_list_init(&renderer->output_luts);
	wl_list_init(&renderer->shadow_cache.entries);
	renderer->shadow_cache.settle_atlases = egl_is_software_device(egl);

	renderer->egl = egl;
	// The string is the driver's own and is kept by pointer, so it is not freed with the renderer.
	renderer->exts_str = exts_str;
	// Zero from calloc would be a valid descriptor; -1 marks one not yet obtained, which
	// fx_get_drm_fd relies on.
	renderer->drm_fd = -1;
	return renderer;
}

// Has to run before read_optional_extensions, which takes some features from is_gles3.
static void read_gl_version(struct fx_renderer *renderer) {
	const char *version = (const char *)glGetString(GL_VERSION);
	wlr_log(WLR_INFO, "Creating brivelfx renderer");
	wlr_log(WLR_INFO, "Using %s", version ? version : "");
	renderer->is_gles3 = is_gles3_version(version);
	// On by default; fx_renderer_set_nvidia_sync_workaround changes it later.
	renderer->nvidia_sync_workaround = true;
	wlr_log(WLR_INFO, "GL vendor: %s", (const char *)glGetString(GL_VENDOR));
	wlr_log(WLR_INFO, "GL renderer: %s", (const char *)glGetString(GL_RENDERER));
	wlr_log(WLR_INFO, "Supported FX extensions: %s", renderer->exts_str);
}

/* Logs the first extension missing of those the renderer cannot do without. */
static bool check_required_extensions(struct fx_renderer *renderer) {
	const char *exts_str = renderer->exts_str;
	// An EGL extension, so it comes from the flags of the EGL object and not from the GL extension
	// string used below.
	if (!renderer->egl->exts.EXT_image_dma_buf_import) {
		wlr_log(WLR_ERROR, "EGL_EXT_image_dma_buf_import not supported");
		return false;
	}
	if (!check_gl_ext(exts_str, "GL_EXT_texture_format_BGRA8888")) {
		wlr_log(WLR_ERROR, "BGRA8888 format not supported by GLES2");
		return false;
	}
	if (!check_gl_ext(exts_str, "GL_EXT_unpack_subimage")) {
		wlr_log(WLR_ERROR, "GL_EXT_unpack_subimage not supported");
		return false;
	}
	return true;
}

static void read_optional_extensions(struct fx_renderer *renderer) {
	const char *exts_str = renderer->exts_str;
	renderer->exts.EXT_read_format_bgra = check_gl_ext(exts_str, "GL_EXT_read_format_bgra");
	// OpenGL ES 3 has this pixel type in its core, so the extension string matters on version 2
	// alone.
	renderer->exts.EXT_texture_type_2_10_10_10_REV = renderer->is_gles3 ||
			check_gl_ext(exts_str, "GL_EXT_texture_type_2_10_10_10_REV");
	renderer->exts.OES_texture_half_float_linear =
			check_gl_ext(exts_str, "GL_OES_texture_half_float_linear");
	// Half-float textures with linear filtering are likewise core in version 3, while version 2
	// needs the extension.
	renderer->exts.half_float_textures =
			renderer->is_gles3 || renderer->exts.OES_texture_half_float_linear;
	renderer->exts.EXT_texture_norm16 = check_gl_ext(exts_str, "GL_EXT_texture_norm16");
	// Read before the links are started, since fx_renderer_start_program_links copies it to choose
	// between waiting and going on.
	renderer->exts.KHR_parallel_shader_compile =
			check_gl_ext(exts_str, "GL_KHR_parallel_shader_compile");
}

static void load_debug_procs(struct fx_renderer *renderer) {
	if (check_gl_ext(renderer->exts_str, "GL_KHR_debug")) {
		const char *names[] = {
			"glDebugMessageCallbackKHR",
			"glDebugMessageControlKHR",
			"glPushDebugGroupKHR",
			"glPopDebugGroupKHR",
		};
		void *slots[] = {
			&renderer->procs.glDebugMessageCallbackKHR,
			&renderer->procs.glDebugMessageControlKHR,
			&renderer->procs.glPushDebugGroupKHR,
			&renderer->procs.glPopDebugGroupKHR,
		};
		// Names and slots are matched by position, and the count must be the length of both
		// arrays.
		renderer->exts.KHR_debug = load_gl_procs(names, slots, 4);
	}
	// Fixed at this point: raising the log verbosity later does not switch the groups on. A value
	// that changed between a push and its pop would unbalance them.
	renderer->debug_groups = renderer->exts.KHR_debug && wlr_log_get_verbosity() >= WLR_DEBUG;
}

static void load_egl_image_procs(struct fx_renderer *renderer) {
	// The flag follows the entry point, not just the extension string, so a true flag means that
	// the function can be called.
	if (check_gl_ext(renderer->exts_str, "GL_OES_EGL_image_external")) {
		renderer->exts.OES_egl_image_external =
				load_gl_proc(&renderer->procs.glEGLImageTargetTexture2DOES,
						"glEGLImageTargetTexture2DOES");
	}

	if (check_gl_ext(renderer->exts_str, "GL_OES_EGL_image")) {
		renderer->exts.OES_egl_image = load_gl_proc(
				&renderer->procs.glEGLImageTargetRenderbufferStorageOES,
				"glEGLImageTargetRenderbufferStorageOES");
	}
}

static void load_robustness_procs(struct fx_renderer *renderer) {
	if (!check_gl_ext(renderer->exts_str, "GL_KHR_robustness")) {
		return;
	}
	GLint notif_strategy = 0;
	// The strategy was settled when the context was created and is merely queried here. With
	// notifications disabled the status function stays null.
	glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY_KHR, &notif_strategy);
	switch (notif_strategy) {
	case GL_LOSE_CONTEXT_ON_RESET_KHR:
		wlr_log(WLR_DEBUG, "GPU reset notifications are enabled");
		load_gl_proc(&renderer->procs.glGetGraphicsResetStatusKHR,
				"glGetGraphicsResetStatusKHR");
		break;
	case GL_NO_RESET_NOTIFICATION_KHR:
		wlr_log(WLR_DEBUG, "GPU reset notifications are disabled");
		break;
	}
}

static void load_timer_query_procs(struct fx_renderer *renderer) {
	if (!check_gl_ext(renderer->exts_str, "GL_EXT_disjoint_timer_query")) {
		return;
	}
	const char *names[] = {
		"glGenQueriesEXT",
		"glDeleteQueriesEXT",
		"glQueryCounterEXT",
		"glGetQueryObjectivEXT",
		"glGetQueryObjectui64vEXT",
	};
	void *slots[] = {
		&renderer->procs.glGenQueriesEXT,
		&renderer->procs.glDeleteQueriesEXT,
		&renderer->procs.glQueryCounterEXT,
		&renderer->procs.glGetQueryObjectivEXT,
		&renderer->procs.glGetQueryObjectui64vEXT,
	};
	bool ok = load_gl_procs(names, slots, 5);
	// The 64-bit getter is looked up under its EXT name first and then under its core name from
	// OpenGL ES 3. A missing EXT name is therefore no failure in itself, but without either one
	// the timers are reported as unavailable.
	if (ok) {
		renderer->procs.glGetInteger64vEXT =
				(PFNGLGETINTEGER64VEXTPROC)eglGetProcAddress("glGetInteger64vEXT");
		if (renderer->procs.glGetInteger64vEXT == NULL) {
			ok = load_gl_proc(&renderer->procs.glGetInteger64vEXT, "glGetInteger64v");
		}
	}
	renderer->exts.EXT_disjoint_timer_query = ok;
}

static void enable_debug_output(struct fx_renderer *renderer) {
	if (!renderer->exts.KHR_debug) {
		return;
	}
	glEnable(GL_DEBUG_OUTPUT_KHR);
	// Synchronous output runs the callback inside the GL call that caused the message, so log
	// lines appear in order and within the debug group they belong to.
	glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
	renderer->procs.glDebugMessageCallbackKHR(fx_log, NULL);

	/* Silence the debug groups we open ourselves. */
	renderer->procs.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_POP_GROUP_KHR,
			GL_DONT_CARE, 0, NULL, GL_FALSE);
	renderer->procs.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_PUSH_GROUP_KHR,
			GL_DONT_CARE, 0, NULL, GL_FALSE);
}

/* Texture formats, and the output colour transform and timeline features. */
static void read_formats_and_features(struct fx_renderer *renderer) {
	struct wlr_egl *egl = renderer->egl;
	get_fx_shm_formats(renderer, &renderer->shm_texture_formats);
	const struct wlr_drm_format_set *render_formats = wlr_egl_get_dmabuf_render_formats(egl);
	// The output transform is offered when a 16-bit float RGBA buffer is among the dma-buf render
	// formats.
	renderer->wlr_renderer.features.output_color_transform =
			wlr_drm_format_set_get(render_formats, DRM_FORMAT_ABGR16161616F) != NULL;

	// Goes through the renderer's own get_drm_fd and so fills in drm_fd. This is why a creation
	// that fails later has a descriptor to close.
	int drm_fd = wlr_renderer_get_drm_fd(&renderer->wlr_renderer);
	uint64_t cap_syncobj_timeline;
	// The capability value is read further on because the query returned 0; it is unset otherwise.
	// Timelines need the kernel's support as well as both EGL fence functions.
	if (drm_fd >= 0 &&
			drmGetCap(drm_fd, DRM_CAP_SYNCOBJ_TIMELINE, &cap_syncobj_timeline) == 0) {
		renderer->wlr_renderer.features.timeline = egl->procs.eglDupNativeFenceFDANDROID &&
				egl->procs.eglWaitSyncKHR && cap_syncobj_timeline != 0;
	}
}

// Builds a renderer on an existing EGL object. It takes the object over on success and leaves it
// to the caller when NULL is returned. A finished renderer is returned with no context current.
struct wlr_renderer *fx_renderer_create_egl(struct wlr_egl *egl) {
	if (!wlr_egl_make_current(egl, NULL)) {
		return NULL;
	}

	const char *exts_str = (const char *)glGetString(GL_EXTENSIONS);
	if (exts_str == NULL) {
		wlr_log(WLR_ERROR, "Failed to get GL_EXTENSIONS");
		return NULL;
	}

	struct fx_renderer *renderer = renderer_alloc(egl, exts_str);
	if (renderer == NULL) {
		return NULL;
	}
	// The order from here on matters: the version feeds the optional extensions, those decide how
	// programs are linked, and debug entry points must be loaded before output is enabled or a
	// group is pushed.
	read_gl_version(renderer);
	if (!check_required_extensions(renderer)) {
		free(renderer);
		return NULL;
	}
	read_optional_extensions(renderer);
	load_debug_procs(renderer);
	load_egl_image_procs(renderer);
	load_robustness_procs(renderer);
	load_timer_query_procs(renderer);
	enable_debug_output(renderer);

	// The formats are read while a driver that compiles in parallel links.
	push_fx_debug_(renderer, _WLR_FILENAME, "fx_renderer_create_egl");
	struct program_links *links = fx_renderer_start_program_links(renderer);
	read_formats_and_features(renderer);
	bool linked = fx_renderer_finish_program_links(renderer, links);
	pop_fx_debug(renderer);
	if (!linked) {
		// Undone by hand instead of through fx_renderer_destroy, because that would also destroy
		// the EGL object, which still belongs to the caller at this point.
		fx_renderer_delete_programs(renderer);
		if (renderer->exts.KHR_debug) {
			glDisable(GL_DEBUG_OUTPUT_KHR);
			renderer->procs.glDebugMessageCallbackKHR(NULL, NULL);
		}
		wlr_egl_unset_current(egl);
		wlr_drm_format_set_finish(&renderer->shm_texture_formats);
		if (renderer->drm_fd >= 0) {
			close(renderer->drm_fd);
		}
		free(renderer);
		return NULL;
	}
	wlr_log(WLR_INFO, "FX RENDERER: Shaders Initialized Successfully");
	wlr_egl_unset_current(egl);
	return &renderer->wlr_renderer;
}

// Common path of the three public constructors: settles on a DRM descriptor, opens EGL on it by
// one of two ways, and builds the renderer on top.
static struct wlr_renderer *renderer_create_for_fd(struct wlr_backend *backend, int drm_fd,
		bool gbm) {
	bool own_drm_fd = false;
	if (!open_preferred_drm_fd(backend, &drm_fd, &own_drm_fd)) {
		wlr_log(WLR_ERROR, "Cannot create GLES2 renderer: no DRM FD available");
		return NULL;
	}

	struct wlr_egl *egl = gbm ? wlr_egl_create_with_drm_fd_gbm(drm_fd) :
				    wlr_egl_create_with_drm_fd(drm_fd);
	// Done before the check for failure, so a descriptor opened here is closed in either case. The
	// renderer later gets its own duplicate from the EGL object.
	if (own_drm_fd && drm_fd >= 0) {
		close(drm_fd);
	}
	if (egl == NULL) {
		wlr_log(WLR_ERROR, "Could not initialize EGL");
		return NULL;
	}

	struct wlr_renderer *renderer = fx_renderer_create_egl(egl);
	if (renderer == NULL) {
		wlr_log(WLR_ERROR, "Failed to create the FX renderer");
		// Creation failed, so the EGL object was not taken over and has to be released here.
		wlr_egl_destroy(egl);
		return NULL;
	}
	return renderer;
}

// Passing -1 leaves the choice of descriptor to the backend.
struct wlr_renderer *fx_renderer_create(struct wlr_backend *backend) {
	return renderer_create_for_fd(backend, -1, false);
}

struct wlr_renderer *fx_renderer_create_with_drm_fd(int drm_fd) {
	return renderer_create_for_fd(NULL, drm_fd, false);
}

struct wlr_renderer *fx_renderer_create_with_drm_fd_gbm(int drm_fd) {
	return renderer_create_for_fd(NULL, drm_fd, true);
}

void fx_renderer_set_nvidia_sync_workaround(struct wlr_renderer *wlr_renderer, bool enabled) {
	if (!wlr_renderer_is_fx(wlr_renderer)) {
		return;
	}
	fx_get_renderer(wlr_renderer)->nvidia_sync_workaround = enabled;
}

void fx_renderer_keep_context_current(struct wlr_renderer *wlr_renderer, bool keep) {
	if (!wlr_renderer_is_fx(wlr_renderer)) {
		return;
	}
	wlr_egl_keep_current(fx_get_renderer(wlr_renderer)->egl, keep);
}

// The allocator is borrowed: the renderer stores the pointer and does not release it on
// destruction.
void fx_renderer_set_allocator(struct wlr_renderer *wlr_renderer, struct wlr_allocator *allocator) {
	if (!wlr_renderer_is_fx(wlr_renderer)) {
		return;
	}
	fx_get_renderer(wlr_renderer)->allocator = allocator;
}

// Returns the GL framebuffer name for a buffer, creating its framebuffer on first use, or 0 on
// failure. The name has meaning in the renderer's context, while the context current on return is
// the one the caller had before.
GLuint fx_renderer_get_buffer_fbo(struct wlr_renderer *wlr_renderer, struct wlr_buffer *buffer) {
	if (!wlr_renderer_is_fx(wlr_renderer) || buffer == NULL) {
		return 0;
	}
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);
	struct egl_saved_context prev_ctx = {0};
	if (!wlr_egl_make_current(renderer->egl, &prev_ctx)) {
		return 0;
	}
	GLuint fbo = 0;
	struct fx_framebuffer *framebuffer = fx_framebuffer_get_or_create(renderer, buffer);
	if (framebuffer != NULL) {
		fbo = fx_framebuffer_get_fbo(framebuffer);
	}
	wlr_egl_restore_context(&prev_ctx);
	return fbo;
}

// False for a null or foreign renderer too, so it does not by itself show that hardware is in use.
bool fx_renderer_uses_software_device(struct wlr_renderer *wlr_renderer) {
	return wlr_renderer_is_fx(wlr_renderer) &&
			egl_is_software_device(fx_get_renderer(wlr_renderer)->egl);
}

// Defines one setter per use, writing a single flag of one renderer and doing nothing for a null
// or foreign one.
#define FAULT_SWITCH(name, field) \
	void name(struct wlr_renderer *wlr_renderer, bool on) { \
		if (wlr_renderer_is_fx(wlr_renderer)) { \
			fx_get_renderer(wlr_renderer)->field = on; \
		} \
	}

// These act on the renderer they are given, unlike fx_renderer_fail_program_link_for_test, whose
// setting is global so that it can be made before a renderer exists.
FAULT_SWITCH(fx_renderer_fail_target_copies_for_test, fail_target_copies)
FAULT_SWITCH(fx_renderer_fail_animation_capture_for_test, fail_animation_capture)
FAULT_SWITCH(fx_renderer_fail_effect_capture_for_test, fail_effect_capture)
FAULT_SWITCH(fx_renderer_split_blur_composite_for_test, split_blur_composite)
FAULT_SWITCH(fx_renderer_report_gpu_reset_for_test, report_gpu_reset)
FAULT_SWITCH(fx_renderer_disable_shadow_cache_for_test, no_shadow_cache)
FAULT_SWITCH(fx_renderer_disable_frame_draws_for_test, no_frame_draws)
FAULT_SWITCH(fx_renderer_disable_shadowed_frame_draws_for_test, no_shadowed_frame_draws)
