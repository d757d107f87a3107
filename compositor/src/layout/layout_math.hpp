#pragma once
// Integer arithmetic of the layouts: rounding halves away from zero and
// saturating to the 32-bit range, so degenerate sizes never overflow.

#include <cmath>
#include <cstdint>
#include <limits>

namespace halvoren::layout_math {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

constexpr int32_t saturate(int64_t value) {
    if (value > kIntMax) return kIntMax;
    if (value < kIntMin) return kIntMin;
    return static_cast<int32_t>(value);
}

// Nearest integer, halves away from zero; NaN gives 0.
inline int32_t roundToInt(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    if (rounded >= static_cast<double>(kIntMax)) return kIntMax;
    if (rounded <= static_cast<double>(kIntMin)) return kIntMin;
    return static_cast<int32_t>(rounded);
}

// The same in 64 bits, for running sums along a strip.
inline int64_t roundToInt64(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    constexpr double kLimit = 9.0e18;
    if (rounded >= kLimit) return static_cast<int64_t>(kLimit);
    if (rounded <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(rounded);
}

} // namespace halvoren::layout_math
