/* Region helpers of the scene: area, growing and conversion to output coordinates. */

#include <math.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "types/scene/scene.h"

uint64_t scene_region_area(const pixman_region32_t *region) {
	int count = 0;
	const pixman_box32_t *rects = pixman_region32_rectangles(region, &count);
	uint64_t area = 0;
	for (int i = 0; i < count; i++) {
		area += (uint64_t)(rects[i].x2 - rects[i].x1) *
				(uint64_t)(rects[i].y2 - rects[i].y1);
	}
	return area;
}

void scene_region_grow(pixman_region32_t *region, int amount) {
	if (amount != 0) {
		wlr_region_expand(region, region, amount);
	}
}

void scene_region_to_output(struct wlr_scene_output *scene_output, pixman_region32_t *region,
		bool grow_fractional) {
	struct wlr_output *output = scene_output->output;
	pixman_region32_translate(region, -scene_output->x, -scene_output->y);
	wlr_region_scale(region, region, output->scale);
	if (grow_fractional && floorf(output->scale) != output->scale) {
		wlr_region_expand(region, region, 1);
	}
	int width, height;
	wlr_output_transformed_resolution(output, &width, &height);
	wlr_region_transform(region, region, wlr_output_transform_invert(output->transform), width,
			height);
}
