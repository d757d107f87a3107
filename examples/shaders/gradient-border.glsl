// A window border that runs from the first palette colour (colors.accent_primary)
// in the top left corner to the second (colors.accent_secondary) in the bottom
// right one. It reads no time, so it costs nothing between frames.
//
// A border effect gives border(uv): the colour at uv, which runs from (0, 0)
// to (1, 1) over the border's area; the compositor cuts the ring out of it.
vec4 border(vec2 uv) {
    float t = clamp((uv.x + uv.y) * 0.5, 0.0, 1.0);
    return mix(brivel_palette[0], brivel_palette[1], t);
}
