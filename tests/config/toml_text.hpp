/*
 * Parses TOML text held in a test and reduces diagnostics to their messages, in the same order, so
 * that a test can compare the whole list at once.
 */
#pragma once
// Small helpers shared by the configuration tests.

#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config_diagnostic.hpp"

namespace halvoren::test {

inline toml::table parseText(std::string_view text, std::string path = "test.toml") {
    return toml::parse(text, std::move(path));
}

inline std::vector<std::string> messages(const std::vector<ConfigDiagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) out.push_back(d.message);
    return out;
}

} // namespace halvoren::test
