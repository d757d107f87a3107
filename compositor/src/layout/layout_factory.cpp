#include "app/logger.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/stacking_layout.hpp"

namespace halvoren {

namespace {

constexpr Logger kLog{"workspace"};

} // namespace

std::unique_ptr<Layout> createLayout(LayoutMode mode) {
    switch (mode) {
    case LayoutMode::Scrolling: return std::make_unique<ScrollingLayout>();
    case LayoutMode::Dwindle:
    case LayoutMode::Master:
        // Until the split-tree and master-stack layouts exist, their
        // workspaces tile in scrolling columns.
        kLog.warn("layout mode {} is not available; tiling in scrolling columns",
                     static_cast<uint32_t>(mode));
        return std::make_unique<ScrollingLayout>();
    default: return std::make_unique<StackingLayout>();
    }
}

} // namespace halvoren
