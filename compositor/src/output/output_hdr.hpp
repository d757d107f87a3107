#pragma once
// The HDR image description an output is switched to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

namespace halvoren {

// The display's HDR luminances from its EDID, in cd/m2.
struct HdrStaticMetadata {
    double minLuminance = 0;
    double maxLuminance = 0;
    double maxFrameAverageLuminance = 0;
};

// PQ with BT.2020 primaries; the display's primaries (when usable, else
// BT.2020's) and luminances as its mastering volume.
wlr_output_image_description makeHdrOutputDescription(const wlr_color_primaries* primaries,
                                                      const std::optional<HdrStaticMetadata>& metadata);

// The HDR white point a gamma ramp asks for: per channel 1 for an identity
// ramp, else its last entry over 65535. The ramp holds `size` red, then
// green, then blue entries.
std::array<float, 3> hdrWhitePointFromGamma(const uint16_t* ramp, size_t size);

} // namespace halvoren
