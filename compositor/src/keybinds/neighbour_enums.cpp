// The names of the screen regions a floating window can snap into.

#include "keybinds/neighbour_enums.hpp"

#include <array>

namespace halvoren {
namespace {

constexpr std::array<std::string_view, 8> kWindowRegionNames = {
    "left", "right", "top", "bottom", "top_left", "top_right", "bottom_left", "bottom_right",
};

} // namespace

std::string_view windowRegionName(WindowRegion region) {
    auto index = static_cast<size_t>(region);
    return index < kWindowRegionNames.size() ? kWindowRegionNames[index] : std::string_view{};
}

std::optional<WindowRegion> windowRegionNamed(std::string_view name) {
    for (size_t i = 0; i < kWindowRegionNames.size(); ++i)
        if (kWindowRegionNames[i] == name) return static_cast<WindowRegion>(i);
    return std::nullopt;
}

} // namespace halvoren
