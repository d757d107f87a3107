// The cheatsheet's sections, lines and columns, and the search for the font
// size and column count that fit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "keybinds/cheatsheet_rows.hpp"
#include "ui/cheatsheet_layout.hpp"

using namespace halvoren;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The colours are role names, so the expected markup shows which role coloured a span; they reach
// the markup unchanged.
const CheatsheetPalette kPalette{"#PRIMARY", "#MUTED", "#ACCENT1", "#ACCENT2", "#WARN", "#KEYCAP"};

CheatsheetRow row(std::string chord, std::string label, KeybindAction action, std::string submap = {}) {
    CheatsheetRow r;
    r.chord = std::move(chord);
    r.label = std::move(label);
    r.action = action;
    r.submap = std::move(submap);
    return r;
}

CheatsheetRow spawnRow(std::string chord, std::string program, std::string args, std::string label = {}) {
    CheatsheetRow r = row(std::move(chord), {}, KeybindAction::Spawn);
    // An explicit label wins, then the arguments, then the program. It is chosen before the moves
    // below empty those strings.
    r.label = label.empty() ? (args.empty() ? program : args) : label;
    r.program = std::move(program);
    r.programArgs = std::move(args);
    return r;
}

// Has to match the header markup of buildDisplayLines character for character, as tests compare
// whole lines; the title must be passed already escaped.
std::string header(const std::string& title) {
    return "<span foreground='#ACCENT2' weight='bold'>" + title + "</span>";
}

std::vector<std::string> markups(const std::vector<DisplayLine>& lines) {
    std::vector<std::string> out;
    for (const DisplayLine& line : lines) out.push_back(line.markup);
    return out;
}

// The label part of a binding line.
std::string labelOf(const DisplayLine& line) {
    // Meant for binding lines: the last '> ends the label's opening tag, and the 7 characters
    // dropped at the end are the closing span tag.
    const auto start = line.markup.rfind("'>") + 2;
    return line.markup.substr(start, line.markup.size() - start - 7);
}

TEST(CheatsheetLines, GroupsWithoutRowsGetNoHeaderAndLaterSectionsABlankLine) {
    // The rows are given in the opposite order to the expected groups, so the order comes from the
    // action. Five lines result: header, row, blank, header, row; the blank already carries the
    // block number of the section it precedes.
    const std::vector<CheatsheetRow> rows = {row("Mod+Escape", "session-quit", KeybindAction::SessionQuit),
                                             row("Mod+H", "window-focus-left", KeybindAction::WindowFocusLeft)};
    const auto lines = buildDisplayLines(rows, {}, kPalette);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (DisplayLine{1, header("Focus")}));
    EXPECT_EQ(lines[1].block, 1);
    EXPECT_EQ(lines[2], (DisplayLine{2, ""}));
    EXPECT_EQ(lines[3], (DisplayLine{2, header("System")}));
    EXPECT_THAT(lines[4].markup, HasSubstr("session-quit"));
    EXPECT_TRUE(buildDisplayLines({}, {}, kPalette).empty());
}

TEST(CheatsheetLines, ChordsArePaddedToTheSectionsWidestInCodePoints) {
    // The widest chord has 14 code points, so Mod+H with 5 gets 9 spaces after its key cap, then
    // the two that separate chord and label. Counted in bytes, the arrow chord would get 7 instead
    // of 9.
    const std::vector<CheatsheetRow> rows = {row("Mod+H", "a", KeybindAction::WindowFocusLeft),
                                             row("Mod+Shift+Left", "b", KeybindAction::WindowFocusLeft),
                                             row("Mod+←", "″", KeybindAction::WindowFocusLeft)};
    const auto lines = buildDisplayLines(rows, {}, kPalette);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].markup, "<span background='#KEYCAP' foreground='#ACCENT1'> Mod+H </span>" + std::string(9, ' ') +
                                   "  <span foreground='#PRIMARY'>a</span>");
    EXPECT_THAT(lines[2].markup, HasSubstr("Left </span>  <span"));
    // Five code points in seven bytes; the ditto mark is dimmed.
    EXPECT_THAT(lines[3].markup, HasSubstr("Mod+← </span>" + std::string(9, ' ') + "  <span foreground='#MUTED'>″"));
}

