#define LEN %d
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform vec4 colors[LEN];
uniform vec2 size;
uniform float degree;
uniform vec2 grad_box;
uniform vec2 origin;
uniform bool linear;
uniform int count;
uniform bool blend;

vec4 gradient(vec4 colors[LEN], int count, vec2 size, vec2 grad_box, vec2 origin,
	float degree, bool linear, bool blend);

void main() {
	gl_FragColor = gradient(colors, count, size, grad_box, origin, degree, linear, blend);
}
