#pragma once
// The control channel's JSON on the wire: one compact, key-sorted text per
// line, with non-ASCII characters written as they are.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvoren {

// Compact text of a value. Strings that are not valid UTF-8 (window titles
// and other texts chosen by clients) have each invalid sequence replaced by
// U+FFFD, so serialising never throws.
std::string ipcDump(const nlohmann::json& value);

// One JSON text; a syntax error, trailing text or an empty line gives a
// discarded value. Never throws.
nlohmann::json ipcParse(std::string_view text);

} // namespace halvoren
