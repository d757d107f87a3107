// The tab bars of one workspace: which member of each tab group shows, its bar, and tab questions.

#include "ui/tab_presenter.hpp"

#include <algorithm>

#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "ui/tab_label_cache.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

// Decides which member of each tab group is visible, keeps a tab bar on that member, and answers
// hit, drop and step questions about the tabs. sync takes each group through presentGroup, which
// hides the unselected members and gives the selected one's bar a model built by modelFor;
// focusChanged and memberChanged refresh just one group. barViews_ remembers the presented
// members, hidden ones included, so that clear can restore a view once it leaves its group. The
// queries keep no state: they read the layout and the attached bars, so tabAt finds only bars that
// were presented before.
std::string expandPlaceholders(std::string_view format, std::span<const TitlePlaceholder> placeholders) {
    std::string text;
    text.reserve(format.size());
    size_t at = 0;
    while (at < format.size()) {
        const TitlePlaceholder* found = nullptr;
        // An empty name would match at every brace and advance by nothing, so such entries are
        // skipped to keep the loop moving.
        if (format[at] == '{')
            for (const TitlePlaceholder& placeholder : placeholders)
                if (!placeholder.name.empty() && format.substr(at).starts_with(placeholder.name)) {
                    // The first match wins, so where one name is a prefix of another, their order
                    // in the span decides.
                    found = &placeholder;
                    break;
                }
        if (found) {
            text += found->value;
            at += found->name.size();
        } else {
            // A brace that starts no known name is copied like other text: "{foo}" comes out
            // unchanged.
            text += format[at++];
        }
    }
    return text;
}

TabPresenter::TabPresenter(Workspace& workspace) : workspace_(workspace), labelCache_(TabLabelCache::shared()) {}

TabPresenter::~TabPresenter() = default;

bool TabPresenter::barShown(const TabGroup& group) const {
    return tabBarShown(workspace_.config, group.rowCount, group.tabBar);
}

std::string TabPresenter::titleFor(const View* view, size_t index) const {
    const char* rawTitle = view ? view->title() : nullptr;
    const char* rawApp = view ? view->appId() : nullptr;
    const std::string title = rawTitle ? rawTitle : "";
    const std::string app = rawApp ? rawApp : "";
    const std::string place = std::to_string(index + 1);
    // The values are views of the local strings above. Both arms of the title choice are const
    // std::string variables, so no temporary is made; a literal in one arm would leave the view
    // dangling.
    const TitlePlaceholder placeholders[] = {
        {"{title}", title.empty() ? app : title},
        {"{app_id}", app},
        {"{index}", place},
    };
    const std::string text = expandPlaceholders(config().appearance.tab_bar.title_format, placeholders);
    // A format that expands to nothing falls back to the app id, which may itself be empty.
    return text.empty() ? app : text;
}

// The pair points at the layout's columns rather than holding copies, so use it before anything
// rearranges them.
std::optional<std::pair<const Column*, const TabGroup*>> TabPresenter::groupOf(const View* view) const {
    if (!view || !workspace_.layout) return std::nullopt;
    const int column = workspace_.layout->columnOf(view);
    const auto& columns = workspace_.layout->columns();
    if (column < 0 || static_cast<size_t>(column) >= columns.size()) return std::nullopt;
    const TabGroup* group = tabGroupOf(columns[column], view);
    if (!group) return std::nullopt;
    return std::make_pair(&columns[column], group);
}

// The chrome attachment can be something other than a tab bar; the cast then gives null, as it
// does when nothing is attached.
TabBar* TabPresenter::barOf(const View* view) {
    return view ? dynamic_cast<TabBar*>(view->chromeAttachment.get()) : nullptr;
}

