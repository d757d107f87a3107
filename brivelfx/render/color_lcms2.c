/* The colour transform from linear light to an ICC profile, built and evaluated with lcms2. */

#include <lcms2.h>
#include <stdlib.h>
#include <wlr/util/log.h>

#include "render/color.h"

/* Each transform owns a private lcms2 context along with the transform made in it. base has to
   stay the first field, because color_transform_lcms2_from_base turns a base pointer into this
   type with a plain cast. */
struct wlr_color_transform_lcms2 {
	struct wlr_color_transform base;
	cmsContext ctx;
	cmsHTRANSFORM lcms;
};

static void handle_lcms_error(cmsContext ctx, cmsUInt32Number code, const char *text) {
	wlr_log(WLR_ERROR, "[lcms] %s", text);
}

/* Returns NULL on failure, after releasing what was made so far. On success the caller gets the
   base of a new object; color_transform_lcms2_finish later releases its lcms2 parts, but not the
   struct itself. */
struct wlr_color_transform *wlr_color_transform_init_linear_to_icc(const void *data, size_t size) {
	struct wlr_color_transform *result = NULL;
	cmsHPROFILE icc_profile = NULL, srgb_profile = NULL;
	cmsToneCurve *linear_tone_curve = NULL;
	cmsHTRANSFORM lcms = NULL;

	cmsContext ctx = cmsCreateContext(NULL, NULL);
	if (ctx == NULL) {
		wlr_log(WLR_ERROR, "cmsCreateContext failed");
		return NULL;
	}
	cmsSetLogErrorHandlerTHR(ctx, handle_lcms_error);

	icc_profile = cmsOpenProfileFromMemTHR(ctx, data, (cmsUInt32Number)size);
	if (icc_profile == NULL) {
		wlr_log(WLR_ERROR, "cmsOpenProfileFromMemTHR failed");
		goto error;
	}
	if (cmsGetDeviceClass(icc_profile) != cmsSigDisplayClass) {
		wlr_log(WLR_ERROR, "ICC profile must have the Display device class");
		goto error;
	}

	/* Gamma 1.0 makes the source profile linear: an input of 0.5 stands for half the light, with
	   no sRGB curve applied. */
	linear_tone_curve = cmsBuildGamma(ctx, 1.0);
	if (linear_tone_curve == NULL) {
		wlr_log(WLR_ERROR, "cmsBuildGamma failed");
		goto error;
	}
	static const cmsCIExyY srgb_white = {0.3127, 0.3291, 1.0};
	static const cmsCIExyYTRIPLE srgb_primaries = {
		.Red = {0.64, 0.33, 1.0},
		.Green = {0.30, 0.60, 1.0},
		.Blue = {0.15, 0.06, 1.0},
	};
	cmsToneCurve *curves[3] = {linear_tone_curve, linear_tone_curve, linear_tone_curve};
	srgb_profile = cmsCreateRGBProfileTHR(ctx, &srgb_white, &srgb_primaries, curves);
	cmsFreeToneCurve(linear_tone_curve);
	if (srgb_profile == NULL) {
		wlr_log(WLR_ERROR, "cmsCreateRGBProfileTHR failed");
		goto error;
	}

	lcms = cmsCreateTransformTHR(ctx, srgb_profile, TYPE_RGB_FLT, icc_profile, TYPE_RGB_FLT,
			INTENT_RELATIVE_COLORIMETRIC, 0);
	cmsCloseProfile(srgb_profile);
	cmsCloseProfile(icc_profile);
	/* The transform works without the profiles from here on. Clearing icc_profile keeps the error
	   path from closing it a second time. */
	srgb_profile = icc_profile = NULL;
	if (lcms == NULL) {
		wlr_log(WLR_ERROR, "cmsCreateTransformTHR failed");
		goto error;
	}

	struct wlr_color_transform_lcms2 *tx = calloc(1, sizeof(*tx));
	if (tx == NULL) {
		cmsDeleteTransform(lcms);
		goto error;
	}
	wlr_color_transform_init(&tx->base, COLOR_TRANSFORM_LCMS2);
	tx->ctx = ctx;
	tx->lcms = lcms;
	result = &tx->base;
	return result;

error:
	if (icc_profile != NULL) {
		cmsCloseProfile(icc_profile);
	}
	cmsDeleteContext(ctx);
	return NULL;
}

struct wlr_color_transform_lcms2 *color_transform_lcms2_from_base(struct wlr_color_transform *tr) {
	return (struct wlr_color_transform_lcms2 *)tr;
}

void color_transform_lcms2_finish(struct wlr_color_transform_lcms2 *tr) {
	/* The transform was allocated from the context, so it has to go first. */
	cmsDeleteTransform(tr->lcms);
	cmsDeleteContext(tr->ctx);
}

void color_transform_lcms2_eval(struct wlr_color_transform_lcms2 *tr, float out[3],
		const float in[3]) {
	/* Copying first lets out be the same array as in. The count of 1 is in pixels, so three floats
	   are read and three written. */
	float value[3] = {in[0], in[1], in[2]};
	cmsDoTransform(tr->lcms, value, out, 1);
}
