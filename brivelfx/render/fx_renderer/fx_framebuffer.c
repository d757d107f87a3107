/*
 * Framebuffers: the GL texture, FBO and stencil of a wlr_buffer, kept as its addon, and their
 * copies.
 */

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <drm_fourcc.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/allocator.h>
#include <wlr/render/drm_format_set.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/fx_texture.h"

/* Gives a wlr_buffer's dmabuf its GL side: one EGLImage is imported up front, and the texture, FBO
   and stencil are built on it when first asked for. The framebuffer hangs on the buffer as an
   addon and ends with it, so releasing one normally means dropping its buffer, which leads back
   here. Buffers the renderer allocates for itself live in caller-held slots that are refilled when
   size or format changes. Framebuffers can also own one another as blend or capture targets, with
   pointers both ways that are cut before either side is freed. The GL calls need the renderer's
   context to be current, except in destruction, which switches to it itself. */
static void handle_buffer_destroy(struct wlr_addon *addon) {
	struct fx_framebuffer *framebuffer = wl_container_of(addon, framebuffer, addon);
	fx_framebuffer_destroy(framebuffer);
}

/* The address of this struct, together with the renderer, is the key for finding the addon again,
   so each renderer can keep its own framebuffer on the same buffer. */
static const struct wlr_addon_interface buffer_addon_impl = {
	.name = "fx_framebuffer",
	.destroy = handle_buffer_destroy,
};

static bool is_10bit_rgb(uint32_t format) {
	return format == DRM_FORMAT_XRGB2101010 || format == DRM_FORMAT_XBGR2101010;
}

/* Renderer-owned buffers other than 10-bit RGB are drawn through their texture. */
static bool is_texture_backed(const struct fx_framebuffer *framebuffer) {
	return framebuffer->custom && !is_10bit_rgb(framebuffer->drm_format);
}

/* Returns the framebuffer already attached to the buffer, or imports the buffer and attaches a new
   one. NULL means that memory ran out, the buffer has no dmabuf or the EGL import failed. No lock
   is taken on the buffer, so the result must not be used after the buffer is destroyed. */
struct fx_framebuffer *fx_framebuffer_get_or_create(struct fx_renderer *renderer,
		struct wlr_buffer *wlr_buffer) {
	struct wlr_addon *addon = wlr_addon_find(&wlr_buffer->addons, renderer, &buffer_addon_impl);
	if (addon != NULL) {
		struct fx_framebuffer *framebuffer = wl_container_of(addon, framebuffer, addon);
		return framebuffer;
	}

	struct fx_framebuffer *framebuffer = calloc(1, sizeof(*framebuffer));
	if (framebuffer == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return NULL;
	}
	framebuffer->buffer = wlr_buffer;
	framebuffer->renderer = renderer;

	struct wlr_dmabuf_attributes dmabuf = {0};
	if (!wlr_buffer_get_dmabuf(wlr_buffer, &dmabuf)) {
		free(framebuffer);
		return NULL;
	}
	framebuffer->drm_format = dmabuf.format;

	/* external_only is filled in here and decides later whether the texture uses the external
	   target and whether an FBO is possible at all. */
	framebuffer->image = wlr_egl_create_image_from_dmabuf(renderer->egl, &dmabuf,
			&framebuffer->external_only);
	if (framebuffer->image == EGL_NO_IMAGE_KHR) {
		free(framebuffer);
		return NULL;
	}

	/* The framebuffer is registered once nothing more can fail, which is why the error paths above
	   need no more than free(). From here on it has to go through fx_framebuffer_destroy(). */
	wlr_addon_init(&framebuffer->addon, &wlr_buffer->addons, renderer, &buffer_addon_impl);
	wl_list_insert(&renderer->framebuffers, &framebuffer->link);

	wlr_log(WLR_DEBUG, "Created GL FBO for buffer %dx%d", wlr_buffer->width,
			wlr_buffer->height);
	return framebuffer;
}

/* Creates the texture on the first call and returns the same name afterwards, or 0 if the
   extension or the texture name is not available. Whenever it creates or refreshes the texture it
   leaves 0 bound to the target, so a caller in the middle of other work must restore its own
   binding. */
