#include <gtest/gtest.h>

#include <climits>

#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;

namespace {

class ScrollingTabs : public ::testing::Test {
protected:
    void SetUp() override {
        config = halvoren::test::scrollingConfig();
        layout.config = &config;
        layout.constraints = &FakeViews::lookup;
    }
    // One column holding the given windows.
    void column(std::initializer_list<int> windows) {
        int row = 0;
        for (int i : windows) {
            if (row == 0)
                layout.insertView(v[i], INT_MAX);
            else
                layout.insertViewIntoColumn(v[i], static_cast<int>(layout.columns().size()) - 1, row);
            ++row;
        }
    }
    const Column& first() const { return layout.columns().front(); }

    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout layout;
};

TEST_F(ScrollingTabs, FormingAndDissolvingKeepsTheShare) {
    column({0});
    layout.setHeightWeight(0, 0, 0.01); // stored as 0.05
    ASSERT_TRUE(layout.setTabbed(v[0], true));
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{0, 1, 0, std::nullopt}}));
    EXPECT_FALSE(layout.setTabbed(v[0], true));
    ASSERT_TRUE(layout.setTabbed(v[0], false));
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 0), 0.05);
    EXPECT_FALSE(layout.setTabbed(v[0], false));
    EXPECT_FALSE(layout.setTabbed(v[9], true));

    ScrollingLayout three;
    three.insertView(v[1], 0);
    three.insertViewIntoColumn(v[2], 0, 1);
    three.insertViewIntoColumn(v[3], 0, 2);
    three.setHeightWeight(0, 0, 1.0);
    three.setHeightWeight(0, 1, 0.02); // stored at the floor, 0.05
    three.setHeightWeight(0, 2, 2.0);
    ASSERT_TRUE(three.setTabbed(v[2], true));
    EXPECT_EQ(three.columns()[0].heightWeights, (std::vector<double>{3.05, 3.05, 3.05}));
    EXPECT_EQ(three.columns()[0].tabGroups[0].selectedRow, 1u);
    ASSERT_TRUE(three.setTabbed(v[3], false));
    for (double w : three.columns()[0].heightWeights) EXPECT_DOUBLE_EQ(w, 3.05 / 3);
}

TEST_F(ScrollingTabs, RunsStopAtNeighbouringGroups) {
    column({0, 1, 2});
    ASSERT_TRUE(layout.adoptTabs(0, {TabGroup{1, 1, 1, std::nullopt}}));
    EXPECT_FALSE(layout.setTabbed(v[1], true));
    ASSERT_TRUE(layout.setTabbed(v[0], true));
    ASSERT_TRUE(layout.setTabbed(v[2], true));
    EXPECT_EQ(first().tabGroups,
              (std::vector<TabGroup>{{0, 1, 0, std::nullopt}, {1, 1, 1, std::nullopt}, {2, 1, 2, std::nullopt}}));
}

TEST_F(ScrollingTabs, SelectingAndMovingTabs) {
    column({0, 1, 2});
    ASSERT_TRUE(layout.setTabbed(v[0], true)); // all three, v[0] selected
    EXPECT_FALSE(layout.selectTab(v[0]));
    ASSERT_TRUE(layout.selectTab(v[1]));
    EXPECT_FALSE(layout.moveTab(v[1], 2));
    EXPECT_FALSE(layout.moveTab(v[0], -1));
    EXPECT_FALSE(layout.moveTab(v[2], 1));
    // Moving the selected tab keeps it selected.
    ASSERT_TRUE(layout.moveTab(v[1], 1));
    EXPECT_EQ(first().rows, (std::vector<View*>{v[0], v[2], v[1]}));
    EXPECT_EQ(first().tabGroups[0].selectedRow, 2u);
    // Moving the tab next to it leaves the same window selected.
    ASSERT_TRUE(layout.moveTab(v[2], 1));
    EXPECT_EQ(first().rows, (std::vector<View*>{v[0], v[1], v[2]}));
    EXPECT_EQ(first().tabGroups[0].selectedRow, 1u);
    EXPECT_FALSE(layout.selectTab(v[9]));
}

