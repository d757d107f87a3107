// Colour of a linear or conic gradient at the fragment.
vec4 gradient(vec4 colors[LEN], int count, vec2 size, vec2 grad_box, vec2 origin,
		float degree, bool linear, bool blend) {
	vec2 normal = (gl_FragCoord.xy - grad_box) / size;
	vec2 uv = normal - origin;
	float rad = radians(degree);
	float c = cos(rad);
	float s = sin(rad);

	float position;
	if (linear) {
		uv *= 1.0 / (abs(c) + abs(s));
		vec2 rotated = vec2(uv.x * c - uv.y * s, uv.x * s + uv.y * c) + origin;
		position = rotated.x;
	} else {
		vec2 rotated = vec2(uv.x * c - uv.y * s, uv.x * s + uv.y * c);
		position = -atan(rotated.y, rotated.x) / 3.14159265358979 * 0.5 + 0.5;
	}

	int last = count - 1;
	if (!blend) {
		float f = 1.0 / float(count);
		int band = int(clamp(floor(position / f), 0.0, float(last)));
		vec4 color = colors[0];
		for (int i = 0; i < LEN; i++) {
			if (i == band) {
				color = colors[i];
			}
		}
		return color;
	}

	if (count < 2) {
		return colors[0];
	}
	float f = 1.0 / float(last);
	int index = int(clamp(floor(position / f), 0.0, float(last)));
	float at = float(index) * f;
	vec4 prev = colors[0];
	vec4 current = colors[0];
	vec4 next = colors[0];
	for (int i = 0; i < LEN; i++) {
		if (i == index - 1) {
			prev = colors[i];
		}
		if (i == index) {
			current = colors[i];
		}
		if (i == int(min(float(index + 1), float(last)))) {
			next = colors[i];
		}
	}
	vec4 color = current;
	if (index > 0) {
		color = mix(prev, color, smoothstep(at - f, at, position));
	}
	return mix(color, next, smoothstep(at, at + f, position));
}
