// The run-time side of the effect registry: the users of effects that need
// continuous frames, the effect clock, the pointer and audio inputs, the
// time and palette uniforms, and animation effects bound to scene nodes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effect_registry.hpp"

#include "server/scene.hpp"

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_output_layout.h>
}

#include "animation/animated_color.hpp"
#include "animation/animated_value.hpp"
#include "animation/curve.hpp"
#include "config/config_store.hpp"
#include "effects/effect_host.hpp"
#include "effects/effect_slot.hpp"
#include "effects/output_effects.hpp"

namespace halvoren {
namespace {

// Keeps the list of effect users, each filed under an opaque key, and passes time, pointer
// position and audio bands on to the outputs. An output gets a frame request when its first live
// user appears. The animation side turns an animated value or colour into shader parameters, adds
// time and palette uniforms, and attaches the event's program to a scene node. Suspension holds
// back the frame requests made here and switches the cursor effect off.
bool isLive(const EffectInstanceState& state, const OutputEffects* output) {
    return state.output == output && state.visible && state.readsTime && state.animated;
}

} // namespace

// Claims the next entry of the fixed uniform array and returns it zeroed for the caller to fill,
// or null once the array is full. Callers must check for null. The pointer leads into `parameters`
// and is valid only as long as that is.
fx_effect_uniform_value* appendEffectUniform(fx_animation_parameters& parameters, const char* name, uint32_t type,
                                             uint32_t count) {
    if (parameters.uniform_count >= FX_EFFECT_PARAMETER_UNIFORMS) return nullptr;
    fx_effect_uniform_value& value = parameters.uniforms[parameters.uniform_count++];
    std::memset(&value, 0, sizeof(value));
    // Copies at most one byte less than the field holds, so the zero left by the memset ends the
    // name; a longer name is cut.
    std::strncpy(value.name, name, sizeof(value.name) - 1);
    value.type = type;
    value.count = count;
    return &value;
}

size_t EffectRegistry::liveInstances(const OutputEffects* output) const {
    return static_cast<size_t>(std::count_if(instances_.begin(), instances_.end(),
                                             [&](const auto& entry) { return isLive(entry.second, output); }));
}

// Replaces the state stored under the key or adds a new one, then requests a frame only if the
// state's output went from no live instance to at least one. Later updates on an output that is
// already live request nothing here.
void EffectRegistry::updateInstance(const void* key, const EffectInstanceState& state) {
    // Counted before the entry is overwritten, since afterwards the old state can no longer be
    // told from the new one.
    const size_t before = suspended_ ? 0 : liveInstances(state.output);
    auto found =
        std::find_if(instances_.begin(), instances_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != instances_.end())
        found->second = state;
    else
        instances_.emplace_back(key, state);
    if (before != 0 || suspended_ || liveInstances(state.output) == 0) return;
    const std::vector<OutputEffects*> outputs = host_.effectOutputs();
    // The stored output is only compared by address until the host is seen to list it, so a null
    // or departed output is never dereferenced.
    if (std::find(outputs.begin(), outputs.end(), state.output) != outputs.end()) state.output->scheduleEffectFrame();
}

void EffectRegistry::removeInstance(const void* key) {
    std::erase_if(instances_, [&](const auto& entry) { return entry.first == key; });
}

// Drops the output's instances and also forgets it as the output under the pointer, so that
// `pointerMoved` does not compare against an output that is gone.
void EffectRegistry::removeOutput(const OutputEffects* output) {
    std::erase_if(instances_, [&](const auto& entry) { return entry.second.output == output; });
    if (output && pointerOutput_ == output->wlrOutput()) pointerOutput_ = nullptr;
}

void EffectRegistry::setSuspended(bool suspended) {
    // Set first, because `updateCursorActive` reads it.
    suspended_ = suspended;
    updateCursorActive();
}

void EffectRegistry::updateCursorActive() {
    // `preset` returns null for a name of another kind or a failed compilation, so the cursor
    // effect counts as active only with a usable cursor program.
    cursorActive_ = preset(host_.cursorEffectSlot().effectiveName(), EffectKind::Cursor) != nullptr && !suspended_;
}

void EffectRegistry::applyOutputEffects() {
    for (OutputEffects* output : host_.effectOutputs()) output->applyOutputEffects();
}

// Gives each output that has a scene output the new time and position on every call, but reapplies
// the output effects only when the pointer changes output, is shown or hidden, or sets off cursor
// motion somewhere.
void EffectRegistry::pointerMoved(double x, double y, bool shown) {
    bool trailStarted = false;
    const uint64_t now = host_.animationClockMsec();
    for (OutputEffects* output : host_.effectOutputs()) {
        wlr_scene_output* sceneOutput = output->sceneOutput();
        if (!sceneOutput) continue;
        // Read before the pointer is set, so that a change from inactive to active can be noticed
        // below.
        const bool wasActive = wlr_scene_output_cursor_motion_active(sceneOutput);
        wlr_scene_output_set_effect_time(sceneOutput, now);
        wlr_scene_output_set_effect_pointer(sceneOutput, shown, x, y);
        if (!trailStarted && !wasActive && wlr_scene_output_cursor_motion_active(sceneOutput)) trailStarted = true;
    }
    wlr_output* under = host_.effectOutputAt(x, y);
    if (under == pointerOutput_ && shown == pointerShown_ && !trailStarted) return;
    pointerOutput_ = under;
    pointerShown_ = shown;
    applyOutputEffects();
}

void EffectRegistry::setAudio(const EffectAudio& bands) {
    bool same = true;
    for (size_t i = 0; i < bands.size(); ++i)
        if (!(bands[i] == audio_[i])) same = false; // a NaN never equals
    if (same) return;
    audio_ = bands;
    for (OutputEffects* output : host_.effectOutputs()) output->scheduleAudioFrame();
}

// Seconds since the first call, which sets the origin and returns 0. The subtraction is done on
// whole milliseconds before narrowing to float, so a large clock value costs no precision: origin
// 5000 and now 7500 give 2.5.
float EffectRegistry::clockSeconds() {
    const uint64_t now = host_.animationClockMsec();
    if (!clockStarted_) {
        clockStarted_ = true;
        clockOrigin_ = now;
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(now - clockOrigin_) / 1000.0);
}

void EffectRegistry::fillTimeUniforms(fx_animation_parameters& parameters, float time, const EffectPreset* preset,
                                      const fx_effect_shader* program) {
    // The time takes up one of the limited uniform entries only if the program reads it.
    if (fx_effect_shader_reads(program, "brivel_time")) {
        if (fx_effect_uniform_value* value = appendEffectUniform(parameters, "brivel_time", FX_EFFECT_UNIFORM_FLOAT, 1))
            value->floats[0] = time;
    }
    if (!preset || !preset->palette) return;
    fx_effect_uniform_value* palette = appendEffectUniform(parameters, "brivel_palette", FX_EFFECT_UNIFORM_VEC4, 4);
    if (!palette) return;
    const auto& colors = config().colors;
    const Color* entries[] = {&colors.accent_primary, &colors.accent_secondary, &colors.warning, &colors.error};
    // Four colours of four components lie one after the other, so component 3 of the second colour
    // lands at index 1 * 4 + 3 = 7.
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 4; ++c) palette->floats[i * 4 + c] = (*entries[i])[c];
    if (fx_effect_uniform_value* count =
            appendEffectUniform(parameters, "brivel_palette_count", FX_EFFECT_UNIFORM_INT, 1))
        count->ints[0] = 4;
}