TEST_F(ScrollingTabs, InsertTabOnlyAtTheGroup) {
    column({0, 1});
    column({5});
    ASSERT_TRUE(layout.setTabbed(v[0], true));
    EXPECT_FALSE(layout.insertTab(v[2], 0, 3, v[0]));
    EXPECT_FALSE(layout.insertTab(v[5], 0, 1, v[0])); // already tiled
    EXPECT_FALSE(layout.insertTab(v[2], 1, 0, v[0])); // anchor elsewhere
    EXPECT_FALSE(layout.insertTab(v[2], 0, -1, v[0]));
    EXPECT_FALSE(layout.insertTab(nullptr, 0, 0, v[0]));
    ASSERT_TRUE(layout.insertTab(v[2], 0, 2, v[0]));
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{0, 3, 0, std::nullopt}}));
    ASSERT_TRUE(layout.insertTab(v[3], 0, 0, v[1]));
    EXPECT_EQ(first().rows, (std::vector<View*>{v[3], v[0], v[1], v[2]}));
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{0, 4, 1, std::nullopt}}));
}

TEST_F(ScrollingTabs, NewTabRowAndJoinPoint) {
    column({0, 1, 2});
    ASSERT_TRUE(layout.adoptTabs(0, {TabGroup{1, 2, 1, std::nullopt}}));
    const TabGroup& group = first().tabGroups[0];
    EXPECT_EQ(layout.newTabRow(group), 3u);
    auto [row, index] = layout.joinPoint(first());
    EXPECT_EQ(row, 3u);
    EXPECT_EQ(index, 0u);
    config.newTabPosition = NewTabPosition::AfterActive;
    EXPECT_EQ(layout.newTabRow(group), 2u);
    layout.selectTab(v[2]);
    EXPECT_EQ(layout.newTabRow(group), 3u);
    ASSERT_TRUE(layout.adoptTabs(0, {}));
    EXPECT_EQ(layout.joinPoint(first()), (std::pair<uint64_t, std::optional<size_t>>{3, std::nullopt}));
}

TEST_F(ScrollingTabs, TabBarOverride) {
    column({0, 1});
    ASSERT_TRUE(layout.setTabbed(v[0], true));
    EXPECT_TRUE(layout.setTabBar(v[0], std::nullopt)); // shown -> hidden
    EXPECT_EQ(first().tabGroups[0].tabBar, false);
    EXPECT_TRUE(layout.setTabBar(v[1], std::nullopt)); // hidden -> shown
    EXPECT_EQ(first().tabGroups[0].tabBar, true);
    EXPECT_FALSE(layout.setTabBar(v[0], true));
    // The pinned override holds against the configuration.
    config.tabBarVisible = false;
    EXPECT_FALSE(layout.setTabBar(v[0], true));
    EXPECT_EQ(layout.tabBarReserve(2, first().tabGroups[0].tabBar), 32);
    EXPECT_FALSE(layout.setTabBar(v[9], true));
}

TEST_F(ScrollingTabs, AdoptTabsChecksTheGroups) {
    column({0, 1, 2});
    EXPECT_TRUE(layout.adoptTabs(0, {TabGroup{1, 2, 2, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{1, 3, 2, std::nullopt}}));
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{1, 2, 2, std::nullopt}}));
    // Overlapping, empty, unordered or wrongly selected groups are refused too.
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{0, 2, 0, std::nullopt}, TabGroup{1, 2, 1, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{0, 0, 0, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{2, 1, 2, std::nullopt}, TabGroup{0, 1, 0, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{0, 2, 5, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(0, {TabGroup{UINT64_MAX, 2, 0, std::nullopt}}));
    EXPECT_FALSE(layout.adoptTabs(3, {}));
    EXPECT_EQ(first().tabGroups.size(), 1u);
}

TEST_F(ScrollingTabs, RemovingTabsMovesTheSelection) {
    column({0, 1, 2, 3});
    ASSERT_TRUE(layout.adoptTabs(0, {TabGroup{0, 3, 1, std::nullopt}}));
    layout.removeView(v[1]); // the selected middle tab: the one before it
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{0, 2, 0, std::nullopt}}));
    layout.removeView(v[0]); // the selected first tab: the one moving into its place
    EXPECT_EQ(first().tabGroups, (std::vector<TabGroup>{{0, 1, 0, std::nullopt}}));
    EXPECT_EQ(first().rows[0], v[2]);
    layout.removeView(v[2]);
    EXPECT_TRUE(first().tabGroups.empty());
    EXPECT_EQ(first().rows, (std::vector<View*>{v[3]}));
}

} // namespace
