// Handlers of the actions that rearrange the tiled windows of the active
// workspace: moving windows and columns, swapping, consuming and expelling,
// column order, tabs and the layout options.

#include <optional>
#include <variant>

#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

using Operation = bool (*)(Workspace& workspace);

// A plain rearrangement: nothing while a scratchpad holds focus (unless the
// operation works on the workspace as a whole), nothing without a workspace;
// a change that can move windows under the pointer lets hover focus look again.
template <Operation Run, bool InvalidatesHover, bool ScratchpadBlocks = true>
bool actionArrange(Server& server, const Keybind&, std::string*) {
    // Every path returns true, even when nothing moved, so the triggering key or button does not
    // reach the client.
    if (ScratchpadBlocks && scratchpadHoldsFocus(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    const bool changed = Run(*workspace);
    // Hover focus is marked stale only when the operation reports a change, so a move at the edge
    // that does nothing leaves it alone.
    if (InvalidatesHover) invalidateHoverFocusAfterSceneChange(server, changed);
    return true;
}

// Step carries the direction as a template argument, so each direction becomes a plain function
// that fits Operation. The table uses -1 for left, up and previous, and 1 for right, down and
// next.
template <int Step>
bool moveHorizontal(Workspace& workspace) {
    return workspace.moveFocusedHorizontal(Step);
}
template <int Step>
bool moveVertical(Workspace& workspace) {
    return workspace.moveFocusedVertical(Step);
}
template <int Step>
bool moveColumn(Workspace& workspace) {
    return workspace.moveFocusedColumn(Step);
}
bool moveColumnFirst(Workspace& workspace) { return workspace.moveFocusedColumnFirst(); }
bool moveColumnLast(Workspace& workspace) { return workspace.moveFocusedColumnLast(); }
// Horizontal picks the axis and Step the direction along it: <true, -1> swaps to the left and
// <false, 1> swaps downwards.
template <bool Horizontal, int Step>
bool swapDirectional(Workspace& workspace) {
    return workspace.swapFocusedInDirection(Horizontal, Step);
}
template <int Step>
bool swapCycle(Workspace& workspace) {
    return workspace.swapFocusedInCycle(Step);
}
template <int Step>
bool consume(Workspace& workspace) {
    return workspace.consumeFocused(Step);
}
template <int Step>
bool consumeFrom(Workspace& workspace) {
    return workspace.consumeFromFocused(Step);
}
template <int Step>
bool consumeOrExpel(Workspace& workspace) {
    // The order matters: expelling is tried first, and consuming runs only if expelling returned
    // false. One key press therefore does at most one of them successfully, and the result is true
    // if either took effect.
    return workspace.expelFocused(Step) || workspace.consumeFocused(Step);
}
template <int Step>
bool moveTab(Workspace& workspace) {
    return workspace.moveFocusedTab(Step);
}
// -1 toggles the bar, 1 shows it, 0 hides it.
template <int Shown>
bool tabBar(Workspace& workspace) {
    // The three settings fold into an optional: -1 becomes no value, 1 becomes true and 0 becomes
    // false.
    return workspace.setFocusedTabBar(Shown < 0 ? std::nullopt : std::optional<bool>(Shown == 1));
}
bool masterCountIncrease(Workspace& workspace) { return workspace.increaseMasterCount(); }
bool masterCountDecrease(Workspace& workspace) { return workspace.decreaseMasterCount(); }

// The layout a handler needs, with the text that names it.
using LayoutCheck = bool (*)(Workspace& workspace);

bool isScrolling(Workspace& workspace) { return workspace.mode == LayoutMode::Scrolling; }
bool isDwindle(Workspace& workspace) { return workspace.mode == LayoutMode::Dwindle; }
// Asks the layout itself instead of comparing modes; a null result means it has no containers that
// can show tabs.
bool hasTabs(Workspace& workspace) { return workspace.layout->tabbedContainers() != nullptr; }

constexpr std::string_view kTabsNeedColumns = "tabs need a layout with columns: scrolling or master";

// Runs `run` when the active workspace's layout passes `check`, else writes
// `mismatch`. Always handled.
bool checkedArrange(Server& server, std::string* error, bool scratchpadBlocks, LayoutCheck check,
                    std::string_view mismatch, const auto& run) {
    // The scratchpad test comes before the layout check, so a blocked action ends quietly, without
    // a mismatch text.
    if (scratchpadBlocks && scratchpadHoldsFocus(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    if (!check(*workspace)) {
        // The mismatch is reported through the error text alone. The return value stays true, so
        // the key is still consumed.
        setActionError(error, mismatch);
        return true;
    }
    // What the operation returns is not looked at, and hover focus is not marked stale on this
    // path, unlike in actionArrange.
    run(*workspace);
    return true;
}

// Under the dwindle layout, for example, isScrolling fails, the text is written and the column is
// not touched.
bool actionColumnCenter(Server& server, const Keybind&, std::string* error) {
    return checkedArrange(server, error, true, isScrolling, "column-center requires the scrolling layout",
                          [](Workspace& workspace) { workspace.centerFocusedColumn(); });
}

bool actionColumnToggleTabbed(Server& server, const Keybind&, std::string* error) {
    // Passes no value, where column-set-display passes an explicit true or false through the same
    // workspace call.
    return checkedArrange(server, error, true, hasTabs, kTabsNeedColumns,
                          [](Workspace& workspace) { workspace.setFocusedColumnTabbed(std::nullopt); });
}

bool actionColumnSetDisplay(Server& server, const Keybind& binding, std::string* error) {
    const auto* display = std::get_if<ColumnDisplayArg>(&binding.argument);
    // A binding without a display argument is treated as handled and changes nothing; no error is
    // written.
    if (!display) return true;
    const bool tabbed = display->display == ColumnDisplay::Tabbed;
    return checkedArrange(server, error, true, hasTabs, kTabsNeedColumns,
                          [tabbed](Workspace& workspace) { workspace.setFocusedColumnTabbed(tabbed); });
}

bool actionLayoutToggleSplit(Server& server, const Keybind&, std::string* error) {
    // The false lets this run while a scratchpad window holds focus, because the split belongs to
    // the workspace's layout and not to the focused window alone.
    return checkedArrange(server, error, false, isDwindle, "layout-toggle-split requires the dwindle layout",
                          [](Workspace& workspace) { workspace.toggleDwindleSplit(); });
}

// The second template argument says whether a change marks hover focus stale. The third, true
// unless given, makes a focused scratchpad block the action; the master count rows pass false
// because they act on the whole workspace. An id may appear in one row only, since a repeated one
// would be recorded as a clash and make actionRegistryComplete fail. The last rows use handlers of
// their own because they check the layout or read an argument.
constexpr ActionSlot kArrangementActions[] = {
    {KeybindAction::WindowMoveLeft, actionArrange<moveHorizontal<-1>, true>},
    {KeybindAction::WindowMoveRight, actionArrange<moveHorizontal<1>, true>},
    {KeybindAction::WindowMoveUp, actionArrange<moveVertical<-1>, false>},
    {KeybindAction::WindowMoveDown, actionArrange<moveVertical<1>, false>},
    {KeybindAction::ColumnMoveLeft, actionArrange<moveColumn<-1>, true>},
    {KeybindAction::ColumnMoveRight, actionArrange<moveColumn<1>, true>},
    {KeybindAction::ColumnMoveToFirst, actionArrange<moveColumnFirst, false>},
    {KeybindAction::ColumnMoveToLast, actionArrange<moveColumnLast, false>},
    {KeybindAction::WindowSwapLeft, actionArrange<swapDirectional<true, -1>, false>},
    {KeybindAction::WindowSwapRight, actionArrange<swapDirectional<true, 1>, false>},
    {KeybindAction::WindowSwapUp, actionArrange<swapDirectional<false, -1>, false>},
    {KeybindAction::WindowSwapDown, actionArrange<swapDirectional<false, 1>, false>},
    {KeybindAction::WindowSwapPrevious, actionArrange<swapCycle<-1>, false>},
    {KeybindAction::WindowSwapNext, actionArrange<swapCycle<1>, false>},
    {KeybindAction::WindowConsumeLeft, actionArrange<consume<-1>, true>},
    {KeybindAction::WindowConsumeRight, actionArrange<consume<1>, true>},
    {KeybindAction::WindowConsumeFromLeft, actionArrange<consumeFrom<-1>, true>},
    {KeybindAction::WindowConsumeFromRight, actionArrange<consumeFrom<1>, true>},
    {KeybindAction::WindowConsumeOrExpelLeft, actionArrange<consumeOrExpel<-1>, true>},
    {KeybindAction::WindowConsumeOrExpelRight, actionArrange<consumeOrExpel<1>, true>},
    {KeybindAction::ColumnMoveTabPrevious, actionArrange<moveTab<-1>, false>},
    {KeybindAction::ColumnMoveTabNext, actionArrange<moveTab<1>, false>},
    {KeybindAction::ColumnToggleTabBar, actionArrange<tabBar<-1>, false>},
    {KeybindAction::ColumnShowTabBar, actionArrange<tabBar<1>, false>},
    {KeybindAction::ColumnHideTabBar, actionArrange<tabBar<0>, false>},
    {KeybindAction::LayoutMasterCountIncrease, actionArrange<masterCountIncrease, false, false>},
    {KeybindAction::LayoutMasterCountDecrease, actionArrange<masterCountDecrease, false, false>},
    {KeybindAction::ColumnCenter, actionColumnCenter},
    {KeybindAction::ColumnToggleTabbed, actionColumnToggleTabbed},
    {KeybindAction::ColumnSetDisplay, actionColumnSetDisplay},
    {KeybindAction::LayoutToggleSplit, actionLayoutToggleSplit},
};

} // namespace

// The array converts to a span, which selects the overload of add that walks the slots one by one.
void registerArrangementActions(ActionHandlerTable& table) { table.add(kArrangementActions); }

} // namespace halvoren
