#pragma once
// A fixture for one tiling layout on its own: a fresh layout over the
// stand-in windows, arranged in a content box of (10, 10, 1000 x 600) with
// the default outer inset 10 and a spacing of 12 between tiles.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_views.hpp"

namespace halvoren::test {

inline constexpr wlr_box kTiledArea{0, 0, 1020, 620};

template <typename Layout, LayoutMode kMode>
class TiledLayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        config.mode = kMode;
        reset();
    }

    void reset() {
        layout = std::make_unique<Layout>();
        layout->config = &config;
        layout->constraints = &FakeViews::lookup;
    }

    // The target boxes of windows 0 .. n-1.
    std::vector<wlr_box> boxes(int n) {
        std::vector<wlr_box> out;
        for (int i = 0; i < n; ++i) out.push_back(layout->targetBox(v[i]));
        return out;
    }

    FakeViews v;
    ResolvedLayoutConfig config;
    std::unique_ptr<Layout> layout;
};

} // namespace halvoren::test
