/*
 * Checks where a tab bar puts its tabs, scroll buttons and drop marker, and how placeholders in a
 * tab title are filled in. The bar tests share a fixture that sets a 20 pixel thickness and a 4
 * pixel gap in the global config and makes an empty scene to build the bar in. Where a test has
 * tabs, it sets the model first, then lays the bar out in a box, and only then asks for hits or
 * drops. The title tests need neither scene nor config.
 */
#include <gtest/gtest.h>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "ui/tab_bar.hpp"
#include "ui/tab_label_cache.hpp"
#include "ui/tab_presenter.hpp"

namespace halvoren {
namespace {

class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The config store is global and the vertical bar test changes the bar's position in it;
        // without this reset that would carry over to later tests in the same process.
        detail::resetConfigStoreForTesting();
        auto& bar = configStore().config.appearance.tab_bar;
        bar.height = 20;
        bar.tab_gap = 4;
        scene = wlr_scene_create();
    }
    // A test's bar is a local of its body, so it is gone before the tree it was built under is
    // destroyed here.
    void TearDown() override { wlr_scene_node_destroy(&scene->tree.node); }

    // A max of 0 sets no limit on the tabs shown, while model(5, 1, 3) shows entries 1 to 3 of 0
    // to 4.
    TabBarModel model(size_t count, uint64_t first = 0, uint64_t max = 0) {
        TabBarModel m;
        for (size_t i = 0; i < count; ++i) m.entries.push_back({"Tab " + std::to_string(i), false});
        m.firstVisible = first;
        m.maxVisible = max;
        return m;
    }

    wlr_scene* scene = nullptr;
};

TEST_F(TabBarTest, TabsShareTheBarAndTheGapBelongsToTheTabBefore) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.setModel(model(3));
    bar.layout({.x = 0, .y = 30, .width = 100, .height = 200});
    // Three tabs over 100 pixels with gap 4: 31, 31 and 30 long at 0, 35 and 70.
    const std::pair<double, uint64_t> kCases[] = {{0, 0}, {30, 0}, {33, 0}, {35, 1}, {68, 1}, {70, 2}, {99, 2}};
    // Points count from the bar's own corner, so y 5 hits although the box starts at y 30.
    for (auto [x, index] : kCases) {
        const TabBarHit hit = bar.pointAt(x, 5);
        EXPECT_EQ(hit.kind, 1) << x;
        EXPECT_EQ(hit.index, index) << x;
    }
    EXPECT_EQ(bar.pointAt(50, 20).kind, 0);
    EXPECT_EQ(bar.pointAt(100, 5).kind, 0);
    EXPECT_EQ(bar.labelCount(), 3u);
}

TEST_F(TabBarTest, OverflowGetsScrollButtons) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.setModel(model(5, 1, 3));
    bar.layout({.x = 0, .y = 30, .width = 300, .height = 200});
    // Buttons of min(32, 75, 20) = 20 at both ends; the tabs in between.
    EXPECT_EQ(bar.pointAt(5, 5).kind, 2);
    // Kind 0 is no hit, 1 a tab, 2 the back button and 3 the forward button.
    EXPECT_EQ(bar.pointAt(295, 5).kind, 3);
    const TabBarHit first = bar.pointAt(30, 5);
    EXPECT_EQ(first.kind, 1);
    // The index counts from the model's first entry, not from the first tab shown.
    EXPECT_EQ(first.index, 1u);
    // The gap from 20 to 24 beside the button belongs to nothing, unlike a gap between tabs.
    EXPECT_EQ(bar.pointAt(21, 5).kind, 0);
}

TEST_F(TabBarTest, HiddenOrEmptyBarsHitNothing) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.layout({.x = 0, .y = 30, .width = 300, .height = 200});
    EXPECT_EQ(bar.pointAt(10, 5).kind, 0);
    bar.setModel(model(2));
    bar.layout({.x = 0, .y = 30, .width = 300, .height = 200, .hidden = true});
    EXPECT_EQ(bar.pointAt(10, 5).kind, 0);
    EXPECT_FALSE(bar.layoutBox().width > 0);
}

struct DropCase {
    double along;
    uint64_t index;
    int markerStart;
};

