#pragma once
// The keybinding cheatsheet's text: the rows turned into sections of pango
// markup lines, and those lines fitted into columns within the space the
// panel may take.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text_buffer.hpp"

namespace halvoren {

// The gap between the cheatsheet's columns.
inline constexpr int32_t kCheatsheetColumnGap = 32;

struct CheatsheetRow;

// Colour texts (rgbaHex) the cheatsheet is drawn with.
struct CheatsheetPalette {
    std::string textPrimary;
    std::string textMuted;
    std::string accentPrimary;
    std::string accentSecondary;
    std::string warning;
    std::string keyBackground;
};

struct CheatsheetColours {
    std::array<float, 4> textPrimary;
    std::array<float, 4> textMuted;
    std::array<float, 4> accentPrimary;
    std::array<float, 4> accentSecondary;
    std::array<float, 4> warning;
    std::array<float, 4> background;
};

// The key caps are the background moved 9% towards the text colour, opaque.
CheatsheetPalette makeCheatsheetPalette(const CheatsheetColours& colours);

// One line of the cheatsheet; `block` numbers its section from 1, and a
// blank separator carries empty markup.
struct DisplayLine {
    int32_t block = 0;
    std::string markup;
    bool operator==(const DisplayLine&) const = default;
};

// Body font sizes in points, tried in this order.
inline constexpr int kFontSizes[] = {11, 10, 9};

DisplayLine bindLine(const std::string& chord, const std::string& label, int32_t block, uint64_t chordWidth,
                     const CheatsheetPalette& palette);
// A header, after a blank line unless it is the first line.
void pushHeader(std::vector<DisplayLine>& lines, int32_t block, std::string_view title,
                const CheatsheetPalette& palette);
// The group sections in display order, then one section per submap name.
std::vector<DisplayLine> buildDisplayLines(const std::vector<CheatsheetRow>& rows,
                                           const std::vector<std::string>& submaps, const CheatsheetPalette& palette);

// The texts of the columns when the lines' sections go into `columns`
// columns of balanced height; a section is never split.
std::vector<std::string> cheatsheetColumnTexts(const std::vector<DisplayLine>& lines, int32_t columns);

struct CheatsheetColumns {
    std::vector<TextBufferResult> images; // owned by the caller
    int32_t tallest = 0;
    int32_t width = 0;
    int fontSize = 0;
    int32_t columns = 0;
};

// Renders one column text at a font size in points.
using ColumnRenderer = std::function<TextBufferResult(const std::string& markup, int fontSize)>;

// The first font size and column count whose height fits under maxHeight
// (headerHeight included) while no wider than maxWidth.
CheatsheetColumns fitCheatsheetColumns(const std::vector<DisplayLine>& lines, int32_t headerHeight, int32_t maxWidth,
                                       int32_t maxHeight, const ColumnRenderer& render);
// The same with column images rendered by renderTextBuffer at this scale.
CheatsheetColumns fitCheatsheetColumns(const std::vector<DisplayLine>& lines, double scale, int32_t headerHeight,
                                       int32_t maxWidth, int32_t maxHeight);

} // namespace halvoren