TEST(CheatsheetLines, MarkupCharactersAreEscaped) {
    const std::vector<CheatsheetRow> rows = {row("Mod+<", "a&b", KeybindAction::WindowMoveUp),
                                             row("Mod+X", "x", KeybindAction::WindowFocusLeft, "r<&>")};
    const auto lines = buildDisplayLines(rows, {"r<&>"}, kPalette);
    EXPECT_THAT(markups(lines), testing::Contains(header("Move &amp; size")));
    EXPECT_THAT(markups(lines), testing::Contains(header("Submap: r&lt;&amp;&gt;")));
    EXPECT_THAT(lines[1].markup, HasSubstr("Mod+&lt; </span>"));
    EXPECT_THAT(lines[1].markup, HasSubstr(">a&amp;b</span>"));
}

TEST(CheatsheetLines, AppsAreLabelledByProgramAndSplitIntoSubSections) {
    struct Case {
        const char* name;
        std::vector<CheatsheetRow> rows;
        std::vector<std::string> expected; // headers as "#Title", labels as they are, blanks as ""
    };
    // A label puts the program in front of its arguments. Here foot gets a sub-section once it is
    // bound both alone and with arguments, while a ditto of the same command stays under Apps;
    // that header remains even when no binding is left directly below it.
    const Case cases[] = {
        {"one binding with arguments", {spawnRow("Mod+Return", "foot", "-e htop")}, {"#Apps", "foot -e htop"}},
        {"same program twice, the second a ditto",
         {spawnRow("Mod+Return", "foot", "-e htop"), spawnRow("Mod+KP_Enter", "foot", "-e htop", "″")},
         {"#Apps", "foot -e htop", "″"}},
        {"two bindings of one program, one with arguments",
         {spawnRow("Mod+Return", "foot", ""), spawnRow("Mod+E", "foot", "-e htop"), spawnRow("Mod+B", "firefox", "")},
         {"#Apps", "firefox", "", "#Foot", "foot", "-e htop"}},
        {"every program a sub-section",
         {spawnRow("Mod+Return", "foot", ""), spawnRow("Mod+E", "foot", "-e htop")},
         {"#Apps", "", "#Foot", "foot", "-e htop"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        for (const DisplayLine& line : buildDisplayLines(c.rows, {}, kPalette)) {
            // Headers are recognised by their bold weight, and the title is what lies between the
            // first > and the last <.
            if (line.markup.empty())
                seen.push_back("");
            else if (line.markup.find("weight='bold'") != std::string::npos)
                seen.push_back("#" + line.markup.substr(line.markup.find('>') + 1,
                                                        line.markup.rfind('<') - line.markup.find('>') - 1));
            else
                seen.push_back(labelOf(line));
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(CheatsheetLines, LongAppLabelsAreCutBeforeTheSubmapTheyEnter) {
    CheatsheetRow r = spawnRow("Mod+A", "prog", std::string(35, 'x'));
    r.enterSubmap = "resize";
    const auto lines = buildDisplayLines({r}, {}, kPalette);
    ASSERT_EQ(lines.size(), 2u);
    // Of the 40 characters of program and arguments, 5 + 27 = 32 remain before the ellipsis; the
    // submap suffix comes after the cut and stays whole.
    EXPECT_EQ(labelOf(lines[1]), "prog " + std::string(27, 'x') + "… → resize");
    // A cut inside a multi-byte character keeps the text valid.
    CheatsheetRow wide = spawnRow("Mod+B", "prog", std::string(26, 'x') + "ééé");
    // 31 bytes precede the first two-byte é, so keeping 32 as above would split it; the character
    // is dropped whole instead.
    EXPECT_EQ(labelOf(buildDisplayLines({wide}, {}, kPalette)[1]), "prog " + std::string(26, 'x') + "…");
}

TEST(CheatsheetLines, SubmapRowsComeAfterTheGroupsWithTheirOwnWidth) {
    // The two submap rows have actions of different groups, yet share one header and keep their
    // input order.
    const std::vector<CheatsheetRow> rows = {
        row("Mod+H", "window-focus-left", KeybindAction::WindowFocusLeft, "resize"),
        row("Mod+Shift+Left", "window-focus-left", KeybindAction::WindowFocusLeft),
        row("L", "window-move-right", KeybindAction::WindowMoveRight, "resize"),
    };
    const auto lines = buildDisplayLines(rows, {"resize"}, kPalette);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].markup, header("Focus"));
    EXPECT_EQ(lines[3].markup, header("Submap: resize"));
    EXPECT_EQ(lines[3].block, 2);
    EXPECT_THAT(lines[4].markup, HasSubstr("Mod+H </span>  <span"));
    // The submap's widest chord is Mod+H with 5, so L gets 4 padding spaces and the 2 separating
    // ones; the 14 of the Focus section does not count here.
    EXPECT_THAT(lines[5].markup, HasSubstr("> L </span>      <span"));
}

std::vector<DisplayLine> blocks(std::initializer_list<int> heights) {
    std::vector<DisplayLine> lines;
    int32_t block = 0;
    for (int height : heights) {
        ++block;
        for (int i = 0; i < height; ++i)
            lines.push_back({block, i == 0 && block > 1 ? "" : std::to_string(block) + "." + std::to_string(i)});
    }
    return lines;
}

int lineCount(const std::string& text) { return static_cast<int>(std::ranges::count(text, '\n')) + 1; }

TEST(CheatsheetColumnTexts, SectionsAreBalancedAndNeverSplit) {
    const auto lines = blocks({6, 9, 4, 7});
    // 6 + 9 and 4 + 7 give 15 and 11 lines, closer than 6 and 20 or 19 and 7; the second column
    // then drops its leading blank, which leaves 10.
    auto two = cheatsheetColumnTexts(lines, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(lineCount(two[0]), 6 + 9); // the second block's blank line is an empty line
    // A column never begins with an empty line.
    EXPECT_EQ(two[1].rfind("3.1", 0), 0u) << two[1];
    EXPECT_EQ(lineCount(two[1]), 3 + 7);
    auto three = cheatsheetColumnTexts(lines, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].rfind("1.0", 0), 0u);
    EXPECT_EQ(three[1].rfind("2.1", 0), 0u);
    EXPECT_EQ(three[2].rfind("3.1", 0), 0u);
    EXPECT_EQ(lineCount(three[2]), 3 + 7);
    EXPECT_EQ(cheatsheetColumnTexts(lines, 1).size(), 1u);
}

// A stand-in renderer: 10 points wide per character column of a line at
// the font size, 2 per point high per line.
struct FakeRenderer {
    TextBufferResult operator()(const std::string& text, int size) const {
        return {nullptr, 10 * size, 2 * size * lineCount(text)};
    }
};

TEST(CheatsheetColumnFit, TakesTheFirstAttemptThatFits) {
    const auto lines = blocks({10, 10, 10, 10});
    struct Case {
        const char* name;
        int32_t maxWidth, maxHeight;
        int fontSize, columns;
    };
    // At 11 points one column needs 100 + 880 in height, and two are 2 * 110 + 32 = 252 wide. In
    // the last case two columns at 9 points would be 2 * 90 + 32 = 212 wide, over 200, so one
    // column stays although it is too high.
    const Case cases[] = {
        {"no limits", INT32_MAX, INT32_MAX, 11, 1},
        // 40 lines at 11 points are 880 high, 20 lines 440.
        {"two columns fit the height", INT32_MAX, 100 + 440, 11, 2},
        // Two columns are 252 wide: too wide, so one column at 10 points.
        {"too wide ends the font size", 200, 100 + 800, 10, 1},
        {"nothing fits: nine points in four columns", INT32_MAX, 100, 9, 4},
        {"nothing fits and too wide: the attempt before", 200, 100, 9, 1},
    };
    for (const Case& c : cases) {
        const FakeRenderer fake;
        // The 100 is height used up besides the columns: a limit of 540 leaves 440, which 20 lines
        // at 11 points fill exactly, so a limit that is just reached still fits.
        const CheatsheetColumns fit = fitCheatsheetColumns(lines, 100, c.maxWidth, c.maxHeight, fake);
        EXPECT_EQ(fit.fontSize, c.fontSize) << c.name;
        EXPECT_EQ(fit.columns, c.columns) << c.name;
        EXPECT_EQ(static_cast<int32_t>(fit.images.size()), c.columns) << c.name;
        EXPECT_EQ(fit.width, c.columns * 10 * c.fontSize + (c.columns - 1) * 32) << c.name;
    }
}

TEST(CheatsheetPaletteTest, KeyCapsMixTheBackgroundTowardsTheText) {
    const CheatsheetPalette palette = makeCheatsheetPalette(
        {{1, 1, 1, 0.5f}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0.2f}});
    // 0.09 of the way from black to white is 23 of 255; alpha is always opaque.
    EXPECT_EQ(palette.keyBackground, "#171717FF");
    // Half alpha is 127.5 of 255 and rounds up to 128, 80 in hexadecimal.
    EXPECT_EQ(palette.textPrimary, "#FFFFFF80");
    EXPECT_EQ(palette.warning, "#0000FFFF");
}

} // namespace
