// Image-description objects, the parametric creator and the fixed Windows
// descriptions of the colour-management server.

#include <cmath>
#include <limits>
#include <string>

#include "color/color_manager_impl.hpp"

#include "color-management-v1-protocol.h"

extern "C" {
#include <wlr/types/wlr_color_management_v1.h>
}

namespace halvoren {
namespace {

// The user data of a ready image-description resource. It holds its own copy of the description,
// so it outlives the creator that produced it. A failed description has null user data instead of
// a record.
struct ImageDescription {
    wl_resource* resource;
    ColorDescription description;
    bool informationAllowed;
};

// Collects the parameters of one description until handleCreate consumes it. The two flags record
// that a value was sent, which the description alone cannot tell: primaries of 0 can mean either
// custom primaries or none yet.
struct ParametricCreator {
    ColorManager::Impl* impl;
    wl_resource* resource;
    ColorDescription description;
    bool transferFunctionSet = false;
    bool primariesSet = false;
};

// Chromaticities travel as integers in millionths, so x = 0.3127 is sent as 312700.
constexpr float kMillionth = 1.0f / 1000000.0f;

// Rounds instead of truncating, because many decimals have no exact float. 0.64 is stored as about
// 0.639999986, which truncation would turn into 639999 and rounding turns into 640000.
int32_t toMillionths(float c) { return static_cast<int32_t>(std::lround(static_cast<double>(c) * 1000000.0)); }

Chromaticities fromMillionths(int32_t rx, int32_t ry, int32_t gx, int32_t gy, int32_t bx, int32_t by, int32_t wx,
                              int32_t wy) {
    return {rx * kMillionth, ry * kMillionth, gx * kMillionth, gy * kMillionth,
            bx * kMillionth, by * kMillionth, wx * kMillionth, wy * kMillionth};
}

// Whether raw primaries span a usable gamut around a usable white point.
bool chromaticitiesUsable(const Chromaticities& c) {
    const float rx = c[0], ry = c[1], gx = c[2], gy = c[3], bx = c[4], by = c[5], wx = c[6], wy = c[7];
    // The white point must lie strictly inside the triangle x > 0, y > 0, x + y < 1, so its X, Y
    // and Z are all positive. The negated form also rejects NaN.
    if (!(wx > 0 && wy > 0 && wx + wy < 1)) return false;
    // The conversions below divide by each y, so a zero has to be caught first.
    if (ry == 0 || gy == 0 || by == 0) return false;
    // X and Z of each primary, scaled so that Y is 1. Red at (0.64, 0.33) gives X of about 1.939
    // and Z of about 0.091.
    const float Xr = rx / ry, Zr = (1 - rx - ry) / ry;
    const float Xg = gx / gy, Zg = (1 - gx - gy) / gy;
    const float Xb = bx / by, Zb = (1 - bx - by) / by;
    // Determinant of the matrix whose columns are (X, 1, Z) for red, green and blue. It is zero
    // when the three primaries lie on one line, and such a matrix has no inverse. Only its size
    // matters, since the sign merely reflects the order of the primaries.
    const float det = Xr * Zb + Xg * Zr + Xb * Zg - Xb * Zr - Xg * Zb - Xr * Zg;
    const float magnitude = std::fabs(det);
    // Written as a negated comparison so that NaN fails along with infinity.
    if (!(magnitude <= std::numeric_limits<float>::max())) return false;
    // Sum of the absolute values of the same six products, which gives the determinant something
    // to be measured against. A fixed limit would depend on how large X and Z happen to be. For
    // primaries (0.64, 0.33), (0.30, 0.60), (0.15, 0.06) the determinant is about 18.9 and the
    // scale about 33.1, far above the limit.
    const float scale = std::fabs(Xr * Zb) + std::fabs(Xg * Zr) + std::fabs(Xb * Zg) + std::fabs(Xb * Zr) +
                        std::fabs(Xg * Zb) + std::fabs(Xr * Zg);
    if (magnitude <= 0.000001f * scale) return false;
    const float Xw = wx / wy, Zw = (1 - wx - wy) / wy;
    // The white point's three cone responses at Y = 1. A white inside the triangle can still fail
    // here: (0.01, 0.98) passes the first test, but its third response is about -0.058.
    const float cones[] = {0.8951f * Xw + 0.2664f - 0.1614f * Zw, -0.7502f * Xw + 1.7135f + 0.0367f * Zw,
                           0.0389f * Xw - 0.0685f + 1.0296f * Zw};
    for (float cone : cones)
        if (!(cone > 0.000001f)) return false;
    return true;
}

// Information ---------------------------------------------------------------

void sendPrimaries(wl_resource* info, const Chromaticities& c, bool target) {
    // Both events take the same eight integers, x before y for red, green, blue and white, so only
    // the function to call differs.
    auto send =
        target ? wp_image_description_info_v1_send_target_primaries : wp_image_description_info_v1_send_primaries;
    send(info, toMillionths(c[0]), toMillionths(c[1]), toMillionths(c[2]), toMillionths(c[3]), toMillionths(c[4]),
         toMillionths(c[5]), toMillionths(c[6]), toMillionths(c[7]));
}

// Rounds to the nearest integer. The value must not be negative, since -1 would wrap to
// 4294967295.
uint32_t nearest(float v) { return static_cast<uint32_t>(std::lround(static_cast<double>(v))); }

// Answers with a burst of events on a new info object, which the server destroys once the burst is
// complete. The info object gets no implementation because its interface has no requests.
void handleGetInformation(wl_client* client, wl_resource* resource, uint32_t id) {
    auto* record = static_cast<ImageDescription*>(wl_resource_get_user_data(resource));
    // Null user data marks a description made by handOutFailedImageDescription.
    if (!record) {
        wl_resource_post_error(resource, WP_IMAGE_DESCRIPTION_V1_ERROR_NOT_READY, "image description is not ready");
        return;
    }
    if (!record->informationAllowed) {
        wl_resource_post_error(resource, WP_IMAGE_DESCRIPTION_V1_ERROR_NO_INFORMATION,
                               "image description information is unavailable");
        return;
    }
    const uint32_t version = static_cast<uint32_t>(wl_resource_get_version(resource));
    wl_resource* info =
        wl_resource_create(client, &wp_image_description_info_v1_interface, static_cast<int>(version), id);
    if (!info) {
        wl_client_post_no_memory(client);
        return;
    }
    const ColorDescription& d = record->description;
    // Custom primaries are the starting point and are replaced when a named set is present, since
    // primaries of 0 means the numbers in customPrimaries apply. For a named set the client
    // receives both the name and its coordinates.
    Chromaticities c = d.customPrimaries;
    if (d.primaries != 0) {
        wlr_color_primaries named{};
        wlr_color_primaries_from_named(
            &named, wlr_color_manager_v1_primaries_to_wlr(static_cast<wp_color_manager_v1_primaries>(d.primaries)));
        c = {named.red.x,  named.red.y,  named.green.x, named.green.y,
             named.blue.x, named.blue.y, named.white.x, named.white.y};
        wp_image_description_info_v1_send_primaries_named(info, d.primaries);
    }
    sendPrimaries(info, c, false);
    // The stored transfer function does not depend on the protocol version, but its wire value
    // does, so it is converted for the version of this object.
    wp_image_description_info_v1_send_tf_named(info, colorTransferFunctionToWire(d.transferFunction, version));
    // Minimum luminance is sent in ten-thousandths and the other two in whole units: 0.005 goes
    // out as 50, while 203 stays 203.
    wp_image_description_info_v1_send_luminances(info, nearest(d.minLuminance * 10000), nearest(d.maxLuminance),
                                                 nearest(d.referenceLuminance));
    // Without separate target primaries the target volume is the primary one, so the same
    // coordinates are sent again. The target luminance below falls back in the same way.
    sendPrimaries(info, d.hasTargetPrimaries ? d.targetPrimaries : c, true);
    if (d.hasTargetLuminance)
        wp_image_description_info_v1_send_target_luminance(info, nearest(d.targetMinLuminance * 10000),
                                                           nearest(d.targetMaxLuminance));
    else
        wp_image_description_info_v1_send_target_luminance(info, nearest(d.minLuminance * 10000),
                                                           nearest(d.maxLuminance));
    // Zero stands for "not given", so the event is left out instead of reporting a level of 0.
    if (d.maxCll != 0) wp_image_description_info_v1_send_target_max_cll(info, d.maxCll);
    if (d.maxFall != 0) wp_image_description_info_v1_send_target_max_fall(info, d.maxFall);
    wp_image_description_info_v1_send_done(info);
    wl_resource_destroy(info);
}

void handleDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct wp_image_description_v1_interface imageDescriptionImplementation = {
    .destroy = handleDestroy,
    .get_information = handleGetInformation,
};

// Runs as the resource's destructor, both on the client's destroy request and when the client
// disconnects. That is why handleDestroy only destroys the resource and does not delete the record
// itself.
void destroyImageDescription(wl_resource* resource) {
    delete static_cast<ImageDescription*>(wl_resource_get_user_data(resource));
}

// Parametric creator --------------------------------------------------------

ParametricCreator* creatorOf(wl_resource* resource) {
    return static_cast<ParametricCreator*>(wl_resource_get_user_data(resource));
}

void creatorError(wl_resource* resource, uint32_t code, const char* message) {
    // The message is passed as an argument to "%s", so a percent sign in it is not read as a
    // format. A posted error is fatal to the client's connection, and the handlers return straight
    // after it.
    wl_resource_post_error(resource, code, "%s", message);
}

// Checks that depend on several parameters wait until here, because the client may send the
// setters in any order.
void handleCreate(wl_client*, wl_resource* resource, uint32_t id) {
    ParametricCreator* creator = creatorOf(resource);
    ColorDescription& d = creator->description;
    if (!creator->transferFunctionSet || !creator->primariesSet)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INCOMPLETE_SET,
                            "transfer function and primaries are required");
    // A MaxCLL of 0 means it was not given, so there is nothing to compare with. Equal values
    // pass.
    if (d.maxCll != 0 && d.maxCll < d.maxFall)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INVALID_LUMINANCE,
                            "MaxFALL must not exceed MaxCLL");
    // Unusable custom primaries are not a protocol error: the client stays connected and receives
    // a failed description. Named primaries were already checked against the supported list when
    // they were set.
    if (d.primaries == 0 && !chromaticitiesUsable(d.customPrimaries)) {
        handOutFailedImageDescription(resource, id, WP_IMAGE_DESCRIPTION_V1_CAUSE_UNSUPPORTED,
                                      "unsupported color primaries");
    } else {
        // With PQ, a client's own maximum is replaced by its minimum plus 10000: luminances of
        // 0.005 to 1000 become 0.005 to 10000.005. Doing this in a setter would miss the case
        // where the transfer function arrives after the luminances.
        if (d.transferFunction == kTfPq && d.hasLuminances) d.maxLuminance = d.minLuminance + 10000;
        // PQ always counts as HDR. Other transfer functions do when the target or the primary
        // maximum exceeds the reference, for example a maximum of 1000 over a reference of 203.
        d.hdr = d.transferFunction == kTfPq || d.targetMaxLuminance > d.referenceLuminance ||
                d.maxLuminance > d.referenceLuminance;
        handOutImageDescription(*creator->impl, d, false, resource, id);
    }
    // A creator is good for one description. Destroying the resource deletes the creator through
    // destroyCreator, so `creator` and `d` dangle after this and it must stay the last step.
    wl_resource_destroy(resource);
}

