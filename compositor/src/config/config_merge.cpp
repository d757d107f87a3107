// Merging a configuration file with the files it includes into one table, with their diagnostics.

#include "config/config_merge.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <format>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

#include "config/diagnostics.hpp"

namespace halvoren::configmerge {
namespace {

namespace fs = std::filesystem;
using Visited = std::set<fs::path>;

constexpr std::string_view kRedefinitionPrefix = "Error while parsing key-value pair: cannot redefine existing ";

struct IncludeDirective {
    struct Entry {
        std::string path;
        toml::source_region region;
    };
    std::vector<Entry> files;
    std::vector<Entry> optionalFiles;
};

toml::table loadAndExpand(const fs::path& file, Visited& visited, MergeResult& result);

void report(MergeResult& result, ConfigDiagnostic::Severity severity, const toml::source_region* region,
            std::string message) {
    ConfigDiagnostic diagnostic = makeDiagnostic(severity, region, std::move(message));
    logDiagnostic(diagnostic);
    result.diagnostics.push_back(std::move(diagnostic));
}

void emit(MergeResult& result, const toml::source_region* region, std::string message) {
    result.failed = true;
    report(result, ConfigDiagnostic::Error, region, std::move(message));
}

fs::path canonicalKey(const fs::path& path) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) return path.lexically_normal();
    return key;
}

// The file as it was named, made absolute, when a link on the way leads
// elsewhere than its canonical key.
void noteLinkedName(MergeResult& result, const fs::path& named, const fs::path& key) {
    std::error_code ec;
    fs::path absolute = fs::absolute(named, ec);
    if (ec) return;
    absolute = absolute.lexically_normal();
    if (absolute != key) result.linkedNames.push_back(std::move(absolute));
}

std::string location(const toml::source_region& region) {
    if (!region.path || region.path->empty()) return {};
    return formatText("{}:{}:{}", *region.path, region.begin.line, region.begin.column);
}

// The key of a "key = value" line, or empty.
std::string keyOfLine(std::string_view line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (quote == '"' && c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            std::string_view key = line.substr(0, i);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
            return std::string(key);
        }
    }
    return {};
}

// The parser names the table a key was defined twice in; the user is better
// served by the key as written on the offending line.
std::string rewriteRedefinition(std::string description, const fs::path& file, uint32_t line) {
    if (!description.starts_with(kRedefinitionPrefix) || line == 0) return description;
    std::ifstream in(file);
    std::string text;
    uint32_t number = 0;
    bool found = false;
    while (std::getline(in, text))
        if (++number == line) {
            found = true;
            break;
        }
    if (!found) return description;
    std::string key = keyOfLine(text);
    if (description.size() <= 62 || key.empty()) return description;
    size_t quote = description.find(" '", kRedefinitionPrefix.size());
    if (quote == std::string::npos) return description;
    return description.substr(0, quote + 1) + "'" + key + "'";
}

