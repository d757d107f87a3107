/*
 * `PrintTo` sits in namespace nlohmann so that gtest finds it through the argument's type; the
 * full JSON header is needed only in this unit.
 */
#include "json_text.hpp"

#include <ostream>

#include <nlohmann/json.hpp>

namespace nlohmann {

void PrintTo(const json& value, std::ostream* os) { *os << value.dump(); }
void PrintTo(const ordered_json& value, std::ostream* os) { *os << value.dump(); }

} // namespace nlohmann

namespace halvoren::test {

nlohmann::json parseJson(std::string_view text) { return nlohmann::json::parse(text); }
nlohmann::ordered_json parseOrderedJson(std::string_view text) { return nlohmann::ordered_json::parse(text); }

} // namespace halvoren::test
