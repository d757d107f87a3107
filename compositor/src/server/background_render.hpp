#pragma once
// How often a window rendered off screen gets its frame callbacks.

#include <cstdint>

namespace halvoren {

// The frame time of an output refreshing at `refreshMhz` millihertz, rounded
// to the nearest millisecond and at least 1; 16 ms without a refresh rate.
constexpr uint32_t backgroundRenderIntervalMs(int32_t refreshMhz) {
    if (refreshMhz <= 0) return 16;
    const int64_t rate = refreshMhz;
    const int64_t ms = (rate / 2 + 1000000) / rate;
    return ms < 1 ? 1 : static_cast<uint32_t>(ms);
}

} // namespace halvoren
