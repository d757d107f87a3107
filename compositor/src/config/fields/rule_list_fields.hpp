#pragma once
// Lists of rules written as TOML arrays of tables ([[input.device]],
// [[scratchpad]], [[window_rule]] ...): every element is read into a fresh
// rule record with the rule's own key list and, once an accept step agrees,
// appended to a vector of the parent record in file order.

#include <cstdint>
#include <format>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <toml++/toml.hpp>

#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

// How a value of the wrong shape is reported: a warning, or an error that
// fails the load. Either way the value or element is left out.
enum class Shape : uint8_t { Lenient = 0, Strict = 1 };

// Judges a finished rule: the entry's section and table, the rule, the
// parent record, the context and whether every field of the rule read
// successfully. True keeps the rule.
template <typename T, typename Rule>
using RuleAccept = std::function<bool(Section&, const toml::node&, Rule&, T&, ReadContext&, bool)>;

// `fields` is held by reference: it must outlive the returned field.
template <typename T, typename Rule>
Field<T> rules(std::string_view key, std::vector<Rule> T::*member, const Fields<Rule>& fields, Shape shape,
               const std::type_identity_t<RuleAccept<T, Rule>>& accept = {}) {
    Field<T> field;
    field.key = key;
    field.read = [key, member, &fields, shape, accept](Section& parent, T& record, ReadContext& context) {
        const toml::node* node = parent.claim(key);
        if (!node) return true;
        const std::string path = parent.qualified(key);
        const bool strict = shape == Shape::Strict;
        const toml::array* array = node->as_array();
        if (!array) {
            if (strict)
                parent.error(*node, std::format("{} must be a [[{}]] array of tables", path, path));
            else
                parent.warn(*node, std::format("ignoring {} (expected [[{}]] array of tables)", path, path));
            return true;
        }
        for (size_t i = 0; i < array->size(); ++i) {
            const toml::node& element = *array->get(i);
            std::string entryPath = std::format("{}[{}]", path, i);
            const toml::table* table = element.as_table();
            if (!table) {
                if (strict)
                    parent.error(element, std::format("{} must be a table", entryPath));
                else
                    parent.warn(element, std::format("ignoring {} (expected table)", entryPath));
                continue;
            }
            Rule rule{};
            // The entry's undeclared keys are reported when the section
            // ends, after the accept step has spoken.
            Section entry(*table, std::move(entryPath), parent.diagnostics());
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
        const Rule blank{};
        describeFields(fields, blank, path + "[]", out);
    };
    return field;
}

} // namespace halvoren::registry
