#pragma once
// The constraints the workspace installs into its layout. The size facts of a
// window come from the window code through a reader it installs once; until a
// reader is installed every window counts as unconstrained.

#include "layout/layout_types.hpp"

namespace halvoren {

// What the layouts need to know about one window's size.
struct ViewSizeFacts {
    int32_t minWidth = 0; // the client's size hints; 0 or less: none
    int32_t minHeight = 0;
    int32_t maxWidth = 0; // 0 or less: unlimited
    int32_t maxHeight = 0;
    int32_t titleBarHeight = 0;
    bool layoutFullscreen = false;
    bool maximizedToEdges = false;
};

using ViewSizeFactsReader = ViewSizeFacts (*)(const View*);

// Installs the reader of window facts (the window code does this once);
// null restores the unconstrained default.
void setViewSizeFactsReader(ViewSizeFactsReader reader);

// The constraints of the facts: the title bar is added to the minimum height
// always and to the maximum height only when that is limited.
LayoutConstraints layoutConstraintsFrom(const ViewSizeFacts& facts);

// {1, 1, 0, 0, false, false} for a null window.
LayoutConstraints viewLayoutConstraints(const View* view);

} // namespace halvoren
