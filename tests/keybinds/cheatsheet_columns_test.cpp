/*
 * Checks the layout arithmetic behind the keybind cheatsheet. Text width is counted in code
 * points, sections are packed greedily in order into columns of a given height, and the balanced
 * height is the smallest one that fits a requested column count. The last test feeds that height
 * back into the packer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "keybinds/cheatsheet_columns.hpp"

using namespace halvoren;

TEST(CheatsheetColumns, ChordWidthCountsCodePoints) {
    EXPECT_EQ(cheatsheetChordColumns("Mod+1…9"), 7u);
    EXPECT_EQ(cheatsheetChordColumns("Mod+←"), 5u);
    EXPECT_EQ(cheatsheetChordColumns("Mod+Shift+Q"), 11u);
    EXPECT_EQ(cheatsheetChordColumns(""), 0u);
}

TEST(CheatsheetColumns, GreedyPacking) {
    using V = std::vector<int32_t>;
    EXPECT_EQ(columnsNeededFor(V{5, 1, 1, 1}, 5), 2);
    EXPECT_EQ(columnsNeededFor(V{7}, 5), 1);
    EXPECT_EQ(columnsNeededFor(V{}, 5), 1);
    // The zero-height section does not use up the column, so the oversized 10 still goes into it.
    EXPECT_EQ(columnsNeededFor(V{0, 10}, 5), 1);
    EXPECT_EQ(columnsNeededFor(V{3, 3, 3}, 3), 3);
    EXPECT_EQ(columnsNeededFor(V{3, 3, 3}, 6), 2);
    EXPECT_EQ(columnsNeededFor(V{10, 10}, 5), 2);
}

TEST(CheatsheetColumns, BalancedHeight) {
    using V = std::vector<int32_t>;
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, 1), 9);
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, 2), 6);
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, 3), 3);
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, 7), 3);
    EXPECT_EQ(balancedColumnHeight(V{5, 1, 1, 1}, 2), 5);
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, 0), 9);
    EXPECT_EQ(balancedColumnHeight(V{3, 3, 3}, -2), 9);
    EXPECT_EQ(balancedColumnHeight(V{}, 3), 0);
}

// Sections of a cheatsheet (title line plus rows) laid into as many columns
// as the width allows: the balanced height packs them into that many.
TEST(CheatsheetColumns, SectionsFillTheColumnsAWidthAllows) {
    const std::vector<int32_t> sections{2, 35, 12, 9, 6, 8, 4, 3, 20};
    for (int32_t columns = 1; columns <= 6; ++columns) {
        int32_t height = balancedColumnHeight(sections, columns);
        EXPECT_LE(columnsNeededFor(sections, height), columns) << columns;
        // 35 is the tallest section and so a floor on the height. Packing at 34 takes 5 columns,
        // which is not more than 5 or 6, so the check cannot apply there.
        if (height > 35) {
            EXPECT_GT(columnsNeededFor(sections, height - 1), columns) << columns;
        }
    }
    EXPECT_EQ(balancedColumnHeight(sections, 1), 99);
    // 2+35 gives 37, 12+9+6+8 gives 35 and 4+3+20 gives 27. At 36 the 2 and the 35 no longer share
    // a column, which makes four.
    EXPECT_EQ(balancedColumnHeight(sections, 3), 37);
    EXPECT_EQ(balancedColumnHeight(sections, 6), 35);
}
