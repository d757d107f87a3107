#pragma once
// The system-wide keyboard layout that systemd-localed keeps for X11.

#include "input/xkb_names.hpp"

namespace halvoren {

// Reads localed's four X11 keyboard properties over the system bus (each
// call bounded by a 2 s time-out) and keeps them when libxkbcommon can build
// a keymap from them. Every failure gives empty names, which select
// libxkbcommon's default keymap.
XkbNames querySystemKeymap();

} // namespace halvoren
