#pragma once
// What the rules ask of the blur behind a surface or a title bar.

#include <optional>

namespace halvoren {

struct SurfaceBlurOptions {
    float ignoreAlpha = 0.0f;
    bool enabled = false;
    bool allowed = true;
    std::optional<bool> optimized;
};

} // namespace halvoren
