#define LEN %d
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

uniform vec4 colors[LEN];
uniform vec2 grad_size;
uniform float degree;
uniform vec2 grad_box;
uniform vec2 origin;
uniform bool linear;
uniform int count;
uniform bool blend;

vec4 gradient(vec4 colors[LEN], int count, vec2 size, vec2 grad_box, vec2 origin,
	float degree, bool linear, bool blend);
float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
	float radius_tr, float radius_bl, float radius_br);

void main() {
	float a = v_color.a * corner_alpha(size - 1.0, position + 0.5, false,
		radius_top_left, radius_top_right, radius_bottom_left, radius_bottom_right);
	gl_FragColor = mix(vec4(0.0),
		gradient(colors, count, grad_size, grad_box, origin, degree, linear, blend), a);
}
