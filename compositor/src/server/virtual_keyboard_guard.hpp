#pragma once
// The virtual-keyboard manager global, with a guard against keymaps that are
// shorter than the size their client gives.

struct wl_display;
struct wlr_virtual_keyboard_manager_v1;

namespace halvoren {

// The most of a client's keymap file that is read; a keymap of the
// keyboard-configuration tools is a few hundred kilobytes at most.
inline constexpr unsigned kMaxVirtualKeymapSize = 16u << 20;

// A memory file of the compositor's own with the first `size` bytes (at most
// kMaxVirtualKeymapSize) of the file behind `fd`, zeros where that file ends
// early or cannot be read at its offsets; -1 when none could be made.
// `copiedSize` gets the copy's size.
int copyVirtualKeymap(int fd, unsigned size, unsigned* copiedSize);

// Creates the manager global on the display, guarded for as long as the
// manager lives; null when it could not be created.
wlr_virtual_keyboard_manager_v1* createGuardedVirtualKeyboardManager(wl_display* display);

} // namespace halvoren
