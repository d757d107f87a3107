// Signed distance (pixels, negative inside) of the fragment to a rounded box.
float rounded_rect_distance(vec2 size, vec2 position, float radius_tl, float radius_tr,
		float radius_bl, float radius_br) {
	vec2 c = gl_FragCoord.xy - position - size / 2.0;
	float radius;
	if (c.x < 0.0) {
		radius = c.y < 0.0 ? radius_tl : radius_bl;
	} else {
		radius = c.y < 0.0 ? radius_tr : radius_br;
	}
	vec2 q = abs(c) - size / 2.0 + radius;
	return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - radius;
}

// Coverage of a rounded box, or of everything outside it for a cut-out.
float corner_alpha(vec2 size, vec2 position, bool is_cutout, float radius_tl,
		float radius_tr, float radius_bl, float radius_br) {
	float r = smoothstep(0.0, 1.0,
		rounded_rect_distance(size, position, radius_tl, radius_tr, radius_bl, radius_br));
	return is_cutout ? r : 1.0 - r;
}
