#pragma once
// One problem found while reading the configuration, with the place of the
// offending value when it is known.

#include <cstdint>
#include <string>

namespace halvoren {

struct ConfigDiagnostic {
    enum Severity : int32_t { Warning = 0, Error = 1 };

    Severity severity = Warning;
    std::string message; // without the position
    std::string file;    // empty when unknown
    uint32_t line = 0;   // 1-based; 0 when unknown
    uint32_t column = 0; // 1-based; 0 when unknown
};

} // namespace halvoren
