#pragma once
// The shader file a preset names: its path rules, size limit and checks.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_diagnostic.hpp"

namespace halvoren {

class Section;

// Larger shader files are refused.
inline constexpr size_t kMaxShaderSourceBytes = 262144;

struct ShaderReadResult {
    struct Shader {
        std::string source;         // the whole file, as read
        std::filesystem::path path; // resolved and normalised
    };
    std::optional<Shader> shader;
    // What the configuration watcher should watch because of this key: the
    // resolved path whenever there is one, also when reading it failed.
    std::vector<std::filesystem::path> watchPaths;
};

// Reads the file named by `key` of the section's table (claiming the key).
// A relative path is taken from the directory of the file that holds the
// value. Problems become warnings in `diagnostics`, at the value.
ShaderReadResult readShaderSource(Section& section, std::string_view key, std::vector<ConfigDiagnostic>& diagnostics);

} // namespace halvoren