TabBarModel TabPresenter::modelFor(const Column& column, const TabGroup& group) const {
    TabBarModel model;
    for (uint64_t i = group.firstRow; i < group.firstRow + group.rowCount && i < column.rows.size(); ++i) {
        const View* view = column.rows[i];
        // A null row still gets an empty entry, so that entry index plus firstRow stays the row
        // number, which tabAt relies on. The selected tab is never marked urgent.
        model.entries.push_back({view ? titleFor(view, i - group.firstRow) : std::string(),
                                 i != group.selectedRow && view && view->urgent});
    }
    model.selected = group.selectedRow - group.firstRow;
    model.gap = workspace_.config.tabBarGap;
    const auto& bar = config().appearance.tab_bar;
    // Zero stands for "no scrolling": another overflow mode, or a max_tabs of zero or less, shows
    // all entries.
    const uint64_t m = bar.overflow == TabOverflow::Scroll ? static_cast<uint64_t>(std::max(bar.max_tabs, 0)) : 0;
    const uint64_t n = model.entries.size();
    if (m == 0 || m >= n) {
        model.firstVisible = 0;
        model.maxVisible = n;
        return model;
    }
    model.maxVisible = m;
    uint64_t previous = 0;
    for (uint64_t i = group.firstRow; i < group.firstRow + group.rowCount && i < column.rows.size(); ++i) {
        const View* view = column.rows[i];
        // The scroll position is carried over from the bar of the member still visible. Hidden
        // members are passed over because presentGroup does not take their bars away, and such a
        // bar may hold an old position.
        if (const TabBar* old = view && !view->tabHidden ? barOf(view) : nullptr) {
            previous = old->model().firstVisible;
            break;
        }
    }
    // Here m is below n, so neither subtraction can wrap. The window moves only as far as the
    // selected tab needs: with 10 tabs, 4 visible and previous 2, selecting 7 gives 4, selecting 1
    // gives 1, and selecting 3 stays at 2.
    previous = std::min(previous, n - m);
    const uint64_t s = std::min(model.selected, n - 1);
    if (s < previous)
        model.firstVisible = s;
    else if (s >= previous + m)
        model.firstVisible = s + 1 - m;
    else
        model.firstVisible = previous;
    return model;
}

void TabPresenter::presentGroup(const Column& column, const TabGroup& group) {
    const bool shown = barShown(group);
    // The model must be built before the loop changes any tabHidden flag, since modelFor looks for
    // the outgoing member's bar by that flag.
    const TabBarModel model = shown ? modelFor(column, group) : TabBarModel{};
    for (uint64_t i = group.firstRow; i < group.firstRow + group.rowCount && i < column.rows.size(); ++i) {
        View* view = column.rows[i];
        if (!view) continue;
        if (std::find(barViews_.begin(), barViews_.end(), view) == barViews_.end()) barViews_.push_back(view);
        const bool selected = i == group.selectedRow;
        // A member that is already hidden and still unselected needs nothing. One that becomes
        // selected is unhidden first and then has its presentation brought up to date, before its
        // bar is set below.
        if (view->tabHidden) {
            if (!selected) continue;
            view->setTabHidden(false);
            workspace_.syncViewPresentation(view);
        } else {
            view->setTabHidden(!selected);
        }
        if (!selected) continue;
        if (shown) {
            // An existing bar is kept and only gets the new model. A view without a chrome tree
            // has nowhere to put a bar and goes without.
            if (!barOf(view) && view->chromeTree)
                view->setChromeAttachment(std::make_unique<TabBar>(view->chromeTree, labelCache_));
            if (TabBar* bar = barOf(view)) bar->setModel(model);
            view->syncSsdFrame();
        } else if (view->chromeAttachment) {
            view->setChromeAttachment(nullptr);
        }
    }
}

// Undoes presentGroup for one view. An attachment that is not a tab bar is left in place.
void TabPresenter::clear(View* view) {
    view->setTabHidden(false);
    if (barOf(view)) view->setChromeAttachment(nullptr);
    view->syncSsdFrame();
}

