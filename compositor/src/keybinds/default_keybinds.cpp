// The built-in bindings on the main modifier.

#include "keybinds/default_keybinds.hpp"

#include <xkbcommon/xkbcommon.h>

namespace halvoren {
namespace {

// Builds the built-in list in three parts: the rows of a fixed key table, four workspace bindings
// for each digit from 1 to 9, and two wheel bindings. append() fills the fields that all of them
// share and returns the new entry, through which the caller sets what differs, such as repeat,
// argument or wheel.
constexpr uint32_t kShift = 1; // wlroots modifier bits
constexpr uint32_t kCtrl = 4;

struct DefaultBinding {
    KeybindAction action;
    xkb_keysym_t keysym;
    uint32_t modifiers;
    // Rows that leave this out repeat while held; a row for a one-shot action has to say false.
    bool repeat = true;
};

using enum KeybindAction;

constexpr DefaultBinding kKeyBindings[] = {
    {SessionQuit, XKB_KEY_Escape, 0},
    {WindowClose, XKB_KEY_q, 0, false}, // held, it must not close window after window
    {WindowFocusNext, XKB_KEY_F1, 0},
    {WindowFocusLeft, XKB_KEY_Left, 0},
    {WindowFocusLeft, XKB_KEY_h, 0},
    {WindowFocusRight, XKB_KEY_Right, 0},
    {WindowFocusRight, XKB_KEY_l, 0},
    {WindowFocusUp, XKB_KEY_Up, 0},
    {WindowFocusUp, XKB_KEY_k, 0},
    {WindowFocusDown, XKB_KEY_Down, 0},
    {WindowFocusDown, XKB_KEY_j, 0},
    {ColumnMoveLeft, XKB_KEY_Left, kShift},
    {ColumnMoveLeft, XKB_KEY_h, kShift},
    {ColumnMoveRight, XKB_KEY_Right, kShift},
    {ColumnMoveRight, XKB_KEY_l, kShift},
    {WindowMoveUp, XKB_KEY_Up, kShift},
    {WindowMoveUp, XKB_KEY_k, kShift},
    {WindowMoveDown, XKB_KEY_Down, kShift},
    {WindowMoveDown, XKB_KEY_j, kShift},
    {WindowConsumeLeft, XKB_KEY_comma, 0},
    {WindowConsumeRight, XKB_KEY_period, 0},
    {WindowConsumeFromLeft, XKB_KEY_comma, kCtrl},
    {WindowConsumeFromRight, XKB_KEY_period, kCtrl},
    {WindowCyclePrimaryExtent, XKB_KEY_r, 0},
    {WindowCyclePrimaryExtentBack, XKB_KEY_r, kShift},
    {WindowToggleFullscreen, XKB_KEY_f, 0},
    {WindowToggleMaximize, XKB_KEY_f, kCtrl},
    {WindowToggleMaximizeToEdges, XKB_KEY_m, 0},
    {WindowToggleFloating, XKB_KEY_t, 0},
    {WindowTogglePinned, XKB_KEY_p, 0},
    {ColumnToggleTabbed, XKB_KEY_w, 0},
    {OverviewToggle, XKB_KEY_o, 0, false},
};

// The reference points into the vector, so use it before the next append, which may move the
// entries.
Keybind& append(std::vector<Keybind>& list, KeybindAction action, xkb_keysym_t keysym, uint32_t modifiers) {
    Keybind& binding = list.emplace_back();
    binding.usesMod = true;
    binding.modifiers = modifiers;
    // parseChord lowers its symbols too, so a default and a configured chord for the same key
    // carry equal keysyms.
    binding.keysym = xkb_keysym_to_lower(keysym);
    binding.action = action;
    return binding;
}

} // namespace

std::vector<Keybind> defaultKeybinds() {
    std::vector<Keybind> list;
    // 32 table rows, 9 times 4 workspace rows and 2 wheel rows make 70; a larger list would still
    // work but reallocate.
    list.reserve(70);
    for (const auto& row : kKeyBindings) {
        append(list, row.action, row.keysym, row.modifiers).repeat = row.repeat;
    }
    for (uint64_t n = 1; n <= 9; ++n) {
        // The digit symbols are consecutive, on the main row and on the keypad, so n = 3 gives
        // XKB_KEY_3 and XKB_KEY_KP_3.
        auto digit = static_cast<xkb_keysym_t>(XKB_KEY_0 + n);
        auto keypad = static_cast<xkb_keysym_t>(XKB_KEY_KP_0 + n);
        const struct {
            KeybindAction action;
            xkb_keysym_t keysym;
            uint32_t modifiers;
        } rows[] = {
            {WorkspaceSwitch, digit, 0},
            {WorkspaceSwitch, keypad, 0},
            {WindowMoveToWorkspace, digit, kShift},
            {WindowMoveToWorkspace, keypad, kShift},
        };
        // The index is the digit itself, counted from 1. These bindings keep the default repeat of
        // Keybind.
        for (const auto& row : rows)
            append(list, row.action, row.keysym, row.modifiers).argument = WorkspaceArg{WorkspaceIndex{n}, {}};
    }
    // Keysym 0 is XKB_KEY_NoSymbol: the wheel direction alone is the trigger here.
    append(list, WindowFocusLeft, 0, 0).wheel = WheelDirection::Up;
    append(list, WindowFocusRight, 0, 0).wheel = WheelDirection::Down;
    return list;
}

} // namespace halvoren
