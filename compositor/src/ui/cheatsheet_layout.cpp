// The cheatsheet's text: its rows as sections of markup lines, fitted into columns within the panel's room.

#include "ui/cheatsheet_layout.hpp"

#include <algorithm>
#include <cmath>
#include <format>
#include <optional>

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "keybinds/cheatsheet_columns.hpp"
#include "keybinds/cheatsheet_groups.hpp"
#include "keybinds/cheatsheet_rows.hpp"

namespace halvoren {
namespace {

// Turns keybind rows into numbered sections of markup lines and finds a font size and column count
// at which they fit the panel. Lines with the same block number form a section, and that number is
// what later keeps a section whole when columns are filled. Fitting renders real images for one
// combination after another and measures them, so it also has to release the images of the
// attempts it rejects. The images of the returned attempt pass to the caller.
constexpr float kKeyCapMix = 0.09f;
constexpr int32_t kMaxColumns = 4;
constexpr int32_t kColumnTextWidth = 600;

// Counts display columns, not bytes, so the result can be used as padding width in a monospace
// font.
uint64_t chordWidthOf(const std::vector<const CheatsheetRow*>& rows) {
    uint64_t width = 0;
    for (const CheatsheetRow* row : rows) width = std::max<uint64_t>(width, cheatsheetChordColumns(row->chord));
    return width;
}

void appendRows(std::vector<DisplayLine>& lines, const std::vector<const CheatsheetRow*>& rows, int32_t block,
                uint64_t width, const CheatsheetPalette& palette) {
    for (const CheatsheetRow* row : rows) lines.push_back(bindLine(row->chord, row->label, block, width, palette));
}

// A spawn row under "Apps" names its program and arguments.
std::string appLabel(const CheatsheetRow& row) {
    // The mark is returned unchanged because bindLine() compares the label with it to choose the
    // muted colour.
    if (row.label == kDittoMark) return row.label;
    std::string label = row.programArgs.empty() ? row.program : row.program + " " + row.programArgs;
    // Cut before the submap is added, so that a long command line cannot push the arrow and its
    // target out of the label.
    cutCheatsheetLabel(label);
    if (!row.enterSubmap.empty()) label += " → " + row.enterSubmap;
    return label;
}

struct SubSection {
    std::string title;
    std::vector<const CheatsheetRow*> rows;
};

// Splits the spawn rows by program. `block` is a reference because extra sections may be opened
// here, and the caller must continue numbering after them.
void appendApps(std::vector<DisplayLine>& lines, int32_t& block, const std::vector<const CheatsheetRow*>& rows,
                uint64_t width, const CheatsheetPalette& palette) {
    std::vector<std::string> programs;
    for (const CheatsheetRow* row : rows)
        if (std::ranges::find(programs, row->program) == programs.end()) programs.push_back(row->program);
    // Held back until the plain rows are written: a section opened in between would put the
    // remaining plain rows under its header.
    std::vector<SubSection> kept;
    for (const std::string& program : programs) {
        std::vector<const CheatsheetRow*> members;
        for (const CheatsheetRow* row : rows)
            if (row->program == program) members.push_back(row);
        const auto named =
            std::ranges::count_if(members, [](const CheatsheetRow* r) { return r->label != kDittoMark; });
        const bool withArgs =
            std::ranges::any_of(members, [](const CheatsheetRow* r) { return !r->programArgs.empty(); });
        // A program gets its own section when more than one of its rows has a real label and at
        // least one has arguments. Two rows of which one is a ditto count as one, and stay
        // directly under "Apps".
        if (named > 1 && withArgs) {
            std::string title = program;
            if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
                title[0] = static_cast<char>(title[0] - 'a' + 'A');
            kept.push_back({std::move(title), std::move(members)});
            continue;
        }
        for (const CheatsheetRow* row : members)
            lines.push_back(bindLine(row->chord, appLabel(*row), block, width, palette));
    }
    for (const SubSection& section : kept) {
        // These rows use their ordinary label, as the header already names the program. They share
        // the chord width of the whole group, so labels line up across its sections.
        pushHeader(lines, ++block, section.title, palette);
        appendRows(lines, section.rows, block, width, palette);
    }
}

// Consecutive lines of one section form a block; its height is its line count.
std::vector<int32_t> blockHeights(const std::vector<DisplayLine>& lines) {
    std::vector<int32_t> heights;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || lines[i].block != lines[i - 1].block)
            heights.push_back(1);
        else
            ++heights.back();
    }
    return heights;
}