void TabPresenter::sync() {
    TabbedContainers* tabs = workspace_.layout ? workspace_.layout->tabbedContainers() : nullptr;
    // The empty vector in the other arm makes this a temporary kept alive by the reference. It
    // serves the test below; the loop reads the layout again, after selectTab may have changed the
    // selection.
    const auto& columns = workspace_.layout ? workspace_.layout->columns() : std::vector<Column>{};
    const bool anyGroup =
        tabs && std::any_of(columns.begin(), columns.end(), [](const Column& c) { return !c.tabGroups.empty(); });
    if (!anyGroup) {
        releaseAll();
        return;
    }
    // The focused window has to be selected before the groups are presented, or the loop would
    // show the former tab.
    if (workspace_.focused && workspace_.layout->columnOf(workspace_.focused) >= 0) tabs->selectTab(workspace_.focused);
    // The old list is set aside and presentGroup fills a new one; a view found only in the old
    // list is no longer in a group and is cleared.
    std::vector<View*> old = std::move(barViews_);
    barViews_.clear();
    for (const Column& column : workspace_.layout->columns())
        for (const TabGroup& group : column.tabGroups) presentGroup(column, group);
    for (View* view : old)
        if (std::find(barViews_.begin(), barViews_.end(), view) == barViews_.end()) clear(view);
}

void TabPresenter::focusChanged(View* view) {
    TabbedContainers* tabs = workspace_.layout ? workspace_.layout->tabbedContainers() : nullptr;
    // When selectTab returns false, the group is not presented again.
    if (!tabs || !view || workspace_.layout->columnOf(view) < 0 || !tabs->selectTab(view)) return;
    if (auto found = groupOf(view)) presentGroup(*found->first, *found->second);
}

// Rebuilds the model of the whole group, even though one member changed, and sets it on the
// selected member's bar, whichever member view is.
void TabPresenter::memberChanged(const View* view) {
    auto found = groupOf(view);
    if (!found || !barShown(*found->second)) return;
    const auto& [column, group] = *found;
    if (group->selectedRow >= column->rows.size()) return;
    if (TabBar* bar = barOf(column->rows[group->selectedRow])) bar->setModel(modelFor(*column, *group));
}

void TabPresenter::released(View* view) {
    const auto removed = std::erase(barViews_, view);
    // A view that was never presented is left untouched.
    if (removed) clear(view);
}

void TabPresenter::releaseAll() {
    std::vector<View*> old = std::move(barViews_);
    barViews_.clear();
    for (View* view : old) clear(view);
}

