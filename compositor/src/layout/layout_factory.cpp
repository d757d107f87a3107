// Making the layout of a layout mode.

#include "layout/dwindle_layout.hpp"
#include "layout/layout.hpp"
#include "layout/master_stack_layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/stacking_layout.hpp"

namespace halvoren {

// Maps a mode to a newly allocated, empty layout owned by the caller. Stacking has no case of its
// own: it takes the default branch, as does any value without a case, so the result is never null.
std::unique_ptr<Layout> createLayout(LayoutMode mode) {
    switch (mode) {
    case LayoutMode::Scrolling: return std::make_unique<ScrollingLayout>();
    case LayoutMode::Dwindle: return std::make_unique<DwindleLayout>();
    case LayoutMode::Master: return std::make_unique<MasterStackLayout>();
    default: return std::make_unique<StackingLayout>();
    }
}

} // namespace halvoren
