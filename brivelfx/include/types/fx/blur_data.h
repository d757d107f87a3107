#ifndef TYPES_FX_BLUR_DATA_H
#define TYPES_FX_BLUR_DATA_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Blur settings of a scene: a dual-Kawase pyramid of num_passes levels. */
struct blur_data {
	int32_t num_passes;
	float radius;
	float noise;
	float brightness;
	float contrast;
	float saturation;
};

struct blur_data blur_data_get_default(void);

/* Blur is drawn at all: radius > 0 and num_passes > 0. */
bool is_scene_blur_enabled(const struct blur_data *blur_data);

/* Any colour step after blurring has work to do. */
bool blur_data_should_parameters_blur_effects(const struct blur_data *blur_data);

/* How far, in pixels, the blur reaches from a pixel. */
int blur_data_calc_size(const struct blur_data *blur_data);

/* The settings scaled for a blur drawn at a partial strength (0 to 1). */
struct blur_data blur_data_apply_strength(const struct blur_data *blur_data, float strength);

#ifdef __cplusplus
}
#endif

#endif