void dropImages(std::vector<TextBufferResult>& images) {
    for (const TextBufferResult& image : images) wlr_buffer_drop(image.buffer);
    images.clear();
}

CheatsheetColumns attempt(const std::vector<DisplayLine>& lines, int fontSize, int32_t columns,
                          const ColumnRenderer& render) {
    // `columns` records the number asked for; there may be fewer images when there are not enough
    // sections.
    CheatsheetColumns result{.fontSize = fontSize, .columns = columns};
    for (const std::string& text : cheatsheetColumnTexts(lines, columns)) {
        TextBufferResult image = render(text, fontSize);
        // The gap is counted between images only: three of 300 make 900 + 2 * 32 = 964.
        if (!result.images.empty()) result.width += kCheatsheetColumnGap;
        result.width += image.width;
        result.tallest = std::max(result.tallest, image.height);
        result.images.push_back(image);
    }
    return result;
}

} // namespace

CheatsheetPalette makeCheatsheetPalette(const CheatsheetColours& c) {
    std::array<float, 4> keyCap{};
    for (size_t i = 0; i < 3; ++i) keyCap[i] = std::lerp(c.background[i], c.textPrimary[i], kKeyCapMix);
    keyCap[3] = 1.0f;
    // Filled by position, so the order must follow the fields of CheatsheetPalette; all are
    // strings, and a swap would still build.
    return {rgbaHex(c.textPrimary),     rgbaHex(c.textMuted), rgbaHex(c.accentPrimary),
            rgbaHex(c.accentSecondary), rgbaHex(c.warning),   rgbaHex(keyCap)};
}

DisplayLine bindLine(const std::string& chord, const std::string& label, int32_t block, uint64_t chordWidth,
                     const CheatsheetPalette& palette) {
    const bool dim = label == kDittoMark;
    const uint64_t width = cheatsheetChordColumns(chord);
    // A chord of 7 columns in a section of width 11 gets 4 spaces. The comparison comes first
    // because the subtraction is unsigned and would wrap for a chord wider than the section. The
    // spaces stand outside the key's span, so its background ends with the chord.
    const std::string padding(width < chordWidth ? chordWidth - width : 0, ' ');
    return {block, std::format("<span background='{}' foreground='{}'> {} </span>{}  <span foreground='{}'>{}</span>",
                               palette.keyBackground, palette.accentPrimary, escapeMarkup(chord), padding,
                               dim ? palette.textMuted : palette.textPrimary, escapeMarkup(label))};
}

void pushHeader(std::vector<DisplayLine>& lines, int32_t block, std::string_view title,
                const CheatsheetPalette& palette) {
    // The blank line carries the block number of the header that follows, so it moves to the next
    // column together with its section.
    if (!lines.empty()) lines.push_back({block, {}});
    lines.push_back({block, std::format("<span foreground='{}' weight='bold'>{}</span>", palette.accentSecondary,
                                        escapeMarkup(title))});
}

