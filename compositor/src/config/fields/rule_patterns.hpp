#pragma once
// Pattern keys of the rule tables: a regular expression or an array of
// them, compiled once while the file is read.

#include <string>
#include <string_view>

#include <toml++/impl/forward_declarations.hpp>

#include "config/fields/checked_fields.hpp"
#include "config/rule_records.hpp"

namespace halvoren {

// Fills `target` from a string or an array of strings, compiling each; on
// any problem it warns under `path` and leaves `target` as it was.
bool readRegexPatterns(const toml::node& node, const std::string& path, RegexPatterns& target);

// The schema entry of a pattern key.
registry::KeyDescription regexPatternDescription();

template <typename T>
registry::Field<T> regexField(std::string_view key, RegexPatterns T::* member) {
    return registry::checked<T>(
        key, regexPatternDescription(),
        [member](const toml::node& node, const std::string& path, T& record, registry::ReadContext&) {
            return readRegexPatterns(node, path, record.*member);
        });
}

} // namespace halvoren
