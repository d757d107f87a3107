/*
 * Textures from shared-memory, DMA-BUF and single-pixel buffers, their uploads of damage and their
 * locks.
 */

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <drm_fourcc.h>
#include <errno.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>

#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/fx_texture.h"
#include "render/fx_renderer/gl_formats.h"
#include "render/pixel_format.h"

// Wraps GL textures as wlr textures. Pixels readable by the CPU are copied into a texture of its
// own, while a DMA-BUF is sampled through its framebuffer's texture with a lock held on the
// buffer. Later damage to a copied texture is only queued: the buffer stays locked on the
// renderer's pending list until a flush uploads it, so code here that hands out or reads the
// pixels flushes first. GL work makes the renderer's EGL context current and then restores the
// previous one. The renderer's texture list links each texture until it is destroyed.
static const struct wlr_texture_impl texture_impl;

// The address of the method table is the type tag, so a texture of another renderer, or NULL,
// gives false.
bool wlr_texture_is_fx(struct wlr_texture *wlr_texture) {
	return wlr_texture != NULL && wlr_texture->impl == &texture_impl;
}

// Steps back from the embedded wlr_texture to the struct around it. There is no check here, so the
// argument must be a texture for which wlr_texture_is_fx holds.
struct fx_texture *fx_get_texture(struct wlr_texture *wlr_texture) {
	return wl_container_of(wlr_texture, (struct fx_texture *)NULL, wlr_texture);
}

// The result is zeroed and already linked into the renderer's list, but has no GL name yet. A
// caller that gives up on it afterwards has to unlink it before freeing it.
static struct fx_texture *fx_texture_create(struct fx_renderer *renderer, uint32_t width,
		uint32_t height) {
	struct fx_texture *texture = calloc(1, sizeof(*texture));
	if (texture == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return NULL;
	}
	wlr_texture_init(&texture->wlr_texture, &renderer->wlr_renderer, &texture_impl, width,
			height);
	texture->renderer = renderer;
	wl_list_insert(&renderer->textures, &texture->link);
	return texture;
}

/* Whether the buffer's pixels can update the texture: same format, a format
 * uploaded pixel by pixel, a sound stride. */
static bool texture_accepts_buffer(struct fx_texture *texture, struct wlr_buffer *buffer) {
	uint32_t format;
	size_t stride;
	struct wlr_shm_attributes shm;
	if (wlr_buffer_get_shm(buffer, &shm)) {
		// Shared memory says its layout without mapping the pixels.
		format = shm.format;
		stride = (size_t)shm.stride;
	} else {
		void *data;
		// Without shared memory, opening the access is the way to learn format and stride. The
		// pointer goes unused and the access is closed at once; the upload opens its own later.
		if (!wlr_buffer_begin_data_ptr_access(buffer, WLR_BUFFER_DATA_PTR_ACCESS_READ,
				    &data, &format, &stride)) {
			return false;
		}
		wlr_buffer_end_data_ptr_access(buffer);
	}
	const struct fx_pixel_format *fmt = get_fx_format_from_drm(texture->drm_format);
	const struct wlr_pixel_format_info *info = drm_get_pixel_format_info(texture->drm_format);
	// A texture made from a framebuffer has drm_format 0, and one made from pixels keeps the
	// format it was created with. Pixels in another format would need new storage, so the update
	// is refused.
	if (format != texture->drm_format || fmt == NULL || info == NULL) {
		return false;
	}
	// Damage is counted in single pixels, and a rectangle edge could cut through a block that
	// holds several.
	if (pixel_format_info_pixels_per_block(info) != 1) {
		wlr_log(WLR_ERROR, "Cannot update texture: block formats are not supported");
		return false;
	}
	return pixel_format_info_check_stride(info, (int32_t)stride, buffer->width);
}