void handleSetTfNamed(wl_client*, wl_resource* resource, uint32_t tf) {
    ParametricCreator* creator = creatorOf(resource);
    if (creator->transferFunctionSet)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "transfer function is already set");
    const uint32_t version = static_cast<uint32_t>(wl_resource_get_version(resource));
    const uint32_t stored = colorTransferFunctionFromWire(tf, version);
    // Two separate conditions: the wire value must exist in this protocol version, and the
    // converted value must be on this server's supported list.
    if (!colorTransferFunctionWireValid(tf, version) || !creator->impl->supportsTransferFunction(stored))
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INVALID_TF,
                            "unsupported transfer function");
    ColorDescription& d = creator->description;
    d.transferFunction = stored;
    // Fills in the usual luminances of the transfer function unless the client has already sent
    // its own. If set_luminances comes later it overwrites these, so explicit values win in either
    // order.
    if (!d.hasLuminances) {
        const ColorLuminances l = defaultColorLuminances(stored);
        d.minLuminance = l.min;
        d.maxLuminance = l.max;
        d.referenceLuminance = l.reference;
    }
    creator->transferFunctionSet = true;
}

void handleSetTfPower(wl_client*, wl_resource* resource, uint32_t) {
    creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_UNSUPPORTED_FEATURE,
                 "power transfer functions are unsupported");
}

