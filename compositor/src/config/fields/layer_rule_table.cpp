// The keys of [[layer_rule]]: the namespace, layer and start-up match and the blur settings.

#include "config/config.hpp"
#include "config/fields/factories.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/rule_patterns.hpp"
#include "config/fields/rule_tables.hpp"

namespace halvoren {
namespace {

using Fields = registry::Fields<LayerRule>;

// Every caller shares one function-local static, built on the first call, so the table is ready
// when matchFields() builds its own static list.
const std::vector<registry::Choice<LayerShellLayer>>& layerChoices() {
    static const std::vector<registry::Choice<LayerShellLayer>> table{{"background", LayerShellLayer::Background},
                                                                      {"bottom", LayerShellLayer::Bottom},
                                                                      {"top", LayerShellLayer::Top},
                                                                      {"overlay", LayerShellLayer::Overlay}};
    return table;
}

// A broken namespace, layer or start-up condition drops the rule; a match
// value that is no table leaves it without conditions.
const Fields& matchFields() {
    // A plain boolean field returns true whatever it read, so at_startup needs the strict wrapper
    // for a bad value to count against the rule.
    static const Fields fields{
        regexField<LayerRule>("namespace", &LayerRule::namespacePattern),
        registry::strict(registry::choice("layer", &LayerRule::layer, layerChoices(), registry::Case::Sensitive)),
        registry::strict(registry::boolean("at_startup", &LayerRule::atStartup)),
    };
    return fields;
}

} // namespace

const registry::Fields<LayerRule>& layerRuleFields() {
    // The lambda for "match" returns the rule itself, so the conditions land in the same LayerRule
    // as the blur keys. A condition and a setting therefore must not share a member.
    static const Fields fields{
        registry::table<LayerRule>(
            "match", [](LayerRule& rule) -> LayerRule& { return rule; }, matchFields()),
        registry::boolean("blur", &LayerRule::blur),
        registry::boolean("blur_popups", &LayerRule::blurPopups),
        registry::real("blur_ignore_alpha", 0.0, 1.0, &LayerRule::blurIgnoreAlpha),
        registry::boolean("blur_optimized", &LayerRule::blurOptimized),
    };
    return fields;
}

// Each entry is read with the static list from layerRuleFields(), which stays valid for the rest
// of the program.
registry::Field<Config> layerRuleTable() {
    return registry::rules<Config, LayerRule>("layer_rule", &Config::layerRules, layerRuleFields(),
                                              registry::Shape::Lenient);
}

} // namespace halvoren
