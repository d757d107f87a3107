#pragma once
// Diagnostics that are not made through a Section: logged under the tag
// "config" and recorded in the configuration store.

#include <format>
#include <string>

#include <toml++/impl/forward_declarations.hpp>

#include "app/text_format.hpp"
#include "config/config_diagnostic.hpp"

namespace halvoren {

// `region` may be null (no position).
void emitDiag(ConfigDiagnostic::Severity severity, const toml::source_region* region, std::string message);

// Builds the diagnostic emitDiag records, and the text it logs.
ConfigDiagnostic makeDiagnostic(ConfigDiagnostic::Severity severity, const toml::source_region* region,
                                std::string message);
void logDiagnostic(const ConfigDiagnostic& diagnostic);

template <typename... Args>
void warnAt(const toml::source_region& region, std::format_string<Args...> format, Args&&... args) {
    emitDiag(ConfigDiagnostic::Warning, &region, formatText(format, std::forward<Args>(args)...));
}

template <typename... Args>
void errorAt(const toml::source_region& region, std::format_string<Args...> format, Args&&... args) {
    emitDiag(ConfigDiagnostic::Error, &region, formatText(format, std::forward<Args>(args)...));
}

template <typename... Args>
void warnNoSrc(std::format_string<Args...> format, Args&&... args) {
    emitDiag(ConfigDiagnostic::Warning, nullptr, formatText(format, std::forward<Args>(args)...));
}

} // namespace halvoren
