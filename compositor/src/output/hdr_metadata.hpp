#pragma once
// The display's HDR luminances, as its EDID states them.

#include <cstdint>
#include <optional>
#include <span>

struct wlr_output;

namespace halvoren {

// In cd/m2.
struct HdrStaticMetadata {
    double minLuminance = 0;
    double maxLuminance = 0;
    double maxFrameAverageLuminance = 0;
};

// The HDR static metadata block of an EDID, when it declares static
// metadata type 1 and PQ; luminances made usable (see hdr_metadata.cpp).
std::optional<HdrStaticMetadata> hdrStaticMetadataFromEdid(std::span<const uint8_t> edid);
// The metadata of a DRM output's connector EDID; none for other outputs.
std::optional<HdrStaticMetadata> hdrStaticMetadataForOutput(wlr_output* output);

} // namespace halvoren
