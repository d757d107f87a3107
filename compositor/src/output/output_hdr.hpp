#pragma once
// The HDR image description an output is switched to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "output/hdr_metadata.hpp"
#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

namespace halvoren {

// PQ with BT.2020 primaries; the display's primaries (when usable, else
// BT.2020's) and luminances as its mastering volume.
wlr_output_image_description makeHdrOutputDescription(const wlr_color_primaries* primaries,
                                                      const std::optional<HdrStaticMetadata>& metadata);

// The HDR white point a gamma ramp asks for: per channel 1 for an identity
// ramp, else its last entry over 65535. The ramp holds `size` red, then
// green, then blue entries.
std::array<float, 3> hdrWhitePointFromGamma(const uint16_t* ramp, size_t size);

enum class GammaOutputMode { Sdr, Hdr };

// What a configured-state apply does to its staged state for the gamma ramp.
struct GammaTransitionOps {
    std::function<void()> clearColorTransform;
    std::function<bool()> applyGammaRamp;
};

// HDR output takes no ramp (it becomes the white point); SDR output takes
// the client's ramp, or none when it cannot be applied.
bool stageGammaForOutputMode(GammaOutputMode mode, const GammaTransitionOps& ops);

} // namespace halvoren