TEST_F(TabBarTest, ADropGoesBeforeOrAfterTheTabByItsCentre) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.setModel(model(3));
    bar.layout({.x = 0, .y = 30, .width = 100, .height = 200});
    // Tabs 31, 31 and 30 long at 0, 35 and 70, their centres at 15.5, 50.5
    // and 85; the marker is 6 pixels centred on the middle of the gap before
    // the insertion point, kept inside the bar.
    const DropCase kCases[] = {
        {-20, 0, 0}, {0, 0, 0},   {15, 0, 0},  {15.5, 1, 30}, {34, 1, 30},  {50, 1, 30},
        {51, 2, 65}, {84, 2, 65}, {85, 3, 94}, {99, 3, 94},   {400, 3, 94},
    };
    // The centre itself counts as past the tab, so 15.5 inserts at 1. That marker starts at 33 - 3
    // = 30, as the gap runs from 31 to 35. At the far end it is held at 100 - 6 = 94.
    for (const DropCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "at " << c.along);
        const TabBarDrop drop = bar.dropAt(c.along, 0);
        EXPECT_EQ(drop.index, c.index);
        EXPECT_EQ(drop.marker.x, c.markerStart);
        EXPECT_EQ(drop.marker.width, 6);
        EXPECT_EQ(drop.marker.y, 0);
        EXPECT_EQ(drop.marker.height, 20) << "the marker spans the bar's thickness";
    }
}

TEST_F(TabBarTest, ADropOnAnOverflowingBarCountsFromTheFirstShownTab) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.setModel(model(5, 1, 3));
    bar.layout({.x = 0, .y = 30, .width = 300, .height = 200});
    // 20-pixel buttons, the tab area from 24 to 276: tabs 82, 81 and 81 long
    // at 0, 86 and 171 within it, for entries 1 to 3.
    const DropCase kCases[] = {
        {5, 1, 21},                        // over the back button: before the first shown tab
        {64, 1, 21},                       // before the first tab's centre
        {66, 2, 105},                      // after it: between entries 1 and 2
        {24 + 211, 3, 190}, {295, 4, 273}, // over the forward button: after the last shown tab
    };
    // At the ends the marker is centred on the edge of the tab area, not on the gap beside the
    // button: 24 - 3 = 21 and 276 - 3 = 273.
    for (const DropCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "at " << c.along);
        const TabBarDrop drop = bar.dropAt(c.along, 0);
        EXPECT_EQ(drop.index, c.index);
        EXPECT_EQ(drop.marker.x, c.markerStart);
    }
}

TEST_F(TabBarTest, AVerticalBarTakesDropsAlongItsHeight) {
    // On the left, the configured height of 20 becomes the bar's width.
    configStore().config.appearance.tab_bar.position = TabBarPosition::Left;
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.setModel(model(2));
    bar.layout({.x = 40, .y = 0, .width = 200, .height = 100});
    // Two tabs 48 long at 0 and 52: centres at 24 and 76.
    const TabBarDrop before = bar.dropAt(0, 10);
    EXPECT_EQ(before.index, 0u);
    const TabBarDrop between = bar.dropAt(0, 30);
    EXPECT_EQ(between.index, 1u);
    EXPECT_EQ(between.marker.y, 52 - 2 - 3);
    EXPECT_EQ(between.marker.height, 6);
    EXPECT_EQ(between.marker.width, 20);
    EXPECT_EQ(bar.dropAt(0, 90).index, 2u);
}

TEST_F(TabBarTest, ABarWithoutTabsTakesADropAtItsEnd) {
    TabBar bar(&scene->tree, TabLabelCache::shared());
    bar.layout({.x = 0, .y = 30, .width = 100, .height = 200});
    const TabBarDrop drop = bar.dropAt(50, 5);
    EXPECT_EQ(drop.index, 0u);
    EXPECT_EQ(drop.marker.x, 0);
}

TEST(TabTitles, PlaceholdersAreReplacedOnce) {
    const TitlePlaceholder index[] = {{"{index}", "1"}};
    const TitlePlaceholder title[] = {{"{title}", "{title}"}};
    const TitlePlaceholder x[] = {{"{title}", "x"}};
    // A placeholder that the list does not name stays in the text as written.
    EXPECT_EQ(expandPlaceholders("{index}: {title}", index), "1: {title}");
    EXPECT_EQ(expandPlaceholders("{title}{title}", title), "{title}{title}");
    EXPECT_EQ(expandPlaceholders("plain", x), "plain");
}

// What one placeholder brings in is never read as another one.
TEST(TabTitles, AReplacementIsKeptAsItIs) {
    const TitlePlaceholder all[] = {{"{title}", "{index} of {app_id}"}, {"{app_id}", "foot"}, {"{index}", "2"}};
    EXPECT_EQ(expandPlaceholders("{title}", all), "{index} of {app_id}");
    EXPECT_EQ(expandPlaceholders("{app_id}: {title} [{index}]", all), "foot: {index} of {app_id} [2]");
    // Only the inner braces form a placeholder; the outer pair is plain text.
    EXPECT_EQ(expandPlaceholders("{{index}}", all), "{2}");
    EXPECT_EQ(expandPlaceholders("{index", all), "{index");
    EXPECT_EQ(expandPlaceholders("", all), "");
}

} // namespace
} // namespace halvoren