GLuint fx_framebuffer_get_texture(struct fx_framebuffer *framebuffer) {
	struct fx_renderer *renderer = framebuffer->renderer;
	if (renderer->procs.glEGLImageTargetTexture2DOES == NULL) {
		return 0;
	}

	if (framebuffer->tex != 0) {
		/* No refresh is needed here: external-only buffers get no FBO, and texture-backed ones are
		   drawn through this very texture. */
		if (framebuffer->external_only || is_texture_backed(framebuffer)) {
			return framebuffer->tex;
		}
		/* Makes what was drawn through the renderbuffer visible to sampling. */
		glBindTexture(GL_TEXTURE_2D, framebuffer->tex);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		renderer->procs.glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, framebuffer->image);
		glBindTexture(GL_TEXTURE_2D, 0);
		return framebuffer->tex;
	}

	glGenTextures(1, &framebuffer->tex);
	if (framebuffer->tex == 0) {
		return 0;
	}
	GLenum target = framebuffer->external_only ? GL_TEXTURE_EXTERNAL_OES : GL_TEXTURE_2D;
	glBindTexture(target, framebuffer->tex);
	glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	/* GL's default minifying filter expects mipmaps, which a texture made from an image like this
	   does not have. The custom flag must therefore be set before the texture is first created. */
	if (framebuffer->custom) {
		glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	}
	renderer->procs.glEGLImageTargetTexture2DOES(target, framebuffer->image);
	glBindTexture(target, 0);
	return framebuffer->tex;
}

/* Builds the FBO on first use, with the colour attachment being either the texture or a
   renderbuffer on the same image. Returns 0 on failure without remembering it, so the next call
   tries again. A newly built FBO is not left bound; fx_framebuffer_bind() does that. */
GLuint fx_framebuffer_get_fbo(struct fx_framebuffer *framebuffer) {
	if (framebuffer->external_only) {
		wlr_log(WLR_ERROR, "DMA-BUF format is external-only");
		return 0;
	}
	if (framebuffer->fbo != 0) {
		return framebuffer->fbo;
	}

	struct fx_renderer *renderer = framebuffer->renderer;
	push_fx_debug(renderer);

	if (is_texture_backed(framebuffer)) {
		/* Getting the texture resets the 2D binding to 0, so the caller's binding is saved and put
		   back, even on failure. */
		GLint bound = 0;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		GLuint tex = fx_framebuffer_get_texture(framebuffer);
		glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
		if (tex == 0) {
			pop_fx_debug(renderer);
			return 0;
		}
		glGenFramebuffers(1, &framebuffer->fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->fbo);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
	} else {
		/* A renderbuffer left from an attempt whose FBO was incomplete is used again. */
		if (framebuffer->rbo == 0) {
			if (renderer->procs.glEGLImageTargetRenderbufferStorageOES == NULL) {
				pop_fx_debug(renderer);
				return 0;
			}
			glGenRenderbuffers(1, &framebuffer->rbo);
			glBindRenderbuffer(GL_RENDERBUFFER, framebuffer->rbo);
			renderer->procs.glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER,
					framebuffer->image);
			glBindRenderbuffer(GL_RENDERBUFFER, 0);
		}
		glGenFramebuffers(1, &framebuffer->fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->fbo);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
				framebuffer->rbo);
	}

	/* The check looks at the bound framebuffer, so it has to run before the unbinding. */
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		wlr_log(WLR_ERROR, "Failed to create FBO");
		glDeleteFramebuffers(1, &framebuffer->fbo);
		framebuffer->fbo = 0;
	}

	pop_fx_debug(renderer);
	return framebuffer->fbo;
}

/* On failure nothing is bound here, so the caller must check for 0 before drawing. */
GLuint fx_framebuffer_bind(struct fx_framebuffer *framebuffer) {
	GLuint fbo = fx_framebuffer_get_fbo(framebuffer);
	if (fbo != 0) {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	}
	return fbo;
}

/* Adds an 8-bit stencil of the buffer's size to the FBO, once. When it does the work it leaves
   this FBO bound, whether or not attaching succeeded; when the stencil already exists it binds
   nothing. */
bool fx_framebuffer_ensure_stencil(struct fx_framebuffer *framebuffer) {
	if (framebuffer->stencil_rbo != 0) {
		return true;
	}
	GLuint fbo = fx_framebuffer_get_fbo(framebuffer);
	if (fbo == 0) {
		return false;
	}

	struct fx_renderer *renderer = framebuffer->renderer;
	push_fx_debug(renderer);
	glGenRenderbuffers(1, &framebuffer->stencil_rbo);
	glBindRenderbuffer(GL_RENDERBUFFER, framebuffer->stencil_rbo);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, framebuffer->buffer->width,
			framebuffer->buffer->height);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
			framebuffer->stencil_rbo);
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
		wlr_log(WLR_ERROR, "Failed to attach stencil buffer to FBO");
		/* Detaching and deleting the stencil keeps the FBO usable for colour, and the zeroed name
		   lets a later call try again. */
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
				0);
		glDeleteRenderbuffers(1, &framebuffer->stencil_rbo);
		framebuffer->stencil_rbo = 0;
	}
	pop_fx_debug(renderer);
	return framebuffer->stencil_rbo != 0;
}

