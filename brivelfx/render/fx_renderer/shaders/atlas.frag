#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
// Texels as they are: software GL rounds lower-precision samples to half
// floats and back, a tenth of what a plain copy costs it.
precision highp sampler2D;
#else
precision mediump float;
#endif

varying vec2 v_texcoord;
uniform sampler2D tex;

// The texel as it was drawn: blending treats it as the draw it stands for.
void main() {
	gl_FragColor = texture2D(tex, v_texcoord);
}
