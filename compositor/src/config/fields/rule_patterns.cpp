#include "config/fields/rule_patterns.hpp"

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"

namespace halvoren {

registry::KeyDescription regexPatternDescription() {
    registry::KeyDescription description;
    description.type = "string_or_string_array";
    description.format = "regex";
    return description;
}

bool readRegexPatterns(const toml::node& node, const std::string& path, RegexPatterns& target) {
    std::vector<std::string> sources;
    if (const toml::array* array = node.as_array()) {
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
    std::vector<RuleRegex> regexes;
    regexes.reserve(sources.size());
    for (const auto& source : sources) {
        auto compiled = RuleRegex::compile(source);
        if (!compiled) {
            warnAt(node.source(), "invalid regex in {}: {}", path, compiled.error());
            return false;
        }
        regexes.push_back(std::move(*compiled));
    }
    target.sources = std::move(sources);
    target.regexes = std::move(regexes);
    return true;
}

} // namespace halvoren
