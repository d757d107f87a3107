#pragma once
// The two renderings of the schema that "config schema" prints.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/registry.hpp"

namespace halvoren {

// The options sorted by path, pretty-printed, with a final newline.
std::string configSchemaJson(const std::vector<registry::KeyDescription>& descriptions, std::string_view version,
                             std::optional<std::string_view> revision);

// How many options each top-level section has.
std::string configSchemaSummary(const std::vector<registry::KeyDescription>& descriptions);

} // namespace halvoren
