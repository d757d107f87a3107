#pragma once
// The tab bars of one workspace: the shown member of each tab group carries
// a bar with the group's tabs, the other members are hidden as tabs, and the
// questions of input and actions about tabs are answered here.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/tab_bar.hpp"

namespace halvoren {

class TabLabelCache;
class View;
class Workspace;
struct Column;
struct TabGroup;

struct TabHit {
    uint8_t kind = 0; // 1 tab, 2 scroll back, 3 scroll forward
    View* view = nullptr;
    uint64_t index = 0;
};

// Where a dragged window would join a tab group: the row of the column it
// is inserted at, the group's shown window and the hint in layout coordinates.
struct TabDropSlot {
    int32_t row = 0;
    View* view = nullptr;
    wlr_box hint{};
};

class TabPresenter {
public:
    explicit TabPresenter(Workspace& workspace);
    ~TabPresenter();
    TabPresenter(const TabPresenter&) = delete;
    TabPresenter& operator=(const TabPresenter&) = delete;

    bool barShown(const TabGroup& group) const;
    std::string titleFor(const View* view, size_t index) const;
    std::optional<std::pair<const Column*, const TabGroup*>> groupOf(const View* view) const;
    static TabBar* barOf(const View* view);
    TabBarModel modelFor(const Column& column, const TabGroup& group) const;
    std::optional<TabHit> tabAt(double x, double y) const;
    // Over a tab bar (or just beside it) the window goes between the tabs
    // the point is between; over the middle half of a group's window it
    // goes where new tabs go.
    std::optional<TabDropSlot> dropSlot(int column, double x, double y) const;
    View* step(const View* view, int delta, bool wrap) const;
    View* stepFrom(const View* view, int delta) const;
    View* stepTarget(int delta) const;
    View* cycleFrom(const View* view, int delta) const { return step(view, delta, true); }
    View* indexTarget(int n) const;

    void sync();
    void focusChanged(View* view);
    void memberChanged(const View* view);
    void released(View* view);
    void releaseAll();

private:
    void clear(View* view);
    void presentGroup(const Column& column, const TabGroup& group);

    Workspace& workspace_;
    std::shared_ptr<TabLabelCache> labelCache_;
    std::vector<View*> barViews_;
};

// A placeholder of a tab's title format and the text it stands for.
struct TitlePlaceholder {
    std::string_view name;
    std::string_view value;
};

// The format with every placeholder replaced by its text, in one pass from
// the left: what a replacement brings in (a window title that itself holds
// "{index}") is kept as it is.
std::string expandPlaceholders(std::string_view format, std::span<const TitlePlaceholder> placeholders);

} // namespace halvoren
