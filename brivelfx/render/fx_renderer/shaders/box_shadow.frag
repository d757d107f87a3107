#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

varying vec4 v_color;

uniform vec2 position;
uniform vec2 size;
uniform float blur_sigma;
uniform float corner_radius;

uniform vec2 clip_position;
uniform vec2 clip_size;
uniform float clip_radius_top_left;
uniform float clip_radius_top_right;
uniform float clip_radius_bottom_left;
uniform float clip_radius_bottom_right;

float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
	float radius_tr, float radius_bl, float radius_br);

float gaussian(float x, float sigma) {
	const float pi = 3.141592653589793;
	return exp(-(x * x) / (2.0 * sigma * sigma)) / (sqrt(2.0 * pi) * sigma);
}

vec2 erf(vec2 x) {
	vec2 s = sign(x);
	vec2 a = abs(x);
	vec2 t = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
	t *= t;
	return s - s / (t * t);
}

// The blur along x of one row of a rounded box, by the difference of two
// error functions.
float shadow_x(float x, float y, float sigma, float corner, vec2 half_size) {
	float delta = min(half_size.y - corner - abs(y), 0.0);
	float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
	vec2 integral = 0.5 + 0.5 * erf((x + vec2(-curved, curved)) * (sqrt(0.5) / sigma));
	return integral.y - integral.x;
}

// The Gaussian blur of a rounded box at point, sampled along y.
float rounded_box_shadow(vec2 lower, vec2 upper, vec2 point, float sigma, float corner) {
	vec2 center = (lower + upper) * 0.5;
	vec2 half_size = (upper - lower) * 0.5;
	point -= center;

	float low = point.y - half_size.y;
	float high = point.y + half_size.y;
	float start = clamp(-3.0 * sigma, low, high);
	float end = clamp(3.0 * sigma, low, high);

	float step = (end - start) / 4.0;
	float y = start + step * 0.5;
	float value = 0.0;
	for (int i = 0; i < 4; i++) {
		value += shadow_x(point.x, point.y - y, sigma, corner, half_size) *
			gaussian(y, sigma) * step;
		y += step;
	}
	return value;
}

void main() {
	float shadow_alpha = v_color.a;
	if (blur_sigma > 0.0) {
		vec2 lower = position + blur_sigma;
		vec2 upper = position + size - blur_sigma;
		shadow_alpha *= rounded_box_shadow(lower, upper, gl_FragCoord.xy,
			blur_sigma * 0.5, corner_radius);
	}
	float clip = corner_alpha(clip_size - 1.5, clip_position + 0.75, true,
		clip_radius_top_left, clip_radius_top_right,
		clip_radius_bottom_left, clip_radius_bottom_right);
	gl_FragColor = vec4(v_color.rgb, shadow_alpha) * clip;
}
