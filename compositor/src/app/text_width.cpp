// The terminal columns a UTF-8 text takes, by the width of each character.

#include "app/text_width.hpp"

#include <cstdint>

namespace halvoren {
namespace {

// Adds up columns by decoding one UTF-8 sequence at a time and looking its code point up in two
// range tables, zero width first, then wide. Bytes that form no sequence count singly, so each
// turn of the loop moves forward by at least one byte and ends on any input.
struct Range {
    char32_t first, last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool inRanges(char32_t c, const Range* begin, const Range* end) {
    for (auto* r = begin; r != end; ++r)
        if (c >= r->first && c <= r->last) return true;
    return false;
}

} // namespace

size_t displayColumns(std::string_view text) {
    size_t columns = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = uint8_t(text[i]);
        // The high bits of the lead byte give the length; 0 marks a stray continuation byte or a
        // byte that cannot lead.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            ++columns;
            ++i;
            continue;
        }
        // The mask drops the length marker. For E4 B8 AD, 0x7F >> 3 is 0x0F, which leaves 4, and
        // the three bytes combine to 0x4E2D, a wide character.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            uint8_t b = uint8_t(text[i + k]);
            if ((b & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (b & 0x3F);
        }
        // Only the lead byte is skipped, so a good character inside the broken stretch is still
        // decoded.
        if (!valid) {
            ++columns;
            ++i;
            continue;
        }
        i += length;
        if (inRanges(c, std::begin(kZeroWidth), std::end(kZeroWidth))) continue;
        columns += inRanges(c, std::begin(kWide), std::end(kWide)) ? 2 : 1;
    }
    return columns;
}

} // namespace halvoren