/* Empties the slot before releasing its framebuffer, so the slot never points at freed memory.
   Dropping the buffer destroys the framebuffer through the addon, but if someone still holds a
   lock on the buffer this waits for the last unlock. */
void fx_framebuffer_drop_slot(struct fx_framebuffer **slot) {
	struct fx_framebuffer *framebuffer = *slot;
	*slot = NULL;
	if (framebuffer == NULL) {
		return;
	}
	if (framebuffer->buffer != NULL) {
		wlr_buffer_drop(framebuffer->buffer);
	} else {
		fx_framebuffer_destroy(framebuffer);
	}
}

/* Half-float buffers are looked up among the formats EGL can render to, other formats among the
   texture formats for the renderer's buffer capabilities. NULL means the format is not supported. */
static const struct wlr_drm_format *custom_format(struct fx_renderer *renderer, uint32_t format) {
	const struct wlr_drm_format_set *formats = format == DRM_FORMAT_ABGR16161616F ?
			wlr_egl_get_dmabuf_render_formats(renderer->egl) :
			wlr_renderer_get_texture_formats(&renderer->wlr_renderer,
					renderer->wlr_renderer.render_buffer_caps);
	if (formats == NULL) {
		return NULL;
	}
	return wlr_drm_format_set_get(formats, format);
}

/* Makes the slot hold a buffer of the given size and format. A match is kept with its contents,
   while a new buffer starts fully transparent. Once *failed is set, calls do nothing until the
   caller clears it, which avoids a new allocation attempt on every frame. */
void fx_framebuffer_get_or_create_custom(struct fx_renderer *renderer,
		struct wlr_allocator *allocator, int width, int height, uint32_t format,
		struct fx_framebuffer **slot, bool *failed) {
	if (*failed) {
		return;
	}

	struct fx_framebuffer *existing = *slot;
	if (existing != NULL) {
		if (existing->buffer != NULL && existing->buffer->width == width &&
				existing->buffer->height == height &&
				existing->drm_format == format) {
			return;
		}
		/* The old buffer goes before the new one is allocated, so the slot is NULL if a later step
		   fails. */
		fx_framebuffer_drop_slot(slot);
	}

	const struct wlr_drm_format *drm_format = custom_format(renderer, format);
	if (drm_format == NULL) {
		wlr_log(WLR_ERROR, "Failed to get a supported format while allocating buffer");
		*failed = true;
		return;
	}

	struct wlr_buffer *wlr_buffer =
			wlr_allocator_create_buffer(allocator, width, height, drm_format);
	if (wlr_buffer == NULL) {
		wlr_log(WLR_ERROR, "Failed to allocate wlr_buffer");
		*failed = true;
		return;
	}

	struct fx_framebuffer *framebuffer = fx_framebuffer_get_or_create(renderer, wlr_buffer);
	if (framebuffer == NULL) {
		wlr_log(WLR_ERROR, "Failed to allocate fx_buffer");
		/* No framebuffer owns the buffer yet, so it is dropped directly; after this point the slot
		   is the way to release it. */
		wlr_buffer_drop(wlr_buffer);
		*failed = true;
		return;
	}
	/* Must be set before the FBO is requested, because it decides between texture and renderbuffer
	   and sets the texture's filter. */
	framebuffer->custom = true;
	*slot = framebuffer;

	GLuint fbo = fx_framebuffer_get_fbo(framebuffer);
	if (fbo == 0) {
		fx_framebuffer_drop_slot(slot);
		*failed = true;
		return;
	}

	/* glClear obeys the scissor and the clear colour, so both are saved and restored around it.
	   The framebuffer binding is not restored: the new buffer stays bound. */
	GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
	GLfloat clear_color[4];
	glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
	if (scissor) {
		glEnable(GL_SCISSOR_TEST);
	}
}

/* Forgets the capture and releases its buffer. The back pointer is cut first, so that destroying
   the capture does not reach back into this framebuffer. */
void fx_framebuffer_release_effect_capture(struct fx_framebuffer *framebuffer) {
	framebuffer->effect_capture_valid = false;
	framebuffer->effect_capture_source = NULL;
	struct fx_framebuffer *capture = framebuffer->effect_capture;
	if (capture != NULL) {
		framebuffer->effect_capture = NULL;
		capture->effect_capture_owner = NULL;
		fx_framebuffer_drop_slot(&capture);
	}
}

