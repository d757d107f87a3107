#pragma once
// The hand-written readers of the output rule keys whose values are more
// than one scalar: the workspace inventory, the mode, the position and the
// colour depth. Each reports its own problems at the value.

#include <string>

#include <toml++/impl/forward_declarations.hpp>

#include "config/registry.hpp"

namespace halvoren {

struct OutputRule;

void readOutputWorkspaces(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&);
void readOutputMode(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&);
void readOutputPosition(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&);
void readOutputBitDepth(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&);

} // namespace halvoren
