/*
 * Tests the geometry and lookup rules that the layouts share, mostly as tables of inputs with
 * exact expected results. Helpers are called directly or through a bare ScrollingLayout, whose
 * config pointer is null until a test aims it at a local configuration; later edits of that local
 * object take effect at once. Windows come from FakeViews and serve only as identities, so the
 * code under test may compare them but not read through them. The closing tests cover the factory,
 * the stacking layout's neutral answers and the derived spacing.
 */
#include <gtest/gtest.h>

#include <climits>

#include "box_expect.hpp"
#include "fake_views.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/stacking_layout.hpp"
#include "layout/view_constraints.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;

// Struts are written left, right, top, bottom: 10, 20, 30, 40 on 1920x1080 move the origin to (10,
// 30) and leave 1890x1010. Negative struts grow the box, and a size that would go below zero, such
// as 100 - 160, becomes 0. The rows near INT_MAX and INT_MIN check that values stop at the int
// limits instead of wrapping.
TEST(LayoutStruts, AppliesAndSaturates) {
    struct Case {
        wlr_box box;
        LayoutStruts struts;
        wlr_box expected;
    } const cases[] = {
        {{0, 0, 1920, 1080}, {}, {0, 0, 1920, 1080}},
        {{0, 0, 1920, 1080}, {10, 20, 30, 40}, {10, 30, 1890, 1010}},
        {{100, 50, 800, 600}, {-10, -10, -5, -5}, {90, 45, 820, 610}},
        {{0, 0, 100, 100}, {80, 80, 0, 0}, {80, 0, 0, 100}},
        {{INT_MAX - 10, 0, INT_MAX, 10}, {65535, -65535, 0, 0}, {INT_MAX, 0, INT_MAX, 10}},
        {{INT_MIN, INT_MIN, 0, 0}, {-65535, 0, -65535, 0}, {INT_MIN, INT_MIN, 65535, 65535}},
    };
    for (const auto& c : cases) EXPECT_EQ(applyLayoutStruts(c.box, c.struts), c.expected);
}

TEST(LayoutHelpers, ContentAreaAndFractionalWidth) {
    ScrollingLayout layout;
    // Without a configuration every size counts as 0.
    EXPECT_EQ(layout.contentArea({5, 5, 100, 50}), (wlr_box{5, 5, 100, 50}));
    EXPECT_EQ(layout.fractionalWidth(1000, 0.5), 500);

    ResolvedLayoutConfig config;
    config.tileSpacing = 20;
    config.outerInset = 10;
    layout.config = &config;
    EXPECT_EQ(layout.contentArea({0, 0, 100, 50}), (wlr_box{10, 10, 80, 30}));
    EXPECT_EQ(layout.contentArea({0, 0, 15, 0}), (wlr_box{10, 10, 1, 1}));
    // The fraction is taken of the width plus one spacing, and the spacing is then removed: 0.5 *
    // 1020 - 20 = 490. That extra spacing is what lets two halves and the gap between them add up
    // to exactly 1000. Results below 1 become 1, as with 0.01 * 1020 - 20.
    EXPECT_EQ(layout.fractionalWidth(1000, 0.5), 490);
    EXPECT_EQ(2 * layout.fractionalWidth(1000, 0.5) + 20, 1000);
    EXPECT_EQ(layout.fractionalWidth(1000, 0.01), 1);
    EXPECT_EQ(layout.fractionalWidth(0, 0.0), 1);
    EXPECT_EQ(layout.fractionalWidth(INT_MAX, 4.0), INT_MAX);
    // Halves round away from zero.
    config.tileSpacing = 21;
    EXPECT_EQ(layout.fractionalWidth(1000, 0.5), 490); // 510.5 - 21 = 489.5
}

