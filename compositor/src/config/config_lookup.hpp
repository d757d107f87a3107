#pragma once
// Which file is the configuration when none is named on the command line.

#include <filesystem>
#include <string_view>
#include <vector>

namespace halvoren {

struct ConfigSelection {
    std::filesystem::path path;
    std::vector<std::filesystem::path> candidates;
    bool exists = false; // false: `path` is only where the file would be
};

// "brivelwc", or "brivelwc-go" when BRIVEL_PRODUCT is "brivel-go".
std::string_view configDirectoryName();
std::filesystem::path userConfigPath();
std::vector<std::filesystem::path> defaultConfigCandidates();
ConfigSelection selectDefaultConfig(const std::vector<std::filesystem::path>& candidates);

} // namespace halvoren