/* The damaged pixels from the buffer into the texture; the renderer's context is current. */
static void upload_damage_current(struct fx_texture *texture, struct wlr_buffer *buffer,
		const pixman_region32_t *damage) {
	void *data;
	uint32_t format;
	size_t stride;
	if (!wlr_buffer_begin_data_ptr_access(buffer, WLR_BUFFER_DATA_PTR_ACCESS_READ, &data,
			    &format, &stride)) {
		wlr_log(WLR_ERROR, "Cannot update texture: the buffer's pixels are out of reach");
		return;
	}
	const struct fx_pixel_format *fmt = get_fx_format_from_drm(texture->drm_format);
	const struct wlr_pixel_format_info *info = drm_get_pixel_format_info(texture->drm_format);
	struct fx_renderer *renderer = texture->renderer;
	// The access is opened anew at upload time, so the format is compared once more against the
	// texture before GL reads from the pointer.
	if (format != texture->drm_format || fmt == NULL || info == NULL) {
		wlr_buffer_end_data_ptr_access(buffer);
		return;
	}
	push_fx_debug(renderer);

	glBindTexture(GL_TEXTURE_2D, texture->tex);
	GLint gl_type = fx_resolve_gl_type(renderer, fmt->gl_type);

	int rects_len = 0;
	const pixman_box32_t *rects = pixman_region32_rectangles(damage, &rects_len);
	for (int i = 0; i < rects_len; i++) {
		pixman_box32_t rect = rects[i];
		// GL counts the row length in pixels, not bytes: a stride of 1088 bytes at 4 bytes per
		// pixel gives 272, even if the image is only 270 wide. With the two skips, GL finds the
		// rectangle inside the full buffer, so data stays the start of the buffer for each
		// rectangle.
		glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, (GLint)(stride / info->bytes_per_block));
		glPixelStorei(GL_UNPACK_SKIP_PIXELS_EXT, rect.x1);
		glPixelStorei(GL_UNPACK_SKIP_ROWS_EXT, rect.y1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x1, rect.y1, rect.x2 - rect.x1,
				rect.y2 - rect.y1, fmt->gl_format, gl_type, data);
	}
	// Unpack state belongs to the context, not the texture. Left set, it would shift the source of
	// the next upload made there.
	glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, 0);
	glPixelStorei(GL_UNPACK_SKIP_PIXELS_EXT, 0);
	glPixelStorei(GL_UNPACK_SKIP_ROWS_EXT, 0);
	glBindTexture(GL_TEXTURE_2D, 0);

	pop_fx_debug(renderer);
	wlr_buffer_end_data_ptr_access(buffer);
}

// Undoes what queuing set up: list link, damage region and buffer lock. It does nothing when no
// upload is pending, so destroying a texture can call it unconditionally.
static void drop_pending_upload(struct fx_texture *texture) {
	if (texture->pending_buffer == NULL) {
		return;
	}
	wl_list_remove(&texture->pending_link);
	pixman_region32_fini(&texture->pending_damage);
	struct wlr_buffer *buffer = texture->pending_buffer;
	// Cleared before the unlock, because releasing the buffer can run listeners, and these must
	// find the texture with nothing pending.
	texture->pending_buffer = NULL;
	// The last lock going releases the buffer to its client.
	wlr_buffer_unlock(buffer);
}

// Uploads one texture ahead of the frame. The pending buffer is dropped even if the context can't
// be made current, so the client gets it back either way; the texture then keeps its old pixels.
void fx_texture_flush_upload(struct fx_texture *texture) {
	if (texture->pending_buffer == NULL) {
		return;
	}
	struct egl_saved_context prev_ctx = {0};
	if (wlr_egl_make_current(texture->renderer->egl, &prev_ctx)) {
		upload_damage_current(texture, texture->pending_buffer, &texture->pending_damage);
		wlr_egl_restore_context(&prev_ctx);
	}
	drop_pending_upload(texture);
}

void fx_renderer_flush_uploads(struct fx_renderer *renderer) {
	if (wl_list_empty(&renderer->pending_uploads)) {
		return;
	}
	// One switch of context for all of them.
	struct egl_saved_context prev_ctx = {0};
	bool current = wlr_egl_make_current(renderer->egl, &prev_ctx);
	struct fx_texture *texture, *tmp;
	// The safe iteration is needed because dropping the pending upload removes the texture from
	// the list being walked.
	wl_list_for_each_safe(texture, tmp, &renderer->pending_uploads, pending_link) {
		// Without a context nothing is uploaded, but the list is still emptied and the buffers are
		// unlocked.
		if (current) {
			upload_damage_current(texture, texture->pending_buffer, &texture->pending_damage);
		}
		drop_pending_upload(texture);
	}
	if (current) {
		wlr_egl_restore_context(&prev_ctx);
	}
}

