// The programs of the effect registry: which preset names are in use, their
// compilation (only when a preset's kind or text changed), the two built-in
// animation programs and the lookups by preset, kind and animated event.

#include "effects/effect_registry.hpp"

#include <algorithm>

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_host.hpp"
#include "effects/effect_names.hpp"
#include "effects/output_effects.hpp"

namespace halvoren {
namespace {

// Holds the compiled effect programs and decides which of them exist. `prepare` gathers the names
// in use, drops the programs no longer named, compiles new or changed presets, refreshes the two
// built-in animation programs and then has the outputs apply the result. The lookups afterwards
// only read that state together with the current configuration, so a configuration change takes
// full effect with the next `prepare`. Light requirements retained by users are counted separately
// and keep the light layer on.
constexpr Logger kLog{"effects"};

// The registry constructed last, without ownership; null once that one is destroyed.
EffectRegistry* gRegistry = nullptr;

constexpr char kFadeSource[] = R"(
vec4 animation(vec2 uv) {
    float opacity = brivel_direction < 0.0 ? 1.0 - brivel_clamped_progress : brivel_clamped_progress;
    return brivel_sample(uv) * opacity;
}
)";

// A bicubic Bezier displacement patch of 4 x 4 control offsets; each output
// pixel finds the source point whose displaced position it is.
constexpr char kDragSource[] = R"(
uniform vec2 brivel_deformation[16];
float brivel_bernstein(int i, float t) {
    float u = 1.0 - t;
    if (i == 0) { return u * u * u; }
    if (i == 1) { return 3.0 * t * u * u; }
    if (i == 2) { return 3.0 * t * t * u; }
    return t * t * t;
}
vec2 brivel_displacement(vec2 p) {
    vec2 sum = vec2(0.0);
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            sum += brivel_deformation[row * 4 + col] * brivel_bernstein(col, p.x) * brivel_bernstein(row, p.y);
        }
    }
    return sum;
}
vec4 animation(vec2 uv) {
    vec2 margin = brivel_expand;
    vec2 span = max(vec2(1.0) - 2.0 * margin, vec2(1e-6));
    vec2 inner = (uv - margin) / span;
    vec2 source = inner;
    for (int i = 0; i < 22; i++) {
        vec2 next = inner - brivel_displacement(clamp(source, 0.0, 1.0));
        bool settled = all(lessThan(abs(next - source), vec2(1e-5)));
        source = next;
        if (settled) { break; }
    }
    return brivel_sample(source * span + margin);
}
)";

// Takes over the caller's reference and gives it back through the deleter. A null program yields
// an empty holder, which is how a failed compilation is represented.
EffectProgram adopt(fx_effect_shader* program) {
    if (!program) return {};
    return EffectProgram(program, [](fx_effect_shader* p) { fx_effect_shader_unref(p); });
}

// The enabled flag and the effect name of an event's timeline; nothing for
// the events without an effect key.
struct Timeline {
    bool enabled = false;
    const std::string* effect = nullptr;
};

// The name pointer leads into the given animation table and must not outlive it. An event with an
// effect key needs a case here and an entry in `kTimelineEvents`.
std::optional<Timeline> timelineOf(const Config::Animation& a, AnimationEvent event) {
    switch (event) {
    case AnimationEvent::Border: return Timeline{a.border.enabled, &a.border.effect};
    case AnimationEvent::DimUnfocused: return Timeline{a.dim_unfocused.enabled, &a.dim_unfocused.effect};
    case AnimationEvent::WindowsMove: return Timeline{a.windows_move.enabled, &a.windows_move.effect};
    case AnimationEvent::WindowsIn: return Timeline{a.windows_in.enabled, &a.windows_in.effect};
    case AnimationEvent::WindowsOut: return Timeline{a.windows_out.enabled, &a.windows_out.effect};
    case AnimationEvent::Scratchpad: return Timeline{a.scratchpad.enabled, &a.scratchpad.effect};
    case AnimationEvent::Layers: return Timeline{a.layers.enabled, &a.layers.effect};
    case AnimationEvent::Workspaces: return Timeline{a.workspaces.enabled, &a.workspaces.effect};
    case AnimationEvent::Overview: return Timeline{a.overview.enabled, &a.overview.effect};
    default: return std::nullopt;
    }
}

