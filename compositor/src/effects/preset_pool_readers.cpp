// Readers of the effects.preset.<name> and effects.pool.<name> tables, in declaration order.

#include "effects/preset_pool_readers.hpp"

#include <set>
#include <string>

#include <toml++/toml.hpp>

#include "config/config_merge.hpp"
#include "config/config_store.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/section.hpp"
#include "effects/effect_names.hpp"
#include "effects/effects_table.hpp"
#include "effects/shader_source.hpp"

namespace halvoren {
namespace {

using configmerge::EffectDeclaration;

// Turns the effects.preset and effects.pool tables into entries appended to Effects, in the order
// of the load's declaration lists; a null list reads as an empty one. Each table gets a Section of
// its own, and one that cannot be used is warned about and skipped while the rest are read. Names
// of other presets are not resolved here: they are recorded in context.references with a callback
// that clears the name. Those callbacks find their entry by index, so entries must not be removed
// or reordered while a callback may still run.
const std::vector<EffectDeclaration>& declarations(const std::vector<EffectDeclaration>* list) {
    static const std::vector<EffectDeclaration> none;
    return list ? *list : none;
}

// The settings only border presets have.
void readBorderKeys(Section& table, EffectPreset& preset,
                    std::optional<std::pair<std::string, toml::source_region>>& overlay) {
    table.integer("padding", 0, 1024, preset.padding);
    // The reader works on doubles, so the float setting passes through one that starts at the
    // preset's default and keeps it when the key is absent.
    double speed = preset.speed;
    table.real("speed", 0.0, 10.0, speed);
    preset.speed = static_cast<float>(speed);
    table.boolean("animated", preset.animated);
    // The node is looked at before text() reads the value, because the later reference check needs
    // its source position.
    if (const toml::node* node = table.peek("overlay")) {
        table.text("overlay", preset.overlay);
        if (const std::string* name = stringValue(*node)) overlay.emplace(*name, node->source());
    }
    if (const toml::table* light = table.nestedTable("light")) {
        Section section(*light, table.qualified("light"), table.diagnostics());
        EffectLight value;
        section.integer("spread", 1, 256, value.spread);
        double intensity = value.intensity;
        double threshold = value.threshold;
        section.real("intensity", 0.0, 4.0, intensity).real("threshold", 0.0, 1.0, threshold);
        value.intensity = static_cast<float>(intensity);
        value.threshold = static_cast<float>(threshold);
        // The presence of the table is what turns light on: an empty light table still sets
        // preset.light, with the default values.
        preset.light = value;
    }
}

void readPreset(const EffectDeclaration& declaration, const toml::table& value, const std::string& path,
                Section& parent, Effects& effects, registry::ReadContext& context) {
    Section table(value, path, parent.diagnostics());
    std::optional<EffectKind> kind;
    const toml::node* kindNode = table.claim("kind");
    if (kindNode) {
        const std::string* text = stringValue(*kindNode);
        kind = parseEffectKind(text ? std::string_view(*text) : std::string_view());
    }
    if (!kind) {
        // The warning points at the kind value when there is one, else at the declaration.
        warnAt(kindNode ? kindNode->source() : declaration.region,
               "ignoring {} (kind must be animation|border|window|screen|cursor)", path);
        // The other keys stay unread on this path, and freeform() tells the section so.
        table.freeform();
        return;
    }

    EffectPreset preset;
    preset.name = declaration.name;
    preset.kind = *kind;
    ShaderReadResult shader = readShaderSource(table, "shader", table.diagnostics());
    // Paths are watched even when the read failed, so that a later change to the file can be
    // noticed.
    for (auto& watched : shader.watchPaths) configStore().addWatchPath(std::move(watched));
    // A failed read has already been reported, so only a missing key is warned about here. In both
    // cases the preset is kept, with an empty source.
    if (shader.shader) {
        preset.source = std::move(shader.shader->source);
        preset.shaderPath = std::move(shader.shader->path);
    } else if (!value.contains("shader")) {
        warnAt(declaration.region, "{} has no shader; the preset is inert", path);
    }
    table.boolean("palette", preset.palette);

    std::optional<std::pair<std::string, toml::source_region>> overlay;
    // Keys of another kind are not read: padding in a window preset or radius in a border preset
    // has no effect.
    if (preset.kind == EffectKind::Border) readBorderKeys(table, preset, overlay);
    if (preset.kind == EffectKind::Cursor) table.integer("radius", 0, 4096, preset.radius);

    // The callback below keeps the index, not a pointer, because later presets can make the vector
    // reallocate.
    size_t index = effects.presets.size();
    effects.presets.push_back(std::move(preset));
    // The overlay must name a window preset. Clearing the name leaves the border preset usable, as
    // an empty overlay means none.
    if (overlay && context.references)
        addEffectReference(
            *context.references, path + ".overlay", *overlay, EffectKind::Window, false,
            [&effects, index] { effects.presets[index].overlay.clear(); }, EffectReferenceConstraint::Preset);
}

void readPoolMembers(const toml::array& choose, const std::string& path, Effects& effects, size_t poolIndex,
                     registry::ReadContext& context) {
    std::set<std::string> taken;
    // This reference holds for the whole loop because no pool is added during it.
    EffectPool& pool = effects.pools[poolIndex];
    for (const toml::node& element : choose) {
        const std::string* name = stringValue(element);
        if (!name || name->empty() || *name == "off") {
            warnAt(element.source(), "ignoring {}.choose member (expected a non-empty preset name other than 'off')",
                   path);
            continue;
        }
        // The first mention wins. For choose = ["a", "off", "b", "a"] the members are a and b,
        // with one warning for "off" and one for the second a.
        if (!taken.insert(*name).second) {
            warnAt(element.source(), "ignoring {}.choose member '{}' (duplicate member)", path, *name);
            continue;
        }
        // Counts accepted members, not array elements: in that example b has index 1 although it
        // is element 2. The callback blanks the name instead of erasing the member, which would
        // shift the indexes held by later callbacks.
        size_t memberIndex = pool.members.size();
        pool.members.push_back(*name);
        if (context.references)
            addEffectReference(
                *context.references, path + ".choose", {*name, element.source()}, pool.kind, false,
                [&effects, poolIndex, memberIndex] { effects.pools[poolIndex].members[memberIndex].clear(); },
                EffectReferenceConstraint::Preset);
    }
}

// The pool is added only after kind, choose and selection have all passed, so a refused table
// leaves no partial entry.
void readPool(const EffectDeclaration& declaration, const toml::table& value, const std::string& path, Section& parent,
              Effects& effects, registry::ReadContext& context) {
    Section table(value, path, parent.diagnostics());
    const toml::node* kindNode = table.claim("kind");
    std::optional<EffectKind> kind;
    if (kindNode)
        if (const std::string* text = stringValue(*kindNode)) kind = parseEffectKind(*text);
    // Animation is a valid kind for a preset but not for a pool.
    if (!kind || *kind == EffectKind::Animation) {
        warnAt(kindNode ? kindNode->source() : declaration.region,
               "ignoring {} (kind must be border|window|screen|cursor)", path);
        table.freeform();
        return;
    }
    const toml::node* chooseNode = table.claim("choose");
    // A value that is not an array gives null here and is treated like a missing key, except that
    // the warning points at it.
    const toml::array* choose = chooseNode ? chooseNode->as_array() : nullptr;
    if (!choose) {
        warnAt(chooseNode ? chooseNode->source() : declaration.region,
               "ignoring {} (choose is required and must be an array)", path);
        table.freeform();
        return;
    }
    EffectSelectionPolicy selection = EffectSelectionPolicy::UnusedFirst;
    if (const toml::node* selectionNode = table.claim("selection")) {
        const std::string* text = stringValue(*selectionNode);
        auto parsed = text ? parseEffectSelectionPolicy(*text) : std::nullopt;
        // A selection that is present but unknown drops the whole pool; the default serves only
        // when the key is absent.
        if (!parsed) {
            warnAt(selectionNode->source(), "ignoring {} (selection must be unused_first|round_robin|random)", path);
            table.freeform();
            return;
        }
        selection = *parsed;
    }
    if (choose->empty()) warnAt(choose->source(), "{} has no members; the pool is inert", path);

    size_t index = effects.pools.size();
    // Added before its members, since readPoolMembers reaches the pool through its index.
    effects.pools.push_back(EffectPool{.name = declaration.name, .kind = *kind, .members = {}, .selection = selection});
    readPoolMembers(*choose, path, effects, index, context);
}

} // namespace

void readEffectPresets(Section& section, Effects& effects, registry::ReadContext& context) {
    for (const auto& declaration : declarations(context.presets)) {
        const toml::node* node = section.peek(declaration.name);
        // A declared name without a node in this section is passed over without a warning.
        if (!node) continue;
        std::string path = "effects.preset." + declaration.name;
        const toml::table* value = node->as_table();
        if (!value) {
            warnAt(node->source(), "ignoring {} (expected table)", path);
            continue;
        }
        if (!validEffectName(declaration.name, path, declaration.region)) continue;
        readPreset(declaration, *value, path, section, effects, context);
    }
}

void readEffectPools(Section& section, Effects& effects, registry::ReadContext& context) {
    for (const auto& declaration : declarations(context.pools)) {
        const toml::node* node = section.peek(declaration.name);
        if (!node) continue;
        std::string path = "effects.pool." + declaration.name;
        // The name is checked before the value here, so a badly named entry that is also not a
        // table gets only the name's warning. Presets check in the opposite order.
        if (!validEffectName(declaration.name, path, declaration.region)) continue;
        const toml::table* value = node->as_table();
        if (!value) {
            warnAt(node->source(), "ignoring {} (expected table)", path);
            continue;
        }
        readPool(declaration, *value, path, section, effects, context);
    }
}

} // namespace halvoren
