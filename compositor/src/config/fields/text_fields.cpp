// The texts the schema and the warnings show: colours as "#rrggbbaa" and quoted lists of names.

#include "config/fields/leaf_fields.hpp"

#include <cmath>
#include <format>

#include "app/text_format.hpp"

namespace halvoren::registry {

// Turns config values into the text shown for them. formatColor takes a NaN channel as 0, clamps
// the others to 0..1 and writes each as two hex digits, so 0.5 gives 127.5, rounds to 128 and
// prints as "80".
std::string formatColor(const Color& color) {
    std::string out = "#";
    for (float channel : color) {
        float clamped = std::isnan(channel) ? 0.0f : std::min(1.0f, std::max(0.0f, channel));
        out += formatText("{:02x}", static_cast<unsigned>(std::lround(clamped * 255.0f)));
    }
    return out;
}

// The separator depends on the length of the list: two names give "a" or "b", three give "a", "b",
// or "c". An empty list gives an empty string.
std::string quotedList(const std::vector<std::string_view>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() == 2)
                out += " or ";
            else if (i + 1 == names.size())
                out += ", or ";
            else
                out += ", ";
        }
        out += '"';
        out += names[i];
        out += '"';
    }
    return out;
}

} // namespace halvoren::registry
