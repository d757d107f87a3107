// The keys of [[security_context_rule]]: the client match and the globals a sandboxed client is granted.

#include <algorithm>
#include <format>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/factories.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/rule_patterns.hpp"
#include "config/fields/rule_tables.hpp"

namespace halvoren {
namespace {

using registry::ReadContext;
using Fields = registry::Fields<SecurityContextRule>;

// Granting it would let a sandboxed client open contexts of its own.
constexpr std::string_view kManagerGlobal = "wp_security_context_manager_v1";

// A pattern that must say something: an empty one would match every client.
registry::Field<SecurityContextRule> securityPattern(std::string_view key,
                                                     RegexPatterns SecurityContextRule::* member) {
    return registry::checked<SecurityContextRule>(
        key, regexPatternDescription(),
        [member](const toml::node& node, const std::string& path, SecurityContextRule& rule, ReadContext&) {
            // This is a reference into the rule, so the patterns are already stored when the
            // emptiness test below runs. The false result, not an unchanged member, marks the
            // value as refused.
            RegexPatterns& patterns = rule.*member;
            if (!readRegexPatterns(node, path, patterns)) return false;
            // Tested after reading because readRegexPatterns has no check of its own for an empty
            // array.
            if (!patterns.empty()) return true;
            warnAt(node.source(), "ignoring {} (expected non-empty string or array of strings)", path);
            return false;
        });
}

// One list serves both the reading of the match table and the unknown-key test in validateMatch,
// so a new match key is added only here.
const Fields& matchFields() {
    static const Fields fields{
        securityPattern("sandbox_engine", &SecurityContextRule::sandboxEngine),
        securityPattern("app_id", &SecurityContextRule::appId),
    };
    return fields;
}

// Runs after the match section closed and named the undeclared key.
bool validateMatch(const toml::node& node, SecurityContextRule&, ReadContext&) {
    const toml::table* table = node.as_table();
    if (!table) return false;
    // An unknown key refuses the match instead of being skipped. If a misspelt app_id were merely
    // ignored, the rule would lose that condition and could match more clients than its text says.
    if (registry::declaresAll(matchFields(), *table)) return true;
    warnAt(node.source(), "ignoring security_context_rule (unknown key in match)");
    return false;
}

// Gives the verdict on one entry after its fields were read. It also edits the rule, by taking the
// manager global out of the grants.
bool acceptSecurityContextRule(Section& section, const toml::node& node, SecurityContextRule& rule, Config&,
                               ReadContext&, bool ok) {
    auto& globals = rule.allowGlobals;
    // Erasing must come before the emptiness test: a list that names only the manager global ends
    // up empty and the rule is dropped. All exact matches go at once, so a repeated name gives one
    // warning.
    if (std::erase(globals, kManagerGlobal) > 0)
        warnAt(node.source(), "ignoring {} in security_context_rule.allow_globals (nested contexts stay blocked)",
               kManagerGlobal);
    if (globals.empty()) {
        warnAt(node.source(), "ignoring security_context_rule (allow_globals is empty)");
        // Only the verdict is set, without returning, so an unknown key in the same entry is still
        // reported below.
        ok = false;
    }
    // This covers the keys of the entry itself; those inside match are judged by validateMatch.
    if (!section.allKeysKnown()) {
        warnAt(node.source(), "ignoring security_context_rule (unknown key)");
        return false;
    }
    return ok;
}

} // namespace

// The match table has no record of its own: its accessor returns the rule itself, so
// sandbox_engine and app_id are written straight into the same SecurityContextRule that holds
// allow_globals.
const registry::Fields<SecurityContextRule>& securityContextRuleFields() {
    static const Fields fields{
        registry::table<SecurityContextRule>(
            "match", [](SecurityContextRule& rule) -> SecurityContextRule& { return rule; }, matchFields(),
            validateMatch),
        registry::strings("allow_globals", &SecurityContextRule::allowGlobals),
    };
    return fields;
}

// With the lenient shape, a value that is no array of tables, or an entry that is no table, is
// skipped with a warning and does not fail the load.
registry::Field<Config> securityContextRuleTable() {
    return registry::rules<Config, SecurityContextRule>("security_context_rule", &Config::securityContextRules,
                                                        securityContextRuleFields(), registry::Shape::Lenient,
                                                        acceptSecurityContextRule);
}

} // namespace halvoren
