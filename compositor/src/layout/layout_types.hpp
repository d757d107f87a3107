#pragma once
// The records every layout shares with the workspace: window constraints,
// arranged targets, captured snapshots and the column and tab-group records.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
#include <wlr/util/edges.h>
}

#include "layout/layout_mode.hpp"

namespace halvoren {

class View;

// What a layout must respect of one window. The heights include the window's
// title bar; a maximum of 0 means unlimited.
struct LayoutConstraints {
    int32_t minWidth = 1;
    int32_t minHeight = 1;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    bool fullscreen = false;       // fullscreen inside the layout
    bool maximizedToEdges = false; // ignores its size hints
    bool operator==(const LayoutConstraints&) const = default;
};

using LayoutConstraintsFn = LayoutConstraints (*)(const View*);

// One arranged window and its box in layout coordinates.
struct LayoutTarget {
    View* view = nullptr;
    wlr_box box{};
};

// Which live window fills which slot of a captured layout.
struct LayoutMember {
    uint32_t slot = 0;
    View* view = nullptr;
    bool operator==(const LayoutMember&) const = default;
};

// An immutable picture of one layout's arrangement, shared by whoever keeps
// it; each layout makes its own kind.
class LayoutSnapshot {
public:
    virtual ~LayoutSnapshot();
    virtual LayoutMode mode() const = 0;
    virtual uint64_t memberCount() const = 0;
};

// One captured row of a column layout's snapshot: the slot of its window
// and its height weight.
struct SavedRow {
    uint32_t slot = 0;
    double weight = 1.0;
};

struct LayoutCapture {
    std::shared_ptr<const LayoutSnapshot> snapshot;
    std::vector<LayoutMember> members; // one per slot, in slot order
};

// A run of a column's rows shown as tabs: rows [firstRow, firstRow + rowCount).
struct TabGroup {
    uint64_t firstRow = 0;
    uint64_t rowCount = 0;
    uint64_t selectedRow = 0;   // absolute row index of the shown tab
    std::optional<bool> tabBar; // empty: the configuration decides
    bool operator==(const TabGroup&) const = default;
};

using ColumnTabs = std::vector<TabGroup>;

// One column of a column layout. Windows stand in rows, first row first; the
// per-row arrays may lag behind the rows and count as 1.0 (weights) and 0.0
// (remembered extents) where they are missing.
struct Column {
    std::vector<View*> rows;
    std::vector<double> heightWeights;
    double topGapWeight = 0.0;
    double bottomGapWeight = 0.0;
    double widthFraction = 0.5;
    // Above 0 only while the column's full width is toggled: the width it
    // keeps beneath (ScrollingLayout::fullWidthToggled, widthBeneathFullWidth).
    double savedWidthFraction = 0.0;
    std::vector<double> rememberedExtents;
    std::vector<TabGroup> tabGroups; // in row order, never overlapping
};

// The tab state a new tab container starts with.
struct TabState {
    bool tabbed = false;
    uint64_t selectedRow = 0;
    std::optional<bool> tabBar;
    bool operator==(const TabState&) const = default;
};

// A proposed window size; a component of 0 leaves that dimension to the client.
struct LayoutSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const LayoutSize&) const = default;
};

} // namespace halvoren