/*
 * The pixels go up when the next output frame begins, or earlier when the
 * texture is read before: the client then gets its buffer back with the
 * frame's events instead of in a message of its own. A newer buffer takes
 * the place of one still pending: it holds every pixel the older one would
 * have brought, so the texture needs the union of both damages from it.
 */
static bool fx_texture_update_from_buffer(struct wlr_texture *wlr_texture,
		struct wlr_buffer *buffer, const pixman_region32_t *damage) {
	struct fx_texture *texture = fx_get_texture(wlr_texture);
	// Refusing leaves the texture and any pending upload as they were. Size has to match exactly,
	// since the storage is never resized here.
	if (texture->drm_format == 0 || buffer->width != (int)wlr_texture->width ||
			buffer->height != (int)wlr_texture->height ||
			!texture_accepts_buffer(texture, buffer)) {
		return false;
	}
	// The damage region and the list link live exactly as long as pending_buffer is set. A second
	// update before the flush reuses both, which keeps the texture from being inserted twice.
	if (texture->pending_buffer == NULL) {
		pixman_region32_init(&texture->pending_damage);
		wl_list_insert(&texture->renderer->pending_uploads, &texture->pending_link);
	}
	pixman_region32_union(&texture->pending_damage, &texture->pending_damage, damage);
	// Clips the damage to the buffer, as the upload passes rectangles to GL unchecked. On a buffer
	// 256 by 64, damage from (5,5) to (300,20) ends at (256,20).
	pixman_region32_intersect_rect(&texture->pending_damage, &texture->pending_damage, 0, 0,
			(unsigned int)buffer->width, (unsigned int)buffer->height);
	struct wlr_buffer *replaced = texture->pending_buffer;
	// The new lock is taken before the old one goes. If the same buffer comes again, its lock
	// count then never falls to zero in between, which would release it to the client while its
	// pixels are still needed.
	texture->pending_buffer = wlr_buffer_lock(buffer);
	if (replaced != NULL) {
		wlr_buffer_unlock(replaced);
	}
	return true;
}

// Makes the texture the bound framebuffer so that its pixels can be read. The context must be
// current, and on success the caller has to unbind. A copied texture gets a framebuffer object on
// first use and keeps it in fbo; one that came from a framebuffer binds that instead, so its own
// fbo stays 0.
bool fx_texture_bind(struct fx_texture *texture) {
	if (texture->fbo != 0) {
		glBindFramebuffer(GL_FRAMEBUFFER, texture->fbo);
		return true;
	}

	if (texture->framebuffer != NULL) {
		// An external-only image can be sampled but can't be attached as a colour target, so there
		// is nothing to read from.
		if (texture->framebuffer->external_only) {
			return false;
		}
		return fx_framebuffer_bind(texture->framebuffer) != 0;
	}

	glGenFramebuffers(1, &texture->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, texture->fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->target, texture->tex,
			0);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		wlr_log(WLR_ERROR, "Failed to create FBO");
		glDeleteFramebuffers(1, &texture->fbo);
		// Zero marks the object as not created, so a later call tries again instead of binding a
		// deleted name.
		texture->fbo = 0;
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return false;
	}
	return true;
}

