// Conversions of sRGB-encoded colours to and from OKLab.

#include "animation/oklab.hpp"

#include <algorithm>
#include <cmath>

namespace halvoren {

float clampUnit(float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }

float srgbToLinear(float encoded) {
    const float c = clampUnit(encoded);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float linear) {
    const float c = clampUnit(linear);
    const float encoded = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return clampUnit(encoded);
}

OklabColor srgbToOklab(const SrgbColor& rgb) {
    const float r = srgbToLinear(rgb[0]);
    const float g = srgbToLinear(rgb[1]);
    const float b = srgbToLinear(rgb[2]);

    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);

    return {
        0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
        1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
        0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s,
    };
}

SrgbColor oklabToSrgb(const OklabColor& lab) {
    const float l1 = lab[0] + 0.3963377774f * lab[1] + 0.2158037573f * lab[2];
    const float m1 = lab[0] - 0.1055613458f * lab[1] - 0.0638541728f * lab[2];
    const float s1 = lab[0] - 0.0894841775f * lab[1] - 1.2914855480f * lab[2];
    const float l = l1 * l1 * l1;
    const float m = m1 * m1 * m1;
    const float s = s1 * s1 * s1;

    return {
        linearToSrgb(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s),
        linearToSrgb(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s),
        linearToSrgb(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s),
    };
}

} // namespace halvoren
