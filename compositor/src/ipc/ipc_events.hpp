#pragma once
#include <array>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace halvoren {

// The event kinds of the control channel, in their fixed order.
inline constexpr std::array<std::string_view, 9> kIpcEventNames = {
    "theme", "overview", "keyboard_layout", "windows", "workspaces", "submap", "screencast", "layers", "outputs",
};
inline constexpr size_t kIpcThemeEvent = 0;
inline constexpr size_t kIpcOverviewEvent = 1;
inline constexpr size_t kIpcKeyboardLayoutEvent = 2;
inline constexpr size_t kIpcWindowsEvent = 3;
inline constexpr size_t kIpcWorkspacesEvent = 4;
inline constexpr size_t kIpcSubmapEvent = 5;
inline constexpr size_t kIpcScreenCastEvent = 6;
inline constexpr size_t kIpcLayersEvent = 7;
inline constexpr size_t kIpcOutputsEvent = 8;

// The payload of the theme event, from the live configuration.
nlohmann::json themeEventData();

} // namespace halvoren
