// The size constraints of a window as the layouts see them, from the reader the window code installs.

#include "layout/view_constraints.hpp"

#include <algorithm>

#include "layout/layout_math.hpp"

namespace halvoren {

namespace {

ViewSizeFactsReader gReader = nullptr;

} // namespace

void setViewSizeFactsReader(ViewSizeFactsReader reader) { gReader = reader; }

LayoutConstraints layoutConstraintsFrom(const ViewSizeFacts& facts) {
    int64_t title = std::max(facts.titleBarHeight, 0);
    LayoutConstraints c;
    c.minWidth = std::max(facts.minWidth, 0);
    c.minHeight = layout_math::saturate(std::max<int64_t>(facts.minHeight, 0) + title);
    c.maxWidth = std::max(facts.maxWidth, 0);
    c.maxHeight = facts.maxHeight > 0 ? layout_math::saturate(facts.maxHeight + title) : 0;
    c.fullscreen = facts.layoutFullscreen;
    c.maximizedToEdges = facts.maximizedToEdges;
    return c;
}

LayoutConstraints viewLayoutConstraints(const View* view) {
    if (!view) return LayoutConstraints{};
    if (!gReader) return layoutConstraintsFrom(ViewSizeFacts{});
    return layoutConstraintsFrom(gReader(view));
}

} // namespace halvoren
