#pragma once
// The process-wide owner of the live configuration and of what is known about
// how it was obtained.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/config_change.hpp"
#include "config/config_diagnostic.hpp"

namespace halvoren {

// What a load, reload or replace committed; every field false when nothing was.
struct ConfigReloadResult {
    bool applied = false;
    ConfigChange change;
    ConfigEffects effects;
};

struct ConfigStore {
    Config config;
    // Diagnostics of the last attempt, sorted; also the sink every Section of
    // a read appends to.
    std::vector<ConfigDiagnostic> diagnostics;
    // Files whose change should trigger a reload; no two equal.
    std::vector<std::filesystem::path> watchPaths;
    // The default candidates, saved by a load without an explicit path.
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path rootPath;
    bool explicitPath = false;
    bool fileMissing = false;
    bool missingIncludes = false;
    uint64_t generation = 0;
    uint64_t layoutGeneration = 0;

    void addDiagnostic(ConfigDiagnostic diagnostic);
    void addWatchPath(std::filesystem::path path);
    void beginLoad(const std::vector<std::filesystem::path>& candidates);
    void setRootPath(std::filesystem::path path, bool explicitPath);
    // By file, then line, then column; stable.
    void sortDiagnostics();

    // Start-up load from `path`, or from the first existing default
    // candidate when it is null. The result always becomes live: a file that
    // could not be used leaves the defaults.
    void load(const char* path);
    // Reads the file in use again (with no explicit file, the first existing
    // default candidate); a file that cannot be used keeps the live
    // configuration, while the diagnostics and watch paths describe the
    // failed attempt.
    ConfigReloadResult reload();
    // Switches to `file` for good when it loads; otherwise everything stays
    // as it was and `error` receives the errors.
    ConfigReloadResult replace(const std::filesystem::path& file, std::string& error);
    // Makes `next` live in place and says what changed.
    ConfigReloadResult commit(Config&& next, std::filesystem::path root, bool fileMissing);
};

ConfigStore& configStore();
const Config& config();
const std::vector<ConfigDiagnostic>& configDiagnostics();
const std::filesystem::path& configRootPath();
const std::vector<std::filesystem::path>& configWatchPaths();
bool configFileMissing();
bool configHasMissingIncludes();

void loadConfig(const char* path);
ConfigReloadResult reloadConfig();
ConfigReloadResult replaceConfig(const std::filesystem::path& file, std::string& error);

namespace detail {
void resetConfigStoreForTesting();
}

} // namespace halvoren
