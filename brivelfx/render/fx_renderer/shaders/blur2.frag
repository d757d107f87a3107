#define EFFECTS %d
#define COMPOSITE %d
#define CORNERS %d
#if !defined(EFFECTS) || !defined(COMPOSITE) || !defined(CORNERS)
#error "Missing shader preamble"
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

varying vec2 v_texcoord;

uniform sampler2D tex;
uniform float radius;
uniform vec2 halfpixel;
uniform vec4 sample_bounds;

#if EFFECTS
uniform int linear;
uniform float noise;
uniform float brightness;
uniform float contrast;
uniform float saturation;
#endif

#if COMPOSITE
uniform float alpha;
uniform bool clamp_level;
#endif

#if CORNERS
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
#endif

vec4 sample_at(vec2 uv) {
	return texture2D(tex, clamp(uv, sample_bounds.xy, sample_bounds.zw));
}

#if EFFECTS
float srgb_encode(float x) {
	return x <= 0.0031308 ? x * 12.92 : 1.055 * pow(x, 1.0 / 2.4) - 0.055;
}

float srgb_decode(float x) {
	return x <= 0.04045 ? x / 12.92 : pow((x + 0.055) / 1.055, 2.4);
}

vec4 to_sdr(vec4 color) {
	vec3 rgb = max(color.rgb / color.a, 0.0);
	if (linear == 8) {
		rgb = pow(rgb, vec3(1.0 / 2.2));
	} else {
		rgb = vec3(srgb_encode(rgb.r), srgb_encode(rgb.g), srgb_encode(rgb.b));
	}
	return vec4(rgb * color.a, color.a);
}

vec4 from_sdr(vec4 color) {
	vec3 rgb = max(color.rgb / color.a, 0.0);
	if (linear == 8) {
		rgb = pow(rgb, vec3(2.2));
	} else {
		rgb = vec3(srgb_decode(rgb.r), srgb_decode(rgb.g), srgb_decode(rgb.b));
	}
	return vec4(rgb * color.a, color.a);
}

float hash(vec2 p) {
	vec3 p3 = fract(vec3(p.xyx) * 1689.1984);
	p3 += dot(p3, p3.yzx + 33.33);
	return fract((p3.x + p3.y) * p3.z);
}

vec4 apply_effects(vec4 color) {
	bool convert = (linear == 8 || linear == 1) && color.a != 0.0;
	if (convert) {
		color = to_sdr(color);
	}

	// saturation, then contrast, then brightness
	vec3 luminance = vec3(dot(color.rgb, vec3(0.3086, 0.6094, 0.0820)));
	color.rgb = mix(color.rgb, luminance, 1.0 - saturation);
	color.rgb = color.rgb * contrast + (1.0 - contrast) / 2.0 * color.a;
	color.rgb += (brightness - 1.0) * color.a;

	color.rgb += (hash(v_texcoord) - 0.5) * noise;

	if (convert) {
		color = from_sdr(color);
	}
	return color;
}
#endif

void main() {
	vec2 uv = v_texcoord / 2.0;

	vec4 sum = sample_at(uv + vec2(-halfpixel.x * 2.0, 0.0) * radius);
	sum += sample_at(uv + vec2(halfpixel.x * 2.0, 0.0) * radius);
	sum += sample_at(uv + vec2(0.0, halfpixel.y * 2.0) * radius);
	sum += sample_at(uv + vec2(0.0, -halfpixel.y * 2.0) * radius);
	sum += sample_at(uv + vec2(-halfpixel.x, halfpixel.y) * radius) * 2.0;
	sum += sample_at(uv + vec2(halfpixel.x, halfpixel.y) * radius) * 2.0;
	sum += sample_at(uv + vec2(halfpixel.x, -halfpixel.y) * radius) * 2.0;
	sum += sample_at(uv + vec2(-halfpixel.x, -halfpixel.y) * radius) * 2.0;
	vec4 color = sum / 12.0;

#if EFFECTS
	color = apply_effects(color);
#endif

#if COMPOSITE
	if (clamp_level) {
		color = clamp(color, 0.0, 1.0);
	}
	color *= alpha;
#if CORNERS
	color *= corner_alpha(size - 0.5, position + 0.25, false,
		radius_top_left, radius_top_right, radius_bottom_left, radius_bottom_right);
	color *= corner_alpha(clip_size - 1.0, clip_position + 0.5, true,
		clip_radius_top_left, clip_radius_top_right,
		clip_radius_bottom_left, clip_radius_bottom_right);
#endif
#endif

	gl_FragColor = color;
}
