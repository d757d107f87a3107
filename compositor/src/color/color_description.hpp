#pragma once
// The meaning of a buffer's pixel values as the colour-management server
// keeps it: transfer function, primaries, luminances and the mastering
// volume. Transfer functions and primaries are stored in the protocol's
// numbering of its version 2 and later (sRGB is compound power 2.4, 14).

#include <array>
#include <cstdint>

struct wlr_output_image_description;

namespace halvoren {

// Protocol values the compositor itself writes.
inline constexpr uint32_t kTfBt1886 = 1;
inline constexpr uint32_t kTfExtLinear = 5;
inline constexpr uint32_t kTfSrgbV1 = 9;
inline constexpr uint32_t kTfPq = 11;
inline constexpr uint32_t kTfCompoundPower24 = 14;
inline constexpr uint32_t kPrimariesSrgb = 1;
inline constexpr uint32_t kPrimariesBt2020 = 6;

// Red x, red y, green x, green y, blue x, blue y, white x, white y.
using Chromaticities = std::array<float, 8>;

struct ColorDescription {
    uint32_t transferFunction = 0;
    uint32_t primaries = 0;
    bool hasTargetPrimaries = false;
    Chromaticities targetPrimaries{};
    bool hasTargetLuminance = false;
    float targetMinLuminance = 0;
    float targetMaxLuminance = 0;
    uint32_t maxCll = 0;
    uint32_t maxFall = 0;
    Chromaticities customPrimaries{};
    float minLuminance = 0.2f;
    float maxLuminance = 80;
    float referenceLuminance = 80;
    float luminanceMultiplier = 1.0f;
    bool hasLuminances = false;
    bool sdrWhiteRelative = false;
    bool hdr = false;
};

struct ColorLuminances {
    float min;
    float max;
    float reference;
};

uint32_t colorTransferFunctionToWire(uint32_t transferFunction, uint32_t version);
uint32_t colorTransferFunctionFromWire(uint32_t value, uint32_t version);
// Whether a wire value names a transfer function a resource of this version may use.
bool colorTransferFunctionWireValid(uint32_t value, uint32_t version);
ColorLuminances defaultColorLuminances(uint32_t transferFunction);
bool colorDescriptionsEqual(const ColorDescription& a, const ColorDescription& b);
bool colorDescriptionRequestsHdrOutput(const ColorDescription& d);
ColorDescription outputColorDescription(const wlr_output_image_description* imageDescription, float sdrWhite,
                                        bool automaticHdr);

} // namespace halvoren
