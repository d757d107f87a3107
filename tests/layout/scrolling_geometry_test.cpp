/*
 * Checks how column fractions, height weights and window limits become pixel boxes. A fraction f
 * of a viewport V gives f * (V + spacing) - spacing, so columns whose fractions sum to 1 fill the
 * viewport exactly, spacing included. Tests set fractions, limits or configuration first, then
 * either query widths and offsets for a given viewport or arrange an area and read the target
 * boxes. Queries see a changed setting at once, while target boxes follow at the next arrangement.
 * Other tests cover scroll clamping, width presets, size proposals for new windows and extreme
 * input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "box_expect.hpp"
#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;
using halvoren::test::scrollingConfig;

namespace {

class ScrollingGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        config = scrollingConfig();
        layout.config = &config;
        layout.constraints = &FakeViews::lookup;
    }

    // Viewport 1000 with the default spacing (12 between tiles, 10 inset),
    // underfull strips not centred.
    void useExampleStrip() { config.centerUnderfullStrip = false; }
    static constexpr wlr_box kExampleArea{0, 0, 1020, 1020};

    // The index INT_MAX clamps to the end, so columns keep the order of the list. The counter
    // carries over between calls, so a second call goes on with fresh windows.
    void addColumns(std::initializer_list<double> fractions) {
        for (double f : fractions) {
            View* view = v[next++];
            layout.insertView(view, INT_MAX);
            layout.setWidthFraction(layout.columnOf(view), f);
        }
    }

    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout layout;
    size_t next = 0;
};

TEST_F(ScrollingGeometry, TwoWindowsWithTheDefaultConfiguration) {
    // With 1900 pixels of content, half gives 0.5 * 1912 - 12 = 944, and the second column starts
    // at 10 + 944 + 12 = 966. The two fill the content exactly, so centring has nothing to shift.
    // The origin of the area is added to both boxes.
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    struct Case {
        wlr_box area;
        wlr_box first, second;
    } const cases[] = {
        {{0, 0, 1920, 1080}, {10, 10, 944, 1060}, {966, 10, 944, 1060}},
        {{0, 0, 1280, 720}, {10, 10, 624, 700}, {646, 10, 624, 700}},
        {{1920, 0, 1920, 1080}, {1930, 10, 944, 1060}, {2886, 10, 944, 1060}},
        {{0, 32, 1920, 1048}, {10, 42, 944, 1028}, {966, 42, 944, 1028}},
    };
    for (const auto& c : cases) {
        layout.arrange(c.area);
        EXPECT_EQ(layout.targetBox(v[0]), c.first) << c.area;
        EXPECT_EQ(layout.targetBox(v[1]), c.second) << c.area;
        EXPECT_EQ(layout.targets().size(), 2u);
    }
}

TEST_F(ScrollingGeometry, OneWindowIsCentredByDefault) {
    layout.insertView(v[0], 0);
    layout.arrange({0, 0, 1920, 1080});
    // The slack is 1900 - 944 = 956. Half of it, 478, plus the inset of 10 gives 488.
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{488, 10, 944, 1060}));
    config.centerUnderfullStrip = false;
    layout.arrange({0, 0, 1920, 1080});
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{10, 10, 944, 1060}));
}

TEST_F(ScrollingGeometry, ColumnWidthsTileTheViewport) {
    useExampleStrip();
    addColumns({1.0 / 3, 1.0 / 3, 1.0 / 3});
    // Column edges are rounded from the running sum of fractions, not width by width: 1012 / 3 and
    // its multiples give edges at 337, 675 and 1012. Less the spacing of 12 the widths are 325,
    // 326 and 325, which fill the 1000 pixels. Three separately rounded widths of 325 would leave
    // a pixel over.
    EXPECT_EQ(layout.columnWidth(0, 1000), 325);
    EXPECT_EQ(layout.columnWidth(1, 1000), 326);
    EXPECT_EQ(layout.columnWidth(2, 1000), 325);
    EXPECT_EQ(layout.totalWidth(1000), 1000);
    EXPECT_EQ(layout.rawTotalWidth(1000), 1000);
    EXPECT_EQ(layout.columnX(0, 1000), 0);
    EXPECT_EQ(layout.columnX(1, 1000), 337);
    EXPECT_EQ(layout.columnX(2, 1000), 675);
    // Offsets clamp to the strip: a negative index gives the start, and an index past the end
    // gives 1012, where the next column would begin. The width of a missing column is 0.
    EXPECT_EQ(layout.columnX(-1, 1000), 0);
    EXPECT_EQ(layout.columnX(3, 1000), 1012);
    EXPECT_EQ(layout.columnX(99, 1000), 1012);
    EXPECT_EQ(layout.columnWidth(3, 1000), 0);
    EXPECT_EQ(layout.columnWidth(-1, 1000), 0);

    layout.arrange(kExampleArea);
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{10, 10, 325, 1000}));
    EXPECT_EQ(layout.targetBox(v[1]), (wlr_box{347, 10, 326, 1000}));
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{685, 10, 325, 1000}));
}

TEST_F(ScrollingGeometry, WindowMinimumsAndMaximums) {
    useExampleStrip();
    // The constraint values are minimum width, minimum height, maximum width and maximum height,
    // where a maximum of 0 means no limit. A fraction of 4.0 gives 4 * 1012 - 12 = 4036, and 0.1
    // gives 101 - 12 = 89.
    struct Case {
        double fraction;
        LayoutConstraints constraints;
        int width;
    } const cases[] = {
        {0.5, {1, 1, 0, 0}, 494},      {0.5, {1500, 1, 0, 0}, 1000}, // pushed up to the viewport
        {2.0, {1500, 1, 0, 0}, 2012},                                // already wider: keeps its fraction
        {0.5, {700, 1, 0, 0}, 700},    {0.5, {700, 1, 300, 0}, 300}, // the maximum wins over the minimum
        {0.5, {1, 1, 200, 0}, 200},    {4.0, {1, 1, 0, 0}, 4036},
        {4.0, {90000, 1, 0, 0}, 4036}, // never past a 4.0 fraction
        {0.1, {0, 0, 0, 0}, 89},
    };
    addColumns({0.5});
    for (const auto& c : cases) {
        v.constrain(v[0], c.constraints);
        layout.setWidthFraction(0, c.fraction);
        EXPECT_EQ(layout.columnWidth(0, 1000), c.width) << c.fraction << " min " << c.constraints.minWidth;
    }
    // Pixel widths cannot pass the 4.0 fraction either.
    v.constrain(v[0], {});
    layout.setWidthFromPixels(0, 1000, 100000);
    EXPECT_EQ(layout.columnWidth(0, 1000), 4036);
}

TEST_F(ScrollingGeometry, CentringOfUnderfullStrips) {
    EXPECT_EQ(layout.totalWidth(1000), 0);
    // An empty strip has width 0, so its start is the middle of the viewport. The odd viewport of
    // 1001 rounds down to 500.
    EXPECT_EQ(layout.centeringOffset(1000), 500);
    EXPECT_EQ(layout.centeringOffset(1001), 500);
    addColumns({0.5});
    EXPECT_EQ(layout.columnWidth(0, 1000), 494);
    // The slack is 1000 - 494 = 506, half on each side. A second half-width column uses up all of
    // it, and the offset becomes 0.
    EXPECT_EQ(layout.centeringOffset(1000), 253);
    EXPECT_EQ(layout.columnX(0, 1000), 253);
    addColumns({0.5});
    EXPECT_EQ(layout.centeringOffset(1000), 0);
    config.centerUnderfullStrip = false;
    EXPECT_EQ(layout.centeringOffset(1000), 0);
}

TEST_F(ScrollingGeometry, FullscreenColumnFillsTheViewportWithItsStruts) {
    useExampleStrip();
    // The first two struts appear along the strip, 30 before the fullscreen column and 40 after
    // it. The height stays at 1000, so the other two do not show in these boxes.
    config.struts = {30, 40, 5, 6};
    addColumns({0.5, 0.5});
    v.constrain(v[0], {.fullscreen = true});
    EXPECT_TRUE(layout.isFullWidth(0));
    EXPECT_FALSE(layout.isFullWidth(1));
    // The fraction of 0.5 is set aside while the window is fullscreen: the column is 20 pixels
    // wider than the viewport.
    EXPECT_EQ(layout.columnWidth(0, 1000), 1020);
    EXPECT_EQ(layout.columnX(0, 1000), 30);
    EXPECT_EQ(layout.columnX(1, 1000), 30 + 1020 + 12 + 40);
    EXPECT_EQ(layout.rawTotalWidth(1000), 30 + 1020 + 12 + 40 + 494);
    layout.arrange(kExampleArea);
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{40, 10, 1020, 1000}));
    // The column after it keeps the fraction sums of the strip.
    EXPECT_EQ(layout.targetBox(v[1]).x, 10 + 1102);
    EXPECT_EQ(layout.targetBox(v[1]).width, 494);

    // Maximized to edges counts the same; a hidden tab does not.
    v.constrain(v[0], {.maximizedToEdges = true});
    EXPECT_EQ(layout.columnWidth(0, 1000), 1020);
    // The column is judged by its visible window. With v[5] shown, it falls back to its fraction
    // and 494 pixels; selecting v[0] brings the 1020 back.
    layout.insertViewIntoColumn(v[5], 0, 1);
    ASSERT_TRUE(layout.setTabbed(v[5], true)); // v[0] and v[5], v[5] shown
    EXPECT_EQ(layout.columnWidth(0, 1000), 494);
    ASSERT_TRUE(layout.selectTab(v[0]));
    EXPECT_EQ(layout.columnWidth(0, 1000), 1020);
}

TEST_F(ScrollingGeometry, UnitsShareTheCrossAxis) {
    useExampleStrip();
    addColumns({0.5});
    layout.insertViewIntoColumn(v[1], 0, 1);
    layout.insertViewIntoColumn(v[2], 0, 2);
    layout.arrange(kExampleArea);
    // Two gaps of 12 leave 976 pixels for three equal rows. The first two get 325 each and the
    // last takes the remaining 326, so the column ends exactly at 1010.
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{10, 10, 494, 325}));
    EXPECT_EQ(layout.targetBox(v[1]), (wlr_box{10, 347, 494, 325}));
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{10, 684, 494, 326}));

    // Minimum heights push the following units; maximums cap a row.
    v.constrain(v[0], {1, 500, 0, 0});
    v.constrain(v[2], {1, 1, 0, 100});
    layout.arrange(kExampleArea);
    EXPECT_EQ(layout.targetBox(v[0]).height, 500);
    EXPECT_EQ(layout.targetBox(v[1]), (wlr_box{10, 522, 494, 325}));
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{10, 859, 494, 100}));
}

TEST_F(ScrollingGeometry, GapWeightsCentreARow) {
    useExampleStrip();
    addColumns({0.5});
    // Gap weights share the space with the rows but add no spacing. Three equal shares of 1000 put
    // 333 above and below, and the row gets the remaining 334.
    ASSERT_TRUE(layout.setTopGapWeight(0, 1.0));
    ASSERT_TRUE(layout.setBottomGapWeight(0, 1.0));
    layout.arrange(kExampleArea);
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{10, 343, 494, 334}));
}

TEST_F(ScrollingGeometry, VerticalStripSwapsTheAxes) {
    config.scrollOrientation = 1;
    useExampleStrip();
    addColumns({0.5, 0.5});
    layout.insertViewIntoColumn(v[2], 0, 1);
    EXPECT_TRUE(layout.vertical());
    layout.arrange({0, 0, 1020, 1020});
    // Columns now run downwards and their rows sit side by side. The first column is 494 high, and
    // its two rows split 1000 - 12 into 494 each. The second column starts at 10 + 494 + 12 = 516
    // and has the full width to itself.
    EXPECT_EQ(layout.targetBox(v[0]), (wlr_box{10, 10, 494, 494}));
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{516, 10, 494, 494}));
    EXPECT_EQ(layout.targetBox(v[1]), (wlr_box{10, 516, 1000, 494}));
    // The strip minimum of a vertical strip is the minimum height.
    v.constrain(v[1], {900, 700, 0, 0});
    EXPECT_EQ(layout.columnWidth(1, 1000), 700);
}

TEST_F(ScrollingGeometry, ScrollMovesTheStrip) {
    useExampleStrip();
    addColumns({0.5, 0.5, 0.5});
    // Each column with its spacing takes 506 pixels, so this scroll puts the second one at the
    // start of the viewport.
    layout.setScroll(506, false);
    layout.arrange(kExampleArea);
    EXPECT_EQ(layout.targetBox(v[0]).x, 10 - 506);
    EXPECT_EQ(layout.targetBox(v[1]).x, 10);
    // The arrangement clamps loosely: at most a viewport past either end.
    layout.setScroll(-5000, false);
    layout.arrange(kExampleArea);
    EXPECT_DOUBLE_EQ(layout.scroll(), -1000);
    layout.setScroll(5000, false);
    layout.arrange(kExampleArea);
    // The strip is 3 * 506 - 12 = 1506 wide, so its end is in view at 506, and one more viewport
    // is allowed. The arrangement writes the clamped value back, which is why scroll() returns it.
    EXPECT_DOUBLE_EQ(layout.scroll(), 506 + 1000);
}

TEST_F(ScrollingGeometry, WidthState) {
    addColumns({0.5});
    // A column that does not exist reports the configured default fraction, and it follows the
    // setting. Setting a width there fails.
    EXPECT_DOUBLE_EQ(layout.widthFraction(5), 0.5);
    config.defaultExtentFraction = 0.75;
    EXPECT_DOUBLE_EQ(layout.widthFraction(5), 0.75);
    EXPECT_FALSE(layout.setWidthFraction(5, 0.5));
    EXPECT_TRUE(layout.setWidthFraction(0, 9.0));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 4.0);
    EXPECT_TRUE(layout.setWidthFraction(0, 0.01));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 0.1);

    // Pixel widths have no lower bound.
    auto stored = layout.setWidthFromPixels(0, 1000, 30);
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(*stored, 42.0 / 1012.0);
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 42.0 / 1012.0);
    EXPECT_FALSE(layout.setWidthFromPixels(3, 1000, 30));
    // The viewport and the pixel width are both raised to at least 1, so the ratio is 13 / 13 and
    // a zero viewport causes no trouble.
    EXPECT_DOUBLE_EQ(*layout.setWidthFromPixels(0, 0, -5), 13.0 / 13.0);

    // Full width toggles back to the earlier fraction.
    layout.setWidthFraction(0, 0.4);
    // The return value is the new state, so true means the column is now full width.
    EXPECT_TRUE(layout.toggleFullWidth(0));
    EXPECT_TRUE(layout.isFullWidth(0));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 1.0);
    EXPECT_FALSE(layout.toggleFullWidth(0));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 0.4);
    EXPECT_FALSE(layout.isFullWidth(0));
    // A width change in between ends the full-width state.
    EXPECT_TRUE(layout.toggleFullWidth(0));
    layout.cycleWidth(0, 1);
    EXPECT_FALSE(layout.isFullWidth(0));
    EXPECT_TRUE(layout.toggleFullWidth(0));
    // Clearing drops the state without restoring the earlier fraction, so the column stays at 1.0.
    // Toggling is what goes back to the saved width.
    layout.clearFullWidthState(0);
    EXPECT_FALSE(layout.isFullWidth(0));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 1.0);
    EXPECT_FALSE(layout.toggleFullWidth(7));
}

TEST_F(ScrollingGeometry, CycleWidthThroughThePresets) {
    addColumns({0.5});
    // Stepping past either end wraps round, so 3.0 goes on to 1/3 and 0.1 goes back to 2/3. A
    // width within 0.00005 of 0.5 steps just as 0.5 does, so small rounding errors do not change
    // the result.
    struct Case {
        double from;
        int direction;
        double to;
    } const cases[] = {
        {0.5, 1, 2.0 / 3},     {2.0 / 3, 1, 1.0 / 3},  {0.5, -1, 1.0 / 3}, {1.0 / 3, -1, 2.0 / 3},
        {0.49995, 1, 2.0 / 3}, {0.50005, -1, 1.0 / 3}, {3.0, 1, 1.0 / 3},  {0.1, -1, 2.0 / 3},
    };
    for (const auto& c : cases) {
        layout.setWidthFraction(0, c.from);
        auto result = layout.cycleWidth(0, c.direction);
        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(*result, c.to) << c.from << " " << c.direction;
        EXPECT_DOUBLE_EQ(layout.widthFraction(0), c.to);
    }
    // Presets are taken in configured order, not sorted.
    config.extentPresets = {0.8, 0.3, 0.6};
    layout.setWidthFraction(0, 0.5);
    // Going up takes the first larger preset in list order, so 0.8 wins although 0.6 is nearer.
    EXPECT_DOUBLE_EQ(*layout.cycleWidth(0, 1), 0.8);
    layout.setWidthFraction(0, 0.5);
    EXPECT_DOUBLE_EQ(*layout.cycleWidth(0, -1), 0.3);
    config.extentPresets.clear();
    // Without presets the call succeeds and returns the current width. The empty result is kept
    // for a missing column.
    EXPECT_DOUBLE_EQ(*layout.cycleWidth(0, 1), 0.3);
    EXPECT_FALSE(layout.cycleWidth(1, 1));
}

TEST_F(ScrollingGeometry, InitialSizeProposals) {
    wlr_box area{0, 0, 1920, 1080}; // content 1900 x 1060
    // A width of 0 means that nothing fixed it. Pixels win over a fraction, and both win over the
    // configured default. Pixel widths are kept between 1 and the 4.0 fraction, here 4 * 1912 - 12
    // = 7636.
    struct Case {
        bool full;
        std::optional<double> fraction;
        std::optional<int> pixels;
        std::optional<double> configured;
        LayoutSize size;
    } const cases[] = {
        {false, {}, {}, {}, {0, 1060}},     {true, {}, {}, {}, {1900, 1060}},      {false, {}, 800, {}, {800, 1060}},
        {false, {}, 0, {}, {1, 1060}},      {false, {}, 99999, {}, {7636, 1060}},  {false, 0.5, {}, {}, {944, 1060}},
        {false, 0.5, 300, {}, {300, 1060}}, {false, {}, {}, 1.0 / 3, {625, 1060}},
    };
    for (const auto& c : cases) {
        // Set for each case, since an empty value has to clear the default left by the case before
        // it.
        config.defaultExtentFraction = c.configured;
        EXPECT_EQ(layout.initialSize(area, c.full, c.fraction, c.pixels, nullptr), c.size);
    }
    // Tabbed columns leave room for the bar.
    config.defaultExtentFraction.reset();
    config.defaultDisplay = ColumnDisplay::Tabbed;
    // The bar takes 32 pixels from the height, 1060 - 32 = 1028. On the left it comes off the
    // width, 944 - 32 = 912, but an open width of 0 stays 0 and does not turn negative.
    EXPECT_EQ(layout.initialSize(area, false, 0.5, {}, nullptr), (LayoutSize{944, 1028}));
    EXPECT_EQ(layout.initialSize(area, false, {}, {}, nullptr), (LayoutSize{0, 1028}));
    config.tabBarPosition = TabBarPosition::Left;
    EXPECT_EQ(layout.initialSize(area, false, 0.5, {}, nullptr), (LayoutSize{912, 1060}));
    EXPECT_EQ(layout.initialSize(area, false, {}, {}, nullptr), (LayoutSize{0, 1060}));
    // A vertical strip proposes the height.
    config.defaultDisplay = ColumnDisplay::Normal;
    config.scrollOrientation = 1;
    // The fraction now applies to the height: 0.5 * (1060 + 12) - 12 = 524.
    EXPECT_EQ(layout.initialSize(area, false, 0.5, {}, nullptr), (LayoutSize{1900, 524}));
}

TEST_F(ScrollingGeometry, HiddenTabsShareTheSelectedBox) {
    useExampleStrip();
    addColumns({0.5});
    layout.insertViewIntoColumn(v[1], 0, 1);
    layout.insertViewIntoColumn(v[2], 0, 2);
    ASSERT_TRUE(layout.setTabbed(v[1], true));
    v.constrain(v[2], {1, 1, 0, 300});
    layout.arrange(kExampleArea);
    // One unit: the bar (24 + 8) on top, every member below it.
    EXPECT_EQ(layout.targetBox(v[1]), (wlr_box{10, 42, 494, 968}));
    // Hidden tabs get boxes too, and they count as targets. The maximum height is applied to each
    // window on its own, so v[2] is cut to 300 while its group stays 968 high.
    EXPECT_EQ(layout.targetBox(v[0]), layout.targetBox(v[1]));
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{10, 42, 494, 300}));
    EXPECT_EQ(layout.targets().size(), 3u);
    EXPECT_EQ(layout.targetBox(v[9]), (wlr_box{0, 0, 0, 0}));
}

TEST_F(ScrollingGeometry, DegenerateInputsStaySane) {
    // Zero and negative areas.
    addColumns({0.5, 4.0, 0.1});
    layout.insertViewIntoColumn(v[10], 0, 1);
    for (wlr_box area : {wlr_box{0, 0, 0, 0}, wlr_box{0, 0, -50, -50}, wlr_box{INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                         wlr_box{INT_MIN, INT_MIN, 1, 1}}) {
        layout.arrange(area);
        // An area of width 0 less both insets would be -20, and the viewport is raised to 1.
        // Windows likewise keep at least one pixel each way, whatever the area.
        EXPECT_EQ(layout.viewportExtent(), std::max(1, (int)std::min<int64_t>(INT_MAX, int64_t{area.width} - 20)));
        EXPECT_EQ(layout.targets().size(), 4u);
        for (const LayoutTarget& t : layout.targets()) {
            EXPECT_GE(t.box.width, 1);
            EXPECT_GE(t.box.height, 1);
        }
    }
    // Minimum sizes larger than the area.
    v.constrain(v[0], {INT_MAX, INT_MAX, 0, 0});
    v.constrain(v[10], {INT_MAX, INT_MAX, 0, 0});
    layout.arrange({0, 0, 100, 100});
    EXPECT_EQ(layout.targetBox(v[0]).height, INT_MAX);
    EXPECT_LE(layout.columnWidth(0, 80), layout.fractionalWidth(80, 4.0));

    // Rows without a window are tolerated.
    ScrollingLayout bare;
    bare.insertView(v[20], 0);
    bare.arrange({0, 0, 100, 100});
    EXPECT_EQ(bare.targetBox(v[20]), (wlr_box{0, 0, 50, 100}));
    EXPECT_EQ(bare.initialSize({0, 0, 100, 100}, false, {}, {}, nullptr), (LayoutSize{0, 100}));
    bare.insertView(nullptr, 0);
    EXPECT_EQ(bare.columns().size(), 1u);
}

TEST_F(ScrollingGeometry, ManyColumnsArrangeQuickly) {
    ScrollingLayout wide;
    wide.config = &config;
    wide.constraints = &FakeViews::lookup;
    // The addresses of the characters stand in for windows and serve as identities. The vector
    // must not grow while the layout holds them.
    std::vector<char> windows(3000);
    for (char& w : windows) wide.insertView(reinterpret_cast<View*>(&w), INT_MAX);
    wide.arrange({0, 0, 1920, 1080});
    ASSERT_EQ(wide.targets().size(), windows.size());
    // Columns keep tiling without drift.
    const auto& t = wide.targets();
    for (size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i].box.x, t[i - 1].box.x + t[i - 1].box.width + 12);
    // The 3000 columns of 0.5 add up to a fraction of 1500. Each step is 956 pixels, and the
    // spacing after the last column is taken off.
    EXPECT_EQ(wide.totalWidth(1900), 1500 * 1912 - 12);
}

} // namespace