std::string expandVariables(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '$' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char next = text[i + 1];
        if (next == '{') {
            size_t close = text.find('}', i + 2);
            if (close == std::string_view::npos) {
                out += c;
                continue;
            }
            std::string name(text.substr(i + 2, close - i - 2));
            if (const char* value = std::getenv(name.c_str())) out += value;
            i = close;
        } else if (std::isalpha(static_cast<unsigned char>(next)) || next == '_') {
            size_t end = i + 1;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            std::string name(text.substr(i + 1, end - i - 1));
            if (const char* value = std::getenv(name.c_str())) out += value;
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}

fs::path resolveEntry(const std::string& entry, const fs::path& includingFile) {
    std::string text = expandVariables(entry);
    fs::path path;
    const char* home = std::getenv("HOME");
    if (home && *home && (text == "~" || text.starts_with("~/")))
        path = text == "~" ? fs::path(home) : fs::path(home) / text.substr(2);
    else
        path = text;
    if (!path.has_root_directory()) path = includingFile.parent_path() / path;
    return path.lexically_normal();
}

void readIncludeFiles(const toml::node* value, std::string_view name, std::vector<IncludeDirective::Entry>& entries,
                      MergeResult& result) {
    if (!value) return;
    const toml::array* array = value->as_array();
    if (!array) {
        emit(result, &value->source(), formatText("{} must be an array of strings", name));
        return;
    }
    for (const toml::node& element : *array) {
        const auto* s = element.as_string();
        if (!s) {
            emit(result, &element.source(), formatText("{} entries must be strings", name));
        } else if (s->get().find('\0') != std::string::npos) {
            emit(result, &element.source(), formatText("{} entries cannot contain NUL", name));
        } else {
            entries.push_back({s->get(), element.source()});
        }
    }
}

IncludeDirective readDirective(const toml::table& table, MergeResult& result) {
    IncludeDirective directive;
    const toml::node* include = table.get("include");
    if (!include) return directive;
    const toml::table* includeTable = include->as_table();
    if (!includeTable) {
        emit(result, &include->source(), "include must be a table");
        return directive;
    }
    for (const auto& [key, value] : *includeTable)
        if (key != "files" && key != "optional")
            emit(result, &value.source(), formatText("unknown key include.{}", key.str()));
    readIncludeFiles(includeTable->get("files"), "include.files", directive.files, result);
    const toml::node* optional = includeTable->get("optional");
    if (!optional) return directive;
    const toml::table* optionalTable = optional->as_table();
    if (!optionalTable) {
        emit(result, &optional->source(), "include.optional must be a table");
        return directive;
    }
    for (const auto& [key, value] : *optionalTable)
        if (key != "files") emit(result, &value.source(), formatText("unknown key include.optional.{}", key.str()));
    readIncludeFiles(optionalTable->get("files"), "include.optional.files", directive.optionalFiles, result);
    return directive;
}

void recordKind(const toml::table& effects, std::string_view kind, std::vector<EffectDeclaration>& list,
                MergeResult& result) {
    const toml::node* node = effects.get(kind);
    const toml::table* table = node ? node->as_table() : nullptr;
    if (!table) return;
    std::vector<EffectDeclaration> declared;
    for (const auto& [key, value] : *table) declared.push_back({std::string(key.str()), key.source()});
    std::stable_sort(declared.begin(), declared.end(), [](const EffectDeclaration& a, const EffectDeclaration& b) {
        if (a.region.begin.line != b.region.begin.line) return a.region.begin.line < b.region.begin.line;
        return a.region.begin.column < b.region.begin.column;
    });
    for (auto& declaration : declared) {
        auto earlier = std::find_if(list.begin(), list.end(),
                                    [&](const EffectDeclaration& d) { return d.name == declaration.name; });
        if (earlier != list.end()) {
            report(
                result, ConfigDiagnostic::Error, &declaration.region,
                formatText("effects.{}.{} is also defined in {}", kind, declaration.name, location(earlier->region)));
            continue;
        }
        list.push_back(std::move(declaration));
    }
}

void recordEffectOrigins(const toml::table& table, MergeResult& result) {
    const toml::node* effects = table.get("effects");
    if (!effects || !effects->is_table()) return;
    recordKind(*effects->as_table(), "preset", result.presets, result);
    recordKind(*effects->as_table(), "pool", result.pools, result);
}

void expandEntries(const std::vector<IncludeDirective::Entry>& entries, bool optional, const fs::path& file,
                   toml::table& accumulator, Visited& visited, MergeResult& result) {
    for (const auto& entry : entries) {
        fs::path resolved = resolveEntry(entry.path, file);
        std::error_code ec;
        fs::file_status status = fs::status(resolved, ec);
        if (!ec && status.type() == fs::file_type::regular) {
            deepMerge(accumulator, loadAndExpand(resolved, visited, result));
            continue;
        }
        const fs::path key = canonicalKey(resolved);
        result.files.push_back(key);
        noteLinkedName(result, resolved, key);
        bool missing = ec ? (ec.value() == ENOENT || ec.value() == ENOTDIR) : status.type() == fs::file_type::not_found;
        if (missing) {
            if (optional) {
                result.missingOptionalInclude = true;
            } else {
                result.missingInclude = true;
                report(result, ConfigDiagnostic::Warning, &entry.region,
                       formatText("include not found: {} (from {})", resolved.string(), file.string()));
            }
        } else {
            emit(result, &entry.region,
                 formatText("cannot inspect included config file {}: {}", resolved.string(),
                            ec ? ec.message() : std::string("not a regular file")));
        }
    }
}

toml::table expandFile(const fs::path& file, toml::table table, Visited& visited, MergeResult& result) {
    IncludeDirective directive = readDirective(table, result);
    table.erase("include");
    if (directive.files.empty() && directive.optionalFiles.empty()) {
        recordEffectOrigins(table, result);
        return table;
    }
    toml::table accumulator;
    expandEntries(directive.files, false, file, accumulator, visited, result);
    expandEntries(directive.optionalFiles, true, file, accumulator, visited, result);
    recordEffectOrigins(table, result);
    deepMerge(accumulator, std::move(table));
    return accumulator;
}

toml::table loadAndExpand(const fs::path& file, Visited& visited, MergeResult& result) {
    toml::table parsed;
    try {
        parsed = toml::parse_file(file.string());
    } catch (const toml::parse_error& error) {
        const fs::path key = canonicalKey(file);
        result.files.push_back(key);
        noteLinkedName(result, file, key);
        toml::source_region region = error.source();
        if (!region.path) region.path = std::make_shared<const std::string>(file.string());
        emit(result, &region, rewriteRedefinition(std::string(error.description()), file, region.begin.line));
        return {};
    }
    fs::path key = canonicalKey(file);
    noteLinkedName(result, file, key);
    if (visited.contains(key)) {
        report(result, ConfigDiagnostic::Warning, nullptr,
               formatText("include cycle or duplicate skipped: {}", key.string()));
        return {};
    }
    visited.insert(key);
    result.files.push_back(key);
    return expandFile(file, std::move(parsed), visited, result);
}

// A pool may not share its name with a preset.
void checkPools(MergeResult& result) {
    for (const auto& pool : result.pools) {
        auto preset = std::find_if(result.presets.begin(), result.presets.end(),
                                   [&](const EffectDeclaration& d) { return d.name == pool.name; });
        if (preset == result.presets.end()) continue;
        report(result, ConfigDiagnostic::Warning, &pool.region,
               formatText("ignoring effects.pool.{} (preset with this name declared at {})", pool.name,
                          location(preset->region)));
        if (auto* effects = result.table.get_as<toml::table>("effects"))
            if (auto* pools = effects->get_as<toml::table>("pool")) pools->erase(pool.name);
    }
}

bool allTables(const toml::array& array) {
    return std::all_of(array.begin(), array.end(), [](const toml::node& n) { return n.is_table(); });
}

} // namespace

void deepMerge(toml::table& target, toml::table&& source) {
    for (auto&& [key, value] : source) {
        toml::node* existing = target.get(key.str());
        if (existing) {
            if (value.is_table() && existing->is_table()) {
                deepMerge(*existing->as_table(), std::move(*value.as_table()));
                continue;
            }
            toml::array* from = value.as_array();
            toml::array* into = existing->as_array();
            if (from && into && !from->empty() && allTables(*into) && allTables(*from)) {
                into->reserve(into->size() + from->size());
                for (toml::node& element : *from) into->push_back(std::move(*element.as_table()));
                continue;
            }
        }
        // Replaces the value and keeps the target's key entry, or inserts
        // under a key made from the name alone.
        target.insert_or_assign(key.str(), std::move(value));
    }
}

MergeResult mergeWithIncludes(const fs::path& root) {
    MergeResult result;
    Visited visited;
    result.table = loadAndExpand(root, visited, result);
    checkPools(result);
    return result;
}

} // namespace halvoren::configmerge
