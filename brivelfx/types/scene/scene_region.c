/* Region helpers of the scene: area, growing, scaling inward and conversion to output
 * coordinates. */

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

/*
 * A region that says what covers its area (a surface's opaque region) must not
 * grow when its picture is drawn at another size: a pixel is kept only when
 * every source pixel that its draw reads lies in the region. A filtered draw
 * reads the source pixels within half a source pixel of the point it samples
 * (the pixel's centre, mapped back), so the rest of the picture, taken with
 * that reach, is what is left out; working on the rest also keeps the
 * region's bands joined where its rectangles meet. Outside the picture the
 * draw repeats its edge, which the rest of the picture accounts for.
 */
static int reach_start(int from, double scale) {
	return (int)floor((from - 0.5) * scale - 0.5) + 1;
}

static int reach_end(int to, double scale) {
	return (int)ceil((to + 0.5) * scale - 0.5);
}

void scene_region_scale_inward(pixman_region32_t *dst, const pixman_region32_t *src, int width,
		int height, int dst_width, int dst_height) {
	if (width == dst_width && height == dst_height) {
		pixman_region32_copy(dst, src);
		return;
	}
	if (width <= 0 || height <= 0 || dst_width <= 0 || dst_height <= 0) {
		pixman_region32_clear(dst);
		return;
	}
	double scale_x = (double)dst_width / width;
	double scale_y = (double)dst_height / height;

	pixman_region32_t rest;
	pixman_region32_init_rect(&rest, 0, 0, width, height);
	pixman_region32_subtract(&rest, &rest, src);
	int count = 0;
	const pixman_box32_t *rects = pixman_region32_rectangles(&rest, &count);
	pixman_region32_t kept;
	pixman_region32_init_rect(&kept, 0, 0, dst_width, dst_height);
	for (int i = 0; i < count; i++) {
		int x1 = reach_start(rects[i].x1, scale_x), y1 = reach_start(rects[i].y1, scale_y);
		int x2 = reach_end(rects[i].x2, scale_x), y2 = reach_end(rects[i].y2, scale_y);
		pixman_region32_t reached;
		pixman_region32_init_rect(&reached, x1, y1, x2 - x1, y2 - y1);
		pixman_region32_subtract(&kept, &kept, &reached);
		pixman_region32_fini(&reached);
	}
	pixman_region32_fini(&rest);
	pixman_region32_copy(dst, &kept);
	pixman_region32_fini(&kept);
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
