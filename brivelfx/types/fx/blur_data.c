/*
 * Blur settings of a scene: defaults, whether blur is drawn, its extent and settings scaled by a
 * strength.
 */

#include <math.h>

#include "types/fx/blur_data.h"

struct blur_data blur_data_get_default(void) {
	return (struct blur_data){
		.num_passes = 3,
		.radius = 5.0f,
		.noise = 0.02f,
		.brightness = 0.9f,
		.contrast = 0.9f,
		.saturation = 1.1f,
	};
}

/* Both values must be positive, so setting either one to 0 turns blur off. */
bool is_scene_blur_enabled(const struct blur_data *blur_data) {
	return blur_data->radius > 0 && blur_data->num_passes > 0;
}

/* Neutral values are 1 for the three factors and 0 for noise; with all of them neutral the extra
   colour step changes nothing. */
bool blur_data_should_parameters_blur_effects(const struct blur_data *blur_data) {
	return blur_data->brightness != 1.0f || blur_data->saturation != 1.0f ||
			blur_data->contrast != 1.0f || blur_data->noise > 0.0f;
}

/* The extent doubles with each pass. The defaults give 5 * 2^4 = 80. */
int blur_data_calc_size(const struct blur_data *blur_data) {
	return (int)((double)blur_data->radius * pow(2.0, blur_data->num_passes + 1));
}

/* Moves a factor towards 1: 0.9 at strength 0.5 becomes 0.95. */
static float mix_neutral(float value, float strength) {
	return value * strength + (1.0f - strength);
}

struct blur_data blur_data_apply_strength(const struct blur_data *in, float strength) {
	if (strength >= 1.0f) {
		return *in;
	}
	/* Written as a negation so that NaN also ends here and gives disabled, neutral settings. */
	if (!(strength > 0.0f)) {
		return (struct blur_data){
			.num_passes = 0,
			.radius = 0.0f,
			.noise = 0.0f,
			.brightness = 1.0f,
			.contrast = 1.0f,
			.saturation = 1.0f,
		};
	}

	struct blur_data out = *in;
	/* Scales the extent, then finds passes and radius that produce it. With the defaults and
	   strength 0.25, target is 20, log2(20 / 5) gives 2 passes, and the radius is 20 / 2^3 = 2.5. */
	int target = (int)((float)blur_data_calc_size(in) * strength);
	if (in->radius <= 0.0f) {
		out.radius = 0.0f;
	} else if (target <= 0) {
		out.num_passes = 0;
		out.radius = 0.0f;
	} else {
		float passes = ceilf((float)log2((double)((float)target / in->radius)));
		if (!(passes > 0.0f)) {
			passes = 0.0f;
		}
		if (passes > (float)in->num_passes) {
			passes = (float)in->num_passes;
		}
		out.num_passes = (int32_t)passes;
		float radius = (float)target / (float)pow(2.0, out.num_passes + 1);
		out.radius = radius < 0.0f ? 0.0f : (radius > in->radius ? in->radius : radius);
	}
	out.noise = in->noise * strength;
	out.brightness = mix_neutral(in->brightness, strength);
	out.contrast = mix_neutral(in->contrast, strength);
	out.saturation = mix_neutral(in->saturation, strength);
	return out;
}
