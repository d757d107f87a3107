#pragma once
// Small pure parsers of configuration text. Each returns false and leaves its
// output untouched when the text is not acceptable; callers word the message.

#include <array>
#include <cstdint>
#include <string_view>

namespace halvoren {

// Red, green, blue, alpha, each 0 to 1.
using Color = std::array<float, 4>;

struct OutputMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0; // millihertz; 0 when no rate was given
    bool operator==(const OutputMode&) const = default;
};

// "#rrggbb" or "#rrggbbaa", hexadecimal digits of either case.
bool parseColor(std::string_view text, Color& out);

// "<width>x<height>" with an optional "@<hertz>".
bool parseOutputMode(std::string_view text, OutputMode& out);

bool isEnvironmentVariableName(std::string_view name);

} // namespace halvoren