// Used to collect the names in use. An event handled by `timelineOf` but absent here would not get
// its preset compiled unless something else names it.
constexpr AnimationEvent kTimelineEvents[] = {
    AnimationEvent::Border,    AnimationEvent::DimUnfocused, AnimationEvent::WindowsMove,
    AnimationEvent::WindowsIn, AnimationEvent::WindowsOut,   AnimationEvent::Scratchpad,
    AnimationEvent::Layers,    AnimationEvent::Workspaces,   AnimationEvent::Overview,
};

// Must agree with the style and enabled tests in `lifecycleEffect`, which hands out the program
// that `prepare` creates on this condition.
bool fadeNeeded(const Config::Animation& a) {
    return (a.windows_in.enabled && a.windows_in.style != "slide") ||
           (a.windows_out.enabled && a.windows_out.style != "slide");
}

// Dragged windows deform only with the drag physics on.
bool dragEnabled(const Config::Animation& a) { return a.windows_drag.physics; }

} // namespace

EffectRegistry* effectRegistry() { return gRegistry; }

EffectRegistry::EffectRegistry(EffectHost& host) : host_(host) { gRegistry = this; }

EffectRegistry::~EffectRegistry() {
    clear();
    // A registry constructed later may have taken the pointer over, and it must then stay in
    // place.
    if (gRegistry == this) gRegistry = nullptr;
}

// Forgetting the renderer as well makes the next `prepare` with a renderer start from nothing,
// even if it is the same one.
void EffectRegistry::clear() {
    programs_.clear();
    fadeProgram_.reset();
    dropDeformation();
    hasNonAnimationProgram_ = hasSurfaceProgram_ = cursorActive_ = false;
    renderer_ = nullptr;
}

void EffectRegistry::dropDeformation() {
    deformationProgram_.reset();
    // Resetting the flag lets a later `prepare` try again. A failed compilation alone leaves it
    // set.
    deformationAttempted_ = false;
}

// The order matters: programs are pruned and compiled first, because the flags, the cursor state,
// the light layer and the outputs all depend on which programs exist.
void EffectRegistry::prepare(wlr_renderer* renderer) {
    // Programs were created with a particular renderer, so a different one makes all of them
    // useless.
    if (renderer != renderer_) {
        programs_.clear();
        fadeProgram_.reset();
        dropDeformation();
        renderer_ = renderer;
    }
    std::vector<std::string> names;
    referencedNames(names);
    std::erase_if(programs_,
                  [&](const auto& entry) { return std::find(names.begin(), names.end(), entry.first) == names.end(); });
    const Config& cfg = config();
    // A name that matches no preset, such as that of a pool, compiles nothing itself; the pool's
    // members are in the list under their own names.
    for (const std::string& name : names)
        if (const EffectPreset* found = findEffectPreset(cfg.effects, name)) compile(*found);

    // Worked out anew from the programs that compiled, so a failed preset sets neither flag. A
    // border program sets only the first.
    hasNonAnimationProgram_ = hasSurfaceProgram_ = false;
    for (const auto& [name, entry] : programs_) {
        if (!entry.program) continue;
        if (entry.kind != EffectKind::Animation) hasNonAnimationProgram_ = true;
        if (entry.kind == EffectKind::Window || entry.kind == EffectKind::Screen || entry.kind == EffectKind::Cursor)
            hasSurfaceProgram_ = true;
    }
    // Needs the programs compiled above, since it looks up the cursor preset.
    updateCursorActive();

    const Config::Animation& animation = cfg.animation;
    if (!animation.enabled) {
        fadeProgram_.reset();
        dropDeformation();
    } else {
        if (!fadeNeeded(animation)) {
            fadeProgram_.reset();
        } else if (!fadeProgram_ && renderer_) {
            fadeProgram_ = adopt(
                fx_effect_shader_create(renderer_, FX_EFFECT_KIND_ANIMATION, kFadeSource, "animation.builtin_fade"));
            fx_effect_shader_set_shape_preserving(fadeProgram_.get(), true);
        }
        if (!dragEnabled(animation)) {
            dropDeformation();
        } else if (!deformationAttempted_ && renderer_) {
            // Set before the outcome is known, so that a failing program is tried and reported
            // once and not on each `prepare`.
            deformationAttempted_ = true;
            deformationProgram_ = adopt(
                fx_effect_shader_create(renderer_, FX_EFFECT_KIND_ANIMATION, kDragSource, "animation.windows_drag"));
            if (!deformationProgram_)
                kLog.error("the drag physics program failed to compile; dragged windows stay rigid");
        }
    }

    // Comes after compilation because a light preset counts only once its border program exists.
    syncLightLayer();
    applyOutputEffects();
    for (OutputEffects* output : host_.effectOutputs()) output->scheduleFrame();
}

