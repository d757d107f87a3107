#pragma once
// Keys whose value is an array of tables, one rule record per table, and the
// test whether a table holds only keys that a field list declares.

#include <cstdint>
#include <format>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <toml++/toml.hpp>

#include "app/text_format.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

// How a value that is no array of tables, or an entry that is no table, is
// reported: as a warning, or as an error that fails the load.
enum class Shape : uint8_t { Lenient = 0, Strict = 1 };

// Judges one finished rule: its entry section and table, the rule, the
// record the list belongs to, and whether every field of the rule read
// cleanly. True keeps the rule.
template <typename T, typename Rule>
using AcceptRule = std::function<bool(Section&, const toml::node&, Rule&, T&, ReadContext&, bool)>;

// `fields` is held by reference and must outlive the field.
template <typename T, typename Rule>
Field<T> rules(std::string_view key, std::vector<Rule> T::* member, const Fields<Rule>& fields, Shape shape,
               const std::type_identity_t<AcceptRule<T, Rule>>& accept = {}) {
    Field<T> field;
    field.key = key;
    field.read = [key, member, &fields, shape, accept](Section& section, T& record, ReadContext& context) {
        const toml::node* node = section.claim(key);
        if (!node) return true;
        const std::string path = section.qualified(key);
        const toml::array* array = node->as_array();
        if (!array) {
            if (shape == Shape::Strict)
                section.error(*node, formatText("{} must be a [[{}]] array of tables", path, path));
            else
                section.warn(*node, formatText("ignoring {} (expected [[{}]] array of tables)", path, path));
            return true;
        }
        size_t index = 0;
        for (const toml::node& element : *array) {
            std::string entryPath = formatText("{}[{}]", path, index++);
            const toml::table* table = element.as_table();
            if (!table) {
                if (shape == Shape::Strict)
                    section.error(element, formatText("{} must be a table", entryPath));
                else
                    section.warn(element, formatText("ignoring {} (expected table)", entryPath));
                continue;
            }
            Rule rule{};
            // The entry's unknown keys are reported when it closes, after the
            // verdict on the rule.
            Section entry(*table, std::move(entryPath), section.diagnostics());
            bool ok = true;
            for (const auto& f : fields) ok = f.read(entry, rule, context) && ok;
            if (accept) ok = accept(entry, element, rule, record, context, ok);
            if (ok) (record.*member).push_back(std::move(rule));
        }
        return true;
    };
    field.describe = [&fields](const T&, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = "array_of_tables";
        out.push_back(std::move(own));
        describeFields(fields, Rule{}, path + "[]", out);
    };
    return field;
}

// True when every key of the table is the key of a field of the list
// (compared byte for byte).
template <typename T>
bool declaresAll(const Fields<T>& fields, const toml::table& table) {
    for (const auto& [key, value] : table) {
        bool declared = false;
        for (const auto& field : fields)
            if (field.key == key.str()) declared = true;
        if (!declared) return false;
    }
    return true;
}

} // namespace halvoren::registry
