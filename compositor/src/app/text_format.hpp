#pragma once
// std::format with its formatting engine compiled once, in text_format.cpp,
// instead of in every unit that formats: the format string is still checked
// at compile time, the arguments travel type-erased.

#include <format>
#include <string>
#include <string_view>

namespace halvoren {

std::string vformatText(std::string_view format, std::format_args args);

template <typename... Args>
std::string formatText(std::format_string<Args...> format, Args&&... args) {
    return vformatText(format.get(), std::make_format_args(args...));
}

} // namespace halvoren
