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
        detail::resetConfigStoreForTesting();
        auto& bar = configStore().config.appearance.tab_bar;
        bar.height = 20;
        bar.tab_gap = 4;
        scene = wlr_scene_create();
    }
    void TearDown() override { wlr_scene_node_destroy(&scene->tree.node); }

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
    EXPECT_EQ(bar.pointAt(295, 5).kind, 3);
    const TabBarHit first = bar.pointAt(30, 5);
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.index, 1u);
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

TEST(TabTitles, PlaceholdersAreReplacedOnce) {
    EXPECT_EQ(replaceAll("{index}: {title}", "{index}", "1"), "1: {title}");
    EXPECT_EQ(replaceAll("{title}{title}", "{title}", "{title}"), "{title}{title}");
    EXPECT_EQ(replaceAll("plain", "{title}", "x"), "plain");
}

} // namespace
} // namespace halvoren
