// The keys of [effects]: default effects per target, the frame-rate cap, switches, presets and pools.

#include "effects/effects_table.hpp"

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/factories.hpp"
#include "effects/effect_field.hpp"
#include "effects/preset_pool_readers.hpp"

namespace halvoren {
namespace {

using registry::KeyDescription;

KeyDescription entry(std::string path, std::string_view type, std::string_view format = {}) {
    KeyDescription d;
    d.path = std::move(path);
    d.type = type;
    d.format = format;
    return d;
}

KeyDescription bounded(std::string path, std::string_view type, double min, double max) {
    KeyDescription d = entry(std::move(path), type);
    d.min = min;
    d.max = max;
    return d;
}

KeyDescription choices(std::string path, std::vector<std::string_view> values) {
    KeyDescription d = entry(std::move(path), "enum");
    d.values = std::move(values);
    return d;
}

std::vector<KeyDescription> presetKeys() {
    return {choices("kind", {"animation", "border", "window", "screen", "cursor"}),
            entry("shader", "string", "path"),
            entry("palette", "bool"),
            bounded("padding", "int", 0, 1024),
            bounded("speed", "float", 0, 10),
            entry("animated", "bool"),
            entry("overlay", "string", "effect"),
            entry("light", "table"),
            bounded("light.spread", "int", 1, 256),
            bounded("light.intensity", "float", 0, 4),
            bounded("light.threshold", "float", 0, 1),
            bounded("radius", "int", 0, 4096)};
}

std::vector<KeyDescription> poolKeys() {
    KeyDescription selection = choices("selection", {"unused_first", "round_robin", "random"});
    selection.defaultValue = "unused_first";
    return {choices("kind", {"border", "window", "screen", "cursor"}), entry("choose", "string_array", "effect"),
            std::move(selection)};
}

} // namespace

const registry::Fields<Effects>& effectsFields() {
    static const registry::Fields<Effects> fields{
        registry::integer("max_fps", 0, 240, &Effects::max_fps),
        registry::boolean("in_capture", &Effects::in_capture),
        registry::boolean("border_unfocused", &Effects::border_unfocused),
        effectField("border", &Effects::border, EffectKind::Border),
        effectField("window", &Effects::window, EffectKind::Window),
        effectField("screen", &Effects::screen, EffectKind::Screen),
        effectField("screen_cast", &Effects::screen_cast, EffectKind::Screen),
        effectField("cursor", &Effects::cursor, EffectKind::Cursor),
        registry::map<Effects>("preset", entry("", "table"), readEffectPresets, presetKeys(), "map"),
        registry::map<Effects>("pool", entry("", "table"), readEffectPools, poolKeys(), "map"),
    };
    return fields;
}

registry::Field<Config> effectsTable() { return registry::table("effects", &Config::effects, effectsFields()); }

bool validEffectName(std::string_view name, const std::string& path, const toml::source_region& region) {
    if (name.empty()) {
        warnAt(region, "ignoring {} (effect names must not be empty)", path);
        return false;
    }
    if (name == "off") {
        warnAt(region, "ignoring {} ('off' is reserved)", path);
        return false;
    }
    if (name.find('/') != std::string_view::npos) {
        warnAt(region, "ignoring {} ('/' is an action delimiter; rename this effect)", path);
        return false;
    }
    return true;
}

} // namespace halvoren
