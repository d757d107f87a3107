#pragma once
// The configuration commands of the command-line client; neither needs a
// running compositor.

#include <string>
#include <vector>

#include "config/config_diagnostic.hpp"

namespace halvoren {

struct ValidationReport {
    std::string out; // standard output
    std::string err; // standard error
    int status = 0;
};

// What "config validate" prints for the diagnostics of a load of `root`.
ValidationReport validationReport(const std::vector<ConfigDiagnostic>& diagnostics, const std::string& root, bool json);

// "config validate [-c <config>] [--json]"; argv is the whole command line.
int validateConfig(int argc, char** argv);

// The text "config schema" prints: the summary, or the JSON schema.
std::string configSchemaText(bool json);

} // namespace halvoren
