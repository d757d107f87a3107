#pragma once
// Named scrolling columns: a window whose rules name a column joins the
// column that already holds a window of that name, at the row its order
// gives (ordered windows above unordered ones, ascending, equal orders in
// arrival order).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace halvoren {

class ScrollingLayout;
class View;

struct NamedScrollingColumnPlacement {
    size_t column = 0;
    int row = 0;
};

// Where `view` joins the column named `name`; empty for an empty name or
// when no other window of the layout carries that name.
std::optional<NamedScrollingColumnPlacement> namedScrollingColumnPlacement(const ScrollingLayout& layout,
                                                                           const View* view, std::string_view name,
                                                                           std::optional<int32_t> order);

// Inserts the window at the placement, as a tab when the row lies in a tab
// group or right below one.
void joinNamedScrollingColumn(ScrollingLayout& layout, View* view, const NamedScrollingColumnPlacement& placement);

} // namespace halvoren