void handleSetPrimariesNamed(wl_client*, wl_resource* resource, uint32_t primaries) {
    ParametricCreator* creator = creatorOf(resource);
    if (creator->primariesSet)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "primaries are already set");
    // The flag is set only after this check, so it never stands for a value that was refused.
    if (!creator->impl->supportsPrimaries(primaries))
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INVALID_PRIMARIES_NAMED,
                            "unsupported named primaries");
    creator->description.primaries = primaries;
    creator->primariesSet = true;
}

void handleSetPrimaries(wl_client*, wl_resource* resource, int32_t rx, int32_t ry, int32_t gx, int32_t gy, int32_t bx,
                        int32_t by, int32_t wx, int32_t wy) {
    ParametricCreator* creator = creatorOf(resource);
    if (creator->primariesSet)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "primaries are already set");
    // Coordinates are stored unchecked here; handleCreate judges them. The flag is shared with
    // handleSetPrimariesNamed, so whichever request comes first rules out the other.
    creator->description.customPrimaries = fromMillionths(rx, ry, gx, gy, bx, by, wx, wy);
    creator->description.primaries = 0;
    creator->primariesSet = true;
}

void handleSetLuminances(wl_client*, wl_resource* resource, uint32_t minLum, uint32_t maxLum, uint32_t reference) {
    ColorDescription& d = creatorOf(resource)->description;
    if (d.hasLuminances)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "luminances are already set");
    // The minimum arrives in ten-thousandths, the maximum and reference in whole units, so 50
    // becomes 0.005. As the minimum is at least 0, a maximum or reference of 0 is rejected too.
    // The maximum may lie below the reference.
    const float m = static_cast<float>(minLum) / 10000.0f;
    if (m >= static_cast<float>(maxLum) || m >= static_cast<float>(reference))
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INVALID_LUMINANCE,
                            "maximum and reference luminance must exceed minimum luminance");
    d.minLuminance = m;
    d.maxLuminance = static_cast<float>(maxLum);
    d.referenceLuminance = static_cast<float>(reference);
    // Besides blocking a second call, this keeps handleSetTfNamed from replacing the values with
    // defaults and enables the PQ adjustment in handleCreate.
    d.hasLuminances = true;
}

