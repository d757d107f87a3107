#pragma once
// A configuration file merged with every file it includes into one table.

#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config_diagnostic.hpp"

namespace halvoren::configmerge {

// One effect preset or pool declared by a file.
struct EffectDeclaration {
    std::string name;
    toml::source_region region;
};

struct MergeResult {
    toml::table table; // every "include" key removed
    // Canonical paths of every file read or tried, in the order met.
    std::vector<std::filesystem::path> files;
    // The paths those files were named by, where a symbolic link on the way
    // makes them differ from the canonical ones: re-pointing such a link
    // changes what is read, so it is watched as well.
    std::vector<std::filesystem::path> linkedNames;
    std::vector<ConfigDiagnostic> diagnostics;
    bool failed = false;
    bool missingInclude = false;
    bool missingOptionalInclude = false;
    std::vector<EffectDeclaration> presets; // in declaration order
    std::vector<EffectDeclaration> pools;
};

// Problems in the files never throw: they become diagnostics and flags. The
// root must exist and be a regular file.
MergeResult mergeWithIncludes(const std::filesystem::path& root);

// Tables merge key by key, arrays of tables are joined, everything else is
// replaced by the source's value. Nodes are moved and keep their positions.
void deepMerge(toml::table& target, toml::table&& source);

} // namespace halvoren::configmerge
