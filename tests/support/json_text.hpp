#pragma once
// JSON in the tests: reading a text, and what a failed expectation shows of
// a value. Both are compiled once here instead of in every test unit.

#include <iosfwd>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nlohmann {

// gtest shows a value as its text, not element by element as the container
// it also is.
void PrintTo(const json& value, std::ostream* os);
void PrintTo(const ordered_json& value, std::ostream* os);

} // namespace nlohmann

namespace halvoren::test {

// The document of the text; throws nlohmann::json::parse_error when it is none.
nlohmann::json parseJson(std::string_view text);
nlohmann::ordered_json parseOrderedJson(std::string_view text);

} // namespace halvoren::test