void handleSetMasteringPrimaries(wl_client*, wl_resource* resource, int32_t rx, int32_t ry, int32_t gx, int32_t gy,
                                 int32_t bx, int32_t by, int32_t wx, int32_t wy) {
    ColorDescription& d = creatorOf(resource)->description;
    if (d.hasTargetPrimaries)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "mastering display primaries are already set");
    // Describes the mastering display only; the primaries that encode the content are left as they
    // are.
    d.targetPrimaries = fromMillionths(rx, ry, gx, gy, bx, by, wx, wy);
    d.hasTargetPrimaries = true;
}

void handleSetMasteringLuminance(wl_client*, wl_resource* resource, uint32_t minLum, uint32_t maxLum) {
    ColorDescription& d = creatorOf(resource)->description;
    if (d.hasTargetLuminance)
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_ALREADY_SET,
                            "mastering luminance is already set");
    // Same units as in handleSetLuminances. The result leaves the primary range alone, but its
    // maximum takes part in the HDR decision in handleCreate.
    const float m = static_cast<float>(minLum) / 10000.0f;
    if (m >= static_cast<float>(maxLum))
        return creatorError(resource, WP_IMAGE_DESCRIPTION_CREATOR_PARAMS_V1_ERROR_INVALID_LUMINANCE,
                            "maximum mastering luminance must exceed minimum mastering luminance");
    d.targetMinLuminance = m;
    d.targetMaxLuminance = static_cast<float>(maxLum);
    d.hasTargetLuminance = true;
}

