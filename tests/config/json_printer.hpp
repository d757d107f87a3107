#pragma once
// A failed expectation shows a JSON value as its text. Without this gtest
// prints it as the container it also is, element by element, which
// instantiates a printer for every test that compares one.

#include <ostream>

#include <nlohmann/json.hpp>

namespace nlohmann {

inline void PrintTo(const ordered_json& value, std::ostream* os) { *os << value.dump(); }

} // namespace nlohmann
