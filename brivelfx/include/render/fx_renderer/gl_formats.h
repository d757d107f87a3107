/*
 * Describes DRM pixel formats in GL terms; the two lookups need no renderer, while the support
 * check, the shm format list and the resolve functions take one.
 */
#ifndef RENDER_FX_RENDERER_GL_FORMATS_H
#define RENDER_FX_RENDERER_GL_FORMATS_H

#include <GLES2/gl2.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fx_renderer;
struct wlr_drm_format_set;

/* How a DRM format is uploaded to and read back from GL. */
struct fx_pixel_format {
	uint32_t drm_format;
	/* Plain OpenGL ES 2.0 requires the internal format to equal the pixel format. */
	GLint gl_internalformat; /* 0: the GL format serves */
	GLint gl_format;
	GLint gl_type;
};

const struct fx_pixel_format *get_fx_format_from_drm(uint32_t fmt);
/* The alpha flag is needed because format and type can be ambiguous: GL_RGBA with GL_UNSIGNED_BYTE
   fits both ABGR8888 and XBGR8888. */
const struct fx_pixel_format *get_fx_format_from_gl(GLint gl_format, GLint gl_type, bool alpha);
bool is_fx_pixel_format_supported(const struct fx_renderer *renderer,
	const struct fx_pixel_format *format);
void get_fx_shm_formats(const struct fx_renderer *renderer, struct wlr_drm_format_set *out);

GLint fx_resolve_gl_type(const struct fx_renderer *renderer, GLint gl_type);
GLint fx_resolve_internal_format(const struct fx_renderer *renderer,
	const struct fx_pixel_format *format);

#ifdef __cplusplus
}
#endif

#endif
