#extension GL_OES_standard_derivatives : enable
#define SOURCE %d
#define SOURCE_RGBX %d
#define SAMPLE_CLAMP %d
#define SHADOW %d
#if !defined(SOURCE) || !defined(SOURCE_RGBX) || !defined(SAMPLE_CLAMP) || !defined(SHADOW)
#error "Missing shader preamble"
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
// Texels as they are: software GL rounds lower-precision samples to half
// floats and back, a tenth of what a plain copy costs it.
precision highp sampler2D;
#else
precision mediump float;
#endif

// The rounded corners of a texture and the border around it in one draw: each
// rectangle drawn says in v_parts which of the two it holds (x the texture, y
// the border), and where it holds both the border lies over the texture as a
// second draw would have blended it.
//
// A rectangle's parts are the same at all its vertices, so every pixel of a
// rectangle (and of each 2x2 group, which is shaded for one triangle) takes
// the branches below alike: the texture's or the border's work is done only
// where the rectangle holds it, and the border's derivatives stay defined. A
// software rasteriser shading a vector of pixels skips a branch none of them
// takes; the border bands, most of what this program draws, then cost no
// texture sample and no corner test.
//
// With SHADOW the draw also copies the window's shadow from its atlas: those
// rectangles (texture part 2) come first, so what lies over the shadow is
// blended over it as it would be over a draw of its own.

varying vec2 v_texcoord;
varying vec2 v_parts;
#if SHADOW
varying vec2 v_atlascoord;
uniform sampler2D atlas;
#endif

uniform sampler2D tex;
uniform float alpha;
#if SAMPLE_CLAMP
uniform vec4 sample_bounds;
#endif

uniform vec2 size;
uniform vec2 position;
uniform float radius_top_left;
uniform float radius_top_right;
uniform float radius_bottom_left;
uniform float radius_bottom_right;

float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
	float radius_tr, float radius_bl, float radius_br);
vec4 border_color();

vec4 sample_texture(vec2 uv) {
#if SAMPLE_CLAMP
	uv = clamp(uv, sample_bounds.xy, sample_bounds.zw);
#endif
#if SOURCE == SOURCE_RGBX
	return vec4(texture2D(tex, uv).rgb, 1.0);
#else
	return texture2D(tex, uv);
#endif
}

void main() {
#if SHADOW
	if (v_parts.x > 1.5) {
		// The texel as the atlas holds it, blended as its own copy would be.
		gl_FragColor = texture2D(atlas, v_atlascoord);
		return;
	}
#endif
	vec4 color = vec4(0.0);
	if (v_parts.x > 0.5) {
		color = sample_texture(v_texcoord);
		color *= corner_alpha(size - 0.5, position + 0.25, false,
			radius_top_left, radius_top_right, radius_bottom_left, radius_bottom_right);
		color *= alpha;
	}
	if (v_parts.y > 0.5) {
		vec4 border = border_color();
		color = border + color * (1.0 - border.a);
	}
	gl_FragColor = color;
}
