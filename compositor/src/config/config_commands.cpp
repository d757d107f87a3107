// "config validate" and "config schema" of the command-line client.

#include "config/config_commands.hpp"

#include <cstdio>
#include <format>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/build_info.hpp"
#include "app/command_line.hpp"
#include "app/text_format.hpp"
#include "config/config.hpp"
#include "config/config_schema.hpp"
#include "config/config_store.hpp"
#include "config/registry.hpp"

namespace halvoren {
namespace {

void write(FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

std::string validationJson(const std::vector<ConfigDiagnostic>& diagnostics, const std::string& root) {
    // Plain objects keep their keys in ascending order.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& d : diagnostics) {
        bool positioned = !d.file.empty();
        nlohmann::json item;
        item["column"] = positioned && d.column ? nlohmann::json(d.column) : nlohmann::json();
        item["file"] = positioned ? nlohmann::json(d.file) : nlohmann::json();
        item["line"] = positioned && d.line ? nlohmann::json(d.line) : nlohmann::json();
        item["message"] = d.message;
        item["severity"] = d.severity == ConfigDiagnostic::Error ? "error" : "warning";
        list.push_back(std::move(item));
    }
    nlohmann::json document;
    document["diagnostics"] = std::move(list);
    document["path"] = root;
    document["valid"] = diagnostics.empty();
    // Bytes that are not UTF-8 become replacement characters.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace

int validateConfig(int argc, char** argv) {
    std::optional<std::string> path;
    bool json = false;
    for (int i = 3; i < argc; ++i) {
        std::string_view word = argv[i];
        if (isJsonFlag(word)) {
            json = true;
        } else if (word == "-c" && i + 1 < argc) {
            path = argv[++i];
        } else {
            write(stderr, formatText("error: unknown option '{}' for config validate\n", word));
            return 1;
        }
    }
    loadConfig(path ? path->c_str() : nullptr);
    ValidationReport report = validationReport(configDiagnostics(), configRootPath().string(), json);
    write(stdout, report.out);
    write(stderr, report.err);
    return report.status;
}

ValidationReport validationReport(const std::vector<ConfigDiagnostic>& diagnostics, const std::string& root,
                                  bool json) {
    ValidationReport report;
    report.status = diagnostics.empty() ? 0 : 1;
    if (json) {
        report.out = validationJson(diagnostics, root);
    } else if (diagnostics.empty()) {
        report.out = formatText("config: ok ({})\n", root);
    } else {
        for (const auto& d : diagnostics) {
            std::string position = d.file.empty() ? std::string() : formatText("{}:{}:{}: ", d.file, d.line, d.column);
            report.err += formatText("{}: {}{}\n", d.severity == ConfigDiagnostic::Error ? "error" : "warning",
                                     position, d.message);
        }
        report.err += "configuration invalid\n";
    }
    return report;
}

std::string configSchemaText(bool json) {
    std::vector<registry::KeyDescription> descriptions;
    {
        Config defaults;
        descriptions = registry::describeConfig(defaults);
    }
    if (!json) return configSchemaSummary(descriptions);
    std::string_view revision = build_info::revision();
    std::optional<std::string_view> known;
    if (!revision.empty() && revision != "unknown") known = revision;
    return configSchemaJson(descriptions, build_info::version(), known);
}

} // namespace halvoren
