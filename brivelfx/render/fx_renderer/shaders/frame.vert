uniform mat3 proj;
uniform vec4 color;
uniform mat3 tex_proj;
// The atlas of the shadow drawn with the frame, where there is one.
uniform mat3 atlas_proj;
attribute vec2 pos;
attribute vec2 parts;
varying vec4 v_color;
varying vec2 v_texcoord;
varying vec2 v_parts;
varying vec2 v_atlascoord;

void main() {
	vec3 p = vec3(pos, 1.0);
	gl_Position = vec4(p * proj, 1.0);
	v_color = color;
	v_texcoord = (p * tex_proj).xy;
	v_parts = parts;
	v_atlascoord = (p * atlas_proj).xy;
}
