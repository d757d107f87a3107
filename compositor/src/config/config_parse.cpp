// Reading a merged configuration table into a Config, with the checks made after every table is read.

#include "config/config_parse.hpp"

#include <algorithm>
#include <exception>
#include <format>

#include "config/config.hpp"
#include "config/config_merge.hpp"
#include "config/config_store.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/input_tables.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"
#include "keybinds/default_keybinds.hpp"

namespace halvoren {
namespace {

const registry::Fields<Config>* gRootFieldsForTesting = nullptr;

const registry::Fields<Config>& rootFields() { return gRootFieldsForTesting ? *gRootFieldsForTesting : configFields(); }

// A reveal needs an animation preset with a shader; without one the
// workspace switch slides.
void checkWorkspaceReveal(Config& config, const toml::table& merged) {
    auto& workspaces = config.animation.workspaces;
    if (workspaces.style != "reveal") return;
    const EffectPreset* preset = findEffectPreset(config.effects, workspaces.effect);
    if (preset && !preset->source.empty()) return;
    const toml::node* style = merged.at_path("animation.workspaces.style").node();
    emitDiag(ConfigDiagnostic::Warning, style ? &style->source() : nullptr,
             "ignoring animation.workspaces.style (reveal requires an animation preset with a shader)");
    workspaces.style = "slide";
}

bool hasError(const std::vector<ConfigDiagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const ConfigDiagnostic& d) { return d.severity == ConfigDiagnostic::Error; });
}

int readMerged(Config& target, const std::filesystem::path& root) {
    ConfigStore& store = configStore();
    configmerge::MergeResult merged = configmerge::mergeWithIncludes(root);
    store.missingIncludes = merged.missingInclude;
    for (auto& diagnostic : merged.diagnostics) store.addDiagnostic(std::move(diagnostic));
    for (const auto& file : merged.files) store.addWatchPath(file);
    for (const auto& name : merged.linkedNames) store.addWatchPath(name);

    // The DRM policy decides which GPUs are opened: never apply it from a
    // configuration that may be incomplete.
    if ((merged.missingInclude || merged.missingOptionalInclude) && merged.table.contains("drm")) {
        emitDiag(ConfigDiagnostic::Error, nullptr, "cannot safely load DRM policy while an include is missing");
        return 2;
    }
    if (merged.failed) return 2;

    // The file's [keybinds] entries replace built-in bindings of the same
    // chord; a file without the table keeps every built-in one.
    Config fresh;
    fresh.keybinds = defaultKeybinds();
    std::vector<EffectReference> references;
    registry::ReadContext context{&fresh, &references, &merged.presets, &merged.pools};
    {
        Section section(merged.table, "", store.diagnostics);
        for (const auto& field : rootFields()) field.read(section, fresh, context);
        warnScrollButtonBinds(fresh);
        validateEffectReferences(fresh, references);
        checkWorkspaceReveal(fresh, merged.table);
    }
    if (hasError(store.diagnostics)) return 2;
    target = std::move(fresh);
    return 0;
}

} // namespace

namespace detail {
void setRootFieldsForTesting(const registry::Fields<Config>* fields) { gRootFieldsForTesting = fields; }
} // namespace detail

int parseConfig(Config& target, const std::filesystem::path& root) {
    try {
        return readMerged(target, root);
    } catch (const std::exception& error) {
        emitDiag(ConfigDiagnostic::Error, nullptr, formatText("config load error: {}", error.what()));
    } catch (...) {
        emitDiag(ConfigDiagnostic::Error, nullptr, "config load error: unknown error");
    }
    return 2;
}

} // namespace halvoren
