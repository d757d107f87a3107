#include "keybinds/action_handlers.hpp"

#include <array>
#include <vector>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/output_actions.hpp"
#include "keybinds/session_actions.hpp"

namespace halvoren {
namespace {

// Slot i holds the handler of action id i. A slot stays empty until the
// part of the compositor its handler works on exists; the server then
// answers kNoHandlerError. The comment names the handler that belongs there.
constexpr std::array<ActionHandler, kActionCount + 1> kActionHandlers = {
    nullptr, //   0 no action
    actionSpawn, //   1 spawn
    nullptr, //   2 window-close: actionWindowClose
    nullptr, //   3 window-kill: actionWindowKill
    nullptr, //   4 window-minimize: actionWindowMinimize
    nullptr, //   5 window-restore-minimized: actionWindowRestoreMinimized
    nullptr, //   6 workspace-toggle-show-desktop: actionWorkspaceToggleShowDesktop
    nullptr, //   7 session-quit: actionSessionQuit
    nullptr, //   8 window-focus-left: actionFocusAdjacent<-1>
    nullptr, //   9 window-focus-right: actionFocusAdjacent<1>
    nullptr, //  10 window-focus-or-output-left: actionFocusHorizontalOrOutput<-1, left>
    nullptr, //  11 window-focus-or-output-right: actionFocusHorizontalOrOutput<1, right>
    nullptr, //  12 window-focus-up: actionFocusVertical<-1>
    nullptr, //  13 window-focus-down: actionFocusVertical<1>
    nullptr, //  14 window-focus-or-workspace-up: actionFocusVerticalOrWorkspace<-1>
    nullptr, //  15 window-focus-or-workspace-down: actionFocusVerticalOrWorkspace<1>
    nullptr, //  16 window-focus-switch-floating: actionFocusSwitchFloating
    nullptr, //  17 window-focus-or-output-up: actionFocusVerticalOrOutput<-1, up>
    nullptr, //  18 window-focus-or-output-down: actionFocusVerticalOrOutput<1, down>
    nullptr, //  19 column-move-left: actionMoveColumn<-1>
    nullptr, //  20 column-move-right: actionMoveColumn<1>
    nullptr, //  21 column-move-to-workspace: actionWorkspace
    nullptr, //  22 column-move-to-workspace-next: actionColumnMoveToWorkspaceAdjacent<1>
    nullptr, //  23 column-move-to-workspace-previous: actionColumnMoveToWorkspaceAdjacent<-1>
    nullptr, //  24 window-move-or-output-left: actionMoveHorizontalOrOutput<-1, left>
    nullptr, //  25 window-move-or-output-right: actionMoveHorizontalOrOutput<1, right>
    nullptr, //  26 window-move-up: actionMoveVertical<-1>
    nullptr, //  27 window-move-down: actionMoveVertical<1>
    nullptr, //  28 window-move-left: actionMoveHorizontal<-1>
    nullptr, //  29 window-move-right: actionMoveHorizontal<1>
    nullptr, //  30 window-move-or-workspace-up: actionMoveVerticalOrWorkspace<-1>
    nullptr, //  31 window-move-or-workspace-down: actionMoveVerticalOrWorkspace<1>
    nullptr, //  32 window-move-or-output-up: actionMoveVerticalOrOutput<-1, up>
    nullptr, //  33 window-move-or-output-down: actionMoveVerticalOrOutput<1, down>
    nullptr, //  34 window-consume-left: actionConsume<-1>
    nullptr, //  35 window-consume-or-expel-left: actionConsumeOrExpel<-1>
    nullptr, //  36 window-consume-right: actionConsume<1>
    nullptr, //  37 window-consume-or-expel-right: actionConsumeOrExpel<1>
    nullptr, //  38 window-consume-from-left: actionConsumeFrom<-1>
    nullptr, //  39 window-consume-from-right: actionConsumeFrom<1>
    nullptr, //  40 window-cycle-primary-extent: actionCycleWidth<1>
    nullptr, //  41 window-cycle-primary-extent-back: actionCycleWidth<-1>
    nullptr, //  42 window-set-primary-extent: actionSetWidth
    nullptr, //  43 window-toggle-maximize: actionToggleMaximize
    nullptr, //  44 window-toggle-maximize-to-edges: actionToggleMaximizeToEdges
    nullptr, //  45 window-toggle-fullscreen: actionToggleFullscreen
    nullptr, //  46 window-toggle-floating: actionToggleFloating
    nullptr, //  47 window-toggle-pinned: actionTogglePinned
    nullptr, //  48 window-focus-next: actionFocusCycle<1>
    nullptr, //  49 workspace-switch: actionWorkspace
    nullptr, //  50 window-move-to-workspace: actionWorkspace
    nullptr, //  51 window-move-to-workspace-silent: actionWorkspace
    nullptr, //  52 window-move-to-workspace-silent-next: actionWindowMoveToWorkspaceAdjacent<1, false>
    nullptr, //  53 window-move-to-workspace-silent-previous: actionWindowMoveToWorkspaceAdjacent<-1, false>
    nullptr, //  54 window-move-to-workspace-next: actionWindowMoveToWorkspaceAdjacent<1, true>
    nullptr, //  55 window-move-to-workspace-previous: actionWindowMoveToWorkspaceAdjacent<-1, true>
    nullptr, //  56 config-reload: actionConfigReload
    nullptr, //  57 cursor-hide: actionCursorHide
    nullptr, //  58 cursor-show: actionCursorShow
    nullptr, //  59 screencast-clear: actionScreenCastClear
    nullptr, //  60 screencast-set-output: actionScreenCastSetOutput
    nullptr, //  61 screencast-set-window: actionScreenCastSetWindow
    nullptr, //  62 screencast-follow-window: actionScreenCastFollowWindow
    nullptr, //  63 screencast-follow-output: actionScreenCastFollowOutput
    nullptr, //  64 screencast-follow-stop: actionScreenCastFollowStop
    nullptr, //  65 keyboard-layout-next: actionKeyboardLayoutNext
    nullptr, //  66 shortcuts-inhibit-toggle: actionShortcutsInhibitToggle
    nullptr, //  67 layout-scroll-drag: actionLayoutScrollDrag
    nullptr, //  68 layout-scroll-left: actionLayoutScroll<-1>
    nullptr, //  69 layout-scroll-right: actionLayoutScroll<1>
    nullptr, //  70 layout-scroll-up: actionLayoutScroll<-1>
    nullptr, //  71 layout-scroll-down: actionLayoutScroll<1>
    nullptr, //  72 overview-toggle: actionOverviewToggle
    nullptr, //  73 overview-open: actionOverviewOpen
    nullptr, //  74 overview-close: actionOverviewClose
    nullptr, //  75 cheatsheet-toggle: actionCheatsheetToggle
    nullptr, //  76 cheatsheet-open: actionCheatsheetOpen
    nullptr, //  77 cheatsheet-close: actionCheatsheetClose
    nullptr, //  78 window-move-to-scratchpad: actionMoveToScratchpad
    nullptr, //  79 scratchpad-toggle: actionScratchpadToggle
    nullptr, //  80 window-restore-from-scratchpad: actionRestoreFromScratchpad
    nullptr, //  81 window-toggle-scratchpad: actionToggleScratchpad
    nullptr, //  82 scratchpad-focus-next: actionScratchpadFocusNext
    actionSubmap, //  83 submap
    nullptr, //  84 window-focus: actionWindowFocusId<false>
    nullptr, //  85 window-focus-warp: actionWindowFocusId<true>
    nullptr, //  86 workspace-next: actionWorkspaceAdjacent<1>
    nullptr, //  87 workspace-previous: actionWorkspaceAdjacent<-1>
    nullptr, //  88 output-focus-left: actionOutputFocus<left>
    nullptr, //  89 output-focus-right: actionOutputFocus<right>
    nullptr, //  90 output-focus-up: actionOutputFocus<up>
    nullptr, //  91 output-focus-down: actionOutputFocus<down>
    nullptr, //  92 output-focus-next: actionOutputFocusCycle<1>
    nullptr, //  93 output-focus-previous: actionOutputFocusCycle<-1>
    nullptr, //  94 window-move-to-output-left: actionWindowMoveToOutput<left>
    nullptr, //  95 window-move-to-output-right: actionWindowMoveToOutput<right>
    nullptr, //  96 window-move-to-output-up: actionWindowMoveToOutput<up>
    nullptr, //  97 window-move-to-output-down: actionWindowMoveToOutput<down>
    nullptr, //  98 window-move-to-output-next: actionWindowMoveToOutputCycle<1>
    nullptr, //  99 window-move-to-output-previous: actionWindowMoveToOutputCycle<-1>
    nullptr, // 100 column-move-to-output-left: actionColumnMoveToOutput<left>
    nullptr, // 101 column-move-to-output-right: actionColumnMoveToOutput<right>
    nullptr, // 102 column-move-to-output-up: actionColumnMoveToOutput<up>
    nullptr, // 103 column-move-to-output-down: actionColumnMoveToOutput<down>
    nullptr, // 104 workspace-move-to-output: actionWorkspaceMoveToNamedOutput
    nullptr, // 105 workspace-move-to-output-left: actionWorkspaceMoveToOutput<left>
    nullptr, // 106 workspace-move-to-output-right: actionWorkspaceMoveToOutput<right>
    nullptr, // 107 workspace-move-to-output-up: actionWorkspaceMoveToOutput<up>
    nullptr, // 108 workspace-move-to-output-down: actionWorkspaceMoveToOutput<down>
    nullptr, // 109 workspace-move-to-output-next: actionWorkspaceMoveToOutputCycle<1>
    nullptr, // 110 workspace-move-to-output-previous: actionWorkspaceMoveToOutputCycle<-1>
    nullptr, // 111 workspace-swap-active-output-left: actionWorkspaceSwapActiveOutput<left>
    nullptr, // 112 workspace-swap-active-output-right: actionWorkspaceSwapActiveOutput<right>
    nullptr, // 113 workspace-swap-active-output-up: actionWorkspaceSwapActiveOutput<up>
    nullptr, // 114 workspace-swap-active-output-down: actionWorkspaceSwapActiveOutput<down>
    nullptr, // 115 workspace-swap-active-output-next: actionWorkspaceSwapActiveOutputCycle<1>
    nullptr, // 116 workspace-swap-active-output-previous: actionWorkspaceSwapActiveOutputCycle<-1>
    nullptr, // 117 window-modify-primary-extent: actionModifyWidth
    nullptr, // 118 window-center: actionWindowCenter
    nullptr, // 119 window-move-to: actionWindowMoveTo
    nullptr, // 120 window-move-by: actionWindowMoveBy
    nullptr, // 121 workspace-set-layout: actionWorkspaceSetLayout
    actionDpms<false>, // 122 dpms-off
    actionDpms<true>, // 123 dpms-on
    actionOutputEnablement<OutputEnableAction::Disable>, // 124 output-disable
    actionOutputEnablement<OutputEnableAction::Enable>, // 125 output-enable
    actionOutputEnablement<OutputEnableAction::Toggle>, // 126 output-toggle
    nullptr, // 127 workspace-move-down: actionWorkspaceMove<1>
    nullptr, // 128 workspace-move-up: actionWorkspaceMove<-1>
    nullptr, // 129 column-center: actionColumnCenter
    nullptr, // 130 column-focus-first: actionFocusFirstColumn
    nullptr, // 131 column-focus-last: actionFocusLastColumn
    nullptr, // 132 column-move-to-first: actionMoveColumnFirst
    nullptr, // 133 column-move-to-last: actionMoveColumnLast
    nullptr, // 134 window-focus-previous: actionFocusCycle<-1>
    nullptr, // 135 window-swap-next: actionSwapCycle<1>
    nullptr, // 136 window-swap-previous: actionSwapCycle<-1>
    nullptr, // 137 window-swap-left: actionSwapDirectional<true, -1>
    nullptr, // 138 window-swap-right: actionSwapDirectional<true, 1>
    nullptr, // 139 window-swap-up: actionSwapDirectional<false, -1>
    nullptr, // 140 window-swap-down: actionSwapDirectional<false, 1>
    nullptr, // 141 layout-master-count-increase: actionLayoutMasterCountIncrease
    nullptr, // 142 layout-master-count-decrease: actionLayoutMasterCountDecrease
    nullptr, // 143 window-set-secondary-extent: actionSetHeight
    nullptr, // 144 window-modify-secondary-extent: actionModifyHeight
    nullptr, // 145 window-modify-width-left: actionResizeEdge<left>
    nullptr, // 146 window-modify-width-right: actionResizeEdge<right>
    nullptr, // 147 window-modify-height-up: actionResizeEdge<top>
    nullptr, // 148 window-modify-height-down: actionResizeEdge<bottom>
    nullptr, // 149 window-cycle-secondary-extent: actionCycleHeight<1>
    nullptr, // 150 window-cycle-secondary-extent-back: actionCycleHeight<-1>
    nullptr, // 151 window-focus-last: actionWindowFocusLast
    nullptr, // 152 workspace-focus-last: actionWorkspaceFocusLast
    nullptr, // 153 effect-window-set: actionEffect<window, set>
    nullptr, // 154 effect-window-cycle: actionEffect<window, cycle>
    nullptr, // 155 effect-window-toggle: actionEffect<window, toggle>
    nullptr, // 156 effect-window-reset: actionEffect<window, reset>
    nullptr, // 157 effect-border-set: actionEffect<border, set>
    nullptr, // 158 effect-border-cycle: actionEffect<border, cycle>
    nullptr, // 159 effect-border-toggle: actionEffect<border, toggle>
    nullptr, // 160 effect-border-reset: actionEffect<border, reset>
    nullptr, // 161 effect-screen-set: actionEffect<screen, set>
    nullptr, // 162 effect-screen-cycle: actionEffect<screen, cycle>
    nullptr, // 163 effect-screen-toggle: actionEffect<screen, toggle>
    nullptr, // 164 effect-screen-reset: actionEffect<screen, reset>
    nullptr, // 165 effect-cursor-set: actionEffect<cursor, set>
    nullptr, // 166 effect-cursor-cycle: actionEffect<cursor, cycle>
    nullptr, // 167 effect-cursor-toggle: actionEffect<cursor, toggle>
    nullptr, // 168 effect-cursor-reset: actionEffect<cursor, reset>
    nullptr, // 169 column-toggle-tabbed: actionColumnToggleTabbed
    nullptr, // 170 column-set-display: actionColumnSetDisplay
    nullptr, // 171 column-focus-tab-next: actionColumnFocusTabStep<1>
    nullptr, // 172 column-focus-tab-previous: actionColumnFocusTabStep<-1>
    nullptr, // 173 column-focus-tab: actionColumnFocusTab
    nullptr, // 174 column-move-tab-next: actionColumnMoveTab<1>
    nullptr, // 175 column-move-tab-previous: actionColumnMoveTab<-1>
    nullptr, // 176 column-toggle-tab-bar: actionColumnTabBar<toggle>
    nullptr, // 177 column-show-tab-bar: actionColumnTabBar<show>
    nullptr, // 178 column-hide-tab-bar: actionColumnTabBar<hide>
    nullptr, // 179 scratchpad-window-show-next: actionScratchpadWindowShowStep<1>
    nullptr, // 180 scratchpad-window-show-previous: actionScratchpadWindowShowStep<-1>
    nullptr, // 181 layout-toggle-split: actionLayoutToggleSplit
    nullptr, // 182 output-sdr-white: actionOutputSdrWhite
    nullptr, // 183 window-set-region: actionWindowSetRegion
    nullptr, // 184 window-clear-region: actionWindowClearRegion
};

} // namespace

ActionHandler actionHandlerFor(KeybindAction id) {
    auto index = static_cast<uint32_t>(id);
    if (index == 0 || index > kActionCount) return nullptr;
    return kActionHandlers[index];
}

bool actionRegistryComplete(std::span<const ActionSpec> specs, std::span<const ActionHandler> handlers) {
    std::vector<bool> seen(kActionCount + 1, false);
    for (const auto& spec : specs) {
        auto id = static_cast<uint32_t>(spec.id);
        if (id == 0 || id > kActionCount || seen[id]) return false;
        if (id >= handlers.size() || handlers[id] == nullptr) return false;
        seen[id] = true;
    }
    for (uint32_t id = 1; id <= kActionCount; ++id)
        if (!seen[id]) return false;
    return true;
}

bool actionRegistryComplete() { return actionRegistryComplete(actionSpecs(), kActionHandlers); }

} // namespace halvoren
