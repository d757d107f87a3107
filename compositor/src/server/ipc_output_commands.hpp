#pragma once
// The control commands that add and remove virtual outputs.

#include <optional>
#include <span>
#include <string>

#include "config/value_parsers.hpp"

namespace halvoren {

// Reads "<name> [mode]": true with name (and mode) filled, or false with the
// error text set.
bool parseOutputCreateArgs(std::span<const std::string> args, std::string& name, std::optional<OutputMode>& mode,
                           std::string& error);

} // namespace halvoren
