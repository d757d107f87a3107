// [output.<name>]: one output rule per named table. The keys fill a fresh
// rule; the accept step names it, lets a later table of the same output
// replace an earlier one and registers its screen effects for the check at
// the end of the load.

#include <algorithm>
#include <string>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/named_tables.hpp"
#include "config/fields/output_tables.hpp"
#include "config/fields/output_values.hpp"
#include "config/fields/table_fields.hpp"
#include "effects/effect_field.hpp"
#include "output/output_identity.hpp"

namespace halvoren {
namespace {

using registry::Case;
using registry::Choice;
using registry::Fields;
using registry::KeyDescription;

// Builds the schema entry for the custom keys below. It sets no default; a key shows one only if
// its field also gets a function that supplies it.
KeyDescription described(std::string_view type, std::optional<double> min = {}, std::optional<double> max = {},
                         std::string_view format = {}) {
    KeyDescription d;
    d.type = type;
    d.min = min;
    d.max = max;
    d.format = format;
    return d;
}

// The key takes a count, a list or the word "dynamic". The bounds 1 to kMaxWorkspacesPerOutput are
// for the schema, while readOutputWorkspaces does the reading.
registry::Field<OutputRule> workspacesField() {
    KeyDescription d = described("int_or_string_array", 1, static_cast<double>(kMaxWorkspacesPerOutput));
    d.values = {"dynamic"};
    // The default ignores the record and is the fixed word "dynamic", in line with acceptOutput(),
    // which treats a rule without workspaces as dynamic.
    return registry::custom<OutputRule>("workspaces", std::move(d), readOutputWorkspaces,
                                        [](const OutputRule&) { return registry::Json("dynamic"); });
}

// Removes the effect names that the rules of one output registered.
void forgetRuleEffects(std::vector<EffectReference>& references, const std::vector<OutputRule>& rules,
                       std::string_view name) {
    // The paths are built from each stored rule's own name and not from the name passed in,
    // because outputNamesEqual() decides the match and the references are compared by exact text.
    std::vector<std::string> paths;
    for (const OutputRule& rule : rules) {
        if (!outputNamesEqual(rule.name, name)) continue;
        // For a rule named DP-1 this gives "output.DP-1.screen_effect". It must equal the path of
        // the recorded reference, or the reference stays in the list.
        paths.push_back("output." + rule.name + ".screen_effect");
        paths.push_back("output." + rule.name + ".screen_cast_effect");
    }
    std::erase_if(references, [&](const EffectReference& reference) {
        return std::find(paths.begin(), paths.end(), reference.path) != paths.end();
    });
}

// Unsets one screen-effect key of the rule named `name`, wherever it stands
// by the time the effect names are checked.
std::function<void()> clearRuleEffect(Config& config, std::string name,
                                      std::optional<std::string> OutputRule::* member) {
    // The callback runs later, so it looks the rule up by name; a pointer or index could go stale
    // when config.output grows or loses a rule. It holds config by reference, so the Config must
    // still exist and be at the same address when it runs.
    return [&config, name = std::move(name), member] {
        auto rule = std::find_if(config.output.begin(), config.output.end(),
                                 [&](const OutputRule& r) { return outputNamesEqual(r.name, name); });
        // If no rule of that name is left, nothing happens.
        if (rule != config.output.end()) (*rule).*member = std::nullopt;
    };
}

// Runs after the keys of one table have been read into the rule. It settles duplicates first, then
// stores the rule, then records its effects, so that clearing old references cannot hit the new
// ones.
void acceptOutput(const toml::key& key, Section& section, const toml::node&, OutputRule& rule, Config& config,
                  registry::ReadContext& context) {
    rule.name = std::string(key.str());
    auto sameOutput = [&](const OutputRule& other) { return outputNamesEqual(other.name, rule.name); };
    if (std::any_of(config.output.begin(), config.output.end(), sameOutput)) {
        warnAt(key.source(), "duplicate output section '{}'", rule.name);
        // This has to come before the erase below, since the old paths are derived from the rules
        // still in config.output. Without a reference list there is nothing to forget.
        if (context.references) forgetRuleEffects(*context.references, config.output, rule.name);
        // The later table replaces the whole earlier rule; keys set only in the earlier one are
        // not merged in.
        std::erase_if(config.output, sameOutput);
    }
    // The table is asked for the key, not the rule for its value, so the error concerns only a
    // min_workspaces that was written out. The rule is still stored afterwards.
    if (const toml::node* minimum = section.peek("min_workspaces"); minimum && rule.workspaces)
        errorAt(minimum->source(), "{} requires dynamic workspaces", section.qualified("min_workspaces"));
    // The name is copied before the rule is moved into the list, because rule.name can't be relied
    // on after the move.
    std::string name = rule.name;
    config.output.push_back(std::move(rule));
    // Each effect key gets its own callback with its own copy of the name, so one bad effect can
    // be unset while the other stays.
    recordRuleEffect(context, section, "screen_effect", EffectKind::Screen,
                     clearRuleEffect(config, name, &OutputRule::screen_effect));
    recordRuleEffect(context, section, "screen_cast_effect", EffectKind::Screen,
                     clearRuleEffect(config, name, &OutputRule::screen_cast_effect));
}

} // namespace

const Fields<OutputRule>& outputFields() {
    using Layout = OutputRule::Layout;
    static const Fields<Layout::Scrolling> scrolling{
        registry::real("default_extent_fraction", 0.1, 4.0, &Layout::Scrolling::default_extent_fraction),
    };
    static const Fields<Layout> layout{
        registry::table("scrolling", &Layout::scrolling, scrolling),
    };
    // The transform numbers follow a pattern: quarter turns count 0 to 3 and flipping adds 4, so
    // "flipped-180" is 4 + 2 = 6. Mode and position have no default function, unlike bit_depth,
    // which shows the rule's value.
    static const Fields<OutputRule> fields{
        registry::boolean("enabled", &OutputRule::enabled),
        registry::boolean("focus_at_startup", &OutputRule::focus_at_startup),
        registry::boolean("tearing", &OutputRule::tearing),
        registry::boolean("direct_scanout", &OutputRule::direct_scanout),
        optionalEffectField("screen_effect", &OutputRule::screen_effect),
        optionalEffectField("screen_cast_effect", &OutputRule::screen_cast_effect),
        registry::table("layout", &OutputRule::layout, layout),
        registry::integer("min_workspaces", 1, kMaxWorkspacesPerOutput, &OutputRule::min_workspaces),
        registry::boolean("cyclic_workspaces", &OutputRule::cyclic_workspaces),
        registry::choice("workspace_axis", &OutputRule::workspace_axis,
                         {{"vertical", WorkspaceAxis::Vertical}, {"horizontal", WorkspaceAxis::Horizontal}},
                         Case::Sensitive),
        workspacesField(),
        registry::custom<OutputRule>("mode", described("string", {}, {}, "output_mode"), readOutputMode),
        registry::custom<OutputRule>("position", described("int_array", -100000, 100000), readOutputPosition),
        registry::real("scale", 0.25, 4.0, &OutputRule::scale),
        registry::choice("vrr", &OutputRule::vrr, vrrModes(), Case::Sensitive),
        registry::choice("hdr", &OutputRule::hdr, hdrModes(), Case::Sensitive),
        registry::real("sdr_white", 80.0, 1000.0, &OutputRule::sdr_white),
        registry::choice("sdr_transfer", &OutputRule::sdr_transfer,
                         {{"gamma22", SdrTransfer::Gamma22}, {"srgb", SdrTransfer::Srgb}}, Case::Sensitive),
        registry::custom<OutputRule>("bit_depth", described("int", 8, 10), readOutputBitDepth,
                                     [](const OutputRule& rule) { return registry::Json(rule.bit_depth); }),
        registry::choice("transform", &OutputRule::transform,
                         {{"normal", 0},
                          {"90", 1},
                          {"180", 2},
                          {"270", 3},
                          {"flipped", 4},
                          {"flipped-90", 5},
                          {"flipped-180", 6},
                          {"flipped-270", 7}},
                         Case::Sensitive),
    };
    return fields;
}

// namedTables() keeps a reference to the key list, which is valid because outputFields() returns a
// static. Each [output.<name>] table starts from a fresh OutputRule and ends in acceptOutput().
registry::Field<Config> outputTable() {
    return registry::namedTables<Config, OutputRule>("output", outputFields(), acceptOutput);
}

} // namespace halvoren
