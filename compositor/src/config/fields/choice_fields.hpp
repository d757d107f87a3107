#pragma once
// Keys that take one word of a fixed table of names.

#include <cstdint>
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

// A choice over integral or enumerated values, with the values of its table
// widened to 64 bits, is read and described by one function for every type;
// the member is reached through the two accessors of its own type.
struct WideChoice {
    std::string_view name;
    int64_t value;
    bool alias;
};

struct WideMember {
    // The member's value, or nothing when it is an unset optional.
    std::optional<int64_t> (*get)(const void* record, std::ptrdiff_t offset);
    void (*set)(void* record, std::ptrdiff_t offset, int64_t value);
};

ErasedField wideChoiceField(std::string_view key, std::ptrdiff_t offset, std::vector<WideChoice> table, Case mode,
                            WideMember member);

template <typename M>
std::optional<int64_t> wideGet(const void* record, std::ptrdiff_t offset) {
    const M& value = memberAt<M>(record, offset);
    if constexpr (std::is_same_v<M, typename Unwrapped<M>::type>) {
        return static_cast<int64_t>(value);
    } else {
        if (!value) return std::nullopt;
        return static_cast<int64_t>(*value);
    }
}

template <typename M>
void wideSet(void* record, std::ptrdiff_t offset, int64_t value) {
    memberAt<M>(record, offset) = static_cast<typename Unwrapped<M>::type>(value);
}

// The functions of a choice key over a member of type M, whatever record
// holds it.
template <typename M>
ErasedField choiceField(std::string_view key, std::ptrdiff_t offset,
                        const std::vector<Choice<typename Unwrapped<M>::type>>& table, Case mode) {
    using V = typename Unwrapped<M>::type;
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        std::vector<WideChoice> wide;
        wide.reserve(table.size());
        for (const auto& entry : table) wide.push_back({entry.name, static_cast<int64_t>(entry.value), entry.alias});
        return wideChoiceField(key, offset, std::move(wide), mode, {&wideGet<M>, &wideSet<M>});
    } else {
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
}

} // namespace detail

template <typename T, typename M>
Field<T> choice(std::string_view key, M T::* member,
                const std::vector<Choice<typename detail::Unwrapped<M>::type>>& table, Case mode) {
    return typedField<T>(key, detail::choiceField<M>(key, memberOffset(member), table, mode));
}

} // namespace halvoren::registry
