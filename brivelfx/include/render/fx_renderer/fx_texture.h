#ifndef RENDER_FX_RENDERER_FX_TEXTURE_H
#define RENDER_FX_RENDERER_FX_TEXTURE_H

#include <GLES2/gl2.h>
#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/render/wlr_texture.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fx_framebuffer;
struct fx_renderer;
struct wlr_buffer;

struct fx_texture {
	/* shows a frame with capture-excluded content: no read-back, and a pass
	 * that draws it fails */
	bool capture_protected;
	struct wlr_texture wlr_texture;
	struct fx_renderer *renderer;
	struct wl_list link; /* fx_renderer.textures */

	GLenum target; /* GL_TEXTURE_2D or GL_TEXTURE_EXTERNAL_OES */
	GLuint tex; /* a framebuffer texture uses the framebuffer's */
	GLuint fbo; /* memory textures only, made on first use */
	bool has_alpha;
	uint32_t drm_format; /* 0 for a framebuffer texture */

	struct fx_framebuffer *framebuffer; /* null for a memory texture */
	struct wlr_buffer *buffer; /* locked while the texture lives */

	/* An update not uploaded yet: the buffer (locked until then) and what
	 * differs from the texture's pixels. It goes up when the next output
	 * frame begins or the texture is read, whichever comes first. */
	struct wlr_buffer *pending_buffer;
	pixman_region32_t pending_damage;
	struct wl_list pending_link; /* fx_renderer.pending_uploads */
};

/* What GL code outside the renderer needs to sample a texture. */
struct fx_texture_attribs {
	GLenum target;
	GLuint tex;
	bool has_alpha;
};

/* Uploads what the texture's pending update holds; every reader of a memory
 * texture's pixels calls it first. */
void fx_texture_flush_upload(struct fx_texture *texture);

/* Uploads every pending update of the renderer's textures. */
void fx_renderer_flush_uploads(struct fx_renderer *renderer);

struct wlr_texture *fx_texture_from_buffer(struct wlr_renderer *wlr_renderer,
	struct wlr_buffer *buffer);
struct wlr_texture *fx_texture_from_framebuffer(struct fx_renderer *renderer,
	struct fx_framebuffer *framebuffer, struct wlr_buffer *buffer);

/* Binds a GL framebuffer that draws into the texture; the caller has made the
 * context current. */
bool fx_texture_bind(struct fx_texture *texture);

/* A pending update is uploaded first, so that the name holds the pixels. */
void fx_texture_get_attribs(struct wlr_texture *texture, struct fx_texture_attribs *attribs);
bool wlr_texture_is_fx(struct wlr_texture *wlr_texture);
struct fx_texture *fx_get_texture(struct wlr_texture *wlr_texture);

void fx_texture_destroy(struct fx_texture *texture);

#ifdef __cplusplus
}
#endif

#endif
