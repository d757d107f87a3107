#pragma once
// Small enumerations that belong to the window and effect code but that
// bindings and their arguments name. They are kept here, with their word
// tables, until those areas carry them. The layout mode and the column
// display come from the layout and configuration headers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "layout/layout_mode.hpp"

namespace halvoren {

// The halves and quarters of the screen a floating window can snap into.
enum class WindowRegion : uint8_t {
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
    TopLeft = 4,
    TopRight = 5,
    BottomLeft = 6,
    BottomRight = 7,
};

// The name of a region; empty for a value outside the eight regions.
std::string_view windowRegionName(WindowRegion region);
// The region of that exact (case-sensitive) name.
std::optional<WindowRegion> windowRegionNamed(std::string_view name);

// What a shader effect applies to.
enum class EffectKind : uint8_t { Animation = 0, Border = 1, Window = 2, Screen = 3, Cursor = 4 };

// What an effect action does to its slot.
enum class EffectSlotAction : uint8_t { Set = 0, Cycle = 1, Toggle = 2, Reset = 3 };

} // namespace halvoren
