// A border ring around the box at clip_position, clip_size: an inner band of
// inner_width in inner_color and an outer band of outer_width in v_color,
// premultiplied and antialiased at its edges and at the seam between them.
varying vec4 v_color;

uniform vec2 clip_size;
uniform vec2 clip_position;
uniform float inner_radius_top_left;
uniform float inner_radius_top_right;
uniform float inner_radius_bottom_left;
uniform float inner_radius_bottom_right;
uniform float seam_radius_top_left;
uniform float seam_radius_top_right;
uniform float seam_radius_bottom_left;
uniform float seam_radius_bottom_right;
uniform float outer_radius_top_left;
uniform float outer_radius_top_right;
uniform float outer_radius_bottom_left;
uniform float outer_radius_bottom_right;
uniform float inner_width;
uniform float outer_width;
uniform vec4 inner_color;

float rounded_rect_distance(vec2 size, vec2 position, float radius_tl, float radius_tr,
	float radius_bl, float radius_br);

float antialias_width(float d) {
	return max(length(vec2(dFdx(d), dFdy(d))), 1.0) * 0.5;
}

vec4 border_color() {
	float inner = rounded_rect_distance(clip_size, clip_position,
		inner_radius_top_left, inner_radius_top_right,
		inner_radius_bottom_left, inner_radius_bottom_right);
	float seam = rounded_rect_distance(clip_size + 2.0 * inner_width,
		clip_position - inner_width,
		seam_radius_top_left, seam_radius_top_right,
		seam_radius_bottom_left, seam_radius_bottom_right);
	float outset = inner_width + outer_width;
	float outer = rounded_rect_distance(clip_size + 2.0 * outset, clip_position - outset,
		outer_radius_top_left, outer_radius_top_right,
		outer_radius_bottom_left, outer_radius_bottom_right);

	float w_inner = antialias_width(inner);
	float w_outer = antialias_width(outer);
	float inner_coverage = smoothstep(-w_inner, w_inner, inner);
	float outer_coverage = 1.0 - smoothstep(-w_outer, w_outer, outer);

	float outer_mix;
	if (!(outer_width > 0.0)) {
		outer_mix = 0.0;
	} else if (!(inner_width > 0.0)) {
		outer_mix = 1.0;
	} else {
		float w_seam = antialias_width(seam);
		outer_mix = smoothstep(-w_seam, w_seam, seam);
	}

	return mix(inner_color, v_color, outer_mix) * min(inner_coverage, outer_coverage);
}