static bool fx_texture_read_pixels(struct wlr_texture *wlr_texture,
		const struct wlr_texture_read_pixels_options *options) {
	struct fx_texture *texture = fx_get_texture(wlr_texture);
	struct fx_renderer *renderer = texture->renderer;

	// Protection blocks only this read-back; fx_texture_get_attribs still hands the texture out
	// for drawing.
	if (texture->capture_protected) {
		return false;
	}
	// Queued damage has to reach the texture first, or the reader would get the pixels from before
	// the last update. The flush switches context by itself, hence its place ahead of the switch
	// below.
	fx_texture_flush_upload(texture);

	struct wlr_box src;
	wlr_texture_read_pixels_options_get_src_box(options, wlr_texture, &src);

	const struct fx_pixel_format *fmt = get_fx_format_from_drm(options->format);
	if (fmt == NULL) {
		wlr_log(WLR_ERROR, "Cannot read pixels: unsupported pixel format 0x%" PRIX32,
				options->format);
		return false;
	}
	if (fmt->gl_format == GL_BGRA_EXT && !renderer->exts.EXT_read_format_bgra) {
		wlr_log(WLR_ERROR, "Cannot read pixels: missing GL_EXT_read_format_bgra extension");
		return false;
	}
	const struct wlr_pixel_format_info *info = drm_get_pixel_format_info(fmt->drm_format);
	if (info == NULL || pixel_format_info_pixels_per_block(info) != 1) {
		wlr_log(WLR_ERROR, "Cannot read pixels: block formats are not supported");
		return false;
	}

	struct egl_saved_context prev_ctx = {0};
	if (!wlr_egl_make_current(renderer->egl, &prev_ctx)) {
		return false;
	}
	push_fx_debug(renderer);

	bool ok = false;
	if (!fx_texture_bind(texture)) {
		goto out;
	}

	// A format the renderer can't upload may still be readable, if it is just the pair of format
	// and type the driver names for the framebuffer bound now. The query therefore has to follow
	// the bind.
	if (!is_fx_pixel_format_supported(renderer, fmt)) {
		GLint read_format = 0, read_type = 0;
		glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &read_format);
		glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &read_type);
		if (fmt->gl_format != read_format || fmt->gl_type != read_type) {
			wlr_log(WLR_ERROR,
					"Cannot read pixels: unsupported pixel format 0x%" PRIX32,
					options->format);
			goto out;
		}
	}

	glFinish();
	// GL errors stay queued until fetched. Old ones are drained here so that the check after the
	// reads reports only on those.
	while (glGetError() != GL_NO_ERROR) {
		/* clear earlier errors */
	}
	// Rows are packed without padding. Five pixels of 3 bytes take 15 bytes, where the default
	// alignment of 4 would advance by 16.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);

	unsigned char *p = wlr_texture_read_pixel_options_get_data(options);
	uint32_t min_stride = (uint32_t)pixel_format_info_min_stride(info, src.width);
	// One call works only if the destination rows touch. At 4 bytes per pixel, 100 pixels need 400
	// bytes: a stride of 400 with dst_x 0 is read at once, while a stride of 512 goes row by row,
	// row 3 landing 1536 bytes after p.
	if (min_stride == options->stride && options->dst_x == 0) {
		glReadPixels(src.x, src.y, src.width, src.height, fmt->gl_format, fmt->gl_type, p);
	} else {
		for (int32_t i = 0; i < src.height; i++) {
			glReadPixels(src.x, src.y + i, src.width, 1, fmt->gl_format, fmt->gl_type,
					p + (size_t)i * options->stride);
		}
	}
	ok = glGetError() == GL_NO_ERROR;

out:
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	pop_fx_debug(renderer);
	wlr_egl_restore_context(&prev_ctx);
	return ok;
}

static uint32_t fx_texture_preferred_read_format(struct wlr_texture *wlr_texture) {
	struct fx_texture *texture = fx_get_texture(wlr_texture);
	struct fx_renderer *renderer = texture->renderer;

	struct egl_saved_context prev_ctx = {0};
	if (!wlr_egl_make_current(renderer->egl, &prev_ctx)) {
		return DRM_FORMAT_INVALID;
	}
	push_fx_debug(renderer);
	if (!fx_texture_bind(texture)) {
		wlr_egl_restore_context(&prev_ctx);
		pop_fx_debug(renderer);
		return DRM_FORMAT_INVALID;
	}

	// These queries describe the bound framebuffer, so they come before it is unbound.
	GLint gl_format = -1, gl_type = -1, alpha_size = -1;
	glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &gl_format);
	glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &gl_type);
	glGetIntegerv(GL_ALPHA_BITS, &alpha_size);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	pop_fx_debug(renderer);

	bool bgra = renderer->exts.EXT_read_format_bgra;
	uint32_t result;
	uint32_t fb_format = texture->framebuffer != NULL ? texture->framebuffer->drm_format : 0;
	// Ten-bit buffers are offered as eight-bit formats, keeping whether there is alpha. Copied
	// textures have no framebuffer, so their fb_format is 0 and the driver's answer decides.
	if (fb_format == DRM_FORMAT_ARGB2101010 || fb_format == DRM_FORMAT_ABGR2101010) {
		result = bgra ? DRM_FORMAT_ARGB8888 : DRM_FORMAT_ABGR8888;
	} else if (fb_format == DRM_FORMAT_XRGB2101010 || fb_format == DRM_FORMAT_XBGR2101010) {
		result = bgra ? DRM_FORMAT_XRGB8888 : DRM_FORMAT_XBGR8888;
	} else {
		const struct fx_pixel_format *fmt =
				get_fx_format_from_gl(gl_format, gl_type, alpha_size > 0);
		// An RGBA byte answer with alpha bits finds ABGR8888 in the table and becomes ARGB8888
		// where BGRA can be read. Without alpha, or when nothing matches, the X variants are used
		// the same way.
		if (fmt != NULL && fmt->drm_format == DRM_FORMAT_ABGR8888) {
			result = bgra ? DRM_FORMAT_ARGB8888 : DRM_FORMAT_ABGR8888;
		} else if (fmt == NULL || fmt->drm_format == DRM_FORMAT_XBGR8888 ||
				fmt->drm_format == DRM_FORMAT_BGR888) {
			result = bgra ? DRM_FORMAT_XRGB8888 : DRM_FORMAT_XBGR8888;
		} else {
			result = fmt->drm_format;
		}
	}

	wlr_egl_restore_context(&prev_ctx);
	return result;
}

