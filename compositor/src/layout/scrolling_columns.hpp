#pragma once
// Routines over one column of the scrolling layout, shared by its units. They
// keep the per-row arrays and the tab groups consistent with the rows.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "layout/layout_types.hpp"

namespace halvoren {

class Layout;

namespace scrolling {

constexpr double kMinWeight = 0.05;

struct ErasedRow {
    double weight = 1.0;
    double rememberedExtent = 0.0;
};

// One unit of a column: a single row, or a whole tab group.
struct Unit {
    size_t first = 0;
    size_t end = 0;              // one past the last row
    std::optional<size_t> group; // index into tabGroups
};

void ensureWeightCount(Column& column);
void ensureRememberedExtentCount(Column& column);
// The stored weight of a row; 1.0 past the weight array.
double weightAt(const Column& column, size_t row);
ErasedRow eraseRow(Column& column, size_t row);
void insertRow(Column& column, size_t row, View* view, double weight, double remembered,
               std::optional<size_t> targetGroup);
void rotateRows(Column& column, size_t first, size_t middle, size_t last);
void setUnitWeight(Column& column, size_t row, double weight);
double columnTotalWeight(const Column& column);
int32_t unitMinCross(const Column& column, size_t row, const Layout& layout, bool vertical);
bool columnFillsViewport(const Column& column, const Layout& layout);

// The group whose range holds the row (the first in array order).
std::optional<size_t> groupAt(const Column& column, size_t row);
// The unit holding the row.
Unit unitAt(const Column& column, size_t row);
std::vector<Unit> units(const Column& column);

} // namespace scrolling
} // namespace halvoren
