#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

varying vec4 v_color;

uniform vec2 size;
uniform vec2 position;
uniform float radius_top_left;
uniform float radius_top_right;
uniform float radius_bottom_left;
uniform float radius_bottom_right;

uniform vec2 clip_size;
uniform vec2 clip_position;
uniform float clip_radius_top_left;
uniform float clip_radius_top_right;
uniform float clip_radius_bottom_left;
uniform float clip_radius_bottom_right;

float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
	float radius_tr, float radius_bl, float radius_br);

void main() {
	float quad_alpha = corner_alpha(size - 1.0, position + 0.5, false,
		radius_top_left, radius_top_right, radius_bottom_left, radius_bottom_right);
	float clip_alpha = corner_alpha(clip_size - 1.0, clip_position + 0.5, true,
		clip_radius_top_left, clip_radius_top_right,
		clip_radius_bottom_left, clip_radius_bottom_right);
	gl_FragColor = v_color * quad_alpha * clip_alpha;
}