// Ends the texture together with any queued upload. A set buffer means the GL name belongs to the
// framebuffer, so only the lock is given back; otherwise the texture and its framebuffer object
// are deleted here. Deleting fbo 0, when the texture was never bound for reading, is ignored by
// GL.
void fx_texture_destroy(struct fx_texture *texture) {
	wl_list_remove(&texture->link);
	drop_pending_upload(texture);
	if (texture->buffer != NULL) {
		wlr_buffer_unlock(texture->buffer);
	} else {
		struct fx_renderer *renderer = texture->renderer;
		struct egl_saved_context prev_ctx = {0};
		wlr_egl_make_current(renderer->egl, &prev_ctx);
		push_fx_debug(renderer);
		glDeleteTextures(1, &texture->tex);
		glDeleteFramebuffers(1, &texture->fbo);
		pop_fx_debug(renderer);
		wlr_egl_restore_context(&prev_ctx);
	}
	free(texture);
}

static void texture_handle_buffer_destroy(struct wlr_texture *wlr_texture) {
	fx_texture_destroy(fx_get_texture(wlr_texture));
}

static const struct wlr_texture_impl texture_impl = {
	.update_from_buffer = fx_texture_update_from_buffer,
	.read_pixels = fx_texture_read_pixels,
	.preferred_read_format = fx_texture_preferred_read_format,
	.destroy = texture_handle_buffer_destroy,
};

// Copies the pixels into new GL storage, so data need not outlive the call. Format and stride are
// checked before the texture exists, which leaves those failures nothing to undo.
static struct wlr_texture *fx_texture_from_pixels(struct fx_renderer *renderer, uint32_t drm_format,
		uint32_t stride, uint32_t width, uint32_t height, const void *data) {
	const struct fx_pixel_format *fmt = get_fx_format_from_drm(drm_format);
	if (fmt == NULL) {
		wlr_log(WLR_ERROR, "Unsupported pixel format 0x%" PRIX32, drm_format);
		return NULL;
	}

	const struct wlr_pixel_format_info *info = drm_get_pixel_format_info(drm_format);
	if (info == NULL || pixel_format_info_pixels_per_block(info) != 1) {
		wlr_log(WLR_ERROR, "Cannot upload texture: block formats are not supported");
		return NULL;
	}
	if (!pixel_format_info_check_stride(info, (int32_t)stride, (int32_t)width)) {
		return NULL;
	}

	struct fx_texture *texture = fx_texture_create(renderer, width, height);
	if (texture == NULL) {
		return NULL;
	}
	texture->target = GL_TEXTURE_2D;
	texture->has_alpha = pixel_format_has_alpha(drm_format);
	// A nonzero format is what lets fx_texture_update_from_buffer accept later damage.
	texture->drm_format = drm_format;

	GLint internal_format = fx_resolve_internal_format(renderer, fmt);
	GLint gl_type = fx_resolve_gl_type(renderer, fmt->gl_type);

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	push_fx_debug_(renderer, _WLR_FILENAME, "fx_texture_from_pixels");

	glGenTextures(1, &texture->tex);
	glBindTexture(GL_TEXTURE_2D, texture->tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, (GLint)(stride / info->bytes_per_block));
	glTexImage2D(GL_TEXTURE_2D, 0, internal_format, (GLsizei)width, (GLsizei)height, 0,
			fmt->gl_format, gl_type, data);
	glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, 0);
	glBindTexture(GL_TEXTURE_2D, 0);

	pop_fx_debug(renderer);
	wlr_egl_restore_context(&prev_ctx);
	return &texture->wlr_texture;
}

