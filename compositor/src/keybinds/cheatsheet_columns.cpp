// Column arithmetic of the cheatsheet: chord widths and balancing its sections over columns.

#include "keybinds/cheatsheet_columns.hpp"

#include <algorithm>

namespace halvoren {

size_t cheatsheetChordColumns(std::string_view text) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped: "Ctrl+←" has 8 bytes but counts 6.
    return static_cast<size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int32_t columnsNeededFor(std::span<const int32_t> heights, int32_t limit) {
    int32_t columns = 1;
    int64_t used = 0;
    for (int32_t height : heights) {
        // Testing used > 0 lets an oversized item stay in an empty column. Heights 5, 4, 3 under
        // limit 7 need two columns: 5, then 4 + 3.
        if (used > 0 && used + height > limit) {
            ++columns;
            used = height;
        } else {
            used += height;
        }
    }
    return columns;
}

int32_t balancedColumnHeight(std::span<const int32_t> heights, int32_t columns) {
    if (heights.empty()) return 0;
    columns = std::max(columns, 1);
    // Binary search between the tallest item and the sum, which fits one column. Heights 5, 4, 3
    // in two columns: 5..12 tries 8 (fits), 6 (needs three), 7 (fits), giving 7.
    int64_t lower = std::max(0, std::ranges::max(heights));
    int64_t upper = 0;
    for (int32_t height : heights) upper += height;
    upper = std::max(upper, lower);
    while (lower < upper) {
        int64_t middle = lower + (upper - lower) / 2;
        if (columnsNeededFor(heights, static_cast<int32_t>(std::min<int64_t>(middle, INT32_MAX))) > columns)
            lower = middle + 1;
        else
            upper = middle;
    }
    return static_cast<int32_t>(std::min<int64_t>(lower, INT32_MAX));
}

} // namespace halvoren
