#pragma once
// Factories of single-value keys: flags, texts, numbers, colours and string
// lists, each bound to one member of the record that its table fills.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

// "#rrggbbaa" in lower case, the form the schema shows colour defaults in.
std::string formatColor(const Color& color);

// "a", "a" or "b", "a", "b", or "c": the allowed names inside a message.
std::string quotedList(const std::vector<std::string_view>& names);

namespace detail {

inline Json jsonOf(bool value) { return Json(value); }
inline Json jsonOf(int value) { return Json(static_cast<int64_t>(value)); }
inline Json jsonOf(double value) { return Json(value); }
inline Json jsonOf(float value) { return Json(static_cast<double>(value)); }
inline Json jsonOf(const std::string& value) { return Json(value); }
inline Json jsonOf(const Color& value) { return Json(formatColor(value)); }
inline Json jsonOf(const std::vector<std::string>& value) {
    Json array = Json::array();
    for (const auto& s : value) array.push_back(s);
    return array;
}
template <typename V>
Json jsonOf(const std::optional<V>& value) {
    return value ? jsonOf(*value) : Json();
}

// The describe function of a single-value key: the template entry with the
// record's current value as its default.
template <typename T, typename Get>
typename Field<T>::Describer leaf(KeyDescription entry, const Get& get) {
    return [entry = std::move(entry), get](const T& record, const std::string& path,
                                           std::vector<KeyDescription>& out) {
        KeyDescription description = entry;
        description.defaultValue = get(record);
        description.path = path;
        out.push_back(std::move(description));
    };
}

template <typename T, typename M>
typename Field<T>::Describer memberLeaf(std::string_view type, M T::*member,
                                        std::optional<double> min = {}, std::optional<double> max = {}) {
    KeyDescription entry;
    entry.type = type;
    entry.min = min;
    entry.max = max;
    return leaf<T>(std::move(entry), [member](const T& record) { return jsonOf(record.*member); });
}

} // namespace detail

template <typename T, typename M>
    requires std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>
Field<T> boolean(std::string_view key, M T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, member](Section& section, T& record, ReadContext&) {
        section.boolean(key, record.*member);
        return true;
    };
    field.describe = detail::memberLeaf<T>("bool", member);
    return field;
}

template <typename T, typename M>
    requires std::is_same_v<M, std::string> || std::is_same_v<M, std::optional<std::string>>
Field<T> text(std::string_view key, M T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, member](Section& section, T& record, ReadContext&) {
        section.text(key, record.*member);
        return true;
    };
    field.describe = detail::memberLeaf<T>("string", member);
    return field;
}

template <typename T, typename M>
    requires std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>>
Field<T> integer(std::string_view key, int min, int max, M T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, min, max, member](Section& section, T& record, ReadContext&) {
        section.integer(key, min, max, record.*member);
        return true;
    };
    field.describe = detail::memberLeaf<T>("int", member, min, max);
    return field;
}

template <typename T, typename M>
    requires std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>> || std::is_same_v<M, float>
Field<T> real(std::string_view key, double min, double max, M T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, min, max, member](Section& section, T& record, ReadContext&) {
        if constexpr (std::is_same_v<M, float>) {
            double value = record.*member;
            section.real(key, min, max, value);
            record.*member = static_cast<float>(value);
        } else {
            section.real(key, min, max, record.*member);
        }
        return true;
    };
    field.describe = detail::memberLeaf<T>("float", member, min, max);
    return field;
}

template <typename T, typename M>
    requires std::is_same_v<M, Color> || std::is_same_v<M, std::optional<Color>>
Field<T> color(std::string_view key, M T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, member](Section& section, T& record, ReadContext&) {
        section.color(key, record.*member);
        return true;
    };
    field.describe = detail::memberLeaf<T>("color", member);
    return field;
}

template <typename T>
Field<T> strings(std::string_view key, std::vector<std::string> T::*member) {
    Field<T> field;
    field.key = key;
    field.read = [key, member](Section& section, T& record, ReadContext&) {
        section.strings(key, record.*member);
        return true;
    };
    field.describe = detail::memberLeaf<T>("string_array", member);
    return field;
}

} // namespace halvoren::registry
