// The display's HDR luminances, read from the EDID of its connector.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <xf86drm.h>
#include <xf86drmMode.h>

#include "output/hdr_metadata.hpp"
#include "server/wlr_color.hpp"

extern "C" {
#include <libdisplay-info/info.h>
#include <wlr/backend/drm.h>
}

namespace halvoren {
namespace {

// Luminances the display states are used up to these; anything unusable is 0.
double usableLuminance(double value, double cap) {
    // NaN and infinities are caught first, because std::min would let them through or turn them
    // into a believable cap. A value of -1 becomes 0, and 70000 against a cap of 65535 becomes
    // 65535.
    if (!std::isfinite(value) || value < 0) return 0;
    return std::min(value, cap);
}

constexpr double kMinLuminanceCap = 6.5535;
constexpr double kMaxLuminanceCap = 65535;

// Lets a unique_ptr own the parsed EDID, so that it is released on each return path of the parser
// below.
struct InfoDeleter {
    void operator()(di_info* info) const { di_info_destroy(info); }
};

// The bytes of the connector's EDID property, when it has one.
std::vector<uint8_t> connectorEdid(int fd, uint32_t connector) {
    std::vector<uint8_t> edid;
    drmModeObjectProperties* properties = drmModeObjectGetProperties(fd, connector, DRM_MODE_OBJECT_CONNECTOR);
    if (!properties) return edid;
    for (uint32_t i = 0; i < properties->count_props; ++i) {
        drmModePropertyRes* property = drmModeGetProperty(fd, properties->props[i]);
        if (!property) continue;
        // The name lives inside the property, so the comparison has to happen before the property
        // is freed; the blob id comes from the separate value array.
        const bool isEdid =
            drm_property_type_is(property, DRM_MODE_PROP_BLOB) && std::string_view(property->name) == "EDID";
        const uint64_t blobId = properties->prop_values[i];
        drmModeFreeProperty(property);
        // A blob id of 0 means the property exists but holds no EDID at present.
        if (!isEdid || blobId == 0) continue;
        if (drmModePropertyBlobRes* blob = drmModeGetPropertyBlob(fd, static_cast<uint32_t>(blobId))) {
            if (blob->data && blob->length > 0) {
                const auto* bytes = static_cast<const uint8_t*>(blob->data);
                // Copied out, since the blob's memory goes with the free that follows.
                edid.assign(bytes, bytes + blob->length);
            }
            drmModeFreePropertyBlob(blob);
        }
        break;
    }
    drmModeFreeObjectProperties(properties);
    return edid;
}

} // namespace

std::optional<HdrStaticMetadata> hdrStaticMetadataFromEdid(std::span<const uint8_t> edid) {
    if (edid.empty()) return std::nullopt;
    // The metadata block belongs to this object, so its numbers are copied into the result before
    // the object goes out of scope.
    const std::unique_ptr<di_info, InfoDeleter> info(di_info_parse_edid(edid.data(), edid.size()));
    if (!info) return std::nullopt;
    const di_hdr_static_metadata* block = di_info_get_hdr_static_metadata(info.get());
    if (!block || !block->type1 || !block->pq) return std::nullopt;
    HdrStaticMetadata metadata;
    // The minimum is not rounded like the other two: 0.05 cd/m2 would become 0.
    metadata.minLuminance = usableLuminance(block->desired_content_min_luminance, kMinLuminanceCap);
    metadata.maxLuminance = std::round(usableLuminance(block->desired_content_max_luminance, kMaxLuminanceCap));
    metadata.maxFrameAverageLuminance =
        std::round(usableLuminance(block->desired_content_max_frame_avg_luminance, kMaxLuminanceCap));
    // A frame average above the peak is lowered to it, so 800 with a peak of 600 becomes 600. A
    // peak of 0 means unknown and must not pull the average down to 0.
    if (metadata.maxLuminance > 0)
        metadata.maxFrameAverageLuminance = std::min(metadata.maxFrameAverageLuminance, metadata.maxLuminance);
    return metadata;
}

std::optional<HdrStaticMetadata> hdrStaticMetadataForOutput(wlr_output* output) {
    if (!output || !wlr_output_is_drm(output)) return std::nullopt;
    // The descriptor is this function's own and has to be closed; the EDID bytes are a copy and
    // outlive it.
    const int fd = wlr_drm_backend_get_non_master_fd(output->backend);
    if (fd < 0) return std::nullopt;
    const std::vector<uint8_t> edid = connectorEdid(fd, wlr_drm_connector_get_id(output));
    close(fd);
    return hdrStaticMetadataFromEdid(edid);
}

} // namespace halvoren