struct wlr_texture *fx_texture_from_framebuffer(struct fx_renderer *renderer,
		struct fx_framebuffer *framebuffer, struct wlr_buffer *buffer) {
	if (renderer->procs.glEGLImageTargetTexture2DOES == NULL) {
		return NULL;
	}

	struct fx_texture *texture =
			fx_texture_create(renderer, (uint32_t)framebuffer->buffer->width,
					(uint32_t)framebuffer->buffer->height);
	if (texture == NULL) {
		return NULL;
	}
	texture->framebuffer = framebuffer;
	// No format means no updates through copying: the pixels live in the buffer, so what is drawn
	// there shows up by itself.
	texture->drm_format = 0;
	texture->target = framebuffer->external_only ? GL_TEXTURE_EXTERNAL_OES : GL_TEXTURE_2D;
	texture->has_alpha = pixel_format_has_alpha(framebuffer->drm_format);

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	push_fx_debug(renderer);
	GLuint tex = fx_framebuffer_get_texture(framebuffer);
	pop_fx_debug(renderer);
	wlr_egl_restore_context(&prev_ctx);

	if (tex == 0) {
		// Unwound by hand: fx_texture_destroy would see no buffer yet and take the texture for one
		// that owns its GL names.
		wl_list_remove(&texture->link);
		free(texture);
		return NULL;
	}
	texture->tex = tex;
	// The lock lasts as long as the texture. It also raises n_locks, by which sdr_capture_texture
	// sees that a capture is still being used.
	texture->buffer = wlr_buffer_lock(buffer);
	return &texture->wlr_texture;
}

/* The SDR copy of a linear frame that captures of its buffer see. */
static struct wlr_texture *sdr_capture_texture(struct fx_renderer *renderer,
		struct fx_framebuffer *fb) {
	struct fx_offscreen_buffers *set = fb->offscreen;
	struct fx_framebuffer *source;
	struct wlr_allocator *allocator;
	struct fx_framebuffer **slot;

	if (set != NULL) {
		struct fx_framebuffer *cached = set->sdr_capture;
		// The cached copy serves while its generation equals the frame's and size and format still
		// fit. Generation 0 stands for no copy, so it never matches. With the frame at 7 and the
		// copy at 6, the copy is made again, provided the blend buffer is valid and at 7 too.
		if (fb->blend_generation != 0 &&
				fb->blend_generation == set->sdr_capture_generation &&
				cached != NULL && cached->buffer->width == fb->buffer->width &&
				cached->buffer->height == fb->buffer->height &&
				cached->drm_format == fb->drm_format) {
			return fx_texture_from_framebuffer(renderer, cached, cached->buffer);
		}
		if (!set->blend_valid || set->blend_generation != fb->blend_generation ||
				set->blend == NULL) {
			return NULL;
		}
		// Drawing into a locked capture would change pixels under a texture handed out earlier, so
		// there is no new capture until that one is gone.
		if (cached != NULL && cached->buffer->n_locks > 0) {
			wlr_log(WLR_DEBUG, "SDR capture buffer is still in use");
			return NULL;
		}
		source = set->blend;
		allocator = set->allocator;
		slot = &set->sdr_capture;
	} else {
		// Without the shared set, the framebuffer keeps its own copy and a plain flag tells
		// whether it is current.
		if (fb->sdr_capture_valid && fb->sdr_capture != NULL) {
			return fx_texture_from_framebuffer(renderer, fb->sdr_capture,
					fb->sdr_capture->buffer);
		}
		if (fb->blend == NULL) {
			return NULL;
		}
		if (fb->sdr_capture != NULL && fb->sdr_capture->buffer->n_locks > 0) {
			wlr_log(WLR_DEBUG, "SDR capture buffer is still in use");
			return NULL;
		}
		source = fb->blend;
		allocator = renderer->allocator;
		slot = &fb->sdr_capture;
	}

	if (allocator == NULL) {
		return NULL;
	}

	struct egl_saved_context prev_ctx = {0};
	wlr_egl_make_current(renderer->egl, &prev_ctx);
	bool failed = false;
	fx_framebuffer_get_or_create_custom(renderer, allocator, fb->buffer->width,
			fb->buffer->height, fb->drm_format, slot, &failed);
	wlr_egl_restore_context(&prev_ctx);
	if (failed || *slot == NULL) {
		return NULL;
	}

	if (set != NULL) {
		// Reset before the copy, so that a failed one leaves a capture which no frame matches,
		// rather than half-made pixels under an old generation.
		set->sdr_capture_generation = 0;
		if (!fx_framebuffer_copy(*slot, source, WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR,
				    fb->sdr_transfer_function)) {
			return NULL;
		}
		set->sdr_capture_generation = fb->blend_generation;
	} else {
		(*slot)->sdr_capture_owner = fb;
		fb->sdr_capture_valid = fx_framebuffer_copy(*slot, source,
				WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR, fb->sdr_transfer_function);
		if (!fb->sdr_capture_valid) {
			return NULL;
		}
	}
	return fx_texture_from_framebuffer(renderer, *slot, (*slot)->buffer);
}