std::optional<TabHit> TabPresenter::tabAt(double x, double y) const {
    if (!workspace_.layout) return std::nullopt;
    for (const Column& column : workspace_.layout->columns()) {
        for (const TabGroup& group : column.tabGroups) {
            if (group.selectedRow >= column.rows.size()) continue;
            View* shown = column.rows[group.selectedRow];
            const TabBar* bar = barOf(shown);
            if (!bar) continue;
            const wlr_box box = bar->layoutBox();
            if (wlr_box_empty(&box) || !wlr_box_contains_point(&box, x, y)) continue;
            const TabBarHit hit = bar->pointAt(x - box.x, y - box.y);
            if (hit.kind == 1) {
                // The hit index counts from the group's first tab, not the column's first row:
                // index 1 in a group starting at row 2 is row 3.
                const uint64_t row = group.firstRow + hit.index;
                if (row >= column.rows.size()) return std::nullopt;
                return TabHit{1, column.rows[row], hit.index};
            }
            if (hit.kind == 2 || hit.kind == 3) return TabHit{hit.kind, shown, group.selectedRow - group.firstRow};
            // The point is on this bar but on no tab or scroll button, so the search ends without
            // trying other groups.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<TabDropSlot> TabPresenter::dropSlot(int columnIndex, double x, double y) const {
    if (!workspace_.layout) return std::nullopt;
    const auto& columns = workspace_.layout->columns();
    if (columnIndex < 0 || static_cast<size_t>(columnIndex) >= columns.size()) return std::nullopt;
    const Column& column = columns[static_cast<size_t>(columnIndex)];
    for (const TabGroup& group : column.tabGroups) {
        if (group.selectedRow >= column.rows.size()) continue;
        View* shown = column.rows[group.selectedRow];
        const TabBar* bar = barOf(shown);
        const wlr_box barBox = bar ? bar->layoutBox() : wlr_box{};
        if (bar && !wlr_box_empty(&barBox)) {
            // The bar and half its thickness on either side of it.
            const bool horizontal = bar->horizontal();
            const double along = horizontal ? x - barBox.x : y - barBox.y;
            // Measured from half a thickness before the bar, so the accepted band is two
            // thicknesses deep: a horizontal bar at y 100 with height 20 takes points from 90 up
            // to, but not including, 130.
            const double across = horizontal ? y - (barBox.y - barBox.height / 2) : x - (barBox.x - barBox.width / 2);
            const int length = horizontal ? barBox.width : barBox.height;
            const int thickness = horizontal ? barBox.height : barBox.width;
            if (along >= 0 && along < length && across >= 0 && across < 2 * thickness) {
                const TabBarDrop drop = horizontal ? bar->dropAt(along, 0) : bar->dropAt(0, along);
                wlr_box hint = drop.marker;
                hint.x += barBox.x;
                hint.y += barBox.y;
                // The drop index is capped at the row count, which means the place after the last
                // tab.
                return TabDropSlot{static_cast<int32_t>(group.firstRow + std::min(drop.index, group.rowCount)), shown,
                                   hint};
            }
        }
        const wlr_box target = workspace_.layout->targetBox(shown);
        if (!wlr_box_contains_point(&target, x, y)) continue;
        const bool vertical = workspace_.scrollingVertical();
        const double start = vertical ? target.x : target.y;
        const double length = vertical ? target.width : target.height;
        const double at = vertical ? x : y;
        // Only the middle half counts: for a start of 0 and a length of 800, from 200 up to but
        // not including 600. The outer quarters give no slot for this group.
        if (at < start + length / 4 || at >= start + 3 * length / 4) continue;
        const uint64_t row = workspace_.config.newTabPosition == NewTabPosition::AfterActive
                                 ? group.selectedRow + 1
                                 : group.firstRow + group.rowCount;
        // The hint is the bar where there is one with a width, otherwise the whole window.
        return TabDropSlot{static_cast<int32_t>(row), shown, barBox.width >= 1 ? barBox : target};
    }
    return std::nullopt;
}

View* TabPresenter::step(const View* view, int delta, bool wrap) const {
    auto found = groupOf(view);
    if (!found || delta == 0) return nullptr;
    const auto& [column, group] = *found;
    const auto count = static_cast<int64_t>(group->rowCount);
    if (count <= 1) return nullptr;
    // The step starts at the group's selected tab; view only picks the group. Only the sign of
    // delta matters, so 5 moves one tab like 1. The arithmetic is signed so that k can reach -1.
    int64_t k = static_cast<int64_t>(group->selectedRow - group->firstRow) + (delta > 0 ? 1 : -1);
    if (k < 0 || k >= count) {
        if (!wrap) return nullptr;
        // With 3 tabs, -1 becomes 2 and 3 becomes 0.
        k = (count + k) % count;
    }
    const uint64_t row = group->firstRow + static_cast<uint64_t>(k);
    return row < column->rows.size() ? column->rows[row] : nullptr;
}

View* TabPresenter::stepFrom(const View* view, int delta) const {
    return step(view, delta, workspace_.config.wrapFocus);
}

View* TabPresenter::stepTarget(int delta) const { return stepFrom(workspace_.focused, delta); }

View* TabPresenter::indexTarget(int n) const {
    auto found = groupOf(workspace_.focused);
    if (!found || n == 0) return nullptr;
    const auto& [column, group] = *found;
    const auto count = static_cast<int64_t>(group->rowCount);
    // Positive numbers count from 1 at the front, negative ones from the end: with 4 tabs, 1 gives
    // position 0, -1 gives 3, and -5 gives -1, which is refused.
    const int64_t position = n > 0 ? n - 1 : count + n;
    if (position < 0 || position >= count) return nullptr;
    const uint64_t row = group->firstRow + static_cast<uint64_t>(position);
    return row < column->rows.size() ? column->rows[row] : nullptr;
}

} // namespace halvoren
