// Pattern keys of the rule tables: one regular expression or an array of them, compiled while reading.

#include "config/fields/rule_patterns.hpp"

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"

namespace halvoren {

// Describes a pattern key for the schema and reads its value into compiled patterns. The reader
// first gathers the sources from one string or from an array, then hands them all to the target in
// a single assign. A false result tells the caller that the value was refused and a warning given.
registry::KeyDescription regexPatternDescription() {
    registry::KeyDescription description;
    description.type = "string_or_string_array";
    description.format = "regex";
    return description;
}

bool readRegexPatterns(const toml::node& node, const std::string& path, RegexPatterns& target) {
    std::vector<std::string> sources;
    if (const toml::array* array = node.as_array()) {
        // One entry that is no string refuses the whole array, before the target is touched. An
        // empty array passes this loop and reaches assign with no sources.
        for (const toml::node& element : *array) {
            const std::string* text = stringValue(element);
            if (!text) {
                warnAt(element.source(), "ignoring {} (expected array of strings)", path);
                return false;
            }
            sources.push_back(*text);
        }
    } else if (const std::string* text = stringValue(node)) {
        sources.push_back(*text);
    } else {
        warnAt(node.source(), "ignoring {} (expected string or array of strings)", path);
        return false;
    }
    std::string error;
    if (!target.assign(std::move(sources), error)) {
        warnAt(node.source(), "invalid regex in {}: {}", path, error);
        return false;
    }
    return true;
}

} // namespace halvoren
