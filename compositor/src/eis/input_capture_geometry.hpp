#pragma once
// The screen as input capture sees it: one capture zone per enabled output
// and the pointer barriers a capture client places on the outer edges of
// the zone set, with the test whether a motion crosses one.

#include <cstdint>
#include <optional>
#include <span>

namespace halvoren {

struct InputCaptureZone {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double scale = 1.0;

    bool operator==(const InputCaptureZone&) const = default;
};

// A horizontal or vertical run of pixels, both end points included.
struct InputCaptureBarrier {
    uint32_t id = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

struct InputCaptureCrossing {
    uint32_t barrier = 0;
    double fraction = 0;
};

// Whether the barrier lies along one zone's edge with nothing of the zone
// set directly beyond any of its pixels.
bool validInputCaptureBarrier(std::span<const InputCaptureZone> zones, const InputCaptureBarrier& barrier);

// The first barrier the motion from (x, y) by (dx, dy) crosses outward.
std::optional<InputCaptureCrossing> inputCaptureCrossing(std::span<const InputCaptureZone> zones,
                                                         std::span<const InputCaptureBarrier> barriers, double x,
                                                         double y, double dx, double dy);

} // namespace halvoren
