// Colour descriptions: primaries, transfer functions in the protocol's numbering per version, default luminances.

#include "color/color_description.hpp"

#include <cmath>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_color_management_v1.h>
#include <wlr/types/wlr_output.h>
}

namespace halvoren {
namespace {

// Converts transfer function numbers between protocol versions, supplies default luminances,
// compares descriptions and builds the one of an output. outputColorDescription starts from sRGB
// defaults, then follows the output's image description if it has one, or else, with automatic
// HDR, describes a PQ and BT.2020 signal whose target volume is still sRGB. Transfer functions
// missing from the luminance table fall back to the SDR values.
struct DefaultLuminances {
    uint32_t transferFunction;
    ColorLuminances luminances;
};

constexpr DefaultLuminances kDefaultLuminances[] = {
    {kTfBt1886, {0.01f, 100, 100}},
    {kTfPq, {0.005f, 10000, 203}},
};
constexpr ColorLuminances kSdrLuminances{0.2f, 80, 80};

Chromaticities chromaticities(const wlr_color_primaries& p) {
    return {p.red.x, p.red.y, p.green.x, p.green.y, p.blue.x, p.blue.y, p.white.x, p.white.y};
}

} // namespace

// Only version 1 differs: a stored 14 goes out as 9 there, and colorTransferFunctionFromWire turns
// that 9 back into 14. From version 2 on both pass values through.
uint32_t colorTransferFunctionToWire(uint32_t transferFunction, uint32_t version) {
    return version < 2 && transferFunction == kTfCompoundPower24 ? kTfSrgbV1 : transferFunction;
}

uint32_t colorTransferFunctionFromWire(uint32_t value, uint32_t version) {
    return version < 2 && value == kTfSrgbV1 ? kTfCompoundPower24 : value;
}

bool colorTransferFunctionWireValid(uint32_t value, uint32_t version) {
    // 14 is accepted from version 2; a version 1 client has to send 9 for the same function.
    return (value >= 1 && value <= 13) || (value == kTfCompoundPower24 && version >= 2);
}

ColorLuminances defaultColorLuminances(uint32_t transferFunction) {
    for (const auto& entry : kDefaultLuminances)
        if (entry.transferFunction == transferFunction) return entry.luminances;
    return kSdrLuminances;
}

bool colorDescriptionsEqual(const ColorDescription& a, const ColorDescription& b) {
    if (a.transferFunction != b.transferFunction || a.primaries != b.primaries) return false;
    // Primaries of 0 mean that customPrimaries holds the values. With a named set those floats are
    // leftovers and do not make two descriptions differ; the target fields below are guarded by
    // their flags in the same way.
    if (a.primaries == 0 && a.customPrimaries != b.customPrimaries) return false;
    if (a.hasTargetPrimaries != b.hasTargetPrimaries) return false;
    if (a.hasTargetPrimaries && a.targetPrimaries != b.targetPrimaries) return false;
    if (a.hasTargetLuminance != b.hasTargetLuminance) return false;
    if (a.hasTargetLuminance &&
        (a.targetMinLuminance != b.targetMinLuminance || a.targetMaxLuminance != b.targetMaxLuminance))
        return false;
    if (a.maxCll != b.maxCll || a.maxFall != b.maxFall) return false;
    if (a.minLuminance != b.minLuminance || a.maxLuminance != b.maxLuminance ||
        a.referenceLuminance != b.referenceLuminance || a.luminanceMultiplier != b.luminanceMultiplier)
        return false;
    return a.hasLuminances == b.hasLuminances && a.sdrWhiteRelative == b.sdrWhiteRelative && a.hdr == b.hdr;
}

bool colorDescriptionRequestsHdrOutput(const ColorDescription& d) {
    if (!d.hdr) return false;
    // An HDR description without a maxCll counts as a wish for HDR. With a reference of 203 and a
    // maxCll of 150, the target volume decides: a maximum of 1000 says yes, one of 203 says no.
    if (d.maxCll == 0 || static_cast<float>(d.maxCll) > d.referenceLuminance) return true;
    return d.hasTargetLuminance && d.targetMaxLuminance > d.referenceLuminance;
}

ColorDescription outputColorDescription(const wlr_output_image_description* imageDescription, float sdrWhite,
                                        bool automaticHdr) {
    ColorDescription d;
    d.transferFunction = kTfCompoundPower24;
    d.primaries = kPrimariesSrgb;
    if (imageDescription) {
        d.transferFunction = wlr_color_manager_v1_transfer_function_from_wlr(imageDescription->transfer_function);
        d.primaries = wlr_color_manager_v1_primaries_from_wlr(imageDescription->primaries);
        const ColorLuminances l = defaultColorLuminances(d.transferFunction);
        d.minLuminance = l.min;
        d.maxLuminance = l.max;
        d.referenceLuminance = l.reference;
        if (d.transferFunction == kTfPq) {
            // The caller's SDR white replaces the table's 203 as the reference; the minimum and
            // maximum stay those of PQ.
            d.referenceLuminance = sdrWhite;
            d.hasLuminances = true;
            d.hdr = true;
        }
        const Chromaticities mastering = chromaticities(imageDescription->mastering_display_primaries);
        // All-zero primaries mean none were set, so a single non-zero coordinate is enough to take
        // the whole set.
        for (float c : mastering) {
            if (c != 0.0f) { // a NaN counts as set too
                d.targetPrimaries = mastering;
                d.hasTargetPrimaries = true;
                break;
            }
        }
        // An unset range of 0 to 0 fails this test, as does an inverted one, and then no target
        // luminance is recorded.
        if (imageDescription->mastering_luminance.max > imageDescription->mastering_luminance.min) {
            d.targetMinLuminance = static_cast<float>(imageDescription->mastering_luminance.min);
            d.targetMaxLuminance = static_cast<float>(imageDescription->mastering_luminance.max);
            d.hasTargetLuminance = true;
        }
        d.maxCll = static_cast<uint32_t>(std::lround(imageDescription->max_cll));
        d.maxFall = static_cast<uint32_t>(std::lround(imageDescription->max_fall));
        return d;
    }
    // Here the plain sRGB description stands, with the struct's own luminances of 0.2, 80 and 80.
    if (!automaticHdr) return d;
    wlr_color_primaries srgb{};
    wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
    d.hasTargetPrimaries = true;
    d.targetPrimaries = chromaticities(srgb);
    d.hasTargetLuminance = true;
    d.targetMinLuminance = kSdrLuminances.min;
    d.targetMaxLuminance = kSdrLuminances.max;
    d.transferFunction = kTfPq;
    d.primaries = kPrimariesBt2020;
    const ColorLuminances pq = defaultColorLuminances(kTfPq);
    d.minLuminance = pq.min;
    d.maxLuminance = pq.max;
    d.referenceLuminance = sdrWhite;
    d.hasLuminances = true;
    d.hdr = true;
    return d;
}

} // namespace halvoren