std::vector<DisplayLine> buildDisplayLines(const std::vector<CheatsheetRow>& rows,
                                           const std::vector<std::string>& submaps, const CheatsheetPalette& palette) {
    std::vector<DisplayLine> lines;
    int32_t block = 0;
    // The first pass takes rows outside any submap. Each section gets a new block number before
    // its header is written, so numbering starts at 1 and empty groups use none.
    for (Group group : fixedGroupOrder()) {
        std::vector<const CheatsheetRow*> members;
        for (const CheatsheetRow& row : rows)
            if (row.submap.empty() && groupForAction(row.action) == group) members.push_back(&row);
        if (members.empty()) continue;
        pushHeader(lines, ++block, groupTitle(group), palette);
        const uint64_t width = chordWidthOf(members);
        if (group == Group::Apps)
            appendApps(lines, block, members, width, palette);
        else
            appendRows(lines, members, block, width, palette);
    }
    // A row whose submap is not in `submaps` gets no line, so the caller's list has to be
    // complete.
    for (const std::string& submap : submaps) {
        std::vector<const CheatsheetRow*> members;
        for (const CheatsheetRow& row : rows)
            if (row.submap == submap) members.push_back(&row);
        if (members.empty()) continue;
        pushHeader(lines, ++block, "Submap: " + submap, palette);
        appendRows(lines, members, block, chordWidthOf(members), palette);
    }
    return lines;
}

std::vector<std::string> cheatsheetColumnTexts(const std::vector<DisplayLine>& lines, int32_t columns) {
    const std::vector<int32_t> heights = blockHeights(lines);
    const int32_t limit = balancedColumnHeight(heights, columns);
    std::vector<std::string> texts;
    int32_t used = 0;
    size_t line = 0;
    for (int32_t height : heights) {
        // Sections fill a column until the next one would pass the limit. Heights 5, 4, 3 with
        // limit 7 give 5 | 4 + 3. A section taller than the limit stays whole and makes its column
        // taller.
        if (texts.empty() || (used > 0 && used + height > limit)) {
            texts.emplace_back();
            used = 0;
        }
        used += height;
        for (int32_t i = 0; i < height; ++i, ++line) {
            std::string& text = texts.back();
            // A separator that opens a column leaves the text empty, so no newline follows it and
            // the header lands on the first line. It still counts towards the section's height.
            if (!text.empty()) text += '\n';
            text += lines[line].markup;
        }
    }
    return texts;
}

CheatsheetColumns fitCheatsheetColumns(const std::vector<DisplayLine>& lines, int32_t headerHeight, int32_t maxWidth,
                                       int32_t maxHeight, const ColumnRenderer& render) {
    // The last attempt that was too tall but is still usable. Its images are alive until the next
    // attempt either replaces it or proves too wide.
    std::optional<CheatsheetColumns> previous;
    CheatsheetColumns current;
    for (int fontSize : kFontSizes) {
        for (int32_t columns = 1; columns <= kMaxColumns; ++columns) {
            current = attempt(lines, fontSize, columns, render);
            if (previous) {
                // The first attempt of all skips this check, having nothing to fall back on, so
                // its width may exceed the maximum. Later ones that are too wide are released, and
                // the previous one is restored; more columns at this size are not tried.
                if (current.width > maxWidth) {
                    dropImages(current.images);
                    current = std::move(*previous);
                    previous.reset();
                    break;
                }
                dropImages(previous->images);
                previous.reset();
            }
            // No older attempt is held at this point, so returning leaks no images. The sum is
            // 64-bit so that it cannot overflow. With header 140 and limit 900, a column height of
            // 800 fails (940) and 720 passes (860).
            if (int64_t(headerHeight) + current.tallest <= maxHeight) return current;
            if (columns < kMaxColumns) previous = std::move(current);
        }
        // At the smallest size the last attempt kept is returned even though it is too tall.
        if (fontSize == kFontSizes[std::size(kFontSizes) - 1]) return current;
        // Carried over to the next size: if one column there is already too wide, this result is
        // restored.
        previous = std::move(current);
    }
    return current;
}

CheatsheetColumns fitCheatsheetColumns(const std::vector<DisplayLine>& lines, double scale, int32_t headerHeight,
                                       int32_t maxWidth, int32_t maxHeight) {
    // The font must be monospace, since bindLine() aligns the labels with spaces.
    return fitCheatsheetColumns(lines, headerHeight, maxWidth, maxHeight, [scale](const std::string& markup, int size) {
        return renderTextBuffer({.markup = markup,
                                 .font = std::format("monospace {}", size),
                                 .width = kColumnTextWidth,
                                 .padding = 0,
                                 .scale = scale});
    });
}

} // namespace halvoren
