#define EFFECTS %d
#if !defined(EFFECTS)
#error "Missing shader preamble"
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

varying vec4 v_color;

#if EFFECTS
uniform vec2 clip_size;
uniform vec2 clip_position;
uniform float clip_radius_top_left;
uniform float clip_radius_top_right;
uniform float clip_radius_bottom_left;
uniform float clip_radius_bottom_right;

float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
	float radius_tr, float radius_bl, float radius_br);
#endif

void main() {
#if EFFECTS
	gl_FragColor = v_color * corner_alpha(clip_size - 1.0, clip_position + 0.5, true,
		clip_radius_top_left, clip_radius_top_right,
		clip_radius_bottom_left, clip_radius_bottom_right);
#else
	gl_FragColor = v_color;
#endif
}
