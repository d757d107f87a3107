#pragma once
// sRGB-encoded colours to and from the OKLab space, in single precision.

#include <array>

namespace halvoren {

using OklabColor = std::array<float, 3>; // L, a, b
using SrgbColor = std::array<float, 3>;  // sRGB-encoded red, green, blue

// Channels are clamped into [0, 1] before they are linearised.
OklabColor srgbToOklab(const SrgbColor& rgb);
// Channels are clamped into [0, 1] in linear light and again after encoding.
SrgbColor oklabToSrgb(const OklabColor& lab);

// v clamped into [0, 1]; NaN is 0.
float clampUnit(float v);

float srgbToLinear(float encoded);
float linearToSrgb(float linear);

} // namespace halvoren