// Brings one entry in line with its preset. Equal kind and text return early even if the last
// attempt failed.
void EffectRegistry::compile(const EffectPreset& preset) {
    auto found = programs_.find(preset.name);
    if (found != programs_.end() && found->second.kind == preset.kind && found->second.source == preset.source) return;
    Entry& entry = found != programs_.end() ? found->second : programs_[preset.name];
    entry.kind = preset.kind;
    entry.source = preset.source;
    // The old program goes first, so a changed text that fails leaves no outdated effect running.
    entry.program.reset();
    // Without a renderer the entry is kept with no program. A later `prepare` with a renderer sees
    // the change, clears the entries and compiles then.
    if (preset.source.empty() || !renderer_) return;

    const std::string name = preset.shaderPath.empty() ? "effects.preset." + preset.name : preset.shaderPath.string();
    const auto kind = static_cast<uint32_t>(preset.kind);
    // Kinds 1 to 4 are passed through as numbers, so `EffectKind` and the renderer's kinds must
    // keep the same values; anything else is compiled as an animation.
    const uint32_t compiledKind = kind >= 1 && kind <= 4 ? kind : uint32_t(FX_EFFECT_KIND_ANIMATION);
    entry.program = adopt(fx_effect_shader_create(renderer_, compiledKind, preset.source.c_str(), name.c_str()));
    // The entry keeps the text, so that the same broken text is not compiled
    // again until it changes.
    if (!entry.program)
        kLog.error("effect preset '{}' ({}) failed to compile; rendering plainly", preset.name,
                   effectKindName(preset.kind));
}

// Appends each name in use once, in the order found. Names given directly come first, then the
// members of named pools, then overlays, because each later step searches what the earlier ones
// collected.
void EffectRegistry::referencedNames(std::vector<std::string>& out) const {
    auto add = [&out](std::string_view name) {
        // Neither an empty name nor "off" asks for a program.
        if (name.empty() || name == "off") return;
        if (std::find(out.begin(), out.end(), name) != out.end()) return;
        out.emplace_back(name);
    };
    const Config& cfg = config();
    const Effects& effects = cfg.effects;
    for (const std::string* name :
         {&effects.border, &effects.window, &effects.screen, &effects.screen_cast, &effects.cursor})
        add(*name);
    for (const WindowRule& rule : cfg.windowRules) {
        if (rule.borderEffect) add(*rule.borderEffect);
        if (rule.windowEffect) add(*rule.windowEffect);
    }
    for (const OutputRule& rule : cfg.output) {
        if (rule.screen_effect) add(*rule.screen_effect);
        if (rule.screen_cast_effect) add(*rule.screen_cast_effect);
    }
    // Effects of disabled timelines are left out, so their programs are dropped unless something
    // else names them.
    if (cfg.animation.enabled) {
        for (AnimationEvent event : kTimelineEvents) {
            const std::optional<Timeline> timeline = timelineOf(cfg.animation, event);
            if (timeline && timeline->enabled) add(*timeline->effect);
        }
    }
    for (const std::string& name : configuredEffectActionRoots(cfg)) add(name);
    for (const std::string& name : host_.runtimeEffectSelectors()) add(name);
    // Only a pool that is itself in the list contributes its members.
    for (const EffectPool& pool : effects.pools) {
        if (std::find(out.begin(), out.end(), pool.name) == out.end()) continue;
        for (const std::string& member : pool.members) add(member);
    }
    // Runs after the pools, so that overlays of presets reached through a pool are found too.
    for (const EffectPreset& preset : effects.presets) {
        if (preset.overlay.empty() || std::find(out.begin(), out.end(), preset.name) == out.end()) continue;
        add(preset.overlay);
    }
}