static struct wlr_texture *fx_texture_from_dmabuf_buffer(struct fx_renderer *renderer,
		struct wlr_buffer *buffer) {
	struct fx_framebuffer *fb = fx_framebuffer_get_or_create(renderer, buffer);
	if (fb == NULL) {
		return NULL;
	}

	// The order of these tests decides what a reader of the buffer gets: a valid effect capture
	// wins over protection, and protection wins over the SDR copy. Only when none applies is the
	// buffer itself wrapped.
	if (fb->effect_capture_valid && fb->effect_capture != NULL) {
		return fx_texture_from_framebuffer(renderer, fb->effect_capture,
				fb->effect_capture->buffer);
	}
	if (fb->capture_protected) {
		struct wlr_texture *wlr_texture = fx_texture_from_framebuffer(renderer, fb, buffer);
		if (wlr_texture != NULL) {
			fx_get_texture(wlr_texture)->capture_protected = true;
		}
		return wlr_texture;
	}
	if (fb->capture_from_blend) {
		return sdr_capture_texture(renderer, fb);
	}
	return fx_texture_from_framebuffer(renderer, fb, buffer);
}

struct wlr_texture *fx_texture_from_buffer(struct wlr_renderer *wlr_renderer,
		struct wlr_buffer *buffer) {
	struct fx_renderer *renderer = fx_get_renderer(wlr_renderer);

	struct wlr_dmabuf_attributes dmabuf;
	// DMA-BUF is tried first because it needs no copy. Other buffers must give access to their
	// pixels, or there is no texture.
	if (wlr_buffer_get_dmabuf(buffer, &dmabuf)) {
		return fx_texture_from_dmabuf_buffer(renderer, buffer);
	}

	void *data;
	uint32_t format;
	size_t stride;
	if (!wlr_buffer_begin_data_ptr_access(buffer, WLR_BUFFER_DATA_PTR_ACCESS_READ, &data,
			    &format, &stride)) {
		return NULL;
	}
	struct wlr_texture *wlr_texture = fx_texture_from_pixels(renderer, format, (uint32_t)stride,
			(uint32_t)buffer->width, (uint32_t)buffer->height, data);
	wlr_buffer_end_data_ptr_access(buffer);
	return wlr_texture;
}

// Flushes queued damage before giving out the GL name, so a draw made with these attributes
// samples the latest update.
void fx_texture_get_attribs(struct wlr_texture *wlr_texture, struct fx_texture_attribs *attribs) {
	struct fx_texture *texture = fx_get_texture(wlr_texture);
	fx_texture_flush_upload(texture);
	*attribs = (struct fx_texture_attribs){
		.target = texture->target,
		.tex = texture->tex,
		.has_alpha = texture->has_alpha,
	};
}
