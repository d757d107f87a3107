// The output rule that applies to a display, or of a name.

#include "output/output_rule.hpp"

namespace halvoren {

const OutputRule* findOutputRule(const Config& config, const OutputIdentity& identity) {
    const OutputRule* byConnector = nullptr;
    for (const OutputRule& rule : config.output) {
        switch (outputNameMatch(identity, rule.name)) {
        case 2: return &rule;
        case 1: byConnector = &rule; break;
        default: break;
        }
    }
    return byConnector;
}

const OutputRule* findOutputRuleNamed(const std::vector<OutputRule>& rules, std::string_view name) {
    for (const OutputRule& rule : rules)
        if (outputNamesEqual(rule.name, name)) return &rule;
    return nullptr;
}

} // namespace halvoren