// The last argument is a group's own choice and beats the configuration both ways: false hides a
// bar of five tabs, true shows one even with tabBarVisible off. With nullopt the configuration
// decides, and there tabBarVisible off hides the bar whatever the count.
TEST(LayoutHelpers, TabBarShown) {
    ResolvedLayoutConfig config;
    EXPECT_TRUE(tabBarShown(config, 1, std::nullopt));
    EXPECT_FALSE(tabBarShown(config, 5, false));
    config.tabBarHideWhenSingle = true;
    EXPECT_FALSE(tabBarShown(config, 1, std::nullopt));
    EXPECT_TRUE(tabBarShown(config, 2, std::nullopt));
    EXPECT_TRUE(tabBarShown(config, 1, true));
    config.tabBarVisible = false;
    EXPECT_FALSE(tabBarShown(config, 1, std::nullopt));
    EXPECT_FALSE(tabBarShown(config, 9, std::nullopt));
    EXPECT_TRUE(tabBarShown(config, 1, true));
}

TEST(LayoutHelpers, TabbedBoxOnEverySide) {
    ScrollingLayout layout;
    // No configuration: no bar.
    EXPECT_EQ(layout.tabBarReserve(3, std::nullopt), 0);
    EXPECT_EQ(layout.tabbedBox({0, 0, 100, 100}, 3, std::nullopt), (wlr_box{0, 0, 100, 100}));

    ResolvedLayoutConfig config; // bar 24 high, gap 8
    layout.config = &config;
    EXPECT_EQ(layout.tabBarReserve(1, std::nullopt), 32);
    EXPECT_EQ(layout.tabBarReserve(1, false), 0);
    struct Case {
        TabBarPosition position;
        wlr_box box;
        wlr_box expected;
    } const cases[] = {
        {TabBarPosition::Top, {10, 20, 300, 200}, {10, 52, 300, 168}},
        {TabBarPosition::Bottom, {10, 20, 300, 200}, {10, 20, 300, 168}},
        {TabBarPosition::Left, {10, 20, 300, 200}, {42, 20, 268, 200}},
        {TabBarPosition::Right, {10, 20, 300, 200}, {10, 20, 268, 200}},
        // At least one pixel of content stays.
        {TabBarPosition::Top, {0, 0, 50, 1}, {0, 0, 50, 1}},
        {TabBarPosition::Top, {0, 0, 50, 10}, {0, 9, 50, 1}},
        {TabBarPosition::Left, {0, 0, 0, 10}, {0, 0, 0, 10}},
    };
    // The bar and its gap take 24 + 8 = 32 pixels from the configured side. Top and Left also
    // shift the origin, so y 20 becomes 52 while height 200 becomes 168. In a small box the
    // reserve shrinks: a height of 10 gives up 9, a height of 1 nothing.
    for (const auto& c : cases) {
        config.tabBarPosition = c.position;
        EXPECT_EQ(layout.tabbedBox(c.box, 1, std::nullopt), c.expected);
    }
}

TEST(LayoutHelpers, UnitEntriesAndTabGroups) {
    FakeViews v;
    Column column;
    column.rows = {v[0], v[1], v[2], v[3]};
    // The group spans two rows from row 1, and its selected row 2 is counted from the top of the
    // column, not from the start of the group. Rows 1 and 2 therefore both stand for v[2].
    column.tabGroups = {TabGroup{1, 2, 2, std::nullopt}};
    EXPECT_EQ(unitEntry(column, 0), v[0]);
    EXPECT_EQ(unitEntry(column, 1), v[2]);
    EXPECT_EQ(unitEntry(column, 2), v[2]);
    EXPECT_EQ(unitEntry(column, 3), v[3]);
    EXPECT_EQ(unitEntry(column, 4), nullptr);
    EXPECT_EQ(columnEntry(column), v[0]);
    EXPECT_EQ(tabGroupOf(column, v[1]), &column.tabGroups[0]);
    EXPECT_EQ(tabGroupOf(column, v[0]), nullptr);
    EXPECT_EQ(tabGroupOf(column, nullptr), nullptr);
    EXPECT_EQ(tabGroupOf(column, v[9]), nullptr);
    EXPECT_TRUE(hiddenTab(column, v[1]));
    EXPECT_FALSE(hiddenTab(column, v[2]));
    EXPECT_FALSE(hiddenTab(column, v[0]));

    // A selected row past the rows stands for the row's own window.
    column.tabGroups = {TabGroup{0, 2, 7, std::nullopt}};
    EXPECT_EQ(unitEntry(column, 1), v[1]);
    EXPECT_EQ(columnEntry(Column{}), nullptr);
}

