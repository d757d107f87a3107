#pragma once
// Column arithmetic of the cheatsheet: chord widths and the balancing of
// its sections over columns.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace halvoren {

// Characters of a UTF-8 text: every code point counts one.
size_t cheatsheetChordColumns(std::string_view text);
// Columns the items need when packed in order under a height limit; an item
// always fits into an empty column.
int32_t columnsNeededFor(std::span<const int32_t> heights, int32_t limit);
// The smallest height at which the items fit into the given columns.
int32_t balancedColumnHeight(std::span<const int32_t> heights, int32_t columns);

} // namespace halvoren
