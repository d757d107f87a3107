/*
 * The GL upload and read-back formats of DRM formats, and the shared-memory formats the renderer
 * takes.
 */

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <drm_fourcc.h>
#include <wlr/render/drm_format_set.h>

#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/gl_formats.h"
#include "render/pixel_format.h"

/* Maps DRM pixel formats to the format, type and internal format that GL takes for them, from one
   table that the functions below search from the top. The renderer's extensions decide which
   entries are usable, and its GLES version changes the names for half floats. Entries hold the
   GLES2 extension name for half floats, so callers resolve type and internal format before an
   upload. An entry without gl_internalformat leaves it 0, meaning that gl_format serves as both. */
static const struct fx_pixel_format formats[] = {
	{.drm_format = DRM_FORMAT_ARGB8888, .gl_format = GL_BGRA_EXT, .gl_type = GL_UNSIGNED_BYTE},
	{.drm_format = DRM_FORMAT_XRGB8888, .gl_format = GL_BGRA_EXT, .gl_type = GL_UNSIGNED_BYTE},
	{.drm_format = DRM_FORMAT_XBGR8888, .gl_format = GL_RGBA, .gl_type = GL_UNSIGNED_BYTE},
	{.drm_format = DRM_FORMAT_ABGR8888, .gl_format = GL_RGBA, .gl_type = GL_UNSIGNED_BYTE},
	{.drm_format = DRM_FORMAT_BGR888, .gl_format = GL_RGB, .gl_type = GL_UNSIGNED_BYTE},
	{.drm_format = DRM_FORMAT_RGBX4444,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT_4_4_4_4},
	{.drm_format = DRM_FORMAT_RGBA4444,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT_4_4_4_4},
	{.drm_format = DRM_FORMAT_RGBX5551,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT_5_5_5_1},
	{.drm_format = DRM_FORMAT_RGBA5551,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT_5_5_5_1},
	{.drm_format = DRM_FORMAT_RGB565, .gl_format = GL_RGB, .gl_type = GL_UNSIGNED_SHORT_5_6_5},
	{.drm_format = DRM_FORMAT_XBGR2101010,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
	{.drm_format = DRM_FORMAT_ABGR2101010,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
	{.drm_format = DRM_FORMAT_BGR161616F, .gl_format = GL_RGB, .gl_type = GL_HALF_FLOAT_OES},
	{.drm_format = DRM_FORMAT_XBGR16161616F,
		.gl_format = GL_RGBA,
		.gl_type = GL_HALF_FLOAT_OES},
	{.drm_format = DRM_FORMAT_ABGR16161616F,
		.gl_format = GL_RGBA,
		.gl_type = GL_HALF_FLOAT_OES},
	{.drm_format = DRM_FORMAT_BGR161616,
		.gl_internalformat = GL_RGB16_EXT,
		.gl_format = GL_RGB,
		.gl_type = GL_UNSIGNED_SHORT},
	{.drm_format = DRM_FORMAT_XBGR16161616,
		.gl_internalformat = GL_RGBA16_EXT,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT},
	{.drm_format = DRM_FORMAT_ABGR16161616,
		.gl_internalformat = GL_RGBA16_EXT,
		.gl_format = GL_RGBA,
		.gl_type = GL_UNSIGNED_SHORT},
};

#define FORMATS_LEN (sizeof(formats) / sizeof(formats[0]))

/* Only three pixel types depend on an extension: ten-bit, half float and 16-bit normalised.
   Entries with another type are always accepted, whatever their gl_format. */
bool is_fx_pixel_format_supported(const struct fx_renderer *renderer,
		const struct fx_pixel_format *format) {
	if (format->gl_type == GL_UNSIGNED_INT_2_10_10_10_REV_EXT &&
			!renderer->exts.EXT_texture_type_2_10_10_10_REV) {
		return false;
	}
	if (format->gl_type == GL_HALF_FLOAT_OES && !renderer->exts.half_float_textures) {
		return false;
	}
	if (format->gl_type == GL_UNSIGNED_SHORT && !renderer->exts.EXT_texture_norm16) {
		return false;
	}
	return true;
}

/* The result points into the static table and is never freed. An unknown format gives NULL. */
const struct fx_pixel_format *get_fx_format_from_drm(uint32_t fmt) {
	for (size_t i = 0; i < FORMATS_LEN; i++) {
		if (formats[i].drm_format == fmt) {
			return &formats[i];
		}
	}
	return NULL;
}

const struct fx_pixel_format *get_fx_format_from_gl(GLint gl_format, GLint gl_type, bool alpha) {
	/* The core and the extension name for half floats have different values, and the table uses
	   the extension's. Without this a driver answering with the core one would match nothing. */
	if (gl_type == GL_HALF_FLOAT) {
		gl_type = GL_HALF_FLOAT_OES;
	}
	for (size_t i = 0; i < FORMATS_LEN; i++) {
		/* Alpha separates entries that GL sees as equal: GL_RGBA with unsigned bytes gives
		   XBGR8888 without alpha and ABGR8888 with it. */
		if (formats[i].gl_format == gl_format && formats[i].gl_type == gl_type &&
				pixel_format_has_alpha(formats[i].drm_format) == alpha) {
			return &formats[i];
		}
	}
	return NULL;
}

void get_fx_shm_formats(const struct fx_renderer *renderer, struct wlr_drm_format_set *out) {
	for (size_t i = 0; i < FORMATS_LEN; i++) {
		if (!is_fx_pixel_format_supported(renderer, &formats[i])) {
			continue;
		}
		/* Both modifiers are added, so a buffer matches whether its layout is left implicit or
		   named as linear. */
		wlr_drm_format_set_add(out, formats[i].drm_format, DRM_FORMAT_MOD_INVALID);
		wlr_drm_format_set_add(out, formats[i].drm_format, DRM_FORMAT_MOD_LINEAR);
	}
}

/* GLES3 core uploads take GL_HALF_FLOAT, while GLES2 knows only the extension's value. Other types
   pass unchanged. */
GLint fx_resolve_gl_type(const struct fx_renderer *renderer, GLint gl_type) {
	if (gl_type == GL_HALF_FLOAT_OES && renderer->is_gles3) {
		return GL_HALF_FLOAT;
	}
	return gl_type;
}

GLint fx_resolve_internal_format(const struct fx_renderer *renderer,
		const struct fx_pixel_format *format) {
	/* GLES3 needs a sized format to keep half floats: BGR161616F gives GL_RGB16F there. On GLES2
	   the same entry falls through to plain GL_RGB, as internal format and format have to agree. */
	if (format->gl_type == GL_HALF_FLOAT_OES && renderer->is_gles3) {
		return format->gl_format == GL_RGB ? GL_RGB16F : GL_RGBA16F;
	}
	return format->gl_internalformat != 0 ? format->gl_internalformat : format->gl_format;
}
