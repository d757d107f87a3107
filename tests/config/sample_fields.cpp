#include "sample_fields.hpp"

#include <stdexcept>

#include <toml++/toml.hpp>

#include "config/config_merge.hpp"
#include "config/config_parse.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/factories.hpp"

namespace halvoren::test {
namespace {

using registry::Case;
using registry::Choice;
using registry::Fields;
using registry::KeyDescription;
using registry::ReadContext;

const std::vector<Choice<EffectKind>>& kinds() {
    static const std::vector<Choice<EffectKind>> table{
        {"animation", EffectKind::Animation}, {"border", EffectKind::Border}, {"window", EffectKind::Window}};
    return table;
}

const std::vector<Choice<ModifierKey>>& modifiers() {
    static const std::vector<Choice<ModifierKey>> table{
        {"Super", ModifierKey::Super}, {"Logo", ModifierKey::Super, true}, {"Alt", ModifierKey::Alt}};
    return table;
}

registry::Field<Config::Animation::Workspaces> effectKey() {
    KeyDescription description;
    description.type = "string";
    description.format = "effect";
    return registry::custom<Config::Animation::Workspaces>(
        "effect", description,
        [](const toml::node& node, const std::string& path, Config::Animation::Workspaces& record,
           ReadContext& context) {
            const auto* s = node.as_string();
            if (!s) return;
            record.effect = s->get();
            Config* config = context.config;
            addEffectReference(
                *context.references, path, {s->get(), node.source()}, EffectKind::Animation, false,
                [config] { config->animation.workspaces.effect.clear(); }, EffectReferenceConstraint::Preset);
        },
        [](const Config::Animation::Workspaces& record) { return registry::Json(record.effect); });
}

// Presets in declaration order, each with its kind and its shader text.
void readPresets(Section& section, Effects& effects, ReadContext& context) {
    const toml::table* presets = section.nestedTable("preset");
    if (!presets) return;
    Section table(*presets, section.qualified("preset"), section.diagnostics());
    table.freeform();
    for (const auto& declaration : *context.presets) {
        const toml::node* node = presets->get(declaration.name);
        if (!node || !node->is_table()) continue;
        Section entry(*node->as_table(), table.qualified(declaration.name), section.diagnostics());
        EffectPreset preset;
        preset.name = declaration.name;
        if (const toml::node* kind = entry.claim("kind"))
            if (auto value = registry::readChoice(entry, *kind, entry.qualified("kind"), kinds(), Case::Sensitive))
                preset.kind = *value;
        entry.text("source", preset.source);
        effects.presets.push_back(std::move(preset));
    }
}

} // namespace

const Fields<Config>& sampleRootFields() {
    static const Fields<Config::General> general{
        registry::strings("autostart", &Config::General::autostart),
        registry::choice("mod_key", &Config::General::mod_key, modifiers(), Case::Insensitive),
        registry::boolean("xwayland", &Config::General::xwayland),
        registry::text("xwayland_primary_output", &Config::General::xwayland_primary_output)};
    static const Fields<Config::Appearance::Blur> blur{
        registry::boolean("enabled", &Config::Appearance::Blur::enabled),
        registry::integer("passes", 0, 8, &Config::Appearance::Blur::passes)};
    static const Fields<Config::Appearance> appearance{
        registry::integer("border_width", 0, 100, &Config::Appearance::border_width),
        registry::real("drag_opacity", 0.0, 1.0, &Config::Appearance::drag_opacity),
        registry::table("blur", &Config::Appearance::blur, blur)};
    static const Fields<Config::Colors> colors{registry::color("background", &Config::Colors::background)};
    static const Fields<Config::Animation::Workspaces> workspaces{
        registry::text("style", &Config::Animation::Workspaces::style), effectKey()};
    static const Fields<Config::Animation> animation{
        registry::table("workspaces", &Config::Animation::workspaces, workspaces)};
    static const Fields<Config::Drm> drm{registry::strings("ignored_devices", &Config::Drm::ignored_devices)};
    KeyDescription entry;
    entry.type = "table";
    static const Fields<Effects> effects{registry::map<Effects>(
                                             "preset", entry, [](Section&, Effects&, ReadContext&) {}, {}, "map"),
                                         registry::step<Effects>(readPresets)};
    KeyDescription anything;
    anything.type = "string";
    static const Fields<Config> fields = [&] {
        Fields<Config> list;
        list.push_back(registry::table("colors", &Config::colors, colors));
        list.push_back(registry::table("effects", &Config::effects, effects));
        list.push_back(registry::table("animation", &Config::animation, animation));
        list.push_back(registry::table("appearance", &Config::appearance, appearance));
        list.push_back(registry::table("general", &Config::general, general));
        list.push_back(registry::table("drm", &Config::drm, drm));
        list.push_back(registry::checked<Config>(
            "fail", anything, [](const toml::node& node, const std::string& path, Config&, ReadContext&) {
                if (node.as_boolean() && node.as_boolean()->get()) throw std::runtime_error("boom");
                if (node.is_string()) {
                    errorAt(node.source(), "{} refused", path);
                    return false;
                }
                return true;
            }));
        list.push_back(configFields().back()); // include
        return list;
    }();
    return fields;
}

SampleRootFields::SampleRootFields() { detail::setRootFieldsForTesting(&sampleRootFields()); }
SampleRootFields::~SampleRootFields() { detail::setRootFieldsForTesting(nullptr); }

} // namespace halvoren::test
