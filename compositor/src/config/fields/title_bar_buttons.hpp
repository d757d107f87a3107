#pragma once
// The title-bar button list: its names and its reader, shared by the
// appearance table and the window rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/impl/forward_declarations.hpp>

#include "config/config_enums.hpp"
#include "config/registry.hpp"

namespace halvoren {

// "minimize", "maximize", "close".
std::vector<std::string_view> titleBarButtonNames();

// Nothing when the node is not an array; otherwise the distinct buttons in
// the order first named, every bad or repeated entry warned about under
// `path`.
std::optional<std::vector<TitleBarButton>> parseTitleBarButtons(const toml::node& node, const std::string& path);

registry::Json titleBarButtonsJson(const std::vector<TitleBarButton>& buttons);

// The words of the title-bar mode, in the order they are listed.
const std::vector<registry::Choice<TitleBarMode>>& titleBarModes();

} // namespace halvoren