TEST(LayoutHelpers, DirectionalNeighbor) {
    FakeViews v;
    // f at the centre; a touches its right edge without vertical overlap;
    // b is near and overlaps a little; c is far and overlaps fully.
    std::vector<LayoutTarget> targets = {
        {v[0], {100, 100, 100, 100}},   {v[1], {200, 200, 100, 100}}, // touching corner only: no overlap
        {v[2], {210, 190, 100, 100}},                                 // gap 10, overlap 10
        {v[3], {400, 100, 100, 100}},                                 // gap 200, overlap 100
        {nullptr, {205, 100, 50, 100}}, {v[4], {0, 100, 90, 100}},    // to the left, gap 10
    };
    // A candidate must overlap the starting window across the direction of movement; then the
    // smallest gap wins, so v[2] at 10 beats v[3] at 200 despite its smaller overlap. The entry
    // without a window would be nearer still, at gap 5, and has to be skipped.
    EXPECT_EQ(directionalNeighbor(targets, v[0], true, 1), v[2]);
    EXPECT_EQ(directionalNeighbor(targets, v[0], true, -1), v[4]);
    EXPECT_EQ(directionalNeighbor(targets, v[0], false, 1), nullptr);
    EXPECT_EQ(directionalNeighbor(targets, v[0], true, 0), nullptr);
    EXPECT_EQ(directionalNeighbor(targets, nullptr, true, 1), nullptr);
    EXPECT_EQ(directionalNeighbor(targets, v[7], true, 1), nullptr);

    // Equal gaps: the larger overlap, then the nearer centre, then the first.
    std::vector<LayoutTarget> ties = {
        {v[0], {0, 100, 100, 100}},
        {v[1], {100, 150, 100, 100}}, // overlap 50
        {v[2], {100, 60, 100, 100}},  // overlap 60
    };
    EXPECT_EQ(directionalNeighbor(ties, v[0], true, 1), v[2]);
    // Both candidates now overlap v[0] by 60, from y 100 to 160. The centre of v[1] at y 120 is 30
    // away from v[0]'s at 150 and that of v[2] at 110 is 40 away, so v[1] wins.
    ties[1].box = {100, 80, 100, 80}; // overlap 60, centre offset 40 vs 80
    EXPECT_EQ(directionalNeighbor(ties, v[0], true, 1), v[1]);
    ties[2].box = {100, 80, 100, 80};
    EXPECT_EQ(directionalNeighbor(ties, v[0], true, 1), v[1]);
    // Vertical movement.
    std::vector<LayoutTarget> column = {{v[0], {0, 0, 100, 100}}, {v[1], {0, 112, 100, 100}}};
    EXPECT_EQ(directionalNeighbor(column, v[0], false, 1), v[1]);
    EXPECT_EQ(directionalNeighbor(column, v[1], false, -1), v[0]);
    EXPECT_EQ(directionalNeighbor(column, v[0], false, -1), nullptr);
}

// A point picks up an edge when it lies in the outer third on that side. The box runs from 100 to
// 400, so the borders are at 200 and 300: 110 means left or top, 250 neither, 390 right or bottom.
// The axes are judged separately, and an empty box yields no edge.
TEST(LayoutHelpers, ResizeEdgesByThirds) {
    wlr_box box{100, 100, 300, 300};
    struct Case {
        double x, y;
        uint32_t edges;
    } const cases[] = {
        {110, 110, WLR_EDGE_LEFT | WLR_EDGE_TOP},
        {250, 250, 0},
        {390, 390, WLR_EDGE_RIGHT | WLR_EDGE_BOTTOM},
        {250, 110, WLR_EDGE_TOP},
        {390, 250, WLR_EDGE_RIGHT},
        {110, 390, WLR_EDGE_LEFT | WLR_EDGE_BOTTOM},
    };
    for (const auto& c : cases) EXPECT_EQ(resizeEdgesForPoint(box, c.x, c.y), c.edges) << c.x << "," << c.y;
    EXPECT_EQ(resizeEdgesForPoint(wlr_box{0, 0, 0, 0}, 0, 0), 0u);
}

