#pragma once
// The root entries of the rule lists: named scratchpads, window rules, layer
// rules and security-context rules, and the key lists of one entry.

#include "config/registry.hpp"
#include "config/rule_records.hpp"

namespace halvoren {

registry::Field<Config> scratchpadTable();
registry::Field<Config> windowRuleTable();
registry::Field<Config> layerRuleTable();
registry::Field<Config> securityContextRuleTable();

const registry::Fields<ScratchpadConfig>& scratchpadFields();
const registry::Fields<WindowRule>& windowRuleFields();
const registry::Fields<LayerRule>& layerRuleFields();
const registry::Fields<SecurityContextRule>& securityContextRuleFields();

} // namespace halvoren
