// Small parsers of configuration text: colours, output modes and environment variable names.

#include "config/value_parsers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvoren {
namespace {

// Turns short configuration strings into colours and output modes and checks variable names, with
// no state and no messages. The two parsers work on locals and write their output only after the
// entire text is accepted, so a caller's default survives a bad value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// from_chars skips no spaces and takes a minus but no plus sign. Comparing with the end rejects
// trailing text, as in "1920px".
bool wholeInt(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

bool parseColor(std::string_view text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    // Seven characters give three rounds and nine give four. In the short form channel 3 fails the
    // test 7 < 7, so alpha keeps its 1.0.
    for (size_t channel = 0; channel * 2 + 1 < text.size(); ++channel) {
        int high = hexDigit(text[1 + channel * 2]);
        int low = hexDigit(text[2 + channel * 2]);
        if (high < 0 || low < 0) return false;
        color[channel] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    out = color;
    return true;
}

bool parseOutputMode(std::string_view text, OutputMode& out) {
    size_t x = text.find('x');
    if (x == std::string_view::npos || x + 1 >= text.size()) return false;
    size_t at = text.find('@', x + 1);
    std::string_view widthText = text.substr(0, x);
    std::string_view heightText = at == std::string_view::npos ? text.substr(x + 1) : text.substr(x + 1, at - x - 1);
    int32_t width = 0;
    int32_t height = 0;
    if (!wholeInt(widthText, width) || !wholeInt(heightText, height)) return false;
    int32_t refresh = 0;
    if (at != std::string_view::npos) {
        std::string_view rateText = text.substr(at + 1);
        if (rateText.empty()) return false;
        double hertz = 0.0;
        const char* end = rateText.data() + rateText.size();
        auto [ptr, ec] = std::from_chars(rateText.data(), end, hertz, std::chars_format::general);
        if (ec != std::errc() || ptr != end || !std::isfinite(hertz)) return false;
        // Finite rates are clamped, not refused, which also keeps the result well inside 32 bits:
        // 59.94 becomes 59940, and 5000 becomes 1000000.
        if (hertz < 0.0) hertz = 0.0;
        if (hertz > 1000.0) hertz = 1000.0;
        refresh = static_cast<int32_t>(std::llround(hertz * 1000.0));
    }
    // Sizes are clamped too, so "0x0" is accepted and gives 1 by 1.
    out.width = std::clamp(width, 1, 16384);
    out.height = std::clamp(height, 1, 16384);
    out.refresh = refresh;
    return true;
}

bool isEnvironmentVariableName(std::string_view name) {
    if (name.empty()) return false;
    if (!asciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name.substr(1))
        if (!asciiLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

} // namespace halvoren
