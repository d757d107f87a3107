// The group of every action in the cheatsheet and the action listing, and the group titles.

#include "keybinds/cheatsheet_groups.hpp"

#include <array>

namespace halvoren {
namespace {

constexpr std::array<Group, 9> kFixedGroups = {
    Group::Apps,       Group::Screencasting, Group::Focus,    Group::MoveAndSize, Group::Windows,
    Group::Scratchpad, Group::Workspaces,    Group::Overview, Group::System,
};

constexpr const char* kGroupTitles[] = {
    "Apps", "Screencasting", "Focus", "Move & size", "Windows", "Scratchpad", "Workspaces", "Overview", "System",
};

// Indexed by action id. (The enumerators are brought in here only, so that
// their names stay out of the units compiled after this one.)
constexpr std::array<Group, kActionCount + 1> kGroupOfAction = [] {
    using enum Group;
    // clang-format off
    return std::array<Group, kActionCount + 1>{
        System,       //   0 no action
        Apps,         //   1 spawn
        Windows,      //   2 window-close
        Windows,      //   3 window-kill
        Windows,      //   4 window-minimize
        Windows,      //   5 window-restore-minimized
        Workspaces,   //   6 workspace-toggle-show-desktop
        System,       //   7 session-quit
        Focus,        //   8 window-focus-left
        Focus,        //   9 window-focus-right
        Focus,        //  10 window-focus-or-output-left
        Focus,        //  11 window-focus-or-output-right
        Focus,        //  12 window-focus-up
        Focus,        //  13 window-focus-down
        Focus,        //  14 window-focus-or-workspace-up
        Focus,        //  15 window-focus-or-workspace-down
        Focus,        //  16 window-focus-switch-floating
        Focus,        //  17 window-focus-or-output-up
        Focus,        //  18 window-focus-or-output-down
        MoveAndSize,  //  19 column-move-left
        MoveAndSize,  //  20 column-move-right
        Workspaces,   //  21 column-move-to-workspace
        Workspaces,   //  22 column-move-to-workspace-next
        Workspaces,   //  23 column-move-to-workspace-previous
        MoveAndSize,  //  24 window-move-or-output-left
        MoveAndSize,  //  25 window-move-or-output-right
        MoveAndSize,  //  26 window-move-up
        MoveAndSize,  //  27 window-move-down
        MoveAndSize,  //  28 window-move-left
        MoveAndSize,  //  29 window-move-right
        MoveAndSize,  //  30 window-move-or-workspace-up
        MoveAndSize,  //  31 window-move-or-workspace-down
        MoveAndSize,  //  32 window-move-or-output-up
        MoveAndSize,  //  33 window-move-or-output-down
        MoveAndSize,  //  34 window-consume-left
        MoveAndSize,  //  35 window-consume-or-expel-left
        MoveAndSize,  //  36 window-consume-right
        MoveAndSize,  //  37 window-consume-or-expel-right
        MoveAndSize,  //  38 window-consume-from-left
        MoveAndSize,  //  39 window-consume-from-right
        MoveAndSize,  //  40 window-cycle-primary-extent
        MoveAndSize,  //  41 window-cycle-primary-extent-back
        MoveAndSize,  //  42 window-set-primary-extent
        Windows,      //  43 window-toggle-maximize
        Windows,      //  44 window-toggle-maximize-to-edges
        Windows,      //  45 window-toggle-fullscreen
        Windows,      //  46 window-toggle-floating
        Windows,      //  47 window-toggle-pinned
        Focus,        //  48 window-focus-next
        Workspaces,   //  49 workspace-switch
        Workspaces,   //  50 window-move-to-workspace
        Workspaces,   //  51 window-move-to-workspace-silent
        Workspaces,   //  52 window-move-to-workspace-silent-next
        Workspaces,   //  53 window-move-to-workspace-silent-previous
        Workspaces,   //  54 window-move-to-workspace-next
        Workspaces,   //  55 window-move-to-workspace-previous
        System,       //  56 config-reload
        System,       //  57 cursor-hide
        System,       //  58 cursor-show
        Screencasting, //  59 screencast-clear
        Screencasting, //  60 screencast-set-output
        Screencasting, //  61 screencast-set-window
        Screencasting, //  62 screencast-follow-window
        Screencasting, //  63 screencast-follow-output
        Screencasting, //  64 screencast-follow-stop
        System,       //  65 keyboard-layout-next
        System,       //  66 shortcuts-inhibit-toggle
        MoveAndSize,  //  67 layout-scroll-drag
        MoveAndSize,  //  68 layout-scroll-left
        MoveAndSize,  //  69 layout-scroll-right
        MoveAndSize,  //  70 layout-scroll-up
        MoveAndSize,  //  71 layout-scroll-down
        Overview,     //  72 overview-toggle
        Overview,     //  73 overview-open
        Overview,     //  74 overview-close
        System,       //  75 cheatsheet-toggle
        System,       //  76 cheatsheet-open
        System,       //  77 cheatsheet-close
        Scratchpad,   //  78 window-move-to-scratchpad
        Scratchpad,   //  79 scratchpad-toggle
        Scratchpad,   //  80 window-restore-from-scratchpad
        Scratchpad,   //  81 window-toggle-scratchpad
        Scratchpad,   //  82 scratchpad-focus-next
        System,       //  83 submap
        Focus,        //  84 window-focus
        Focus,        //  85 window-focus-warp
        Workspaces,   //  86 workspace-next
        Workspaces,   //  87 workspace-previous
        Focus,        //  88 output-focus-left
        Focus,        //  89 output-focus-right
        Focus,        //  90 output-focus-up
        Focus,        //  91 output-focus-down
        Focus,        //  92 output-focus-next
        Focus,        //  93 output-focus-previous
        MoveAndSize,  //  94 window-move-to-output-left
        MoveAndSize,  //  95 window-move-to-output-right
        MoveAndSize,  //  96 window-move-to-output-up
        MoveAndSize,  //  97 window-move-to-output-down
        MoveAndSize,  //  98 window-move-to-output-next
        MoveAndSize,  //  99 window-move-to-output-previous
        MoveAndSize,  // 100 column-move-to-output-left
        MoveAndSize,  // 101 column-move-to-output-right
        MoveAndSize,  // 102 column-move-to-output-up
        MoveAndSize,  // 103 column-move-to-output-down
        Workspaces,   // 104 workspace-move-to-output
        Workspaces,   // 105 workspace-move-to-output-left
        Workspaces,   // 106 workspace-move-to-output-right
        Workspaces,   // 107 workspace-move-to-output-up
        Workspaces,   // 108 workspace-move-to-output-down
        Workspaces,   // 109 workspace-move-to-output-next
        Workspaces,   // 110 workspace-move-to-output-previous
        Workspaces,   // 111 workspace-swap-active-output-left
        Workspaces,   // 112 workspace-swap-active-output-right
        Workspaces,   // 113 workspace-swap-active-output-up
        Workspaces,   // 114 workspace-swap-active-output-down
        Workspaces,   // 115 workspace-swap-active-output-next
        Workspaces,   // 116 workspace-swap-active-output-previous
        MoveAndSize,  // 117 window-modify-primary-extent
        MoveAndSize,  // 118 window-center
        MoveAndSize,  // 119 window-move-to
        MoveAndSize,  // 120 window-move-by
        Workspaces,   // 121 workspace-set-layout
        System,       // 122 dpms-off
        System,       // 123 dpms-on
        System,       // 124 output-disable
        System,       // 125 output-enable
        System,       // 126 output-toggle
        Workspaces,   // 127 workspace-move-down
        Workspaces,   // 128 workspace-move-up
        MoveAndSize,  // 129 column-center
        Focus,        // 130 column-focus-first
        Focus,        // 131 column-focus-last
        MoveAndSize,  // 132 column-move-to-first
        MoveAndSize,  // 133 column-move-to-last
        Focus,        // 134 window-focus-previous
        MoveAndSize,  // 135 window-swap-next
        MoveAndSize,  // 136 window-swap-previous
        MoveAndSize,  // 137 window-swap-left
        MoveAndSize,  // 138 window-swap-right
        MoveAndSize,  // 139 window-swap-up
        MoveAndSize,  // 140 window-swap-down
        MoveAndSize,  // 141 layout-master-count-increase
        MoveAndSize,  // 142 layout-master-count-decrease
        MoveAndSize,  // 143 window-set-secondary-extent
        MoveAndSize,  // 144 window-modify-secondary-extent
        MoveAndSize,  // 145 window-modify-width-left
        MoveAndSize,  // 146 window-modify-width-right
        MoveAndSize,  // 147 window-modify-height-up
        MoveAndSize,  // 148 window-modify-height-down
        MoveAndSize,  // 149 window-cycle-secondary-extent
        MoveAndSize,  // 150 window-cycle-secondary-extent-back
        Focus,        // 151 window-focus-last
        Focus,        // 152 workspace-focus-last
        System,       // 153 effect-window-set
        System,       // 154 effect-window-cycle
        System,       // 155 effect-window-toggle
        System,       // 156 effect-window-reset
        System,       // 157 effect-border-set
        System,       // 158 effect-border-cycle
        System,       // 159 effect-border-toggle
        System,       // 160 effect-border-reset
        System,       // 161 effect-screen-set
        System,       // 162 effect-screen-cycle
        System,       // 163 effect-screen-toggle
        System,       // 164 effect-screen-reset
        System,       // 165 effect-cursor-set
        System,       // 166 effect-cursor-cycle
        System,       // 167 effect-cursor-toggle
        System,       // 168 effect-cursor-reset
        Windows,      // 169 column-toggle-tabbed
        Windows,      // 170 column-set-display
        Focus,        // 171 column-focus-tab-next
        Focus,        // 172 column-focus-tab-previous
        Focus,        // 173 column-focus-tab
        Windows,      // 174 column-move-tab-next
        Windows,      // 175 column-move-tab-previous
        Windows,      // 176 column-toggle-tab-bar
        Windows,      // 177 column-show-tab-bar
        Windows,      // 178 column-hide-tab-bar
        Scratchpad,   // 179 scratchpad-window-show-next
        Scratchpad,   // 180 scratchpad-window-show-previous
        MoveAndSize,  // 181 layout-toggle-split
        System,       // 182 output-sdr-white
        MoveAndSize,  // 183 window-set-region
        MoveAndSize,  // 184 window-clear-region
    };
    // clang-format on
}();

} // namespace

const char* groupTitle(Group group) {
    auto index = static_cast<uint32_t>(group);
    return index < std::size(kGroupTitles) ? kGroupTitles[index] : nullptr;
}

Group groupForAction(KeybindAction action) {
    auto index = static_cast<uint32_t>(action);
    if (index == 0 || index > kActionCount) return Group::System;
    return kGroupOfAction[index];
}

std::span<const Group> fixedGroupOrder() { return kFixedGroups; }

} // namespace halvoren
