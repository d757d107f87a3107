#pragma once
// Small helpers shared by the reply printers.

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvoren::print {

inline void line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

inline const char* yesNo(bool value) { return value ? "yes" : "no"; }

inline std::string text(const nlohmann::json& object, const char* key, const char* fallback = "") {
    return object.value(key, std::string(fallback));
}

inline std::string textOrDash(const nlohmann::json& object, const char* key) {
    auto value = text(object, key);
    return value.empty() ? "-" : value;
}

inline bool flag(const nlohmann::json& object, const char* key) { return object.value(key, false); }

inline int64_t integer(const nlohmann::json& object, const char* key, int64_t fallback = 0) {
    return object.value(key, fallback);
}

// The items of a listed value: the elements of an array, the values of an
// object, nothing for null, and any other value as the only item.
template <typename F>
void forEachItem(const nlohmann::json& data, F&& visit) {
    if (data.is_null()) return;
    if (data.is_array() || data.is_object()) {
        for (const auto& item : data) visit(item);
        return;
    }
    visit(data);
}

} // namespace halvoren::print
