#pragma once
// Work an output defers to its next frame.

#include <cstdint>

namespace halvoren {

enum Dirty : uint32_t {
    DirtyNone = 0,
    ArrangeLayers = 0x01,
    ArrangeWorkspaces = 0x02,
    RelayoutBanner = 0x04,
    UpdateBackdrop = 0x08,
    RelayoutCheatsheet = 0x10,
    RelayoutQuitConfirm = 0x20,
};

constexpr Dirty operator|(Dirty a, Dirty b) { return static_cast<Dirty>(static_cast<uint32_t>(a) | b); }
constexpr Dirty& operator|=(Dirty& a, Dirty b) { return a = a | b; }

// The three overlays follow every change of the output arrangement.
constexpr Dirty RelayoutOverlays = RelayoutBanner | RelayoutCheatsheet | RelayoutQuitConfirm;

} // namespace halvoren
