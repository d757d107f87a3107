#define SOURCE %d
#define SOURCE_RGBX %d
#define SOURCE_EXTERNAL %d
#define EFFECTS %d
#define SAMPLE_CLAMP %d
#define DISCARD %d
#define CONVERT %d
#if !defined(SOURCE) || !defined(SOURCE_RGBX) || !defined(SOURCE_EXTERNAL) || !defined(EFFECTS) || \
	!defined(SAMPLE_CLAMP) || !defined(DISCARD) || !defined(CONVERT)
#error "Missing shader preamble"
#endif
#if SOURCE == SOURCE_EXTERNAL
#extension GL_OES_EGL_image_external : require
#endif
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
// Texels as they are: software GL rounds lower-precision samples to half
// floats and back, a tenth of what a plain copy costs it.
precision highp sampler2D;
#else
precision mediump float;
#endif

#define TF_SRGB 1
#define TF_ST2084_PQ 2
#define TF_EXT_LINEAR 4
#define TF_GAMMA22 8
#define TF_BT1886 16

varying vec2 v_texcoord;

#if SOURCE == SOURCE_EXTERNAL
uniform samplerExternalOES tex;
#else
uniform sampler2D tex;
#endif

uniform float alpha;
uniform int source_tf;
uniform mat3 primaries_matrix;
uniform float lum_multiplier;
uniform vec2 source_luminances;
uniform int target_tf;
uniform bool map_hdr_to_sdr;
#if DISCARD
uniform float discard_transparent;
#endif

#if SAMPLE_CLAMP
uniform vec4 sample_bounds;
#endif

#if EFFECTS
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

float srgb_channel_to_linear(float x) {
	return x <= 0.04045 ? x / 12.92 : pow((x + 0.055) / 1.055, 2.4);
}

float linear_channel_to_srgb(float x) {
	return x <= 0.0031308 ? x * 12.92 : 1.055 * pow(x, 1.0 / 2.4) - 0.055;
}

vec3 pq_to_linear(vec3 color) {
	const float c1 = 0.8359375;
	const float c2 = 18.8515625;
	const float c3 = 18.6875;
	const float inv_m1 = 1.0 / 0.1593017578125;
	const float inv_m2 = 1.0 / 78.84375;
	vec3 p = pow(clamp(color, 0.0, 1.0), vec3(inv_m2));
	return pow(max(p - c1, 0.0) / (c2 - c3 * p), vec3(inv_m1));
}

vec3 bt1886_to_linear(vec3 color) {
	float lb = pow(max(source_luminances.x, 0.0), 1.0 / 2.4);
	float lw = pow(max(source_luminances.y, 0.0), 1.0 / 2.4);
	float a = pow(lw - lb, 2.4);
	float b = lb / (lw - lb);
	return a * pow(max(color + b, 0.0), vec3(2.4)) / max(source_luminances.y, 1e-6);
}

vec3 decode(vec3 color, int tf) {
	if (tf == TF_SRGB) {
		return vec3(srgb_channel_to_linear(color.r), srgb_channel_to_linear(color.g),
			srgb_channel_to_linear(color.b));
	} else if (tf == TF_ST2084_PQ) {
		return pq_to_linear(color);
	} else if (tf == TF_GAMMA22) {
		return pow(color, vec3(2.2));
	} else if (tf == TF_BT1886) {
		return bt1886_to_linear(color);
	}
	return color;
}

vec3 encode(vec3 color, int tf) {
	if (tf == TF_SRGB) {
		color = max(color, 0.0);
		return vec3(linear_channel_to_srgb(color.r), linear_channel_to_srgb(color.g),
			linear_channel_to_srgb(color.b));
	} else if (tf == TF_GAMMA22) {
		return pow(max(color, 0.0), vec3(1.0 / 2.2));
	}
	return color;
}

vec3 tone_map(vec3 color) {
	float peak = max(max(color.r, color.g), color.b);
	if (peak <= 0.8) {
		return color;
	}
	float e = peak - 0.8;
	float m = 0.8 + e / (1.0 + e / 0.2);
	return color * (m / peak);
}

vec4 convert(vec4 texel) {
#if !CONVERT
	// The variant for texels shown as they are: software GL compiles a
	// shader with the conversion below several times slower.
	return texel;
#else
	if (source_tf == 0) {
		return texel;
	}
	vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
	if (source_tf != TF_EXT_LINEAR) {
		rgb = max(rgb, 0.0);
	}
	rgb = decode(rgb, source_tf);
	rgb *= lum_multiplier;
	rgb = primaries_matrix * rgb;
	if (map_hdr_to_sdr) {
		rgb = tone_map(rgb);
	}
	rgb = encode(rgb, target_tf);
	return vec4(rgb * texel.a, texel.a);
#endif
}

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
	vec4 color = convert(sample_texture(v_texcoord));
#if EFFECTS
	color *= corner_alpha(size - 0.5, position + 0.25, false,
		radius_top_left, radius_top_right, radius_bottom_left, radius_bottom_right);
	color *= corner_alpha(clip_size - 1.0, clip_position + 0.5, true,
		clip_radius_top_left, clip_radius_top_right,
		clip_radius_bottom_left, clip_radius_bottom_right);
#endif
	color *= alpha;
#if DISCARD
	// Only the variant that needs it may discard: software GL shades every
	// pixel of a shader that can discard the slow way.
	if (color.a < discard_transparent) {
		discard;
	}
#endif
	gl_FragColor = color;
}