// Derives the progress from where the value stands between its ends. A direction of 0 asks for it
// to be derived from the sign of the change; any other direction is kept.
void EffectRegistry::bindAnimationEffect(wlr_scene_node* node, AnimationEvent event, const AnimatedValue& value,
                                         float direction) {
    const double span = value.to - value.from;
    double progress;
    if (span != 0) {
        // From 200 to 100 with the current value at 150 this is -50 / -100 = 0.5, and a direction
        // of 0 becomes -1. The result is not clamped here.
        progress = (value.current - value.from) / span;
        if (direction == 0) direction = span < 0 ? -1.0f : 1.0f;
    } else {
        // With equal ends the division above would be by zero, so the eased time stands in for the
        // position.
        progress = applyEasing(value.curve, value.linearProgress);
        if (direction == 0) direction = 1.0f;
    }
    fx_animation_parameters parameters{};
    parameters.progress = static_cast<float>(progress);
    parameters.linear_progress = static_cast<float>(value.progress());
    parameters.direction = direction;
    parameters.transition_id = value.transitionId;
    std::copy(value.seeds.begin(), value.seeds.end(), parameters.random_seed);
    bind(node, event, parameters, value.running);
}

// A colour has no single span to measure, so the progress comes from the curve, and a direction of
// 0 is passed on unchanged.
void EffectRegistry::bindAnimationEffect(wlr_scene_node* node, AnimationEvent event, const AnimatedColor& color,
                                         float direction) {
    fx_animation_parameters parameters{};
    parameters.progress = static_cast<float>(applyEasing(color.curve, color.linearProgress));
    parameters.linear_progress = static_cast<float>(color.progress());
    parameters.direction = direction;
    parameters.transition_id = color.transitionId;
    std::copy(color.seeds.begin(), color.seeds.end(), parameters.random_seed);
    bind(node, event, parameters, color.running);
}

void EffectRegistry::bind(wlr_scene_node* node, AnimationEvent event, fx_animation_parameters& parameters,
                          bool running) {
    if (!node) return;
    // An animation that is not running passes a null program to the node for this event.
    fx_effect_shader* program = running ? lifecycleEffect(event) : nullptr;
    if (program) {
        // The built-in fade can run without a configured preset; no uniforms are added then and
        // the effect clock is not read.
        if (const EffectPreset* configured = animationPreset(event))
            fillTimeUniforms(parameters, clockSeconds(), configured, program);
    }
    wlr_scene_node_set_animation(node, static_cast<uint32_t>(event), program, &parameters);
}

} // namespace halvoren