// Null means no entry, an entry of another kind or one without a program. The registry keeps the
// reference; the pointer is borrowed and can be released by the next `prepare`.
fx_effect_shader* EffectRegistry::preset(std::string_view name, EffectKind kind) const {
    auto found = programs_.find(name);
    if (found == programs_.end() || found->second.kind != kind) return nullptr;
    return found->second.program.get();
}

const EffectPreset* EffectRegistry::presetConfig(std::string_view name) const {
    return findEffectPreset(config().effects, name);
}

// Compares the configuration with what was last compiled. A preset whose text was edited since the
// last `prepare` is reported as "unreferenced", because its entry still holds the old text.
std::string_view EffectRegistry::programState(std::string_view name) const {
    const EffectPreset* configured = presetConfig(name);
    if (!configured || configured->source.empty()) return "inert";
    auto found = programs_.find(name);
    if (found == programs_.end() || found->second.kind != configured->kind ||
        found->second.source != configured->source)
        return "unreferenced";
    const Entry& entry = found->second;
    return entry.program ? "compiled" : "failed";
}

fx_effect_shader* EffectRegistry::animationEffect(AnimationEvent event) const {
    const Config::Animation& animation = config().animation;
    const std::optional<Timeline> timeline = timelineOf(animation, event);
    if (!animation.enabled || !timeline || !timeline->enabled || timeline->effect->empty()) return nullptr;
    return preset(*timeline->effect, EffectKind::Animation);
}

// Prefers the configured effect. If that gives no program, including after a failed compilation,
// opening and closing windows fall back to the built-in fade unless their style is "slide".
fx_effect_shader* EffectRegistry::lifecycleEffect(AnimationEvent event) const {
    if (fx_effect_shader* program = animationEffect(event)) return program;
    const Config::Animation& animation = config().animation;
    if (!animation.enabled) return nullptr;
    if (event == AnimationEvent::WindowsIn && animation.windows_in.enabled && animation.windows_in.style != "slide")
        return fadeProgram_.get();
    if (event == AnimationEvent::WindowsOut && animation.windows_out.enabled && animation.windows_out.style != "slide")
        return fadeProgram_.get();
    return nullptr;
}

// Checks the configuration again, so that switching the physics off takes effect before `prepare`
// has dropped the program.
fx_effect_shader* EffectRegistry::deformationShader() const {
    const Config::Animation& animation = config().animation;
    return animation.enabled && dragEnabled(animation) ? deformationProgram_.get() : nullptr;
}

// Does not look at the enabled flags; `bind` calls it only after `lifecycleEffect` has returned a
// program.
const EffectPreset* EffectRegistry::animationPreset(AnimationEvent event) const {
    const std::optional<Timeline> timeline = timelineOf(config().animation, event);
    if (!timeline || timeline->effect->empty()) return nullptr;
    return presetConfig(*timeline->effect);
}

void EffectRegistry::syncLightLayer() {
    bool on = false;
    for (const EffectPreset& configured : config().effects.presets)
        if (configured.light && preset(configured.name, EffectKind::Border)) on = true;
    // A retained light requirement keeps the layer on even when no configured preset needs it.
    host_.setEffectLightLayer(on || requirementCounts_[2] != 0);
}

// Each call must be matched by one `releaseRequirements` with the same values, or the counts drift
// and the light layer can stay on or go off too early.
void EffectRegistry::retainRequirements(const fx_effect_requirements& requirements) {
    requirementCounts_[0] += requirements.window_effects;
    requirementCounts_[1] += requirements.window_slots;
    if (requirements.light) {
        ++requirementCounts_[2];
        syncLightLayer();
    }
}

void EffectRegistry::releaseRequirements(const fx_effect_requirements& requirements) {
    requirementCounts_[0] -= requirements.window_effects;
    requirementCounts_[1] -= requirements.window_slots;
    if (requirements.light) {
        // Lowered before the sync, so that releasing the last light user can remove the layer.
        --requirementCounts_[2];
        syncLightLayer();
    }
}

} // namespace halvoren
