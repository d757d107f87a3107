#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

varying vec2 v_texcoord;

uniform sampler2D tex;
uniform float gain;
uniform int linear;
uniform bool emission;
uniform int source_linear;
uniform float threshold;
uniform vec4 source_region;

float srgb_encode(float x) {
	return x <= 0.0031308 ? x * 12.92 : 1.055 * pow(x, 1.0 / 2.4) - 0.055;
}

float srgb_decode(float x) {
	return x <= 0.04045 ? x / 12.92 : pow((x + 0.055) / 1.055, 2.4);
}

float largest(vec3 c) {
	return max(max(c.r, c.g), c.b);
}

void main() {
	if (emission) {
		vec2 uv = (v_texcoord - source_region.xy) / source_region.zw;
		if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
			gl_FragColor = vec4(0.0);
			return;
		}
		vec4 texel = texture2D(tex, uv);
		if (source_linear != 0 && texel.a > 0.0) {
			vec3 rgb = max(texel.rgb / texel.a, 0.0);
			if (source_linear == 8) {
				rgb = pow(rgb, vec3(1.0 / 2.2));
			} else {
				rgb = vec3(srgb_encode(rgb.r), srgb_encode(rgb.g), srgb_encode(rgb.b));
			}
			texel = vec4(rgb * texel.a, texel.a);
		}
		gl_FragColor = texel * smoothstep(threshold, max(threshold + 0.001, 1.0),
			largest(texel.rgb));
		return;
	}

	vec4 texel = texture2D(tex, v_texcoord);
	vec3 light = 1.0 - exp(-max(texel.rgb, 0.0) * gain);
	if (linear == 8) {
		light = pow(light, vec3(2.2));
	} else if (linear == 1) {
		light = vec3(srgb_decode(light.r), srgb_decode(light.g), srgb_decode(light.b));
	}
	gl_FragColor = vec4(light, largest(light));
}