// A member names a slot and a window, and the result has one entry per slot, null where no member
// claims it. A slot or window named twice, a slot at or past the count, or a null window fails the
// whole call instead of giving a partial list.
TEST(LayoutHelpers, ResolveLayoutMembers) {
    FakeViews v;
    View* a = v[0];
    View* b = v[1];
    auto ok = resolveLayoutMembers(3, std::vector<LayoutMember>{{0, a}, {2, b}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (std::vector<View*>{a, nullptr, b}));
    EXPECT_FALSE(resolveLayoutMembers(3, std::vector<LayoutMember>{{0, a}, {0, b}}));
    EXPECT_FALSE(resolveLayoutMembers(3, std::vector<LayoutMember>{{0, a}, {1, a}}));
    EXPECT_FALSE(resolveLayoutMembers(3, std::vector<LayoutMember>{{3, a}}));
    EXPECT_FALSE(resolveLayoutMembers(3, std::vector<LayoutMember>{{1, nullptr}}));
    auto empty = resolveLayoutMembers(2, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (std::vector<View*>{nullptr, nullptr}));
    EXPECT_FALSE(resolveLayoutMembers(0, std::vector<LayoutMember>{{0, a}}));
}

TEST(LayoutHelpers, FocusPeersSkipHiddenTabs) {
    FakeViews v;
    ScrollingLayout layout;
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.insertViewIntoColumn(v[2], 1, 1);
    layout.insertViewIntoColumn(v[3], 1, 2);
    ASSERT_TRUE(layout.setTabbed(v[2], true)); // v[1], v[2], v[3] tabbed, v[2] selected
    // A hidden tab cannot be the answer, so asking for v[1] yields the selected tab v[2]. Two tabs
    // of one column yield nothing, as do a null and an unknown window.
    EXPECT_EQ(layout.focusPeers(v[0], v[1]), (std::vector<View*>{v[2]}));
    EXPECT_TRUE(layout.focusPeers(v[1], v[3]).empty());
    EXPECT_TRUE(layout.focusPeers(v[0], nullptr).empty());
    EXPECT_TRUE(layout.focusPeers(v[0], v[9]).empty());
    EXPECT_EQ(layout.focusPeers(v[1], v[0]), (std::vector<View*>{v[0]}));
    EXPECT_FALSE(layout.focusHorizontalLeaf(v[0], 1).handled);
    EXPECT_FALSE(layout.focusVerticalLeaf(v[0], 1).handled);
}

// The title bar height is added to heights only: 50 + 20 = 70 and 600 + 20 = 620. A maximum of
// zero or less means no limit and stays 0 without the bar, negative minimums become 0, and INT_MAX
// + 30 stays at INT_MAX.
TEST(ViewConstraints, TitleBarAndLimits) {
    EXPECT_EQ(viewLayoutConstraints(nullptr), (LayoutConstraints{1, 1, 0, 0, false, false}));
    struct Case {
        ViewSizeFacts facts;
        LayoutConstraints expected;
    } const cases[] = {
        {{100, 50, 0, 0, 20, false, false}, {100, 70, 0, 0, false, false}},
        {{100, 50, 800, 600, 20, false, false}, {100, 70, 800, 620, false, false}},
        {{0, 0, 0, -1, 30, true, false}, {0, 30, 0, 0, true, false}},
        {{-5, -5, -5, 0, 0, false, true}, {0, 0, 0, 0, false, true}},
        {{0, INT_MAX, 0, INT_MAX, 30, false, false}, {0, INT_MAX, 0, INT_MAX, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(layoutConstraintsFrom(c.facts), c.expected);

    FakeViews v;
    // Until the window code installs its reader, windows are unconstrained.
    EXPECT_EQ(viewLayoutConstraints(v[0]), (LayoutConstraints{0, 0, 0, 0, false, false}));
    setViewSizeFactsReader([](const View*) { return ViewSizeFacts{300, 200, 0, 400, 24, false, false}; });
    EXPECT_EQ(viewLayoutConstraints(v[0]), (LayoutConstraints{300, 224, 0, 424, false, false}));
    EXPECT_EQ(viewLayoutConstraints(nullptr), (LayoutConstraints{1, 1, 0, 0, false, false}));
    // The reader outlives the test, so it is taken out again: the check above that v[0] is
    // unconstrained needs none to be installed, also when tests repeat in one process.
    setViewSizeFactsReader(nullptr);
}

TEST(LayoutFactory, ModesAndStackingAnswers) {
    EXPECT_EQ(createLayout(LayoutMode::Scrolling)->mode(), LayoutMode::Scrolling);
    EXPECT_EQ(createLayout(LayoutMode::Stacking)->mode(), LayoutMode::Stacking);
    EXPECT_EQ(createLayout(static_cast<LayoutMode>(9))->mode(), LayoutMode::Stacking);
    auto made = createLayout(LayoutMode::Scrolling);
    EXPECT_EQ(made->config, nullptr);
    EXPECT_EQ(made->constraints, nullptr);
    EXPECT_NE(made->tabbedContainers(), nullptr);
    EXPECT_DOUBLE_EQ(made->maxExtentFraction(), 4.0);

    FakeViews v;
    StackingLayout stacking, other;
    stacking.insertView(v[0], 0);
    EXPECT_EQ(stacking.columnOf(v[0]), -1);
    EXPECT_EQ(stacking.rowOf(v[0]), -1);
    EXPECT_EQ(stacking.targetBox(v[0]), (wlr_box{0, 0, 0, 0}));
    EXPECT_EQ(stacking.initialSize({0, 0, 100, 100}, true, 0.5, 10, v[0]), (LayoutSize{0, 0}));
    EXPECT_EQ(&stacking.columns(), &other.columns());
    EXPECT_TRUE(stacking.columns().empty());
    EXPECT_EQ(stacking.tabbedContainers(), nullptr);
    EXPECT_EQ(stacking.beginResize(v[0], WLR_EDGE_RIGHT, {0, 0, 100, 100}), nullptr);
    EXPECT_DOUBLE_EQ(stacking.widthFraction(0), 1.0);
    EXPECT_DOUBLE_EQ(stacking.maxExtentFraction(), 1.0);

    LayoutCapture capture = stacking.captureState();
    ASSERT_TRUE(capture.snapshot);
    EXPECT_EQ(capture.snapshot->mode(), LayoutMode::Stacking);
    EXPECT_EQ(capture.snapshot->memberCount(), 0u);
    EXPECT_TRUE(capture.members.empty());
    // A stacking snapshot holds no members, so restoring it works with an empty list and fails
    // once a window is named. A snapshot from another mode is refused in both directions.
    EXPECT_TRUE(other.restoreState(*capture.snapshot, {}));
    std::vector<LayoutMember> one{{0, v[0]}};
    EXPECT_FALSE(other.restoreState(*capture.snapshot, one));
    ScrollingLayout scrolling;
    EXPECT_FALSE(other.restoreState(*scrolling.captureState().snapshot, {}));
    EXPECT_FALSE(scrolling.restoreState(*capture.snapshot, {}));
}

TEST(LayoutConfig, DerivedSpacing) {
    ResolvedLayoutConfig config;
    config.gap = 5;
    // Each tile brings 3 + 1 pixels of border, so neighbours are 5 + 2 * 4 = 13 apart and the
    // outer inset is 5 + 4 = 9. The -1 makes the tab bar gap follow config.gap, whereas 0 is a
    // real value meaning no gap.
    deriveLayoutSpacing(config, -1, 3, 1);
    EXPECT_EQ(config.tileSpacing, 13);
    EXPECT_EQ(config.outerInset, 9);
    EXPECT_EQ(config.tabBarGap, 5);
    deriveLayoutSpacing(config, 0, 0, 0);
    EXPECT_EQ(config.tabBarGap, 0);
    EXPECT_EQ(config.tileSpacing, 5);
}
