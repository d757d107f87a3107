#pragma once
// Factories of single-value keys: flags, texts, numbers, colours and string
// lists, each bound to one member of the record that its table fills.

#include <cstddef>
#include <functional>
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
ErasedDescriber leaf(KeyDescription entry, std::function<Json(const void*)> get);

// The functions of the single-value keys, for each member type they take
// (instantiated in leaf_fields.cpp).
template <typename M>
ErasedField booleanField(std::string_view key, std::ptrdiff_t offset);
template <typename M>
ErasedField textField(std::string_view key, std::ptrdiff_t offset);
template <typename M>
ErasedField integerField(std::string_view key, int min, int max, std::ptrdiff_t offset);
template <typename M>
ErasedField realField(std::string_view key, double min, double max, std::ptrdiff_t offset);
template <typename M>
ErasedField colorField(std::string_view key, std::ptrdiff_t offset);
ErasedField stringsField(std::string_view key, std::ptrdiff_t offset);

} // namespace detail

template <typename T, typename M>
    requires std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>
Field<T> boolean(std::string_view key, M T::* member) {
    return typedField<T>(key, detail::booleanField<M>(key, memberOffset(member)));
}

template <typename T, typename M>
    requires std::is_same_v<M, std::string> || std::is_same_v<M, std::optional<std::string>>
Field<T> text(std::string_view key, M T::* member) {
    return typedField<T>(key, detail::textField<M>(key, memberOffset(member)));
}

template <typename T, typename M>
    requires std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>>
Field<T> integer(std::string_view key, int min, int max, M T::* member) {
    return typedField<T>(key, detail::integerField<M>(key, min, max, memberOffset(member)));
}

template <typename T, typename M>
    requires std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>> || std::is_same_v<M, float>
Field<T> real(std::string_view key, double min, double max, M T::* member) {
    return typedField<T>(key, detail::realField<M>(key, min, max, memberOffset(member)));
}

template <typename T, typename M>
    requires std::is_same_v<M, Color> || std::is_same_v<M, std::optional<Color>>
Field<T> color(std::string_view key, M T::* member) {
    return typedField<T>(key, detail::colorField<M>(key, memberOffset(member)));
}

template <typename T>
Field<T> strings(std::string_view key, std::vector<std::string> T::* member) {
    return typedField<T>(key, detail::stringsField(key, memberOffset(member)));
}

} // namespace halvoren::registry
