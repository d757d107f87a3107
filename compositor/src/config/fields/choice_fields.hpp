#pragma once
// Keys that take one word of a fixed table of names.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/fields/leaf_fields.hpp"

namespace halvoren::registry {

enum class Case : uint8_t { Sensitive = 0, Insensitive = 1 };

namespace detail {

template <typename M>
struct Unwrapped {
    using type = M;
};
template <typename M>
struct Unwrapped<std::optional<M>> {
    using type = M;
};

bool choiceMatches(std::string_view text, std::string_view name, Case mode);
void warnChoice(Section& section, const toml::node& node, const std::string& path,
                const std::vector<std::string_view>& names);

} // namespace detail

// The names to show: every entry that is not an alias, in table order.
template <typename V>
std::vector<std::string_view> choiceNames(const std::vector<Choice<V>>& table) {
    std::vector<std::string_view> names;
    names.reserve(table.size());
    for (const auto& entry : table)
        if (!entry.alias) names.push_back(entry.name);
    return names;
}

// The listed name of a value, or null.
template <typename V>
Json choiceName(const std::vector<Choice<V>>& table, const V& value) {
    for (const auto& entry : table)
        if (!entry.alias && entry.value == value) return Json(std::string(entry.name));
    return Json();
}

// The value of the first entry the node's word fits; otherwise one warning
// that lists the allowed names.
template <typename V>
std::optional<V> readChoice(Section& section, const toml::node& node, const std::string& path,
                            const std::vector<Choice<V>>& table, Case mode) {
    if (const std::string* text = stringValue(node))
        for (const auto& entry : table)
            if (detail::choiceMatches(*text, entry.name, mode)) return entry.value;
    detail::warnChoice(section, node, path, choiceNames(table));
    return std::nullopt;
}

namespace detail {

// The functions of a choice key over a member of type M, whatever record
// holds it.
template <typename M>
ErasedField choiceField(std::string_view key, std::ptrdiff_t offset,
                        const std::vector<Choice<typename Unwrapped<M>::type>>& table, Case mode) {
    using V = typename Unwrapped<M>::type;
    ErasedField field;
    field.read = [key, offset, table, mode](Section& section, void* record, ReadContext&) {
        const toml::node* node = section.claim(key);
        if (!node) return true;
        if (auto value = readChoice<V>(section, *node, section.qualified(key), table, mode))
            memberAt<M>(record, offset) = std::move(*value);
        return true;
    };
    KeyDescription entry;
    entry.type = "enum";
    entry.values = choiceNames(table);
    field.describe = leaf(std::move(entry), [offset, table](const void* record) {
        const M& value = memberAt<M>(record, offset);
        if constexpr (std::is_same_v<M, V>) {
            return choiceName(table, value);
        } else {
            return value ? choiceName(table, *value) : Json();
        }
    });
    return field;
}

} // namespace detail

template <typename T, typename M>
Field<T> choice(std::string_view key, M T::*member,
                const std::vector<Choice<typename detail::Unwrapped<M>::type>>& table, Case mode) {
    return typedField<T>(key, detail::choiceField<M>(key, memberOffset(member), table, mode));
}

} // namespace halvoren::registry