void fx_framebuffer_destroy(struct fx_framebuffer *framebuffer) {
	if (framebuffer == NULL) {
		wlr_log(WLR_ERROR, "Trying to destroy an already destroyed fx_framebuffer");
		return;
	}

	/* The owner link is cleared before the drop because the drop can re-enter this function for
	   the blend buffer, which would otherwise write to the framebuffer being destroyed. */
	if (framebuffer->blend != NULL) {
		framebuffer->blend->blend_owner = NULL;
		fx_framebuffer_drop_slot(&framebuffer->blend);
	}
	/* The other direction: when this framebuffer belongs to another, the owner's pointer is
	   cleared so that it does not dangle. The capture cases below also clear the valid flag. */
	if (framebuffer->blend_owner != NULL) {
		framebuffer->blend_owner->blend = NULL;
		framebuffer->blend_owner = NULL;
	}
	if (framebuffer->sdr_capture != NULL) {
		framebuffer->sdr_capture->sdr_capture_owner = NULL;
		fx_framebuffer_drop_slot(&framebuffer->sdr_capture);
	}
	if (framebuffer->sdr_capture_owner != NULL) {
		framebuffer->sdr_capture_owner->sdr_capture = NULL;
		framebuffer->sdr_capture_owner->sdr_capture_valid = false;
		framebuffer->sdr_capture_owner = NULL;
	}
	fx_framebuffer_release_effect_capture(framebuffer);
	if (framebuffer->effect_capture_owner != NULL) {
		framebuffer->effect_capture_owner->effect_capture = NULL;
		framebuffer->effect_capture_owner->effect_capture_valid = false;
		framebuffer->effect_capture_owner = NULL;
	}

	wl_list_remove(&framebuffer->link);
	wlr_addon_finish(&framebuffer->addon);

	struct fx_renderer *renderer = framebuffer->renderer;
	/* Destruction may be triggered while another context is current, so that one is saved here and
	   restored after the GL objects and the image are gone. */
	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	push_fx_debug(renderer);
	/* GL ignores the name 0 when deleting, so objects that were never created need no check. */
	glDeleteFramebuffers(1, &framebuffer->fbo);
	glDeleteRenderbuffers(1, &framebuffer->rbo);
	glDeleteTextures(1, &framebuffer->tex);
	glDeleteRenderbuffers(1, &framebuffer->stencil_rbo);
	pop_fx_debug(renderer);
	wlr_egl_destroy_image(renderer->egl, framebuffer->image);
	wlr_egl_restore_context(&prev_ctx);

	free(framebuffer);
}

/* Draws all of src over all of dst in a render pass of its own, scaling with nearest sampling if
   the sizes differ. Returns false if the texture, the pass or the submission fails. */
bool fx_framebuffer_copy(struct fx_framebuffer *dst, struct fx_framebuffer *src,
		uint32_t source_transfer_function, uint32_t sdr_transfer_function) {
	struct fx_renderer *renderer = dst->renderer;
	struct wlr_texture *texture = fx_texture_from_framebuffer(renderer, src, src->buffer);
	if (texture == NULL) {
		return false;
	}

	struct wlr_render_pass *wlr_pass = wlr_renderer_begin_buffer_pass(&renderer->wlr_renderer,
			dst->buffer, &(struct wlr_buffer_pass_options){0});
	if (wlr_pass == NULL) {
		wlr_texture_destroy(texture);
		return false;
	}
	struct fx_render_pass *pass = fx_get_render_pass(wlr_pass);
	pass->implicit_sync = false;
	/* Set before the texture is added, so that the draw already sees it. */
	pass->sdr_transfer_function = sdr_transfer_function;

	struct fx_render_texture_options options =
			fx_render_texture_options_default(&(struct wlr_render_texture_options){
				.texture = texture,
				.dst_box = {0, 0, dst->buffer->width, dst->buffer->height},
				.transform = WL_OUTPUT_TRANSFORM_NORMAL,
				.filter_mode = WLR_SCALE_FILTER_NEAREST,
				.blend_mode = WLR_RENDER_BLEND_MODE_NONE,
				.transfer_function = source_transfer_function,
			});
	fx_render_pass_add_texture(pass, &options);
	bool ok = wlr_render_pass_submit(wlr_pass);
	/* The pass refers to the texture, so it is destroyed after submission. */
	wlr_texture_destroy(texture);
	return ok;
}