void handleSetMaxCll(wl_client*, wl_resource* resource, uint32_t value) {
    // May be repeated, with the last value winning, and 0 has the same effect as never calling it.
    // The comparison with MaxFALL waits for handleCreate, since either of the two may come first.
    creatorOf(resource)->description.maxCll = value;
}

void handleSetMaxFall(wl_client*, wl_resource* resource, uint32_t value) {
    creatorOf(resource)->description.maxFall = value;
}

// There is no destroy entry: a creator ends through create or with its client's connection.
const struct wp_image_description_creator_params_v1_interface parametricCreatorImplementation = {
    .create = handleCreate,
    .set_tf_named = handleSetTfNamed,
    .set_tf_power = handleSetTfPower,
    .set_primaries_named = handleSetPrimariesNamed,
    .set_primaries = handleSetPrimaries,
    .set_luminances = handleSetLuminances,
    .set_mastering_display_primaries = handleSetMasteringPrimaries,
    .set_mastering_luminance = handleSetMasteringLuminance,
    .set_max_cll = handleSetMaxCll,
    .set_max_fall = handleSetMaxFall,
};

void destroyCreator(wl_resource* resource) { delete creatorOf(resource); }

// Describes content encoded with extended linear values on sRGB primaries. The multiplier is about
// 0.394, and 203 times it gives 80. The HDR flag is set by hand because this description does not
// pass through handleCreate, which derives it for parametric ones.
ColorDescription windowsScrgb() {
    ColorDescription d;
    d.transferFunction = kTfExtLinear;
    d.primaries = kPrimariesSrgb;
    d.minLuminance = 0;
    d.maxLuminance = 10000;
    d.referenceLuminance = 203;
    d.luminanceMultiplier = 80.0f / 203.0f;
    d.sdrWhiteRelative = true;
    d.hdr = true;
    return d;
}

ColorDescription windowsBt2100() {
    ColorDescription d;
    d.transferFunction = kTfPq;
    d.primaries = kPrimariesBt2020;
    const ColorLuminances l = defaultColorLuminances(kTfPq);
    d.minLuminance = l.min;
    d.maxLuminance = l.max;
    d.referenceLuminance = l.reference;
    d.hdr = true;
    return d;
}

} // namespace

