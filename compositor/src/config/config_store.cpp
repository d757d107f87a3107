// The live configuration: loading, reloading and replacing it, and the diagnostics of the last attempt.

#include "config/config_store.hpp"

#include <algorithm>
#include <cerrno>
#include <format>
#include <system_error>

#include <toml++/toml.hpp>

#include "app/logger.hpp"
#include "config/config_lookup.hpp"
#include "config/config_parse.hpp"
#include "config/diagnostics.hpp"
#include "keybinds/default_keybinds.hpp"

namespace halvoren {
namespace {

namespace fs = std::filesystem;

// Holds the live configuration and runs each attempt to load one: choose a file, clear what the
// last attempt recorded, parse into a fresh Config, sort the diagnostics, then commit. Parsing
// never touches the live Config, which is exchanged only in commit, where the generation rises and
// the changes are worked out. The start-up load commits whatever the outcome, falling back on the
// defaults, while reload and replace can keep the previous configuration. Parsing and diagnostics
// reach the store through configStore(), so the load methods count on running on that one
// instance.
constexpr Logger kLog{"config"};

// parseConfig's plain 0 and 2 are passed on as they are, so Loaded and Failed must keep these
// values. Missing is decided only in parseInto.
enum ParseStatus { Loaded = 0, Missing = 1, Failed = 2 };

int parseInto(Config& target, const fs::path& file, const std::vector<fs::path>& candidates) {
    // Comes before the file is inspected, so the candidates are on the watch list even when the
    // file turns out to be missing or unusable.
    configStore().beginLoad(candidates);
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (ec) {
        // Absence can show up as an error code or as the not_found type, so both are tested.
        // ENOTDIR means that a parent in the path is not a directory, which also counts as
        // missing. Other errors, such as a denied permission, are failures, and a reload then
        // never falls back on the defaults.
        if (ec.value() == ENOENT || ec.value() == ENOTDIR) return Missing;
        emitDiag(ConfigDiagnostic::Error, nullptr,
                 formatText("cannot inspect config file {}: {}", file.string(), ec.message()));
        return Failed;
    }
    if (status.type() == fs::file_type::not_found) return Missing;
    if (status.type() == fs::file_type::regular) return parseConfig(target, file);
    emitDiag(ConfigDiagnostic::Error, nullptr,
             formatText("cannot inspect config file {}: {}", file.string(), "not a regular file"));
    return Failed;
}

// Every read starts from the defaults with the built-in bindings, which is
// what stays in force when the file cannot be used.
Config freshConfig() {
    Config fresh;
    fresh.keybinds = defaultKeybinds();
    return fresh;
}

void reportNotFound(const fs::path& file) {
    emitDiag(ConfigDiagnostic::Error, nullptr, formatText("config file not found: {}", file.string()));
}

} // namespace

ConfigDiagnostic makeDiagnostic(ConfigDiagnostic::Severity severity, const toml::source_region* region,
                                std::string message) {
    ConfigDiagnostic diagnostic;
    diagnostic.severity = severity;
    diagnostic.message = std::move(message);
    if (region) {
        // Without a region or a path the file stays empty, which later makes the log line show the
        // message alone, with no position.
        if (region->path) diagnostic.file = *region->path;
        diagnostic.line = region->begin.line;
        diagnostic.column = region->begin.column;
    }
    return diagnostic;
}

void logDiagnostic(const ConfigDiagnostic& diagnostic) {
    LogLevel level = diagnostic.severity == ConfigDiagnostic::Error ? LogLevel::Error : LogLevel::Warning;
    if (diagnostic.file.empty())
        detail::logMessage(level, kLog.tag, diagnostic.message);
    else
        detail::logMessage(
            level, kLog.tag,
            formatText("{}:{}:{}: {}", diagnostic.file, diagnostic.line, diagnostic.column, diagnostic.message));
}

void emitDiag(ConfigDiagnostic::Severity severity, const toml::source_region* region, std::string message) {
    ConfigDiagnostic diagnostic = makeDiagnostic(severity, region, std::move(message));
    // Logged before the move empties it. Log lines appear in the order problems are found, while
    // the stored list is sorted later.
    logDiagnostic(diagnostic);
    configStore().addDiagnostic(std::move(diagnostic));
}

void ConfigStore::addDiagnostic(ConfigDiagnostic diagnostic) { diagnostics.push_back(std::move(diagnostic)); }

void ConfigStore::addWatchPath(fs::path path) {
    // Keeps the order of first mention. Paths are compared as written, not resolved, so a link and
    // its target both stay on the list.
    if (std::find(watchPaths.begin(), watchPaths.end(), path) == watchPaths.end())
        watchPaths.push_back(std::move(path));
}

// Resets only what belongs to one attempt. The live config, rootPath, fileMissing and the
// generation stay until a commit.
void ConfigStore::beginLoad(const std::vector<fs::path>& paths) {
    diagnostics.clear();
    missingIncludes = false;
    watchPaths.clear();
    for (const auto& path : paths) addWatchPath(path);
}

// The flag steers later reloads: an explicit path is read again as it is, otherwise the choice
// among the candidates is made anew.
void ConfigStore::setRootPath(fs::path path, bool isExplicit) {
    if (&path != &rootPath) rootPath = std::move(path);
    explicitPath = isExplicit;
}

void ConfigStore::sortDiagnostics() {
    // Diagnostics without a file sort first, as an empty string is less than any other. The stable
    // sort keeps those at the same position in the order they were emitted.
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const ConfigDiagnostic& a, const ConfigDiagnostic& b) {
        if (a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
}

ConfigReloadResult ConfigStore::commit(Config&& next, fs::path root, bool missing) {
    ConfigReloadResult result;
    result.applied = true;
    if (generation == 0) {
        // Nothing was live before: everything is new.
        result.change = ConfigChange::everything();
        result.effects = ConfigEffects::everything();
    } else {
        // Both comparisons need the old configuration, so they must run before the move below
        // overwrites it.
        result.change = ConfigChange::between(config, next);
        result.effects = ConfigEffects::between(config, next);
    }
    config = std::move(next);
    if (&root != &rootPath) rootPath = std::move(root);
    fileMissing = missing;
    ++generation;
    // Remembers the last generation that changed the workspace layout. If commit 5 changes it and
    // commit 6 does not, generation is 6 and layoutGeneration stays 5.
    if (result.effects.workspaceLayout) layoutGeneration = generation;
    return result;
}

void ConfigStore::load(const char* path) {
    fs::path target;
    std::vector<fs::path> readCandidates;
    if (path) {
        candidates.clear();
        target = path;
        readCandidates = {target};
        setRootPath(target, true);
    } else {
        candidates = defaultConfigCandidates();
        ConfigSelection selection = selectDefaultConfig(candidates);
        target = selection.path;
        readCandidates = std::move(selection.candidates);
        setRootPath(target, false);
    }
    Config fresh = freshConfig();
    int status = parseInto(fresh, target, readCandidates);
    if (status == Missing) {
        if (path)
            reportNotFound(target);
        else
            kLog.info("no config file found: {}, using defaults", target.string());
    }
    sortDiagnostics();
    // Committed whatever the status: parseConfig leaves its target unchanged on failure, so
    // `fresh` then still holds the defaults with the built-in bindings. Only an absent file sets
    // fileMissing; a rejected one does not.
    commit(std::move(fresh), target, status == Missing);
}

ConfigReloadResult ConfigStore::reload() {
    fs::path target;
    std::vector<fs::path> readCandidates;
    bool knownToExist = false;
    if (explicitPath) {
        target = rootPath;
        readCandidates = {target};
    } else {
        // The candidates of the start-up load: the environment is not read again.
        ConfigSelection selection = selectDefaultConfig(candidates);
        target = std::move(selection.path);
        readCandidates = std::move(selection.candidates);
        knownToExist = selection.exists;
    }
    Config fresh = freshConfig();
    int status = parseInto(fresh, target, readCandidates);
    if (explicitPath && status == Missing) reportNotFound(target);
    sortDiagnostics();
    if (status == Loaded) return commit(std::move(fresh), target, false);
    // A file that was selected but vanished before parseInto looked at it does not count as gone:
    // knownToExist is then true and the previous configuration stays. This covers a file caught in
    // the middle of being replaced.
    if (!explicitPath && !knownToExist && status == Missing) {
        // No file anywhere any more: the defaults become live.
        kLog.info("no config file found: {}, using defaults", target.string());
        return commit(std::move(fresh), target, true);
    }
    // The failed attempt's diagnostics and watch paths are kept, unlike in replace, so they
    // describe the file that was rejected.
    kLog.warn("config reload failed; keeping previous configuration");
    return {};
}

ConfigReloadResult ConfigStore::replace(const fs::path& file, std::string& error) {
    // A file that does not load leaves no trace but the log.
    std::vector<ConfigDiagnostic> keptDiagnostics = diagnostics;
    // Copied before parseInto, because beginLoad clears all three.
    std::vector<fs::path> keptWatchPaths = watchPaths;
    bool keptMissingIncludes = missingIncludes;

    Config fresh = freshConfig();
    int status = parseInto(fresh, file, {file});
    if (status == Missing) reportNotFound(file);
    sortDiagnostics();
    if (status == Loaded) {
        // From here on the new file is the explicit root, so later reloads read it and no longer
        // choose among the default candidates.
        candidates.clear();
        setRootPath(file, true);
        return commit(std::move(fresh), file, false);
    }
    // Gathers the errors, not the warnings, for the caller. This has to happen before the kept
    // diagnostics are put back over them.
    for (const auto& diagnostic : diagnostics) {
        if (diagnostic.severity != ConfigDiagnostic::Error) continue;
        if (diagnostic.file.empty())
            error += diagnostic.message;
        else
            error +=
                formatText("{}:{}:{}: {}\n", diagnostic.file, diagnostic.line, diagnostic.column, diagnostic.message);
    }
    diagnostics = std::move(keptDiagnostics);
    watchPaths = std::move(keptWatchPaths);
    missingIncludes = keptMissingIncludes;
    return {};
}

ConfigStore& configStore() {
    static ConfigStore store;
    return store;
}

// The reference is to the store's own member, so it shows the new configuration after a commit.
// Pointers to elements inside it may not survive one.
const Config& config() { return configStore().config; }
const std::vector<ConfigDiagnostic>& configDiagnostics() { return configStore().diagnostics; }
const fs::path& configRootPath() { return configStore().rootPath; }
const std::vector<fs::path>& configWatchPaths() { return configStore().watchPaths; }
bool configFileMissing() { return configStore().fileMissing; }
bool configHasMissingIncludes() { return configStore().missingIncludes; }

void loadConfig(const char* path) { configStore().load(path); }
ConfigReloadResult reloadConfig() { return configStore().reload(); }
ConfigReloadResult replaceConfig(const fs::path& file, std::string& error) {
    return configStore().replace(file, error);
}

namespace detail {
// Assigns over the existing object, so references to the store itself remain valid.
void resetConfigStoreForTesting() { configStore() = ConfigStore{}; }
} // namespace detail

} // namespace halvoren
