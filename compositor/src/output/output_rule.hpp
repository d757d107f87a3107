#pragma once
// The output rule that applies to one output.

#include "config/config.hpp"
#include "output/output_identity.hpp"

namespace halvoren {

// In configuration order: the first rule naming the display's descriptor
// wins at once, else the last rule naming its connector; null without one.
const OutputRule* findOutputRule(const Config& config, const OutputIdentity& identity);
// The first rule of the name, ASCII case ignored; null without one.
const OutputRule* findOutputRuleNamed(const std::vector<OutputRule>& rules, std::string_view name);

} // namespace halvoren