// Creates the object at the requester's version and reports it ready at once, so a client never
// waits on a pending description. The description is copied, and the caller's may go away
// afterwards.
void handOutImageDescription(ColorManager::Impl& impl, const ColorDescription& description, bool informationAllowed,
                             wl_resource* requester, uint32_t id, uint64_t fixedIdentity) {
    const uint32_t version = static_cast<uint32_t>(wl_resource_get_version(requester));
    // A transfer function that cannot be expressed in the client's version yields a failed
    // description, not a protocol error.
    if (!colorTransferFunctionWireValid(colorTransferFunctionToWire(description.transferFunction, version), version))
        return handOutFailedImageDescription(requester, id, WP_IMAGE_DESCRIPTION_V1_CAUSE_LOW_VERSION,
                                             "transfer function requires a newer protocol version");
    // Held by a unique_ptr until the resource exists, so the early return below frees it.
    auto record = std::make_unique<ImageDescription>(ImageDescription{nullptr, description, informationAllowed});
    wl_resource* resource = wl_resource_create(wl_resource_get_client(requester), &wp_image_description_v1_interface,
                                               static_cast<int>(version), id);
    if (!resource) {
        wl_resource_post_no_memory(requester);
        return;
    }
    record->resource = resource;
    // Ownership passes to the resource here, and destroyImageDescription becomes the only place
    // that frees the record.
    wl_resource_set_implementation(resource, &imageDescriptionImplementation, record.release(),
                                   destroyImageDescription);
    // Without a fixed identity each call draws a new one, even for equal descriptions. Two
    // requests for the Windows scRGB description therefore get different identities.
    const uint64_t identity = fixedIdentity ? fixedIdentity : impl.nextIdentity();
    // Version 1 has room for 32 bits only and gets the low half. Later versions get both halves,
    // high first: identity 4294967301 is sent as 1 and 5, where version 1 would see just 5.
    if (version == 1)
        wp_image_description_v1_send_ready(resource, static_cast<uint32_t>(identity));
    else
        wp_image_description_v1_send_ready2(resource, static_cast<uint32_t>(identity >> 32),
                                            static_cast<uint32_t>(identity));
}

void handOutFailedImageDescription(wl_resource* requester, uint32_t id, uint32_t cause, std::string_view message) {
    // The client has already assigned the id, so an object must exist to carry the failure event.
    wl_resource* resource = wl_resource_create(wl_resource_get_client(requester), &wp_image_description_v1_interface,
                                               wl_resource_get_version(requester), id);
    if (!resource) {
        wl_resource_post_no_memory(requester);
        return;
    }
    // Uses the same implementation table as a ready description, so imageDescriptionFromResource
    // still recognises it and get_information can answer "not ready". With no record there is no
    // destructor to register.
    wl_resource_set_implementation(resource, &imageDescriptionImplementation, nullptr, nullptr);
    // Copied into a string because a string_view need not end in a null character.
    wp_image_description_v1_send_failed(resource, cause, std::string(message).c_str());
}

const ColorDescription* imageDescriptionFromResource(wl_resource* resource, bool& ours) {
    // The address of the implementation table is what marks an object as ours. One with the same
    // interface but another implementation, or a null resource, sets `ours` to false.
    ours = resource &&
           wl_resource_instance_of(resource, &wp_image_description_v1_interface, &imageDescriptionImplementation);
    if (!ours) return nullptr;
    auto* record = static_cast<ImageDescription*>(wl_resource_get_user_data(resource));
    // Points into the record, so it is valid only while the client keeps the object. A caller that
    // needs the description for longer must copy it.
    return record ? &record->description : nullptr;
}

void createParametricCreator(ColorManager::Impl& impl, wl_resource* manager, uint32_t id) {
    wl_client* client = wl_resource_get_client(manager);
    wl_resource* resource = wl_resource_create(client, &wp_image_description_creator_params_v1_interface,
                                               wl_resource_get_version(manager), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    // The creator keeps a pointer to `impl` for its support checks and identities, so `impl` must
    // outlive it.
    auto* creator = new ParametricCreator{&impl, resource, {}};
    wl_resource_set_implementation(resource, &parametricCreatorImplementation, creator, destroyCreator);
}

void createWindowsScrgb(ColorManager::Impl& impl, wl_resource* manager, uint32_t id) {
    // Information is disallowed, so a get_information request on this object is answered with an
    // error.
    handOutImageDescription(impl, windowsScrgb(), false, manager, id);
}

void createWindowsBt2100(ColorManager::Impl& impl, wl_resource* manager, uint32_t id) {
    handOutImageDescription(impl, windowsBt2100(), false, manager, id);
}

} // namespace halvoren
