// Which configuration file is read when none is named: the user's, then the system's candidates.

#include "config/config_lookup.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#ifndef BRIVEL_DATA_DIR
#define BRIVEL_DATA_DIR "/usr/local/share"
#endif

namespace halvoren {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataDir = BRIVEL_DATA_DIR;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

fs::path subPath() { return fs::path(configDirectoryName()) / "config.toml"; }

} // namespace

std::string_view configDirectoryName() {
    return environment("BRIVEL_PRODUCT") == "brivel-go" ? "brivelwc-go" : "brivelwc";
}

fs::path userConfigPath() {
    if (auto home = environment("XDG_CONFIG_HOME"); !home.empty()) return fs::path(home) / subPath();
    if (auto home = environment("HOME"); !home.empty()) return fs::path(home) / ".config" / subPath();
    return fs::path(".config") / subPath();
}

std::vector<fs::path> defaultConfigCandidates() {
    std::vector<fs::path> candidates{userConfigPath()};
    std::string_view dirs = environment("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    while (true) {
        size_t colon = dirs.find(':');
        std::string_view entry = dirs.substr(0, colon);
        if (!entry.empty()) candidates.push_back(fs::path(entry) / subPath());
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    candidates.push_back(fs::path(kDataDir) / subPath());
    return candidates;
}

ConfigSelection selectDefaultConfig(const std::vector<fs::path>& candidates) {
    ConfigSelection selection;
    selection.candidates = candidates;
    for (const auto& candidate : candidates) {
        std::error_code ec;
        fs::file_status status = fs::status(candidate, ec);
        if (ec) {
            if (ec.value() == ENOENT || ec.value() == ENOTDIR) continue;
        } else if (status.type() == fs::file_type::not_found) {
            continue;
        }
        // Something is there, or it cannot be looked at: reading it will
        // tell what is wrong with it.
        selection.path = candidate;
        selection.exists = true;
        return selection;
    }
    selection.path = candidates.empty() ? userConfigPath() : candidates.front();
    if (selection.candidates.empty()) selection.candidates.push_back(selection.path);
    return selection;
}

} // namespace halvoren
