#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

#define TF_SRGB 1
#define TF_ST2084_PQ 2
#define TF_EXT_LINEAR 4
#define TF_GAMMA22 8
#define TF_BT1886 16

varying vec2 v_texcoord;

uniform sampler2D tex;
uniform mat3 color_matrix;
uniform int inverse_eotf;
uniform sampler2D lut;
uniform float lut_dim;
uniform bool has_lut;

float srgb_encode(float x) {
	return max(min(12.92 * x, 0.04045), 1.055 * pow(x, 1.0 / 2.4) - 0.055);
}

vec3 pq_encode(vec3 color) {
	const float m1 = 0.1593017578125;
	const float m2 = 78.84375;
	const float c1 = 0.8359375;
	const float c2 = 18.8515625;
	const float c3 = 18.6875;
	vec3 p = pow(clamp(color, 0.0, 1.0), vec3(m1));
	return pow((c1 + c2 * p) / (1.0 + c3 * p), vec3(m2));
}

vec3 bt1886_encode(vec3 color) {
	float lb = pow(0.01, 1.0 / 2.4);
	float lw = pow(100.0, 1.0 / 2.4);
	float a = pow(lw - lb, 2.4);
	float b = lb / (lw - lb);
	return pow(max(color, 0.0) * 100.0 / a, vec3(1.0 / 2.4)) - b;
}

vec3 encode(vec3 color) {
	if (inverse_eotf == TF_SRGB) {
		return vec3(srgb_encode(color.r), srgb_encode(color.g), srgb_encode(color.b));
	} else if (inverse_eotf == TF_ST2084_PQ) {
		return pq_encode(color);
	} else if (inverse_eotf == TF_GAMMA22) {
		return pow(color, vec3(1.0 / 2.2));
	} else if (inverse_eotf == TF_BT1886) {
		return bt1886_encode(color);
	}
	return color;
}

float lut_entry(float index, float row) {
	vec4 texel = texture2D(lut, vec2((index + 0.5) / lut_dim, (row + 0.5) / 3.0));
	float high = floor(texel.r * 255.0 + 0.5);
	float low = floor(texel.a * 255.0 + 0.5);
	return (high * 256.0 + low) / 65535.0;
}

float lut_channel(float v, float row) {
	float pos = clamp(v, 0.0, 1.0) * (lut_dim - 1.0);
	float index = floor(pos);
	float next = min(index + 1.0, lut_dim - 1.0);
	return mix(lut_entry(index, row), lut_entry(next, row), pos - index);
}

void main() {
	vec4 texel = texture2D(tex, v_texcoord);
	vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
	rgb = color_matrix * rgb;
	if (inverse_eotf != TF_EXT_LINEAR || has_lut) {
		rgb = max(rgb, 0.0);
	}
	rgb = encode(rgb);
	if (has_lut) {
		rgb = vec3(lut_channel(rgb.r, 0.0), lut_channel(rgb.g, 1.0), lut_channel(rgb.b, 2.0));
	}
	gl_FragColor = vec4(rgb * texel.a, texel.a);
}
